/*
 * Puts a 70-byte wave header, built in memory, in front of MP3 data that stays in the source
 * stream. Attach takes the source and runs Scan, which steps over an ID3v2 block, finds the first
 * frame header and derives the wave format from it. Read then serves one continuous range:
 * positions below m_headerLength come from m_header, later ones from the source starting at
 * m_dataStart. If Scan finds no usable frame, m_headerLength stays 0 and Read passes on source
 * bytes alone. The position is kept here, and the source is sought anew for each read.
 */
#include "objects/general/sound/Mp3StreamStrm.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/win/error.h"

namespace {

constexpr uint16_t kFormatMpegLayer3 = 0x0055;
constexpr uint32_t kStatFlagNoName = 1;

// Sample rates by version (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5) and index.
uint32_t SampleRate(int version, int index)
{
    static const uint32_t kRates[3] = {44100, 48000, 32000};
    // Index 3 is reserved in the frame header; the 0 returned makes Scan give up without a header.
    if (index > 2) return 0;
    switch (version) {
    case 3: return kRates[index];
    // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 quarters them: index 0 gives 44100, 22050 and
    // 11025.
    case 2: return kRates[index] / 2;
    case 0: return kRates[index] / 4;
    default: return 0;
    }
}

// kbit/s by table (MPEG-1 layers 1..3, then MPEG-2 layer 1 and layers 2/3) and index.
uint32_t Bitrate(int version, int layer, int index)
{
    static const uint16_t kTable[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    };
    // Index 0 (free format) and 15 (invalid) name no fixed rate, and the byte rate Scan divides by
    // must not be 0.
    if (index <= 0 || index >= 15 || layer < 1 || layer > 3) return 0;
    // MPEG-2 and 2.5 share the last two rows. MPEG-1 layer 3 uses row 2, where index 9 is 128
    // kbit/s.
    const int row = version == 3 ? layer - 1 : (layer == 1 ? 3 : 4);
    return kTable[row][index];
}

// A frame starts with eleven set bits: all of the first byte and the top three of the second. Two
// bytes must be readable at b.
bool IsFrameHeader(const uint8_t* b) { return b[0] == 0xFF && (b[1] & 0xE0) == 0xE0; }

void Put16(uint8_t* p, uint32_t v)
{
    // Bytes are written low first, as RIFF requires, whatever the machine's byte order.
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

}  // namespace

CMp3StreamStrm::CMp3StreamStrm() : m_header{}, m_position(0), m_dataStart(0), m_headerLength(0), m_pSource(nullptr), m_refs(1) {}

CMp3StreamStrm::~CMp3StreamStrm()
{
    if (m_pSource) m_pSource->Release();
}

HRESULT CMp3StreamStrm::Attach(IStream* source)
{
    // The new source is referenced before the old one is released, so attaching the same stream
    // again cannot destroy it in between.
    if (source) source->AddRef();
    if (m_pSource) m_pSource->Release();
    m_pSource = source;
    m_dataStart = 0;
    m_headerLength = 0;
    if (m_pSource) Scan();
    return 0;
}

bool CMp3StreamStrm::ReadAt(uint64_t offset, uint8_t* out, ULONG count)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    ULONG got = 0;
    // A short read counts as failure; this is what ends Scan's search at the end of the source.
    return SUCCEEDED(m_pSource->Seek(to, STREAM_SEEK_SET, nullptr)) && SUCCEEDED(m_pSource->Read(out, count, &got)) &&
           got == count;
}

void CMp3StreamStrm::Scan()
{
    // 1. An ID3v2 block is skipped.
    uint8_t b[10];
    if (ReadAt(0, b, 4) && std::memcmp(b, "ID3", 3) == 0 && ReadAt(0, b, 10)) {
        // The size is stored in four bytes of seven bits each: 0, 0, 2, 1 means 2 * 128 + 1 = 257,
        // so the data starts at 267.
        const uint32_t size = (b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F);
        // The size leaves out the 10-byte header and, where the flag is set, a footer of another
        // 10 bytes.
        m_dataStart = ((b[5] & 0x10) ? 20 : 10) + size;
    }
    // 2. The data length, without an ID3v1 tag.
    STATSTG stat{};
    if (FAILED(m_pSource->Stat(&stat, kStatFlagNoName))) return;
    const uint64_t sourceSize = stat.cbSize.QuadPart;
    if (sourceSize <= m_dataStart) return;
    uint64_t dataLength = sourceSize - m_dataStart;
    // An ID3v1 tag is the last 128 bytes of a file and begins with "TAG"; it is not sound, so it
    // is not counted.
    if (dataLength > 128 && ReadAt(sourceSize - 128, b, 4) && std::memcmp(b, "TAG", 3) == 0) dataLength -= 128;
    // 3. The first frame header.
    if (!ReadAt(m_dataStart, b, 4)) return;
    while (!IsFrameHeader(b)) {
        // A step of two is taken only when no header can start at the next byte, so none is jumped
        // over: for 00 FF FB the step is 1.
        m_dataStart += IsFrameHeader(b + 1) ? 1 : 2;
        if (!ReadAt(m_dataStart, b, 4)) return;
    }
    // 4, 5. Layer, version, rates.
    const int layer = 4 - ((b[1] >> 1) & 3);
    const int version = (b[1] >> 3) & 3;
    if (layer == 4) return;
    const uint32_t rate = SampleRate(version, (b[2] >> 2) & 3);
    const uint32_t kbits = Bitrate(version, layer, b[2] >> 4);
    if (!rate || !kbits) return;
    // 6. The header.
    const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(dataLength, 0xFFFFFFFFu - 62));
    const uint32_t bytesPerSecond = kbits * 1000 / 8;
    uint8_t* h = m_header;
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 70 - 8 + length.
    Put32(h + 4, length + 62);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    // The format chunk holds 18 bytes of common wave format and the 12 extra bytes announced at
    // offset 36, which puts the next chunk at offset 50.
    Put32(h + 16, 30);
    Put16(h + 20, kFormatMpegLayer3);
    Put16(h + 22, (b[3] & 0xC0) == 0xC0 ? 1 : 2);
    Put32(h + 24, rate);
    Put32(h + 28, bytesPerSecond);
    Put16(h + 32, 1);
    Put16(h + 34, 0);
    Put16(h + 36, 12);
    Put16(h + 38, 1);
    Put32(h + 40, 1);
    // Bytes in one frame, rounded down: 128 kbit/s at 44100 Hz gives 417.
    Put16(h + 44, 144000 * kbits / rate);
    Put16(h + 46, 1);
    Put16(h + 48, 1393);
    std::memcpy(h + 50, "fact", 4);
    Put32(h + 54, 4);
    // Number of samples. The product needs 64 bits: 1600000 bytes at 16000 a second and 44100 Hz
    // pass through 70560000000 to reach 4410000.
    Put32(h + 58, static_cast<uint32_t>(static_cast<uint64_t>(rate) * length / bytesPerSecond));
    std::memcpy(h + 62, "data", 4);
    Put32(h + 66, length);
    // Set last, so that an early return above never exposes a partly filled header.
    m_headerLength = kMp3WaveHeaderLength;
}

