// Images: bitmaps of ARGB pixels, made empty, from files (with their resolution; only
// regular files, a FIFO never waited on) or from GDI bitmaps, drawn into through
// Graphics::FromImage, and turned back into GDI bitmaps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRgb>

#include "platform/gdi/bitmap.h"
#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_image {

using namespace Gdiplus;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string TempPath(const char* name)
{
    const char* dir = std::getenv("ZV_BINARY_DIR");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

TEST(Images, PixelsOfANewBitmap)
{
    Bitmap b(8, 4);
    EXPECT_EQ(8u, b.GetWidth());
    EXPECT_EQ(4u, b.GetHeight());
    Color c;
    ASSERT_EQ(Ok, b.GetPixel(7, 3, &c));
    EXPECT_EQ(0u, c.GetValue());
    EXPECT_EQ(InvalidParameter, b.GetPixel(8, 0, &c));
    b.SetPixel(1, 2, Color(0x80112233u));
    b.GetPixel(1, 2, &c);
    EXPECT_EQ(0x80112233u, c.GetValue());

    Bitmap rgb(2, 2, PixelFormat32bppRGB);
    rgb.GetPixel(0, 0, &c);
    EXPECT_EQ(0xFF000000u, c.GetValue());
    Bitmap bad(0, 5);
    EXPECT_NE(Ok, bad.GetLastStatus());
}

TEST(Images, FromFileWithResolution)
{
    EnsureGuiApp();
    QImage q(6, 3, QImage::Format_ARGB32);
    q.fill(0xFF00FF00u);
    q.setPixel(0, 0, 0x80FF0000u);
    q.setDotsPerMeterX(5669);  // 144 dpi
    q.setDotsPerMeterY(5669);
    const std::string path = TempPath("gdiplus_image_test.png");
    ASSERT_TRUE(q.save(QString::fromStdString(path), "PNG"));
    const std::u16string wide = Wide(path);
    Bitmap* b = Bitmap::FromFile(reinterpret_cast<const WCHAR*>(wide.c_str()));
    ASSERT_EQ(Ok, b->GetLastStatus());
    EXPECT_EQ(6u, b->GetWidth());
    Color c;
    b->GetPixel(0, 0, &c);
    EXPECT_EQ(0x80FF0000u, c.GetValue());
    EXPECT_NEAR(144, b->GetHorizontalResolution(), 0.5);
    delete b;

    const std::u16string missing = Wide(TempPath("no_such_picture.png"));
    Image* none = Image::FromFile(reinterpret_cast<const WCHAR*>(missing.c_str()));
    EXPECT_NE(Ok, none->GetLastStatus());
    EXPECT_EQ(0u, none->GetWidth());
    // Drawing it does nothing and does not crash.
    Canvas canvas(10, 10);
    Graphics g(canvas.dc);
    g.DrawImage(none, 0, 0);
    EXPECT_TRUE(canvas.IsWhite(0, 0));
    delete none;
}

// Pictures of every kind a file holds give the pixels Qt's own reader gives, in ARGB:
// those read straight into the bitmap (32-bit ones) and those converted (palette, grey,
// 24-bit BMP) alike; a broken file and one past the reader's limit on what it makes fail.
TEST(Images, PicturesOfEveryKindGiveTheReadersPixels)
{
    EnsureGuiApp();
    QImage colours(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) & 0xFF, x % 3 ? 0xFF : (x * 40 + y) & 0xFF));
    struct Kind {
        const char* name;
        QImage picture;
        const char* format;
    };
    const std::vector<Kind> kinds = {
        {u8"透明.png", colours, "PNG"},
        {u8"不透明.png", colours.convertToFormat(QImage::Format_RGB32), "PNG"},
        {u8"调色板.png", colours.convertToFormat(QImage::Format_Indexed8), "PNG"},
        {u8"灰度.png", colours.convertToFormat(QImage::Format_Grayscale8), "PNG"},
        {u8"照片.jpg", colours.convertToFormat(QImage::Format_RGB32), "JPEG"},
        {u8"灰度照片.jpg", colours.convertToFormat(QImage::Format_Grayscale8), "JPEG"},
        {u8"位图.bmp", colours.convertToFormat(QImage::Format_RGB888), "BMP"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QString path = QString::fromStdString(TempPath(kind.name));
        ASSERT_TRUE(kind.picture.save(path, kind.format));
        const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(expected.isNull());
        const std::u16string wide = path.toStdU16String();
        std::unique_ptr<Bitmap> b(Bitmap::FromFile(reinterpret_cast<const WCHAR*>(wide.c_str())));
        ASSERT_EQ(Ok, b->GetLastStatus());
        ASSERT_EQ(static_cast<UINT>(expected.width()), b->GetWidth());
        ASSERT_EQ(static_cast<UINT>(expected.height()), b->GetHeight());
        int wrong = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                Color c;
                b->GetPixel(x, y, &c);
                wrong += c.GetValue() != expected.pixel(x, y);
            }
        EXPECT_EQ(0, wrong);
        EXPECT_EQ(PixelFormat32bppARGB, b->GetPixelFormat());
    }

    // Cut inside its pixel data.
    const QString whole = QString::fromStdString(TempPath(u8"透明.png"));
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString cut = QString::fromStdString(TempPath(u8"断开.png"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes.left(bytes.size() / 2));
    out.close();
    const std::u16string cutWide = cut.toStdU16String();
    std::unique_ptr<Image> broken(Image::FromFile(reinterpret_cast<const WCHAR*>(cutWide.c_str())));
    EXPECT_EQ(QImage(cut).isNull(), broken->GetLastStatus() != Ok);

    // Past the limit: a 1 MB limit and a picture of 2 MB.
    const QString large = QString::fromStdString(TempPath(u8"大图片.png"));
    ASSERT_TRUE(colours.scaled(1024, 512).save(large, "PNG"));
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    const std::u16string largeWide = large.toStdU16String();
    std::unique_ptr<Image> refused(Image::FromFile(reinterpret_cast<const WCHAR*>(largeWide.c_str())));
    QImageReader::setAllocationLimit(limit);
    EXPECT_EQ(UnknownImageFormat, refused->GetLastStatus());
    EXPECT_EQ(0u, refused->GetWidth());
}

