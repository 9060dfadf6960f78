// Decoding a 1024 by 768 PNG and JPEG through the picture kit (into a 32-bit bitmap) and, in
// the same run, through libpng and libjpeg directly into their own RGB rows, the two sides
// taking turns. Goal: the kit takes at most 1.2 times as long.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "bench/brief.h"
#include "bench/turns.h"
#include "platform/picture/planydec.h"

namespace {

const int kWidth = 1024, kHeight = 768;

// A picture with smooth areas, edges and a little noise, like a photograph or a drawing.
std::vector<unsigned char> Rgb()
{
    std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    unsigned seed = 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 7);
            unsigned char* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
            const bool disc = (x - 500) * (x - 500) + (y - 380) * (y - 380) < 200 * 200;
            p[0] = static_cast<unsigned char>((x * 255 / kWidth + noise) & 0xFF);
            p[1] = static_cast<unsigned char>(disc ? 200 + noise : (y * 255 / kHeight + noise) & 0xFF);
            p[2] = static_cast<unsigned char>(((x ^ y) & 0x40 ? 180 : 60) + noise);
        }
    return rgb;
}

void AppendPng(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

std::vector<unsigned char> MakePng()
{
    const std::vector<unsigned char> rgb = Rgb();
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) return {};
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) png_write_row(png, &rgb[static_cast<size_t>(y) * kWidth * 3]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<unsigned char> MakeJpeg()
{
    const std::vector<unsigned char> rgb = Rgb();
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<size_t>(c.next_scanline) * kWidth * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<unsigned char> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

const std::vector<unsigned char>& Png()
{
    static const std::vector<unsigned char> data = MakePng();
    return data;
}

const std::vector<unsigned char>& Jpeg()
{
    static const std::vector<unsigned char> data = MakeJpeg();
    return data;
}

// One decode through the kit, into a 32-bit bitmap.
void KitDecode(PLAnyPicDecoder& decoder, const std::vector<unsigned char>& data)
{
    PLWinBmp bmp;
    decoder.MakeBmpFromMemory(data.data(), static_cast<int>(data.size()), &bmp, 32);
    benchmark::DoNotOptimize(bmp.GetPixels());
}

struct PngInput {
    const unsigned char* data;
    size_t size, pos;
};

void ReadPng(png_structp png, png_bytep out, size_t n)
{
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (n > in->size - in->pos) png_error(png, "short");
    std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
}

// One decode through libpng into its own RGB rows; false when it failed.
bool LibpngDecode(const std::vector<unsigned char>& data, std::vector<png_bytep>& rows)
{
    PngInput in{data.data(), data.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &in, ReadPng);
    png_read_info(png, info);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(rows[0]);
    return true;
}

// One decode through libjpeg into its own RGB rows.
void LibjpegDecode(const std::vector<unsigned char>& data, std::vector<unsigned char>& pixels)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &pixels[static_cast<size_t>(d.output_scanline) * kWidth * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(pixels.data());
}

// Decodes of each side in a turn.
constexpr int kDecodesInTurn = 10;

// The kit and the library in turns (bench::Turns).
template <class Kit, class Library>
void InTurns(benchmark::State& state, Kit kit, Library library)
{
    bench::Turns turns(2, kDecodesInTurn);
    for (auto _ : state) {
        turns.Take(0, kit);
        turns.Take(1, library);
    }
    state.counters["kit_ms"] = turns.PerRun(0, state) * 1e3;
    state.counters["library_ms"] = turns.PerRun(1, state) * 1e3;
}

void BM_Png(benchmark::State& state)
{
    const std::vector<unsigned char>& data = Png();
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y) rows[static_cast<size_t>(y)] = &pixels[static_cast<size_t>(y) * kWidth * 3];
    PLAnyPicDecoder decoder;
    bool failed = false;
    InTurns(state, [&] { KitDecode(decoder, data); }, [&] { failed = !LibpngDecode(data, rows) || failed; });
    if (failed) state.SkipWithError("libpng failed");
}

void BM_Jpeg(benchmark::State& state)
{
    const std::vector<unsigned char>& data = Jpeg();
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    PLAnyPicDecoder decoder;
    InTurns(state, [&] { KitDecode(decoder, data); }, [&] { LibjpegDecode(data, pixels); });
}

// Prints each ratio of the kit's time over the library's as the run's last lines.
class TurnsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const auto kit = r.counters.find("kit_ms"), library = r.counters.find("library_ms");
            if (kit != r.counters.end() && library != r.counters.end())
                sides_[r.run_name.function_name] = {kit->second.value, library->second.value};
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const struct {
            const char* name;
            const char* what;
        } ratios[] = {{"BM_Png", "PNG through the kit / libpng"}, {"BM_Jpeg", "JPEG through the kit / libjpeg"}};
        for (const auto& r : ratios) {
            const auto found = sides_.find(r.name);
            if (found == sides_.end() || found->second.second <= 0) continue;
            std::printf("ratio %s: %.3f (%.2f ms / %.2f ms, in turns of %d; goal: at most 1.2)\n", r.what,
                        found->second.first / found->second.second, found->second.first, found->second.second,
                        kDecodesInTurn);
        }
    }

private:
    std::map<std::string, std::pair<double, double>> sides_;
};

}  // namespace

BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(4.0));
BENCHMARK(BM_Jpeg)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(4.0));

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TurnsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
