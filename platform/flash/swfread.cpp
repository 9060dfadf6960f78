// Reading SWF files: decompression, the bit-level reader and the tags the player plays.
#include "platform/flash/swf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <sys/mman.h>

#include <jpeglib.h>
#include <lzma.h>
#include <zlib.h>

#include "platform/flash/swfsound.h"
#include "platform/flash/swfvideo.h"
#include "platform/picture/planydec.h"
#include "platform/picture/plbudget.h"
#include "platform/picture/plexcept.h"
#include "platform/picture/plgifdec.h"
#include "platform/picture/plpngdec.h"
#include "platform/text/codepage.h"

namespace flash {

// The product applies m first and this matrix second: a point goes through m, then its result
// through this one. With this a scale by 2 (a = d = 2) and m a move by tx = 10, r.tx is 2 * 10 + 0
// = 20, so the move is scaled too. Swapping the operands gives 10 instead.
SwfMatrix SwfMatrix::operator*(const SwfMatrix& m) const
{
    SwfMatrix r;
    r.a = a * m.a + c * m.b;
    r.b = b * m.a + d * m.b;
    r.c = a * m.c + c * m.d;
    r.d = b * m.c + d * m.d;
    r.tx = a * m.tx + c * m.ty + tx;
    r.ty = b * m.tx + d * m.ty + ty;
    return r;
}

namespace {
// One colour channel through a multiplier and an offset. The product is rounded down before the
// offset is added, and the sum is clamped to 0..255, so the caller can shift the result into its
// byte without spilling into a neighbour. For v = 255, mult = 0.5 and add = 10: floor(127.5) =
// 127, then 137.
int Channel(int v, double mult, int add)
{
    double r = std::floor(v * mult) + add;
    return r < 0 ? 0 : r > 255 ? 255 : static_cast<int>(r);
}
}  // namespace

// The four channels are treated separately and the colours are straight, not multiplied by alpha:
// a change of alpha leaves red, green and blue as they were.
uint32_t SwfCxForm::Apply(uint32_t argb) const
{
    int a = Channel(argb >> 24, am, aa), r = Channel((argb >> 16) & 0xFF, rm, ra);
    int g = Channel((argb >> 8) & 0xFF, gm, ga), b = Channel(argb & 0xFF, bm, ba);
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// Joins two transforms so that in is applied first and this one to its result. The inner offset
// therefore passes through the outer multiplier: an inner ra of 100 under an outer rm of 0.5 and
// ra of 10 gives 100 * 0.5 + 10 = 60. The joined transform does not clamp or round between the two
// steps as two calls of Apply would, so the colours of the two ways can differ.
SwfCxForm SwfCxForm::operator*(const SwfCxForm& in) const
{
    SwfCxForm r;
    r.rm = rm * in.rm, r.gm = gm * in.gm, r.bm = bm * in.bm, r.am = am * in.am;
    // The bound of 4096 either way keeps the offsets of a long chain of nested transforms within
    // what the cast to int can hold. It lies far outside 0..255, so an ordinary multiplier in an
    // outer transform can still bring a large offset back into range.
    auto add = [](double outerMult, int innerAdd, int outerAdd) {
        double v = innerAdd * outerMult + outerAdd;
        return static_cast<int>(std::max(-4096.0, std::min(4096.0, v)));
    };
    r.ra = add(rm, in.ra, ra), r.ga = add(gm, in.ga, ga), r.ba = add(bm, in.ba, ba), r.aa = add(am, in.aa, aa);
    return r;
}

namespace {

// The plain blend from a (t = 0) to b (t = 1). Nothing clamps t here, so a t outside 0..1 runs
// past the ends.
double Mix(double a, double b, double t) { return a + (b - a) * t; }

// The whole-number blend rounds to the nearest value, halves away from zero: 10 and 15 at 0.5 give
// 12.5, so 13. The difference is taken in double because b - a of two far apart 32-bit values
// would overflow as integers.
int32_t Mix(int32_t a, int32_t b, double t) { return static_cast<int32_t>(std::lround(a + (double(b) - a) * t)); }

// Blends alpha, red, green and blue byte by byte. It relies on t being within 0..1: a channel
// outside 0..255 would run into the bits of the next one. 0x00 and 0xFF at 0.5 give 127.5, rounded
// to 0x80.
uint32_t MixColour(uint32_t a, uint32_t b, double t)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) out |= uint32_t(Mix(int32_t((a >> s) & 0xFF), int32_t((b >> s) & 0xFF), t)) << s;
    return out;
}

// The matrices are blended number by number, not as angles and scales. Between a = d = 1 and a = d
// = -1, a half turn, the middle is therefore a = d = 0, a fill squeezed to a point, and not a
// quarter turn.
SwfMatrix MixMatrix(const SwfMatrix& a, const SwfMatrix& b, double t)
{
    SwfMatrix m;
    m.a = Mix(a.a, b.a, t), m.b = Mix(a.b, b.b, t), m.c = Mix(a.c, b.c, t), m.d = Mix(a.d, b.d, t);
    m.tx = Mix(a.tx, b.tx, t), m.ty = Mix(a.ty, b.ty, t);
    return m;
}

// Starts as a copy of a, so what is not blended (the kind, the bitmap id, the spread) is that of
// the start. Both ends must be of one kind with as many stops; ReadMorphFill builds them so, and
// the loop's second bound covers lists of other lengths by leaving the surplus stops of a
// unblended.
FillStyle MixFill(const FillStyle& a, const FillStyle& b, double t)
{
    FillStyle f = a;
    f.argb = MixColour(a.argb, b.argb, t);
    f.matrix = MixMatrix(a.matrix, b.matrix, t);
    for (size_t i = 0; i < f.stops.size() && i < b.stops.size(); ++i) {
        f.stops[i].ratio = static_cast<uint8_t>(Mix(a.stops[i].ratio, b.stops[i].ratio, t));
        f.stops[i].argb = MixColour(a.stops[i].argb, b.stops[i].argb, t);
    }
    return f;
}

}  // namespace

// The shape at t between the start (0) and the end (1). Styles and edges are paired by their place
// in the lists, which works because DefineMorphShape reads the styles of both ends side by side
// and refuses a morph whose ends have different numbers of edges.
Shape MorphShape::At(double t) const
{
    // Copying the start carries over what the loops below leave alone. Above all the edges keep
    // the start's fill0, fill1 and line numbers; the end's edges lend their points and nothing
    // else.
    Shape s = start;
    for (size_t i = 0; i < s.fills.size() && i < end.fills.size(); ++i) s.fills[i] = MixFill(start.fills[i], end.fills[i], t);
    for (size_t i = 0; i < s.lines.size() && i < end.lines.size(); ++i) {
        LineStyle& l = s.lines[i];
        const LineStyle& e = end.lines[i];
        l.width = static_cast<uint16_t>(Mix(start.lines[i].width, e.width, t));
        l.argb = MixColour(start.lines[i].argb, e.argb, t);
        if (l.hasFill) l.fill = MixFill(start.lines[i].fill, e.fill, t);
    }
    for (size_t i = 0; i < s.edges.size() && i < end.edges.size(); ++i) {
        ShapeEdge& a = s.edges[i];
        // A copy, since the end's edge may be turned into a curve below and At must leave the
        // morph as it is for the next t.
        ShapeEdge b = end.edges[i];
        // A straight edge against a curved one is the curve with its control point midway.
        if (a.curve != b.curve) {
            // The straight one of the two gets a new control point. ReadRecords leaves a straight
            // edge's control point on its end point, which would pull the blended curve to one
            // side; the middle bends nothing. A line from (0, 0) to (100, 0) gets (50, 0).
            ShapeEdge& line = a.curve ? b : a;
            line.cx = Mix(line.x0, line.x1, 0.5), line.cy = Mix(line.y0, line.y1, 0.5);
            a.curve = true;
        }
        a.x0 = Mix(a.x0, b.x0, t), a.y0 = Mix(a.y0, b.y0, t);
        a.cx = Mix(a.cx, b.cx, t), a.cy = Mix(a.cy, b.cy, t);
        a.x1 = Mix(a.x1, b.x1, t), a.y1 = Mix(a.y1, b.y1, t);
    }
    return s;
}

// Finds the frame a script or a link names: the index of the first frame with that label, counted
// from 0, or -1 when there is none. Letters A to Z match in either case and other bytes must be
// equal. Frames without a label are passed over, so an empty name finds nothing.
int Timeline::FrameOfLabel(const std::string& label) const
{
    auto lower = [](std::string s) {
        for (auto& ch : s)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        return s;
    };
    std::string want = lower(label);
    for (size_t i = 0; i < frames.size(); ++i)
        if (!frames[i].label.empty() && lower(frames[i].label) == want) return static_cast<int>(i);
    return -1;
}

