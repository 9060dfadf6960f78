/*
 * Plays a QuickTime movie inside a page object. Init takes the loop count and path from the
 * object's data and opens the movie, whose pictures go to an off-screen bitmap shared by a memory
 * DC and a QuickTime graphics world. Tick then gives QuickTime time to decode into that bitmap, a
 * callback marks the object dirty when drawing completes, and Draw copies the bitmap to the
 * control's back buffer. Pause, Stop and Play work through the object's clock, which both Tick and
 * Draw check.
 */
#include "objects/general/movie/ZVDPlayMQTMovie.h"

#include "objects/general/movie/MovieSurface.h"
#include "objects/general/movie/ZVDQTMovie.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/net/address.h"
#include "platform/ui/paint.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

constexpr int kQTEndlessLoops = 2147483647;
constexpr OSErr kNoOffscreen = -50;

}  // namespace

QTMovieFrame::QTMovieFrame()
    : movie(nullptr), refNum(0), colors(nullptr), dib(nullptr), memDC(nullptr), world(nullptr), width(0), height(0)
{
}

CZVDPlayMQTMovie::CZVDPlayMQTMovie() : m_pDrawingComplete(&CZVDPlayMQTMovie::OnMovieDrawingComplete), m_nLoopsLeft(1)
{
}

// What the movie holds is given back here: the movie, its file, the graphics world and the
// off-screen frame.
CZVDPlayMQTMovie::~CZVDPlayMQTMovie()
{
    // The movie goes first because it still uses the open file and the graphics world released
    // after it.
    if (m_frame.movie) DisposeMovie(m_frame.movie);
    if (m_frame.refNum) CloseMovieFile(m_frame.refNum);
    if (m_frame.world) DisposeGWorld(m_frame.world);
    // The DC goes before the bitmap, since GDI will not delete a bitmap that is still selected
    // into a DC.
    if (m_frame.memDC) DeleteDC(m_frame.memDC);
    if (m_frame.dib) DeleteObject(m_frame.dib);
}

