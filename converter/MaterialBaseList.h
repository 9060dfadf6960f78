// The material libraries registered by the authoring system (name and path pairs in the
// registry), read once at start-up and asked for the path of a library name.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win/types.h"

#include <vector>

namespace conv {

class CMaterialBaseList {
public:
    struct Entry {
        CString Name;
        CString Path;
    };

    void LoadFromRegistry();
    // The path of the first entry of exactly that name; FALSE (path untouched) when none.
    BOOL FindPathByName(const CString& name, CString& path) const;
    BOOL ParseValue(const CString& valueName, const CString& data);
    void RemoveIncomplete();

    std::vector<Entry> m_entries;
    int m_nSize = 0;
};

// The process-wide list.
CMaterialBaseList& TheMaterialBaseList();

}  // namespace conv
