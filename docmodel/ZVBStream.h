// The stream of one material library item. It keeps the storages above it open: every
// reference taken or dropped on it is taken or dropped on those cached storages as well.
#pragma once

#include "platform/com/objidl.h"
#include "platform/mfc/CString.h"

class CMaterialBase;

class CZVBStream : public IStream {
public:
    // Takes over the one reference of pStream; the storages above the item already carry
    // the reference that belongs to this new wrapper.
    CZVBStream(IStream* pStream, LPCTSTR lpszItemPath, CMaterialBase* pBase);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT SetSize(ULARGE_INTEGER libNewSize) override;
    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override;
    HRESULT Commit(DWORD grfCommitFlags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    HRESULT Clone(IStream** ppstm) override;

    // Another reference on the item's stream alone (the caller took the storages' own).
    ULONG AddRefStreamOnly();
    // The library goes away: the item's stream and storages are released; the wrapper
    // lives on for the references still held, answering E_UNEXPECTED.
    void Detach();

    IStream* m_pStream;
    CString m_strItemPath;
    CMaterialBase* m_pBase;

private:
    ~CZVBStream() override = default;
    ULONG m_cRef;  // equals the inner stream's count while attached
};
