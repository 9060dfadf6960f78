#include "objects/general/label/TextPicture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <QFont>
#include <QFontMetrics>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/clip.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/region.h"
#include "platform/gdi/text.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/picture/plbudget.h"

namespace {

// The most glyph pixels a text keeps: a font size or text from a damaged file must not ask
// for gigabytes of glyph memory. A larger text keeps the beginning of its box.
constexpr long long kMaxTextPixels = 1LL << 24;

bool IsEmptyBox(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }

// The glyphs of a text drawn the same way (text, box size, format, font, colour) are made
// once and shared while some picture holds them: pages repeat their captions.
struct GlyphCache {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<gdi::Surface>> surfaces;
    size_t sweepAt = 64;  // entries at which those no picture holds are dropped
};

GlyphCache& Glyphs()
{
    static GlyphCache cache;
    return cache;
}

std::string GlyphKey(const CString& text, long long width, long long height, UINT format, const LOGFONT& font,
                     COLORREF color)
{
    std::string key(reinterpret_cast<const char*>(&font), sizeof font);
    key.append(std::to_string(width) + 'x' + std::to_string(height) + ' ' + std::to_string(format) + ' ' +
               std::to_string(color) + ' ');
    return key.append(text.GetString(), static_cast<size_t>(text.GetLength()));
}

}  // namespace

CTextPicture::CTextPicture() : m_rcFill{0, 0, 0, 0}, m_crFill(0), m_rcText{0, 0, 0, 0}, m_rcGlyphs{0, 0, 0, 0} {}

CTextPicture::~CTextPicture() = default;

RECT CTextPicture::GetFrame() const
{
    if (IsEmptyBox(m_rcFill)) return m_rcText;
    if (IsEmptyBox(m_rcText)) return m_rcFill;
    return RECT{std::min(m_rcFill.left, m_rcText.left), std::min(m_rcFill.top, m_rcText.top),
                std::max(m_rcFill.right, m_rcText.right), std::max(m_rcFill.bottom, m_rcText.bottom)};
}

void CTextPicture::FillRect(const RECT& box, COLORREF color)
{
    if (IsEmptyBox(box)) return;
    m_rcFill = box;
    m_crFill = color & 0xFFFFFF;
}

void CTextPicture::DrawText(const CString& text, const RECT& box, UINT format, const LOGFONT& font, COLORREF color,
                            SIZE shown)
{
    if (IsEmptyBox(box)) return;
    m_text.reset();
    m_rcText = box;
    const long long boxWidth = static_cast<long long>(box.right) - box.left;
    const long long boxHeight = static_cast<long long>(box.bottom) - box.top;
    // Squeezed: the box is recorded at the size it shows and the glyphs are laid out at
    // that size, not made at their own size only to be shrunk (a long line would hold glyph
    // memory for pixels no one sees).
    const double sx = shown.cx > 0 && shown.cx < boxWidth ? static_cast<double>(shown.cx) / boxWidth : 1.0;
    const double sy = shown.cy > 0 && shown.cy < boxHeight ? static_cast<double>(shown.cy) / boxHeight : 1.0;
    if (sx < 1.0) m_rcText.right = box.left + shown.cx;
    if (sy < 1.0) m_rcText.bottom = box.top + shown.cy;
    if (text.IsEmpty()) return;  // no glyphs to keep: the box still counts toward the frame
    LOGFONT laid = font;
    if (sx < 1.0 || sy < 1.0) {
        const gdi::Font natural(font);
        laid.lfHeight = -std::max(1L, std::lround(natural.QtFont().pixelSize() * sy));
        laid.lfWidth = std::max(1L, std::lround(natural.Metrics().averageCharWidth() * sx));
    }
    // The size the glyphs are laid out at: the box, or what the squeezed font takes, which
    // the picture then fits to the box it shows in.
    long long layWidth = boxWidth, layHeight = boxHeight;
    if (sx < 1.0 || sy < 1.0) {
        HDC measure = CreateCompatibleDC(nullptr);
        HFONT hfont = CreateFontIndirect(&laid);
        HGDIOBJ old = SelectObject(measure, hfont);
        RECT laidBox = {0, 0, m_rcText.right - m_rcText.left, 0};
        ::DrawText(measure, text.GetString(), text.GetLength(), &laidBox, (format & ~DT_NOCLIP) | DT_CALCRECT);
        SelectObject(measure, old);
        DeleteObject(hfont);
        DeleteDC(measure);
        layWidth = std::max<long long>(1, laidBox.right - laidBox.left);
        layHeight = std::max<long long>(1, laidBox.bottom - laidBox.top);
    }
    const double kx = static_cast<double>(m_rcText.right - m_rcText.left) / static_cast<double>(layWidth);
    const double ky = static_cast<double>(m_rcText.bottom - m_rcText.top) / static_cast<double>(layHeight);
    // Glyph ink may reach a little above or below the font's cell, and so the box.
    const long long margin = gdi::Font(laid).Metrics().height() / 4 + 1;
    const long long fullWidth = layWidth;
    const long long height = layHeight + 2 * margin;
    const long long width = std::min(fullWidth, kMaxTextPixels / height);
    if (width <= 0) return;
    // Where the glyphs lie in the recording's coordinates.
    const RECT kept = {box.left, static_cast<LONG>(m_rcText.top - std::llround(margin * ky)),
                       static_cast<LONG>(box.left + std::llround(width * kx)),
                       static_cast<LONG>(m_rcText.bottom + std::llround(margin * ky))};
    const std::string key = GlyphKey(text, fullWidth, height, format, laid, color);
    {
        GlyphCache& cache = Glyphs();
        std::lock_guard<std::mutex> hold(cache.lock);
        const auto found = cache.surfaces.find(key);
        if (found != cache.surfaces.end()) {
            if (std::shared_ptr<gdi::Surface> shared = found->second.lock()) {
                m_text = shared;
                m_rcGlyphs = kept;
                return;
            }
            cache.surfaces.erase(found);
        }
    }
    // The glyphs hold their bytes of the work's budget for as long as a picture shows them;
    // without room the text is not drawn and the rest of the picture is.
    struct Held {
        std::shared_ptr<PLBudgetShare> share;
        std::shared_ptr<gdi::Surface> surface;
    };
    auto held = std::make_shared<Held>();
    held->share = PLBudgetShare::Holding(width * height * static_cast<long long>(sizeof(uint32_t)));
    if (!held->share) return;
    held->surface = gdi::Surface::Create(static_cast<int>(width), static_cast<int>(height), false);
    if (!held->surface) return;
    const std::shared_ptr<gdi::Surface> surface(held, held->surface.get());

    // White glyphs on black: any channel is the coverage.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = gdi::CreateBitmapOnSurface(surface);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT hfont = CreateFontIndirect(&laid);
    HGDIOBJ oldFont = SelectObject(dc, hfont);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    // Laid out in the whole box; the surface holds what the limit lets it.
    RECT local = {0, static_cast<LONG>(margin), static_cast<LONG>(fullWidth), static_cast<LONG>(height - margin)};
    ::DrawText(dc, text.GetString(), text.GetLength(), &local, format);
    SelectObject(dc, oldFont);
    DeleteObject(hfont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);

    const uint32_t rgb = (static_cast<uint32_t>(GetRValue(color)) << 16) | (static_cast<uint32_t>(GetGValue(color)) << 8) |
                         GetBValue(color);
    for (int y = 0; y < surface->Height(); ++y) {
        uint32_t* line = surface->Line(y);
        for (int x = 0; x < surface->Width(); ++x) {
            const uint32_t p = line[x];
            const uint32_t coverage = std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
            line[x] = (coverage << 24) | rgb;
        }
    }
    m_text = surface;
    m_rcGlyphs = kept;
    GlyphCache& cache = Glyphs();
    std::lock_guard<std::mutex> hold(cache.lock);
    if (cache.surfaces.size() >= cache.sweepAt) {
        for (auto it = cache.surfaces.begin(); it != cache.surfaces.end();)
            it = it->second.expired() ? cache.surfaces.erase(it) : std::next(it);
        cache.sweepAt = std::max<size_t>(64, cache.surfaces.size() * 2);
    }
    cache.surfaces[key] = surface;
}

