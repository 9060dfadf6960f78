/*
 * Converts GUIDs to and from text. Parsing checks the length and the dashes first, then reads each
 * hex group at its fixed offset.
 */
#include "platform/win/guid.h"

#include <cctype>
#include <cstdio>
#include <cstring>

const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

void GuidToString(REFGUID g, char out[39])
{
    std::snprintf(out, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

// Reads exactly n digits, high digit first, and leaves *value alone when one is bad. "1F" gives 1
// * 16 + 15 = 31; n may be at most 8 for 32 bits.
static bool HexDigits(const char* p, int n, uint32_t* value)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        int c = static_cast<unsigned char>(p[i]);
        if (!std::isxdigit(c)) return false;
        v = v * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    *value = v;
    return true;
}

BOOL GuidFromString(const char* text, GUID* guid)
{
    if (!text || !guid) return FALSE;
    size_t len = std::strlen(text);
    const char* p = text;
    // Stepping past the opening brace gives both forms the same offsets below.
    if (len == 38 && p[0] == '{' && p[37] == '}') {
        ++p;
    } else if (len != 36) {
        return FALSE;
    }
    if (p[8] != '-' || p[13] != '-' || p[18] != '-' || p[23] != '-') return FALSE;
    uint32_t v;
    // Filled locally so that *guid stays untouched when a later group is bad.
    GUID g;
    if (!HexDigits(p, 8, &v)) return FALSE;
    g.Data1 = v;
    if (!HexDigits(p + 9, 4, &v)) return FALSE;
    g.Data2 = static_cast<uint16_t>(v);
    if (!HexDigits(p + 14, 4, &v)) return FALSE;
    g.Data3 = static_cast<uint16_t>(v);
    // The step from 21 to 24 skips the dash at 23.
    static const int offsets[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!HexDigits(p + offsets[i], 2, &v)) return FALSE;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    *guid = g;
    return TRUE;
}
