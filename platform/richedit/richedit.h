// The rich-edit messages, notifications and records (character and paragraph formats, edit
// streams, resize requests) that hosts and their users send to the text services.
#pragma once

#include "platform/ui/edit.h"
#include "platform/ui/messages.h"
#include "platform/win/charformat.h"
#include "platform/win/types.h"

#define EM_GETRECT 0x00B2
#define EM_SETRECT 0x00B3

#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_REQUESTRESIZE (WM_USER + 65)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETPARAFORMAT (WM_USER + 71)
#define EM_STREAMIN (WM_USER + 73)
#define EM_SETOPTIONS (WM_USER + 77)
#define EM_GETOPTIONS (WM_USER + 78)
#define EM_SETLANGOPTIONS (WM_USER + 120)
#define EM_GETLANGOPTIONS (WM_USER + 121)
#define EM_SETTYPOGRAPHYOPTIONS (WM_USER + 202)
#define EM_GETTYPOGRAPHYOPTIONS (WM_USER + 203)
#define EM_GETSCROLLPOS (WM_USER + 221)
#define EM_SETSCROLLPOS (WM_USER + 222)

// Edit-control styles the rich-edit host adds to the plain edit control's.
#define ES_SAVESEL 0x00008000u
#define ES_SUNKEN 0x00004000u
#define ES_DISABLENOSCROLL 0x00002000u
#define ES_SELECTIONBAR 0x01000000u

// Notifications (TxNotify codes) and the event-mask bits that ask for them.
#define EN_CHANGE 0x0300
#define EN_REQUESTRESIZE 0x0701
#define EN_SELCHANGE 0x0702
#define EN_LINK 0x070B
#define ENM_NONE 0x00000000u
#define ENM_CHANGE 0x00000001u
#define ENM_UPDATE 0x00000002u
#define ENM_SCROLL 0x00000004u
#define ENM_KEYEVENTS 0x00010000u
#define ENM_MOUSEEVENTS 0x00020000u
#define ENM_REQUESTRESIZE 0x00040000u
#define ENM_SELCHANGE 0x00080000u
#define ENM_LINK 0x04000000u

// EM_STREAMIN formats.
#define SF_TEXT 0x0001u
#define SF_RTF 0x0002u
#define SF_UNICODE 0x0010u
#define SFF_SELECTION 0x8000u

// EM_SETCHARFORMAT targets.
#define SCF_DEFAULT 0x0000u
#define SCF_SELECTION 0x0001u
#define SCF_ALL 0x0004u

#define CFM_BOLD 0x00000001u
#define CFM_ITALIC 0x00000002u
#define CFM_UNDERLINE 0x00000004u
#define CFM_STRIKEOUT 0x00000008u
#define CFM_PROTECTED 0x00000010u
#define CFM_LINK 0x00000020u
#define CFM_BACKCOLOR 0x04000000u
#define CFM_CHARSET 0x08000000u
#define CFM_OFFSET 0x10000000u
#define CFM_FACE 0x20000000u
#define CFM_COLOR 0x40000000u
#define CFM_SIZE 0x80000000u
#define CFM_ALL 0xF800003Fu

#define CFE_BOLD 0x00000001u
#define CFE_ITALIC 0x00000002u
#define CFE_UNDERLINE 0x00000004u
#define CFE_STRIKEOUT 0x00000008u
#define CFE_PROTECTED 0x00000010u
#define CFE_LINK 0x00000020u
#define CFE_SUBSCRIPT 0x00010000u
#define CFE_SUPERSCRIPT 0x00020000u
#define CFE_AUTOBACKCOLOR 0x04000000u
#define CFE_AUTOCOLOR 0x40000000u

#define PFM_STARTINDENT 0x00000001u
#define PFM_RIGHTINDENT 0x00000002u
#define PFM_OFFSET 0x00000004u
#define PFM_ALIGNMENT 0x00000008u
#define PFM_TABSTOPS 0x00000010u
#define PFM_NUMBERING 0x00000020u
#define PFM_OFFSETINDENT 0x80000000u

#define PFA_LEFT 1
#define PFA_RIGHT 2
#define PFA_CENTER 3
#define PFA_JUSTIFY 4

#define MAX_TAB_STOPS 32

// EM_SETOPTIONS operations and options.
#define ECOOP_SET 0x0001
#define ECOOP_OR 0x0002
#define ECOOP_AND 0x0003
#define ECOOP_XOR 0x0004
#define ECO_AUTOWORDSELECTION 0x00000001u
#define ECO_AUTOVSCROLL 0x00000040u
#define ECO_AUTOHSCROLL 0x00000080u
#define ECO_NOHIDESEL 0x00000100u
#define ECO_READONLY 0x00000800u
#define ECO_WANTRETURN 0x00001000u
#define ECO_SAVESEL 0x00008000u
#define ECO_SELECTIONBAR 0x01000000u

// EM_SETTYPOGRAPHYOPTIONS and EM_SETLANGOPTIONS bits (accepted and kept).
#define TO_ADVANCEDTYPOGRAPHY 1
#define TO_SIMPLELINEBREAK 2
#define IMF_UIFONTS 0x0020
#define IMF_DUALFONT 0x0080

// The wide character format (116 bytes); the 84-byte ANSI form is CHARFORMAT2A. The services
// tell them apart by cbSize.
struct CHARFORMAT2W {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;  // twips
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    WCHAR szFaceName[LF_FACESIZE];
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    LCID lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bReserved1;
};
static_assert(sizeof(CHARFORMAT2W) == 116, "CHARFORMAT2W is the 116-byte wide layout");

// The paragraph format; hosts fill cbSize with 156, the size of its first part.
struct PARAFORMAT2 {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
    LONG dySpaceBefore;
    LONG dySpaceAfter;
    LONG dyLineSpacing;
    SHORT sStyle;
    BYTE bLineSpacingRule;
    BYTE bOutlineLevel;
    WORD wShadingWeight;
    WORD wShadingStyle;
    WORD wNumberingStart;
    WORD wNumberingStyle;
    WORD wNumberingTab;
    WORD wBorderSpace;
    WORD wBorderWidth;
    WORD wBorders;
};
typedef PARAFORMAT2 PARAFORMAT;
#define PARAFORMAT_SIZE 156u
static_assert(sizeof(PARAFORMAT2) == 188, "PARAFORMAT2 is the 188-byte layout");

struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;  // -1: to the end
};

// The reader's callback: fills buffer with up to cb bytes, *pcb the count given; nonzero
// is an error that ends the stream.
typedef DWORD (*EDITSTREAMCALLBACK)(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb);
struct EDITSTREAM {
    DWORD_PTR dwCookie;
    DWORD dwError;
    EDITSTREAMCALLBACK pfnCallback;
};

// EN_REQUESTRESIZE: rc holds the size the content wants (left and top 0).
struct REQRESIZE {
    NMHDR nmhdr;
    RECT rc;
};
