/*
 * Forwards stream calls to the inner stream of a library item, and answers them with E_UNEXPECTED
 * once that stream is gone. Three counts move together while it is attached: the wrapper's own,
 * the inner stream's and that of the storages on the item path. Detach gives back the last two at
 * once, after which only the own count still runs. Clone makes a second wrapper and enters it in
 * the library's open list, from which the last Release takes it out.
 */
#include "docmodel/ZVBStream.h"

#include "docmodel/MaterialBase.h"

CZVBStream::CZVBStream(IStream* pStream, LPCTSTR lpszItemPath, CMaterialBase* pBase)
    : m_pStream(pStream), m_strItemPath(lpszItemPath), m_pBase(pBase), m_cRef(1)
{
}

HRESULT CZVBStream::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IStream) {
        *ppv = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CZVBStream::AddRefStreamOnly()
{
    if (m_pStream) m_pStream->AddRef();
    return ++m_cRef;
}

ULONG CZVBStream::AddRef()
{
    if (m_pBase) m_pBase->AddRefStorages(m_strItemPath);
    return AddRefStreamOnly();
}

ULONG CZVBStream::Release()
{
    ULONG n = --m_cRef;
    if (m_pStream) {
        m_pStream->Release();
        m_pBase->ReleaseStorages(m_strItemPath);
        // Comes before the delete, so the library drops its entry while the pointer still leads to
        // a live object.
        if (n == 0) m_pBase->RemoveOpen(this);
    }
    if (n == 0) delete this;
    return n;
}

void CZVBStream::Detach()
{
    if (!m_pStream) return;
    // m_cRef itself stays: with 3 references held, 3 inner and 3 storage references go back here,
    // and the 3 later Releases only count down.
    for (ULONG i = 0; i < m_cRef; ++i) {
        m_pStream->Release();
        m_pBase->ReleaseStorages(m_strItemPath);
    }
    m_pStream = nullptr;
    m_pBase = nullptr;
}

HRESULT CZVBStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    return m_pStream ? m_pStream->Read(pv, cb, pcbRead) : E_UNEXPECTED;
}

HRESULT CZVBStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    return m_pStream ? m_pStream->Write(pv, cb, pcbWritten) : E_UNEXPECTED;
}

HRESULT CZVBStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition)
{
    return m_pStream ? m_pStream->Seek(dlibMove, dwOrigin, plibNewPosition) : E_UNEXPECTED;
}

HRESULT CZVBStream::SetSize(ULARGE_INTEGER libNewSize)
{
    return m_pStream ? m_pStream->SetSize(libNewSize) : E_UNEXPECTED;
}

HRESULT CZVBStream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten)
{
    return m_pStream ? m_pStream->CopyTo(pstm, cb, pcbRead, pcbWritten) : E_UNEXPECTED;
}

HRESULT CZVBStream::Commit(DWORD)
{
    if (!m_pStream) return E_UNEXPECTED;
    HRESULT hr = m_pStream->Commit(STGC_ONLYIFCURRENT);
    // Runs even when the stream's own commit failed; that first failure is the one returned.
    HRESULT hrStorages = m_pBase->CommitStorages(m_strItemPath);
    return FAILED(hr) ? hr : hrStorages;
}

HRESULT CZVBStream::Revert() { return m_pStream ? m_pStream->Revert() : E_UNEXPECTED; }

HRESULT CZVBStream::LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType)
{
    return m_pStream ? m_pStream->LockRegion(libOffset, cb, dwLockType) : E_UNEXPECTED;
}

HRESULT CZVBStream::UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType)
{
    return m_pStream ? m_pStream->UnlockRegion(libOffset, cb, dwLockType) : E_UNEXPECTED;
}

HRESULT CZVBStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    return m_pStream ? m_pStream->Stat(pstatstg, grfStatFlag) : E_UNEXPECTED;
}

HRESULT CZVBStream::Clone(IStream** ppstm)
{
    if (!ppstm) return E_POINTER;
    *ppstm = nullptr;
    if (!m_pStream) return E_UNEXPECTED;
    IStream* inner = nullptr;
    HRESULT hr = m_pStream->Clone(&inner);
    if (FAILED(hr)) return hr;
    // The constructor expects the storages to carry the new wrapper's reference already, so it is
    // taken here.
    m_pBase->AddRefStorages(m_strItemPath);
    CZVBStream* clone = new CZVBStream(inner, m_strItemPath, m_pBase);
    m_pBase->m_OpenList.AddTail(tagBaseOpenStgInfo{m_strItemPath, 1, clone});
    *ppstm = clone;
    return S_OK;
}