TEST(Images, OnlyRegularFilesAreReadAndAFifoNeverWaits)
{
    EnsureGuiApp();
    const std::string fifo = TempPath(u8"管道图片.png");
    const std::string folder = TempPath(u8"目录图片.png");
    unlink(fifo.c_str());
    rmdir(folder.c_str());
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    // Were the FIFO opened for reading, the open would wait for a writer for good; one
    // that shows up after 5 s lets a broken load end, and the test fail.
    std::promise<void> done;
    std::thread watchdog([&, f = done.get_future()] {
        if (f.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
        if (FILE* w = std::fopen(fifo.c_str(), "r+")) std::fclose(w);
    });
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : {fifo, folder}) {
        SCOPED_TRACE(path);
        const std::u16string wide = QString::fromStdString(path).toStdU16String();
        Image* none = Image::FromFile(reinterpret_cast<const WCHAR*>(wide.c_str()));
        EXPECT_EQ(FileNotFound, none->GetLastStatus());
        EXPECT_EQ(0u, none->GetWidth());
        delete none;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    done.set_value();
    watchdog.join();
    unlink(fifo.c_str());
    rmdir(folder.c_str());
}

TEST(Images, DrawingIntoABitmapAndBackToGdi)
{
    EnsureGuiApp();
    Bitmap b(20, 20);
    {
        Graphics g(&b);
        SolidBrush red(Color(255, 255, 0, 0));
        g.FillPie(&red, 0, 0, 20, 20, 0.0f, 90.0f);
    }
    Color c;
    b.GetPixel(15, 15, &c);
    EXPECT_EQ(0xFFFF0000u, c.GetValue());
    b.GetPixel(5, 5, &c);
    EXPECT_EQ(0u, c.GetValue());

    HBITMAP h = nullptr;
    ASSERT_EQ(Ok, b.GetHBITMAP(Color(255, 0, 0, 255), &h));
    std::shared_ptr<gdi::Surface> s = gdi::SurfaceOf(h);
    EXPECT_EQ(0xFFFF0000u, s->Line(15)[15]);
    EXPECT_EQ(0xFF0000FFu, s->Line(5)[5]);  // transparent over the background colour
    Bitmap again(h, nullptr);
    again.GetPixel(15, 15, &c);
    EXPECT_EQ(0xFFFF0000u, c.GetValue());
    DeleteObject(h);
}

// Each colour byte of a and b within one of the other's (premultiplying rounds).
bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(x - y) > 1) return false;
    }
    return true;
}