void CTextPicture::Draw(HDC dc, int x, int y, int width, int height) const
{
    const RECT frame = GetFrame();
    if (IsEmptyBox(frame) || width <= 0 || height <= 0) return;
    const double sx = static_cast<double>(width) / (static_cast<double>(frame.right) - frame.left);
    const double sy = static_cast<double>(height) / (static_cast<double>(frame.bottom) - frame.top);
    auto place = [&](const RECT& box) {
        return Gdiplus::RectF(static_cast<Gdiplus::REAL>(x + (static_cast<double>(box.left) - frame.left) * sx),
                              static_cast<Gdiplus::REAL>(y + (static_cast<double>(box.top) - frame.top) * sy),
                              static_cast<Gdiplus::REAL>((static_cast<double>(box.right) - box.left) * sx),
                              static_cast<Gdiplus::REAL>((static_cast<double>(box.bottom) - box.top) * sy));
    };

    Gdiplus::Graphics graphics(dc);
    if (!IsEmptyBox(m_rcFill)) {
        Gdiplus::Color fill;
        fill.SetFromCOLORREF(m_crFill);
        Gdiplus::SolidBrush brush(fill);
        graphics.FillRectangle(&brush, place(m_rcFill));
    }
    if (!m_text) return;
    std::shared_ptr<gdi::Surface> glyphs = m_text;
    Gdiplus::RectF to = place(m_rcGlyphs);
    // At its own size only the part within the clip goes on to be drawn: a long line's
    // glyphs reach far beyond any box that shows them.
    RECT clip;
    const bool own = m_rcGlyphs.right - m_rcGlyphs.left == m_text->Width() &&
                     m_rcGlyphs.bottom - m_rcGlyphs.top == m_text->Height();
    if (sx == 1 && sy == 1 && own && GetClipBox(dc, &clip) != ERROR) {
        const long long ox = x + (static_cast<long long>(m_rcGlyphs.left) - frame.left);
        const long long oy = y + (static_cast<long long>(m_rcGlyphs.top) - frame.top);
        const long long left = std::max<long long>(0, clip.left - ox), top = std::max<long long>(0, clip.top - oy);
        const long long right = std::min<long long>(m_text->Width(), clip.right - ox);
        const long long bottom = std::min<long long>(m_text->Height(), clip.bottom - oy);
        if (right <= left || bottom <= top) return;
        if (right - left < m_text->Width() || bottom - top < m_text->Height()) {
            glyphs = gdi::Surface::Create(static_cast<int>(right - left), static_cast<int>(bottom - top), false);
            if (!glyphs) return;
            for (long long row = top; row < bottom; ++row)
                std::memcpy(glyphs->Line(static_cast<int>(row - top)), m_text->Line(static_cast<int>(row)) + left,
                            static_cast<size_t>(right - left) * sizeof(uint32_t));
            to = Gdiplus::RectF(static_cast<Gdiplus::REAL>(ox + left), static_cast<Gdiplus::REAL>(oy + top),
                                static_cast<Gdiplus::REAL>(right - left), static_cast<Gdiplus::REAL>(bottom - top));
        }
    }
    Gdiplus::Bitmap image(glyphs);
    graphics.DrawImage(&image, to);
}
