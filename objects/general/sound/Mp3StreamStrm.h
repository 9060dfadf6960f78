// CMp3StreamStrm: presents MP3 data as a RIFF wave file with an MPEG Layer-3 format
// header, so that the DirectMusic loader takes an MP3 file as a wave segment.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/com/objidl.h"

constexpr uint32_t kMp3WaveHeaderLength = 70;

class CMp3StreamStrm : public IStream {
public:
    CMp3StreamStrm();

    // Holds the stream and scans it for the first frame header; 0 whatever it found.
    HRESULT Attach(IStream* source);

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

    uint8_t m_header[kMp3WaveHeaderLength];
    uint64_t m_position;
    uint32_t m_dataStart;
    uint32_t m_headerLength;
    IStream* m_pSource;

private:
    ~CMp3StreamStrm() override;
    void Scan();
    bool ReadAt(uint64_t offset, uint8_t* out, ULONG count);

    std::atomic<LONG> m_refs;
};
