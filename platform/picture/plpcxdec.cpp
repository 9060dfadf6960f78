/*
 * Reads PCX pictures from memory in two steps. ReadHeader checks the header, builds a 256-entry
 * palette where one is needed, and finds where the pixel data ends; DecodeImage expands the data
 * line by line and turns the planes or packed indexes into 32-bit pixels. The size checks in
 * ReadHeader are what allow DecodeImage to index its line buffer without further tests, so the two
 * must be changed together.
 */
#include "platform/picture/plpcxdec.h"

namespace {
const size_t kHeaderSize = 128;
const size_t kEndPaletteSize = 769;  // 0x0C and 256 RGB triples
}  // namespace

void PLPCXDecoder::ReadHeader()
{
    PLReader in = WholeData();
    dataEnd_ = in.Size();
    // The header fields below are read through hd without bounds checks, so the full header is
    // asked for first.
    in.Need(kHeaderSize);
    const uint8_t* hd = in.Data();
    if (hd[0] != 0x0A || hd[1] > 5 || hd[2] > 1) throw PLTextException(PL_ERRWRONG_SIGNATURE, "not a PCX file");
    rle_ = hd[2] == 1;
    bits_ = hd[3];
    // Window corners are little-endian and inclusive: xMin 0 with xMax 319 is 320 pixels wide.
    const int xMin = hd[4] | (hd[5] << 8), yMin = hd[6] | (hd[7] << 8);
    const int xMax = hd[8] | (hd[9] << 8), yMax = hd[10] | (hd[11] << 8);
    planes_ = hd[65];
    bytesPerLine_ = hd[66] | (hd[67] << 8);
    const int depth = bits_ * planes_;
    // Other combinations have no branch in DecodeImage and are refused here.
    const bool known = (bits_ == 1 && planes_ >= 1 && planes_ <= 4) || (bits_ == 2 && planes_ == 1) ||
                       (bits_ == 4 && planes_ == 1) || (bits_ == 8 && (planes_ == 1 || planes_ == 3 || planes_ == 4));
    if (!known) throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "PCX depth not supported");
    if (xMax < xMin || yMax < yMin) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PCX window is empty");
    const long long width = xMax - xMin + 1, height = yMax - yMin + 1;
    CheckSize(width, height);
    // A plane's line must hold the full width: 100 pixels of 1 bit need 13 bytes, as 12 bytes give
    // only 96 bits. Longer lines are fine; the padding is decoded and ignored.
    if (static_cast<long long>(bytesPerLine_) * 8 < width * bits_)
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PCX lines too short");

    // With 256 entries present, an index of up to 8 bits stays inside the vector.
    palette_.assign(256, Pixel(0, 0, 0));
    // Two-colour pictures are black and white whatever the header's palette says.
    if (depth == 1) {
        palette_[1] = Pixel(255, 255, 255);
    } else if (depth <= 4) {
        for (int i = 0; i < 16; ++i) palette_[i] = Pixel(hd[16 + 3 * i], hd[17 + 3 * i], hd[18 + 3 * i]);
    } else if (planes_ == 1) {
        // The 256 colours end the file, behind a 0x0C byte. Version 5 files always have them
        // (a file without them was cut short); older ones may be grey.
        const uint8_t* end = in.Data() + in.Size();
        // The size test keeps the palette from overlapping the header, and the marker is looked
        // for exactly 769 bytes before the end.
        if (in.Size() >= kHeaderSize + kEndPaletteSize && end[-static_cast<long>(kEndPaletteSize)] == 0x0C) {
            const uint8_t* p = end - kEndPaletteSize + 1;
            for (int i = 0; i < 256; ++i, p += 3) palette_[i] = Pixel(p[0], p[1], p[2]);
            // Takes the palette out of the pixel data, so that DecodeImage cannot read colours as
            // pixels.
            dataEnd_ = in.Size() - kEndPaletteSize;
        } else if (hd[1] >= 5) {
            PLReader::Truncated();
        } else {
            for (int i = 0; i < 256; ++i) palette_[i] = Pixel(i, i, i);
        }
    }
    // Runs give at most 63 bytes for two, so shorter data cannot hold the picture.
    const long long needed = static_cast<long long>(bytesPerLine_) * planes_ * height;
    const long long data = static_cast<long long>(dataEnd_ - kHeaderSize);
    // Refuses short data before a bitmap is made for it. A 640 x 480 picture of 8 bits needs
    // 307200 bytes: 9750 bytes of runs can give at most 307188 and are refused, 9751 pass. The
    // added 63 allows for rounding.
    if (needed > (rle_ ? data * 63 / 2 + 63 : data)) PLReader::Truncated();
    SetSize(width, height, planes_ == 4 && bits_ == 8);
}

void PLPCXDecoder::DecodeImage(PLBmp* bmp)
{
    // The pixels may not reach into the palette behind them.
    PLReader whole = WholeData();
    PLReader in(whole.Data(), dataEnd_);
    in.Seek(kHeaderSize);
    const int w = GetWidth(), h = GetHeight();
    // One decoded line holds its planes one after another, bytesPerLine_ apart.
    const size_t lineBytes = static_cast<size_t>(bytesPerLine_) * planes_;
    std::vector<uint8_t> line(lineBytes);
    unsigned runLeft = 0;
    uint8_t runValue = 0;
    for (int y = 0; y < h; ++y) {
        // Runs may go on from one line into the next.
        for (size_t i = 0; i < lineBytes; ++i) {
            if (!rle_) {
                line[i] = in.U8();
                continue;
            }
            if (!runLeft) {
                const uint8_t c = in.U8();
                // Two set top bits mark a run: 0xC5 0x20 gives five bytes of 0x20, while 0x41
                // stands for itself. A single value of 0xC0 or more therefore has to be written as
                // a run of one.
                if ((c & 0xC0) == 0xC0) {
                    runLeft = c & 0x3F;
                    runValue = in.U8();
                } else {
                    runLeft = 1;
                    runValue = c;
                }
                // A run of length 0 gives no byte, so the same position is tried again. At i = 0
                // the unsigned index wraps and the loop's increment brings it back to 0.
                if (!runLeft) {
                    --i;
                    continue;
                }
            }
            line[i] = runValue;
            --runLeft;
        }
        DWORD* out = Line(bmp, y);
        const uint8_t* plane = line.data();
        if (bits_ == 8 && planes_ >= 3) {
            for (int x = 0; x < w; ++x)
                out[x] = Pixel(plane[x], plane[bytesPerLine_ + x], plane[2 * bytesPerLine_ + x],
                               planes_ == 4 ? plane[3 * bytesPerLine_ + x] : 255);
        } else if (bits_ == 1) {
            // Gathers one bit from each plane, the first plane giving the lowest bit. Pixel 10 is
            // bit 5 of byte 1; plane bits 1, 0, 1 make index 5.
            for (int x = 0; x < w; ++x) {
                unsigned index = 0;
                for (int p = 0; p < planes_; ++p)
                    index |= ((plane[p * bytesPerLine_ + x / 8] >> (7 - x % 8)) & 1u) << p;
                out[x] = palette_[index];
            }
        } else {
            // Packed pixels start at the high bits. With 2 bits, pixel 5 lies in byte 1 and is
            // shifted down by 4; with 8 bits the shift is 0 and the byte is the index.
            const int perByte = 8 / bits_;
            const unsigned mask = (1u << bits_) - 1;
            for (int x = 0; x < w; ++x)
                out[x] = palette_[(plane[x / perByte] >> (8 - bits_ * (x % perByte + 1))) & mask];
        }
    }
}
