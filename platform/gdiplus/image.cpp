/*
 * Loads, creates, copies and converts 32-bit bitmaps held in a gdi surface, and hands them to Qt
 * or GDI. Three fields must agree for any pixel to be read correctly: the surface, the pixel
 * format that says how its alpha is to be taken, and the last status. A constructor that gets no
 * surface leaves it null and records the reason in the status, so later methods test the surface
 * before touching pixels. Copies go through one row-copying helper, and a change between straight
 * and premultiplied alpha rewrites the pixels in place.
 */
#include "platform/gdiplus/image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRgb>
#include <QString>

#include "platform/gdi/bitmap.h"

namespace Gdiplus {

namespace {

// Counts 16-bit units up to the zero, so the name must be non-null and terminated; Load rejects
// null before calling this.
QString PathOf(const WCHAR* s)
{
    size_t n = 0;
    while (s[n]) ++n;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), static_cast<qsizetype>(n));
}

// The rectangle must lie inside the source, as nothing here checks it: Clone does so first, and
// the other callers pass the full bounds. Gives null when the new surface cannot be made.
std::shared_ptr<gdi::Surface> CopyOf(const gdi::Surface& from, const QRect& rect)
{
    std::shared_ptr<gdi::Surface> s = gdi::Surface::Create(rect.width(), rect.height(), false);
    if (!s) return s;
    // Copied row by row, since the two surfaces need not have the same stride; 4 is the bytes per
    // pixel.
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(s->Line(y), from.Line(rect.top() + y) + rect.left(), static_cast<size_t>(rect.width()) * 4);
    return s;
}

bool Premultiplied(PixelFormat format) { return format == PixelFormat32bppPARGB; }

// The pixels premultiplied, or back.
void Convert(gdi::Surface& s, bool premultiply)
{
    // Half-transparent red 0x80FF0000 becomes 0x80800000 when premultiplied. Going back is not
    // exact: low alpha loses colour precision, and alpha 0 loses the colour altogether.
    for (int y = 0; y < s.Height(); ++y) {
        uint32_t* line = s.Line(y);
        for (int x = 0; x < s.Width(); ++x) line[x] = premultiply ? qPremultiply(line[x]) : qUnpremultiply(line[x]);
    }
}

}  // namespace

Image::Image(const Image& other)
    : surface_(other.surface_ ? CopyOf(*other.surface_, other.surface_->Bounds()) : nullptr), format_(other.format_),
      dpiX_(other.dpiX_), dpiY_(other.dpiY_), last_(other.last_)
{
}

void Image::Load(const WCHAR* filename)
{
    if (!filename) {
        last_ = InvalidParameter;
        return;
    }
    // Only a regular file is read: opened without waiting (a FIFO would block the open)
    // and checked on the open descriptor.
    const QByteArray path = PathOf(filename).toUtf8();
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal, and O_CLOEXEC keeps
    // the descriptor out of programs started meanwhile.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        last_ = FileNotFound;
        return;
    }
    struct stat st;
    // The tests run in order, so the QFile gets the descriptor only once it is known to be a
    // regular file. After a successful open the QFile owns and closes it.
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        last_ = FileNotFound;
        return;
    }
    QImageReader reader(&file);
    // The name's extension is a hint, as it is when the reader opens the file itself.
    reader.setFormat(QFileInfo(PathOf(filename)).suffix().toLower().toLatin1());
    // Pictures of 32-bit pixels (photos, and PNG files with or without alpha) are decoded
    // straight into the bitmap: RGB32 keeps its alpha byte at 0xFF, the same bytes as ARGB32.
    // Others are converted and copied. Either way within the reader's limit on what it makes.
    std::shared_ptr<gdi::Surface> into;
    QImage picture;
    const QImage::Format format = reader.imageFormat();
    const QSize size = reader.size();
    // The reader's limit is in megabytes, and zero or less means none. With 256 the product may
    // reach 268435456 bytes, which is exactly 8192 by 8192 pixels. The 64-bit arithmetic keeps
    // large dimensions from overflowing.
    const int64_t limit = static_cast<int64_t>(QImageReader::allocationLimit()) << 20;
    const bool within = !size.isEmpty() && (limit <= 0 || int64_t{size.width()} * size.height() * 4 <= limit);
    if ((format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) && within) {
        into = gdi::Surface::Create(size.width(), size.height(), false);
        // This QImage only borrows the surface's memory, so the surface has to outlive its use.
        if (into) picture = QImage(into->Bits(), size.width(), size.height(), into->Stride(), format);
    }
    if (!reader.read(&picture)) picture = QImage();
    if (picture.isNull()) {
        last_ = reader.error() == QImageReader::FileNotFoundError ? FileNotFound : UnknownImageFormat;
        return;
    }
    // A reader may replace the image it was given instead of filling it, so the address and format
    // prove whether the pixels really landed in the surface. constBits is used because it never
    // detaches.
    if (into && picture.constBits() == into->Bits() &&
        (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32)) {
        surface_ = std::move(into);
    } else {
        // Converted before the bitmap made for it goes: the picture may still be its pixels.
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        into.reset();
        surface_ = gdi::Surface::Create(picture.width(), picture.height(), false);
        if (!surface_) {
            last_ = OutOfMemory;
            return;
        }
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(surface_->Line(y), picture.constScanLine(y), static_cast<size_t>(picture.width()) * 4);
    }
    // A file without a resolution reports 0 and keeps the default of 96. One with 3780 dots per
    // metre gives about 96.01.
    if (picture.dotsPerMeterX() > 0) dpiX_ = static_cast<REAL>(picture.dotsPerMeterX() * 0.0254);
    if (picture.dotsPerMeterY() > 0) dpiY_ = static_cast<REAL>(picture.dotsPerMeterY() * 0.0254);
    // Loaded pixels are kept as ARGB, whatever the file held.
    format_ = PixelFormat32bppARGB;
}

