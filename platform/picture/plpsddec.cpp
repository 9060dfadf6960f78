/*
 * Decodes the merged picture of a PSD file by gathering whole channels first and combining them
 * into pixels afterwards, because the file stores one channel after another. ReadHeader validates
 * mode, depth and channel count, loads the palette, steps over the variable-length sections and
 * keeps the offset of the compression word. DecodeImage resumes at that word, brings each needed
 * channel to 8 bits in a plane of its own, then mixes the planes according to the number of colour
 * channels.
 */
#include "platform/picture/plpsddec.h"

#include <cstring>

#include "platform/picture/plpackbits.h"

namespace {

enum { kPsdBitmap = 0, kPsdGrey = 1, kPsdIndexed = 2, kPsdRgb = 3, kPsdCmyk = 4, kPsdMultichannel = 7, kPsdDuotone = 8 };

}  // namespace

void PLPSDDecoder::ReadHeader()
{
    PLReader in = WholeData();
    in.Need(26);
    if (std::memcmp(in.Bytes(4), "8BPS", 4)) throw PLTextException(PL_ERRWRONG_SIGNATURE, "not a PSD file");
    if (in.U16BE() != 1) throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "PSD version not supported");
    in.Skip(6);
    channels_ = in.U16BE();
    const uint32_t height = in.U32BE();
    const uint32_t width = in.U32BE();
    depth_ = in.U16BE();
    mode_ = in.U16BE();
    if (channels_ < 1 || channels_ > 56) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PSD channel count");
    switch (mode_) {
    case kPsdBitmap: colourChannels_ = 1; if (depth_ != 1) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PSD bitmap depth"); break;
    case kPsdGrey: case kPsdDuotone: case kPsdMultichannel: case kPsdIndexed: colourChannels_ = 1; break;
    case kPsdRgb: colourChannels_ = 3; break;
    case kPsdCmyk: colourChannels_ = 4; break;
    default: throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "PSD colour mode not supported");
    }
    // Replaces the 1 set in the switch: with three or more channels the first three are shown as
    // red, green and blue, otherwise the first as grey.
    if (mode_ == kPsdMultichannel) colourChannels_ = channels_ >= 3 ? 3 : 1;
    if (depth_ != 1 && depth_ != 8 && depth_ != 16) throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "PSD depth not supported");
    if (depth_ == 1 && mode_ != kPsdBitmap) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PSD depth 1 outside bitmap mode");
    if (mode_ == kPsdIndexed && depth_ != 8) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PSD indexed depth");
    // DecodeImage indexes its planes by colour channel, so each of them must exist in the file.
    if (channels_ < colourChannels_) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PSD has too few channels");
    CheckSize(width, height);

    // Colour mode data (the palette of indexed pictures), resources, layers.
    const uint32_t modeData = in.U32BE();
    // The block is passed over in every mode, as the next section starts right behind it; a length
    // beyond the data throws here.
    const uint8_t* table = in.Bytes(modeData);
    palette_.assign(256, Pixel(0, 0, 0));
    if (mode_ == kPsdIndexed) {
        if (modeData < 768) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PSD palette missing");
        // The table holds 256 reds, then 256 greens, then 256 blues: entry 5 is made of bytes 5,
        // 261 and 517.
        for (int i = 0; i < 256; ++i) palette_[i] = Pixel(table[i], table[256 + i], table[512 + i]);
    }
    // The length is read before Skip runs, so the bytes skipped are counted from behind the length
    // field. The same holds for the next section.
    in.Skip(in.U32BE());
    in.Skip(in.U32BE());
    // Points at the compression word, not behind it; DecodeImage reads the word again.
    dataOffset_ = in.Pos();
    const int compression = in.U16BE();
    if (compression > 1) throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "PSD compression not supported");
    // Rows are padded to whole bytes: 10 pixels take 2 bytes at depth 1 and 20 at depth 16.
    const size_t rowBytes = (static_cast<size_t>(width) * depth_ + 7) / 8;
    if (compression == 0 && rowBytes * height * static_cast<size_t>(channels_) > in.Left()) PLReader::Truncated();
    if (compression == 1) {
        // Every row of every channel has a byte count; a PackBits byte gives at most 128.
        in.Need(static_cast<size_t>(channels_) * height * 2);
        if (rowBytes > 128 * static_cast<size_t>(in.Left())) PLReader::Truncated();
    }
    // One channel more than the colours need is enough for alpha, except in bitmap mode.
    SetSize(width, height, channels_ > colourChannels_ && mode_ != kPsdBitmap);
}