BOOL CZVDPlayMQTMovie::Init(CZVOCXPlayerCtrl* control)
{
    // 1.
    if (!CZVDPlayMObject::Init(control) || !m_pData) return 0;
    // 2.
    const UINT loop = static_cast<CZVDQTMovie*>(m_pData)->Loop;
    // Endless is held as the largest int, so Tick needs no case of its own for it; a Loop of 2
    // allows two restarts, three showings in all.
    m_nLoopsLeft = loop ? static_cast<int>(loop) : kQTEndlessLoops;
    // 3.
    CString path;
    m_pData->GetMaterialSource(path, 0);
    PlayMResolvePath(control, path);
    // The movie is read from a file of this machine, which only a work opened from one
    // may reach.
    if (!control || control->GetWorkDownloadSite() != zvnet::kAnySite) return 0;
    // When opening fails partway, what was already acquired stays in m_frame for the destructor to
    // free.
    if (path.IsEmpty() || OpenMovie(path) != noErr) return 0;
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

OSErr CZVDPlayMQTMovie::OpenMovie(const CString& path)
{
    // 1.
    FSSpec file;
    OSErr err = NativePathNameToFSSpec(static_cast<const char*>(path), &file, 0);
    if (err == noErr) {
        // Write access is tried first; a file that refuses it, such as a read-only one, is opened
        // for reading.
        err = OpenMovieFile(&file, &m_frame.refNum, fsRdWrPerm);
        if (err != noErr) err = OpenMovieFile(&file, &m_frame.refNum, fsRdPerm);
    }
    short resId = 0;
    if (err == noErr) err = NewMovieFromFile(&m_frame.movie, m_frame.refNum, &resId, nullptr, newMovieActive, nullptr);
    if (err != noErr) {
        // Clearing the pointer keeps the destructor from disposing the movie twice; an opened file
        // stays in refNum until then.
        if (m_frame.movie) DisposeMovie(m_frame.movie);
        m_frame.movie = nullptr;
        return err;
    }
    // 2.
    Rect box{};
    GetMovieBox(m_frame.movie, &box);
    // 3.
    err = CreateOffscreen(static_cast<short>(box.right - box.left), static_cast<short>(box.bottom - box.top));
    if (err != noErr) return err;
    // 4.
    SetMovieDrawingCompleteProc(m_frame.movie, movieDrawingCallAlways, m_pDrawingComplete,
                                static_cast<long>(reinterpret_cast<intptr_t>(this)));
    SetMovieTimeValue(m_frame.movie, 0);
    StartMovie(m_frame.movie);
    // Frames are decoded inside MoviesTask, so this call can fill the surface before the first
    // Tick.
    MoviesTask(m_frame.movie, 0);
    return noErr;
}

OSErr CZVDPlayMQTMovie::CreateOffscreen(short width, short height)
{
    m_frame.width = width;
    m_frame.height = height;
    HDC screen = GetDC(nullptr);
    const int depth = GetDeviceCaps(screen, BITSPIXEL);
    m_frame.dib = CreateDIBForDepth(depth, height, screen, m_frame.colors, width);
    m_frame.memDC = CreateCompatibleDC(screen);
    // The bitmap must be in the DC before the graphics world is built on the pair; Draw reads the
    // same pixels through this DC.
    if (m_frame.memDC && m_frame.dib) SelectObject(m_frame.memDC, m_frame.dib);
    ReleaseDC(nullptr, screen);
    if (!m_frame.dib || !m_frame.memDC) return kNoOffscreen;
    const OSErr err = NewGWorldFromHBITMAP(&m_frame.world, nullptr, nullptr, 0, m_frame.dib, m_frame.memDC);
    if (err == noErr) SetMovieGWorld(m_frame.movie, m_frame.world, GetGWorldDevice(m_frame.world));
    return err;
}

// Only 32-bit frames exist here, whatever depth the screen reports.
HBITMAP CZVDPlayMQTMovie::CreateDIBForDepth(int, int height, HDC screen, CTabHandle, int width)
{
    void* bits = nullptr;
    return CreateMovieSurface(screen, width, height, &bits);
}

OSErr CZVDPlayMQTMovie::OnMovieDrawingComplete(Movie, long refCon)
{
    // refCon is the model's address as registered in OpenMovie; the callback only raises a flag
    // and leaves the copying to Draw.
    reinterpret_cast<CZVDPlayMQTMovie*>(static_cast<intptr_t>(refCon))->m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    return noErr;
}

BOOL CZVDPlayMQTMovie::ExecuteMethod(CString name, void** args)
{
    // The base class sees the name first, so a method it handles never reaches the cases below.
    if (const BOOL handled = CZVDPlayMObject::ExecuteMethod(name, args)) return handled;
    if (name.CompareNoCase("Pause") == 0) {
        if (m_nClockState == ZVD_CLOCK_RUNNING) CZVDPlayMObject::TogglePause();
    } else if (name.CompareNoCase("Stop") == 0) {
        if (m_nClockState == ZVD_CLOCK_RUNNING) CZVDPlayMObject::TogglePause();
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    } else if (name.CompareNoCase("Play") == 0) {
        if (m_nClockState == ZVD_CLOCK_PAUSED) CZVDPlayMObject::Resume();
    } else {
        return 0;
    }
    return 1;
}

DWORD CZVDPlayMQTMovie::Tick(DWORD objectTime)
{
    // 1.
    const DWORD result = CZVDPlayMObject::Tick(objectTime);
    if (!m_bVisible || m_nEffectState != ZVD_EFFECT_SHOWN || m_nClockState != ZVD_CLOCK_RUNNING || !m_frame.movie)
        return result;
    // 2.
    if (IsMovieDone(m_frame.movie)) {
        // With a Loop of 1, the first end takes the count from 1 to 0 and rewinds; the second
        // finds 0 and leaves the movie at its end.
        if (m_nLoopsLeft == 0) return result;
        --m_nLoopsLeft;
        SetMovieTimeValue(m_frame.movie, 0);
    }
    // 3.
    MoviesTask(m_frame.movie, 0);
    return result;
}

int CZVDPlayMQTMovie::Draw(DWORD, DWORD)
{
    HDC back = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (m_nClockState != ZVD_CLOCK_RUNNING || !m_frame.memDC || !back) return 2;
    const RECT& rc = m_rcCurrent;
    if (static_cast<CZVDQTMovie*>(m_pData)->SizeStyle) {
        SetStretchBltMode(back, COLORONCOLOR);
        StretchBlt(back, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_frame.memDC, 0, 0, m_frame.width,
                   m_frame.height, SRCCOPY);
    } else {
        // Nothing is scaled here: a movie 320 wide on an object 200 wide shows its left 200
        // columns.
        BitBlt(back, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_frame.memDC, 0, 0, SRCCOPY);
    }
    return 2;
}