namespace {

// The error for data that cannot be read on. Thrown from a tag it ends the reading of the movie:
// MovieReading::Advance catches it and keeps its text as the reason. Two places catch it earlier
// and carry on with what they have, the alpha plane in DefineJpeg and the clip actions in Place23.
struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bytes and bit fields of one tag or header, every read checked against the end.
class Reader {
public:
    // The bytes are borrowed, not copied, so they must outlive the reader and whatever pointer
    // Here gave.
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    // The whole bytes not yet begun. pos_ does not pass n_, since each read goes through Need or a
    // search bounded by this value, and so the subtraction cannot wrap. A byte from which some
    // bits were taken counts as read.
    size_t Left() const { return n_ - pos_; }
    size_t Pos() const { return pos_; }
    const uint8_t* Here() const { return p_ + pos_; }
    // Drops the unread bits of the current byte. The position stays put, because UB moves pos_
    // past a byte as soon as it takes the first bit from it.
    void Align() { bits_ = 0; }
    // Compares with what is left instead of adding k to the position: a length near the top of
    // size_t would wrap in the sum and pass.
    void Need(size_t k) const
    {
        if (k > Left()) throw Bad("truncated");
    }
    uint8_t U8()
    {
        Align();
        Need(1);
        return p_[pos_++];
    }
    // Two bytes, the low one first: 34 12 in the file is 0x1234. Like the other byte reads it
    // begins at a byte boundary, dropping bits left over from a bit field.
    uint16_t U16()
    {
        Align();
        Need(2);
        uint16_t v = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t U32()
    {
        // The low half is read in a statement of its own. In one expression the compiler could
        // call the two U16 in either order.
        uint32_t lo = U16();
        return lo | (uint32_t(U16()) << 16);
    }
    void Skip(size_t k)
    {
        Align();
        Need(k);
        pos_ += k;
    }
    // An unsigned field of count bits, most significant bit first, running across bytes without
    // alignment. From the byte 0xA5 (10100101) UB(3) gives 101, which is 5, and UB(5) then gives
    // 00101, also 5. A width of 0 reads nothing and gives 0, which fields with a stored width rely
    // on.
    uint32_t UB(unsigned count)
    {
        if (count > 32) throw Bad("bit field too wide");
        uint32_t v = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (bits_ == 0) {
                Need(1);
                cur_ = p_[pos_++];
                bits_ = 8;
            }
            --bits_;
            v = (v << 1) | ((cur_ >> bits_) & 1u);
        }
        return v;
    }
    // A signed field: when its top bit is set, the bits above it are filled with ones. SB(3) of
    // 110 reads 6, finds bit 2 set and gives -2. A full 32 bits needs no filling and is kept out
    // of the shift, which is undefined for a shift by 32.
    int32_t SB(unsigned count)
    {
        if (count == 0) return 0;
        uint32_t v = UB(count);
        if (count < 32 && (v & (1u << (count - 1)))) v |= ~((1u << count) - 1);
        return static_cast<int32_t>(v);
    }
    // A signed number with 16 bits of fraction: a field of 0x18000 is 98304 / 65536 = 1.5.
    double FB(unsigned count) { return SB(count) / 65536.0; }
    // The search for the closing zero stops at the end of the data, and a string without one is an
    // error. The zero is read over but not returned, so the next read starts behind it.
    std::string String()
    {
        Align();
        const void* end = std::memchr(p_ + pos_, 0, Left());
        if (!end) throw Bad("unterminated string");
        std::string s(reinterpret_cast<const char*>(p_ + pos_), static_cast<const uint8_t*>(end) - (p_ + pos_));
        pos_ += s.size() + 1;
        return s;
    }
    // A string after its length byte; a terminating zero, when counted, is dropped.
    std::string CountedString()
    {
        size_t n = U8();
        Need(n);
        std::string s(reinterpret_cast<const char*>(p_ + pos_), n);
        pos_ += n;
        if (!s.empty() && s.back() == '\0') s.pop_back();
        return s;
    }
    // Three bytes in the order red, green, blue, made opaque: 10 20 30 in hexadecimal gives
    // 0xFF102030. The separate declarations fix the order of the reads; calls inside the return
    // expression could run in any order. Rgba and Rect depend on the same.
    uint32_t Rgb()
    {
        uint32_t r = U8(), g = U8(), b = U8();
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    // The file has alpha as the last byte, the result has it at the top.
    uint32_t Rgba()
    {
        uint32_t r = U8(), g = U8(), b = U8(), a = U8();
        return (a << 24) | (r << 16) | (g << 8) | b;
    }
    // Five bits give the width of the four fields after them, which come as xmin, xmax, ymin, ymax
    // in twips, 20 to a pixel. A width of 0 gives a rectangle of zeros. The bits left in the last
    // byte are dropped, as the next item starts on a whole byte.
    SwfRect Rect()
    {
        Align();
        unsigned n = UB(5);
        SwfRect r;
        r.xmin = SB(n), r.xmax = SB(n), r.ymin = SB(n), r.ymax = SB(n);
        Align();
        return r;
    }
    // Scale and skew are there when the bit before them is set, and otherwise keep the values a
    // new SwfMatrix starts with. The move has no such bit: its width is always read, and a width
    // of 0 means no move. Each pair has a width of its own.
    SwfMatrix Matrix()
    {
        Align();
        SwfMatrix m;
        if (UB(1)) {
            unsigned n = UB(5);
            m.a = FB(n), m.d = FB(n);
        }
        if (UB(1)) {
            unsigned n = UB(5);
            m.b = FB(n), m.c = FB(n);
        }
        unsigned n = UB(5);
        m.tx = SB(n), m.ty = SB(n);
        Align();
        return m;
    }
    // The bit for the offsets comes before the bit for the multipliers, but the multipliers come
    // first in the data, so the two blocks below must stay in this order. Multipliers have 8 bits
    // of fraction: 256 is 1.0 and 128 is 0.5. Without alpha in the data, its two values stay those
    // of a new SwfCxForm.
    SwfCxForm CxForm(bool alpha)
    {
        Align();
        bool hasAdd = UB(1), hasMult = UB(1);
        unsigned n = UB(4);
        SwfCxForm c;
        if (hasMult) {
            c.rm = SB(n) / 256.0, c.gm = SB(n) / 256.0, c.bm = SB(n) / 256.0;
            if (alpha) c.am = SB(n) / 256.0;
        }
        if (hasAdd) {
            c.ra = SB(n), c.ga = SB(n), c.ba = SB(n);
            if (alpha) c.aa = SB(n);
        }
        Align();
        return c;
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    // The byte bits are being taken from; pos_ already stands behind it.
    uint8_t cur_ = 0;
    // How many low bits of cur_ are still to be given out; 0 makes the next UB fetch a byte.
    unsigned bits_ = 0;
};

// At most limit bytes; more is an error when strict, else dropped.
std::vector<uint8_t> Inflate(const uint8_t* data, size_t size, size_t limit, bool strict = true)
{
    // Unpacks in pieces of 16 KB and compares with the limit before a piece is added, so out does
    // not outgrow the limit. Empty or cut data gives what could be unpacked, perhaps nothing;
    // damaged data throws in both modes.
    std::vector<uint8_t> out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw Bad("zlib failed");
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
    uint8_t buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        size_t got = sizeof buf - z.avail_out;
        if (out.size() + got > limit) {
            inflateEnd(&z);
            if (strict) throw Bad("inflated data too long");
            // Takes as much of this piece as fits. The difference cannot wrap, since earlier
            // rounds kept out.size() at or below the limit.
            out.insert(out.end(), buf, buf + (limit - out.size()));
            return out;
        }
        out.insert(out.end(), buf, buf + got);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // truncated stream: keep what came
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw Bad("bad zlib data");
    return out;
}

// A zlib stream read a piece at a time, so that a large plane is never held whole.
class Inflater {
public:
    // The packed bytes are read from where they stand, so they must outlive the object.
    Inflater(const uint8_t* data, size_t size)
    {
        if (inflateInit(&z_) != Z_OK) throw Bad("zlib failed");
        z_.next_in = const_cast<uint8_t*>(data);
        z_.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
    }
    ~Inflater() { inflateEnd(&z_); }
    // zlib keeps its state behind a pointer in z_; with a copy, both destructors would release the
    // same state.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Fills out with n bytes; fewer when the stream ends or is cut short, and damaged data
    // is an error.
    size_t Read(uint8_t* out, size_t n)
    {
        // rc_ is kept from call to call. Once the stream has ended or run dry, later calls skip
        // the loop and return 0, so a caller detects a short stream by comparing the result with
        // n, as DefineBitsLossless does for its table and rows.
        size_t got = 0;
        while (got < n && rc_ == Z_OK) {
            const size_t want = std::min<size_t>(n - got, UINT32_MAX);
            z_.next_out = out + got;
            z_.avail_out = static_cast<uInt>(want);
            rc_ = inflate(&z_, Z_NO_FLUSH);
            got += want - z_.avail_out;
            if (rc_ == Z_BUF_ERROR) break;  // truncated stream: keep what came
        }
        if (rc_ != Z_OK && rc_ != Z_STREAM_END && rc_ != Z_BUF_ERROR) throw Bad("bad zlib data");
        return got;
    }

private:
    z_stream z_{};
    int rc_ = Z_OK;
};

// Room for n values, asked of the system in large pages when it is large: touching a fresh
// page a few kilobytes at a time is what decoding a large picture spends most on.
template <typename T>
void ReserveLarge(std::vector<T>& v, size_t n)
{
    // The advice is about addresses, so the memory has to be there first; and it must come before
    // the values are written, since a page is made when it is first touched. Callers therefore
    // call this ahead of resize.
    v.reserve(n);
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    // The start is rounded up and the end down to 2 MB, so the advice covers whole large pages
    // inside the vector's own memory and leaves its neighbours alone. A vector too small to
    // contain such a page has to at or below from, and nothing is asked. The result of madvise is
    // ignored: without large pages the picture decodes all the same.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(v.data()) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(v.data()) + n * sizeof(T)) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// libjpeg reports fatal errors through error_exit, which must not return.
struct JpegError {
    // Must stay the first member: libjpeg knows just this part, and JpegFail casts its address
    // back to the whole JpegError to find the jump buffer.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Leaves libjpeg by jumping back to the setjmp in DecodeJpeg, which then sees 1 instead of 0 and
// gives the picture up as damaged. No C++ destructor runs for the frames jumped over, which here
// are those of the C library.
void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Takes the place of libjpeg's own handler so that warnings and traces of flawed files are not
// printed. Such warnings do not stop the decoding.
void JpegQuiet(j_common_ptr, int) {}

// How a picture of a movie's bitmap tags came out.
enum class Decoded { Done, Damaged, Refused };

// Hears a picture's size and the memory its decoder needs beside the pixels once its header
// is read, before anything of that size is made; false refuses the picture.
using PictureKeeper = std::function<bool(int width, int height, long long working)>;

// What libjpeg makes beside the whole-image buffers counted as working memory: row buffers
// of a picture 4096 wide and its own tables.
constexpr long long kJpegRowBytes = 4ll << 20;

// Decodes a JPEG stream into opaque pixels of the size its frame header gives libjpeg; the
// whole-image coefficients of a progressive picture are its working memory, and libjpeg
// is held to them.
Decoded DecodeJpeg(const std::vector<uint8_t>& data, const PictureKeeper& keep, Bitmap* out)
{
    if (data.size() < 4) return Decoded::Damaged;
    jpeg_decompress_struct info;
    JpegError err;
    // The library's defaults are filled in first and the two handlers put over them; the other way
    // round they would be lost. It all comes before jpeg_create_decompress, which can itself
    // report a fatal error.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    // Declared ahead of setjmp: a jump back then does not cross its declaration, and its memory is
    // released when the function returns.
    std::vector<uint8_t> row;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return Decoded::Damaged;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        static_cast<size_t>(info.image_width) * info.image_height > kMaxBitmapPixels || info.image_width == 0 ||
        info.image_height == 0) {
        jpeg_destroy_decompress(&info);
        return Decoded::Damaged;
    }
    // With this output each pixel is three bytes, red, green, blue, which the copying loop below
    // counts on. A colour space libjpeg cannot turn into RGB ends in JpegFail.
    info.out_color_space = JCS_RGB;
    // Works out the output size without starting the decoder, so keep can be asked before the
    // large buffers are made.
    jpeg_calc_output_dimensions(&info);
    long long working = 0;
    // A picture in several scans has its coefficients held whole until the last scan is in; one
    // with a single scan is decoded row by row and needs no such buffer.
    if (jpeg_has_multiple_scans(&info)) {
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& comp = info.comp_info[c];
            // The blocks are rounded up to a whole number of sampling groups, as libjpeg lays them
            // out: 5 blocks at a factor of 2 become (5 + 1) / 2 * 2 = 6. Each block has 64
            // coefficients of two bytes, so a component of 6 by 4 blocks adds 24 * 128 = 3072
            // bytes.
            const long long wide = (comp.width_in_blocks + comp.h_samp_factor - 1) / comp.h_samp_factor * comp.h_samp_factor;
            const long long high = (comp.height_in_blocks + comp.v_samp_factor - 1) / comp.v_samp_factor * comp.v_samp_factor;
            working += wide * high * DCTSIZE2 * static_cast<long long>(sizeof(JCOEF));
        }
    }
    const auto width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
    if (keep && !keep(width, height, working)) {
        jpeg_destroy_decompress(&info);
        return Decoded::Refused;
    }
    // Whole-image buffers beyond what was counted fail the decode instead of being made.
    info.mem->max_memory_to_use = static_cast<long>(working + kJpegRowBytes);
    jpeg_start_decompress(&info);
    // The share was taken and the pixels are laid out for the size told to keep; a decoder that
    // comes up with another size now is not followed.
    if (static_cast<int>(info.output_width) != width || static_cast<int>(info.output_height) != height) {
        jpeg_destroy_decompress(&info);
        return Decoded::Damaged;
    }
    out->width = width;
    out->height = height;
    out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0xFF000000u);
    row.resize(static_cast<size_t>(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        // Taken before the read, which moves output_scanline on to the next line.
        const size_t y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        uint32_t* line = out->pixels.data() + y * out->width;
        for (int x = 0; x < out->width; ++x) {
            const uint8_t* p = row.data() + x * info.output_components;
            line[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Decoded::Done;
}

// The pixels of the kit's bitmap, top line first as a movie's bitmaps keep them.
void CopyKitBitmap(PLBmp& bmp, Bitmap* out)
{
    out->width = bmp.GetWidth(), out->height = bmp.GetHeight();
    out->pixels.resize(static_cast<size_t>(out->width) * out->height);
    // The kit keeps the bottom line first.
    for (int y = 0; y < out->height; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(bmp.GetLineArray()[out->height - 1 - y]);
        for (int x = 0; x < out->width; ++x)
            out->pixels[static_cast<size_t>(y) * out->width + x] = bmp.HasAlpha() ? line[x] : line[x] | 0xFF000000u;
    }
}

// PNG or GIF data in a JPEG tag, through the picture kit; its bitmap is copied out, so it
// is the working memory.
Decoded DecodePicture(const uint8_t* data, size_t size, bool png, const PictureKeeper& keep, Bitmap* out)
{
    std::unique_ptr<PLPicDecoder> decoder;
    if (png) decoder = std::make_unique<PLPNGDecoder>();
    else decoder = std::make_unique<PLGIFDecoder>();
    try {
        // The source is held by a unique_ptr while it is opened, so an exception there frees it;
        // release then hands it to the decoder.
        auto source = std::make_unique<PLMemSource>();
        source->Open(data, static_cast<int>(size), "movie");
        decoder->Open(source.release());
        const int width = decoder->GetWidth(), height = decoder->GetHeight();
        // Checked from the header, before MakeBmp asks for memory of that size.
        if (static_cast<size_t>(width) * height > kMaxBitmapPixels) {
            decoder->Close();
            return Decoded::Damaged;
        }
        // Four bytes a pixel for the kit's bitmap, which stands beside the movie's copy until this
        // function returns: 100 by 50 pixels are announced as 20000 bytes of working memory.
        if (keep && !keep(width, height, static_cast<long long>(width) * height * 4)) {
            decoder->Close();
            return Decoded::Refused;
        }
        PLBmp bmp;
        decoder->MakeBmp(&bmp, 32);
        decoder->Close();
        CopyKitBitmap(bmp, out);
        return Decoded::Done;
    } catch (const PLTextException&) {
        decoder->Close();
        return Decoded::Damaged;
    }
}

// JPEG data of a movie: leading end-of-image, start-of-image pairs (written by old tools)
// and an empty block of tables before the image (start, end) dropped; tables, when given,
// put before the image's own markers.
std::vector<uint8_t> JpegStream(const uint8_t* p, size_t n, const std::vector<uint8_t>* tables)
{
    // Moves the start and shortens the length in place, and repeats, since the pairs can follow
    // one another. Both cases drop four bytes. FF D9 FF D8 FF D8 loses its first four and leaves
    // one start marker; in FF D8 FF D9 FF D8 the empty block goes and the start marker after it
    // stays, which is why that case looks at six bytes.
    auto strip = [](const uint8_t*& q, size_t& k) {
        for (;;) {
            if (k >= 4 && q[0] == 0xFF && q[1] == 0xD9 && q[2] == 0xFF && q[3] == 0xD8) {
                q += 4, k -= 4;
            } else if (k >= 6 && q[0] == 0xFF && q[1] == 0xD8 && q[2] == 0xFF && q[3] == 0xD9 && q[4] == 0xFF &&
                       q[5] == 0xD8) {
                q += 4, k -= 4;
            } else {
                break;
            }
        }
    };
    strip(p, n);
    std::vector<uint8_t> out;
    if (tables && tables->size() >= 4) {
        const uint8_t* t = tables->data();
        size_t tn = tables->size();
        strip(t, tn);
        // The tables without their end marker, the image without its start marker.
        if (tn >= 2 && t[tn - 2] == 0xFF && t[tn - 1] == 0xD9) tn -= 2;
        out.assign(t, t + tn);
        if (n >= 2 && p[0] == 0xFF && p[1] == 0xD8) p += 2, n -= 2;
    }
    out.insert(out.end(), p, p + n);
    return out;
}

// One movie's reading: ReadTimeline is the way in, cuts the data into tags and hands each to its
// method. Characters land in movie.characters, what happens in a frame in that frame's tags. The
// counters run over the whole movie and are compared with the limits as data comes in, so many
// small tags cannot add up to more than one large one may. The movie and the budget are referred
// to, not owned, and must outlive it.
struct Parser {
    Parser(Movie& m, const std::shared_ptr<PLPictureBudget>& b) : movie(m), budget(b) {}
    Movie& movie;
    const std::shared_ptr<PLPictureBudget>& budget;
    // The last tables tag read so far. DefineJpeg puts them before images of version 1; later
    // versions bring their own.
    std::vector<uint8_t> jpegTables;
    size_t edges = 0;  // of all shapes so far
    size_t styles = 0;  // fill and line styles of all shapes so far
    // Glyph outlines of all fonts, and glyphs set in all texts; each has its own limit.
    size_t glyphShapes = 0, textGlyphs = 0;
    size_t videoFrames = 0;  // of all streams so far
    size_t bitmapPixels = 0;  // of all bitmaps so far
    std::set<uint16_t> freed;  // ids whose character the main timeline let go
    // Points at a local of ReadTimeline while the main timeline is read and is null otherwise.
    // Define adds its Redefine tag there.
    Frame* current = nullptr;  // the main timeline's frame being read
    bool backgroundRead = false;
    // Names accepted from all import tags together.
    size_t importedNames = 0;

    // Tallies something left out while the reading goes on. It is the mild counterpart of throwing
    // Bad, which ends the whole movie unless it is caught on the way.
    void Skipped(const char* what) { ++movie.skipped[what]; }

    // Reads one fill in the order of the file; colours have alpha from shape version 3 on. An
    // unknown kind has to be an error: its length is not known, so the styles and edges behind it
    // could not be found.
    FillStyle ReadFill(Reader& r, int shapeVersion)
    {
        FillStyle f;
        f.kind = r.U8();
        switch (f.kind) {
        case FillStyle::Solid:
            f.argb = shapeVersion >= 3 ? r.Rgba() : r.Rgb();
            break;
        case FillStyle::Linear:
        case FillStyle::Radial:
        case FillStyle::Focal: {
            f.matrix = r.Matrix();
            unsigned count = GradientFlags(r.U8(), f);
            if (count == 0) throw Bad("gradient without colours");
            for (unsigned i = 0; i < count; ++i) {
                GradientStop s;
                s.ratio = r.U8();
                s.argb = shapeVersion >= 3 ? r.Rgba() : r.Rgb();
                f.stops.push_back(s);
            }
            // A signed number with 8 bits of fraction, hence the cast before the division: 0x0080
            // is 0.5 and 0xFF80 is -0.5. The bounds keep the focal point within the gradient's
            // circle.
            if (f.kind == FillStyle::Focal) f.focal = std::max(-1.0, std::min(1.0, int16_t(r.U16()) / 256.0));
            break;
        }
        case FillStyle::RepeatingBitmap:
        case FillStyle::ClippedBitmap:
        case FillStyle::RepeatingBitmapHard:
        case FillStyle::ClippedBitmapHard:
            f.bitmapId = r.U16();
            f.matrix = r.Matrix();
            break;
        default:
            throw Bad("unknown fill style");
        }
        return f;
    }

    // Spread and interpolation from the top bits of a gradient's count byte; the count.
    static unsigned GradientFlags(unsigned flags, FillStyle& f)
    {
        // From the top, two bits of spread, two of interpolation and four of count. 0x52 (01 01
        // 0010) means spread 1, linear light and 2 stops. Spread 3 has no meaning of its own and
        // is taken as 0, and an interpolation other than 1 as the ordinary one.
        f.spread = static_cast<uint8_t>((flags >> 6) & 3);
        if (f.spread == 3) f.spread = 0;
        f.linearRgb = ((flags >> 4) & 3) == 1;
        return flags & 15;
    }

    // Caps, join, scaling and whether a fill follows, of the later line styles; the miter limit.
    static void ReadLineFlags(Reader& r, LineStyle& l)
    {
        // The fields make 16 bits in the order of the file, so each has to be read even when its
        // value is dropped. The miter limit, with 8 bits of fraction, follows for join 2 and for
        // no other.
        l.startCap = static_cast<uint8_t>(r.UB(2));
        l.join = static_cast<uint8_t>(r.UB(2));
        l.hasFill = r.UB(1);
        l.noHScale = r.UB(1);
        l.noVScale = r.UB(1);
        r.UB(7);  // hinting, reserved, no-close
        l.endCap = static_cast<uint8_t>(r.UB(2));
        if (l.startCap > 2 || l.endCap > 2 || l.join > 2) throw Bad("bad line style");
        if (l.join == 2) l.miterLimit = r.U16() / 256.0;
    }

    // A morph fill style: the same kind at both ends, each end's values.
    void ReadMorphFill(Reader& r, FillStyle& a, FillStyle& b)
    {
        // The values of the two ends are interleaved: both matrices first, then for each stop the
        // start's ratio and colour followed by the end's. Colours have alpha in both versions.
        // Each round adds a stop to a and to b, so the lists stay equally long and MixFill can
        // pair them by index.
        a.kind = b.kind = r.U8();
        switch (a.kind) {
        case FillStyle::Solid:
            a.argb = r.Rgba(), b.argb = r.Rgba();
            break;
        case FillStyle::Linear:
        case FillStyle::Radial:
        case FillStyle::Focal: {
            a.matrix = r.Matrix(), b.matrix = r.Matrix();
            unsigned count = GradientFlags(r.U8(), a);
            b.spread = a.spread, b.linearRgb = a.linearRgb;
            if (count == 0) throw Bad("bad morph gradient");
            for (unsigned i = 0; i < count; ++i) {
                GradientStop s, e;
                s.ratio = r.U8(), s.argb = r.Rgba();
                e.ratio = r.U8(), e.argb = r.Rgba();
                a.stops.push_back(s), b.stops.push_back(e);
            }
            break;
        }
        case FillStyle::RepeatingBitmap:
        case FillStyle::ClippedBitmap:
        case FillStyle::RepeatingBitmapHard:
        case FillStyle::ClippedBitmapHard:
            a.bitmapId = b.bitmapId = r.U16();
            a.matrix = r.Matrix(), b.matrix = r.Matrix();
            break;
        default:
            throw Bad("unknown fill style");
        }
    }

    // Reads the styles of both ends together, then the start's edges, then the end's from the
    // offset given in the tag. The morph is defined only when the edges pair up; otherwise it is
    // counted and left out, and the movie goes on.
    void DefineMorphShape(Reader& r, int version)
    {
        uint16_t id = r.U16();
        auto morph = std::make_shared<MorphShape>();
        morph->start.bounds = r.Rect();
        morph->end.bounds = r.Rect();
        if (version == 2) r.Rect(), r.Rect(), r.U8();  // edge bounds, stroke flags
        size_t offset = r.U32();
        // The offset counts from just behind its own field, so the place is fixed now, before
        // further reads move the position. With the field ending at 30 and an offset of 40, the
        // end's edges start at 70.
        size_t endAt = r.Pos() + offset;
        if (offset > r.Left()) throw Bad("morph end edges beyond the tag");
        size_t count = r.U8();
        if (count == 0xFF) count = r.U16();
        if (count > kMaxStylesPerShape) throw Bad("too many styles");
        // Styles are kept as they are read: a count alone makes none.
        for (size_t i = 0; i < count; ++i) {
            FillStyle a, b;
            ReadMorphFill(r, a, b);
            morph->start.fills.push_back(std::move(a)), morph->end.fills.push_back(std::move(b));
        }
        count = r.U8();
        if (count == 0xFF) count = r.U16();
        if (count > kMaxStylesPerShape) throw Bad("too many styles");
        for (size_t i = 0; i < count; ++i) {
            // The references point into two different vectors and are used up before the next
            // round: another emplace_back on the same vector may move its elements.
            LineStyle& a = morph->start.lines.emplace_back();
            LineStyle& b = morph->end.lines.emplace_back();
            a.width = r.U16(), b.width = r.U16();
            if (version == 2) {
                ReadLineFlags(r, a);
                // The tag gives these flags once for both ends, so the end takes the start's.
                b.startCap = a.startCap, b.endCap = a.endCap, b.join = a.join, b.miterLimit = a.miterLimit;
                b.noHScale = a.noHScale, b.noVScale = a.noVScale;
                b.hasFill = a.hasFill;
            }
            if (a.hasFill) {
                ReadMorphFill(r, a.fill, b.fill);
                // A line drawn with a fill still gets one plain colour at each end: the first
                // stop's for a gradient, the fill's own colour otherwise.
                auto first = [](const FillStyle& f) { return f.stops.empty() ? f.argb : f.stops.front().argb; };
                a.argb = first(a.fill), b.argb = first(b.fill);
            } else {
                a.argb = r.Rgba(), b.argb = r.Rgba();
            }
        }
        // Read as version 1, which forbids new styles among the records: those of a morph come
        // paired before the edges, and a list added to one end would have no partner.
        ReadRecords(r, 1, morph->start, 0, 0);
        if (endAt < r.Pos()) throw Bad("morph end edges overlap the start");
        r.Skip(endAt - r.Pos());
        // A tag without data for the end leaves it without edges, and the comparison below then
        // drops the morph unless the start has none either.
        if (r.Left() > 0) ReadRecords(r, 1, morph->end, 0, 0);
        if (morph->end.edges.size() != morph->start.edges.size()) {
            Skipped("damaged morph shapes");  // the two ends do not pair up
            return;
        }
        Define(id, Of(Character::MorphKind, &Character::morph, morph));
    }

    void ReadStyles(Reader& r, int version, Shape& shape)
    {
        // Adds to the shape's lists and does not replace them, as ReadRecords calls it again for
        // styles that come among the edges. The byte 0xFF announces a 16-bit count from version 2
        // on; in version 1 it is simply 255 styles.
        size_t count = r.U8();
        if (count == 0xFF && version >= 2) count = r.U16();
        // Counted before the styles are read, so a large count is refused at once and not after
        // filling the list.
        if ((styles += count) > kMaxStylesPerMovie) throw Bad("too many styles");
        for (size_t i = 0; i < count; ++i) shape.fills.push_back(ReadFill(r, version));
        count = r.U8();
        if (count == 0xFF && version >= 2) count = r.U16();
        for (size_t i = 0; i < count; ++i) {
            LineStyle l;
            l.width = r.U16();
            if (version >= 4) {
                ReadLineFlags(r, l);
                if (l.hasFill) {
                    l.fill = ReadFill(r, version);
                    // The plain colour kept beside a line's fill: the solid colour, else the first
                    // stop's, else opaque black for a bitmap, which has no stops.
                    l.argb = l.fill.kind == FillStyle::Solid ? l.fill.argb
                             : l.fill.stops.empty()          ? 0xFF000000
                                                             : l.fill.stops.front().argb;
                } else {
                    l.argb = r.Rgba();
                }
            } else {
                l.argb = version >= 3 ? r.Rgba() : r.Rgb();
            }
            shape.lines.push_back(l);
        }
        // Looks at the whole lists and not at the counts just read, since a shape can gather
        // styles over several calls.
        if (shape.fills.size() > kMaxStylesPerShape || shape.lines.size() > kMaxStylesPerShape)
            throw Bad("too many styles");
        if ((styles += count) > kMaxStylesPerMovie) throw Bad("too many styles");
    }

    // Shape records after the styles; version 1 for glyphs (no styles, no new styles).
    void ReadRecords(Reader& r, int version, Shape& shape, size_t fillBase, size_t lineBase)
    {
        // Walks the records with a pen that starts at (0, 0) and joins each edge to the end of the
        // last. The style numbers chosen stay in force until a record changes them, and each edge
        // takes a copy of them. fillBase and lineBase are where the list in force begins within
        // the shape's lists.
        unsigned fillBits = r.UB(4), lineBits = r.UB(4);
        int32_t x = 0, y = 0;
        int32_t fill0 = -1, fill1 = -1, line = -1;
        // Turns a number from the file into an index of the whole list. 0 stands for no style and
        // becomes -1; the rest count from 1 within the list in force. With base 3, number 2 is
        // index 4, which needs at least 5 styles.
        auto style = [](uint32_t index, size_t base, size_t count) -> int32_t {
            if (index == 0) return -1;
            if (base + index - 1 >= count) throw Bad("style index out of range");
            return static_cast<int32_t>(base + index - 1);
        };
        auto add = [&](ShapeEdge e) {
            // Both limits are checked before the edge is stored, the shape's own and that of all
            // shapes together.
            if (shape.edges.size() >= kMaxEdgesPerShape || ++edges > kMaxEdgesPerMovie) throw Bad("too many edges");
            e.fill0 = fill0, e.fill1 = fill1, e.line = line;
            shape.edges.push_back(e);
        };
        for (;;) {
            if (r.UB(1) == 0) {
                unsigned flags = r.UB(5);
                // A record that starts with 0 and changes nothing is the end of the shape.
                if (flags == 0) break;
                if (flags & 1) {
                    unsigned n = r.UB(5);
                    // A move goes to a place counted from the shape's origin, not from the pen,
                    // unlike the edges below.
                    x = r.SB(n), y = r.SB(n);
                }
                if (flags & 2) fill0 = style(r.UB(fillBits), fillBase, shape.fills.size());
                if (flags & 4) fill1 = style(r.UB(fillBits), fillBase, shape.fills.size());
                if (flags & 8) line = style(r.UB(lineBits), lineBase, shape.lines.size());
                if (flags & 16) {
                    if (version < 2) throw Bad("new styles in a plain shape");
                    // The bases are taken before ReadStyles adds to the lists, so they point at
                    // the first new style. Numbers in later records then count from there, while
                    // edges already stored keep their indexes into the part before. The field
                    // widths are read anew because the new lists may need more bits.
                    fillBase = shape.fills.size();
                    lineBase = shape.lines.size();
                    ReadStyles(r, version, shape);
                    fillBits = r.UB(4), lineBits = r.UB(4);
                    // Nothing is selected from a fresh list until a later record does so.
                    fill0 = fill1 = line = -1;
                }
                continue;
            }
            bool straight = r.UB(1);
            // The stored width is two less than the real one: 0 means fields of 2 bits.
            unsigned n = r.UB(4) + 2;
            ShapeEdge e{};
            e.x0 = x, e.y0 = y;
            if (straight) {
                int32_t dx = 0, dy = 0;
                // The first bit says that both distances follow. Without it, the next bit tells a
                // vertical line from a horizontal one, and the distance not stored is 0.
                if (r.UB(1)) {
                    dx = r.SB(n), dy = r.SB(n);
                } else if (r.UB(1)) {
                    dy = r.SB(n);
                } else {
                    dx = r.SB(n);
                }
                e.x1 = x + dx, e.y1 = y + dy;
                // The control point of a straight edge rests on its end point. MorphShape::At
                // moves it when such an edge is paired with a curve.
                e.cx = e.x1, e.cy = e.y1;
                e.curve = false;
            } else {
                // The control point is given from the pen and the end point from the control
                // point. From (10, 10) with distances 5, 0, 5, 5 the control point is (15, 10) and
                // the end (20, 15).
                int32_t cdx = r.SB(n), cdy = r.SB(n), adx = r.SB(n), ady = r.SB(n);
                e.cx = x + cdx, e.cy = y + cdy;
                e.x1 = e.cx + adx, e.y1 = e.cy + ady;
                e.curve = true;
            }
            x = e.x1, y = e.y1;
            add(e);
        }
    }

    // The outline's bounds, then its styles, then its edges: the edges refer to the styles by
    // number, so these must be in the shape first. Version 4 puts a second rectangle and a byte of
    // flags in between, read over to reach the styles.
    void DefineShape(Reader& r, int version)
    {
        uint16_t id = r.U16();
        auto shape = std::make_shared<Shape>();
        shape->bounds = r.Rect();
        if (version == 4) {
            r.Rect();  // edge bounds
            r.U8();    // flags
        }
        ReadStyles(r, version, *shape);
        ReadRecords(r, version, *shape, 0, 0);
        Define(id, Of(Character::ShapeKind, &Character::shape, shape));
    }

    // Texts of the file: UTF-8 from version 6 on, before it the works' ANSI code page (GBK).
    std::u16string Chars(const std::string& s) const
    {
        return movie.version >= 6 ? text::Utf8ToUtf16(s) : text::GbkToUtf16(s);
    }

    // A glyph's character code: UTF-16 from version 6 on, before it a GBK code.
    uint16_t Code(uint16_t code) const
    {
        // Codes below 0x80 mean the same in both encodings. Others are made into the one or two
        // bytes of a GBK character, the high byte first, and converted: 0xB0A1 becomes the bytes
        // B0 A1 and gives U+554A. When the result is not exactly one UTF-16 unit, the glyph gets
        // U+FFFD, so that the codes keep matching the glyphs by position.
        if (movie.version >= 6 || code < 0x80) return code;
        std::string bytes;
        if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
        bytes.push_back(static_cast<char>(code & 0xFF));
        std::u16string u = text::GbkToUtf16(bytes);
        return u.size() == 1 ? static_cast<uint16_t>(u[0]) : 0xFFFD;
    }

    // Glyph outlines between the offsets (from base), the last one ending at end.
    void ReadGlyphs(Reader& r, size_t base, const std::vector<size_t>& offsets, size_t end, Font& font)
    {
        // The offsets count from base, which lies behind the reader by now, so the pointer is
        // wound back to it. The outlines are read through readers of their own and r does not
        // move.
        const uint8_t* start = r.Here() - (r.Pos() - base);
        const size_t tagLeft = r.Pos() - base + r.Left();  // bytes from base to the tag's end
        if (end > tagLeft) throw Bad("glyph beyond the tag");
        if ((glyphShapes += offsets.size()) > kMaxGlyphShapesPerMovie) throw Bad("too many glyphs");
        font.glyphs.resize(offsets.size());
        // A glyph ends where the next one in the file starts: offsets may come in any order.
        std::vector<size_t> starts(offsets);
        // With end added, the last outline in the file also has something after it. For offsets
        // 20, 50, 35 and an end of 80 the glyphs span 20 to 35, 50 to 80 and 35 to 50. Looking for
        // the first greater value, not the next entry, lets two glyphs with the same offset share
        // one outline.
        starts.push_back(end);
        std::sort(starts.begin(), starts.end());
        for (size_t i = 0; i < offsets.size(); ++i) {
            size_t from = offsets[i];
            auto next = std::upper_bound(starts.begin(), starts.end(), from);
            size_t to = next == starts.end() ? from : *next;
            if (from > tagLeft) throw Bad("bad glyph offset");
            if (from > end) to = from;  // among the codes: an empty glyph
            Shape& glyph = font.glyphs[i];
            glyph.fills.push_back(FillStyle());  // the text's colour, given when drawn
            Reader g(start + from, to - from);
            if (g.Left() > 0) ReadRecords(g, 1, glyph, 0, 0);
        }
    }

    // Enters an empty font and returns it to be filled in by the caller, or null when the id is
    // taken, in which case the caller drops its tag. Fonts come in here and not through Define.
    std::shared_ptr<Font> NewFont(uint16_t id)
    {
        auto font = std::make_shared<Font>();
        if (!movie.characters.emplace(id, Of(Character::FontKind, &Character::font, font)).second)
            return nullptr;  // the first stays
        return font;
    }

    void DefineFont1(Reader& r)
    {
        uint16_t id = r.U16();
        size_t base = r.Pos();
        std::vector<size_t> offsets;
        if (r.Left() > 0) {
            // This font does not say how many glyphs it has. Its table of two-byte offsets stands
            // right before the first outline, so the first offset is also the length of the table:
            // 6 means three glyphs. That is why an odd offset or 0 is refused.
            size_t first = r.U16();
            if (first % 2 || first == 0) throw Bad("bad glyph offset");
            offsets.push_back(first);
            for (size_t i = 1; i < first / 2; ++i) offsets.push_back(r.U16());
        }
        auto font = NewFont(id);
        if (!font) return;
        // There are no codes behind the outlines here, so the last one may reach to the end of the
        // tag. The codes come in a tag of their own, read by DefineFontInfo.
        ReadGlyphs(r, base, offsets, r.Pos() - base + r.Left(), *font);
    }

    void DefineFont23(Reader& r, int version)
    {
        uint16_t id = r.U16();
        unsigned flags = r.U8();
        r.U8();  // language
        std::string name = r.CountedString();
        size_t count = r.U16();
        // Decides the size of the offsets and of the offset to the codes behind them: four bytes
        // or two.
        const bool wideOffsets = flags & 0x08;
        // The offsets of the glyphs and the codes count from the start of the offset table.
        size_t base = r.Pos();
        std::vector<size_t> offsets;
        for (size_t i = 0; i < count; ++i) offsets.push_back(wideOffsets ? r.U32() : r.U16());
        // A font without outlines may end right after its table; the codes then count as starting
        // here, which leaves nothing to read.
        size_t codesAt = r.Left() == 0 ? r.Pos() - base : wideOffsets ? r.U32() : r.U16();
        auto font = NewFont(id);
        if (!font) return;
        font->name = Chars(name);
        font->bold = flags & 0x01, font->italic = flags & 0x02;
        // These glyphs are drawn on a grid twenty times finer than 1024 units to the em: 1024 * 20
        // = 20480.
        if (version == 3) font->emUnits = 20480;
        ReadGlyphs(r, base, offsets, codesAt, *font);
        if (count == 0) return;
        // r still stands behind the offset table, since ReadGlyphs works with its own readers.
        // Codes that would begin inside the table are an error, and would make the distance
        // skipped below wrap around.
        if (codesAt < r.Pos() - base) throw Bad("bad glyph offset");
        r.Skip(codesAt - (r.Pos() - base));
        for (size_t i = 0; i < count; ++i) font->codes.push_back(Code(flags & 0x04 ? r.U16() : r.U8()));
        if (flags & 0x80) {
            font->ascent = r.U16();
            font->descent = r.U16();
            r.U16();  // leading
            // Advances are signed. They and the codes are stored in glyph order, one for each, so
            // the same index serves all three lists.
            for (size_t i = 0; i < count; ++i) font->advances.push_back(static_cast<int16_t>(r.U16()));
        }
    }

    // Gives a font read earlier its name, style and codes. The tag holds no count: there is one
    // code for each glyph the font already has, so the font must come first in the file. Codes are
    // two bytes wide in version 2 whatever the flag says.
    void DefineFontInfo(Reader& r, int version)
    {
        uint16_t id = r.U16();
        auto it = movie.characters.find(id);
        if (it == movie.characters.end() || it->second.kind != Character::FontKind) throw Bad("font info without a font");
        Font& font = *it->second.font;
        std::string name = r.CountedString();
        unsigned flags = r.U8();
        if (version == 2) r.U8();  // language
        const bool wide = version == 2 || (flags & 0x01);
        std::vector<uint16_t> codes;
        for (size_t i = 0; i < font.glyphs.size(); ++i) codes.push_back(Code(wide ? r.U16() : r.U8()));
        font.name = Chars(name);
        // Bold and italic are other bits here than in DefineFont23: 0x02 and 0x04 instead of 0x01
        // and 0x02.
        font.bold = flags & 0x02, font.italic = flags & 0x04;
        font.codes = std::move(codes);
    }

    // Reads a text as runs of glyphs that share a font, colour and height. A record names only
    // what changes, so each run starts from the one before it.
    void DefineText(Reader& r, int version)
    {
        uint16_t id = r.U16();
        auto text = std::make_shared<Text>();
        text->bounds = r.Rect();
        text->matrix = r.Matrix();
        unsigned glyphBits = r.U8(), advanceBits = r.U8();
        if (glyphBits > 32 || advanceBits > 32) throw Bad("bad text record");
        TextRun run;
        size_t glyphs = 0;
        for (;;) {
            unsigned flags = r.U8();
            if (flags == 0) break;
            TextRun next;
            next.fontId = run.fontId, next.argb = run.argb, next.height = run.height;
            next.y = run.y;
            next.x = run.x;
            // Without a position of its own a run goes on where the last one ended: from x = 100
            // with advances of 60 and 40, the next starts at 200.
            for (const auto& g : run.glyphs) next.x += g.advance;
            if (flags & 0x08) next.fontId = r.U16();
            if (flags & 0x04) next.argb = version == 2 ? r.Rgba() : r.Rgb();
            if (flags & 0x01) next.x = static_cast<int16_t>(r.U16());
            if (flags & 0x02) next.y = static_cast<int16_t>(r.U16());
            // The height depends on the same flag as the font but stands behind the colour and the
            // position, so the two cannot be read together.
            if (flags & 0x08) next.height = r.U16();
            unsigned count = r.U8();
            // Both totals are raised before the glyphs are read; the totals run over this text and
            // over all texts of the movie.
            if ((glyphs += count) > kMaxGlyphsPerText || (textGlyphs += count) > kMaxTextGlyphsPerMovie)
                throw Bad("too many glyphs");
            for (unsigned i = 0; i < count; ++i) {
                TextGlyph g;
                g.index = r.UB(glyphBits);
                g.advance = r.SB(advanceBits);
                next.glyphs.push_back(g);
            }
            // The glyphs are packed bits, while the next record begins on a whole byte.
            r.Align();
            // Copied before next is moved away: the following round needs this run's glyphs to
            // find where it ended.
            run = next;
            text->runs.push_back(std::move(next));
        }
        Define(id, Of(Character::TextKind, &Character::text, text));
    }

    void DefineEditText(Reader& r)
    {
        uint16_t id = r.U16();
        auto edit = std::make_shared<EditText>();
        edit->bounds = r.Rect();
        // The two bytes say which of the fields below are in the tag. The fields have no marks of
        // their own, so they must be read in exactly this order, even those not kept.
        unsigned f1 = r.U8(), f2 = r.U8();
        edit->wordWrap = f1 & 0x40, edit->multiline = f1 & 0x20, edit->password = f1 & 0x10;
        edit->border = f2 & 0x08, edit->useOutlines = f2 & 0x01;
        // One flag stands for both: a field with a border has a background as well.
        edit->background = edit->border;
        if (f1 & 0x01) edit->hasFont = true, edit->fontId = r.U16();
        if (f2 & 0x80) r.String();  // a font class of a later script model: a device font here
        if (f1 & 0x01 || f2 & 0x80) edit->height = r.U16();
        if (f1 & 0x04) edit->argb = r.Rgba();
        if (f1 & 0x02) edit->maxLength = r.U16();
        edit->readOnly = f1 & 0x08;
        edit->selectable = !(f2 & 0x10);
        edit->html = f2 & 0x02;
        if (f2 & 0x20) {
            edit->align = r.U8();
            edit->leftMargin = r.U16(), edit->rightMargin = r.U16();
            edit->indent = static_cast<int16_t>(r.U16()), edit->leading = static_cast<int16_t>(r.U16());
        }
        edit->variable = r.String();
        if (f1 & 0x80) edit->text = Chars(r.String());
        // The source is kept before the text is replaced by its plain form; the comma makes sure
        // of that order.
        if (f2 & 0x02) edit->htmlSource = edit->text, edit->text = PlainText(edit->text);
        Define(id, Of(Character::EditTextKind, &Character::edit, edit));
    }

    // The text of an HTML field: tags out (line and paragraph ends as line breaks), the
    // common entities replaced.
    static std::u16string PlainText(const std::u16string& html)
    {
        // Goes through the source once and copies what is not markup. "a<br>b</p>" becomes a,
        // break, b, break, and the breaks at the end are then taken off, leaving a and b on two
        // lines.
        std::u16string out;
        auto lower = [](std::u16string s) {
            for (auto& ch : s)
                if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
            return s;
        };
        static const std::pair<const char16_t*, char16_t> entities[] = {
            {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}, {u"&nbsp;", 0xA0}};
        for (size_t i = 0; i < html.size();) {
            if (html[i] == u'<') {
                size_t end = html.find(u'>', i);
                // A tag that is not closed ends the text: what follows is dropped, not shown as
                // characters.
                if (end == std::u16string::npos) break;
                std::u16string tag = lower(html.substr(i + 1, end - i - 1));
                // Matching the first two letters takes in forms such as br/ as well.
                if (tag.compare(0, 2, u"br") == 0 || tag == u"/p") out.push_back(u'\n');
                i = end + 1;
                continue;
            }
            bool replaced = false;
            if (html[i] == u'&')
                for (const auto& [name, ch] : entities) {
                    std::u16string n(name);
                    // The names match in either case. After a replacement the reading goes on
                    // behind the entity, so its result is not looked at again: "&amp;lt;" gives
                    // "&lt;" and not "<". An ampersand that starts no known entity is copied as it
                    // stands.
                    if (lower(html.substr(i, n.size())) == n) {
                        out.push_back(ch), i += n.size(), replaced = true;
                        break;
                    }
                }
            if (!replaced) out.push_back(html[i++]);
        }
        while (!out.empty() && out.back() == u'\n') out.pop_back();
        return out;
    }

    // Makes a character with just the pointer of its kind set. The kind and the field must belong
    // together: code that finds a character checks its kind and then uses that pointer, as
    // DefineFontInfo and VideoFrame do.
    template <class T>
    static Character Of(Character::Kind kind, std::shared_ptr<T> Character::*field, std::shared_ptr<T> value)
    {
        Character c;
        c.kind = kind;
        c.*field = std::move(value);
        return c;
    }

    void Define(uint16_t id, Character c)
    {
        // A second definition of an id keeps the first, as players do, unless the id was
        // freed since: then the new one holds from its frame on.
        const bool fresh = movie.characters.emplace(id, c).second;
        // The mark is used up by the first definition after the tag that freed the id; another one
        // without a new mark is ignored again. For an id defined, freed, and defined again in
        // frame 10, the table keeps the first character and frame 10 gets a Redefine tag.
        const bool wasFreed = freed.erase(id) > 0;
        if (fresh || !wasFreed || !current) return;
        movie.redefinitions.push_back(std::move(c));
        ControlTag t;
        t.kind = ControlTag::Redefine;
        t.characterId = id;
        // The position of the character just added. It stays right because the list only grows
        // while the movie is read.
        t.redefinition = movie.redefinitions.size() - 1;
        current->tags.push_back(std::move(t));
    }

    // Whether a bitmap of that size still fits the movie's bitmaps and the work's budget,
    // with working bytes left besides while it is made; its share is kept in share (none
    // without a budget). Counted when it does not fit.
    bool KeepBitmap(int width, int height, long long working, std::shared_ptr<void>* share)
    {
        // Counts four bytes for each pixel: 1000 by 500 asks the budget for 2000000. Without a
        // budget the answer can be yes with share still empty, so callers test share before
        // storing it.
        const size_t pixels = static_cast<size_t>(width) * height;
        bitmapPixels += pixels;
        if (bitmapPixels <= kMaxBitmapPixelsPerMovie) {
            if (!budget) return true;
            *share = PLPictureBudget::Take(budget, static_cast<long long>(pixels * sizeof(uint32_t)), working);
            if (*share) return true;
        }
        Skipped("bitmaps beyond the memory limit");
        return false;
    }

    void DefineJpeg(Reader& r, int version)
    {
        uint16_t id = r.U16();
        size_t imageLen = r.Left();
        if (version == 3) {
            // In version 3 the length of the picture comes first and what is left of the tag
            // behind it is the packed alpha plane.
            imageLen = r.U32();
            if (imageLen > r.Left()) throw Bad("alpha offset beyond the tag");
        }
        const uint8_t* image = r.Here();
        // Later movies may hold PNG or GIF data in these tags, with their own transparency.
        static const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, gif[] = {'G', 'I', 'F', '8', '9', 'a'};
        // Told by the first bytes and not by the tag. Version 1 is left out: its images are
        // completed with the shared JPEG tables.
        const bool isPng = version > 1 && imageLen >= sizeof png && std::memcmp(image, png, sizeof png) == 0;
        const bool isGif = version > 1 && imageLen >= sizeof gif && std::memcmp(image, gif, sizeof gif) == 0;
        auto bmp = std::make_shared<Bitmap>();
        // The picture's share is taken from its header, before it is decoded.
        std::shared_ptr<void> share;
        size_t counted = 0;
        // Called by the decoder once the size is known. counted stays 0 until the picture has been
        // accepted, so that a decode failing later gives back exactly what was added.
        const PictureKeeper keep = [&](int width, int height, long long working) {
            if (!KeepBitmap(width, height, working, &share)) return false;
            counted = static_cast<size_t>(width) * height;
            return true;
        };
        const Decoded decoded =
            isPng || isGif ? DecodePicture(image, imageLen, isPng, keep, bmp.get())
                           : DecodeJpeg(JpegStream(image, imageLen, version == 1 ? &jpegTables : nullptr), keep, bmp.get());
        if (decoded != Decoded::Done) {
            // The budget's share needs no such step: it is released when share goes out of scope
            // at the return.
            bitmapPixels -= counted;
            if (decoded == Decoded::Damaged) Skipped("damaged bitmaps");
            return;
        }
        // Held for as long as the movie, whose pixels it stands for.
        if (share) movie.held.push_back(std::move(share));
        if (version == 3 && !isPng && !isGif) {
            r.Skip(imageLen);
            size_t count = static_cast<size_t>(bmp->width) * bmp->height;
            std::vector<uint8_t> alpha;
            try {
                // Unpacked to at most one byte for each pixel, with any surplus dropped, so the
                // loop below can index the pixels by the length of alpha.
                alpha = Inflate(r.Here(), r.Left(), count, false);
            } catch (const Bad&) {
                Skipped("damaged alpha planes");  // the picture stays, opaque
            }
            // Colours are stored multiplied by their alpha; a short plane leaves the rest opaque.
            for (size_t i = 0; i < alpha.size(); ++i) {
                uint32_t a = alpha[i], c = bmp->pixels[i];
                // Takes the alpha out of a colour again, rounding down: 64 stored at alpha 128 is
                // 64 * 255 / 128 = 127. A colour greater than its alpha would pass 255 and is held
                // there, and alpha 0 gives 0 instead of a division by zero.
                auto un = [a](uint32_t v) { return a == 0 ? 0u : std::min(255u, v * 255 / a); };
                bmp->pixels[i] = (a << 24) | (un((c >> 16) & 0xFF) << 16) | (un((c >> 8) & 0xFF) << 8) | un(c & 0xFF);
            }
        }
        Define(id, Of(Character::BitmapKind, &Character::bitmap, bmp));
    }

    void DefineBitsLossless(Reader& r, int version)
    {
        uint16_t id = r.U16();
        unsigned format = r.U8();
        int w = r.U16(), h = r.U16();
        if (static_cast<size_t>(w) * h > kMaxBitmapPixels) throw Bad("bitmap too large");
        // The byte holds the number of colours less one: 0 stands for 1 and 255 for 256.
        unsigned colours = format == 3 ? r.U8() + 1u : 0;
        size_t stride;
        size_t table = format == 3 ? colours * (version == 2 ? 4u : 3u) : 0;
        if (format == 3) {
            // Rows are padded to a multiple of four bytes: 5 pixels of one byte take 8, and in the
            // two-byte format 3 pixels take 8 instead of 6. Leaving the padding out would shift
            // each following row.
            stride = (static_cast<size_t>(w) + 3) & ~size_t(3);
        } else if (format == 4 && version == 1) {
            stride = (static_cast<size_t>(w) * 2 + 3) & ~size_t(3);
        } else if (format == 5) {
            stride = static_cast<size_t>(w) * 4;
        } else {
            throw Bad("unknown bitmap format");
        }
        std::shared_ptr<void> share;
        // Room is asked for before anything of the picture's size is made. Nothing is named as
        // working memory, since the rows are unpacked one by one into a single line.
        if (!KeepBitmap(w, h, 0, &share)) return;
        if (share) movie.held.push_back(std::move(share));
        // The colour table, then the rows one at a time.
        Inflater z(r.Here(), r.Left());
        std::vector<uint8_t> data(table), line(stride);
        if (z.Read(data.data(), table) < table) throw Bad("bitmap data too short");
        auto bmp = std::make_shared<Bitmap>();
        bmp->width = w, bmp->height = h;
        // Memory first, values after: resize touches the pages, and by then the system has been
        // told to use large ones.
        ReserveLarge(bmp->pixels, static_cast<size_t>(w) * h);
        bmp->pixels.resize(static_cast<size_t>(w) * h);
        // Divides the alpha out of the stored colour in the same way as the alpha planes in
        // DefineJpeg.
        auto pm = [](uint32_t a, uint32_t c) { return a == 0 ? 0u : std::min(255u, c * 255 / a); };
        for (int row = 0; row < h; ++row) {
            if (z.Read(line.data(), stride) < stride) throw Bad("bitmap data too short");
            for (int col = 0; col < w; ++col) {
                uint32_t a = 255, red, green, blue;
                if (format == 3) {
                    size_t i = line[col];
                    // A number past the table takes no colour from it: the pixel is clear in
                    // version 2 and opaque black in version 1.
                    if (i >= colours) {
                        red = green = blue = 0, a = version == 2 ? 0 : 255;
                    } else {
                        const uint8_t* e = data.data() + i * (version == 2 ? 4 : 3);
                        red = e[0], green = e[1], blue = e[2];
                        if (version == 2) a = e[3];
                    }
                } else if (format == 4) {
                    // The two bytes have the high one first, unlike U16, with five bits for each
                    // colour. Multiplying by 255 / 31 spreads them over the full range: 31 gives
                    // 255 and 16 gives 131.
                    uint32_t v = (uint32_t(line[col * 2]) << 8) | line[col * 2 + 1];
                    red = ((v >> 10) & 31) * 255 / 31, green = ((v >> 5) & 31) * 255 / 31, blue = (v & 31) * 255 / 31;
                } else {
                    const uint8_t* e = line.data() + col * 4;
                    // The first of the four bytes is alpha in version 2; version 1 passes over it
                    // and stays opaque.
                    if (version == 2) a = e[0];
                    red = e[1], green = e[2], blue = e[3];
                }
                if (version == 2 && format != 4) red = pm(a, red), green = pm(a, green), blue = pm(a, blue);
                bmp->pixels[static_cast<size_t>(row) * w + col] = (a << 24) | (red << 16) | (green << 8) | blue;
            }
        }
        Define(id, Of(Character::BitmapKind, &Character::bitmap, bmp));
    }

    // The next n bytes (or what is left of them) as an action block; the block may lack its
    // closing zero.
    static ActionCode Block(Reader& r, size_t n)
    {
        // The bytes are copied out, since the unpacked body is released as soon as the movie has
        // been parsed. A length beyond the data is cut to what is left and is no error.
        n = std::min(n, r.Left());
        auto code = std::make_shared<std::vector<uint8_t>>(r.Here(), r.Here() + n);
        r.Skip(n);
        return code;
    }

    // Clip actions of a placement: event flags of 16 bits up to version 5, 32 after.
    void ReadClipActions(Reader& r, ControlTag& t)
    {
        const bool wide = movie.version >= 6;
        auto flags = [&]() -> uint32_t { return wide ? r.U32() : r.U16(); };
        r.U16();
        flags();  // all events
        while (r.Left() > 0) {
            ClipAction a;
            a.events = flags();
            // A set of events with no bit set closes the list; so does the end of the data.
            if (a.events == 0) break;
            size_t size = r.U32();
            // The key code is part of the size given, so it is taken off before the rest is read
            // as code.
            if ((a.events & EventKeyPress) && size > 0) {
                a.key = r.U8();
                --size;
            }
            a.code = Block(r, size);
            t.clipActions.push_back(std::move(a));
        }
    }

    // The oldest placement: it names a character and a place in every case, and its colour
    // transform is there when bytes remain after the matrix. That transform has no alpha.
    ControlTag Place1(Reader& r)
    {
        ControlTag t;
        t.kind = ControlTag::Place;
        t.hasCharacter = t.hasMatrix = true;
        t.characterId = r.U16();
        t.depth = r.U16();
        t.matrix = r.Matrix();
        if (r.Left() > 0) {
            t.hasCxForm = true;
            t.cxform = r.CxForm(false);
        }
        return t;
    }

    ControlTag Place23(Reader& r, int version)
    {
        ControlTag t;
        t.kind = ControlTag::Place;
        unsigned flags = r.U8();
        // The second byte of flags comes right after the first and before the depth, and only in
        // version 3. With 0 in its place the tests below are all false for version 2.
        unsigned flags2 = version == 3 ? r.U8() : 0;
        t.depth = r.U16();
        t.move = flags & 0x01;
        t.hasCharacter = flags & 0x02;
        t.hasMatrix = flags & 0x04;
        t.hasCxForm = flags & 0x08;
        t.hasRatio = flags & 0x10;
        t.hasName = flags & 0x20;
        t.hasClipDepth = flags & 0x40;
        if ((flags2 & 0x08) || ((flags2 & 0x10) && !t.hasCharacter)) r.String();  // class name of an image without a character
        // From here the fields follow in the order of the file, each present when its flag is set.
        // The visibility and the background colour are read without being kept, since the clip
        // actions come after them.
        if (t.hasCharacter) t.characterId = r.U16();
        if (t.hasMatrix) t.matrix = r.Matrix();
        if (t.hasCxForm) t.cxform = r.CxForm(true);
        if (t.hasRatio) t.ratio = r.U16();
        if (t.hasName) t.name = r.String();
        if (t.hasClipDepth) t.clipDepth = r.U16();
        if (flags2 & 0x01) t.hasFilters = true, t.filters = ReadFilters(r);
        if (flags2 & 0x02) t.hasBlend = true, t.blend = r.U8();
        if (flags2 & 0x04) t.hasCache = true, t.cacheAsBitmap = r.U8() != 0;
        if (flags2 & 0x20) r.U8();    // visible
        if (flags2 & 0x40) r.Rgba();  // opaque background
        if (flags & 0x80) {
            try {
                ReadClipActions(r, t);
            } catch (const Bad&) {
                Skipped("damaged clip actions");  // the events read so far stay
            }
        }
        return t;
    }

    // A button is a list of records, saying which character shows in which states, followed by its
    // actions. Version 1 has one block of actions; version 2 has a list, each with its own
    // conditions.
    void DefineButton(Reader& r, int version)
    {
        uint16_t id = r.U16();
        auto button = std::make_shared<Button>();
        size_t actionsAt = 0;
        if (version == 2) {
            r.U8();  // track as menu
            size_t offsetPos = r.Pos();
            uint16_t offset = r.U16();
            // The offset counts from the field that holds it: 40 in a field at position 3 leads to
            // 43. An offset of 0 says that there are no actions.
            actionsAt = offset ? offsetPos + offset : 0;
        }
        while (r.Left() > 0) {  // a button may end without its records' end or any actions
            uint8_t flags = r.U8();
            if (flags == 0) break;
            ButtonRecord b;
            // The low four bits are the states; bits above them announce the filters and the blend
            // mode in version 2.
            b.states = flags & 0x0F;
            b.characterId = r.U16();
            b.depth = r.U16();
            b.matrix = r.Matrix();
            if (version == 2) {
                b.cxform = r.CxForm(true);
                if (flags & 0x10) b.filters = ReadFilters(r);
                if (flags & 0x20) b.blend = r.U8();
            }
            button->records.push_back(b);
        }
        if (version == 1) {
            ButtonCondAction ca;
            // The one event the actions of an old button answer to: the mouse button released over
            // it.
            ca.conditions = CondOverDownToOverUp;
            ca.code = Block(r, r.Left());
            button->actions.push_back(std::move(ca));
        } else if (actionsAt && actionsAt < r.Pos() + r.Left()) {
            // Records that end past the offset: the actions start where the records end.
            if (actionsAt > r.Pos()) r.Skip(actionsAt - r.Pos());
            while (r.Left() >= 4) {
                size_t start = r.Pos();
                // The size takes in its own four bytes of header, so the next entry is at start +
                // size: an entry at 50 with size 20 is followed by one at 70. A size of 0 marks
                // the last entry, which runs to the end of the tag.
                uint16_t size = r.U16();
                uint16_t cond = r.U16();
                ButtonCondAction ca;
                // Stored most significant first: idle-to-over-down ... over-up-to-idle,
                // idle-to-over-up, then the key code and over-down-to-idle.
                uint8_t hi = static_cast<uint8_t>(cond & 0xFF);  // first byte in the file
                uint16_t c = 0;
                if (hi & 0x80) c |= CondIdleToOverDown;
                if (hi & 0x40) c |= CondOutDownToIdle;
                if (hi & 0x20) c |= CondOutDownToOverDown;
                if (hi & 0x10) c |= CondOverDownToOutDown;
                if (hi & 0x08) c |= CondOverDownToOverUp;
                if (hi & 0x04) c |= CondOverUpToOverDown;
                if (hi & 0x02) c |= CondOverUpToIdle;
                if (hi & 0x01) c |= CondIdleToOverUp;
                if (cond & 0x0100) c |= CondOverDownToIdle;
                ca.conditions = c;
                // The upper seven bits are the key: 0x1A00 >> 9 is 13.
                ca.key = static_cast<uint8_t>(cond >> 9);
                // An entry that claims more than the tag holds is cut at its end, like one of size
                // 0.
                size_t end = size == 0 || start + size > r.Pos() + r.Left() ? r.Pos() + r.Left() : start + size;
                // A size of 1 to 3 would end inside the header just read; the list stops there.
                if (end < r.Pos()) break;
                ca.code = Block(r, end - r.Pos());
                button->actions.push_back(std::move(ca));
                if (size == 0) break;
            }
        }
        Define(id, Of(Character::ButtonKind, &Character::button, button));
    }

    // Defines a stream without frames; VideoFrame adds these as their tags come. A stream whose
    // codec is not played is counted but still defined, so that its frames and placements find it.
    void DefineVideoStream(Reader& r)
    {
        uint16_t id = r.U16();
        auto video = std::make_shared<VideoStream>();
        video->declaredFrames = r.U16();
        video->width = r.U16();
        video->height = r.U16();
        uint8_t flags = r.U8();
        video->deblocking = (flags >> 1) & 7;
        video->smoothing = flags & 1;
        video->codec = r.U8();
        if (!VideoDecoder::Plays(video->codec)) Skipped("video of other codecs");  // placed, drawn as nothing
        Define(id, Of(Character::VideoKind, &Character::video, video));
    }

    // A frame of a stream defined before; the first data given for a frame number stays.
    void VideoFrame(Reader& r)
    {
        if (r.Left() < 4) {
            Skipped("damaged video frames");
            return;
        }
        uint16_t id = r.U16();
        uint16_t number = r.U16();
        auto it = movie.characters.find(id);
        if (it == movie.characters.end() || it->second.kind != Character::VideoKind) {
            Skipped("video frames without their stream");
            return;
        }
        // Counted over all streams, and a tag for a frame number already filled counts as well.
        if (++videoFrames > kMaxVideoFramesPerMovie) throw Bad("too many video frames");
        it->second.video->frames.emplace(number, std::vector<uint8_t>(r.Here(), r.Here() + r.Left()));
    }

    void DefineSound(Reader& r)
    {
        uint16_t id = 0;
        // The reader of sounds fills in both the id and the sound. A damaged one is counted and
        // its id stays undefined.
        auto sound = std::make_shared<EventSound>();
        if (!ReadDefineSound(r.Here(), r.Left(), &id, sound.get())) return Skipped("damaged sounds");
        if (!sound->format.Plays()) Skipped("sound of other codecs");  // started, heard as nothing
        // The pointer is turned into one to a const sound by hand, because Of takes its type from
        // the field and the value, and the two must agree.
        Define(id, Of(Character::SoundKind, &Character::sound, std::shared_ptr<const EventSound>(sound)));
    }

    // Adds sounds to a button defined earlier in the file; a second tag for the same button
    // replaces the first one's.
    void DefineButtonSound(Reader& r)
    {
        uint16_t id = 0;
        auto sounds = std::make_shared<ButtonSounds>();
        if (!ReadButtonSound(r.Here(), r.Left(), &id, sounds.get())) return Skipped("damaged sounds");
        auto it = movie.characters.find(id);
        if (it == movie.characters.end() || it->second.kind != Character::ButtonKind) return Skipped("button sounds without their button");
        it->second.button->sounds = std::move(sounds);
    }

    // A sound started by the timeline is one more thing the frame does: it becomes a tag among the
    // others, in the order of the file.
    void StartSound(Reader& r, bool second, Frame& frame)
    {
        auto start = std::make_shared<SoundStart>();
        if (!ReadStartSound(r.Here(), r.Left(), second, start.get())) return Skipped("damaged sounds");
        ControlTag c;
        c.kind = ControlTag::StartSound;
        c.sound = std::move(start);
        frame.tags.push_back(std::move(c));
    }

    // The first head of a timeline holds.
    void StreamHead(Reader& r, Timeline& tl)
    {
        // The head is read before it is known whether it is needed, so a damaged second head is
        // still counted. The sound blocks are added to the stream by ReadTimeline, which needs
        // this to come before them.
        auto stream = std::make_shared<StreamSound>();
        if (!ReadStreamHead(r.Here(), r.Left(), stream.get())) return Skipped("damaged sounds");
        if (tl.stream) return;
        if (!stream->format.Plays()) Skipped("sound of other codecs");
        tl.stream = std::move(stream);
    }

    // A filter list. Filters the player cannot draw (convolutions beyond 15 x 15) are read
    // over and left out.
    std::shared_ptr<const std::vector<Filter>> ReadFilters(Reader& r)
    {
        auto list = std::make_shared<std::vector<Filter>>();
        auto fixed = [&] { return static_cast<int32_t>(r.U32()) / 65536.0; };
        auto fixed8 = [&] { return static_cast<int16_t>(r.U16()) / 256.0; };
        // The four bytes of a float, copied as bits. Infinities and values that are not numbers
        // become 0, so they do not get into the sums a filter makes.
        auto single = [&] {
            uint32_t bits = r.U32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return std::isfinite(f) ? f : 0.0f;
        };
        unsigned count = r.U8();
        for (unsigned i = 0; i < count; ++i) {
            Filter f;
            f.kind = r.U8();
            // The list gives no lengths, so behind an unknown filter the next one could not be
            // found.
            if (f.kind > Filter::GradientBevel) throw Bad("unknown filter");
            // A filter that will be left out is still read to its last byte, as the next begins
            // right behind it.
            bool keep = true;
            switch (f.kind) {
            case Filter::ColorMatrix:
                for (int k = 0; k < 20; ++k) f.matrix.push_back(single());
                break;
            case Filter::Convolution: {
                f.matrixX = r.U8(), f.matrixY = r.U8();
                f.divisor = single(), f.bias = single();
                for (int k = 0; k < f.matrixX * f.matrixY; ++k) f.matrix.push_back(single());
                f.colour = r.Rgba();
                unsigned flags = r.U8();
                f.clamp = flags & 0x02, f.preserveAlpha = flags & 0x01;
                keep = f.matrixX > 0 && f.matrixY > 0 && f.matrixX <= 15 && f.matrixY <= 15;
                break;
            }
            case Filter::Blur: {
                f.blurX = fixed(), f.blurY = fixed();
                // The number of passes is in the upper five bits: 0x18 is 3.
                f.passes = static_cast<int>(r.U8() >> 3);
                break;
            }
            default: {
                if (f.kind == Filter::GradientGlow || f.kind == Filter::GradientBevel) {
                    unsigned colours = r.U8();
                    std::vector<uint32_t> argb;
                    // All the colours come before all the ratios, so the colours wait here until
                    // each can be joined to its ratio.
                    for (unsigned k = 0; k < colours; ++k) argb.push_back(r.Rgba());
                    for (unsigned k = 0; k < colours; ++k) f.gradient.push_back({r.U8(), argb[k]});
                    keep = colours > 0;
                } else if (f.kind == Filter::Bevel) {
                    f.highlight = r.Rgba();  // the highlight comes first in files
                    f.colour = r.Rgba();
                } else {
                    f.colour = r.Rgba();
                }
                f.blurX = fixed(), f.blurY = fixed();
                // A glow spreads evenly and has neither angle nor distance in the file. Reading
                // them for it would shift the strength and the flags.
                if (f.kind != Filter::Glow) f.angle = fixed(), f.distance = fixed();
                f.strength = fixed8();
                unsigned flags = r.U8();
                // The bit 0x20 says that the object itself is drawn, so hideObject is its
                // opposite. For a drop shadow, flags of 0xA3 mean inner, no knockout, object shown
                // and 3 passes.
                f.inner = flags & 0x80, f.knockout = flags & 0x40, f.hideObject = !(flags & 0x20);
                const bool fourBits = f.kind == Filter::Bevel || f.kind == Filter::GradientGlow ||
                                      f.kind == Filter::GradientBevel;
                // These kinds use bit 0x10 for placing the effect on top, which leaves four bits
                // for the passes; the others have five.
                if (fourBits) f.onTop = flags & 0x10;
                f.passes = static_cast<int>(flags & (fourBits ? 0x0F : 0x1F));
                break;
            }
            }
            if (keep) {
                list->push_back(std::move(f));
            } else {
                Skipped("filters the player cannot draw");
            }
        }
        return list;
    }

    // The tags of one timeline up to End or the end of the data.
    void ReadTimeline(Reader& r, Timeline& tl, bool isSprite)
    {
        // Tags gather in this frame until a ShowFrame tag closes it. For a sprite the method runs
        // a second time inside the main timeline's run, through Definition. It goes no deeper,
        // since a sprite's own definitions are not followed.
        Frame frame;
        if (!isSprite) current = &frame;
        size_t tags = 0;
        while (r.Left() >= 2) {
            if (++tags > kMaxTagsPerTimeline) throw Bad("too many tags");
            uint16_t head = r.U16();
            // The upper ten bits are the kind of tag and the lower six its length: 0x0243 is tag 9
            // with 3 bytes. A length of 63 says that the real one follows in four bytes. When
            // those are missing, SIZE_MAX makes the check below take the tag as cut short.
            unsigned code = head >> 6;
            size_t len = head & 0x3F;
            if (len == 0x3F) len = r.Left() >= 4 ? r.U32() : SIZE_MAX;
            if (len > r.Left()) {
                // Cut short: what came before plays.
                Skipped("tags cut short by the end of the file");
                break;
            }
            // The tag gets a reader that ends where it ends, and r moves on at once. A handler
            // that reads too little or asks for too much therefore cannot put the following tags
            // out of step.
            Reader t(r.Here(), len);
            r.Skip(len);
            if (code == 0) break;
            switch (code) {
            case 1:
                if (tl.frames.size() >= kMaxFramesPerTimeline) throw Bad("too many frames");
                // The frame is moved into the list and the same variable is made new, so the
                // pointer in current keeps pointing at the frame being read.
                tl.frames.push_back(std::move(frame));
                frame = Frame();
                break;
            case 4:
                frame.tags.push_back(Place1(t));
                break;
            case 26:
                frame.tags.push_back(Place23(t, 2));
                break;
            case 70:
                frame.tags.push_back(Place23(t, 3));
                break;
            case 5:
            case 28: {
                ControlTag c;
                c.kind = ControlTag::Remove;
                // The older form names the character before the depth. The depth alone decides
                // what is removed.
                if (code == 5) t.U16();
                c.depth = t.U16();
                frame.tags.push_back(c);
                break;
            }
            case 9: {
                // The first colour of the movie holds; later ones change nothing.
                if (isSprite || backgroundRead) break;
                backgroundRead = true;
                ControlTag c;
                c.kind = ControlTag::Background;
                c.argb = t.Rgb();
                frame.tags.push_back(c);
                break;
            }
            case 43:
                frame.label = t.String();
                break;
            case 12: {
                ControlTag c;
                c.kind = ControlTag::Actions;
                c.code = Block(t, t.Left());
                frame.tags.push_back(std::move(c));
                break;
            }
            case 59: {
                ControlTag c;
                c.kind = ControlTag::InitActions;
                c.characterId = t.U16();
                c.code = Block(t, t.Left());
                frame.tags.push_back(std::move(c));
                break;
            }
            case 72:
            case 82:
                Skipped("later script models");
                break;
            case 61:
                VideoFrame(t);
                break;
            case 15:
            case 89:
                StartSound(t, code == 89, frame);
                break;
            case 18:
            case 45:
                StreamHead(t, tl);
                break;
            case 19:
                if (tl.stream) {
                    // Filed under the number of frames finished so far, which is the index of the
                    // one being read. A second block in the same frame replaces the first.
                    tl.stream->blocks[static_cast<int>(tl.frames.size())].assign(t.Here(), t.Here() + t.Left());
                } else {
                    Skipped("sound blocks without their stream");
                }
                break;
            default:
                // Definitions belong to the main timeline. Inside a sprite such tags are counted
                // as left out, apart from those that Other passes over in silence.
                if (isSprite) {
                    Other(code);
                } else {
                    Definition(code, t);
                }
            }
        }
        // Tags after the last ShowFrame make one more frame. A timeline with nothing in it still
        // gets an empty one, so frame 0 exists in whatever was read.
        if (!frame.tags.empty() || tl.frames.empty()) tl.frames.push_back(std::move(frame));
        // The frame is about to go out of scope; a pointer left in place would dangle.
        if (!isSprite) current = nullptr;
    }

    void Definition(unsigned code, Reader& t)
    {
        switch (code) {
        case 2: DefineShape(t, 1); break;
        case 22: DefineShape(t, 2); break;
        case 32: DefineShape(t, 3); break;
        case 83: DefineShape(t, 4); break;
        case 8: jpegTables.assign(t.Here(), t.Here() + t.Left()); break;
        case 6: DefineJpeg(t, 1); break;
        case 21: DefineJpeg(t, 2); break;
        case 35: DefineJpeg(t, 3); break;
        case 20: DefineBitsLossless(t, 1); break;
        case 36: DefineBitsLossless(t, 2); break;
        case 46: DefineMorphShape(t, 1); break;
        case 84: DefineMorphShape(t, 2); break;
        case 10: DefineFont1(t); break;
        case 48: DefineFont23(t, 2); break;
        case 75: DefineFont23(t, 3); break;
        case 13: DefineFontInfo(t, 1); break;
        case 62: DefineFontInfo(t, 2); break;
        case 11: DefineText(t, 1); break;
        case 33: DefineText(t, 2); break;
        case 37: DefineEditText(t); break;
        case 60: DefineVideoStream(t); break;
        // Freeing removes nothing from the table, as placed copies may still refer to the
        // character. It lets Define accept a new one for the id.
        case 3: freed.insert(t.U16()); break;
        case 56: {
            unsigned count = t.U16();
            for (unsigned i = 0; i < count; ++i) {
                uint16_t id = t.U16();
                // A name exported twice stands for the later id.
                movie.exports[t.String()] = id;
            }
            break;
        }
        case 57: ImportAssets(t, false); break;
        case 71: ImportAssets(t, true); break;
        case 7: DefineButton(t, 1); break;
        case 34: DefineButton(t, 2); break;
        case 14: DefineSound(t); break;
        case 17: DefineButtonSound(t); break;
        case 39: {
            uint16_t id = t.U16();
            t.U16();  // frame count: the ShowFrame tags count
            auto sprite = std::make_shared<Timeline>();
            // The sprite is read to its end before it gets its id, so the table does not hold a
            // half-read one.
            ReadTimeline(t, *sprite, true);
            Define(id, Of(Character::SpriteKind, &Character::sprite, sprite));
            break;
        }
        default:
            Other(code);
        }
    }

    // The characters the main timeline's frame being read takes from a library; names
    // past the movie's bound are left out and counted.
    void ImportAssets(Reader& t, bool second)
    {
        // Each tag makes one entry: the address, the index of the frame in which it stands, and
        // the ids with their names.
        Import import;
        import.url = t.String();
        if (second) t.Skip(2);  // reserved
        import.frame = static_cast<int>(movie.main.frames.size());
        unsigned count = t.U16();
        for (unsigned i = 0; i < count; ++i) {
            // Read before the bound is looked at, so that a name left out is still passed over and
            // the next one is found.
            uint16_t id = t.U16();
            std::string name = t.String();
            if (importedNames >= kMaxImportedNames) {
                Skipped("imports past the bound");
                continue;
            }
            ++importedNames;
            import.names.emplace_back(id, std::move(name));
        }
        // A tag without names, or with none accepted, leaves no entry and so nothing to load.
        if (!import.names.empty()) movie.imports.push_back(std::move(import));
    }

    // The end of the line for tags nobody handled: they are counted under a few headings, and
    // those that would change nothing on the stage are ignored without a count.
    void Other(unsigned code)
    {
        switch (code) {
        case 90:
            Skipped("bitmaps with deblocking");
            break;
        case 91:
            Skipped("fonts and text");
            break;
        case 73: case 88:
            break;  // hinting zones and a font's full name: nothing to draw
        default:
            Skipped("other tags");
        }
    }
};

}  // namespace

// What a reading keeps between calls of Advance. It goes from Start through slices of Unpack,
// until unpacked is set, to a single Parse, which sets done. Fail can cut in at any point and sets
// done too.
struct MovieReading::State {
    // The file, borrowed from the caller: the unpacking takes bytes from it slice by slice, so it
    // must stay in place until the body is complete.
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::shared_ptr<PLPictureBudget> budget;
    // F for a plain body, C for zlib and Z for LZMA.
    char sig = 'F';
    // The length of the unpacked file with its 8 bytes of header, which is why limit is 8 less.
    uint32_t length = 0;
    bool unknownLength = false;
    std::shared_ptr<Movie> movie;
    // What the movie keeps of its file (code, sounds, shapes) stands at its length, taken
    // before its body is made (as it grows, for a file that gives none): a movie the work
    // has no room for is refused before it is unpacked.
    std::shared_ptr<PLBudgetShare> share;
    std::vector<uint8_t> body;
    size_t limit = 0;  // of the body
    // Set once a decoder has been opened, and what the destructor goes by when a reading is
    // dropped halfway.
    bool zlibOpen = false, lzmaOpen = false;
    z_stream z{};
    // The result of the last call, kept because a slice may end in the middle of the stream.
    int zrc = Z_OK;
    // The decoder wants the five property bytes followed by the size, which the file has
    // not: they go first with the stream's first bytes, then the rest of the file's stream
    // from where it stands.
    std::vector<uint8_t> lzmaFirst;
    const uint8_t* lzmaRest = nullptr;
    size_t lzmaRestSize = 0;
    // False while the decoder still works through lzmaFirst; it then changes over to lzmaRest
    // once.
    bool onRest = false;
    long long decoderBytes = -1;  // what the decoder holds, in the share while it lasts
    lzma_stream lz = LZMA_STREAM_INIT;
    lzma_ret lrc = LZMA_OK;
    bool unpacked = false, done = false;
    std::string error;

    ~State()
    {
        if (zlibOpen) inflateEnd(&z);
        if (lzmaOpen) lzma_end(&lz);
    }

    // Ends the reading with a reason, which Take hands out. The swap gives the body's memory back;
    // clear would keep it reserved. It returns false so that Start can fail and return in one
    // statement.
    bool Fail(const std::string& why)
    {
        error = why;
        movie.reset();
        share.reset();
        std::vector<uint8_t>().swap(body);
        done = true;
        return false;
    }

    // Room for the body to hold bytes in all, asked of the budget before it is made.
    void Room(size_t bytes)
    {
        // Grows to double the size and 64 KB more, but not past limit, so a file of unknown length
        // is not moved for each slice: from nothing, a need of 1000 bytes makes room for 65536
        // where limit allows it. The share is raised first, so a refusal comes before the memory
        // is made.
        if (bytes <= body.capacity()) return;
        const size_t grown = std::min(limit, std::max(bytes, 2 * body.capacity() + 65536));
        HoldShare(grown);
        body.reserve(grown);
    }
    // The share holds room for the body and what the decoder holds.
    void HoldShare(size_t room)
    {
        // Raises the share and does not lower it. While the LZMA decoder is open its memory counts
        // too, once known; before that decoderBytes is -1 and counts as 0. Without a budget there
        // is no share and nothing to check.
        const long long wanted = static_cast<long long>(room) + (lzmaOpen ? std::max(0LL, decoderBytes) : 0);
        if (share && share->Held() < wanted && !share->Hold(wanted)) throw Bad("the work's memory is spent");
    }

    // The header checked, the budget's share taken and the unpacking set up; false (failed)
    // when any of them cannot be.
    bool Start()
    {
        if (!data || size < 8) return Fail("not a SWF file");
        sig = static_cast<char>(data[0]);
        if ((sig != 'F' && sig != 'C' && sig != 'Z') || data[1] != 'W' || data[2] != 'S') return Fail("not a SWF file");
        // Stored with the low byte first. The top byte is widened before its shift, since shifting
        // it into the sign bit of an int is not allowed.
        length = data[4] | (data[5] << 8) | (data[6] << 16) | (uint32_t(data[7]) << 24);
        // A length of 0 (some tools write none) stands for as much as there is.
        unknownLength = length == 0;
        if (unknownLength) length = static_cast<uint32_t>(kMaxMovieBytes);
        if (length < 8 || length > kMaxMovieBytes) return Fail("file length out of range");
        limit = length - 8;
        movie = std::make_shared<Movie>();
        movie->version = data[3];
        movie->compression = sig;
        movie->budget = budget;
        // A plain file can be shorter than it says, so no more is expected than is there. For a
        // packed one only the header tells the unpacked size.
        const size_t declared = sig == 'F' ? std::min<size_t>(size, length) - 8 : limit;
        if (budget) {
            share = std::make_shared<PLBudgetShare>(budget);
            // With no length given there is no figure to ask for yet; the share then grows in Room
            // together with the body.
            if (!unknownLength && !share->Hold(static_cast<long long>(declared))) return Fail("the work's memory is spent");
        }
        if (!unknownLength) body.reserve(declared);
        if (sig == 'C') {
            if (inflateInit(&z) != Z_OK) return Fail("zlib failed");
            zlibOpen = true;
            z.next_in = const_cast<uint8_t*>(data + 8);
            z.avail_in = static_cast<uInt>(std::min<size_t>(size - 8, UINT32_MAX));
        } else if (sig == 'Z') {
            // Eight bytes of header, four of packed size and five of properties come before the
            // stream. The subtractions below rely on these 17 being there.
            if (size < 12 + 5) return Fail("truncated LZMA header");
            // The file keeps the five property bytes; the decoder wants them followed by the
            // size (unknown: up to the limit on movies, or the stream's end mark).
            const uint32_t packed = data[8] | (data[9] << 8) | (data[10] << 16) | (uint32_t(data[11]) << 24);
            // Counted from the properties on, hence the 5. A packed size greater than the file is
            // cut to what is there.
            const size_t avail = std::min<size_t>(size - 12, size_t(packed) + 5);
            const size_t first = std::min<size_t>(avail - 5, 65536);
            lzmaFirst.assign(data + 12, data + 17);
            for (int i = 0; i < 8; ++i)
                lzmaFirst.push_back(unknownLength ? 0xFF : static_cast<uint8_t>((uint64_t(limit) >> (8 * i)) & 0xFF));
            lzmaFirst.insert(lzmaFirst.end(), data + 17, data + 17 + first);
            // The stream is in two parts: up to 64 KB copied behind the made-up header, and the
            // rest read from the file where it stands.
            lzmaRest = data + 17 + first;
            lzmaRestSize = avail - 5 - first;
            // The decoder may use 256 MB at most, so the dictionary size a file asks for is
            // bounded.
            if (lzma_alone_decoder(&lz, 256u << 20) != LZMA_OK) return Fail("LZMA failed");
            lzmaOpen = true;
            // The decoder reads straight from the vector, which must not be changed while this
            // part is in use.
            lz.next_in = lzmaFirst.data();
            lz.avail_in = lzmaFirst.size();
        }
        return true;
    }

    // One slice of the body: the units it cost.
    long long Unpack(size_t most)
    {
        if (sig == 'F') {
            // The end is the shorter of the file and its stated length, without the header. The
            // body's own size tells how far the copying has come, so no other position is kept.
            const size_t end = std::min<size_t>(size, length) - 8, n = std::min(most, end - body.size());
            Room(body.size() + n);
            body.insert(body.end(), data + 8 + body.size(), data + 8 + body.size() + n);
            unpacked = body.size() == end;
            return static_cast<long long>(n);
        }
        if (sig == 'C') {
            uint8_t buf[16384];
            const size_t before = body.size();
            while (zrc == Z_OK && body.size() - before < most) {
                // Keeps the slice at or below most even when that is less than the buffer, as when
                // just the first bytes are wanted.
                const size_t room = std::min(sizeof buf, most - (body.size() - before));
                z.next_out = buf;
                z.avail_out = static_cast<uInt>(room);
                zrc = inflate(&z, Z_NO_FLUSH);
                const size_t got = room - z.avail_out;
                // Compared before the bytes are added: the body does not grow past the length the
                // header gave.
                if (body.size() + got > limit) throw Bad("inflated data too long");
                Room(body.size() + got);
                body.insert(body.end(), buf, buf + got);
            }
            if (zrc != Z_OK) {
                if (zrc != Z_STREAM_END && zrc != Z_BUF_ERROR) throw Bad("bad zlib data");
                unpacked = true;  // a truncated stream keeps what came
            }
            return static_cast<long long>(body.size() - before);
        }
        if (lz.avail_in == 0 && !onRest) {
            lz.next_in = lzmaRest;
            lz.avail_in = lzmaRestSize;
            onRest = true;
        }
        const size_t have = body.size(), in = lz.avail_in;
        const size_t grown = std::min(limit, have + most);
        // Room comes first so that the resize does not move the body by itself and past the
        // budget. The output pointer is taken afterwards, as a growing vector may move.
        Room(grown);
        body.resize(grown);
        lz.next_out = body.data() + have;
        lz.avail_out = body.size() - have;
        // A slice unpacks from so many of the stream's bytes at most; the last of them are
        // given as the stream's end.
        constexpr size_t kPackedSlice = size_t(256) << 10;
        // With 1000000 bytes at hand 737856 are held back and 262144 offered, so that a stretch
        // that unpacks to little cannot make one slice very long. They are added back after the
        // call.
        const size_t held = lz.avail_in > kPackedSlice ? lz.avail_in - kPackedSlice : 0;
        lz.avail_in -= held;
        // Told that the input ends only when the last of the file's bytes are being offered;
        // before that more will follow.
        lrc = lzma_code(&lz, onRest && held == 0 ? LZMA_FINISH : LZMA_RUN);
        lz.avail_in += held;
        // Cuts off the part of the slice that the decoder did not fill.
        body.resize(body.size() - lz.avail_out);
        if (decoderBytes < 0 && lrc == LZMA_OK) {
            // The decoder is made: the share holds its memory (its dictionary) while it lasts.
            decoderBytes = static_cast<long long>(lzma_memusage(&lz));
            HoldShare(body.capacity());
        }
        // Packed bytes cost as well as unpacked ones, so a slice that reads much and yields little
        // is still charged for its work.
        const long long units = static_cast<long long>(body.size() - have) +
                                static_cast<long long>(in - lz.avail_in) * kUnitsPerPackedByte;
        // Three ways to be finished: the decoder stopped, the body reached its limit, or the last
        // input was used up with room to spare. Running out of input while bytes are held back is
        // none of them; the next slice offers more.
        if ((lrc != LZMA_OK && !(lrc == LZMA_BUF_ERROR && held > 0)) || body.size() >= limit ||
            (onRest && lz.avail_in == 0 && lz.avail_out > 0)) {
            // A stream cut short keeps what came. So does damage in a file that gave no length;
            // with a length known, damaged data is an error.
            if (lrc != LZMA_STREAM_END && lrc != LZMA_OK && lrc != LZMA_BUF_ERROR &&
                !(lrc == LZMA_DATA_ERROR && unknownLength))
                throw Bad("bad LZMA data");
            unpacked = true;
            // Closed at once and not in the destructor, so that its dictionary is free while the
            // movie is parsed.
            lzma_end(&lz);
            lzmaOpen = false;
        }
        return units;
    }

    // The body parsed into the movie: the units it cost.
    long long Parse()
    {
        // A file without a length gets the one it turned out to have, the header included.
        movie->length = unknownLength ? static_cast<uint32_t>(8 + body.size()) : length;
        if (share) {
            // Now that the real size is known the share is set to it and handed to the movie,
            // which holds it for as long as it lives.
            share->Hold(static_cast<long long>(body.size()));
            movie->held.push_back(std::move(share));
        }
        Reader r(body.data(), body.size());
        movie->frameSize = r.Rect();
        // Eight bits of fraction, low byte first: 0x1800 is 24 frames a second.
        movie->frameRate = r.U16() / 256.0;
        movie->declaredFrames = r.U16();
        Parser p(*movie, budget);
        p.ReadTimeline(r, movie->main, false);
        // An empty stage: the authoring tool's default of 550 x 400 pixels.
        if (movie->frameSize.xmax <= movie->frameSize.xmin || movie->frameSize.ymax <= movie->frameSize.ymin)
            movie->frameSize = SwfRect{0, 550 * 20, 0, 400 * 20};
        // Noted before the body is emptied on the next line.
        const long long units = static_cast<long long>(body.size());
        // From here on nothing may point into the body; the tags copied out what they keep.
        std::vector<uint8_t>().swap(body);
        done = true;
        return units;
    }
};

// Checks the header and sets up the unpacking, but unpacks nothing. A file that cannot be read
// does not throw: the reading is then done at once and Take gives the reason.
MovieReading::MovieReading(const uint8_t* data, size_t size, const std::shared_ptr<PLPictureBudget>& budget)
    : s_(std::make_unique<State>())
{
    s_->data = data;
    s_->size = size;
    s_->budget = budget;
    try {
        s_->Start();
    } catch (const std::bad_alloc&) {
        s_->Fail("out of memory");
    }
}

MovieReading::~MovieReading() = default;

// Does work until the units are spent and returns what it cost. The budget is looked at between
// steps, so the last one can run over it, and parsing is a single step however long. Once the
// reading is done it returns 0.
long long MovieReading::Advance(long long units)
{
    // A slice makes a megabyte of the body at most; with no units, the body's first bytes only
    // (its frame rate).
    constexpr size_t kSlice = size_t(1) << 20, kHeadBytes = 32;
    State& s = *s_;
    long long spent = 0;
    try {
        // Unpacks just enough for FrameRate to find the rate, and leaves the rest to later calls.
        if (units <= 0) {
            while (!s.done && !s.unpacked && s.body.size() < kHeadBytes) spent += s.Unpack(kHeadBytes - s.body.size());
            return spent;
        }
        while (!s.done && spent < units) spent += s.unpacked ? s.Parse() : s.Unpack(kSlice);
    } catch (const Bad& e) {
        // Damage found in a slice or in a tag ends the reading here; the units spent until then
        // are still returned.
        s.Fail(e.what());
    } catch (const std::bad_alloc&) {
        s.Fail("out of memory");
    }
    return spent;
}

bool MovieReading::Done() const { return s_->done; }

// Gives null while the reading is unfinished, without touching error. A failed reading gives null
// and its reason. The movie is moved out, so a second call finds none.
std::shared_ptr<Movie> MovieReading::Take(std::string* error)
{
    if (!s_->done) return nullptr;
    if (!s_->movie && error) *error = s_->error;
    return std::move(s_->movie);
}

// Known before the movie is: once its first bytes are unpacked they are read afresh here, and
// after the reading the movie's own value is used. 0 means not known yet, or that the reading
// failed.
double MovieReading::FrameRate() const
{
    const State& s = *s_;
    if (s.movie && s.movie->frameRate > 0 && s.done) return s.movie->frameRate;
    // The longest stage rectangle takes 5 + 4 * 31 = 129 bits, so 17 bytes; two for the rate and
    // two for the number of frames make 21. With that many the reads below find their data
    // whatever the width.
    if (s.body.size() < 21) return 0;
    try {
        Reader r(s.body.data(), s.body.size());
        r.Rect();
        return r.U16() / 256.0;
    } catch (const Bad&) {
        return 0;
    }
}

// The whole reading in one call: with units that do not run out, Advance stops only when the
// reading is done, and Take then has the movie or the error.
std::shared_ptr<Movie> ReadMovie(const uint8_t* data, size_t size, std::string* error,
                                 const std::shared_ptr<PLPictureBudget>& budget)
{
    MovieReading reading(data, size, budget);
    reading.Advance(std::numeric_limits<long long>::max());
    return reading.Take(error);
}

// Makes a movie of one frame that shows a picture, so a loaded picture can be treated like a
// loaded movie. Version and frame rate come from the caller, as a picture has neither. What is not
// a JPEG, PNG or GIF, is too large, cannot be decoded or finds no room gives null.
std::shared_ptr<Movie> ReadPictureMovie(const uint8_t* data, size_t size, uint8_t version, double frameRate,
                                        const std::shared_ptr<PLPictureBudget>& budget)
{
    if (!data || size == 0 || size > kMaxMovieBytes) return nullptr;
    const int test = static_cast<int>(std::min<size_t>(size, PLAnyPicDecoder::kTestBytes));
    const PLPicFormat format = PLAnyPicDecoder::DetermineFormat(data, test, nullptr);
    if (format != PL_FT_JPEG && format != PL_FT_PNG && format != PL_FT_GIF) return nullptr;
    auto movie = std::make_shared<Movie>();
    auto bitmap = std::make_shared<Bitmap>();
    PLAnyPicDecoder decoder;
    try {
        auto source = std::make_unique<PLMemSource>();
        source->Open(data, static_cast<int>(size), "loaded picture");
        decoder.Open(source.release());
        const int width = decoder.GetWidth(), height = decoder.GetHeight();
        const size_t pixels = static_cast<size_t>(width) * height;
        if (pixels > kMaxBitmapPixels) {
            decoder.Close();
            return nullptr;
        }
        // The pixels kept are taken before anything of their size is made; the kit's bitmap
        // they are copied from takes its share (and its decoder's) while it is made.
        if (budget) {
            // Given to the movie as soon as it is granted; on a later failure the movie goes, and
            // the share with it.
            auto share = PLPictureBudget::Take(budget, static_cast<long long>(pixels * sizeof(uint32_t)), 0);
            if (!share) {
                decoder.Close();
                return nullptr;
            }
            movie->held.push_back(std::move(share));
            // Set before MakeBmp, whose memory it is meant to cover.
            decoder.SetBudget(budget);
        }
        PLBmp bmp;
        decoder.MakeBmp(&bmp, 32);
        decoder.Close();
        CopyKitBitmap(bmp, bitmap.get());
    } catch (const PLTextException&) {
        decoder.Close();
        return nullptr;
    }
    movie->version = version;
    movie->frameRate = frameRate;
    // The stage is exactly the picture, in twips: 100 pixels wide is 2000.
    movie->frameSize = SwfRect{0, bitmap->width * 20, 0, bitmap->height * 20};
    movie->declaredFrames = 1;
    movie->length = static_cast<uint32_t>(size);
    movie->budget = budget;
    Character c;
    c.kind = Character::BitmapKind;
    c.bitmap = std::move(bitmap);
    movie->characters.emplace(1, std::move(c));
    // The single frame places character 1, the bitmap itself, at depth 1. No matrix is set, so
    // hasMatrix keeps its default.
    ControlTag place;
    place.kind = ControlTag::Place;
    place.hasCharacter = true;
    place.depth = 1;
    place.characterId = 1;
    movie->main.frames.resize(1);
    movie->main.frames[0].tags.push_back(std::move(place));
    return movie;
}

}  // namespace flash
