/*
 * Reads TIFF pictures through libtiff, which is fed from memory by callbacks that share one State
 * object. ReadHeader opens the file, collects the tags and picks one of two routes: DecodeStrips
 * converts common layouts line by line, and DecodeRGBA leaves the rest to libtiff's RGBA reader.
 * Both write through StoredLine, which leads straight to the bitmap for upright pictures and
 * otherwise to a buffer that Orient turns into the bitmap at the end. The open TIFF lasts from
 * ReadHeader until Reset.
 */
#include "platform/picture/pltiffdec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <tiffio.h>

namespace {
// No single allocation of libtiff's may exceed what the largest picture needs.
const tmsize_t kMaxAlloc = static_cast<tmsize_t>(PLPicDecoder::kMaxPixels) * 4;
}  // namespace

// libtiff keeps a pointer to this object as its file handle and for error messages, so it must
// outlive tif. The bytes at data are borrowed from the data source and must stay valid just as
// long.
struct PLTIFFDecoder::State {
    TIFF* tif = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    std::string error;
    uint16_t photometric = 0, bits = 0, samples = 0, planar = 0, format = SAMPLEFORMAT_UINT;
    // Number of samples beyond the colours, and the kind of the first of them; the others are
    // ignored.
    uint16_t extraCount = 0, extraKind = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint32_t width = 0, height = 0;  // as stored, before the orientation turns them
    // Chosen in ReadHeader: true sends the picture to DecodeStrips, false to DecodeRGBA.
    bool direct = false;
    std::vector<uint32_t> stored;    // the stored picture, when it is turned afterwards
};