// A premultiplied bitmap keeps what a straight one keeps, as its pixels, drawn on a
// context, cloned to the straight format and as a GDI bitmap: only its memory differs.
TEST(Images, PremultipliedBitmapGivesWhatAStraightOneGives)
{
    EnsureGuiApp();
    Bitmap straight(24, 16), premultiplied(24, 16, PixelFormat32bppPARGB);
    EXPECT_EQ(PixelFormat32bppPARGB, premultiplied.GetPixelFormat());
    // Its memory holds what Qt paints on fastest.
    premultiplied.SetPixel(0, 0, Color(0x80112233u));
    EXPECT_EQ(qPremultiply(0x80112233u), premultiplied.Pixels()->Line(0)[0]);
    premultiplied.SetPixel(0, 0, Color(0u));
    for (Bitmap* b : {&straight, &premultiplied}) {
        Graphics g(b);
        g.SetSmoothingMode(SmoothingModeHighQuality);
        SolidBrush half(Color(128, 255, 0, 0));
        g.FillEllipse(&half, 2.0f, 2.0f, 12.0f, 10.0f);
        Pen pen(Color(200, 0, 0, 255), 1.0f);
        g.DrawLine(&pen, 0.0f, 15.0f, 23.0f, 0.5f);
        b->SetPixel(23, 15, Color(0x80112233u));
    }
    Color a, b;
    int partial = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            straight.GetPixel(x, y, &a);
            premultiplied.GetPixel(x, y, &b);
            EXPECT_TRUE(Near(a.GetValue(), b.GetValue())) << x << "," << y << " " << std::hex << a.GetValue() << " "
                                                         << b.GetValue();
            const uint32_t alpha = a.GetValue() >> 24;
            partial += alpha > 0 && alpha < 255 ? 1 : 0;
        }
    EXPECT_GT(partial, 20);

    Canvas onStraight(24, 16), onPremultiplied(24, 16);
    Graphics(onStraight.dc).DrawImage(&straight, 0, 0);
    Graphics(onPremultiplied.dc).DrawImage(&premultiplied, 0, 0);
    std::unique_ptr<Bitmap> cloned(premultiplied.Clone(0, 0, 24, 16, PixelFormat32bppARGB));
    ASSERT_NE(cloned, nullptr);
    HBITMAP h = nullptr;
    ASSERT_EQ(Ok, premultiplied.GetHBITMAP(Color(255, 255, 255, 255), &h));
    std::shared_ptr<gdi::Surface> gdiPixels = gdi::SurfaceOf(h);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            EXPECT_TRUE(Near(onStraight.At(x, y), onPremultiplied.At(x, y))) << x << "," << y;
            EXPECT_TRUE(Near(onStraight.At(x, y), gdiPixels->Line(y)[x])) << x << "," << y;
            straight.GetPixel(x, y, &a);
            cloned->GetPixel(x, y, &b);
            EXPECT_TRUE(Near(a.GetValue(), b.GetValue())) << x << "," << y;
        }
    DeleteObject(h);
}

// A picture laid one pixel on one pixel gives the same bytes on a bottom-up surface (drawn
// through a transform that turns rows over) as on a top-down one, whatever the
// interpolation; stretched it is filtered on both alike.
TEST(Images, PixelForPixelPicturesAreTheSameOnBothSurfaces)
{
    Bitmap picture(37, 23);
    uint32_t seed = 12345;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Translucent and opaque pixels of every colour.
            const uint32_t argb = (seed >> 3) | ((x + y) % 3 == 0 ? 0xFF000000u : 0u);
            picture.SetPixel(x, y, Color(argb));
        }
    struct Case {
        const char* what;
        RectF dest;
        InterpolationMode mode;
        bool exact;
    } cases[] = {
        {"one to one", RectF(5, 7, 37, 23), InterpolationModeBilinear, true},
        {"one to one, high quality", RectF(-3, 40, 37, 23), InterpolationModeHighQualityBicubic, true},
        {"one to one, cut by the edge", RectF(50, 55, 37, 23), InterpolationModeDefault, true},
        {"stretched", RectF(5, 7, 60, 30), InterpolationModeBilinear, false},
    };
    for (const Case& k : cases) {
        Canvas topDown(64, 64), bottomUp(64, 64, true);
        for (Canvas* c : {&topDown, &bottomUp}) {
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) c->Set(x, y, 0xFF000000u | static_cast<uint32_t>(x * 4 << 8 | y * 4));
            }
            Graphics g(c->dc);
            g.SetInterpolationMode(k.mode);
            g.DrawImage(&picture, k.dest);
        }
        int differ = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                differ += topDown.At(x, y) != bottomUp.At(x, y);
                EXPECT_TRUE(Near(topDown.At(x, y), bottomUp.At(x, y))) << k.what << " at " << x << "," << y;
            }
        if (k.exact) {
            EXPECT_EQ(0, differ) << k.what;
        }
        // Drawn at all: the picture's first opaque pixel, blended over nothing, is where it lands.
        if (k.exact && k.dest.X >= 0 && k.dest.Y >= 0) {
            Color first;
            picture.GetPixel(0, 0, &first);
            EXPECT_EQ(first.GetValue(), topDown.At(static_cast<int>(k.dest.X), static_cast<int>(k.dest.Y))) << k.what;
        }
    }
}

}  // namespace test_platform_gdiplus_image
