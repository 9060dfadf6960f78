// mkmovie: makes the sample works' test movie at build time.
//
//   mkmovie OUT   an uncompressed AVI of 160 by 120 at 10 frames a second, 4 seconds of
//                 colour bars that move on a bar each second and a white square that
//                 crosses the picture
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Builds the movie in memory as nested RIFF chunks, then writes it out in one go. Begin leaves a
// size slot and returns its position for End to fill in, so inner chunks must be closed before
// outer ones. Frame offsets are noted as the frames go in, for the index that follows them.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;
constexpr uint32_t kRate = 10;
constexpr uint32_t kFrames = 40;
// Rows are padded to a multiple of 4 bytes, as DIB rows must be; 160 pixels give 480, which needs
// no padding.
constexpr uint32_t kRowBytes = (kWidth * 3 + 3) & ~3u;
constexpr uint32_t kFrameBytes = kRowBytes * kHeight;
constexpr uint32_t kSquare = 20;

// The bars, B G R.
const uint8_t kBars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                             {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Starts a chunk (or a list with its type); End fills in its size.
size_t Begin(std::vector<uint8_t>& out, const char* tag, const char* type = nullptr)
{
    PutTag(out, tag);
    const size_t at = out.size();
    Put(out, 0, 4);
    if (type) PutTag(out, type);
    return at;
}

void End(std::vector<uint8_t>& out, size_t at)
{
    // The size leaves out the tag, the size field and the pad byte that keeps the next chunk on an
    // even offset.
    const uint32_t size = static_cast<uint32_t>(out.size() - at - 4);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(size >> (8 * i));
    if (size & 1) out.push_back(0);
}

// Rows bottom-up, as an uncompressed AVI keeps them.
std::vector<uint8_t> Picture(uint32_t n)
{
    std::vector<uint8_t> px(kFrameBytes, 0);
    const uint32_t shift = n / kRate;
    // Dividing by kFrames - 1 brings the last frame flush with the right edge: n = 39 gives 140,
    // and 140 + 20 = 160.
    const uint32_t squareX = n * (kWidth - kSquare) / (kFrames - 1);
    for (uint32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = px.data() + (kHeight - 1 - y) * kRowBytes;
        for (uint32_t x = 0; x < kWidth; ++x) {
            // A bar is 20 pixels wide; at frame 10 the shift becomes 1, so bar 1 starts at the
            // left edge.
            const uint8_t* c = kBars[(x * 8 / kWidth + shift) % 8];
            const bool square = y >= 80 && y < 80 + kSquare && x >= squareX && x < squareX + kSquare;
            for (int k = 0; k < 3; ++k) row[x * 3 + k] = square ? 255 : c[k];
        }
    }
    return px;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkmovie OUT\n");
        return 2;
    }
    std::vector<uint8_t> out;
    const size_t riff = Begin(out, "RIFF", "AVI ");
    const size_t hdrl = Begin(out, "LIST", "hdrl");
    const size_t avih = Begin(out, "avih");
    // 100000 microseconds a frame; the flag 0x10 says that the file has an index.
    for (uint32_t v : {1000000 / kRate, kFrameBytes * kRate, 0u, 0x10u, kFrames, 0u, 1u, kFrameBytes, kWidth, kHeight,
                       0u, 0u, 0u, 0u})
        Put(out, v, 4);
    End(out, avih);
    const size_t strl = Begin(out, "LIST", "strl");
    const size_t strh = Begin(out, "strh");
    PutTag(out, "vids");
    PutTag(out, "DIB ");
    for (uint32_t v : {0u, 0u, 0u, 1u, kRate, 0u, kFrames, kFrameBytes, 0xFFFFFFFFu, 0u}) Put(out, v, 4);
    for (uint32_t v : {0u, 0u, kWidth, kHeight}) Put(out, v, 2);
    End(out, strh);
    const size_t strf = Begin(out, "strf");
    // The positive height marks the rows as bottom-up, matching Picture.
    for (uint32_t v : {40u, kWidth, kHeight}) Put(out, v, 4);
    Put(out, 1, 2);
    Put(out, 24, 2);
    for (uint32_t v : {0u, kFrameBytes, 0u, 0u, 0u, 0u}) Put(out, v, 4);
    End(out, strf);
    End(out, strl);
    End(out, hdrl);
    const size_t movi = Begin(out, "LIST", "movi");
    std::vector<uint32_t> offsets;
    for (uint32_t n = 0; n < kFrames; ++n) {
        // Offsets count from the movi type word, not the start of the file: the first is 4, the
        // next 4 + 8 + 57600 = 57612.
        offsets.push_back(static_cast<uint32_t>(out.size() - (movi + 4)));
        const size_t chunk = Begin(out, "00db");
        const std::vector<uint8_t> px = Picture(n);
        out.insert(out.end(), px.begin(), px.end());
        End(out, chunk);
    }
    End(out, movi);
    const size_t idx1 = Begin(out, "idx1");
    for (uint32_t offset : offsets) {
        PutTag(out, "00db");
        Put(out, 0x10, 4);  // a key frame
        Put(out, offset, 4);
        Put(out, kFrameBytes, 4);
    }
    End(out, idx1);
    End(out, riff);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose is evaluated first, so the file is closed after a short write too, and a failed final
    // flush also gives 1.
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
