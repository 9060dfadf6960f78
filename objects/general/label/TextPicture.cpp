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

CTextPicture::CTextPicture() : m_rcFill{0, 0, 0, 0}, m_crFill(0), m_rcText{0, 0, 0, 0} {}

CTextPicture::~CTextPicture() = default;

RECT CTextPicture::GetFrame() const
{
    // A filled box holds the text: the fill covers all that the picture shows.
    return IsEmptyBox(m_rcFill) ? m_rcText : m_rcFill;
}

RECT CTextPicture::TextBox() const
{
    if (IsEmptyBox(m_rcFill) || IsEmptyBox(m_rcText)) return m_rcText;
    RECT box;
    if (!IntersectRect(&box, &m_rcText, &m_rcFill)) return RECT{0, 0, 0, 0};
    return box;
}

void CTextPicture::FillRect(const RECT& box, COLORREF color)
{
    if (IsEmptyBox(box)) return;
    m_rcFill = box;
    m_crFill = color & 0xFFFFFF;
}

void CTextPicture::DrawText(const CString& text, const RECT& box, UINT format, const LOGFONT& font, COLORREF color)
{
    if (IsEmptyBox(box)) return;
    m_text.reset();
    m_strText = CString();
    m_rcText = box;
    if (text.IsEmpty()) return;  // no glyphs to keep: the box still counts toward the frame
    m_strText = text;
    m_nFormat = format;
    m_font = font;
    m_crText = color;
    m_budget = PLPictureBudget::Current();
    Lay(SIZE{0, 0});
}

