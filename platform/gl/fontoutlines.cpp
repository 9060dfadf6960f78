#include "platform/gl/fontoutlines.h"

#include <cmath>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QFontMetricsF>
#include <QHash>
#include <QPainterPath>

#include "platform/gdi/dcobj.h"
#include "platform/gdi/font.h"
#include "platform/gl/gl.h"
#include "platform/gl/tessellate.h"
#include "platform/gl/wgl.h"

namespace {

// Outlines are taken at this size in pixels, one em; Qt flattens curves to half a pixel.
constexpr double kEmPixels = 512;
constexpr double kFinestDeviation = 0.5 / kEmPixels;

using Contours = std::vector<std::vector<gl::Point2>>;

// The glyph's contours in em units, y up, without repeated points.
Contours ContoursOf(const QPainterPath& path, double deviation)
{
    // Qt flattens to half a unit of the transformed path: scale so that half a unit is
    // the deviation asked for.
    const double scale = 0.5 / deviation;
    Contours out;
    for (const QPolygonF& polygon : path.toSubpathPolygons(QTransform::fromScale(scale / kEmPixels, scale / kEmPixels))) {
        std::vector<gl::Point2> contour;
        for (const QPointF& p : polygon) {
            const gl::Point2 q{p.x() / scale, -p.y() / scale};
            if (!contour.empty() && contour.back().x == q.x && contour.back().y == q.y) continue;
            contour.push_back(q);
        }
        while (contour.size() > 1 && contour.front().x == contour.back().x && contour.front().y == contour.back().y)
            contour.pop_back();
        if (contour.size() >= 3) out.push_back(std::move(contour));
    }
    return out;
}

// +1 when the outer contours run counter-clockwise (y up), -1 when clockwise.
double Orientation(const Contours& contours)
{
    double area = 0;
    for (const auto& c : contours)
        for (size_t i = 0; i < c.size(); ++i) {
            const gl::Point2& a = c[i];
            const gl::Point2& b = c[(i + 1) % c.size()];
            area += a.x * b.y - b.x * a.y;
        }
    return area >= 0 ? 1.0 : -1.0;
}

// A glyph's outline, worked out once: its contours, the triangles that fill it (for
// polygons), its advance and its box, in em.
struct Glyph {
    Contours contours;
    std::vector<gl::Point2> triangles;
    double advance = 0;
    QRectF box;
    size_t Bytes() const
    {
        size_t points = triangles.size();
        for (const auto& c : contours) points += c.size();
        return sizeof(Glyph) + points * sizeof(gl::Point2);
    }
};

struct GlyphKey {
    QString font;  // the Qt font's description at the outline size
    QString text;
    double deviation;
    bool polygons;
    bool operator==(const GlyphKey& o) const
    {
        return font == o.font && text == o.text && deviation == o.deviation && polygons == o.polygons;
    }
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const
    {
        return qHash(k.font) ^ (qHash(k.text) * 31) ^ std::hash<double>()(k.deviation) ^ (k.polygons ? 0x9e37u : 0);
    }
};

// The outlines made last, whichever thread made them, up to kGlyphBytes: a page entered
// again, or one whose glyphs were worked out while the page before played, only makes
// its lists.
class Glyphs {
public:
    std::shared_ptr<const Glyph> Find(const GlyphKey& key)
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = glyphs_.find(key);
        return it == glyphs_.end() ? nullptr : it->second;
    }
    void Keep(const GlyphKey& key, std::shared_ptr<const Glyph> glyph)
    {
        const size_t bytes = glyph->Bytes();
        if (bytes > kGlyphBytes / 4) return;
        std::lock_guard<std::mutex> hold(lock_);
        if (!glyphs_.emplace(key, std::move(glyph)).second) return;
        order_.push_back(key);
        bytes_ += bytes;
        while (bytes_ > kGlyphBytes && !order_.empty()) {
            const auto gone = glyphs_.find(order_.front());
            bytes_ -= gone->second->Bytes();
            glyphs_.erase(gone);
            order_.pop_front();
        }
    }

private:
    static constexpr size_t kGlyphBytes = size_t(8) << 20;
    std::mutex lock_;
    std::unordered_map<GlyphKey, std::shared_ptr<const Glyph>, GlyphKeyHash> glyphs_;
    std::deque<GlyphKey> order_;
    size_t bytes_ = 0;
};

// Lives to the end of the process, as the threads that make outlines may.
Glyphs& TheGlyphs()
{
    static auto* glyphs = new Glyphs;
    return *glyphs;
}

// The font's Qt face at the outline size.
QFont OutlineFont(const gdi::Font& font)
{
    QFont qfont = font.QtFont();
    qfont.setPixelSize(static_cast<int>(kEmPixels));
    return qfont;
}

double DeviationOf(FLOAT deviation)
{
    return deviation > kFinestDeviation ? static_cast<double>(deviation) : kFinestDeviation;
}