Image* Image::FromFile(const WCHAR* filename, BOOL)
{
    // Never null: a failed load shows only in the object's status. The caller owns the result.
    Bitmap* b = new Bitmap(filename);
    return b;
}

Image* Image::Clone() const { return new Image(*this); }

UINT Image::GetWidth() const { return surface_ ? static_cast<UINT>(surface_->Width()) : 0; }
UINT Image::GetHeight() const { return surface_ ? static_cast<UINT>(surface_->Height()) : 0; }

Status Image::GetPhysicalDimension(SizeF* size) const
{
    // 96 pixels at 96 dpi give 2540, that is 25.4 mm.
    if (!size) return InvalidParameter;
    // In hundredths of a millimetre, from the resolution.
    size->Width = static_cast<REAL>(GetWidth() * 2540.0 / dpiX_);
    size->Height = static_cast<REAL>(GetHeight() * 2540.0 / dpiY_);
    return Ok;
}

QImage Image::ToQt() const
{
    if (!surface_) return QImage();
    const bool premultiplied = Premultiplied(format_);
    QImage view(surface_->Bits(), surface_->Width(), surface_->Height(), surface_->Stride(),
                premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    // The view borrows the surface's memory, so the premultiplied case needs an explicit copy; the
    // conversion in the other case allocates its own.
    QImage out = premultiplied ? view.copy() : view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The view follows memory order, so a bottom-up surface comes out upside down until its rows
    // are flipped.
    if (surface_->BottomUp()) out = out.mirrored(false, true);
    if (format_ == PixelFormat32bppRGB) {
        for (int y = 0; y < out.height(); ++y) {
            uint32_t* line = reinterpret_cast<uint32_t*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) line[x] |= 0xFF000000u;
        }
    }
    return out;
}

QImage Image::DrawingView() const
{
    // These cases need changed pixels and so get an independent copy; the rest wrap the surface's
    // memory without owning it.
    if (!surface_ || surface_->BottomUp() || format_ == PixelFormat32bppRGB) return ToQt();
    return QImage(surface_->Bits(), surface_->Width(), surface_->Height(), surface_->Stride(),
                  Premultiplied(format_) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format)
{
    format_ = format;
    surface_ = gdi::Surface::Create(width, height, false);
    if (!surface_) {
        // A missing surface is blamed on the size when that is not positive, otherwise on memory.
        last_ = width <= 0 || height <= 0 ? InvalidParameter : OutOfMemory;
        return;
    }
    if (format == PixelFormat32bppRGB)
        for (int y = 0; y < height; ++y) std::fill_n(surface_->Line(y), width, 0xFF000000u);
}

Bitmap::Bitmap(const WCHAR* filename, BOOL) { Load(filename); }

Bitmap::Bitmap(HBITMAP hbm, void*)
{
    std::shared_ptr<gdi::Surface> from = gdi::SurfaceOf(hbm);
    if (!from) {
        last_ = InvalidParameter;
        return;
    }
    surface_ = CopyOf(*from, from->Bounds());
    // As 32bppRGB the alpha byte carries no meaning: GetPixel and GetHBITMAP take such pixels as
    // opaque, whatever GDI left there.
    format_ = PixelFormat32bppRGB;
    if (!surface_) last_ = OutOfMemory;
}

Bitmap::Bitmap(std::shared_ptr<gdi::Surface> surface)
{
    surface_ = std::move(surface);
    if (!surface_) last_ = InvalidParameter;
}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL useIcm) { return new Bitmap(filename, useIcm); }
Bitmap* Bitmap::FromHBITMAP(HBITMAP hbm, void* hpal) { return new Bitmap(hbm, hpal); }

