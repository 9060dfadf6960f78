/*
 * Plays FLI and FLC files by drawing each frame over the one before. OpenSource reads the header
 * and sets up the palette and one colour index per pixel; NextFrame then has DecodeFrame find the
 * next frame chunk, DecodeSubChunks split it and SubChunk apply each piece. Palette, indexes and
 * bitmap carry over from frame to frame, so frames must be decoded in file order. m_nStatus steers
 * it all: once it leaves FLIC_RUNNING nothing more is decoded until the file is opened again.
 */
#include "objects/general/animpic/PLAnimFLIC.h"

#include <cstring>

namespace {

constexpr int kHeaderSize = 128;
constexpr int kChunkHeaderSize = 16;
constexpr int kSubChunkHeaderSize = 6;
constexpr WORD kMagicFli = 0xAF11;
constexpr WORD kPrefixChunk = 0xF100;
constexpr WORD kOldPrefixChunk = 0x00A1;
constexpr WORD kFrameChunk = 0xF1FA;

enum : WORD {
    kColor256 = 4,
    kDeltaFlc = 7,
    kColor64 = 11,
    kDeltaFli = 12,
    kByteRun = 15,
    kLiteral = 16,
};

// Joins two bytes with the low one first, whatever the machine's own order: 0x11 then 0xAF gives
// 0xAF11.
WORD Word(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
DWORD Dword(const BYTE* p)
{
    return Word(p) | (static_cast<DWORD>(Word(p + 2)) << 16);
}

// Reads a sub-chunk's data; past its end it gives zero bytes, so a packet that runs over
// is completed with zeros and nothing outside the sub-chunk is read.
class ChunkReader {
public:
    ChunkReader(const BYTE* data, DWORD size) : data_(data), size_(size) {}
    // Once the data is used up pos_ rests at size_ + 1, so it cannot wrap back into the data
    // however many bytes are asked for.
    BYTE Byte() { return pos_ < size_ ? data_[pos_++] : (pos_ = size_ + 1, 0); }
    signed char Signed() { return static_cast<signed char>(Byte()); }
    WORD Word()
    {
        const BYTE lo = Byte();
        return static_cast<WORD>(lo | (Byte() << 8));
    }
    // No data left: a loop over packets or lines stops here instead of running on zeros.
    bool AtEnd() const { return pos_ >= size_; }

private:
    const BYTE* data_;
    DWORD size_;
    DWORD pos_ = 0;
};

}  // namespace

PLAnimFLIC::PLAnimFLIC() : m_header(), m_chunk(), m_palette(), m_nFrame(0), m_nStatus(FLIC_CLOSED) {}

PLAnimFLIC::~PLAnimFLIC()
{
    PLAnimFLIC::Close();
}

// The source is stored before the first check, so every failure below frees it through Close.
BOOL PLAnimFLIC::OpenSource(PLDataSource* source)
{
    Close();
    m_pDataSource = source;
    // 1.
    const BYTE* h = Take(kHeaderSize);
    if (!h || Dword(h) < static_cast<DWORD>(kHeaderSize)) {
        Close();
        return FALSE;
    }
    m_header.size = Dword(h);
    m_header.magic = Word(h + 4);
    m_header.frames = Word(h + 6);
    m_header.width = Word(h + 8);
    m_header.height = Word(h + 10);
    m_header.depth = Word(h + 12);
    m_header.flags = Word(h + 14);
    m_header.speed = Word(h + 16);
    m_header.reserved1 = Word(h + 18);
    m_header.reserved2 = Word(h + 20);
    // A size of 0 makes no bitmap: such a file is as unreadable as a short header.
    if (!CreateFrameBitmap(m_header.width, m_header.height, 32, TRUE, FALSE, 0) ||
        !m_share.Hold(static_cast<long long>(m_nWidth) * m_nHeight)) {
        Close();
        return FALSE;
    }
    std::memset(m_palette, 0, sizeof m_palette);
    // The bitmap holds colours only, so each pixel's index is kept beside it; without it a later
    // palette change could not tell which pixels to repaint. This is the byte a pixel charged to
    // m_share above.
    m_indices.assign(static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight), 0);
    m_nFrame = 0;
    m_nStatus = FLIC_RUNNING;
    // FLI counts in seventieths of a second: a speed of 7 becomes 7 * 1000 / 70 = 100 ms. With
    // another magic the speed is taken as ms already.
    if (m_header.magic == kMagicFli) m_header.speed = static_cast<WORD>(m_header.speed * 1000u / 70u);
    m_dwFrameDelay = m_header.speed;
    return TRUE;
}

