// The object type registry: 160 type names and class ids of the work format, each
// mapped to the create function of its data class.
#pragma once

#include "platform/win/guid.h"
#include "platform/win/types.h"

class CZVDObjData;

typedef CZVDObjData* (*ZVDCreateFn)();

// Group and DisplayName hold GBK text of at most 19 bytes. Clang builds (the fuzz targets)
// keep string literals in UTF-8, where the same text takes up to half as much again.
#ifdef __clang__
constexpr int ZVD_TYPE_TEXT_SIZE = 32;
#else
constexpr int ZVD_TYPE_TEXT_SIZE = 20;
#endif

struct ZVDTypeEntry {
    CLSID ClassId;
    const char* TypeName;
    char Group[ZVD_TYPE_TEXT_SIZE];
    char DisplayName[ZVD_TYPE_TEXT_SIZE];
    int32_t Reserved;
    int32_t TypeCode;
    ZVDCreateFn pfnCreate;
};

constexpr int ZVD_TYPE_ENTRY_COUNT = 160;

// Entry 0 is all zero and never matched; entries 1 to 160 follow in table order.
const ZVDTypeEntry* ZVDGetTypeTable();

// Fills the create function of every entry with this type name (compared without regard
// to case). Each object family registers its types at start-up; an entry whose family is
// not registered creates nothing. Returns how many entries were filled.
int ZVDRegisterCreateFunction(const char* typeName, ZVDCreateFn create);

// The first entry (1 to 160) whose type name equals typeName without regard to case.
const ZVDTypeEntry* ZVDFindTypeByStamp(const char* typeName);
// The first entry whose class id equals clsid in all 16 bytes.
const ZVDTypeEntry* ZVDFindTypeByCLSID(REFCLSID clsid);

// A new data object of the type, or none (empty or unknown name, family not registered,
// allocation failure). The caller owns the object.
CZVDObjData* CreateObjectByStamp(const char* typeName);
CZVDObjData* CreateObjectByCLSID(REFCLSID clsid);

// The class id of every type: {D627xxxx-A8C7-11D6-85D4-00AA006CBFCC}.
inline CLSID ZVDClassId(uint32_t data1)
{
    return CLSID{data1, 0xA8C7, 0x11D6, {0x85, 0xD4, 0x00, 0xAA, 0x00, 0x6C, 0xBF, 0xCC}};
}
