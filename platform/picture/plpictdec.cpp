/*
 * Plays a PICT file just far enough to collect its bitmaps. ReadHeader does nearly all the work:
 * it finds the version and the frame, walks the opcodes, unpacks each pixmap with ReadPixMap and
 * ReadPixels, and lets Draw place it on canvas_; other opcodes are stepped over by SkipOpcode.
 * DecodeImage only copies the finished canvas. As an opcode starts where the last one's data ends,
 * a wrong length anywhere spoils the rest of the walk.
 */
#include "platform/picture/plpictdec.h"

#include "platform/picture/plpackbits.h"

namespace {

// A PICT file starts with this many bytes before the picture itself; ReadHeader also accepts data
// without them.
const size_t kFileHeader = 512;

// Coordinates are signed 16-bit big-endian values and may be negative.
int S16(PLReader& in) { return static_cast<int16_t>(in.U16BE()); }

// Scales a 16-bit colour to 8 bits with rounding: 65535 gives 255 and 32768 gives 128.
unsigned To8(unsigned v) { return (v * 255u + 32767u) / 65535u; }

// Widens 5 bits to 8 by repeating the top bits, so 31 becomes 255 and 16 becomes 132. Higher bits
// are masked off, which lets callers pass a shifted word.
unsigned Five(unsigned v)
{
    v &= 0x1F;
    return (v << 3) | (v >> 2);
}

// PackBits of 16-bit words, as 16-bit pixmaps are packed.
void UnpackWords(PLReader& in, uint8_t* out, size_t size)
{
    size_t n = 0;
    while (n < size) {
        const int code = static_cast<int8_t>(in.U8());
        // This code stands for nothing and takes no data byte.
        if (code == -128) continue;
        // Code 2 is followed by three literal words; code -3 repeats the next word four times.
        const size_t words = code >= 0 ? static_cast<size_t>(code) + 1 : static_cast<size_t>(1 - code);
        // n never passes size, so the subtraction cannot wrap. An odd size can never be filled,
        // since output grows by two bytes at a time.
        if (words * 2 > size - n) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT run beyond its row");
        if (code >= 0) {
            std::memcpy(out + n, in.Bytes(words * 2), words * 2);
        } else {
            const uint8_t* w = in.Bytes(2);
            for (size_t i = 0; i < words; ++i) out[n + 2 * i] = w[0], out[n + 2 * i + 1] = w[1];
        }
        n += words * 2;
    }
}

}  // namespace

// One bitmap or pixmap of the picture. ReadPixMap fills the description, ReadPixels the pixels,
// stored top row first without padding. bottom and right are exclusive, so the width is right -
// left. ReadHeader reuses one object for the whole file.
struct PLPictDecoder::PixMap {
    bool isPixMap = false;
    unsigned rowBytes = 0;
    int top = 0, left = 0, bottom = 0, right = 0;
    unsigned packType = 0;
    unsigned pixelSize = 1;
    unsigned cmpCount = 1;
    DWORD colours[256];
    std::vector<DWORD> pixels;
};

void PLPictDecoder::Reset()
{
    canvas_.clear();
    // clear alone would keep the canvas memory allocated. An empty canvas_ also tells ReadHeader
    // that nothing has been drawn yet.
    canvas_.shrink_to_fit();
}

// Reads the description up to the point where the pixels or rectangles follow. Direct pixmaps
// start with a base address and hold colours in their pixels; the others are indexed.
void PLPictDecoder::ReadPixMap(PLReader& in, bool direct, bool withColours, PixMap& map)
{
    if (direct) in.Skip(4);  // base address
    const unsigned rowField = in.U16BE();
    // The top bit tells a pixmap from an old one-bit bitmap, and the low 14 bits are the row
    // length: 0x8050 is a pixmap with rows of 80 bytes.
    map.isPixMap = (rowField & 0x8000) != 0;
    map.rowBytes = rowField & 0x3FFF;
    map.top = S16(in), map.left = S16(in), map.bottom = S16(in), map.right = S16(in);
    if (direct && !map.isPixMap) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT direct bits without a pixmap");
    // Refuses empty and oversized bounds before ReadPixels turns them into unsigned sizes and
    // allocates for them.
    CheckSize(static_cast<long long>(map.right) - map.left, static_cast<long long>(map.bottom) - map.top);
    // Clears the colours of the previous map; indexes that the table does not list stay black.
    for (DWORD& c : map.colours) c = Pixel(0, 0, 0);
    if (!map.isPixMap) {
        // In an old bitmap 0 is white and 1 is black, and entry 1 is black already. Its record
        // ends with the bounds, so reading stops here.
        map.colours[0] = Pixel(255, 255, 255);
        map.pixelSize = map.cmpCount = 1;
        map.packType = 0;
        return;
    }
    in.Skip(2);  // version
    map.packType = in.U16BE();
    in.Skip(4 + 8 + 2);  // pack size, resolutions, pixel type
    map.pixelSize = in.U16BE();
    map.cmpCount = in.U16BE();
    in.Skip(2 + 4 + 4 + 4);  // component size, plane bytes, table, reserved
    const unsigned size = map.pixelSize;
    // ReadPixels divides 8 by the size of indexed pixels and relies on these values.
    if (direct ? (size != 16 && size != 32) : (size != 1 && size != 2 && size != 4 && size != 8))
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "PICT pixel size not supported");
    if (size == 32 && map.cmpCount != 3 && map.cmpCount != 4) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT components");
    if (!withColours) return;
    in.Skip(4);  // seed
    const unsigned flags = in.U16BE();
    // The table stores its count less one, so 255 means 256 entries.
    const unsigned count = in.U16BE() + 1u;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned value = in.U16BE();
        const unsigned r = in.U16BE(), g = in.U16BE(), b = in.U16BE();
        // Device tables are in entry order, others give each entry's index.
        const unsigned index = (flags & 0x8000) ? i : value;
        // Entries beyond the array are read to keep the position right, but dropped.
        if (index < 256) map.colours[index] = Pixel(To8(r), To8(g), To8(b));
    }
}

