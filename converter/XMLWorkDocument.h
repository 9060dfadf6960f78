// The new work while the job builds it: an XML document with the root "ZaventaProject"
// and its "ProjectInfo", the work header, and the old work's root storage and version.
#pragma once

#include "converter/ProjectInfo.h"
#include "platform/xml/domdocument.h"

namespace conv {

class CXMLWorkDocument {
public:
    CXMLWorkDocument() = default;
    virtual ~CXMLWorkDocument();
    CXMLWorkDocument(const CXMLWorkDocument&) = delete;
    CXMLWorkDocument& operator=(const CXMLWorkDocument&) = delete;

    BOOL Create(int* pErrorCount, CString* pReportText);
    // Writes the work indented. FALSE, after a message box, when the file cannot be written.
    BOOL Save(const CString& path);
    void Clear();
    // The "_Version" value of the old work, or 0xFFFFFFFF.
    DWORD ReadWorkVersion();

    CProjectInfo m_ProjectInfo;
    IStorage* m_pRootStorage = nullptr;  // not owned
    DWORD m_dwWorkVersion = 0xFFFFFFFF;
    IXMLDOMDocumentPtr m_pDocument;
    IXMLDOMElementPtr m_pRoot;
};

}  // namespace conv
