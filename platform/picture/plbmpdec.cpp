/*
 * Turns a bitmap file into 32-bit pixels in two steps. ReadHeader parses the header, masks and
 * palette into the members and sets the picture's size. DecodeImage then relies on those members
 * alone to read the rows, so ReadHeader must have succeeded on the same data first. Run-length
 * data branches off to DecodeRle, masked 16 and 32 bit pixels go through Channel, and indexed
 * pixels go through the palette.
 */
#include "platform/picture/plbmpdec.h"

#include <cstring>

namespace {

// These are the file's own compression codes, so the header field is compared with them directly.
enum : unsigned { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

// Gives the number of zero bits below the mask: 5 for 0x03E0. An empty mask gives 32, because n is
// tested before the shift.
int LowBit(DWORD mask)
{
    int n = 0;
    while (n < 32 && !(mask & (1u << n))) ++n;
    return n;
}

int BitCount(DWORD mask)
{
    int n = 0;
    // Each step clears the lowest set bit, so the loop runs once per set bit.
    for (; mask; mask &= mask - 1) ++n;
    return n;
}

// A masked channel widened (by repeating its bits) or narrowed to 8 bits.
struct Channel {
    DWORD mask = 0;
    int shift = 0;
    int bits = 0;
    explicit Channel(DWORD m = 0) : mask(m), shift(LowBit(m)), bits(BitCount(m)) {}
    unsigned Get(DWORD pixel) const
    {
        // An empty mask has shift 32, which is not a valid shift for a 32-bit value, so it must
        // leave here.
        if (!bits) return 0;
        unsigned v = (pixel & mask) >> shift;
        // Wide channels keep their top 8 bits: a 10-bit 0x3FF drops two bits and gives 0xFF.
        if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
        unsigned r = v << (8 - bits);
        // Repeating the bits makes full scale reach 255: 5-bit 0x1F becomes 0xF8, then 0xF8 | 0x07
        // = 0xFF. The filled length doubles each round, so one bit needs three rounds.
        for (int have = bits; have < 8; have *= 2) r |= r >> have;
        return r & 0xFF;
    }
};

}  // namespace

void PLBmpDecoder::ReadHeader()
{
    PLReader in = WholeData();
    // 18 bytes cover the 14-byte file header and the size field of the header behind it, which is
    // all that is read before the size is known.
    if (in.Size() < 18 || in.Data()[0] != 'B' || in.Data()[1] != 'M')
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "not a bitmap file");
    in.Skip(10);
    dataOffset_ = in.U32LE();
    const uint32_t headerSize = in.U32LE();
    // 64 bits, so that negating the lowest 32-bit height below cannot overflow.
    long long width, height;
    unsigned colorsUsed = 0;
    int paletteEntrySize = 4;
    compression_ = kRgb;
    // Not every header fills the masks, and a zero mask later means that the channel is absent.
    masks_[0] = masks_[1] = masks_[2] = masks_[3] = 0;
    // The 12-byte header has unsigned 16-bit sizes, so it is never top-down, and its palette
    // entries have no fourth byte.
    if (headerSize == 12) {
        width = in.U16LE();
        height = in.U16LE();
        in.Skip(2);
        bits_ = in.U16LE();
        paletteEntrySize = 3;
    } else if (headerSize >= 16 && headerSize <= 124) {
        // Start of the header including its size field; the seeks below count from here.
        const size_t start = in.Pos() - 4;
        in.Need(headerSize - 4);
        width = static_cast<int32_t>(in.U32LE());
        height = static_cast<int32_t>(in.U32LE());
        in.Skip(2);
        bits_ = in.U16LE();
        // A 16-byte header ends after the depth and stays uncompressed.
        if (headerSize >= 20) compression_ = in.U32LE();
        if (headerSize >= 36) {
            in.Seek(start + 32);
            colorsUsed = in.U32LE();
        }
        // OS/2 headers give codes above 2 other meanings, so those must not be taken for masks.
        const bool os2 = headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124;
        if (os2 && compression_ > kRle4) throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "OS/2 bitmap compression not supported");
        if (headerSize >= 52) {
            in.Seek(start + 40);
            for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i) masks_[i] = in.U32LE();
        }
        // Passes over header fields that were not read, so that the masks or palette come next.
        in.Seek(start + headerSize);
        // A short header keeps its masks behind it.
        if (headerSize == 40 && (compression_ == kBitfields || compression_ == kAlphaBitfields))
            for (int i = 0; i < (compression_ == kAlphaBitfields ? 4 : 3); ++i) masks_[i] = in.U32LE();
    } else {
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "unknown bitmap header");
    }

    switch (bits_) {
    case 1: case 4: case 8: case 24: break;
    case 16: case 32: break;
    default: throw PLTextException(PL_ERRFORMAT_UNKNOWN, "unknown bitmap depth");
    }
    switch (compression_) {
    case kRgb: break;
    case kRle8: if (bits_ != 8) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "RLE8 needs 8 bits"); break;
    case kRle4: if (bits_ != 4) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "RLE4 needs 4 bits"); break;
    case kBitfields:
    case kAlphaBitfields:
        if (bits_ != 16 && bits_ != 32) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "masks need 16 or 32 bits");
        break;
    default: throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "bitmap compression not supported");
    }
    // Without colour masks, 16 bits mean 5-5-5 and 32 bits mean 8-8-8.
    if (compression_ == kRgb || (masks_[0] | masks_[1] | masks_[2]) == 0) {
        const DWORD alpha = masks_[3];
        if (bits_ == 16) {
            masks_[0] = 0x7C00, masks_[1] = 0x03E0, masks_[2] = 0x001F;
        } else if (bits_ == 32) {
            masks_[0] = 0x00FF0000, masks_[1] = 0x0000FF00, masks_[2] = 0x000000FF;
        }
        // An uncompressed picture has an alpha mask only if its header is long enough to hold one.
        masks_[3] = compression_ == kRgb && headerSize < 56 ? 0 : alpha;
    }

    // With 256 entries no index of up to 8 bits needs a range check; those the file leaves out are
    // black.
    palette_.assign(256, Pixel(0, 0, 0));
    if (bits_ <= 8) {
        // A count of 0 stands for the full palette: 16 entries at 4 bits.
        unsigned count = colorsUsed ? colorsUsed : 1u << bits_;
        if (count > 256) count = 256;
        for (unsigned i = 0; i < count; ++i) {
            const uint8_t* e = in.Bytes(static_cast<size_t>(paletteEntrySize));
            palette_[i] = Pixel(e[2], e[1], e[0]);
        }
    }

    topDown_ = height < 0;
    if (topDown_) height = -height;
    if (topDown_ && (compression_ == kRle4 || compression_ == kRle8))
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "run-length bitmaps are bottom-up");
    CheckSize(width, height);
    // Also keeps the subtraction of dataOffset_ below from wrapping.
    if (dataOffset_ >= in.Size()) throw PLTextException(PL_ERREND_OF_FILE, "bitmap has no pixel data");
    if (compression_ != kRle4 && compression_ != kRle8) {
        // Uncompressed rows must all be there before anything is made.
        const size_t stride = ((static_cast<size_t>(width) * bits_ + 31) / 32) * 4;
        if (stride * static_cast<size_t>(height) > in.Size() - dataOffset_) PLReader::Truncated();
    }
    SetSize(width, height, bits_ >= 16 && masks_[3] != 0);
}