void PLAnimFLIC::Close()
{
    PLAnimBmp::Close();
    std::vector<BYTE>().swap(m_indices);
    m_nStatus = FLIC_CLOSED;
}

int PLAnimFLIC::NextFrame(int /*unused*/)
{
    // 2.
    if (m_nStatus != FLIC_RUNNING) return m_nStatus;
    if (m_nFrame >= m_header.frames) {
        if (!m_bLoop) return m_nStatus = FLIC_ENDED;
        // Back to the first chunk after the file header. Palette and pixels are not reset, so the
        // first frame is drawn over the last one.
        m_pDataSource->Seek(kHeaderSize, 0);
        m_nFrame = 0;
    }
    DecodeFrame();
    return m_nStatus;
}

void PLAnimFLIC::DecodeFrame()
{
    // 3.
    for (;;) {
        const BYTE* h = Take(kChunkHeaderSize);
        // The size counts the 16 header bytes too; a smaller one would make the subtraction for
        // rest wrap to a huge number.
        if (!h || Dword(h) < static_cast<DWORD>(kChunkHeaderSize)) {
            m_nStatus = FLIC_ERROR;
            return;
        }
        m_chunk.size = Dword(h);
        m_chunk.type = Word(h + 4);
        m_chunk.subChunks = Word(h + 6);
        m_chunk.delay = Word(h + 8);
        m_chunk.reserved = Word(h + 10);
        m_chunk.width = Word(h + 12);
        m_chunk.height = Word(h + 14);
        // A delay of 0 gives none of its own, and the delay already in force stays.
        if (m_chunk.delay) m_dwFrameDelay = m_chunk.delay;

        // A chunk longer than what is left of the file is read as far as the file goes:
        // that bounds every read.
        DWORD rest = m_chunk.size - kChunkHeaderSize;
        const int left = m_pDataSource->GetBytesLeft();
        if (left <= 0 && rest > 0) {
            m_nStatus = FLIC_ERROR;
            return;
        }
        if (rest > static_cast<DWORD>(left)) rest = static_cast<DWORD>(left);
        if (m_chunk.type == kPrefixChunk || m_chunk.type == kOldPrefixChunk) {
            m_pDataSource->Seek(static_cast<int>(rest), 1);
            if (++m_nFrame >= m_header.frames) return;
            continue;
        }
        if (m_chunk.type != kFrameChunk) {
            m_nStatus = FLIC_ERROR;
            return;
        }
        const BYTE* data = Take(static_cast<int>(rest));
        if (!data) {
            m_nStatus = FLIC_ERROR;
            return;
        }
        DecodeSubChunks(data, rest);
        ++m_nFrame;
        return;
    }
}