// Unpacks the rows into 32-bit pixels. The reader must stand at the first row, and map must come
// from ReadPixMap with its final packType.
void PLPictDecoder::ReadPixels(PLReader& in, PixMap& map)
{
    const size_t w = static_cast<size_t>(map.right - map.left), h = static_cast<size_t>(map.bottom - map.top);
    const unsigned size = map.pixelSize;
    // Packed 32-bit rows are stored by component. Rows under 8 bytes are not packed, so they keep
    // whole 4-byte pixels.
    const bool planar = size == 32 && (map.packType == 0 || map.packType == 4) && map.rowBytes >= 8;
    const bool rgb24 = size == 32 && map.packType == 2;
    // What one row holds once unpacked.
    const size_t rowSize = planar ? w * map.cmpCount : rgb24 ? w * 3 : map.rowBytes;
    // The bytes the pixel loops below will touch: 10 pixels of 1 bit need 2 bytes.
    const size_t need = size == 32 ? (rgb24 || planar ? rowSize : w * 4) : (w * size + 7) / 8;
    if (rowSize < need || (!planar && !rgb24 && map.rowBytes < need))
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT rows too short");
    // A packed row takes at least a byte for every 256 it gives, so short data cannot hold
    // a large pixmap.
    const bool packed = !(map.rowBytes < 8 || map.packType == 1 || rgb24);
    // Tested before the pixels are allocated. 1000 rows of 1024 bytes need at least 5000 bytes
    // when packed.
    if (h * (packed ? 1 + rowSize / 256 : rowSize) > in.Left()) PLReader::Truncated();
    std::vector<uint8_t> row(rowSize);
    map.pixels.assign(w * h, 0);
    for (size_t y = 0; y < h; ++y) {
        if (!packed) {
            std::memcpy(row.data(), in.Bytes(rowSize), rowSize);
        } else {
            // A packed row starts with its byte count, which takes two bytes when rowBytes is over
            // 250 and one otherwise.
            const size_t count = map.rowBytes > 250 ? in.U16BE() : in.U8();
            // The row is unpacked from a reader of its own, so a damaged row cannot run into the
            // next, and the next starts at its proper place even if bytes are left over.
            PLReader part(in.Bytes(count), count);
            if (size == 16) UnpackWords(part, row.data(), rowSize);
            else PLUnpackBits(part, row.data(), rowSize);
        }
        DWORD* out = map.pixels.data() + y * w;
        const uint8_t* p = row.data();
        if (size <= 8) {
            const unsigned perByte = 8 / size, mask = (1u << size) - 1;
            // The leftmost pixel is in the high bits: with 4 bits, pixel 3 is the low half of byte
            // 1.
            for (size_t x = 0; x < w; ++x) out[x] = map.colours[(p[x / perByte] >> (8 - size * (x % perByte + 1))) & mask];
        } else if (size == 16) {
            for (size_t x = 0; x < w; ++x) {
                // Five bits each for red, green and blue below an unused top bit: 0x7C00 is pure
                // red.
                const unsigned v = (p[2 * x] << 8) | p[2 * x + 1];
                out[x] = Pixel(Five(v >> 10), Five(v >> 5), Five(v));
            }
        } else if (planar) {
            // Component planes; a fourth comes first and is the unused high byte.
            const size_t a = map.cmpCount == 4 ? w : 0;
            for (size_t x = 0; x < w; ++x) out[x] = Pixel(p[a + x], p[a + w + x], p[a + 2 * w + x]);
        } else if (rgb24) {
            for (size_t x = 0; x < w; ++x) out[x] = Pixel(p[3 * x], p[3 * x + 1], p[3 * x + 2]);
        } else {
            // The first of the four bytes is skipped; the picture has no alpha.
            for (size_t x = 0; x < w; ++x) out[x] = Pixel(p[4 * x + 1], p[4 * x + 2], p[4 * x + 3]);
        }
    }
}

