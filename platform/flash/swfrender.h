// Drawing of SWF shapes and bitmaps through GDI+ onto a device context. Shapes are turned
// into paths once (one filled path per fill style, one outline per line style) and kept.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/gdi/gdiobj.h"
#include "platform/win/types.h"

namespace flash {

struct FieldLayout;

// A glyph at a baseline point, scaled from the font's em square to the height in twips.
SwfMatrix GlyphPlace(const Font& font, double height, double x, double y);

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Characters that stand for their ids of the movie given instead of its first
    // definitions, looked up by bitmap fills; kept by the caller. Other movies drawn (loaded
    // ones, shared libraries) keep their own.
    void SetRedefined(const std::map<uint16_t, const Character*>* redefined, const Movie* of);

    // Drawing happens between Begin and End, clipped to bounds.
    bool Begin(HDC hdc, const RECT& bounds, bool antialias);
    void End();
    // Whether bitmaps and smoothed video are interpolated (true unless set).
    void SetBitmapSmoothing(bool smooth);
    void Clear(const RECT& bounds, uint32_t argb);
    void DrawShape(const Shape& shape, const SwfMatrix& m, const SwfCxForm& cx, const Movie& movie);
    // A bitmap's pixels, one twip each (scaled by 20); smooth: interpolated when bitmaps are.
    void DrawBitmap(const Bitmap& bitmap, const SwfMatrix& m, const SwfCxForm& cx, bool smooth = true);
    // A video picture stretched over width x height pixels of the video's own space,
    // interpolated when smoothing, else nearest pixel.
    void DrawVideo(const Bitmap& picture, int width, int height, bool smoothing, const SwfMatrix& m,
                   const SwfCxForm& cx);
    // Glyph outlines of the text's fonts; edgeBudget is what may still be drawn, and shrinks.
    void DrawText(const Text& text, const SwfMatrix& m, const SwfCxForm& cx, const Movie& movie,
                  size_t* edgeBudget);
    // A text field's initial text: its font's glyphs when it asks for them, else the device
    // face of the font's name through the face map.
    void DrawEditText(const EditText& edit, const SwfMatrix& m, const SwfCxForm& cx, const Movie& movie,
                      size_t* edgeBudget);
    // What LayoutField makes of a field now, kept from one call to the next while the field,
    // the movie's characters and the pixel stay as they were; valid until the next call or
    // draw of a field. The movie must outlive the renderer.
    const FieldLayout& Layout(const EditText& edit, const Movie& movie, double pixel);
    // Drops what was kept for a shape about to go.
    void Forget(const Shape& shape);
    // Limits the drawing to the filled area of these shapes until the matching PopClip.
    void PushClip(const std::vector<std::pair<const Shape*, SwfMatrix>>& mask);
    void PopClip();
    // Drawing goes into a new transparent layer over the area drawn into, grown by reach
    // pixels, until EndLayer filters it, applies cx and blends it onto what was drawn
    // before (scale: view pixels per stage pixel). False when no layer could be made;
    // drawing then goes on where it was, and EndLayer is not called.
    bool BeginLayer(int reach);
    void EndLayer(const std::vector<Filter>& filters, uint8_t blend, const SwfCxForm& cx, double scale);

    // Makes ready on this thread what first drawing the field's initial text takes that
    // drawing it again does not: the measures and fonts of its device faces and the outlines
    // of its device text (pixel: the twips a view pixel spans).
    static void Prepare(const EditText& edit, const Movie& movie, double pixel);

    // Whether a view point falls on a filled part or a stroke of the shape drawn with m.
    static bool Contains(const Shape& shape, const SwfMatrix& m, double x, double y);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace flash