namespace {

PLTIFFDecoder::State* StateOf(thandle_t h) { return static_cast<PLTIFFDecoder::State*>(h); }

// At the end of the data it returns a short count instead of throwing, since the caller is C code;
// libtiff reports the error itself.
tmsize_t TiffOnRead(thandle_t h, void* out, tmsize_t n)
{
    PLTIFFDecoder::State* s = StateOf(h);
    if (n <= 0) return 0;
    size_t count = static_cast<size_t>(n);
    if (count > s->size - s->pos) count = s->size - s->pos;
    std::memcpy(out, s->data + s->pos, count);
    s->pos += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t OnWrite(thandle_t, void*, tmsize_t) { return -1; }

// A sum that wraps round or lands past the end is refused and leaves the position alone; the very
// end is allowed. This keeps pos <= size, on which the subtraction in TiffOnRead relies.
toff_t OnSeek(thandle_t h, toff_t offset, int whence)
{
    PLTIFFDecoder::State* s = StateOf(h);
    unsigned long long base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
    const unsigned long long pos = base + offset;
    if (pos < base || pos > s->size) return static_cast<toff_t>(-1);
    s->pos = static_cast<size_t>(pos);
    return pos;
}

int OnClose(thandle_t) { return 0; }

toff_t OnSize(thandle_t h) { return StateOf(h)->size; }

// Offers the whole file as if it were memory-mapped, so libtiff can take bytes directly instead of
// through TiffOnRead. The const is cast away just to fit the signature, as the file is opened for
// reading.
int OnMap(thandle_t h, void** base, toff_t* size)
{
    *base = const_cast<uint8_t*>(StateOf(h)->data);
    *size = StateOf(h)->size;
    return 1;
}

// The mapping is the data source's own memory, so there is nothing to release.
void OnUnmap(thandle_t, void*, toff_t) {}

// Keeps the first message, which is nearest to the cause, for the exception thrown once libtiff
// has returned; nothing is thrown from inside the C code. Longer texts are cut to the buffer.
// Returning 1 marks the message as handled, so libtiff's global handler stays silent.
int TiffOnError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* s = static_cast<PLTIFFDecoder::State*>(user);
    if (s->error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        s->error = std::string("TIFF: ") + text;
    }
    return 1;
}

int TiffOnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// 16-bit samples to 8 bits, rounded to the nearest.
inline unsigned TiffTo8(unsigned v) { return (v * 255u + 32767u) / 65535u; }

// CIE L*a*b* (relative to the sRGB white) to sRGB.
DWORD LabToRgb(double l, double a, double b)
{
    // L* alone fixes fy, and a* and b* move fx and fz away from it. For L* = 100 with a* = b* = 0
    // all three are 1, which yields the white point and so 255 in each channel.
    const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    const double kEpsilon = 216.0 / 24389, kKappa = 24389.0 / 27;
    // Undoes the cube root of the Lab formula; close to black the standard has a straight line in
    // its place.
    auto f = [&](double t) { return t * t * t > kEpsilon ? t * t * t : (116 * t - 16) / kKappa; };
    const double x = f(fx) * 0.95047, y = (l > kKappa * kEpsilon ? fy * fy * fy : l / kKappa), z = f(fz) * 1.08883;
    const double linear[3] = {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
                              -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
                              0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
    unsigned out[3];
    for (int i = 0; i < 3; ++i) {
        // Lab covers colours that sRGB cannot show, so linear values may be negative or above 1.
        // Negative ones take the straight branch and never reach pow, and the clamp brings both
        // kinds into range.
        double v = linear[i] <= 0.0031308 ? 12.92 * linear[i] : 1.055 * std::pow(linear[i], 1 / 2.4) - 0.055;
        v = std::clamp(v, 0.0, 1.0);
        out[i] = static_cast<unsigned>(std::lround(v * 255));
    }
    return 0xFF000000u | (out[0] << 16) | (out[1] << 8) | out[2];
}

// Takes a colour back from its product with alpha, rounded: 64 at alpha 128 gives (16320 + 64) /
// 128 = 128. A colour larger than its alpha would pass 255 and is capped; at alpha 0 nothing can
// be recovered and black is returned.
inline unsigned Unpremultiply(unsigned c, unsigned a)
{
    if (!a) return 0;
    const unsigned v = (c * 255u + a / 2) / a;
    return v > 255 ? 255 : v;
}

}  // namespace

PLTIFFDecoder::~PLTIFFDecoder() { Reset(); }

void PLTIFFDecoder::Reset()
{
    if (!state_) return;
    // Closed before the state is deleted, because the close callback and the error handler are
    // given that state.
    if (state_->tif) TIFFClose(state_->tif);
    delete state_;
    state_ = nullptr;
}

void PLTIFFDecoder::ReadHeader()
{
    Reset();
    PLReader in = WholeData();
    // Four signatures: classic TIFF (42, '*') and BigTIFF (43, '+'), each in little-endian and
    // big-endian order. memcmp is needed because they contain zero bytes.
    if (in.Size() < 8 || (std::memcmp(in.Data(), "II*\0", 4) && std::memcmp(in.Data(), "MM\0*", 4) &&
                          std::memcmp(in.Data(), "II+\0", 4) && std::memcmp(in.Data(), "MM\0+", 4)))
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "not a TIFF file");
    // Stored in the member at once, so when something below throws, Reset or the destructor still
    // finds the state and frees it.
    state_ = new State;
    State* s = state_;
    s->data = in.Data();
    s->size = in.Size();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) throw PLTextException(PL_ERRNO_MEMORY, "TIFF: no memory");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffOnError, s);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffOnWarning, s);
    s->tif = TIFFClientOpenExt(GetDataSource()->GetName(), "r", s, TiffOnRead, OnWrite, OnSeek, OnClose, OnSize, OnMap,
                               OnUnmap, options);
    // libtiff copies the settings while opening, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    if (!s->tif) throw PLTextException(PL_ERRFORMAT_UNKNOWN, s->error.empty() ? "TIFF: cannot open" : s->error);

    uint32_t& width = s->width;
    uint32_t& height = s->height;
    // A missing tag leaves the 0 from State, which then goes into CheckSize below.
    TIFFGetField(s->tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(s->tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(s->tif, TIFFTAG_ORIENTATION, &s->orientation);
    // Later code relies on a value from 1 to 8: DecodeRGBA computes a table index from it.
    if (s->orientation < ORIENTATION_TOPLEFT || s->orientation > ORIENTATION_LEFTBOT)
        s->orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(s->tif, TIFFTAG_BITSPERSAMPLE, &s->bits);
    TIFFGetFieldDefaulted(s->tif, TIFFTAG_SAMPLESPERPIXEL, &s->samples);
    TIFFGetFieldDefaulted(s->tif, TIFFTAG_PLANARCONFIG, &s->planar);
    TIFFGetFieldDefaulted(s->tif, TIFFTAG_SAMPLEFORMAT, &s->format);
    // Without the tag, three or more samples are taken as RGB and fewer as grey with 0 as black.
    if (!TIFFGetField(s->tif, TIFFTAG_PHOTOMETRIC, &s->photometric))
        s->photometric = s->samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    // The array belongs to libtiff, so the one value needed is copied out of it.
    uint16_t* extraKinds = nullptr;
    if (TIFFGetField(s->tif, TIFFTAG_EXTRASAMPLES, &s->extraCount, &extraKinds) && s->extraCount && extraKinds)
        s->extraKind = extraKinds[0];
    else
        s->extraCount = 0;
    CheckSize(width, height);

    const bool lab = s->photometric == PHOTOMETRIC_CIELAB;
    const int colours = s->photometric == PHOTOMETRIC_RGB || lab ? 3 : 1;
    // Alpha is accepted only if the sample count adds up, as in RGB with one extra sample: 4 == 3
    // + 1. That puts it right behind the colours, where DecodeStrips looks for it.
    const bool alpha = s->extraCount > 0 && (s->extraKind == EXTRASAMPLE_ASSOCALPHA || s->extraKind == EXTRASAMPLE_UNASSALPHA) &&
                       s->samples == colours + s->extraCount;
    const bool grey = s->photometric == PHOTOMETRIC_MINISBLACK || s->photometric == PHOTOMETRIC_MINISWHITE;
    // DecodeStrips reads scanlines that hold all samples of a pixel together, which rules out
    // tiles and separate planes; a single sample is the same in both layouts. The depths listed
    // are those its unpacking handles.
    s->direct = !TIFFIsTiled(s->tif) && s->format == SAMPLEFORMAT_UINT &&
                (s->planar == PLANARCONFIG_CONTIG || s->samples == 1) && s->samples == colours + s->extraCount &&
                ((grey && (s->bits == 1 || s->bits == 2 || s->bits == 4 || s->bits == 8 || s->bits == 16)) ||
                 (s->photometric == PHOTOMETRIC_PALETTE && s->samples == 1 && s->bits <= 8 && (8 % s->bits) == 0) ||
                 ((s->photometric == PHOTOMETRIC_RGB || lab) && (s->bits == 8 || s->bits == 16)));
    // Below 8 bits DecodeStrips takes each bit field as a whole pixel, so extra samples in between
    // would be read as pixels.
    if (grey && s->bits < 8 && s->samples != 1) s->direct = false;
    if (!s->direct) {
        char message[1024] = "";
        // Asked already here, so that an unsupported layout fails while the header is read and not
        // in the middle of decoding.
        if (!TIFFRGBAImageOK(s->tif, message))
            throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, std::string("TIFF: ") + message);
    }
    // The last four orientations stand the picture on its side.
    if (s->orientation >= ORIENTATION_LEFTTOP) SetSize(height, width, alpha);
    else SetSize(width, height, alpha);
}