// The glyph of the character code (above 0xFF a double-byte one, lead byte first); made
// says whether it was worked out here.
std::shared_ptr<const Glyph> GlyphOf(const gdi::Font& font, const QFont& qfont, DWORD code, double deviation,
                                     bool polygons, bool* made = nullptr)
{
    if (made) *made = false;
    char bytes[2];
    size_t n = 0;
    if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8 & 0xFF);
    bytes[n++] = static_cast<char>(code & 0xFF);
    GlyphKey key{qfont.key(), font.Decode(bytes, n), deviation, polygons};
    if (std::shared_ptr<const Glyph> kept = TheGlyphs().Find(key)) return kept;
    auto glyph = std::make_shared<Glyph>();
    QPainterPath path;
    path.addText(0, 0, qfont, key.text);
    glyph->advance = QFontMetricsF(qfont).horizontalAdvance(key.text) / kEmPixels;
    glyph->contours = ContoursOf(path, deviation);
    if (polygons) glyph->triangles = gl::Tessellate(glyph->contours);
    glyph->box = path.boundingRect();
    TheGlyphs().Keep(key, glyph);
    if (made) *made = true;
    return glyph;
}

void Vertex(const gl::Point2& p, float z) { glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), z); }

void EmitPolygons(const Contours& contours, const std::vector<gl::Point2>& triangles, float extrusion)
{
    glBegin(GL_TRIANGLES);
    if (extrusion != 0) {
        // The back face first, so that without depth testing the front one covers it.
        glNormal3f(0, 0, -1);
        for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
            Vertex(triangles[i], -extrusion);
            Vertex(triangles[i + 2], -extrusion);
            Vertex(triangles[i + 1], -extrusion);
        }
    }
    glEnd();
    if (extrusion != 0) {
        const double s = Orientation(contours);
        glBegin(GL_QUADS);
        for (const auto& c : contours) {
            for (size_t i = 0; i < c.size(); ++i) {
                const gl::Point2& a = c[i];
                const gl::Point2& b = c[(i + 1) % c.size()];
                const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
                if (length == 0) continue;
                // Outwards from the filled side.
                glNormal3f(static_cast<float>(s * dy / length), static_cast<float>(-s * dx / length), 0);
                if (s > 0) {
                    Vertex(a, 0), Vertex(a, -extrusion), Vertex(b, -extrusion), Vertex(b, 0);
                } else {
                    Vertex(a, 0), Vertex(b, 0), Vertex(b, -extrusion), Vertex(a, -extrusion);
                }
            }
        }
        glEnd();
    }
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    for (const gl::Point2& p : triangles) Vertex(p, 0);
    glEnd();
}

void EmitLines(const Contours& contours)
{
    glNormal3f(0, 0, 1);
    for (const auto& c : contours) {
        glBegin(GL_LINE_LOOP);
        for (const gl::Point2& p : c) Vertex(p, 0);
        glEnd();
    }
}

}  // namespace

BOOL wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD listBase, FLOAT deviation, FLOAT extrusion,
                         int format, GLYPHMETRICSFLOAT* metrics)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    if (!d || !wglGetCurrentContext() || !gdi::FontsAvailable()) return FALSE;
    if (format != WGL_FONT_LINES && format != WGL_FONT_POLYGONS) return FALSE;
    if (!std::isfinite(extrusion) || !std::isfinite(deviation) || deviation < 0) return FALSE;
    const gdi::Font* font = d->SelectedFont();
    if (!font) return FALSE;
    const QFont qfont = OutlineFont(*font);
    const double dev = DeviationOf(deviation);
    for (DWORD i = 0; i < count; ++i) {
        const std::shared_ptr<const Glyph> glyph = GlyphOf(*font, qfont, first + i, dev, format == WGL_FONT_POLYGONS);

        glNewList(listBase + i, GL_COMPILE);
        if (format == WGL_FONT_POLYGONS)
            EmitPolygons(glyph->contours, glyph->triangles, extrusion);
        else
            EmitLines(glyph->contours);
        glTranslatef(static_cast<float>(glyph->advance), 0, 0);
        glEndList();

        if (metrics) {
            const QRectF& box = glyph->box;
            metrics[i].gmfBlackBoxX = static_cast<FLOAT>(box.width() / kEmPixels);
            metrics[i].gmfBlackBoxY = static_cast<FLOAT>(box.height() / kEmPixels);
            metrics[i].gmfptGlyphOrigin = {static_cast<FLOAT>(box.left() / kEmPixels),
                                           static_cast<FLOAT>(-box.top() / kEmPixels)};
            metrics[i].gmfCellIncX = static_cast<FLOAT>(glyph->advance);
            metrics[i].gmfCellIncY = 0;
        }
    }
    return TRUE;
}

bool PrepareFontOutlines(const LOGFONT& log, const char* text, size_t length, FLOAT deviation, int format,
                         const std::function<bool()>& stop)
{
    if (!gdi::FontsAvailable() || !text || (format != WGL_FONT_LINES && format != WGL_FONT_POLYGONS) ||
        !std::isfinite(deviation) || deviation < 0)
        return true;
    const gdi::Font font(log);
    const QFont qfont = OutlineFont(font);
    const double dev = DeviationOf(deviation);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length; ++i) {
        DWORD code = bytes[i];
        if ((code & 0x80) && i + 1 < length) code = code << 8 | bytes[++i];
        // Glyphs kept from an earlier step are passed over.
        bool made = false;
        GlyphOf(font, qfont, code, dev, format == WGL_FONT_POLYGONS, &made);
        if (made && i + 1 < length && stop && stop()) return false;
    }
    return true;
}
