// The circuit and magnet apparatus' entry into the type registry.
#pragma once

#include "docmodel/ObjTypeRegistry.h"

struct tagPhyTypeInfo;

struct tagPhyElectricType {
    const char* stamp;
    ZVDCreateFn create;
};

// Every stamp of the family, each with the create function of its data class.
const tagPhyElectricType* PhyElectricTypes(int* count);

// Enters the create function of every type of the family; the entries filled.
int ZVDRegisterPhyElectricTypes();
