// Display lists of glyph outlines (wglUseFontOutlines): each character of the font
// selected into a device context becomes one list that draws the glyph in the x-y plane
// (em square 1.0, baseline at y 0), extruded towards negative z, and then moves the
// drawing position on by the glyph's advance.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/gdi/font.h"
#include "platform/gdi/gdiobj.h"

#define WGL_FONT_LINES 0
#define WGL_FONT_POLYGONS 1

struct POINTFLOAT {
    FLOAT x;
    FLOAT y;
};

struct GLYPHMETRICSFLOAT {
    FLOAT gmfBlackBoxX;
    FLOAT gmfBlackBoxY;
    POINTFLOAT gmfptGlyphOrigin;
    FLOAT gmfCellIncX;
    FLOAT gmfCellIncY;
};

// Lists listBase .. listBase + count - 1 for the character codes first .. first + count - 1
// (a code above 0xFF is a double-byte character, lead byte first), made in the current
// context. Polygons: front face at z 0, back face at z -extrusion and the walls between;
// lines: each contour as a loop at z 0. deviation is the largest distance allowed between
// the outline and its straight pieces, in em; 0 picks a fine one. metrics, when given,
// receives count records. FALSE without a current context, a font or a Qt GUI application.
BOOL wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD listBase, FLOAT deviation, FLOAT extrusion,
                         int format, GLYPHMETRICSFLOAT* metrics);
inline BOOL wglUseFontOutlines(HDC dc, DWORD first, DWORD count, DWORD listBase, FLOAT deviation, FLOAT extrusion,
                               int format, GLYPHMETRICSFLOAT* metrics)
{
    return wglUseFontOutlinesA(dc, first, count, listBase, deviation, extrusion, format, metrics);
}

// Works out on the calling thread the outlines that lists of that font and format will take
// for the characters of the text (GBK, as the codes above), so that making those lists later
// only draws them. A glyph at a time until stop says so: true once all are done.
bool PrepareFontOutlines(const LOGFONT& log, const char* text, size_t length, FLOAT deviation, int format,
                         const std::function<bool()>& stop);