void PLAnimFLIC::DecodeSubChunks(const BYTE* data, DWORD size)
{
    DWORD pos = 0;
    // A sub-chunk needs its 6 header bytes, hence more than 5 left. Sizes are unsigned, but size -
    // pos cannot wrap: pos passes size only after the last sub-chunk, and then the test on i ends
    // the loop first.
    for (int i = 0; i < m_chunk.subChunks && size - pos > 5; ++i) {
        const DWORD subSize = Dword(data + pos);
        const WORD type = Word(data + pos + 4);
        const bool last = i == m_chunk.subChunks - 1;
        // The last one may claim more than the frame holds; it gets what there is.
        if (subSize < static_cast<DWORD>(kSubChunkHeaderSize) || (!last && subSize > size - pos)) break;
        // The last one gets all that is left, whatever size it gives: at pos 60 of 100 that is 100
        // - 60 - 6 = 34 bytes.
        const DWORD length = last ? size - pos - kSubChunkHeaderSize : subSize - kSubChunkHeaderSize;
        SubChunk(type, data + pos + kSubChunkHeaderSize, length);
        pos += subSize;
    }
}

// Changes only the pixels its data names; the others keep their index and colour, which the delta
// types count on. Data that makes no sense ends the sub-chunk early, and what was drawn until then
// stays.
void PLAnimFLIC::SubChunk(WORD type, const BYTE* data, DWORD size)
{
    ChunkReader in(data, size);
    const int w = m_nWidth, h = m_nHeight;
    // Pixels outside the frame are dropped: a skip can carry a run past the line's end.
    auto put = [&](int x, int y, BYTE index) {
        if (x >= 0 && x < w && y >= 0 && y < h) {
            // Index and colour are written together; otherwise the next Recolour would bring an
            // old pixel back.
            m_indices[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = index;
            const DWORD c = m_palette[index] | 0xFF000000u;
            std::memcpy(FrameLine(y) + static_cast<size_t>(x) * 4, &c, 4);
        }
    };

    switch (type) {
        case kColor256:
        case kColor64: {
            const int packets = in.Word();
            int index = 0;
            for (int p = 0; p < packets && !in.AtEnd(); ++p) {
                // The first byte skips colours from where the last packet ended. A skip of 10
                // followed by a count of 5 sets entries 10 to 14, and the next packet counts on
                // from 15.
                index += in.Byte();
                int count = in.Byte();
                // A byte cannot hold 256, so 0 stands for it: skip 0 with count 0 replaces the
                // whole palette.
                if (count == 0) count = 256;
                // Keeps writes inside m_palette. Colours set by earlier packets stay and are still
                // shown by Recolour.
                if (index + count > 256) break;
                for (int k = 0; k < count; ++k, ++index) {
                    DWORD r = in.Byte(), g = in.Byte(), b = in.Byte();
                    if (type == kColor64) {
                        // 0..63 spread over 0..255 (63 becomes 255).
                        r = ((r & 63) << 2) | ((r & 63) >> 4);
                        g = ((g & 63) << 2) | ((g & 63) >> 4);
                        b = ((b & 63) << 2) | ((b & 63) >> 4);
                    }
                    m_palette[index] = b | (g << 8) | (r << 16);
                }
            }
            // New colours show on the pixels already there (fades and colour cycling).
            Recolour();
            return;
        }
        case kDeltaFlc: {
            const int lines = in.Word();
            int y = 0;
            for (int line = 0; line < lines; ++line) {
                int packets = -1;
                // -1 means no last pixel was given, since 0 is a valid index.
                int lastPixel = -1;
                while (!in.AtEnd()) {
                    // Words with the top bit set come before a line's packet count. With the next
                    // bit set too they skip lines: 0xFFFD is -3, so y moves down by 3. With it
                    // clear the low byte is the line's last pixel: 0x80FF gives index 255. Such
                    // words do not count towards lines.
                    const auto word = static_cast<short>(in.Word());
                    if (word >= 0) {
                        packets = word;
                        break;
                    }
                    if (word & 0x4000) {
                        // A skip past the last line ends the chunk.
                        const long long next = static_cast<long long>(y) - word;
                        if (next >= h) return;
                        y = static_cast<int>(next);
                    } else {
                        lastPixel = word & 0xFF;
                    }
                }
                if (packets < 0 || y >= h) return;
                int x = 0;
                for (int p = 0; p < packets; ++p) {
                    if (in.AtEnd()) return;
                    x += in.Byte();
                    const int count = in.Signed();
                    // Counts are in pairs of pixels here, so 10 covers 20 pixels and the largest
                    // count accepted is half the width.
                    if (2 * (count < 0 ? -count : count) > w) return;
                    if (count > 0) {
                        for (int k = 0; k < 2 * count; ++k) put(x++, y, in.Byte());
                    } else {
                        const BYTE a = in.Byte(), b = in.Byte();
                        for (int k = 0; k < -count; ++k) {
                            put(x++, y, a);
                            put(x++, y, b);
                        }
                    }
                }
                // Packets write pixels in pairs, which cannot fill a line of odd width; this sets
                // its last column.
                if (lastPixel >= 0) put(w - 1, y, static_cast<BYTE>(lastPixel));
                ++y;
            }
            return;
        }
        case kDeltaFli: {
            const int first = in.Word();
            int lines = in.Word();
            if (first >= h) return;
            // With 200 lines, a first line of 190 and a count of 20, only 10 are read.
            if (lines > h - first) lines = h - first;
            for (int y = first; y < first + lines && !in.AtEnd(); ++y) {
                const int packets = in.Byte();
                int x = 0;
                for (int p = 0; p < packets; ++p) {
                    if (in.AtEnd()) return;
                    x += in.Byte();
                    const int count = in.Signed();
                    if ((count < 0 ? -count : count) > w) return;
                    // A positive count is followed by that many single pixels, a negative one by
                    // one index to repeat: 0xFD is -3 and draws the next byte three times.
                    // kByteRun uses the signs the other way round.
                    if (count > 0) {
                        for (int k = 0; k < count; ++k) put(x++, y, in.Byte());
                    } else {
                        const BYTE c = in.Byte();
                        for (int k = 0; k < -count; ++k) put(x++, y, c);
                    }
                }
            }
            return;
        }
        case kByteRun:
            for (int y = 0; y < h && !in.AtEnd(); ++y) {
                const int packets = in.Byte();
                int x = 0;
                // A packet count of 0 means packets until the line is full.
                for (int p = 0; packets ? p < packets : x < w; ++p) {
                    if (in.AtEnd()) return;
                    const int count = in.Signed();
                    if ((count < 0 ? -count : count) > w) return;
                    if (count == 0 && !packets) break;  // would never fill the line
                    // Here negative means single pixels: -3 copies the next three bytes, while 5
                    // repeats one byte five times.
                    if (count < 0) {
                        for (int k = 0; k < -count; ++k) put(x++, y, in.Byte());
                    } else {
                        const BYTE c = in.Byte();
                        for (int k = 0; k < count; ++k) put(x++, y, c);
                    }
                }
            }
            return;
        case kLiteral:
            // Unlike the packet types this reads data directly, without ChunkReader's bound, so a
            // piece too short for the whole frame is ignored and the old picture stays.
            if (size < static_cast<DWORD>(w) * static_cast<DWORD>(h)) return;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) put(x, y, data[static_cast<size_t>(y) * w + x]);
            return;
        // Other types draw nothing; DecodeSubChunks steps over them by their size.
        default:
            return;
    }
}

// Needs m_indices and the frame bitmap at the same size, as OpenSource makes them. The indexes run
// from the top line down while the bitmap's rows are bottom-up, so each row goes through
// FrameLine.
void PLAnimFLIC::Recolour()
{
    for (int y = 0; y < m_nHeight; ++y) {
        const BYTE* index = m_indices.data() + static_cast<size_t>(y) * static_cast<size_t>(m_nWidth);
        BYTE* line = FrameLine(y);
        for (int x = 0; x < m_nWidth; ++x) {
            const DWORD c = m_palette[index[x]] | 0xFF000000u;
            std::memcpy(line + static_cast<size_t>(x) * 4, &c, 4);
        }
    }
}
