/*
 * Maps file calls onto the one stream reference the object holds: failed reads and writes throw a
 * CFileException, while position and length queries answer 0.
 */
#include "platform/storage/olestreamfile.h"

#include "platform/mfc/CException.h"

COleStreamFile::~COleStreamFile() { Close(); }

void COleStreamFile::Attach(IStream* pStream)
{
    // The old reference goes first, so attaching the stream already held needs a second reference.
    Close();
    m_lpStream = pStream;
}

IStream* COleStreamFile::Detach()
{
    IStream* p = m_lpStream;
    m_lpStream = nullptr;
    return p;
}

void COleStreamFile::Close()
{
    if (m_lpStream) m_lpStream->Release();
    m_lpStream = nullptr;
}

UINT COleStreamFile::Read(void* buffer, UINT count)
{
    if (!m_lpStream) AfxThrowFileException(CFileException::genericException);
    ULONG read = 0;
    HRESULT hr = m_lpStream->Read(buffer, count, &read);
    if (FAILED(hr)) AfxThrowFileException(CFileException::genericException, hr);
    return read;
}

void COleStreamFile::Write(const void* buffer, UINT count)
{
    if (!m_lpStream) AfxThrowFileException(CFileException::genericException);
    ULONG written = 0;
    HRESULT hr = m_lpStream->Write(buffer, count, &written);
    if (FAILED(hr)) AfxThrowFileException(CFileException::genericException, hr);
    // A short write that reports success is treated as a full disk, since the caller gets no count
    // back.
    if (written != count) AfxThrowFileException(CFileException::diskFull);
}

ULONGLONG COleStreamFile::GetPosition() const
{
    if (!m_lpStream) return 0;
    ULARGE_INTEGER pos{};
    // A zero move from the current position reads it without changing it.
    LARGE_INTEGER zero{};
    if (FAILED(m_lpStream->Seek(zero, STREAM_SEEK_CUR, &pos))) return 0;
    return pos.QuadPart;
}

ULONGLONG COleStreamFile::GetLength() const
{
    if (!m_lpStream) return 0;
    STATSTG st{};
    if (FAILED(m_lpStream->Stat(&st, STATFLAG_NONAME))) return 0;
    return st.cbSize.QuadPart;
}
