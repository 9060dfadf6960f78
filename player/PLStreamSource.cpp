/*
 * Serves a picture decoder from a COM stream through one buffer as large as the stream. Open must
 * come first; it sets up the buffer, to which Load appends at m_pLoadedEnd while the read calls
 * hand out pointers at m_pReadPos. m_nLoaded equals the distance from m_pBuffer to m_pLoadedEnd.
 * The buffer never moves while open, so pointers handed out last until it is freed by Close,
 * another Open or the destructor.
 */
#include "player/PLStreamSource.h"

#include <climits>
#include <cstdlib>

#include "platform/com/comerror.h"
#include "platform/picture/plexcept.h"

namespace {
const int kPortion = 4096;
const char* const kDefaultName = "IStream";
}  // namespace

PLStreamSource::PLStreamSource(PLIProgressNotification* progressSink) : PLDataSource(progressSink) {}

PLStreamSource::~PLStreamSource()
{
    if (m_pStream) {
        FreeBuffer();
        PLDataSource::Close();
        m_pStream->Release();
        m_pStream = nullptr;
    }
    FreeBuffer();
}

void PLStreamSource::FreeBuffer()
{
    // Freeing null does nothing, so this may run repeatedly, as it does in the destructor.
    std::free(m_pBuffer);
    m_pBuffer = m_pLoadedEnd = m_pReadPos = nullptr;
    m_nLoaded = 0;
}

int PLStreamSource::Open(IStream* stream, const char* name)
{
    // 1. A stream is needed.
    if (!stream) _com_issue_error(E_POINTER);
    // 2. Its size (the low 32 bits), read from the start.
    STATSTG stat = {};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return -1;
    const DWORD size = stat.cbSize.u.LowPart;
    // Sizes and positions are int from here on.
    if (size > static_cast<DWORD>(INT_MAX)) return -1;
    LARGE_INTEGER start;
    start.QuadPart = 0;
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return -1;
    // 3. Keep it.
    stream->AddRef();
    // The new reference is taken first, so reopening on the stream already held cannot destroy it.
    if (m_pStream) m_pStream->Release();
    m_pStream = stream;
    // 4. A buffer for all of it; zeroed, so a stream that delivers less than it said never
    // shows stale memory.
    FreeBuffer();
    // For zero bytes calloc may return null, which would look like a failed allocation; one byte
    // avoids that.
    m_pBuffer = static_cast<BYTE*>(std::calloc(size ? size : 1, 1));
    if (!m_pBuffer) {
        m_pStream->Release();
        m_pStream = nullptr;
        return -1;
    }
    // 5. Nothing loaded yet.
    m_pLoadedEnd = m_pReadPos = m_pBuffer;
    m_nLoaded = 0;
    // 6. The kit's bookkeeping.
    PLDataSource::Open(name ? name : kDefaultName, static_cast<int>(size));
    // 7. The first portion.
    Load(kPortion);
    // A failed first read is not reported here. Nothing counts as loaded, and a later ReadNBytes
    // tries again and throws if bytes are still short.
    return 0;
}

void PLStreamSource::Load(long long n)
{
    const long long left = static_cast<long long>(GetFileSize()) - m_nLoaded;
    // Never reads past the buffer: with 8192 of 10000 bytes loaded, a request for 4096 reads 1808.
    const long long count = n < left ? n : left;
    if (count <= 0 || !m_pStream) return;
    ULONG read = 0;
    if (FAILED(m_pStream->Read(m_pLoadedEnd, static_cast<ULONG>(count), &read))) read = 0;
    if (read > count) read = static_cast<ULONG>(count);
    // Only what arrived counts as loaded.
    m_nLoaded += static_cast<int>(read);
    m_pLoadedEnd += read;
}

// Does not move the read position and does not throw: near the end fewer bytes than asked may lie
// behind the pointer. With 100 bytes ahead and 5000 wanted, the shortfall of 4900 exceeds a
// portion and is loaded in one go.
BYTE* PLStreamSource::GetBufferPtr(int minBytesInBuffer)
{
    const long long have = m_pLoadedEnd - m_pReadPos;
    // A request further ahead than one portion is met whole.
    if (have < minBytesInBuffer) {
        const long long shortfall = minBytesInBuffer - have;
        Load(shortfall > kPortion ? shortfall : kPortion);
    }
    return m_pReadPos;
}

BYTE* PLStreamSource::ReadNBytes(int n)
{
    ReadBookkeeping(n);
    // Asks for n further bytes, not just the shortfall.
    if (m_pLoadedEnd - m_pReadPos < n) Load(n);
    if (m_pLoadedEnd - m_pReadPos < n)
        throw PLTextException(PL_ERREND_OF_FILE, "the stream ended before its size");
    BYTE* p = m_pReadPos;
    m_pReadPos += n;
    return p;
}

BYTE* PLStreamSource::ReadEverything()
{
    Load(static_cast<long long>(GetFileSize()) - m_nLoaded);
    if (m_nLoaded < GetFileSize()) throw PLTextException(PL_ERREND_OF_FILE, "the stream ended before its size");
    // The pointer is at the read position, which is the start of the data only if nothing was read
    // or sought before.
    return m_pReadPos;
}

int PLStreamSource::Seek(int offset, int origin)
{
    const int p = SeekBookkeeping(offset, origin);
    // The stream is only read forwards: going to 6000 with 4096 loaded reads 1904 more, while
    // going back just moves the pointer.
    if (p > m_nLoaded) Load(p - m_nLoaded);
    if (p > m_nLoaded) throw PLTextException(PL_ERREND_OF_FILE, "the stream ended before its size");
    m_pReadPos = m_pBuffer + p;
    return p;
}

// The stream reference is kept; the destructor or the next Open releases it.
void PLStreamSource::Close()
{
    FreeBuffer();
    PLDataSource::Close();
}
