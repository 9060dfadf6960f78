/*
 * Plays a movie file held in memory and draws it into a caller's bitmap. A path is resolved, the
 * file's bytes are read whole into a locked table under a reference number, and a movie record is
 * built from a stream over those bytes. Position comes from the record's timeline read against the
 * clock, so no thread runs here: a picture appears when MoviesTask asks the decoder for the frame
 * of that moment. The movie and graphics world records have no lock of their own.
 */
#include "platform/media/quicktime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/media/moviedecoder.h"
#include "platform/media/timeline.h"
#include "platform/storage/memstream.h"
#include "platform/win/clock.h"
#include "platform/win/path.h"

struct MovieRecord {
    zvmedia::MovieDecoder decoder;
    // At a rate of 1000 one timeline frame is one millisecond, which matches the decoder's
    // DurationMs.
    zvmedia::Timeline timeline{1000};
    // Borrowed: DisposeMovie leaves it alone, so the world must outlive the last MoviesTask that
    // draws into it.
    GWorldPtr world = nullptr;
    MovieDrawingCompleteUPP drawn = nullptr;
    long refCon = 0;
};

struct GWorldRecord {
    uint8_t* bits = nullptr;
    int pitch = 0;  // negative for a bottom-up section: bits is then its top row
};

namespace {

constexpr size_t kMaxMovieBytes = size_t{512} << 20;

struct OpenFiles {
    std::mutex lock;
    std::map<short, std::vector<uint8_t>> files;
    short next = 1;
};

OpenFiles& Files()
{
    static OpenFiles files;
    return files;
}

uint64_t Now() { return zvclock::Current().NowMs(); }

}  // namespace

OSErr NativePathNameToFSSpec(const char* path, FSSpec* file, long)
{
    if (!path || !*path || !file) return paramErr;
    file->path = zvpath::Resolve(std::string(path));
    return noErr;
}

OSErr OpenMovieFile(const FSSpec* file, short* refNum, signed char permission)
{
    if (!file || !refNum || (permission != fsRdPerm && permission != fsRdWrPerm)) return paramErr;
    // Only a regular file is read: opened without waiting (a FIFO would block the open)
    // and checked on the open descriptor.
    const int fd = ::open(file->path.c_str(), (permission == fsRdWrPerm ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY |
                                                  O_CLOEXEC);
    if (fd < 0) return fnfErr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fnfErr;
    }
    // From here the FILE owns the descriptor and fclose closes both; the failure branch still has
    // to close it by hand.
    FILE* f = ::fdopen(fd, permission == fsRdWrPerm ? "r+b" : "rb");
    if (!f) {
        ::close(fd);
        return fnfErr;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    // The size is tested before each append, so the vector can pass the limit by one chunk at
    // most, and the test after the loop then turns the file down.
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0 && bytes.size() <= kMaxMovieBytes)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    if (bytes.empty() || bytes.size() > kMaxMovieBytes) return invalidMovie;
    OpenFiles& files = Files();
    std::lock_guard<std::mutex> hold(files.lock);
    // The counter is a short: past 32767 it turns negative, and numbering goes back to 1 so that
    // reference numbers stay positive.
    if (files.next <= 0) files.next = 1;
    *refNum = files.next++;
    files.files[*refNum] = std::move(bytes);
    return noErr;
}

OSErr CloseMovieFile(short refNum)
{
    OpenFiles& files = Files();
    std::lock_guard<std::mutex> hold(files.lock);
    return files.files.erase(refNum) ? noErr : paramErr;
}

