// What the movie family's tests share: test movies written to a folder that material paths
// resolve into, and the pixels a movie object left in the back buffer at (10, 10).
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/text/codepage.h"
#include "tests/platform/media/media_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace movietest {

constexpr int kAtX = 10;
constexpr int kAtY = 10;
const COLORREF kGrey = RGB(128, 128, 128);

// Materials of a test suite, named in GBK (as literals here are), written in UTF-8 into a
// folder with a Chinese name that is the work's folder.
struct Materials {
    static zvtest::TempDir*& Dir()
    {
        static zvtest::TempDir* dir = nullptr;
        return dir;
    }
    static std::string Folder() { return Dir()->path() + u8"/影片素材"; }
    static void Open()
    {
        Dir() = new zvtest::TempDir;
        ASSERT_EQ(::mkdir(Folder().c_str(), 0755), 0);
    }
    static void Close()
    {
        delete Dir();
        Dir() = nullptr;
    }
    static void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_TRUE(zvtest::WriteFile(Folder() + "/" + text::GbkToUtf8(name), bytes));
    }
    // Material paths resolve through the control as a local work's do: relative to the
    // work's folder, written as the work's own directory text ("\" separators, GBK).
    static void Resolve(pmtest::TestCtrl& ctrl)
    {
        std::string dir = text::Utf8ToGbk(Folder());
        std::replace(dir.begin(), dir.end(), '/', '\\');
        ctrl.SetWorkDirectoryText(dir.c_str());
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl* control, CString& path) -> BOOL {
            return control->ResolvePath(path);
        };
    }
};

inline void ClearBack(pmtest::TestCtrl& ctrl)
{
    HBRUSH grey = CreateSolidBrush(kGrey);
    RECT all{0, 0, 100, 80};
    FillRect(ctrl.GetBackDC(), &all, grey);
    DeleteObject(grey);
}

// A movie's size of pixels (B G R x, top row first) from the back buffer at (kAtX, kAtY).
inline std::vector<uint8_t> ReadBack(pmtest::TestCtrl& ctrl)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = zvtest::kMovieWidth;
    info.bmiHeader.biHeight = -zvtest::kMovieHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, copy);
    BitBlt(dc, 0, 0, zvtest::kMovieWidth, zvtest::kMovieHeight, ctrl.GetBackDC(), kAtX, kAtY, SRCCOPY);
    const auto* p = static_cast<const uint8_t*>(bits);
    std::vector<uint8_t> out(p, p + zvtest::kMovieWidth * zvtest::kMovieHeight * 4);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(copy);
    return out;
}

inline int Number(const std::vector<uint8_t>& px)
{
    return zvtest::ReadFrameNumber(px.data(), zvtest::kMovieWidth * 4, 0, 0, zvtest::kMovieWidth,
                                   zvtest::kMovieHeight);
}

}  // namespace movietest
