#include "platform/gl/fontoutlines.h"

#include <cmath>

#include <QFontMetricsF>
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

void Vertex(const gl::Point2& p, float z) { glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), z); }

void EmitPolygons(const Contours& contours, float extrusion)
{
    const std::vector<gl::Point2> triangles = gl::Tessellate(contours);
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
    QFont qfont = font->QtFont();
    qfont.setPixelSize(static_cast<int>(kEmPixels));
    const QFontMetricsF fm(qfont);
    const double dev = deviation > kFinestDeviation ? static_cast<double>(deviation) : kFinestDeviation;
    for (DWORD i = 0; i < count; ++i) {
        const DWORD code = first + i;
        char bytes[2];
        size_t n = 0;
        if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8 & 0xFF);
        bytes[n++] = static_cast<char>(code & 0xFF);
        const QString text = font->Decode(bytes, n);
        QPainterPath path;
        path.addText(0, 0, qfont, text);
        const double advance = fm.horizontalAdvance(text) / kEmPixels;
        const Contours contours = ContoursOf(path, dev);

        glNewList(listBase + i, GL_COMPILE);
        if (format == WGL_FONT_POLYGONS)
            EmitPolygons(contours, extrusion);
        else
            EmitLines(contours);
        glTranslatef(static_cast<float>(advance), 0, 0);
        glEndList();

        if (metrics) {
            const QRectF box = path.boundingRect();
            metrics[i].gmfBlackBoxX = static_cast<FLOAT>(box.width() / kEmPixels);
            metrics[i].gmfBlackBoxY = static_cast<FLOAT>(box.height() / kEmPixels);
            metrics[i].gmfptGlyphOrigin = {static_cast<FLOAT>(box.left() / kEmPixels),
                                           static_cast<FLOAT>(-box.top() / kEmPixels)};
            metrics[i].gmfCellIncX = static_cast<FLOAT>(advance);
            metrics[i].gmfCellIncY = 0;
        }
    }
    return TRUE;
}
