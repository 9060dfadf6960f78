/*
 * Serves one library item through the moniker interface, with the real work in BindToStorage. The
 * first binding that asks for a stream opens the item through the library and keeps that stream;
 * it and later bindings hand out clones, so callers do not share a read position. A registered
 * status callback hears of the data, then the progress, then the stop, before the call returns.
 * Apart from reference counting, the other methods give fixed answers: no object binding, no
 * persistence, no composition, no display name.
 */
#include "docmodel/ZVQRBaseMoniker.h"

#include "docmodel/MaterialBase.h"
#include "docmodel/ZVBStream.h"
#include "platform/net/bindstatuscallback.h"
#include "platform/net/urlmoniker.h"

namespace {

// The status text of every notification of an item binding.
LPCWSTR StatusText()
{
    // Static, since the caller gets a bare pointer that must outlive this call.
    static const char16_t text[] = u"OK";
    return reinterpret_cast<LPCWSTR>(text);
}

}  // namespace

CZVQRBaseMoniker::CZVQRBaseMoniker(CMaterialBase* pBase, LPCTSTR lpszItemPath)
    : m_pStream(nullptr), m_cRef(1), m_strItemPath(lpszItemPath), m_pBase(pBase)
{
}

CZVQRBaseMoniker::~CZVQRBaseMoniker()
{
    if (m_pStream) m_pStream->Release();
}

HRESULT CZVQRBaseMoniker::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IMoniker) {
        *ppv = static_cast<IMoniker*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CZVQRBaseMoniker::AddRef() { return ++m_cRef; }

ULONG CZVQRBaseMoniker::Release()
{
    ULONG n = --m_cRef;
    // The result comes from n, because m_cRef is gone once the last reference deletes the object.
    if (n == 0) delete this;
    return n;
}

HRESULT CZVQRBaseMoniker::GetClassID(CLSID*) { return E_FAIL; }

HRESULT CZVQRBaseMoniker::IsDirty() { return S_FALSE; }

HRESULT CZVQRBaseMoniker::Load(IStream*) { return E_FAIL; }

HRESULT CZVQRBaseMoniker::Save(IStream*, BOOL) { return E_FAIL; }

HRESULT CZVQRBaseMoniker::GetSizeMax(ULARGE_INTEGER*) { return S_OK; }

HRESULT CZVQRBaseMoniker::BindToObject(IBindCtx*, IMoniker*, REFIID, void**) { return E_FAIL; }

HRESULT CZVQRBaseMoniker::BindToStorage(IBindCtx* pbc, IMoniker*, REFIID riid, void** ppvObj)
{
    if (!ppvObj) return E_POINTER;
    *ppvObj = nullptr;

    // 1. The status callback registered on the bind context, if any.
    IBindStatusCallback* pCallback = zvnet::RegisteredCallback(pbc);

    // 2. Items are streams only.
    if (riid != IID_IStream) {
        // The callback's reference is given back on every way out. Here it hears nothing, as no
        // open was tried.
        if (pCallback) pCallback->Release();
        return MK_E_NOSTORAGE;
    }

    // 3. The item's stream stays with the moniker once opened.
    if (!m_pStream &&
        m_pBase->OpenMaterialStream(m_strItemPath, reinterpret_cast<void**>(&m_pStream), FALSE, 1) == -1) {
        // Back to null, so that the next binding tries the open again instead of cloning a stream
        // that never opened.
        m_pStream = nullptr;
        if (pCallback) {
            pCallback->OnStopBinding(E_FAIL, StatusText());
            pCallback->Release();
        }
        return E_FAIL;
    }

    // 4. Every binding gets its own clone at position 0.
    IStream* pClone = nullptr;
    HRESULT hr = m_pStream->Clone(&pClone);
    if (FAILED(hr) || !pClone) {
        if (pCallback) pCallback->Release();
        return FAILED(hr) ? hr : E_FAIL;
    }
    // A clone starts at its source's position, hence the rewind.
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    pClone->Seek(zero, STREAM_SEEK_SET, nullptr);
    STATSTG st{};
    pClone->Stat(&st, STATFLAG_NONAME);

    // 5. An item longer than the binding may bring fails as a download would, unread.
    const uint32_t most = zvnet::GetBindMaxBytes(pbc);
    // A cap of 0 means no limit. With a cap of 1000, an item of 1000 bytes passes and one of 1001
    // fails; *ppvObj then stays null.
    if (most && st.cbSize.QuadPart > most) {
        pClone->Release();
        if (pCallback) {
            pCallback->OnStopBinding(INET_E_DATA_NOT_AVAILABLE, StatusText());
            pCallback->Release();
        }
        return INET_E_DATA_NOT_AVAILABLE;
    }
    *ppvObj = pClone;

    // 6. The whole item is there at once.
    if (pCallback) {
        DWORD dwSize = static_cast<DWORD>(st.cbSize.QuadPart);
        STGMEDIUM medium{};
        medium.tymed = TYMED_ISTREAM;
        // The medium lends the clone without a reference of its own: the one reference goes to the
        // caller through ppvObj, so a callback that keeps the stream must AddRef it.
        medium.pstm = pClone;
        medium.pUnkForRelease = static_cast<IMoniker*>(this);
        pCallback->OnDataAvailable(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE,
                                   dwSize, nullptr, &medium);
        pCallback->OnProgress(dwSize, dwSize, BINDSTATUS_ENDDOWNLOADDATA, StatusText());
        // Comes after the data, because CZVQRBindCallback passes its owner the stream it kept from
        // OnDataAvailable; stopping first would report success with no stream.
        pCallback->OnStopBinding(S_OK, StatusText());
        pCallback->Release();
    }
    return S_OK;
}

HRESULT CZVQRBaseMoniker::Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** ppmkReduced)
{
    if (ppmkReduced) *ppmkReduced = nullptr;
    return MK_S_REDUCED_TO_SELF;
}

HRESULT CZVQRBaseMoniker::ComposeWith(IMoniker*, BOOL, IMoniker**) { return MK_E_NEEDGENERIC; }

HRESULT CZVQRBaseMoniker::Enum(BOOL, IEnumMoniker** ppenumMoniker)
{
    // Success with a null enumerator means there are no parts to list, so callers must test the
    // pointer as well as the result.
    if (ppenumMoniker) *ppenumMoniker = nullptr;
    return S_OK;
}

HRESULT CZVQRBaseMoniker::IsEqual(IMoniker*) { return S_FALSE; }

HRESULT CZVQRBaseMoniker::Hash(DWORD* pdwHash)
{
    if (pdwHash) *pdwHash = 0;
    return S_OK;
}

HRESULT CZVQRBaseMoniker::IsRunning(IBindCtx*, IMoniker*, IMoniker*) { return S_FALSE; }

HRESULT CZVQRBaseMoniker::GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) { return MK_E_UNAVAILABLE; }

HRESULT CZVQRBaseMoniker::Inverse(IMoniker**) { return MK_E_NOINVERSE; }

HRESULT CZVQRBaseMoniker::CommonPrefixWith(IMoniker*, IMoniker**) { return MK_E_NOPREFIX; }

HRESULT CZVQRBaseMoniker::RelativePathTo(IMoniker*, IMoniker**) { return MK_S_HIM; }

HRESULT CZVQRBaseMoniker::GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR*) { return E_NOTIMPL; }

HRESULT CZVQRBaseMoniker::ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) { return MK_E_SYNTAX; }

HRESULT CZVQRBaseMoniker::IsSystemMoniker(DWORD*) { return S_FALSE; }
