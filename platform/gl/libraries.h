// OSMesa and the GLU tessellator, opened when a 3D text first needs them rather than when
// the program starts: OSMesa brings LLVM, tens of megabytes that a work without 3D text
// never uses.
#pragma once

#include <GL/glu.h>
#include <GL/osmesa.h>

namespace gl {

struct OsMesaEntries {
    decltype(&OSMesaCreateContextExt) CreateContextExt;
    decltype(&OSMesaDestroyContext) DestroyContext;
    decltype(&OSMesaMakeCurrent) MakeCurrent;
    decltype(&OSMesaPixelStore) PixelStore;
    decltype(&OSMesaGetProcAddress) GetProcAddress;
};

struct GluEntries {
    decltype(&gluNewTess) NewTess;
    decltype(&gluDeleteTess) DeleteTess;
    decltype(&gluTessCallback) TessCallback;
    decltype(&gluTessProperty) TessProperty;
    decltype(&gluTessNormal) TessNormal;
    decltype(&gluTessBeginPolygon) TessBeginPolygon;
    decltype(&gluTessBeginContour) TessBeginContour;
    decltype(&gluTessVertex) TessVertex;
    decltype(&gluTessEndContour) TessEndContour;
    decltype(&gluTessEndPolygon) TessEndPolygon;
};

// The library's entry points, the library opened on the first call; null when it cannot
// be opened or lacks one of them (said once on the standard error).
const OsMesaEntries* OsMesa();
const GluEntries* Glu();

}  // namespace gl
