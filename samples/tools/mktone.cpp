// mktone: makes the sample works' test tones at build time.
//
//   mktone wav OUT HZ...   a 16-bit mono 22050 Hz wave file, one 250 ms note per frequency
//   mktone mid OUT KEY...  a standard MIDI file, one quarter note per key at 120 beats a minute
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRate = 22050;
// Integer division makes a note 5512 frames (22050 / 4 is 5512.5), so it lasts a hair under 250
// ms.
constexpr uint32_t kNoteFrames = kRate / 4;
constexpr uint32_t kFadeFrames = 400;
constexpr uint32_t kDivision = 480;

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutBe(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> Wave(const std::vector<double>& hz)
{
    std::vector<int16_t> samples;
    for (double f : hz)
        for (uint32_t i = 0; i < kNoteFrames; ++i) {
            // The distance in frames to the nearer end of the note, which ramps the volume up over
            // the first 400 frames and down over the last 400. Frame 0 and frame 5511 both get 0,
            // so neighbouring notes meet at silence and do not click.
            const uint32_t edge = std::min(i, kNoteFrames - 1 - i);
            const double fade = edge < kFadeFrames ? static_cast<double>(edge) / kFadeFrames : 1.0;
            samples.push_back(static_cast<int16_t>(9000.0 * fade * std::sin(2 * kPi * f * i / kRate)));
        }
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the data
    // chunk's header, then the samples. One note is 11024 bytes of samples, so 11060 is written.
    PutLe(out, 36 + bytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, 1, 2);
    PutLe(out, kRate, 4);
    PutLe(out, kRate * 2, 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, bytes, 4);
    for (int16_t s : samples) PutLe(out, static_cast<uint16_t>(s), 2);
    return out;
}

std::vector<uint8_t> Midi(const std::vector<int>& keys)
{
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x00};
    for (int key : keys) {
        // Data bytes of MIDI have the top bit clear; the mask keeps a key such as 128 from being
        // read as a status byte, turning it into 0.
        const uint8_t k = static_cast<uint8_t>(key & 0x7F);
        track.insert(track.end(), {0x00, 0x90, k, 0x60});
        // The delay is a variable-length number: 3 * 128 + 96 = 480. It must be changed together
        // with kDivision, or a note stops being a quarter.
        track.insert(track.end(), {0x83, 0x60, 0x80, k, 0x40});  // 480 ticks later
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    PutBe(out, 6, 4);
    PutBe(out, 0, 2);
    PutBe(out, 1, 2);
    PutBe(out, kDivision, 2);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBe(out, static_cast<uint32_t>(track.size()), 4);
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || (std::strcmp(argv[1], "wav") != 0 && std::strcmp(argv[1], "mid") != 0)) {
        std::fprintf(stderr, "usage: mktone wav|mid OUT VALUE...\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (std::strcmp(argv[1], "wav") == 0) {
        std::vector<double> hz;
        for (int i = 3; i < argc; ++i) hz.push_back(std::atof(argv[i]));
        bytes = Wave(hz);
    } else {
        std::vector<int> keys;
        for (int i = 3; i < argc; ++i) keys.push_back(std::atoi(argv[i]));
        bytes = Midi(keys);
    }
    FILE* f = std::fopen(argv[2], "wb");
    // fclose is checked too, since buffered bytes may fail to reach the disk only then.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "mktone: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
