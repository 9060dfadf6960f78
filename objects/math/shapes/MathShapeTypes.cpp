#include "objects/math/shapes/MathShapeTypes.h"

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/ZVDLine.h"
#include "objects/math/shapes/ZVDPoint.h"

int ZVDRegisterMathShapeTypes()
{
    return ZVDRegisterCreateFunction(g_szZVDLineType, &CZVDLine::Create) +
           ZVDRegisterCreateFunction(g_szZVDPointType, &CZVDPoint::Create);
}
