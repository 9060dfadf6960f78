// The coil, optics, mechanics and measuring apparatus' entry into the type registry.
#pragma once

#include "docmodel/ObjTypeRegistry.h"

struct tagPhyTypeInfo;

struct tagPhyMechanicsType {
    const tagPhyTypeInfo* type;
    ZVDCreateFn create;
};

// The nineteen types, each with the create function of its data class.
const tagPhyMechanicsType* PhyMechanicsTypes(int* count);

// Enters the create function of every type of the family; the entries filled (the wooden
// block fills two).
int ZVDRegisterPhyMechanicsTypes();
