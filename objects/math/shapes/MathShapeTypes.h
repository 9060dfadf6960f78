// The math figures' entry into the type registry.
#pragma once

#include "docmodel/ObjTypeRegistry.h"

struct tagMathShapeType {
    const char* typeName;
    ZVDCreateFn create;
};

// The figure types built so far, each with the create function of its data class.
const tagMathShapeType* MathShapeTypes(int* count);

// Enters the create function of every figure type; the entries filled.
int ZVDRegisterMathShapeTypes();
