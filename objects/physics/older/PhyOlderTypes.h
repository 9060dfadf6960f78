// The older physics family's entry into the type registry.
#pragma once

#include "docmodel/ObjTypeRegistry.h"

struct tagPhyTypeInfo;

struct tagPhyOlderType {
    const tagPhyTypeInfo* type;
    ZVDCreateFn create;
};

// The ten types, each with the create function of its data class.
const tagPhyOlderType* PhyOlderTypes(int* count);

// Enters the create function of every type of the family; the entries filled.
int ZVDRegisterPhyOlderTypes();
