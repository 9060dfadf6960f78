// Text output and measurement in the selected font: TextOut, DrawText, GetTextExtentPoint32,
// GetTextMetrics. Text is GBK bytes. Glyphs are blended onto the surface in the text colour
// with alpha 255 written; the background is filled in OPAQUE mode.
#pragma once

#include "platform/gdi/gdiobj.h"

#define DT_TOP 0x00000000u
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_TABSTOP 0x00000080u
#define DT_NOCLIP 0x00000100u
#define DT_EXTERNALLEADING 0x00000200u
#define DT_CALCRECT 0x00000400u
#define DT_NOPREFIX 0x00000800u
#define DT_INTERNAL 0x00001000u
#define DT_EDITCONTROL 0x00002000u
#define DT_PATH_ELLIPSIS 0x00004000u
#define DT_END_ELLIPSIS 0x00008000u
#define DT_MODIFYSTRING 0x00010000u
#define DT_RTLREADING 0x00020000u
#define DT_WORD_ELLIPSIS 0x00040000u
#define DT_NOFULLWIDTHCHARBREAK 0x00080000u
#define DT_HIDEPREFIX 0x00100000u
#define DT_PREFIXONLY 0x00200000u

// tmPitchAndFamily bits.
#define TMPF_FIXED_PITCH 0x01  // set for variable-pitch fonts, as on the platform
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
typedef TEXTMETRICA TEXTMETRIC;
typedef TEXTMETRIC* LPTEXTMETRIC;

// The text cell's placement follows the text alignment (TA_LEFT|TA_TOP by default).
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
inline BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) { return TextOut(dc, x, y, text, count); }
// count -1: zero-terminated. Lines are one cell high; vertical alignment applies to
// DT_SINGLELINE only. Without DT_NOPREFIX, "&x" underlines x and "&&" shows "&". With
// DT_WORDBREAK lines break at spaces and around double-byte characters. DT_CALCRECT keeps
// left and top and sets right and bottom around the text without drawing. Returns the
// text height (from the rectangle's top to the text's bottom when vertically aligned),
// 0 on failure.
int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
inline int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    return DrawText(dc, text, count, rect, format);
}
BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, LPSIZE size);
inline BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size)
{
    return GetTextExtentPoint32(dc, text, count, size);
}
BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC metrics);
inline BOOL GetTextMetricsA(HDC dc, LPTEXTMETRIC metrics) { return GetTextMetrics(dc, metrics); }
