/*
 * Decodes the first image of a GIF file through giflib. ReadHeader does all the reading: it opens
 * the library on the memory block, walks the records up to the image, builds the colour table and
 * unpacks the rows into State. DecodeImage then only paints the background and copies the stored
 * rows over it through that table. Errors leave as exceptions, and State stays owned by the
 * decoder until Reset.
 */
#include "platform/picture/plgifdec.h"

#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>

struct PLGIFDecoder::State {
    GifFileType* gif = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    // -1 when no colour is transparent.
    int transparent = -1;
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    DWORD colors[256] = {};
    std::vector<GifPixelType> raster;  // the image's rows in their places
};

namespace {

// Feeds giflib from memory. Near the end it returns fewer bytes than asked, which the library
// reports as a failed read. pos never passes size, so the subtraction cannot wrap.
int OnRead(GifFileType* gif, GifByteType* out, int n)
{
    auto* state = static_cast<PLGIFDecoder::State*>(gif->UserData);
    if (n <= 0) return 0;
    size_t count = static_cast<size_t>(n);
    if (count > state->size - state->pos) count = state->size - state->pos;
    std::memcpy(out, state->data + state->pos, count);
    state->pos += count;
    return static_cast<int>(count);
}

// Turns a library error into the kit's. It never returns, so callers can go on using their
// pointers after the check.
[[noreturn]] void Fail(int gifError)
{
    const char* text = GifErrorString(gifError);
    const int code = gifError == D_GIF_ERR_READ_FAILED ? PL_ERREND_OF_FILE
                     : gifError == D_GIF_ERR_NOT_ENOUGH_MEM ? PL_ERRNO_MEMORY
                                                            : PL_ERRFORMAT_UNKNOWN;
    throw PLTextException(code, std::string("GIF: ") + (text ? text : "error"));
}

}  // namespace

PLGIFDecoder::~PLGIFDecoder() { Reset(); }

// Closes the library's handle before deleting State, which the handle's UserData points to. It can
// be called repeatedly, as state_ ends up null.
void PLGIFDecoder::Reset()
{
    if (!state_) return;
    if (state_->gif) {
        int error = 0;
        DGifCloseFile(state_->gif, &error);
    }
    delete state_;
    state_ = nullptr;
}

void PLGIFDecoder::ReadHeader()
{
    Reset();
    PLReader in = WholeData();
    if (in.Size() < 6 || std::memcmp(in.Data(), "GIF", 3)) throw PLTextException(PL_ERRWRONG_SIGNATURE, "not a GIF file");
    // Stored in the member at once, so that when anything below throws, the next Reset or the
    // destructor still frees State and the library's handle.
    state_ = new State;
    State* s = state_;
    s->data = in.Data();
    s->size = in.Size();
    int error = 0;
    s->gif = DGifOpen(s, OnRead, &error);
    if (!s->gif) Fail(error);
    GifFileType* gif = s->gif;

    // Up to the first image, keeping the transparent colour of its control extension.
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) Fail(gif->Error);
        if (type == TERMINATE_RECORD_TYPE) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "GIF: no image");
        if (type == IMAGE_DESC_RECORD_TYPE) break;
        if (type != EXTENSION_RECORD_TYPE) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "GIF: unknown record");
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) Fail(gif->Error);
        // block[0] is the length, bit 0 of block[1] says whether a transparent colour is given,
        // and block[4] is its index. With several control extensions before the image, the last
        // one counts.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
            s->transparent = (block[1] & 1) ? block[4] : -1;
        // The remaining sub-blocks must be read until block is null, or the next record type would
        // be read from the middle of the extension.
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) Fail(gif->Error);
        }
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) Fail(gif->Error);
    s->left = gif->Image.Left;
    s->top = gif->Image.Top;
    s->width = gif->Image.Width;
    s->height = gif->Image.Height;
    s->interlaced = gif->Image.Interlace;

    // The image's own colours, else the file's; without any, a grey ramp. Indexes past
    // the map are black.
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    for (int i = 0; i < 256; ++i) s->colors[i] = map ? Pixel(0, 0, 0) : Pixel(i, i, i);
    if (map && map->Colors) {
        const int count = map->ColorCount < 256 ? map->ColorCount : 256;
        for (int i = 0; i < count; ++i) s->colors[i] = Pixel(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    }
    const bool alpha = s->transparent >= 0;
    // Only the alpha byte is cleared. The index comes from one byte, so it always fits the 256
    // entries.
    if (alpha) s->colors[s->transparent] &= 0x00FFFFFFu;

    // The logical screen, grown when the image reaches beyond it; an image without pixels
    // reaches nowhere.
    long long width = gif->SWidth, height = gif->SHeight;
    if (s->width > 0 && s->height > 0) {
        // A screen 100 wide with an image 20 wide at left 90 grows to 110. DecodeImage relies on
        // this to stay inside its lines.
        if (static_cast<long long>(s->left) + s->width > width) width = static_cast<long long>(s->left) + s->width;
        if (static_cast<long long>(s->top) + s->height > height) height = static_cast<long long>(s->top) + s->height;
    }
    SetSize(width, height, alpha);

    // The rows are read before any bitmap is made: a file whose data runs out fails
    // without the memory of the picture it claims.
    if (s->width <= 0 || s->height <= 0) return;
    s->raster.resize(static_cast<size_t>(s->width) * static_cast<size_t>(s->height));
    // Interlaced rows come in four passes. With 10 rows the order is 0, 8, then 4, then 2, 6, then
    // 1, 3, 5, 7, 9, so each row is filled once.
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    const int passes = s->interlaced ? 4 : 1;
    // Lines arrive in file order but are stored at their final row, so DecodeImage need not know
    // about interlacing. Without interlacing a single pass takes the rows in turn.
    for (int pass = 0; pass < passes; ++pass)
        for (int row = s->interlaced ? kStart[pass] : 0; row < s->height; row += s->interlaced ? kStep[pass] : 1)
            if (DGifGetLine(gif, &s->raster[static_cast<size_t>(row) * static_cast<size_t>(s->width)], s->width) ==
                GIF_ERROR)
                Fail(gif->Error);
}

void PLGIFDecoder::DecodeImage(PLBmp* bmp)
{
    if (!state_ || !state_->gif) throw PLTextException(PL_ERRINTERNAL, "GIF not opened");
    State* s = state_;
    GifFileType* gif = s->gif;
    const int w = GetWidth(), h = GetHeight();
    // What the image leaves uncovered is transparent, or else the background colour.
    DWORD background = Pixel(0, 0, 0, 0);
    // With a transparent colour the uncovered area stays clear. Otherwise it is opaque: black,
    // unless the file has a shared colour map and the background index lies within it.
    if (s->transparent < 0) {
        background = Pixel(0, 0, 0);
        if (gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount)
            background = s->colors[gif->SBackGroundColor] | 0xFF000000u;
    }
    for (int y = 0; y < h; ++y) {
        DWORD* out = Line(bmp, y);
        for (int x = 0; x < w; ++x) out[x] = background;
    }
    // An image without pixels has an empty raster, so the background is the whole picture.
    if (s->width <= 0 || s->height <= 0) return;
    for (int row = 0; row < s->height; ++row) {
        const GifPixelType* in = &s->raster[static_cast<size_t>(row) * static_cast<size_t>(s->width)];
        DWORD* out = Line(bmp, s->top + row) + s->left;
        // A raster value is one byte and the table has 256 entries, so no range check is needed.
        // Transparent pixels overwrite the background with alpha 0, which matches the clear
        // background used in that case.
        for (int x = 0; x < s->width; ++x) out[x] = s->colors[in[x]];
    }
}