HRESULT CMp3StreamStrm::QueryInterface(REFIID riid, void** ppv)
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

ULONG CMp3StreamStrm::AddRef() { return ++m_refs; }

ULONG CMp3StreamStrm::Release()
{
    // The count is kept in a local because the object may be gone by the return. It starts at 1,
    // the creator's own reference.
    const LONG left = --m_refs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT CMp3StreamStrm::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (!pv) return E_POINTER;
    uint8_t* out = static_cast<uint8_t*>(pv);
    ULONG done = 0;
    // 1. Header bytes.
    if (m_position < m_headerLength) {
        done = static_cast<ULONG>(std::min<uint64_t>(cb, m_headerLength - m_position));
        std::memcpy(out, m_header + m_position, done);
    }
    // 2. Source bytes.
    if (done < cb && m_pSource) {
        LARGE_INTEGER to;
        // Positions are moved from the presented file to the source. Reading 100 bytes at position
        // 60 takes 10 from the header, then 90 from m_dataStart + 70 - 70, the first frame.
        to.QuadPart = static_cast<LONGLONG>(m_dataStart + (m_position + done) - m_headerLength);
        ULONG got = 0;
        if (FAILED(m_pSource->Seek(to, STREAM_SEEK_SET, nullptr)) || FAILED(m_pSource->Read(out + done, cb - done, &got))) {
            const DWORD error = GetLastError();
            return static_cast<LONG>(error) > 0 ? HRESULT_FROM_WIN32(error) : static_cast<HRESULT>(error);
        }
        done += got;
    }
    // 3.
    if (pcbRead) *pcbRead = done;
    m_position += done;
    return S_OK;
}

HRESULT CMp3StreamStrm::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition)
{
    STATSTG stat{};
    const HRESULT hr = m_pSource ? m_pSource->Stat(&stat, kStatFlagNoName) : E_UNEXPECTED;
    switch (dwOrigin) {
    case STREAM_SEEK_SET: m_position = static_cast<uint64_t>(dlibMove.QuadPart); break;
    // A negative move works through unsigned wrap-around: adding -10 to 100 gives 90.
    case STREAM_SEEK_CUR: m_position += static_cast<uint64_t>(dlibMove.QuadPart); break;
    case STREAM_SEEK_END:
        m_position = static_cast<uint32_t>(m_headerLength + stat.cbSize.QuadPart + dlibMove.QuadPart);
        break;
    default: return E_INVALIDARG;
    }
    if (plibNewPosition) plibNewPosition->QuadPart = m_position;
    return hr;
}

HRESULT CMp3StreamStrm::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    // Only the form without a name is accepted, so the caller gets no string to free.
    if (!pstatstg || grfStatFlag != kStatFlagNoName) return E_INVALIDARG;
    STATSTG source{};
    const HRESULT hr = m_pSource ? m_pSource->Stat(&source, kStatFlagNoName) : E_UNEXPECTED;
    std::memset(pstatstg, 0, sizeof(*pstatstg));
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = m_headerLength + source.cbSize.QuadPart;
    return hr;
}

HRESULT CMp3StreamStrm::Clone(IStream** ppstm)
{
    if (!ppstm) return E_POINTER;
    AddRef();
    *ppstm = this;
    return S_OK;
}

// The presented file is read-only, and the calls below are refused as well.
HRESULT CMp3StreamStrm::Write(const void*, ULONG, ULONG*) { return E_NOTIMPL; }
HRESULT CMp3StreamStrm::SetSize(ULARGE_INTEGER) { return E_NOTIMPL; }
HRESULT CMp3StreamStrm::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) { return E_NOTIMPL; }
HRESULT CMp3StreamStrm::Commit(DWORD) { return E_NOTIMPL; }
HRESULT CMp3StreamStrm::Revert() { return E_NOTIMPL; }
HRESULT CMp3StreamStrm::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT CMp3StreamStrm::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
