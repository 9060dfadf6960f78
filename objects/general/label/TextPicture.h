// CTextPicture: a recorded text, what the label's enhanced-metafile recording of a filled
// box and one DrawText holds. Its frame is the bounds of what was recorded; replaying it
// into a rectangle scales the frame onto that rectangle, through GDI+.
#pragma once

#include <memory>

#include "platform/gdi/font.h"
#include "platform/gdi/surface.h"
#include "platform/mfc/CString.h"
#include "platform/picture/plbudget.h"
#include "platform/win/types.h"

class CTextPicture {
public:
    CTextPicture();
    ~CTextPicture();
    CTextPicture(const CTextPicture&) = delete;
    CTextPicture& operator=(const CTextPicture&) = delete;

    // A box filled with one colour.
    void FillRect(const RECT& box, COLORREF color);
    // The text laid out in box with the DrawText format, in the font and colour given. The
    // glyphs are kept as coverage, so that replaying blends them onto what lies beneath,
    // with the ink that reaches above or below the box. They are rendered when drawn, at
    // their own size only the columns the clip lets show. A text that will be shown
    // squeezed (shown: the size its box is drawn at, smaller than the box) is laid out in
    // the font squeezed as much, at the size it shows.
    void DrawText(const CString& text, const RECT& box, UINT format, const LOGFONT& font, COLORREF color,
                  SIZE shown = SIZE{0, 0});

    // Union of the boxes recorded; empty when nothing was.
    RECT GetFrame() const;
    // Replays the recording with its frame scaled onto (x, y, width, height), within the
    // device context's clip. Nothing for an empty frame or destination.
    void Draw(HDC dc, int x, int y, int width, int height) const;
    // Pixels of the glyphs rendered and held now.
    long long GlyphPixels() const;

private:
    // The glyphs of the columns [left, right) of the laid-out text, its whole height; null
    // when the work's budget has no room for them.
    std::shared_ptr<gdi::Surface> Render(long long left, long long right) const;

    // The frame follows from the two boxes; an empty one was not recorded.
    RECT m_rcFill;
    COLORREF m_crFill;
    RECT m_rcText;
    RECT m_rcGlyphs;  // where the laid-out text lies, in the recording's coordinates
    // What the glyphs are rendered from.
    CString m_strText;
    UINT m_nFormat = 0;
    LOGFONT m_laid{};
    COLORREF m_crText = 0;
    long long m_layWidth = 0;  // the laid-out text's size, its margins above and below included
    long long m_layHeight = 0;
    long long m_margin = 0;
    std::shared_ptr<PLPictureBudget> m_budget;
    // Text colour with the glyph coverage as alpha, of the columns from m_textLeft.
    mutable std::shared_ptr<gdi::Surface> m_text;
    mutable long long m_textLeft = 0;
};
