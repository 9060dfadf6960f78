/*
 * Pairs the type name of each math figure with the create function of its data class and enters
 * the pairs in the type registry. One table, built at the first request and kept from then on,
 * serves both the query and the registration, so a row added to it reaches both.
 */
#include "objects/math/shapes/MathShapeTypes.h"

#include <iterator>

#include "objects/math/shapes/ZVDAngle.h"
#include "objects/math/shapes/ZVDArc.h"
#include "objects/math/shapes/ZVDBall.h"
#include "objects/math/shapes/ZVDColumn.h"
#include "objects/math/shapes/ZVDCube.h"
#include "objects/math/shapes/ZVDCurve.h"
#include "objects/math/shapes/ZVDLine.h"
#include "objects/math/shapes/ZVDParall.h"
#include "objects/math/shapes/ZVDPoint.h"
#include "objects/math/shapes/ZVDPolygon.h"
#include "objects/math/shapes/ZVDRect.h"
#include "objects/math/shapes/ZVDZPolygon.h"

namespace {

// Built on first use: the mode types' names live in other files' arrays, and the module's
// start-up registers its types before every file's globals are set.
struct TypeTable {
    // The size has to match the rows in MakeTypes: one row too many does not compile, but one too
    // few leaves a last row with null pointers that registration would still pass on.
    tagMathShapeType rows[21];
};

TypeTable MakeTypes()
{
    return TypeTable{{
    {g_szZVDLineType, &CZVDLine::Create},
    {g_szZVDPolygonType, &CZVDPolygon::Create<ZVD_POLY_MODE_POLYGON>},
    {g_szZVDCurveType, &CZVDPolygon::Create<ZVD_POLY_MODE_CURVE>},
    {g_szZVDRectTypes[ZVD_RECT_SHAPE_RECT], &CZVDRect::Create<ZVD_RECT_SHAPE_RECT>},
    {g_szZVDRectTypes[ZVD_RECT_SHAPE_ROUNDRECT], &CZVDRect::Create<ZVD_RECT_SHAPE_ROUNDRECT>},
    {g_szZVDRectTypes[ZVD_RECT_SHAPE_ELLIPSE], &CZVDRect::Create<ZVD_RECT_SHAPE_ELLIPSE>},
    {g_szZVDRectTypes[ZVD_RECT_SHAPE_CIRCLE], &CZVDRect::Create<ZVD_RECT_SHAPE_CIRCLE>},
    {g_szZVDPointType, &CZVDPoint::Create},
    {g_szZVDParallType, &CZVDParall::Create},
    {g_szZVDZPolygonType, &CZVDZPolygon::Create},
    {g_szZVDAngleType, &CZVDAngle::Create},
    {g_szZVDAngleAngleType, &CZVDAngleAngle::Create},
    {g_szZVDArcType, &CZVDArc::Create},
    {g_szZVDCurve2Type, &CZVDCurve::Create},
    {g_szZVDBallType, &CZVDBall::Create},
    {g_szZVDColumnTypes[ZVD_COLUMN_MODE_CYLINDER], &CZVDColumn::Create<ZVD_COLUMN_MODE_CYLINDER>},
    {g_szZVDColumnTypes[ZVD_COLUMN_MODE_CONE], &CZVDColumn::Create<ZVD_COLUMN_MODE_CONE>},
    {g_szZVDColumnTypes[ZVD_COLUMN_MODE_FRUSTUM], &CZVDColumn::Create<ZVD_COLUMN_MODE_FRUSTUM>},
    {g_szZVDCubeTypes[ZVD_CUBE_MODE_CUBOID], &CZVDCube::Create<ZVD_CUBE_MODE_CUBOID>},
    {g_szZVDCubeTypes[ZVD_CUBE_MODE_PYRAMID], &CZVDCube::Create<ZVD_CUBE_MODE_PYRAMID>},
    {g_szZVDCubeTypes[ZVD_CUBE_MODE_FRUSTUM], &CZVDCube::Create<ZVD_CUBE_MODE_FRUSTUM>},
    }};
}

const TypeTable& Types()
{
    // A local static is built once, at the first call, even when several threads arrive together.
    static const TypeTable table = MakeTypes();
    return table;
}

}  // namespace

// The table stays owned here, and the pointer keeps its value between calls. count may be null
// when the caller needs only the rows.
const tagMathShapeType* MathShapeTypes(int* count)
{
    if (count) *count = static_cast<int>(std::size(Types().rows));
    return Types().rows;
}

int ZVDRegisterMathShapeTypes()
{
    int filled = 0;
    // Sums the results of the single calls, so a type whose call returns 0 does not stop the ones
    // after it.
    for (const tagMathShapeType& t : Types().rows) filled += ZVDRegisterCreateFunction(t.typeName, t.create);
    return filled;
}