void PLTIFFDecoder::DecodeImage(PLBmp* bmp)
{
    if (!state_ || !state_->tif) throw PLTextException(PL_ERRINTERNAL, "TIFF not opened");
    State* s = state_;
    // Sized by the stored width and height, which are the bitmap's swapped for the last four
    // orientations.
    if (s->orientation != ORIENTATION_TOPLEFT)
        s->stored.assign(static_cast<size_t>(s->width) * static_cast<size_t>(s->height), 0);
    if (s->direct) DecodeStrips(bmp);
    else DecodeRGBA(bmp);
    if (s->orientation != ORIENTATION_TOPLEFT) Orient(bmp);
}

// Gives the place for line y as stored in the file; both decoders write through it and need not
// know about the orientation.
DWORD* PLTIFFDecoder::StoredLine(PLBmp* bmp, int y)
{
    State* s = state_;
    if (s->orientation == ORIENTATION_TOPLEFT) return Line(bmp, y);
    return reinterpret_cast<DWORD*>(s->stored.data() + static_cast<size_t>(y) * s->width);
}

// Moves each stored pixel to its upright place. For a 3 x 2 picture stored as ORIENTATION_RIGHTTOP
// the bitmap is 2 x 3, and the first stored pixel goes to dx = 2 - 1 - 0 = 1, dy = 0, the top
// right corner.
void PLTIFFDecoder::Orient(PLBmp* bmp)
{
    State* s = state_;
    const int w = static_cast<int>(s->width), h = static_cast<int>(s->height);
    for (int y = 0; y < h; ++y) {
        const uint32_t* in = s->stored.data() + static_cast<size_t>(y) * s->width;
        for (int x = 0; x < w; ++x) {
            int dx = x, dy = y;
            switch (s->orientation) {
            case ORIENTATION_TOPRIGHT: dx = w - 1 - x; break;
            case ORIENTATION_BOTRIGHT: dx = w - 1 - x, dy = h - 1 - y; break;
            case ORIENTATION_BOTLEFT: dy = h - 1 - y; break;
            case ORIENTATION_LEFTTOP: dx = y, dy = x; break;
            case ORIENTATION_RIGHTTOP: dx = h - 1 - y, dy = x; break;
            case ORIENTATION_RIGHTBOT: dx = h - 1 - y, dy = w - 1 - x; break;
            case ORIENTATION_LEFTBOT: dx = y, dy = w - 1 - x; break;
            default: break;
            }
            Line(bmp, dy)[dx] = in[x];
        }
    }
    // Assigning an empty vector gives the memory back; clear() would keep it until Reset.
    s->stored = std::vector<uint32_t>();
}

