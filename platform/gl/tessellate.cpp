/*
 * Turns closed outlines into a flat list of triangle corners. Tessellate feeds the contours to a
 * GLU tessellator, whose callbacks collect corners and crossing points in a TessState on the
 * stack. It then gives the triangles one orientation. Without GLU or a tessellator object the
 * result is empty.
 */
#include "platform/gl/tessellate.h"

#include <array>
#include <cstddef>
#include <utility>
#include <deque>

#include "platform/gl/libraries.h"

namespace gl {

namespace {

struct TessState {
    std::vector<Point2> triangles;
    std::deque<std::array<GLdouble, 3>> added;  // vertices made where contours cross
};

void APIENTRY OnVertex(void* vertex, void* data)
{
    const auto* v = static_cast<const GLdouble*>(vertex);
    static_cast<TessState*>(data)->triangles.push_back(Point2{v[0], v[1]});
}

void APIENTRY OnCombine(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*weights*/[4], void** out, void* data)
{
    auto& added = static_cast<TessState*>(data)->added;
    // GLU keeps the returned pointer until the polygon ends, so earlier elements must not move. A
    // deque's push_back leaves them in place, where a growing vector would not.
    added.push_back({coords[0], coords[1], coords[2]});
    *out = added.back().data();
}

// With an edge-flag callback the tessellator gives separate triangles only.
void APIENTRY OnEdgeFlag(GLboolean /*flag*/, void* /*data*/) {}

void APIENTRY OnBegin(GLenum /*type*/, void* /*data*/) {}

}  // namespace

std::vector<Point2> Tessellate(const std::vector<std::vector<Point2>>& contours)
{
    const GluEntries* glu = Glu();
    if (!glu) return {};
    TessState state;
    GLUtesselator* tess = glu->NewTess();
    if (!tess) return {};
    glu->TessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(OnBegin));
    glu->TessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(OnVertex));
    glu->TessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(OnCombine));
    glu->TessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(OnEdgeFlag));
    glu->TessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    glu->TessNormal(tess, 0, 0, 1);
    // Filled completely before the first TessVertex, because the tessellator holds pointers into
    // it and growth would move the points.
    std::vector<std::array<GLdouble, 3>> coords;
    for (const auto& contour : contours) {
        for (const Point2& p : contour) coords.push_back({p.x, p.y, 0});
    }
    glu->TessBeginPolygon(tess, &state);
    size_t at = 0;
    for (const auto& contour : contours) {
        glu->TessBeginContour(tess);
        for (size_t i = 0; i < contour.size(); ++i, ++at) glu->TessVertex(tess, coords[at].data(), coords[at].data());
        glu->TessEndContour(tess);
    }
    glu->TessEndPolygon(tess);
    glu->DeleteTess(tess);
    // Whatever order the tessellator chose, each triangle faces +z.
    auto& t = state.triangles;
    t.resize(t.size() / 3 * 3);
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        // Twice the signed area, negative when clockwise. For (0,0), (0,1), (1,0) it is 0 * 0 - 1
        // * 1 = -1, so the last two corners change places.
        const double area = (t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) - (t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y);
        if (area < 0) std::swap(t[i + 1], t[i + 2]);
    }
    return std::move(state.triangles);
}

}  // namespace gl
