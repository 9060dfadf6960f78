/*
 * Defines the two tables of common rows and copies a row table into a malloc'd block that the
 * caller owns. Both public copiers go through one template, since they differ only in row type.
 */
#include "docmodel/ZVDTables.h"

#include <cstdlib>
#include <cstring>
#include <new>

const ZVDActionRow g_ZVDCommonActions[ZVD_COMMON_ACTION_COUNT + 1] = {
    ZVD_COMMON_ACTION_ROWS,
    ZVD_DUMMY_ACTION_ROW,
};

const ZVDPropertyRow g_ZVDCommonProperties[ZVD_COMMON_PROPERTY_COUNT + 1] = {
    ZVD_COMMON_PROPERTY_ROWS,
    ZVD_DUMMY_PROPERTY_ROW,
};

namespace {

template <typename Row>
BOOL CopyRows(const Row* table, int count, Row** rows, int* outCount)
{
    if (!rows || !outCount) return FALSE;
    if (count < 0) count = 0;
    *outCount = count;
    // A count of 0 still asks for one row, because malloc(0) may return null, which would be taken
    // here for lack of memory.
    Row* block = static_cast<Row*>(std::malloc(sizeof(Row) * static_cast<size_t>(count ? count : 1)));
    if (!block) throw std::bad_alloc();
    if (count) std::memcpy(block, table, sizeof(Row) * static_cast<size_t>(count));
    *rows = block;
    return TRUE;
}

}  // namespace

BOOL CopyActionRows(const ZVDActionRow* table, int count, ZVDActionRow** rows, int* outCount)
{
    return CopyRows(table, count, rows, outCount);
}

BOOL CopyPropertyRows(const ZVDPropertyRow* table, int count, ZVDPropertyRow** rows, int* outCount)
{
    return CopyRows(table, count, rows, outCount);
}