// Copies the source rectangle of map onto the target rectangle of canvas_. The source is in the
// map's own coordinates and the target in the picture's, so map.top and map.left or the frame's
// corner are subtracted to get array positions. Later bitmaps overwrite earlier ones.
void PLPictDecoder::Draw(const PixMap& map, int srcTop, int srcLeft, int srcBottom, int srcRight, int dstTop, int dstLeft,
                         int dstBottom, int dstRight)
{
    const long long sw = static_cast<long long>(srcRight) - srcLeft, sh = static_cast<long long>(srcBottom) - srcTop;
    const long long dw = static_cast<long long>(dstRight) - dstLeft, dh = static_cast<long long>(dstBottom) - dstTop;
    // An empty or reversed rectangle draws nothing; this also keeps the divisions below from
    // dividing by zero.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const int w = GetWidth(), h = GetHeight();
    const long long mw = map.right - map.left;
    // The source part is scaled onto the target by nearest pixels.
    for (long long y = 0; y < dh; ++y) {
        const long long cy = dstTop + y - frameTop_;
        // Two source rows on four target rows are taken as 0, 0, 1, 1. The product can exceed 32
        // bits, hence long long.
        const long long my = srcTop + y * sh / dh - map.top;
        // Rectangles may reach outside the canvas or the map; such rows are left out and the
        // canvas keeps what it had.
        if (cy < 0 || cy >= h || my < 0 || my >= map.bottom - map.top) continue;
        for (long long x = 0; x < dw; ++x) {
            const long long cx = dstLeft + x - frameLeft_;
            const long long mx = srcLeft + x * sw / dw - map.left;
            if (cx < 0 || cx >= w || mx < 0 || mx >= mw) continue;
            canvas_[static_cast<size_t>(cy * w + cx)] = map.pixels[static_cast<size_t>(my * mw + mx)];
        }
    }
}

