// Bitmaps inside metafile records: the header, colours and pixels of a device-independent
// bitmap become a bitmap file that the picture kit's BMP decoder reads.
#include <cstring>
#include <string>

#include "platform/metafile/player.h"
#include "platform/picture/plbmpdec.h"
#include "platform/picture/plexcept.h"

namespace metafile {
namespace detail {

namespace {

const size_t kFileHeaderSize = 14;
const size_t kCoreHeaderSize = 12;
const size_t kInfoHeaderSize = 40;
const uint32_t kBitfields = 3;

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Bytes of header, masks and colours; 0 when they do not fit in size.
size_t InfoBytes(const uint8_t* info, size_t size)
{
    if (size < 4) return 0;
    const uint32_t header = Le32(info);
    if (header == kCoreHeaderSize) {
        if (size < kCoreHeaderSize) return 0;
        const unsigned bits = info[10] | (info[11] << 8);
        const size_t colours = bits <= 8 ? (size_t{1} << bits) * 3 : 0;
        return kCoreHeaderSize + colours <= size ? kCoreHeaderSize + colours : 0;
    }
    if (header < kInfoHeaderSize || header > size) return 0;
    const unsigned bits = info[14] | (info[15] << 8);
    const uint32_t compression = Le32(info + 16);
    uint64_t used = Le32(info + 32);
    if (used == 0 && bits <= 8) used = uint64_t{1} << bits;
    const uint64_t masks = header == kInfoHeaderSize && compression == kBitfields ? 12 : 0;
    const uint64_t total = header + masks + used * 4;
    return total <= size ? static_cast<size_t>(total) : 0;
}

}  // namespace

QImage DibImage(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize)
{
    if (!info) return QImage();
    const size_t head = InfoBytes(info, infoSize);
    if (head == 0) return QImage();
    if (!bits) {
        // A packed bitmap: the pixels follow the colours.
        bits = info + head;
        bitsSize = infoSize - head;
    }
    const uint64_t total = kFileHeaderSize + head + static_cast<uint64_t>(bitsSize);
    if (total > Metafile::kMaxBytes) return QImage();
    std::string file = "BM";
    Put32(file, static_cast<uint32_t>(total));
    Put32(file, 0);
    Put32(file, static_cast<uint32_t>(kFileHeaderSize + head));
    file.append(reinterpret_cast<const char*>(info), head);
    file.append(reinterpret_cast<const char*>(bits), bitsSize);

    PLBmpDecoder decoder;
    PLWinBmp bmp;
    try {
        decoder.MakeBmpFromMemory(reinterpret_cast<const BYTE*>(file.data()), static_cast<int>(file.size()), &bmp, 32,
                                  nullptr, "dib");
    } catch (const PLTextException&) {
        return QImage();
    }
    // Blits copy colours: whatever alpha the bitmap had, it draws opaque.
    QImage image(bmp.GetWidth(), bmp.GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) line[x] = bmp.GetPixel(x, y) | 0xFF000000u;
    }
    return image;
}

}  // namespace detail
}  // namespace metafile
