// libFuzzer target of the QuickTime file reader: the input is a movie file. It is opened
// by its path as the movie object opens it, drawn into a graphics world over a DIB of the
// movie's box, and given a few frames of time on the manual clock.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdiobj.h"
#include "platform/media/decoder.h"
#include "platform/media/quicktime.h"
#include "platform/win/clock.h"

namespace {

void Play(Movie movie, zvclock::ScopedManualClock& clock)
{
    Rect box{};
    GetMovieBox(movie, &box);
    // As the movie object makes its surface: the box's size, a top-down 32-bit DIB.
    const short width = static_cast<short>(box.right - box.left), height = static_cast<short>(box.bottom - box.top);
    if (width <= 0 || height <= 0 || static_cast<long>(width) * height > (1L << 22)) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib) return;
    HDC dc = CreateCompatibleDC(nullptr);
    GWorldPtr world = nullptr;
    if (NewGWorldFromHBITMAP(&world, nullptr, nullptr, 0, dib, dc) == noErr) {
        SetMovieGWorld(movie, world, GetGWorldDevice(world));
        SetMovieTimeValue(movie, 0);
        StartMovie(movie);
        for (int i = 0; i < 6 && !IsMovieDone(movie); ++i) {
            MoviesTask(movie, 0);
            clock.Advance(40);
        }
        SetMovieTimeValue(movie, 20);
        MoviesTask(movie, 0);
        SetMovieGWorld(movie, nullptr, nullptr);
        DisposeGWorld(world);
    }
    DeleteDC(dc);
    DeleteObject(dib);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    static zvclock::ScopedManualClock* clock = [] {
        zvmedia::SetStallLimitMs(2000);
        return new zvclock::ScopedManualClock(1000);
    }();
    static const std::string path = "/tmp/zv-fuzz-movie-" + std::to_string(getpid()) + ".mov";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    FSSpec file;
    short ref = 0;
    if (NativePathNameToFSSpec(path.c_str(), &file, 0) == noErr && OpenMovieFile(&file, &ref, fsRdPerm) == noErr) {
        Movie movie = nullptr;
        short resId = 0;
        if (NewMovieFromFile(&movie, ref, &resId, nullptr, newMovieActive, nullptr) == noErr && movie) {
            Play(movie, *clock);
            DisposeMovie(movie);
        }
        CloseMovieFile(ref);
    }
    std::remove(path.c_str());
    return 0;
}
