// One page of an old work while it is converted: its header, its objects (owned, in file
// order) and its OLE items, loaded from the page stream.
#pragma once

#include <vector>

#include "converter/ProjectInfo.h"

namespace conv {

class CXMLWorkDocument;

class CZVDSceneDocument : public CObject {
    DECLARE_DYNCREATE(CZVDSceneDocument)
public:
    CZVDSceneDocument();
    ~CZVDSceneDocument() override;

    // FALSE when the page could not be read whole; what was read stays.
    BOOL LoadPage(const CString& pageName);
    BOOL OpenPageStorage(IStorage* pRoot, const CString& pageName);
    BOOL LoadPageStream(IStorage* pStorage, const CString& pageName);
    void Serialize(CArchive& ar) override;
    void ReleasePage();
    // Writes the page element's attributes and its "SceneInfo" child.
    BOOL SaveXML(IXMLDOMElement* pageElement);

    CSceneInfo m_SceneInfo;
    std::vector<CZVDObjData*> m_objects;
    std::vector<CObject*> m_oleItems;
    IStorage* m_pPageStorage = nullptr;
    CXMLWorkDocument* m_pOwner = nullptr;
    IXMLDOMElementPtr m_pPageElement;

private:
    void DeleteContents();
    void DeleteObjects();
};

}  // namespace conv
