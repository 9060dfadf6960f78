// QuickTime as the QuickTime movie object calls it: a movie file opened by its path, a
// movie drawing into a graphics world made over a 32-bit DIB section, time given to it
// with MoviesTask. The movie's own time runs on the replaceable clock from StartMovie on
// and is never paused; each MoviesTask draws the frame standing at that time.
#pragma once

#include <string>

#include "platform/gdi/gdiobj.h"

typedef short OSErr;
typedef unsigned char Boolean;
typedef long TimeValue;

constexpr OSErr noErr = 0;
constexpr OSErr fnfErr = -43;
constexpr OSErr paramErr = -50;
constexpr OSErr invalidMovie = -2010;

// File permissions.
constexpr signed char fsRdPerm = 1;
constexpr signed char fsRdWrPerm = 3;
// NewMovieFromFile flags.
constexpr short newMovieActive = 1;
// SetMovieDrawingCompleteProc flags.
constexpr long movieDrawingCallAlways = 1;

struct Rect {
    short top;
    short left;
    short bottom;
    short right;
};

// Where a movie file lies: here the path itself (UTF-8).
struct FSSpec {
    std::string path;
};

struct MovieRecord;
typedef MovieRecord* Movie;
struct GWorldRecord;
typedef GWorldRecord* GWorldPtr;
typedef GWorldRecord* CGrafPtr;
typedef void* GDHandle;
typedef void* CTabHandle;
typedef OSErr (*MovieDrawingCompleteUPP)(Movie theMovie, long refCon);

// path: GBK, as the system's texts are.
OSErr NativePathNameToFSSpec(const char* path, FSSpec* file, long flags);
OSErr OpenMovieFile(const FSSpec* file, short* refNum, signed char permission);
OSErr CloseMovieFile(short refNum);
OSErr NewMovieFromFile(Movie* theMovie, short refNum, short* resId, unsigned char* resName, short newMovieFlags,
                       Boolean* dataRefWasChanged);
void DisposeMovie(Movie theMovie);
void GetMovieBox(Movie theMovie, Rect* box);
// The DIB section must be 32 bits a pixel.
OSErr NewGWorldFromHBITMAP(GWorldPtr* world, CTabHandle cTable, GDHandle device, unsigned long flags, HBITMAP bitmap,
                           HDC dc);
void DisposeGWorld(GWorldPtr world);
GDHandle GetGWorldDevice(GWorldPtr world);
void SetMovieGWorld(Movie theMovie, CGrafPtr port, GDHandle device);
void SetMovieDrawingCompleteProc(Movie theMovie, long flags, MovieDrawingCompleteUPP proc, long refCon);
// In the movie's time scale: milliseconds.
void SetMovieTimeValue(Movie theMovie, TimeValue value);
void StartMovie(Movie theMovie);
void MoviesTask(Movie theMovie, long maxMilliSecToUse);
Boolean IsMovieDone(Movie theMovie);
