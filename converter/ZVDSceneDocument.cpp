#include "converter/ZVDSceneDocument.h"

#include <algorithm>
#include <cstring>
#include <memory>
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
// Page streams up to this size are read at once.
const ULONGLONG kWholePageBytes = 16u << 20;

// A page's bytes in memory: the archive asks for the length and the position at every
// count and string it reads, which a stream would answer through its storage each time.
class CPageBytes : public CFile {
public:
    explicit CPageBytes(std::vector<BYTE>&& bytes) : m_bytes(std::move(bytes)) {}
    UINT Read(void* buffer, UINT count) override
    {
        const size_t n = std::min<size_t>(count, m_bytes.size() - m_pos);
        if (n) std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<UINT>(n);
    }
    void Write(const void*, UINT) override { AfxThrowFileException(CFileException::accessDenied); }
    ULONGLONG GetPosition() const override { return m_pos; }
    ULONGLONG GetLength() const override { return m_bytes.size(); }

private:
    std::vector<BYTE> m_bytes;
    size_t m_pos = 0;
};

// The whole stream, when it is small enough and reads whole; else nothing, with the
// stream back at its start.
bool ReadWhole(IStream* pStream, std::vector<BYTE>& bytes)
{
    STATSTG st{};
    if (FAILED(pStream->Stat(&st, STATFLAG_NONAME)) || st.cbSize.QuadPart > kWholePageBytes) return false;
    try {
        bytes.resize(static_cast<size_t>(st.cbSize.QuadPart));
    } catch (const std::bad_alloc&) {
        return false;
    }
    ULONG read = 0;
    if (bytes.empty() ||
        (SUCCEEDED(pStream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) && read == bytes.size()))
        return true;
    // A damaged stream is read through the archive as far as it goes.
    bytes.clear();
    LARGE_INTEGER zero{};
    pStream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return false;
}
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
    const DWORD version = m_pOwner->WorkVersion();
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
    COleStreamFile stream(pStream);
    std::vector<BYTE> bytes;
    std::unique_ptr<CPageBytes> whole;
    if (ReadWhole(pStream, bytes)) whole = std::make_unique<CPageBytes>(std::move(bytes));
    CFile& file = whole ? static_cast<CFile&>(*whole) : stream;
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
