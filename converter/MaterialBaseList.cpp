/*
 * Collects name and path pairs from numbered registry values into a list that can be searched by
 * name. LoadFromRegistry empties the list and feeds the values to ParseValue, which fills one half
 * of the entry at the value's number; RemoveIncomplete then drops entries that lack either half.
 * Lookups see what the last load left, so the load must come first.
 */
#include "converter/MaterialBaseList.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/registry/registry.h"

namespace conv {

namespace {
const char kProductKey[] = "Software\\Quenlu软件\\Zaventa";
const char kSettingsKey[] = "Settings";
const DWORD kNameBuffer = 30;
const DWORD kDataBuffer = 128;
}  // namespace

CMaterialBaseList& TheMaterialBaseList()
{
    static CMaterialBaseList list;
    return list;
}

void CMaterialBaseList::LoadFromRegistry()
{
    m_nSize = 0;
    m_entries.clear();
    HKEY product = nullptr, settings = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &product) == ERROR_SUCCESS) {
        if (RegOpenKeyEx(product, kSettingsKey, 0, KEY_READ, &settings) == ERROR_SUCCESS) {
            for (DWORD index = 0;; ++index) {
                char name[kNameBuffer];
                // The byte beyond the size given to RegEnumValue stays zero, so a value that fills
                // all 128 bytes still ends as text.
                BYTE data[kDataBuffer + 1] = {};
                DWORD nameSize = kNameBuffer, dataSize = kDataBuffer, type = 0;
                if (RegEnumValue(settings, index, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
                    break;
                // The data is taken as text whatever its type; it ends at its first zero.
                ParseValue(CString(name), CString(reinterpret_cast<const char*>(data)));
            }
            RegCloseKey(settings);
        }
        RegCloseKey(product);
    }
    if (m_nSize > 0) RemoveIncomplete();
}

// Accepts "BaseName" or "BasePath", one character of whatever kind, then a decimal number:
// "BasePath-2" sets the path of entry 2 and grows an empty list to 3. Name and path may arrive in
// either order, and a repeated value overwrites the earlier one.
BOOL CMaterialBaseList::ParseValue(const CString& valueName, const CString& data)
{
    bool isName = valueName.Left(8) == "BaseName";
    if (!isName && valueName.Left(8) != "BasePath") return FALSE;
    if (valueName.GetLength() <= 9) return FALSE;
    const char* digits = valueName.GetString() + 9;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(digits, &end, 10);
    if (end == digits || errno == ERANGE || n > INT_MAX || n < INT_MIN) return FALSE;
    if (n < 0) return FALSE;
    if (n >= m_nSize) {
        m_nSize = static_cast<int>(n) + 1;
        m_entries.resize(static_cast<size_t>(m_nSize));
    }
    (isName ? m_entries[n].Name : m_entries[n].Path) = data;
    return TRUE;
}

void CMaterialBaseList::RemoveIncomplete()
{
    // Going backwards keeps the indexes still to be visited valid after an erase.
    for (size_t i = m_entries.size(); i-- > 0;) {
        if (m_entries[i].Name.IsEmpty() || m_entries[i].Path.IsEmpty()) m_entries.erase(m_entries.begin() + i);
    }
    m_nSize = static_cast<int>(m_entries.size());
}

BOOL CMaterialBaseList::FindPathByName(const CString& name, CString& path) const
{
    for (const Entry& e : m_entries) {
        if (e.Name == name) {
            path = e.Path;
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace conv