void PLPSDDecoder::DecodeImage(PLBmp* bmp)
{
    PLReader in = WholeData();
    in.Seek(dataOffset_);
    const int w = GetWidth(), h = GetHeight();
    const bool rle = in.U16BE() == 1;
    const size_t rowBytes = (static_cast<size_t>(w) * depth_ + 7) / 8;
    // Channels beyond these are never unpacked: an RGB file with five channels gives three colour
    // planes and one alpha plane.
    const int used = colourChannels_ + (HasAlpha() ? 1 : 0);
    const size_t countsSize = rle ? static_cast<size_t>(channels_) * h * 2 : 0;
    // The table covers the unused channels as well, so all of it must be passed to reach the first
    // packed row.
    const uint8_t* counts = rle ? in.Bytes(countsSize) : nullptr;

    // The channels that make the pixels, each scaled to 8 bits.
    std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(used));
    std::vector<uint8_t> row(rowBytes);
    for (int c = 0; c < used; ++c) {
        std::vector<uint8_t>& plane = planes[static_cast<size_t>(c)];
        plane.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            if (rle) {
                // Counts run channel by channel: at height 100, row 2 of channel 1 is entry 102,
                // in bytes 204 and 205.
                const size_t index = static_cast<size_t>(c) * h + y;
                const size_t length = (counts[index * 2] << 8) | counts[index * 2 + 1];
                // Each row gets a reader limited to its own byte count, so a damaged row cannot
                // eat into the next one, and the next row's start does not depend on how far
                // unpacking got.
                PLReader part(in.Bytes(length), length);
                PLUnpackBits(part, row.data(), rowBytes);
            } else {
                std::memcpy(row.data(), in.Bytes(rowBytes), rowBytes);
            }
            uint8_t* out = plane.data() + static_cast<size_t>(y) * w;
            if (depth_ == 16) {
                for (int x = 0; x < w; ++x) {
                    const unsigned v = (row[2 * x] << 8) | row[2 * x + 1];
                    // Rounded to the nearest: 32768 gives (8355840 + 32767) / 65535 = 128.
                    out[x] = static_cast<uint8_t>((v * 255u + 32767u) / 65535u);
                }
            } else if (depth_ == 1) {
                // The leftmost pixel is the top bit and a set bit is black; pixel 10 is bit 5 of
                // byte 1.
                for (int x = 0; x < w; ++x) out[x] = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
            } else {
                std::memcpy(out, row.data(), static_cast<size_t>(w));
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        DWORD* out = Line(bmp, y);
        const size_t at = static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const size_t i = at + x;
            const unsigned a = HasAlpha() ? planes[static_cast<size_t>(colourChannels_)][i] : 255;
            // The merged picture of a transparent document is blended onto white.
            auto unblend = [a](unsigned c) -> unsigned {
                if (a == 0 || a == 255) return c;
                // Solves stored = c * a / 255 + (255 - a) for c. With a = 128 a stored 191 gives
                // (191 - 127) * 255 = 16320, and (16320 + 64) / 128 = 128. The half added for
                // rounding follows the sign, and results outside 0 to 255 are clamped. Alpha 0
                // returns early, which also keeps the division valid.
                const int v = (static_cast<int>(c) - static_cast<int>(255 - a)) * 255;
                const int r = (v + (v >= 0 ? static_cast<int>(a / 2) : -static_cast<int>(a / 2))) / static_cast<int>(a);
                return r < 0 ? 0 : r > 255 ? 255 : static_cast<unsigned>(r);
            };
            switch (colourChannels_) {
            case 1: {
                const unsigned v = planes[0][i];
                if (mode_ == kPsdIndexed) {
                    // Palette colours are taken as they are, without unblending; just the top byte
                    // is replaced by alpha.
                    out[x] = (palette_[v] & 0x00FFFFFFu) | (a << 24);
                } else {
                    const unsigned g = unblend(v);
                    out[x] = Pixel(g, g, g, a);
                }
                break;
            }
            case 3: out[x] = Pixel(unblend(planes[0][i]), unblend(planes[1][i]), unblend(planes[2][i]), a); break;
            default: {
                // Ink values are stored inverted (255 is no ink).
                const unsigned k = planes[3][i];
                // Each ink is scaled by black before the white is taken off: 200 with k = 128
                // gives (25600 + 127) / 255 = 100.
                out[x] = Pixel(unblend((planes[0][i] * k + 127) / 255), unblend((planes[1][i] * k + 127) / 255),
                               unblend((planes[2][i] * k + 127) / 255), a);
                break;
            }
            }
        }
    }
}
