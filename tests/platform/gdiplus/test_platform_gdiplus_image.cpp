// Images: bitmaps of ARGB pixels, made empty, from files (with their resolution; only
// regular files, a FIFO never waited on) or from GDI bitmaps, drawn into through
// Graphics::FromImage, and turned back into GDI bitmaps.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <QImage>

#include <gtest/gtest.h>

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

}  // namespace test_platform_gdiplus_image
