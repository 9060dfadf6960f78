// Rows of the action and property tables that every object type gives the script
// interface, the rows shared by nearly every type, and the copy handed to callers.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

// Argument types of an action row; ZVD_ARG_OPTIONAL marks an argument that may be left out.
enum : int32_t {
    ZVD_ARG_NUMBER = 0,
    ZVD_ARG_STRING = 1,
    ZVD_ARG_COLOR = 2,
    ZVD_ARG_OPTIONAL = 0x10000,
};

// Property types.
enum : int32_t {
    ZVD_PROP_NUMBER = 0,
    ZVD_PROP_STRING = 1,
};

struct ZVDActionRow {
    char Name[100];
    char Caption[100];
    int32_t ArgCount;
    int32_t ArgTypes[10];
};
static_assert(sizeof(ZVDActionRow) == 244, "action rows are 244 bytes");

struct ZVDPropertyRow {
    char Name[100];
    char Caption[100];
    int32_t Type;
};
static_assert(sizeof(ZVDPropertyRow) == 204, "property rows are 204 bytes");

// The 18 common actions, in table order, as initialisers of a row array.
#define ZVD_COMMON_ACTION_ROWS                                             \
    {"Show", "显示", 0, {}},                                               \
    {"Hide", "隐藏", 0, {}},                                               \
    {"ReverseShow", "显隐反转", 0, {}},                                    \
    {"ObjEnter", "对象进入", 0, {}},                                       \
    {"ObjExit", "对象退出", 0, {}},                                        \
    {"ReverseEnter", "进入/退出反转", 0, {}},                              \
    {"PathAniStart", "开始路径动画", 1, {ZVD_ARG_OPTIONAL | ZVD_ARG_STRING}}, \
    {"PathAniStop", "停止路径动画", 0, {}},                                \
    {"PathAniReset", "复位路径动画", 0, {}},                               \
    {"OffsetX", "水平移动", 1, {ZVD_ARG_NUMBER}},                          \
    {"OffsetY", "垂直移动", 1, {ZVD_ARG_NUMBER}},                          \
    {"MoveTo", "移动到目标点", 2, {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER}},       \
    {"ZForward1", "对象前移一位", 0, {}},                                  \
    {"ZTopMost", "对象移到最前", 0, {}},                                   \
    {"ZBack1", "对象后移一位", 0, {}},                                     \
    {"ZBottom", "对象移到最后", 0, {}},                                    \
    {"AfterObj", "移到指定对象之后", 1, {ZVD_ARG_STRING}},                 \
    {"BeforeObj", "移到指定对象之前", 1, {ZVD_ARG_STRING}}

// The 7 common properties, all numbers.
#define ZVD_COMMON_PROPERTY_ROWS                 \
    {"Left", "左上角X坐标", ZVD_PROP_NUMBER},    \
    {"Top", "左上角Y坐标", ZVD_PROP_NUMBER},     \
    {"Width", "对象宽度", ZVD_PROP_NUMBER},      \
    {"Height", "对象高度", ZVD_PROP_NUMBER},     \
    {"CenterX", "中心X坐标", ZVD_PROP_NUMBER},   \
    {"CenterY", "中心Y坐标", ZVD_PROP_NUMBER},   \
    {"DragDropResult", "对象拖放结果", ZVD_PROP_NUMBER}

// The closing rows of every table; never handed out.
#define ZVD_DUMMY_ACTION_ROW {"Dummy", "用于填充，没有意义", 0, {}}
#define ZVD_DUMMY_PROPERTY_ROW {"Dummy", "用于填充，没有意义", ZVD_PROP_NUMBER}

constexpr int ZVD_COMMON_ACTION_COUNT = 18;
constexpr int ZVD_COMMON_PROPERTY_COUNT = 7;

// The common rows alone, each table closed by its "Dummy" row.
extern const ZVDActionRow g_ZVDCommonActions[ZVD_COMMON_ACTION_COUNT + 1];
extern const ZVDPropertyRow g_ZVDCommonProperties[ZVD_COMMON_PROPERTY_COUNT + 1];

// Hands out a fresh malloc'd copy of the rows before the closing "Dummy" row: sets
// *count and *rows and returns TRUE. The caller frees the block with free().
BOOL CopyActionRows(const ZVDActionRow* table, int count, ZVDActionRow** rows, int* outCount);
BOOL CopyPropertyRows(const ZVDPropertyRow* table, int count, ZVDPropertyRow** rows, int* outCount);

template <size_t N>
inline BOOL CopyTableRows(const ZVDActionRow (&table)[N], ZVDActionRow** rows, int* count)
{
    return CopyActionRows(table, static_cast<int>(N) - 1, rows, count);
}
template <size_t N>
inline BOOL CopyTableRows(const ZVDPropertyRow (&table)[N], ZVDPropertyRow** rows, int* count)
{
    return CopyPropertyRows(table, static_cast<int>(N) - 1, rows, count);
}

// The rows of a table before its closing "Dummy" row, in place: sets *count.
template <size_t N>
inline const ZVDActionRow* FixedTableRows(const ZVDActionRow (&table)[N], int* count)
{
    if (count) *count = static_cast<int>(N) - 1;
    return table;
}
