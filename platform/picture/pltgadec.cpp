/*
 * Recognises TGA data by the plausibility of its header and decodes it pixel by pixel. ReadHeader
 * accepts just what LooksLikeTGA lets through, so the later switches on depth and map size can
 * treat their default case as 32 bits. It leaves the palette, the row and column direction and the
 * pixel offset for DecodeImage, which takes plain pixels or run-length packets, has ReadPixel
 * convert each stored pixel, and places the results in file order.
 */
#include "platform/picture/pltgadec.h"

namespace {

const int kTgaHeaderSize = 18;

// Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 + 7 = 255
// and 16 becomes 128 + 4 = 132. The mask lets callers pass a shifted word with higher bits still
// set.
unsigned TgaFive(unsigned v)
{
    v &= 0x1F;
    return (v << 3) | (v >> 2);
}

DWORD From16(unsigned v, bool alpha)
{
    const unsigned a = alpha ? ((v & 0x8000) ? 255 : 0) : 255;
    return (a << 24) | (TgaFive(v >> 10) << 16) | (TgaFive(v >> 5) << 8) | TgaFive(v);
}

// Types 9 to 11 are the run-length forms of 1 to 3, so type & 7 gives the kind of picture and type
// >= 8 the packing.
bool KnownType(int type) { return type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11; }

}  // namespace

bool PLTGADecoder::LooksLikeTGA(const BYTE* data, int size)
{
    if (size < kTgaHeaderSize) return false;
    const int cmapType = data[1], type = data[2];
    const int cmapLength = data[5] | (data[6] << 8), cmapBits = data[7];
    const int width = data[12] | (data[13] << 8), height = data[14] | (data[15] << 8), depth = data[16];
    if (cmapType > 1 || !KnownType(type) || width == 0 || height == 0) return false;
    if (data[17] & 0xC0) return false;  // interleaving was never used
    const bool mapped = (type & 7) == 1;
    if (mapped && (cmapType != 1 || depth != 8 || cmapLength == 0)) return false;
    if (cmapType == 1 && cmapBits != 15 && cmapBits != 16 && cmapBits != 24 && cmapBits != 32) return false;
    if ((type & 7) == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
    if ((type & 7) == 3 && depth != 8 && depth != 16) return false;
    return true;
}

void PLTGADecoder::ReadHeader()
{
    PLReader in = WholeData();
    in.Need(kTgaHeaderSize);
    // The cap keeps the size within an int; the test looks at no more than the 18 header bytes.
    if (!LooksLikeTGA(in.Data(), static_cast<int>(in.Size() > 1024 ? 1024 : in.Size())))
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "not a TGA file");
    const int idLength = in.U8();
    const int cmapType = in.U8();
    imageType_ = in.U8();
    const int cmapFirst = in.U16LE();
    const int cmapLength = in.U16LE();
    const int cmapBits = in.U8();
    in.Skip(4);
    const int width = in.U16LE();
    const int height = in.U16LE();
    depth_ = in.U8();
    const int descriptor = in.U8();
    alphaBits_ = descriptor & 0x0F;
    rightToLeft_ = (descriptor & 0x10) != 0;
    topDown_ = (descriptor & 0x20) != 0;
    in.Skip(static_cast<size_t>(idLength));

    palette_.clear();
    if (cmapType == 1) {
        const size_t entry = (static_cast<size_t>(cmapBits) + 7) / 8;
        // A colour map may come with a picture that does not use it, and must be passed over all
        // the same to reach the pixels.
        const uint8_t* p = in.Bytes(entry * static_cast<size_t>(cmapLength));
        if ((imageType_ & 7) == 1) {
            // Indexes count from the map's first entry; the rest of the 256 stay black.
            palette_.assign(256, Pixel(0, 0, 0));
            for (int i = 0; i < cmapLength; ++i, p += entry) {
                const int index = cmapFirst + i;
                // Pixels of mapped pictures are one byte, so entries past 255 could not be
                // addressed.
                if (index > 255) break;
                switch (cmapBits) {
                case 15: palette_[index] = From16(p[0] | (p[1] << 8), false); break;
                case 16: palette_[index] = From16(p[0] | (p[1] << 8), alphaBits_ > 0); break;
                case 24: palette_[index] = Pixel(p[2], p[1], p[0]); break;
                default: palette_[index] = Pixel(p[2], p[1], p[0], alphaBits_ ? p[3] : 255); break;
                }
            }
        }
    }
    dataOffset_ = in.Pos();
    // Plain pictures have a known length and fail early; with packets the length shows only while
    // decoding, where the reader checks each one.
    if (imageType_ < 8) {
        const size_t bytes = (static_cast<size_t>(depth_) + 7) / 8;
        if (bytes * static_cast<size_t>(width) * static_cast<size_t>(height) > in.Left()) PLReader::Truncated();
    }
    bool alpha = false;
    if ((imageType_ & 7) == 1) alpha = alphaBits_ > 0 && (cmapBits == 32 || cmapBits == 16);
    else if ((imageType_ & 7) == 2) alpha = alphaBits_ > 0 && (depth_ == 32 || depth_ == 16);
    else alpha = depth_ == 16;
    SetSize(width, height, alpha);
}

