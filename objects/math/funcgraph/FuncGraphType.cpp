/*
 * Ties the function graph's type name to the factory that builds it.
 */
#include "objects/math/funcgraph/FuncGraphType.h"

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/funcgraph/ZVDFuncGraphic.h"

int ZVDRegisterFuncGraphType() { return ZVDRegisterCreateFunction(g_szZVDFuncGraphicType, &CZVDFuncGraphic::Create); }
