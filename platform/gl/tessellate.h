// Triangulation of glyph outlines through the GLU tessellator.
#pragma once

#include <vector>

namespace gl {

struct Point2 {
    double x;
    double y;
};

// Triangles (three points each, counter-clockwise) covering where the contours wind a
// non-zero number of times. Contours are closed implicitly.
std::vector<Point2> Tessellate(const std::vector<std::vector<Point2>>& contours);

}  // namespace gl