// Expects (depth_ + 7) / 8 readable bytes at p. Any index byte is valid, since the palette of a
// mapped picture has 256 entries.
DWORD PLTGADecoder::ReadPixel(const uint8_t* p) const
{
    switch (imageType_ & 7) {
    case 1: return palette_[p[0]];
    case 3: return depth_ == 16 ? Pixel(p[0], p[0], p[0], p[1]) : Pixel(p[0], p[0], p[0]);
    default:
        switch (depth_) {
        case 15: return From16(p[0] | (p[1] << 8), false);
        case 16: return From16(p[0] | (p[1] << 8), alphaBits_ > 0);
        case 24: return Pixel(p[2], p[1], p[0]);
        default: return Pixel(p[2], p[1], p[0], alphaBits_ ? p[3] : 255);
        }
    }
}

void PLTGADecoder::DecodeImage(PLBmp* bmp)
{
    PLReader in = WholeData();
    in.Seek(dataOffset_);
    const int w = GetWidth(), h = GetHeight();
    const size_t bytes = (static_cast<size_t>(depth_) + 7) / 8;
    const bool rle = imageType_ >= 8;
    // Two 16-bit sides can multiply to more than an int holds.
    long long left = static_cast<long long>(w) * h;
    int x = 0, row = 0;
    DWORD* out = Line(bmp, topDown_ ? 0 : h - 1);
    // Stores one pixel and advances in file order, mirrored as the header asks: the first row of a
    // bottom-up file goes to line h - 1. Packets may cross row ends because the row change happens
    // here. After the last row no new line is fetched, and left has then reached 0, which stops
    // the callers.
    auto put = [&](DWORD v) {
        out[rightToLeft_ ? w - 1 - x : x] = v;
        if (++x == w && ++row < h) {
            x = 0;
            out = Line(bmp, topDown_ ? row : h - 1 - row);
        }
        --left;
    };
    while (left > 0) {
        if (!rle) {
            put(ReadPixel(in.Bytes(bytes)));
            continue;
        }
        const int packet = in.U8();
        // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x03 is
        // followed by 4 separate pixels.
        long long count = (packet & 0x7F) + 1;
        if (count > left) count = left;  // a packet may not run past the picture
        if (packet & 0x80) {
            const DWORD v = ReadPixel(in.Bytes(bytes));
            while (count--) put(v);
        } else {
            const uint8_t* p = in.Bytes(bytes * static_cast<size_t>(count));
            for (; count--; p += bytes) put(ReadPixel(p));
        }
    }
}
