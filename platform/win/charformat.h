// CHARFORMAT2: the rich-edit character format (ANSI form, 84 bytes) as works store it.
#pragma once

#include "platform/win/types.h"

#ifndef LF_FACESIZE
#define LF_FACESIZE 32
#endif

typedef DWORD LCID;

struct CHARFORMAT2A {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[LF_FACESIZE];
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
typedef CHARFORMAT2A CHARFORMAT2;

// The members add up to 82 bytes; two padding bytes after sSpacing, at offset 62, let crBackColor
// start at 64. A changed size stops the build here, but swapping two members of equal size does
// not.
static_assert(sizeof(CHARFORMAT2A) == 84, "CHARFORMAT2A is the 84-byte ANSI layout");
