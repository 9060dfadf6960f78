/*
 * Builds small animation files in memory as byte strings, one family of functions per format.
 * FLI/FLC files are assembled from the inside out: sub-chunks are joined into a chunk body and
 * chunks into a file, because each wrapper writes the size of its finished content in front. Frame
 * and sub-chunk counts are taken from the caller and not checked against the content. GIFs are
 * encoded by giflib, which hands its output to a callback, while MNGs are written chunk by chunk
 * with zlib supplying packing and checksums.
 */
#include "tests/objects/general/animpic/animpic_files.h"

#include <gif_lib.h>
#include <zlib.h>

namespace animtest {

void Put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    // Each value is cut to one byte, so signed packet counts can be written directly: -2 becomes
    // 0xFE.
    for (int v : b) s += static_cast<char>(v);
    return s;
}

std::string Flic(uint16_t magic, unsigned frames, unsigned w, unsigned h, unsigned speed, const std::string& chunks)
{
    std::string s;
    // The size field counts the 128-byte header too. The fields below fill 20 bytes and the resize
    // pads the rest with zeros.
    Put32(s, static_cast<uint32_t>(128 + chunks.size()));
    Put16(s, magic);
    Put16(s, frames);
    Put16(s, w);
    Put16(s, h);
    Put16(s, 8);
    Put16(s, 3);
    Put32(s, speed);
    s.resize(128, '\0');
    return s + chunks;
}

std::string FlicChunk(unsigned type, unsigned subChunks, unsigned delay, const std::string& body)
{
    std::string s;
    // The 16 is this header: a 4-byte size and six 2-byte words.
    Put32(s, static_cast<uint32_t>(16 + body.size()));
    Put16(s, type);
    Put16(s, subChunks);
    Put16(s, delay);
    Put16(s, 0);
    Put16(s, 0);
    Put16(s, 0);
    return s + body;
}

std::string FlicSub(unsigned type, const std::string& data)
{
    std::string s;
    Put32(s, static_cast<uint32_t>(6 + data.size()));
    Put16(s, type);
    return s + data;
}

std::string FlicPalette(const std::vector<uint32_t>& colours, unsigned type)
{
    std::string s;
    Put16(s, 1);
    s += '\0';
    // The count is one byte, so 256 colours are written as 0, which the format reads as 256.
    s += static_cast<char>(colours.size() & 0xFF);
    for (uint32_t c : colours) {
        s += static_cast<char>((c >> 16) & 0xFF);
        s += static_cast<char>((c >> 8) & 0xFF);
        s += static_cast<char>(c & 0xFF);
    }
    return FlicSub(type, s);
}

namespace {

int ToString(GifFileType* gif, const GifByteType* data, int n)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
    // giflib takes a count other than n as a failed write.
    return n;
}

ColorMapObject* Map(const std::vector<uint32_t>& colours)
{
    if (colours.empty()) return nullptr;
    // giflib accepts only power-of-two map sizes, so five colours become a map of eight whose last
    // three entries are black.
    int size = 2;
    while (size < static_cast<int>(colours.size())) size *= 2;
    std::vector<GifColorType> c(static_cast<size_t>(size), GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i)
        c[i] = GifColorType{static_cast<GifByteType>(colours[i] >> 16), static_cast<GifByteType>(colours[i] >> 8),
                            static_cast<GifByteType>(colours[i])};
    return GifMakeMapObject(size, c.data());
}

}  // namespace

std::string Gif(int w, int h, const std::vector<uint32_t>& globalMap, int background,
                const std::vector<GifFrame>& frames)
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, ToString, &error);
    if (!gif) return out;
    // The signature goes out with the screen descriptor, so the version must be set before it.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = Map(globalMap);
    EGifPutScreenDesc(gif, w, h, 8, background, global);
    for (const GifFrame& f : frames) {
        // A control block applies to the image that follows it, so it is written before the
        // descriptor. A transparent index of -1 leaves the transparency flag off.
        if (f.gce) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = f.disposal;
            gcb.DelayTime = f.delay;
            gcb.TransparentColor = f.transparent;
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        }
        ColorMapObject* local = Map(f.localMap);
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, local);
        // giflib keeps its own copy of the map, so this one can go at once.
        GifFreeMapObject(local);
        // Interlaced rows go out in the order of the four passes.
        std::vector<int> rows;
        // For a height of 9 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7.
        if (f.interlace) {
            const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (int y = start[p]; y < f.height; y += step[p]) rows.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y) rows.push_back(y);
        }
        for (int y : rows) {
            // Copied because giflib masks the indexes in place. The frame must hold width * height
            // pixels.
            std::vector<GifPixelType> line(f.pixels.begin() + y * f.width, f.pixels.begin() + (y + 1) * f.width);
            EGifPutLine(gif, line.data(), f.width);
        }
    }
    GifFreeMapObject(global);
    // Closing writes the trailer, so the string is complete only after this call.
    EGifCloseFile(gif, &error);
    return out;
}

namespace {

void PngChunk(std::string& s, const char* type, const std::string& data)
{
    std::string body = std::string(type, 4) + data;
    std::string len;
    Put32(len, static_cast<uint32_t>(data.size()));
    // The length is big-endian and counts the data alone, so the bytes from Put32 are reversed;
    // the checksum below also covers the type.
    s += std::string{len[3], len[2], len[1], len[0]} + body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    s += std::string{static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
                     static_cast<char>(crc)};
}

std::string Be32(uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

}  // namespace

std::string Mng(int w, int h, const std::vector<uint32_t>& frames, unsigned ticksPerSecond, unsigned delayTicks)
{
    std::string s = "\x8AMNG\r\n\x1A\n";
    PngChunk(s, "MHDR",
             Be32(w) + Be32(h) + Be32(ticksPerSecond) + Be32(0) + Be32(static_cast<uint32_t>(frames.size())) + Be32(0) +
                 Be32(0));
    // Framing mode 1, no name, the delay of every frame changed from here on.
    PngChunk(s, "FRAM", std::string("\x01\x00\x02\x00\x00\x00", 6) + Be32(delayTicks));
    for (uint32_t c : frames) {
        PngChunk(s, "IHDR", Be32(w) + Be32(h) + std::string("\x08\x02\x00\x00\x00", 5));
        std::string raw;
        for (int y = 0; y < h; ++y) {
            // Every row starts with filter type 0, so a 3 x 2 frame packs 2 * (1 + 9) = 20 bytes.
            raw += '\0';
            for (int x = 0; x < w; ++x)
                raw += std::string{static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
        }
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        std::string packed(size, '\0');
        compress(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size()));
        // compress has replaced the upper bound in size with the real length; without the cut,
        // padding would enter the chunk's length and checksum.
        packed.resize(size);
        PngChunk(s, "IDAT", packed);
        PngChunk(s, "IEND", "");
    }
    PngChunk(s, "MEND", "");
    return s;
}

}  // namespace animtest
