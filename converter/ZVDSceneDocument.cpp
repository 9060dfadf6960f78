#include "converter/ZVDSceneDocument.h"

#include <algorithm>
#include <new>

#include "converter/XMLWorkDocument.h"
#include "converter/objects/MediaObjects.h"
#include "converter/objects/ObjectClasses.h"
#include "platform/storage/oleconv.h"
#include "platform/storage/olestreamfile.h"

namespace conv {

namespace {
const DWORD kPageStoragesFrom = 0x03000000;
const int kPageElementVersion = 3;
}  // namespace

IMPLEMENT_DYNCREATE(CZVDSceneDocument, CObject)

CZVDSceneDocument::CZVDSceneDocument() = default;

CZVDSceneDocument::~CZVDSceneDocument()
{
    ReleasePage();
    DeleteContents();
}

void CZVDSceneDocument::DeleteContents()
{
    for (CObject* item : m_oleItems) delete item;
    m_oleItems.clear();
}

void CZVDSceneDocument::DeleteObjects()
{
    for (CZVDObjData* obj : m_objects) delete obj;
    m_objects.clear();
}

BOOL CZVDSceneDocument::LoadPage(const CString& pageName)
{
    DeleteContents();
    if (!m_pOwner || !m_pOwner->m_pRootStorage) return FALSE;
    DWORD version = m_pOwner->ReadWorkVersion();
    m_pOwner->m_dwWorkVersion = version;
    IStorage* storage = m_pOwner->m_pRootStorage;
    if (version >= kPageStoragesFrom) {
        if (!m_pPageStorage && !OpenPageStorage(m_pOwner->m_pRootStorage, pageName)) return FALSE;
        storage = m_pPageStorage;
    }
    return LoadPageStream(storage, pageName);
}

BOOL CZVDSceneDocument::OpenPageStorage(IStorage* pRoot, const CString& pageName)
{
    // A root opened read-only gives its pages read-only; a missing page storage is made
    // (never committed, so the old file stays as it is).
    const DWORD modes[] = {STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                           STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READ};
    HRESULT hr = E_FAIL;
    for (DWORD mode : modes) {
        hr = pRoot->OpenStorage(CT2COLE(pageName), nullptr, mode, nullptr, 0, &m_pPageStorage);
        if (SUCCEEDED(hr) || hr == STG_E_FILENOTFOUND) break;
    }
    if (hr == STG_E_FILENOTFOUND)
        hr = pRoot->CreateStorage(CT2COLE(pageName), STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                  &m_pPageStorage);
    if (FAILED(hr) || !m_pPageStorage) {
        m_pPageStorage = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOL CZVDSceneDocument::LoadPageStream(IStorage* pStorage, const CString& pageName)
{
    IStream* pStream = nullptr;
    HRESULT hr = pStorage->OpenStream(CT2COLE(pageName), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &pStream);
    if (FAILED(hr) || !pStream) return FALSE;
    COleStreamFile file(pStream);
    try {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        ar.m_bForceFlat = FALSE;
        if (file.GetLength() != 0) {
            Serialize(ar);
            m_SceneInfo.SceneName = pageName;
        }
        ar.Close();
        return TRUE;
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    DeleteContents();
    return FALSE;
}

void CZVDSceneDocument::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) return;
    DeleteObjects();
    m_SceneInfo.Serialize(ar);
    DWORD_PTR count = ar.ReadCount();
    ar.CheckCount(count, 2);
    ObjectClasses();  // links the object classes in, so that they are found by name
    for (DWORD_PTR i = 0; i < count; ++i) {
        CObject* pOb = ar.ReadNewObject(RUNTIME_CLASS(CZVDObjData));
        if (pOb) m_objects.push_back(static_cast<CZVDObjData*>(pOb));
    }
    DWORD items = 0;
    ar >> items;
    ar.CheckCount(items, 2);
    for (DWORD i = 0; i < items; ++i) {
        // The items of OLE objects come back as references; the objects own them.
        CObject* pOb = ar.ReadObject(RUNTIME_CLASS(CZVDOleItem));
        auto* item = static_cast<CZVDOleItem*>(pOb);
        if (item && !item->Owner && std::find(m_oleItems.begin(), m_oleItems.end(), pOb) == m_oleItems.end())
            m_oleItems.push_back(pOb);
    }
}

void CZVDSceneDocument::ReleasePage()
{
    if (m_pPageStorage) m_pPageStorage->Release();
    m_pPageStorage = nullptr;
    DeleteObjects();
}

BOOL CZVDSceneDocument::SaveXML(IXMLDOMElement* pageElement)
{
    m_pPageElement = pageElement;
    IXMLDOMDocumentPtr owner = pageElement->GetownerDocument();
    IXMLDOMElementPtr info = owner->createElement("SceneInfo");
    pageElement->appendChild(info);
    m_SceneInfo.Element = info;
    pageElement->setAttribute("name", _variant_t(m_SceneInfo.SceneName.GetString()));
    pageElement->setAttribute("VERSION", _variant_t(kPageElementVersion));
    m_SceneInfo.SaveXML();
    return TRUE;
}

}  // namespace conv
