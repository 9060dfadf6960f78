// CTextPicture: a recorded text, what the label's enhanced-metafile recording of a filled
// box and one DrawText holds. Its frame is the filled box, which holds the text (a text
// larger than the box is squeezed into it), or the text's box when nothing was filled;
// replaying it into a rectangle scales the frame onto that rectangle, through GDI+.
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
    // their own size only the columns the clip lets show.
    void DrawText(const CString& text, const RECT& box, UINT format, const LOGFONT& font, COLORREF color);

    // The filled box, else the text's box; empty when nothing was recorded.
    RECT GetFrame() const;
    // Replays the recording with its frame scaled onto (x, y, width, height), within the
    // device context's clip. Nothing for an empty frame or destination. A text drawn
    // smaller than it was recorded is laid out, when lay is set, in its font squeezed as
    // much, at the size it shows, rather than rendered at its own size to be shrunk; its
    // lines stay those of the recording.
    void Draw(HDC dc, int x, int y, int width, int height, bool lay = true) const;
    // Pixels of the glyphs rendered and held now.
    long long GlyphPixels() const;

private:
    // Where the text shows in the recording: its box, within the filled box when there is one.
    RECT TextBox() const;
    // Lays the glyphs out for the text shown at shown ({0, 0}: at its own size).
    void Lay(SIZE shown) const;
    // The glyphs of the columns [left, right) of the laid-out text, its whole height; null
    // when the work's budget has no room for them.
    std::shared_ptr<gdi::Surface> Render(long long left, long long right) const;

    // The frame follows from the two boxes; an empty one was not recorded.
    RECT m_rcFill;
    COLORREF m_crFill;
    RECT m_rcText;
    // What the glyphs are rendered from.
    CString m_strText;
    UINT m_nFormat = 0;
    LOGFONT m_font{};
    COLORREF m_crText = 0;
    std::shared_ptr<PLPictureBudget> m_budget;
    // The glyphs' layout: the size of the text box they were laid out for ({0, 0}: their own
    // size), the font they are laid out in, the laid-out text's size with its margins above
    // and below, and where it lies in the recording's coordinates.
    mutable SIZE m_shown{0, 0};
    mutable LOGFONT m_laid{};
    mutable long long m_layWidth = 0;
    mutable long long m_layHeight = 0;
    mutable long long m_margin = 0;
    mutable RECT m_rcGlyphs{0, 0, 0, 0};
    // Text colour with the glyph coverage as alpha, of the columns from m_textLeft.
    mutable std::shared_ptr<gdi::Surface> m_text;
    mutable long long m_textLeft = 0;
};
