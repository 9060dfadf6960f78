// The chemistry apparatus' entry into the type registry.
#pragma once

#include "docmodel/ObjTypeRegistry.h"
#include "objects/chemistry/ZVDChemFrame.h"

struct tagChemType {
    ZVDChemKind kind;
    ZVDCreateFn create;
    // Another type name the kind is created for, instead of the index's.
    const char* otherName = nullptr;
};

// The type name the row registers.
const char* ChemTypeName(const tagChemType& type);

// The apparatus types built so far, each with the create function of its data class.
const tagChemType* ChemTypes(int* count);

// Enters the create function of every apparatus type built; the entries filled.
int ZVDRegisterChemTypes();