Bitmap* Bitmap::Clone(const Rect& rect, PixelFormat format) const
{
    return Clone(rect.X, rect.Y, rect.Width, rect.Height, format);
}

Bitmap* Bitmap::Clone(INT x, INT y, INT width, INT height, PixelFormat format) const
{
    // The rectangle is not clipped: on a bitmap 100 wide, x 90 with width 10 is accepted and width
    // 11 gives null.
    if (!surface_ || width <= 0 || height <= 0 || !surface_->Bounds().contains(QRect(x, y, width, height)))
        return nullptr;
    Bitmap* b = new Bitmap(CopyOf(*surface_, QRect(x, y, width, height)));
    // Only a change of premultiplication alters the bytes; from ARGB to RGB just the format label
    // differs.
    if (b->surface_ && Premultiplied(format) != Premultiplied(format_)) Convert(*b->surface_, Premultiplied(format));
    b->format_ = format;
    b->dpiX_ = dpiX_;
    b->dpiY_ = dpiY_;
    return b;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) const
{
    if (!color || !surface_ || x < 0 || y < 0 || x >= surface_->Width() || y >= surface_->Height())
        return InvalidParameter;
    // The colour handed out is always straight, so premultiplied pixels are converted back.
    uint32_t v = surface_->Line(y)[x];
    if (format_ == PixelFormat32bppRGB) v |= 0xFF000000u;
    if (Premultiplied(format_)) v = qUnpremultiply(v);
    color->SetValue(v);
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color)
{
    if (!surface_ || x < 0 || y < 0 || x >= surface_->Width() || y >= surface_->Height()) return InvalidParameter;
    // Writes to the surface itself, so the change shows to everyone who shares it. In a
    // premultiplied bitmap GetPixel may return a slightly different colour afterwards.
    surface_->Line(y)[x] = Premultiplied(format_) ? qPremultiply(color.GetValue()) : color.GetValue();
    return Ok;
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi)
{
    // Written as negated comparisons so that NaN is refused too; zero must be, since
    // GetPhysicalDimension divides by these.
    if (!(xdpi > 0) || !(ydpi > 0)) return InvalidParameter;
    dpiX_ = xdpi;
    dpiY_ = ydpi;
    return Ok;
}

Status Bitmap::GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn) const
{
    if (!hbmReturn || !surface_) return InvalidParameter;
    HBITMAP h = CreateCompatibleBitmap(nullptr, surface_->Width(), surface_->Height());
    std::shared_ptr<gdi::Surface> to = gdi::SurfaceOf(h);
    if (!to) return OutOfMemory;
    const uint32_t bg = colorBackground.GetValue();
    for (int y = 0; y < surface_->Height(); ++y) {
        const uint32_t* in = surface_->Line(y);
        uint32_t* out = to->Line(y);
        for (int x = 0; x < surface_->Width(); ++x) {
            // The blend below weights colour by alpha itself, so it needs straight values;
            // premultiplied ones would be weighted twice.
            const uint32_t p = Premultiplied(format_) ? qUnpremultiply(in[x]) : in[x];
            const uint32_t a = format_ == PixelFormat32bppRGB ? 255 : p >> 24;
            uint32_t r = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t c = (p >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
                // Blends blue, green and red in turn, with 127 added to round to nearest. Colour
                // 200 with alpha 128 over background 100 gives (25600 + 12700 + 127) / 255 = 150.
                // The result's alpha stays 0xFF.
                r |= ((c * a + b * (255 - a) + 127) / 255) << shift;
            }
            out[x] = r;
        }
    }
    *hbmReturn = h;
    return Ok;
}

}  // namespace Gdiplus