void PLBmpDecoder::DecodeImage(PLBmp* bmp)
{
    PLReader in = WholeData();
    in.Seek(dataOffset_);
    if (compression_ == kRle4 || compression_ == kRle8) {
        DecodeRle(bmp, in);
        return;
    }
    const int w = GetWidth(), h = GetHeight();
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which round up to 3 words, or
    // 12 bytes.
    const size_t stride = ((static_cast<size_t>(w) * bits_ + 31) / 32) * 4;
    const Channel r(masks_[0]), g(masks_[1]), b(masks_[2]), a(masks_[3]);
    const bool alpha = masks_[3] != 0;
    // With these masks the file's bytes (blue, green, red, alpha) already lie as a little-endian
    // pixel does, so whole rows can be copied.
    const bool plain32 = bits_ == 32 && masks_[0] == 0x00FF0000 && masks_[1] == 0x0000FF00 && masks_[2] == 0x000000FF &&
                         (masks_[3] == 0 || masks_[3] == 0xFF000000);
    for (int row = 0; row < h; ++row) {
        const uint8_t* p = in.Bytes(stride);
        DWORD* out = Line(bmp, topDown_ ? row : h - 1 - row);
        switch (bits_) {
        case 1: case 4: case 8: {
            const int perByte = 8 / bits_;
            const unsigned mask = (1u << bits_) - 1;
            for (int x = 0; x < w; ++x) {
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                const int shift = 8 - bits_ * (x % perByte + 1);
                out[x] = palette_[(p[x / perByte] >> shift) & mask];
            }
            break;
        }
        case 24:
            for (int x = 0; x < w; ++x, p += 3) out[x] = Pixel(p[2], p[1], p[0]);
            break;
        case 16:
            for (int x = 0; x < w; ++x, p += 2) {
                const DWORD v = p[0] | (p[1] << 8);
                out[x] = Pixel(r.Get(v), g.Get(v), b.Get(v), alpha ? a.Get(v) : 255);
            }
            break;
        case 32:
            if (plain32) {
                std::memcpy(out, p, static_cast<size_t>(w) * 4);
                // Without an alpha mask the fourth byte means nothing and may be 0, so the pixel
                // is made opaque.
                if (!alpha)
                    for (int x = 0; x < w; ++x) out[x] |= 0xFF000000u;
                break;
            }
            for (int x = 0; x < w; ++x, p += 4) {
                const DWORD v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
                out[x] = Pixel(r.Get(v), g.Get(v), b.Get(v), alpha ? a.Get(v) : 255);
            }
            break;
        }
    }
}