void PLTIFFDecoder::DecodeStrips(PLBmp* bmp)
{
    State* s = state_;
    const int w = static_cast<int>(s->width), h = static_cast<int>(s->height);
    const tmsize_t lineSize = TIFFScanlineSize(s->tif);
    // Bytes that the loops below will touch in a line: ten 1-bit pixels need (10 + 7) / 8 = 2. A
    // shorter libtiff line is refused, as they index it without further checks.
    const size_t need = (static_cast<size_t>(w) * s->samples * s->bits + 7) / 8;
    if (lineSize <= 0 || static_cast<size_t>(lineSize) < need) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "TIFF: bad line size");
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));

    DWORD colours[256];
    // Zero for 16-bit samples, which are converted directly and need no table.
    const unsigned levels = s->bits <= 8 ? 1u << s->bits : 0;
    if (s->photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(s->tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
            throw PLTextException(PL_ERRFORMAT_UNKNOWN, "TIFF: palette missing");
        // libtiff's three maps hold one entry for each level, so nothing is read beyond that; the
        // rest of the table is filled with black.
        for (unsigned i = 0; i < 256; ++i)
            colours[i] = i < levels ? Pixel(TiffTo8(r[i]), TiffTo8(g[i]), TiffTo8(b[i])) : Pixel(0, 0, 0);
    } else if (levels) {
        for (unsigned i = 0; i < 256; ++i) {
            // Spreads the levels evenly over 0 to 255: with 2 bits, level 1 gives (255 + 1) / 3 =
            // 85 and level 3 gives 255.
            unsigned v = i < levels ? (i * 255u + (levels - 1) / 2) / (levels - 1) : 0;
            if (s->photometric == PHOTOMETRIC_MINISWHITE) v = 255 - v;
            colours[i] = Pixel(v, v, v);
        }
    }
    const bool alpha = HasAlpha();
    const bool associated = s->extraKind == EXTRASAMPLE_ASSOCALPHA;
    const int samples = s->samples;
    for (int y = 0; y < h; ++y) {
        // Lines are asked for from the top down, the order compressed strips can be decoded in
        // without starting over. A failure without any message from libtiff is reported as data
        // that ended.
        if (TIFFReadScanline(s->tif, line.data(), static_cast<uint32_t>(y), 0) < 0)
            throw PLTextException(s->error.empty() ? PL_ERREND_OF_FILE : PL_ERRFORMAT_UNKNOWN,
                                  s->error.empty() ? "TIFF: cannot read line" : s->error);
        DWORD* out = StoredLine(bmp, y);
        const uint8_t* p = line.data();
        auto sample = [&](int x, int i) -> unsigned {
            const size_t index = static_cast<size_t>(x) * samples + i;
            if (s->bits == 16) {
                uint16_t v;
                // Copied instead of cast because the byte buffer promises no alignment for 16-bit
                // access. libtiff has already put the samples into the machine's byte order.
                std::memcpy(&v, p + index * 2, 2);
                return TiffTo8(v);
            }
            return p[index];
        };
        if (s->bits < 8) {
            const int perByte = 8 / s->bits;
            const unsigned mask = (1u << s->bits) - 1;
            // The leftmost pixel sits in the highest bits: with 4 bits, pixel 2 is byte 1 shifted
            // by 4 and pixel 3 is byte 1 shifted by 0.
            for (int x = 0; x < w; ++x) out[x] = colours[(p[x / perByte] >> (8 - s->bits * (x % perByte + 1))) & mask];
            continue;
        }
        for (int x = 0; x < w; ++x) {
            unsigned r, g, b, a = 255;
            if (s->photometric == PHOTOMETRIC_PALETTE) {
                out[x] = colours[p[x]];
                continue;
            }
            if (s->photometric == PHOTOMETRIC_CIELAB) {
                // L* over the sample's range; a* and b* signed, in units of one.
                const size_t at = static_cast<size_t>(x) * samples;
                double l, ca, cb;
                if (s->bits == 16) {
                    uint16_t v[3];
                    std::memcpy(v, p + at * 2, sizeof v);
                    l = v[0] * 100.0 / 65535;
                    // 16-bit a* and b* are signed counts of 1/256, so -2560 means -10.
                    ca = static_cast<int16_t>(v[1]) / 256.0, cb = static_cast<int16_t>(v[2]) / 256.0;
                } else {
                    l = p[at] * 100.0 / 255, ca = static_cast<int8_t>(p[at + 1]), cb = static_cast<int8_t>(p[at + 2]);
                }
                const DWORD rgb = LabToRgb(l, ca, cb);
                a = alpha ? sample(x, 3) : 255;
                // LabToRgb returns an opaque pixel, so its top byte is cleared before the alpha is
                // put in.
                out[x] = (rgb & 0xFFFFFFu) | (static_cast<DWORD>(a) << 24);
                continue;
            }
            if (s->photometric == PHOTOMETRIC_RGB) {
                r = sample(x, 0), g = sample(x, 1), b = sample(x, 2);
                if (alpha) a = sample(x, 3);
            } else {
                // Grey of 8 and 16 bits is converted here sample by sample, without the table, so
                // white-is-zero pictures are inverted again at this point.
                r = g = b = sample(x, 0);
                if (s->photometric == PHOTOMETRIC_MINISWHITE) r = g = b = 255 - r;
                if (alpha) a = sample(x, 1);
            }
            // The bitmap takes colours not multiplied by alpha, so just associated alpha has to be
            // divided out.
            if (alpha && associated) r = Unpremultiply(r, a), g = Unpremultiply(g, a), b = Unpremultiply(b, a);
            out[x] = Pixel(r, g, b, a);
        }
    }
}

