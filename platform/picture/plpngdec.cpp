#include "platform/picture/plpngdec.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

struct PLPNGDecoder::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    int code = PL_ERRFORMAT_UNKNOWN;
    char message[200] = "";
};

namespace {

// The most an ancillary chunk (text, profile, palette suggestion) may take, inflated.
constexpr png_alloc_size_t kMaxAncillaryChunk = 8u << 20;

// libpng is C: its callbacks leave by longjmp, never by a C++ exception.
void PngOnError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PLPNGDecoder::State*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "PNG: %s", message);
    png_longjmp(png, 1);
}

void PngOnWarning(png_structp, png_const_charp) {}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a pixel's bytes are read as a little-endian word");

// Four bytes from p as a little-endian word.
uint32_t Word(const png_byte* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// R G B pixels as B G R A with alpha 255. A pixel's word holds R G B and the next byte;
// swapped and shifted it is the pixel's value.
void RgbLine(const png_byte* in, DWORD* out, int width)
{
    for (int x = 0; x < width; ++x) out[x] = 0xFF000000u | (__builtin_bswap32(Word(in + 3 * x)) >> 8);
}

// R G B A pixels as B G R A.
void RgbaLine(const png_byte* in, DWORD* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const uint32_t v = Word(in + 4 * x);
        out[x] = (v & 0xFF000000u) | (__builtin_bswap32(v) >> 8);
    }
}

void PngOnRead(png_structp png, png_bytep out, size_t n)
{
    auto* state = static_cast<PLPNGDecoder::State*>(png_get_io_ptr(png));
    if (n > state->size - state->pos) {
        state->code = PL_ERREND_OF_FILE;
        png_error(png, "data ends too early");
    }
    std::memcpy(out, state->data + state->pos, n);
    state->pos += n;
}

}  // namespace

PLPNGDecoder::~PLPNGDecoder() { Reset(); }

void PLPNGDecoder::Reset()
{
    if (!state_) return;
    png_destroy_read_struct(&state_->png, &state_->info, nullptr);
    delete state_;
    state_ = nullptr;
}

void PLPNGDecoder::ReadHeader()
{
    Reset();
    PLReader in = WholeData();
    if (in.Size() < 8 || png_sig_cmp(in.Data(), 0, 8)) throw PLTextException(PL_ERRWRONG_SIGNATURE, "not a PNG file");
    state_ = new State;
    state_->data = in.Data();
    state_->size = in.Size();
    state_->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state_, PngOnError, PngOnWarning);
    if (!state_->png) throw PLTextException(PL_ERRNO_MEMORY, "PNG: no memory");
    state_->info = png_create_info_struct(state_->png);
    if (!state_->info) throw PLTextException(PL_ERRNO_MEMORY, "PNG: no memory");

    png_uint_32 width = 0, height = 0;
    int colorType = 0;
    bool alpha = false;
    if (setjmp(png_jmpbuf(state_->png))) throw PLTextException(state_->code, state_->message);
    png_set_read_fn(state_->png, state_, PngOnRead);
    png_set_user_limits(state_->png, kMaxSide, kMaxSide);
    // Ancillary chunks claiming more are refused, not allocated; those the picture never
    // uses are passed over without being read into memory at all.
    png_set_chunk_malloc_max(state_->png, kMaxAncillaryChunk);
    static const png_byte kUnused[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0,
                                       'e', 'X', 'I', 'f', 0, 'p', 'C', 'A', 'L', 0, 's', 'C', 'A', 'L', 0,
                                       's', 'P', 'L', 'T', 0};
    png_set_keep_unknown_chunks(state_->png, PNG_HANDLE_CHUNK_NEVER, kUnused, 7);
    png_read_info(state_->png, state_->info);
    width = png_get_image_width(state_->png, state_->info);
    height = png_get_image_height(state_->png, state_->info);
    colorType = png_get_color_type(state_->png, state_->info);
    alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(state_->png, state_->info, PNG_INFO_tRNS);
    SetSize(width, height, alpha);
}

void PLPNGDecoder::DecodeImage(PLBmp* bmp)
{
    if (!state_) throw PLTextException(PL_ERRINTERNAL, "PNG not opened");
    const int w = GetWidth(), h = GetHeight();
    png_structp png = state_->png;
    png_infop info = state_->info;
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // An interlaced picture is written in passes straight into the bitmap's lines; any other
    // a line at a time into one RGB or RGBA line, made B G R A here (a byte to spare, as
    // RgbLine reads four bytes a pixel).
    std::vector<png_bytep> rows(interlaced ? static_cast<size_t>(h) : 0);
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = reinterpret_cast<png_bytep>(Line(bmp, static_cast<int>(y)));
    std::vector<png_byte> line(interlaced ? 0 : static_cast<size_t>(w) * 4 + 1);
    png_bytepp rowPointers = rows.data();
    png_bytep linePointer = line.data();
    if (setjmp(png_jmpbuf(png))) throw PLTextException(state_->code, state_->message);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (interlaced) {
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
    }
    png_read_update_info(png, info);
    const size_t channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || (channels != 4 && (interlaced || channels != 3)) ||
        png_get_rowbytes(png, info) != static_cast<size_t>(w) * channels)
        png_error(png, "unexpected row size");
    if (interlaced) {
        png_read_image(png, rowPointers);
        return;
    }
    for (int y = 0; y < h; ++y) {
        png_read_row(png, linePointer, nullptr);
        if (channels == 4) RgbaLine(linePointer, Line(bmp, y), w);
        else RgbLine(linePointer, Line(bmp, y), w);
    }
}