void CTextPicture::Lay(SIZE shown) const
{
    m_text.reset();
    m_shown = shown;
    const long long boxWidth = static_cast<long long>(m_rcText.right) - m_rcText.left;
    const long long boxHeight = static_cast<long long>(m_rcText.bottom) - m_rcText.top;
    const double sx = shown.cx > 0 && shown.cx < boxWidth ? static_cast<double>(shown.cx) / boxWidth : 1.0;
    const double sy = shown.cy > 0 && shown.cy < boxHeight ? static_cast<double>(shown.cy) / boxHeight : 1.0;
    m_laid = m_font;
    long long layWidth = boxWidth, layHeight = boxHeight;
    if (sx < 1.0 || sy < 1.0) {
        const gdi::Font natural(m_font);
        m_laid.lfHeight = -std::max(1L, std::lround(natural.QtFont().pixelSize() * sy));
        m_laid.lfWidth = std::max(1L, std::lround(natural.Metrics().averageCharWidth() * sx));
        // Measured as the box was, without breaking words: the squeezed text keeps the lines
        // of the recording, however its width rounds.
        HDC measure = CreateCompatibleDC(nullptr);
        HFONT hfont = CreateFontIndirect(&m_laid);
        HGDIOBJ old = SelectObject(measure, hfont);
        RECT laidBox = {0, 0, 0, 0};
        ::DrawText(measure, m_strText.GetString(), m_strText.GetLength(), &laidBox,
                   (m_nFormat & ~(DT_WORDBREAK | DT_NOCLIP | DT_PATH_ELLIPSIS | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) |
                       DT_CALCRECT);
        SelectObject(measure, old);
        DeleteObject(hfont);
        DeleteDC(measure);
        layWidth = std::max<long long>(1, laidBox.right - laidBox.left);
        layHeight = std::max<long long>(1, laidBox.bottom - laidBox.top);
    }
    // The laid-out text fills the box it shows in.
    const RECT box = TextBox();
    const double ky = static_cast<double>(static_cast<long long>(box.bottom) - box.top) / static_cast<double>(layHeight);
    // Glyph ink may reach a little above or below the font's cell, and so the box.
    m_margin = gdi::Font(m_laid).Metrics().height() / 4 + 1;
    m_layWidth = layWidth;
    m_layHeight = layHeight + 2 * m_margin;
    m_rcGlyphs = {box.left, static_cast<LONG>(box.top - std::llround(m_margin * ky)), box.right,
                  static_cast<LONG>(box.bottom + std::llround(m_margin * ky))};
}

long long CTextPicture::GlyphPixels() const
{
    return m_text ? static_cast<long long>(m_text->Width()) * m_text->Height() : 0;
}

std::shared_ptr<gdi::Surface> CTextPicture::Render(long long left, long long right) const
{
    const long long width = right - left, height = m_layHeight;
    if (width <= 0 || height <= 0) return nullptr;
    const std::string key = GlyphKey(m_strText, m_layWidth, height, m_nFormat, m_laid, m_crText) + ' ' +
                            std::to_string(left) + ' ' + std::to_string(right);
    {
        GlyphCache& cache = Glyphs();
        std::lock_guard<std::mutex> hold(cache.lock);
        const auto found = cache.surfaces.find(key);
        if (found != cache.surfaces.end()) {
            if (std::shared_ptr<gdi::Surface> shared = found->second.lock()) return shared;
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
    held->share = PLBudgetShare::Holding(width * height * static_cast<long long>(sizeof(uint32_t)), m_budget);
    if (!held->share) return nullptr;
    held->surface = gdi::Surface::Create(static_cast<int>(width), static_cast<int>(height), false);
    if (!held->surface) return nullptr;
    const std::shared_ptr<gdi::Surface> surface(held, held->surface.get());

    // White glyphs on black: any channel is the coverage.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = gdi::CreateBitmapOnSurface(surface);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT hfont = CreateFontIndirect(&m_laid);
    HGDIOBJ oldFont = SelectObject(dc, hfont);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    // Laid out in the whole box, moved so that the columns from left fall on the surface.
    RECT local = {static_cast<LONG>(-left), static_cast<LONG>(m_margin), static_cast<LONG>(m_layWidth - left),
                  static_cast<LONG>(height - m_margin)};
    ::DrawText(dc, m_strText.GetString(), m_strText.GetLength(), &local, m_nFormat);
    SelectObject(dc, oldFont);
    DeleteObject(hfont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);

    const uint32_t rgb = (static_cast<uint32_t>(GetRValue(m_crText)) << 16) |
                         (static_cast<uint32_t>(GetGValue(m_crText)) << 8) | GetBValue(m_crText);
    for (int y = 0; y < surface->Height(); ++y) {
        uint32_t* line = surface->Line(y);
        for (int x = 0; x < surface->Width(); ++x) {
            const uint32_t p = line[x];
            const uint32_t coverage = std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
            line[x] = (coverage << 24) | rgb;
        }
    }
    GlyphCache& cache = Glyphs();
    std::lock_guard<std::mutex> hold(cache.lock);
    if (cache.surfaces.size() >= cache.sweepAt) {
        for (auto it = cache.surfaces.begin(); it != cache.surfaces.end();)
            it = it->second.expired() ? cache.surfaces.erase(it) : std::next(it);
        cache.sweepAt = std::max<size_t>(64, cache.surfaces.size() * 2);
    }
    cache.surfaces[key] = surface;
    return surface;
}

void CTextPicture::Draw(HDC dc, int x, int y, int width, int height, bool lay) const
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
    const RECT box = TextBox();
    if (m_strText.IsEmpty() || IsEmptyBox(box)) return;
    // The size the text shows at: its glyphs are laid out for it when it is smaller than
    // the text's own.
    const long long showsWidth = std::max(1LL, std::llround((static_cast<double>(box.right) - box.left) * sx));
    const long long showsHeight = std::max(1LL, std::llround((static_cast<double>(box.bottom) - box.top) * sy));
    SIZE shown = {0, 0};
    if (lay && (showsWidth < static_cast<long long>(m_rcText.right) - m_rcText.left ||
                showsHeight < static_cast<long long>(m_rcText.bottom) - m_rcText.top))
        shown = SIZE{static_cast<LONG>(showsWidth), static_cast<LONG>(showsHeight)};
    if (shown.cx != m_shown.cx || shown.cy != m_shown.cy) Lay(shown);
    if (m_layWidth <= 0) return;
    // At its own size only the columns within the clip are rendered: a long line's glyphs
    // reach far beyond any box that shows them. Rows are rendered whole, so that each glyph
    // lies where it lies in the whole text.
    RECT clip;
    const bool own = m_rcGlyphs.right - m_rcGlyphs.left == m_layWidth && m_rcGlyphs.bottom - m_rcGlyphs.top == m_layHeight;
    if (sx == 1 && sy == 1 && own && GetClipBox(dc, &clip) != ERROR) {
        const long long ox = x + (static_cast<long long>(m_rcGlyphs.left) - frame.left);
        const long long oy = y + (static_cast<long long>(m_rcGlyphs.top) - frame.top);
        const long long left = std::max<long long>(0, clip.left - ox), top = std::max<long long>(0, clip.top - oy);
        const long long right = std::min<long long>(std::min(m_layWidth, left + kMaxTextPixels / m_layHeight),
                                                    clip.right - ox);
        const long long bottom = std::min<long long>(m_layHeight, clip.bottom - oy);
        if (right <= left || bottom <= top) return;
        if (!m_text || left < m_textLeft || right > m_textLeft + m_text->Width()) {
            m_text.reset();
            m_text = Render(left, right);
            m_textLeft = left;
            if (!m_text) return;
        }
        std::shared_ptr<gdi::Surface> glyphs = m_text;
        if (right - left < m_text->Width() || bottom - top < m_text->Height()) {
            glyphs = gdi::Surface::Create(static_cast<int>(right - left), static_cast<int>(bottom - top), false);
            if (!glyphs) return;
            for (long long row = top; row < bottom; ++row)
                std::memcpy(glyphs->Line(static_cast<int>(row - top)),
                            m_text->Line(static_cast<int>(row)) + (left - m_textLeft),
                            static_cast<size_t>(right - left) * sizeof(uint32_t));
        }
        Gdiplus::Bitmap image(glyphs);
        graphics.DrawImage(&image, Gdiplus::RectF(static_cast<Gdiplus::REAL>(ox + left),
                                                  static_cast<Gdiplus::REAL>(oy + top),
                                                  static_cast<Gdiplus::REAL>(right - left),
                                                  static_cast<Gdiplus::REAL>(bottom - top)));
        return;
    }
    // Scaled, the glyphs are rendered whole (of more than 16 Mi glyph pixels, the columns of
    // the beginning) and fitted to where the box shows.
    const long long whole = std::min(m_layWidth, kMaxTextPixels / m_layHeight);
    if (whole <= 0) return;
    if (!m_text || m_textLeft != 0 || m_text->Width() != whole) {
        m_text.reset();
        m_text = Render(0, whole);
        m_textLeft = 0;
        if (!m_text) return;
    }
    const double kx = static_cast<double>(m_rcGlyphs.right - m_rcGlyphs.left) / static_cast<double>(m_layWidth);
    RECT kept = m_rcGlyphs;
    kept.right = static_cast<LONG>(m_rcGlyphs.left + std::llround(static_cast<double>(whole) * kx));
    Gdiplus::Bitmap image(m_text);
    graphics.DrawImage(&image, place(kept));
}
