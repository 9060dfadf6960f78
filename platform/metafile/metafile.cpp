/*
 * Turns the raw bytes of a WMF or EMF picture into a Metafile: a private copy of the bytes, a list
 * of records given as offsets into that copy, a frame and a natural size. FromStream gathers a
 * stream's bytes and hands them to FromBytes, which picks one of the two parsers and returns null
 * when it fails. Both parsers walk the record chain and check each length against what is left, so
 * a Record's offset and size stay within the data. The small integer readers check no bounds;
 * their callers test sizes first.
 */
#include "platform/metafile/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/com/objidl.h"

namespace metafile {

namespace {

const uint32_t kPlaceableKey = 0x9AC6CDD7;
const size_t kPlaceableSize = 22;
const size_t kWmfHeaderSize = 18;
const size_t kWmfRecordHeader = 6;
const uint16_t kWmfEof = 0x0000;
const uint16_t kWmfSetWindowOrg = 0x020B;
const uint16_t kWmfSetWindowExt = 0x020C;

const size_t kEmfHeaderSize = 88;
const uint32_t kEmfSignature = 0x464D4520;  // " EMF"
const size_t kEmfRecordHeader = 8;
const uint32_t kEmrHeader = 1;
const uint32_t kEmrEof = 14;

// 0.01 mm per inch.
const double kHiMetricPerInch = 2540;
const double kDpi = 96;
const size_t kReadChunk = 64 * 1024;

// Little-endian whatever the host's byte order, and free of alignment needs: bytes 34 12 give
// 0x1234. The caller must know that both bytes exist.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
uint32_t U32(const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int32_t S32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

bool Fail(std::string* error, const char* why)
{
    if (error) *error = why;
    return false;
}

QRectF Normalised(double l, double t, double r, double b)
{
    // Corners may come in either order: l = 100 and r = 20 give a left edge of 20 and a width of
    // 80.
    return QRectF(QPointF(std::fmin(l, r), std::fmin(t, b)), QPointF(std::fmax(l, r), std::fmax(t, b)));
}

// At least one pixel, at most what an int holds.
int Pixels(double v)
{
    // Rounds the magnitude, so 2.5 gives 3 and 0.2 gives 1 after the lower limit. The upper limit
    // applies before the cast, because a double outside int's range has no defined conversion.
    const double n = std::floor(std::fabs(v) + 0.5);
    return n < 1 ? 1 : n > 1e9 ? 1000000000 : static_cast<int>(n);
}

}  // namespace

std::unique_ptr<Metafile> Metafile::FromBytes(const uint8_t* data, size_t size, std::string* error)
{
    // ParseWmf reads a four-byte key before it checks any size of its own, so it relies on this
    // minimum.
    if (!data || size < 4) {
        Fail(error, "too short for a metafile");
        return nullptr;
    }
    if (size > kMaxBytes) {
        Fail(error, "metafile too large");
        return nullptr;
    }
    std::unique_ptr<Metafile> mf(new Metafile);
    mf->data_.assign(data, data + size);
    // The size test comes first because the signature lies at offset 40. Whatever does not match
    // goes to ParseWmf, which does its own rejecting.
    const bool emf = size >= kEmfHeaderSize && U32(data) == kEmrHeader && U32(data + 40) == kEmfSignature;
    mf->kind_ = emf ? Kind::Emf : Kind::Wmf;
    if (!(emf ? mf->ParseEmf(error) : mf->ParseWmf(error))) return nullptr;
    return mf;
}

std::unique_ptr<Metafile> Metafile::FromStream(IStream* stream, std::string* error)
{
    if (!stream) {
        Fail(error, "no stream");
        return nullptr;
    }
    LARGE_INTEGER zero{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) {
        Fail(error, "the stream cannot be set to its start");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    for (;;) {
        const size_t at = bytes.size();
        // Tested before each chunk, so the buffer passes the limit by at most one chunk; FromBytes
        // then applies the limit exactly.
        if (at > kMaxBytes) {
            Fail(error, "metafile too large");
            return nullptr;
        }
        bytes.resize(at + kReadChunk);
        ULONG got = 0;
        const HRESULT hr = stream->Read(bytes.data() + at, static_cast<ULONG>(kReadChunk), &got);
        // Cuts off the unread end of the chunk, so that the next read continues right behind the
        // last byte received.
        bytes.resize(at + (got <= kReadChunk ? got : 0));
        // A read shorter than the chunk does not end the loop; only a failure or zero bytes does.
        // What has been gathered goes to FromBytes in both cases.
        if (FAILED(hr) || got == 0) break;
    }
    return FromBytes(bytes.data(), bytes.size(), error);
}

// The frame comes from the placeable header if there is one, else from the first window, else from
// what the records draw. FromBytes guarantees at least four bytes.
bool Metafile::ParseWmf(std::string* error)
{
    const uint8_t* d = data_.data();
    const size_t size = data_.size();
    size_t pos = 0;
    bool placeable = false;
    double inch = 0;
    if (U32(d) == kPlaceableKey) {
        if (size < kPlaceableSize) return Fail(error, "placeable header cut short");
        placeable = true;
        frame_ = Normalised(S16(d + 6), S16(d + 8), S16(d + 10), S16(d + 12));
        inch = U16(d + 14);
        // The units per inch divide the frame's size further down, so zero has to stop here.
        if (inch == 0) return Fail(error, "placeable header without units");
        pos = kPlaceableSize;
    }
    // pos is 0 or a header length already found to fit, so the unsigned subtraction cannot wrap.
    if (size - pos < kWmfHeaderSize) return Fail(error, "not a metafile");
    const uint16_t type = U16(d + pos);
    // The header gives its own length in 16-bit words: 9 words are the 18 bytes of kWmfHeaderSize.
    if ((type != 1 && type != 2) || U16(d + pos + 2) != 9) return Fail(error, "not a metafile");
    handles_ = U16(d + pos + 10);
    pos += kWmfHeaderSize;

    bool hasOrg = false, hasExt = false;
    QPointF org, ext;
    while (size - pos >= kWmfRecordHeader) {
        // Record lengths count 16-bit words. Doubling in 64 bits keeps a length of 0x80000000
        // words from wrapping to 0.
        const uint64_t bytes = static_cast<uint64_t>(U32(d + pos)) * 2;
        const uint16_t func = U16(d + pos + 4);
        // The lower limit makes every pass move forward, so the loop ends; the upper one keeps pos
        // within the data.
        if (bytes < kWmfRecordHeader || bytes > size - pos) return Fail(error, "damaged metafile record");
        const size_t params = pos + kWmfRecordHeader;
        const size_t n = static_cast<size_t>(bytes) - kWmfRecordHeader;
        records_.push_back(Record{func, params, n});
        if (func == kWmfEof) break;
        if (!placeable && n >= 4 && (func == kWmfSetWindowOrg || func == kWmfSetWindowExt)) {
            // These records store y before x.
            const QPointF p(S16(d + params + 2), S16(d + params));
            // Only the first origin and the first extent count towards the frame; later ones are
            // left to playback.
            if (func == kWmfSetWindowOrg && !hasOrg) org = p, hasOrg = true;
            if (func == kWmfSetWindowExt && !hasExt) ext = p, hasExt = true;
        }
        pos += static_cast<size_t>(bytes);
    }
    // Leaving the loop at the end record keeps pos in front of that record, so pos < size alone
    // does not mean a cut file; the last record's type decides. A file that stops exactly at a
    // record's end without an end record is accepted.
    if (pos < size && (records_.empty() || records_.back().type != kWmfEof)) return Fail(error, "metafile record cut");
    if (!placeable) {
        // A plain metafile's picture is its first window, in pixels; without one, what its
        // records draw, in the pixels of the text mapping.
        if (hasExt) {
            // Extents may be negative: origin (10, 20) with extent (-100, 50) gives x from -90 to
            // 10 and y from 20 to 70. Without an origin record the origin is (0, 0).
            frame_ = Normalised(org.x(), org.y(), org.x() + ext.x(), org.y() + ext.y());
        } else {
            const QRectF drawn = DrawnBounds();
            if (drawn.isEmpty()) return Fail(error, "metafile without a window");
            // The text mapping subtracts the window origin, so a point at x = 150 under an origin
            // of 100 belongs at 50 in the frame.
            frame_ = drawn.translated(-org);
            windowless_ = true;
        }
        inch = kDpi;
    }
    if (frame_.isEmpty()) return Fail(error, "metafile with an empty frame");
    // A frame 1440 units wide at 1440 units an inch becomes 96 pixels. For a plain metafile inch
    // equals kDpi, so units and pixels are the same.
    natural_ = QSize(Pixels(frame_.width() * kDpi / inch), Pixels(frame_.height() * kDpi / inch));
    return true;
}

// Collects coordinates only: pen widths and the extent of text are not added, and a text record
// counts by its reference point. Each case checks the record's size before reading, and a record
// that is too short adds nothing.
QRectF Metafile::DrawnBounds() const
{
    enum : uint16_t {
        kMoveTo = 0x0214, kLineTo = 0x0213, kRectangle = 0x041B, kEllipse = 0x0418, kRoundRect = 0x061C,
        kArc = 0x0817, kPie = 0x081A, kChord = 0x0830, kPolygon = 0x0324, kPolyline = 0x0325,
        kPolyPolygon = 0x0538, kTextOut = 0x0521, kExtTextOut = 0x0A32, kSetPixel = 0x041F, kPatBlt = 0x061D,
        kBitBlt = 0x0922, kStretchBlt = 0x0B23, kDibBitBlt = 0x0940, kDibStretchBlt = 0x0B41, kStretchDib = 0x0F43,
    };
    double l = 0, t = 0, r = 0, b = 0;
    bool any = false;
    auto add = [&](double x, double y) {
        // The first point sets all four edges; otherwise the initial zeros would pull the origin
        // into the bounds.
        if (!any) l = r = x, t = b = y, any = true;
        l = std::fmin(l, x), r = std::fmax(r, x), t = std::fmin(t, y), b = std::fmax(b, y);
    };
    const uint8_t* d = data_.data();
    for (const Record& rec : records_) {
        const uint8_t* p = d + rec.offset;
        const size_t n = rec.size;
        switch (rec.type) {
        case kMoveTo:
        case kLineTo:
        case kExtTextOut:
            if (n >= 4) add(S16(p + 2), S16(p));
            break;
        case kSetPixel:
            if (n >= 8) add(S16(p + 6), S16(p + 4));
            break;
        case kPatBlt:
            if (n >= 12) {
                const double x = S16(p + 10), y = S16(p + 8);
                add(x, y);
                add(x + S16(p + 6), y + S16(p + 4));
            }
            break;
        case kBitBlt:
        case kStretchBlt:
        case kDibBitBlt:
        case kDibStretchBlt:
        case kStretchDib: {
            // The destination (height, width, y, x) follows the operation, the source's size
            // when stretched, its origin and, in the forms without a bitmap, a reserved word.
            const bool noBitmap = rec.type != kStretchDib && n + kWmfRecordHeader == ((rec.type >> 8) + 3u) * 2;
            const bool plain = rec.type == kBitBlt || rec.type == kDibBitBlt;
            // With a bitmap, kDibBitBlt gives 4 + 4 = 8 and kStretchDib gives 4 + 2 + 4 + 4 = 14.
            // kBitBlt without a bitmap has 18 parameter bytes and gives 10, which leaves exactly
            // the 8 bytes of the destination.
            const size_t at = 4 + (rec.type == kStretchDib ? 2 : 0) + (plain ? 0 : 4) + 4 + (noBitmap ? 2 : 0);
            if (n >= at + 8) {
                const double x = S16(p + at + 6), y = S16(p + at + 4);
                add(x, y);
                add(x + S16(p + at + 2), y + S16(p + at));
            }
            break;
        }
        case kRectangle:
        case kEllipse:
        case kRoundRect:
        case kArc:
        case kPie:
        case kChord: {
            // The box is stored backwards as bottom, right, top, left. The round rectangle's
            // corner size takes 4 bytes before it, and the two end points of the arc kinds take 8.
            const size_t at = rec.type == kRoundRect ? 4 : rec.type == kRectangle || rec.type == kEllipse ? 0 : 8;
            if (n >= at + 8) add(S16(p + at + 6), S16(p + at + 4)), add(S16(p + at + 2), S16(p + at));
            break;
        }
        case kPolygon:
        case kPolyline:
        case kPolyPolygon: {
            size_t at = 2, count = 0;
            if (n < 2) break;
            if (rec.type == kPolyPolygon) {
                const size_t polys = U16(p);
                if (n < 2 + polys * 2) break;
                for (size_t i = 0; i < polys; ++i) count += U16(p + 2 + i * 2);
                // The points follow the list of counts: two polygons of 3 and 4 points have theirs
                // at offset 6, 7 in all.
                at += polys * 2;
            } else {
                count = static_cast<size_t>(std::max<int16_t>(S16(p), 0));
            }
            // Stops at the record's end even if the count promises more. Points here are x first,
            // unlike the other records' coordinates.
            for (size_t i = 0; i < count && at + 4 <= n; ++i, at += 4) add(S16(p + at), S16(p + at + 2));
            break;
        }
        case kTextOut: {
            const size_t len = n >= 2 ? static_cast<size_t>(std::max<int16_t>(S16(p), 0)) : 0;
            // The string is padded to an even length: 5 characters take 6 bytes, so the position
            // starts at offset 8.
            const size_t at = 2 + ((len + 1) & ~size_t{1});
            if (n >= at + 4) add(S16(p + at + 2), S16(p + at));
            break;
        }
        default: break;
        }
    }
    return any ? QRectF(QPointF(l, t), QPointF(r, b)) : QRectF();
}

bool Metafile::ParseEmf(std::string* error)
{
    const uint8_t* d = data_.data();
    const size_t size = data_.size();
    const uint32_t headerSize = U32(d + 4);
    if (headerSize < kEmfHeaderSize || headerSize > size) return Fail(error, "damaged metafile header");
    // The header's bounds include their last pixel, so 0 to 99 is 100 wide. Adding 1.0 rather than
    // 1 keeps the sum out of integer overflow.
    const QRectF bounds = Normalised(S32(d + 8), S32(d + 12), S32(d + 16) + 1.0, S32(d + 20) + 1.0);
    const QRectF hiMetric = Normalised(S32(d + 24), S32(d + 28), S32(d + 32), S32(d + 36));
    handles_ = U16(d + 52);
    const double devX = S32(d + 72), devY = S32(d + 76), mmX = S32(d + 80), mmY = S32(d + 84);
    // Unless all four sizes are positive, the default ratio of 96 dots an inch stays. A device of
    // 1920 pixels over 508 mm gives about 3.78 pixels per mm.
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) {
        pxPerMmX_ = devX / mmX;
        pxPerMmY_ = devY / mmY;
    }

    // Starts at 0, so the header itself becomes the first record in the list.
    size_t pos = 0;
    while (size - pos >= kEmfRecordHeader) {
        const uint32_t type = U32(d + pos);
        // In this format lengths count bytes and include the record header.
        const uint32_t bytes = U32(d + pos + 4);
        if (bytes < kEmfRecordHeader || bytes > size - pos) return Fail(error, "damaged metafile record");
        records_.push_back(Record{type, pos + kEmfRecordHeader, bytes - kEmfRecordHeader});
        if (type == kEmrEof) break;
        pos += bytes;
    }
    if (pos < size && (records_.empty() || records_.back().type != kEmrEof)) return Fail(error, "metafile record cut");

    // The frame (0.01 mm) in reference-device pixels; the bounds when it is empty.
    frame_ = QRectF(hiMetric.x() / 100 * pxPerMmX_, hiMetric.y() / 100 * pxPerMmY_, hiMetric.width() / 100 * pxPerMmX_,
                    hiMetric.height() / 100 * pxPerMmY_);
    if (frame_.isEmpty()) frame_ = bounds;
    if (frame_.isEmpty()) return Fail(error, "metafile with an empty frame");
    // The natural size follows the frame's physical size, not the reference device's density: 2540
    // units are one inch and give 96 pixels. Bounds used in its place count one pixel for one.
    if (!hiMetric.isEmpty())
        natural_ = QSize(Pixels(hiMetric.width() * kDpi / kHiMetricPerInch), Pixels(hiMetric.height() * kDpi / kHiMetricPerInch));
    else
        natural_ = QSize(Pixels(bounds.width()), Pixels(bounds.height()));
    return true;
}

}  // namespace metafile