OSErr NewMovieFromFile(Movie* theMovie, short refNum, short* resId, unsigned char*, short, Boolean*)
{
    if (!theMovie) return paramErr;
    *theMovie = nullptr;
    IStream* stream = nullptr;
    {
        OpenFiles& files = Files();
        std::lock_guard<std::mutex> hold(files.lock);
        auto it = files.files.find(refNum);
        if (it == files.files.end()) return paramErr;
        // Made under the lock, because CloseMovieFile on another thread could erase the vector
        // while it is being read.
        stream = SHCreateMemStream(it->second.data(), static_cast<UINT>(it->second.size()));
    }
    if (!stream) return invalidMovie;
    auto movie = std::make_unique<MovieRecord>();
    const bool ok = movie->decoder.Open(stream) && movie->decoder.HasVideo();
    stream->Release();
    if (!ok) return invalidMovie;
    movie->timeline.SetLength(movie->decoder.DurationMs());
    // Start followed by Hold leaves one play standing at its beginning; MoviesTask can already
    // draw there, and StartMovie lets it run.
    movie->timeline.Start(Now(), 0, 1);
    movie->timeline.Hold(Now());
    if (resId) *resId = 0;
    *theMovie = movie.release();
    return noErr;
}

void DisposeMovie(Movie theMovie) { delete theMovie; }

void GetMovieBox(Movie theMovie, Rect* box)
{
    if (!theMovie || !box) return;
    box->top = box->left = 0;
    box->right = static_cast<short>(theMovie->decoder.Width());
    box->bottom = static_cast<short>(theMovie->decoder.Height());
}

OSErr NewGWorldFromHBITMAP(GWorldPtr* world, CTabHandle, GDHandle, unsigned long, HBITMAP bitmap, HDC)
{
    if (!world) return paramErr;
    *world = nullptr;
    DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only for a DIB section; another bitmap gives a smaller
    // size and is refused.
    if (!bitmap || GetObject(bitmap, sizeof(ds), &ds) != sizeof(ds) || !ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32)
        return paramErr;
    auto* w = new GWorldRecord;
    w->bits = static_cast<uint8_t*>(ds.dsBm.bmBits);
    w->pitch = static_cast<int>(ds.dsBm.bmWidthBytes);
    // A positive biHeight means the bottom row comes first in memory. With 3 rows of 40 bytes,
    // bits moves on by 80 and the pitch becomes -40, so the rows are met at 80, 40 and 0.
    if (ds.dsBmih.biHeight > 0) {
        w->bits += static_cast<ptrdiff_t>(ds.dsBm.bmHeight - 1) * w->pitch;
        w->pitch = -w->pitch;
    }
    *world = w;
    return noErr;
}

void DisposeGWorld(GWorldPtr world) { delete world; }

GDHandle GetGWorldDevice(GWorldPtr world) { return world; }

void SetMovieGWorld(Movie theMovie, CGrafPtr port, GDHandle)
{
    if (theMovie) theMovie->world = port;
}

void SetMovieDrawingCompleteProc(Movie theMovie, long, MovieDrawingCompleteUPP proc, long refCon)
{
    if (!theMovie) return;
    theMovie->drawn = proc;
    theMovie->refCon = refCon;
}

void SetMovieTimeValue(Movie theMovie, TimeValue value)
{
    if (!theMovie) return;
    // Timeline::Start sets the movie running, so a movie that stood still is held again
    // afterwards.
    const bool running = theMovie->timeline.IsRunning();
    theMovie->timeline.Start(Now(), value > 0 ? static_cast<uint64_t>(value) : 0, 1);
    if (!running) theMovie->timeline.Hold(Now());
}

void StartMovie(Movie theMovie)
{
    if (theMovie) theMovie->timeline.Run(Now());
}

void MoviesTask(Movie theMovie, long)
{
    if (!theMovie || !theMovie->world) return;
    // Once the movie has ended this is its full length, so later calls keep asking for that same
    // time.
    const uint64_t at = theMovie->timeline.Now(Now()).frame;
    GWorldRecord& w = *theMovie->world;
    theMovie->decoder.FrameAt(at, w.bits, w.pitch);
    if (theMovie->drawn) theMovie->drawn(theMovie, theMovie->refCon);
}

Boolean IsMovieDone(Movie theMovie) { return theMovie && theMovie->timeline.Now(Now()).ended ? 1 : 0; }
