/*
 * Turns a programmatic name into a class id by reading the default value of its CLSID subkey and
 * parsing that text.
 */
#include "platform/registry/progid.h"

#include <string>

#include "platform/registry/registry.h"
#include "platform/text/codepage.h"

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid) return E_INVALIDARG;
    size_t n = 0;
    while (progId[n]) ++n;
    const std::string key = text::Utf16ToGbk(progId, n) + "\\CLSID";
    HKEY hkey = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS) return CO_E_CLASSSTRING;
    char value[64] = "";
    DWORD size = sizeof(value);
    DWORD type = 0;
    const LONG result = RegQueryValueEx(hkey, "", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(hkey);
    if (result != ERROR_SUCCESS || type != REG_SZ) return CO_E_CLASSSTRING;
    // Data may be stored without its zero: shorter text is ended by the zero-filled array, text of
    // 64 bytes by this.
    value[sizeof(value) - 1] = '\0';
    return GuidFromString(value, clsid) ? S_OK : CO_E_CLASSSTRING;
}
