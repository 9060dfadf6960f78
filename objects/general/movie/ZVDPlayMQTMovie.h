// CZVDPlayMQTMovie: the play model of a QuickTime movie object. The movie draws into an
// off-screen DIB section; every frame of the shown object gives QuickTime time and copies
// the frame onto the object.
#pragma once

#include "platform/media/quicktime.h"
#include "player/ZVDPlayMObject.h"

// The movie and its off-screen frame.
struct QTMovieFrame {
    QTMovieFrame();

    Movie movie;
    short refNum;
    CTabHandle colors;
    HBITMAP dib;
    HDC memDC;
    GWorldPtr world;
    short width;
    short height;
};

class CZVDPlayMQTMovie : public CZVDPlayMObject {
public:
    CZVDPlayMQTMovie();
    ~CZVDPlayMQTMovie() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL ExecuteMethod(CString name, void** args) override;
    DWORD Tick(DWORD objectTime) override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    OSErr OpenMovie(const CString& path);
    OSErr CreateOffscreen(short width, short height);
    static HBITMAP CreateDIBForDepth(int depth, int height, HDC screen, CTabHandle colors, int width);
    static OSErr OnMovieDrawingComplete(Movie movie, long refCon);

    QTMovieFrame m_frame;
    MovieDrawingCompleteUPP m_pDrawingComplete;
    int m_nLoopsLeft;
};
