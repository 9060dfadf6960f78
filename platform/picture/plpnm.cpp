/*
 * Parses the netpbm header and turns samples into opaque pixels, for grey (one channel) and colour
 * (three) alike. ReadHeader settles text or binary, the size and the maximum value, and keeps the
 * offset of the first sample; DecodeImage starts again from that offset, so it depends on a header
 * read before it. Text samples go through the same ReadNumber as the header fields, so comments
 * between them are accepted too.
 */
#include "platform/picture/plpnm.h"

#include <vector>

namespace {

bool PnmIsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A comment runs from '#' to the line end; the line break itself is left for the next turn, which
// drops it as white space.
void SkipSpaceAndComments(PLReader& in)
{
    while (in.Left()) {
        const uint8_t c = in.Data()[in.Pos()];
        if (PnmIsSpace(c)) {
            in.Skip(1);
        } else if (c == '#') {
            while (in.Left() && in.Data()[in.Pos()] != '\n' && in.Data()[in.Pos()] != '\r') in.Skip(1);
        } else {
            break;
        }
    }
}

// A decimal number; values beyond 65535 are damage.
unsigned ReadNumber(PLReader& in)
{
    SkipSpaceAndComments(in);
    if (!in.Left()) PLReader::Truncated();
    unsigned value = 0;
    size_t digits = 0;
    while (in.Left() && in.Data()[in.Pos()] >= '0' && in.Data()[in.Pos()] <= '9') {
        value = value * 10 + (in.U8() - '0');
        // Checked after each digit, so the value never passes 655359 and cannot overflow however
        // many digits follow.
        if (value > 65535) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "netpbm number out of range");
        ++digits;
    }
    if (!digits) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "netpbm number expected");
    return value;
}

}  // namespace

PLPNMDecoder::PLPNMDecoder(char magicText, char magicBinary, int channels)
    : magicText_(magicText), magicBinary_(magicBinary), channels_(channels)
{
}

void PLPNMDecoder::ReadHeader()
{
    PLReader in = WholeData();
    in.Need(2);
    const uint8_t* magic = in.Bytes(2);
    if (magic[0] != 'P' || (magic[1] != magicText_ && magic[1] != magicBinary_))
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "not a netpbm file of this kind");
    binary_ = magic[1] == magicBinary_;
    const unsigned width = ReadNumber(in);
    const unsigned height = ReadNumber(in);
    maxValue_ = ReadNumber(in);
    if (maxValue_ == 0) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "netpbm maximum value 0");
    // One white-space character ends the header.
    if (!in.Left() || !PnmIsSpace(in.U8())) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "netpbm header not ended");
    dataOffset_ = in.Pos();
    CheckSize(width, height);
    if (binary_) {
        // A maximum of 1023 needs two bytes a sample, so a 100 x 50 colour picture must have 100 *
        // 50 * 3 * 2 = 30000 bytes left.
        const size_t sample = maxValue_ > 255 ? 2 : 1;
        if (sample * channels_ * width * static_cast<size_t>(height) > in.Left()) PLReader::Truncated();
    } else if (static_cast<size_t>(channels_) * width * height > in.Left()) {
        // Every text sample takes at least one byte with its separator.
        PLReader::Truncated();
    }
    SetSize(width, height, false);
}

void PLPNMDecoder::DecodeImage(PLBmp* bmp)
{
    PLReader in = WholeData();
    in.Seek(dataOffset_);
    const int w = GetWidth(), h = GetHeight();
    // Samples scaled to 8 bits, rounded to the nearest.
    std::vector<uint8_t> scale;
    if (maxValue_ <= 255) {
        scale.resize(maxValue_ + 1);
        // With a maximum of 15, sample 7 becomes (1785 + 7) / 15 = 119.
        for (unsigned v = 0; v <= maxValue_; ++v) scale[v] = static_cast<uint8_t>((v * 255 + maxValue_ / 2) / maxValue_);
    }
    auto sample = [&]() -> unsigned {
        unsigned v;
        if (!binary_) v = ReadNumber(in);
        else if (maxValue_ > 255) v = in.U16BE();
        else v = in.U8();
        // Keeps the index inside the table, which has just maxValue_ + 1 entries while a binary
        // byte can be as high as 255.
        if (v > maxValue_) v = maxValue_;
        return maxValue_ <= 255 ? scale[v] : (v * 255u + maxValue_ / 2) / maxValue_;
    };
    for (int y = 0; y < h; ++y) {
        DWORD* out = Line(bmp, y);
        for (int x = 0; x < w; ++x) {
            if (channels_ == 1) {
                const unsigned g = sample();
                out[x] = Pixel(g, g, g);
            } else {
                // Three statements, not three arguments: each call moves the reader, and C++
                // leaves the order of evaluating arguments open.
                const unsigned r = sample();
                const unsigned g = sample();
                const unsigned b = sample();
                out[x] = Pixel(r, g, b);
            }
        }
    }
}
