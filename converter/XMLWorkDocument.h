// The new work while the job builds it: an XML document with the root "ZaventaProject"
// and its "ProjectInfo", the work header, and the old work's root storage and version.
#pragma once

#include <string>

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
    // Starts writing the work to path once its header is read, so that each page can be
    // written as soon as it is converted and need not be kept: under a name of its own
    // beside the new work until Save. FALSE when it cannot start; Save then writes all.
    BOOL BeginSave(const CString& path);
    // Writes a converted page's element after those before it (gathered with the pages
    // after it into larger writes) and takes it out of the document; one that cannot be
    // written fails the Save.
    void SavePage(IXMLDOMElement* pageElement);
    // Writes the work indented (what BeginSave did not write yet) under path. FALSE, after
    // a message box, when the file cannot be written; no partial work is left then.
    BOOL Save(const CString& path);
    void Clear();
    // The "_Version" value of the old work, or 0xFFFFFFFF.
    DWORD ReadWorkVersion();
    // The same, read once for the root storage and kept (a failed read is tried again).
    DWORD WorkVersion();

    CProjectInfo m_ProjectInfo;
    IStorage* m_pRootStorage = nullptr;  // not owned
    DWORD m_dwWorkVersion = 0xFFFFFFFF;
    IXMLDOMDocumentPtr m_pDocument;
    IXMLDOMElementPtr m_pRoot;

private:
    // Ends the writing BeginSave started: the file takes its name when hr holds success,
    // else it is removed. The first failure.
    HRESULT EndSave(HRESULT hr);

    IStorage* m_pVersionRead = nullptr;  // the root whose version m_dwWorkVersion holds
    bool m_bHeaderSaved = false;
    int m_nSaveFile = -1;  // open while the pages are written
    std::string m_strSavePath, m_strSavingPath;  // on disk: the work's, the file's meanwhile
    std::string m_strRootHead;  // the declaration and the root's start tag, as written (GBK)
    std::string m_strPageBytes;  // the page being written, as saved (GBK)
    std::string m_strPageText;   // the pages not written yet, as written
    HRESULT m_hrSave = S_OK;
};

}  // namespace conv
