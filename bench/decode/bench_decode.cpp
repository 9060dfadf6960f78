// Decoding a 1024 by 768 PNG and JPEG through the picture kit (into a 32-bit bitmap) and, in
// the same run, through libpng and libjpeg directly into their own RGB rows. Goal: the kit
// takes at most 1.2 times as long.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "bench/cputime_reporter.h"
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

void KitDecode(benchmark::State& state, const std::vector<unsigned char>& data)
{
    PLAnyPicDecoder decoder;
    for (auto _ : state) {
        PLWinBmp bmp;
        decoder.MakeBmpFromMemory(data.data(), static_cast<int>(data.size()), &bmp, 32);
        benchmark::DoNotOptimize(bmp.GetPixels());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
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

void BM_PngKit(benchmark::State& state) { KitDecode(state, Png()); }

void BM_PngLibpng(benchmark::State& state)
{
    const std::vector<unsigned char>& data = Png();
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y) rows[static_cast<size_t>(y)] = &pixels[static_cast<size_t>(y) * kWidth * 3];
    for (auto _ : state) {
        PngInput in{data.data(), data.size(), 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &in, ReadPng);
        png_read_info(png, info);
        png_read_image(png, rows.data());
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_JpegKit(benchmark::State& state) { KitDecode(state, Jpeg()); }

void BM_JpegLibjpeg(benchmark::State& state)
{
    const std::vector<unsigned char>& data = Jpeg();
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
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
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

}  // namespace

BENCHMARK(BM_PngKit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegKit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibjpeg)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv,
                                {
         {"BM_PngKit", "BM_PngLibpng", "PNG through the kit / libpng", "at most 1.2"},
         {"BM_JpegKit", "BM_JpegLibjpeg", "JPEG through the kit / libjpeg", "at most 1.2"},
                                });
}
