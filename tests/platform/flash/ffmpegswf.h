// SWF movies written by ffmpeg from its test pattern, and ffmpeg's own decode of their
// frames, for comparing the player's pictures with an independent decoder.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace swftest {

inline std::vector<uint8_t> ReadFileBytes(const std::string& utf8Path)
{
    std::ifstream f(utf8Path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs ffmpeg quietly with arguments already quoted for the shell; true when it succeeded.
inline bool RunFfmpeg(const std::string& args)
{
    return std::system(("ffmpeg -nostdin -hide_banner -v error -y " + args + " </dev/null").c_str()) == 0;
}

inline std::string ShellQuoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A movie of ffmpeg's test pattern, width x height at 10 frames a second for frames/10 s,
// with the video options given (codec, key frame distance) and, when sound, a tone.
inline bool MakeTestPatternSwf(const std::string& utf8Path, int width, int height, int frames,
                               const std::string& videoOptions, bool sound)
{
    std::string in = "-f lavfi -i testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=10";
    if (sound) in += " -f lavfi -i sine=frequency=440:sample_rate=22050";
    return RunFfmpeg(in + " -frames:v " + std::to_string(frames) + " -t " + std::to_string(frames / 10.0) + " " +
                     videoOptions + (sound ? " -c:a libmp3lame" : "") + " " + ShellQuoted(utf8Path));
}

// ffmpeg's decode of a movie's video: one RGB24 picture per frame, rows top first.
inline std::vector<std::vector<uint8_t>> FfmpegFrames(const std::string& utf8Path, const std::string& rawPath,
                                                      int width, int height)
{
    std::vector<std::vector<uint8_t>> frames;
    if (!RunFfmpeg("-i " + ShellQuoted(utf8Path) + " -an -fps_mode passthrough -f rawvideo -pix_fmt rgb24 " +
                   ShellQuoted(rawPath)))
        return frames;
    std::vector<uint8_t> all = ReadFileBytes(rawPath);
    const size_t one = static_cast<size_t>(width) * height * 3;
    for (size_t at = 0; at + one <= all.size(); at += one) frames.emplace_back(all.begin() + at, all.begin() + at + one);
    return frames;
}

}  // namespace swftest