// Moves the reader past the data of an opcode that draws no bitmap. The length is either fixed by
// the opcode or stored in front of the data, and the ranges are tested from the highest down.
void PLPictDecoder::SkipOpcode(PLReader& in, unsigned op)
{
    auto skipSized = [&] {  // regions and polygons count their own size word
        const unsigned size = in.U16BE();
        if (size < 2) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT record size");
        // The size includes its own two bytes: 10 leaves 8 to skip.
        in.Skip(size - 2);
    };
    // Skips the given number of position bytes, then a length byte and that many characters.
    auto skipText = [&](size_t before) {
        in.Skip(before);
        in.Skip(in.U8());
    };
    if (op >= 0x8100) return in.Skip(in.U32BE());
    if (op >= 0x8000) return;
    // The high byte counts words of data: 0x0C00 is followed by 24 bytes.
    if (op >= 0x0100) return in.Skip((op >> 8) * 2u);
    static const uint8_t kFixed[0x30] = {
        0, 0, 8, 2, 1, 2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4,   // 0x00 - 0x0F
        8, 2, 0, 0, 0, 2, 2, 0, 0, 0, 6, 6, 0, 6, 0, 6,   // 0x10 - 0x1F
        8, 4, 6, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // 0x20 - 0x2F
    // Opcodes whose length is stored in the data return before the table is used.
    if (op == 0x01) return skipSized();
    if (op == 0x28) return skipText(4);
    if (op == 0x29 || op == 0x2A) return skipText(1);
    if (op == 0x2B) return skipText(2);
    if ((op >= 0x24 && op <= 0x27) || (op >= 0x2C && op <= 0x2F)) return in.Skip(in.U16BE());
    if (op < 0x30) return in.Skip(kFixed[op]);
    if (op < 0x80) {
        // Shapes come in groups of eight, one opcode per drawing action. 0x31 carries a rectangle
        // of 8 bytes, while 0x39 repeats the last one and has no data; arcs add 4 bytes of angles
        // in both forms.
        const unsigned shape = op & 0xF8;
        if (shape == 0x70) return skipSized();
        const bool same = (op & 0x08) != 0;  // the "same" forms reuse the last shape
        if (shape == 0x60 || shape == 0x68) return in.Skip(same ? 4 : 12);
        return in.Skip(same ? 0 : 8);
    }
    if (op < 0x88) return skipSized();
    if (op < 0x90) return;
    if ((op >= 0x92 && op <= 0x97) || (op >= 0x9C && op <= 0x9F) || (op >= 0xA2 && op <= 0xAF)) return in.Skip(in.U16BE());
    if (op == 0xA0) return in.Skip(2);
    if (op == 0xA1) {
        in.Skip(2);
        return in.Skip(in.U16BE());
    }
    if (op >= 0xB0 && op <= 0xCF) return;
    if (op >= 0xD0 && op <= 0xFE) return in.Skip(in.U32BE());
    // What is left are 0x90, 0x91, 0x98 to 0x9B and 0xFF, which ReadHeader handles itself.
    throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT opcode not understood");
}

void PLPictDecoder::ReadHeader()
{
    Reset();
    PLReader in = WholeData();
    // Looks for the version opcode, which follows the 2-byte size and the 8-byte frame, hence the
    // offset of 10 in the calls. Gives 0 if neither form is there or the data is too short.
    auto versionAt = [&](size_t at) {
        if (in.Size() < at + 2) return 0;
        const uint8_t* p = in.Data() + at;
        if (p[0] == 0x11 && p[1] == 0x01) return 1;
        if (in.Size() >= at + 4 && p[0] == 0x00 && p[1] == 0x11 && p[2] == 0x02 && p[3] == 0xFF) return 2;
        return 0;
    };
    size_t start = kFileHeader;
    // The place behind the file header is tried first, then the start of the data.
    int version = versionAt(kFileHeader + 10);
    if (!version) {
        start = 0;
        version = versionAt(10);
    }
    if (!version) throw PLTextException(PL_ERRWRONG_SIGNATURE, "not a PICT file");
    in.Seek(start + 2);  // the picture's size word is not trusted
    frameTop_ = S16(in), frameLeft_ = S16(in);
    const int frameBottom = S16(in), frameRight = S16(in);
    // Must come before the opcodes are walked, because the canvas and Draw use this size.
    SetSize(static_cast<long long>(frameRight) - frameLeft_, static_cast<long long>(frameBottom) - frameTop_, false);
    // Steps over the version opcode that versionAt has matched.
    in.Skip(version == 2 ? 4 : 2);

    bool drawn = false;
    PixMap map;
    for (;;) {
        // Version 2 opcodes start at even offsets from the start of the picture, so data of odd
        // length is followed by a filler byte.
        if (version == 2 && ((in.Pos() - start) & 1)) in.Skip(1);
        const unsigned op = version == 2 ? in.U16BE() : in.U8();
        if (op == 0xFF) break;
        if (op == 0x12 || op == 0x13 || op == 0x14) {
            // Pixel patterns carry a pixmap of their own, read and dropped.
            const unsigned type = in.U16BE();
            in.Skip(8);
            if (type == 1) {
                // The pixels have to be unpacked just to find where the pattern ends.
                ReadPixMap(in, false, true, map);
                ReadPixels(in, map);
            } else if (type == 2) {
                // Type 2 has an RGB colour of three 16-bit values in place of a pixmap.
                in.Skip(6);
            }
            continue;
        }
        // Lets 0x90, 0x91 and 0x98 to 0x9B through, the opcodes that carry a bitmap.
        if (op < 0x90 || op > 0x9B || (op > 0x91 && op < 0x98)) {
            SkipOpcode(in, op);
            continue;
        }
        const bool direct = op == 0x9A || op == 0x9B;
        ReadPixMap(in, direct, !direct, map);
        // A pixmap without packing flag 0x9x0 is stored plain.
        if (op == 0x90 || op == 0x91) map.packType = 1;
        const int sTop = S16(in), sLeft = S16(in), sBottom = S16(in), sRight = S16(in);
        const int dTop = S16(in), dLeft = S16(in), dBottom = S16(in), dRight = S16(in);
        in.Skip(2);  // transfer mode
        // Odd opcodes have a mask region between the rectangles and the pixels; it is skipped, not
        // applied.
        if (op & 1) {
            const unsigned size = in.U16BE();
            if (size < 2) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PICT region size");
            in.Skip(size - 2);
        }
        ReadPixels(in, map);
        // The white canvas is made at the first bitmap, so a picture without one never allocates
        // it.
        if (canvas_.empty()) canvas_.assign(static_cast<size_t>(GetWidth()) * GetHeight(), Pixel(255, 255, 255));
        Draw(map, sTop, sLeft, sBottom, sRight, dTop, dLeft, dBottom, dRight);
        drawn = true;
    }
    // Makes sure that canvas_ is filled whenever ReadHeader returns, as DecodeImage copies from it
    // without a test.
    if (!drawn) throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "PICT without a bitmap");
}

void PLPictDecoder::DecodeImage(PLBmp* bmp)
{
    const int w = GetWidth(), h = GetHeight();
    // The canvas already has the bitmap's pixel format and runs from the top down; Line turns the
    // order round for the bitmap.
    for (int y = 0; y < h; ++y) std::memcpy(Line(bmp, y), canvas_.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
}