void PLTIFFDecoder::DecodeRGBA(PLBmp* bmp)
{
    State* s = state_;
    const int w = static_cast<int>(s->width), h = static_cast<int>(s->height);
    std::vector<uint32_t> raster(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Asked for in the file's own order (libtiff pairs each of the last four orientations
    // with one of the first four and only flips); Orient turns it afterwards.
    static const uint16_t kStoredOrder[] = {ORIENTATION_TOPLEFT, ORIENTATION_TOPRIGHT, ORIENTATION_BOTRIGHT,
                                            ORIENTATION_BOTLEFT};
    // Orientation 6 asks for entry (6 - 1) % 4 = 1, ORIENTATION_TOPRIGHT. The final 1 makes
    // libtiff stop at the first error, so a damaged picture fails instead of coming out in part.
    if (!TIFFReadRGBAImageOriented(s->tif, static_cast<uint32_t>(w), static_cast<uint32_t>(h), raster.data(),
                                   kStoredOrder[(s->orientation - 1) % 4], 1))
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, s->error.empty() ? "TIFF: cannot read picture" : s->error);
    // The RGBA reader hands out colours multiplied by alpha.
    const bool alpha = HasAlpha();
    for (int y = 0; y < h; ++y) {
        DWORD* out = StoredLine(bmp, y);
        const uint32_t* p = raster.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            // libtiff packs red in the lowest byte, the reverse of the bitmap's order, so the
            // raster cannot be copied over and each pixel is rebuilt.
            const unsigned r = TIFFGetR(p[x]), g = TIFFGetG(p[x]), b = TIFFGetB(p[x]);
            const unsigned a = alpha ? TIFFGetA(p[x]) : 255;
            out[x] = alpha ? Pixel(Unpremultiply(r, a), Unpremultiply(g, a), Unpremultiply(b, a), a) : Pixel(r, g, b);
        }
    }
}
