// Test sounds made by the tests themselves: a 440 Hz tone encoded by GStreamer's own
// encoders (WAV, MP3, WMA in ASF), and a small standard MIDI file written here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zvtest {

enum class SoundKind { Wav, Mp3, Wma, Midi };

// A tone of about ms milliseconds (exactly ms for WAV) at rate Hz in channels, or empty
// when the encoder is missing.
std::vector<uint8_t> MakeSound(SoundKind kind, uint32_t ms, int rate = 44100, int channels = 2);

// Notes of ms milliseconds each at 120 beats a minute, in one track.
std::vector<uint8_t> MakeMidi(uint32_t ms, int notes = 2);

// Mpeg1Video: the MPEG-1 video stream alone, no container and no sound.
enum class MovieKind { Mpeg1, Avi, Wmv, Mov, Mpeg1Video };
// Bars: frame n shows n in eight vertical bars, bit 7 leftmost, white for 1 and black for 0.
// Colours: frame n is a field of colours with sharp edges, moved by n.
enum class MoviePicture { Bars, Colours };

// Test movies: frames of 64 by 48 (unless told) at 25 a second (40 ms each); with sound, a
// tone beside. Empty when an encoder is missing.
constexpr int kMovieWidth = 64;
constexpr int kMovieHeight = 48;
constexpr int kMovieFrameMs = 40;
std::vector<uint8_t> MakeMovie(MovieKind kind, int frames, bool sound = false, int width = kMovieWidth,
                               int height = kMovieHeight, MoviePicture picture = MoviePicture::Bars);
// The frame number shown by 32-bit pixels (B G R x, rows of stride bytes) of a movie of
// MakeMovie, its picture at (x, y) scaled to width by height; -1 when a bar is neither
// black nor white.
int ReadFrameNumber(const uint8_t* bits, int stride, int x, int y, int width, int height);

// Bytes that GStreamer takes for a stream of its own, once RegisterStallingDecoder has run:
// a decoder of the highest rank swallows them with every event and never gives anything,
// a pipeline that stalls without an error.
std::vector<uint8_t> StallingBytes();
bool RegisterStallingDecoder();

// Writes bytes to a file named in UTF-8.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A fresh folder under the temporary directory, removed again by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace zvtest