// Follows pairs of a count and a value. A count above 0 repeats the value; a count of 0 makes the
// value a command. Only commands 0 and 2 change the row, so a full row does not wrap by itself.
void PLBmpDecoder::DecodeRle(PLBmp* bmp, PLReader& in)
{
    const int w = GetWidth(), h = GetHeight();
    const bool four = compression_ == kRle4;
    // Pixels the codes skip keep colour 0.
    for (int y = 0; y < h; ++y) {
        DWORD* out = Line(bmp, y);
        for (int x = 0; x < w; ++x) out[x] = palette_[0];
    }
    int x = 0, row = 0;  // row counted from the bottom
    auto put = [&](unsigned index) {
        // Pixels outside the picture are dropped, but x still counts them.
        if (x < w && row < h) Line(bmp, h - 1 - row)[x] = palette_[index];
        ++x;
    };
    for (;;) {
        // Tested before the next pair is read, so data that ends after its last row needs no end
        // code.
        if (row >= h) return;
        const unsigned count = in.U8();
        const unsigned value = in.U8();
        if (count) {
            // RLE4 alternates the two halves of the value: count 3 with 0x12 writes 1, 2, 1.
            for (unsigned i = 0; i < count && x < w; ++i)
                put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++row;
            break;
        case 1:  // end of bitmap
            return;
        case 2:  // move right and up
            x += in.U8();
            row += in.U8();
            if (x > w) x = w;
            break;
        default: {  // literal pixels, padded to a word
            const unsigned n = value;
            // Five RLE4 pixels take 3 bytes, and one padding byte follows to make 4.
            const size_t bytes = four ? (n + 1) / 2 : n;
            const uint8_t* p = in.Bytes(bytes);
            for (unsigned i = 0; i < n; ++i) put(four ? ((i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
            if (bytes & 1) in.Skip(1);
            // Literals may run past the row; the clamp keeps x from growing with each further
            // block.
            if (x > w) x = w;
            break;
        }
        }
    }
}
