// Sound in SWF movies: the sound tags as read from the file, their decoding to the media
// layer's 44.1 kHz stereo samples, and the mixer that plays event sounds, button sounds,
// the stream sound of each timeline and the sounds scripts start, each as a voice of
// platform/media on the work's clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/decoder.h"

class PLPictureBudget;

namespace zvmedia {
class Voice;
}  // namespace zvmedia

namespace flash {

struct Movie;
struct Timeline;

struct SoundFormat {
    enum Codec : uint8_t { PcmNative = 0, Adpcm = 1, Mp3 = 2, PcmLittle = 3, Nelly16k = 4, Nelly8k = 5, Nelly = 6,
                           Speex = 11 };
    uint8_t codec = PcmNative;
    uint8_t rateCode = 3;  // 0 5.5 kHz, 1 11 kHz, 2 22 kHz, 3 44 kHz
    bool sixteen = true;
    bool stereo = false;
    // Samples a second of one channel: 5512.5 for the lowest rate code.
    double Rate() const;
    bool Plays() const;  // a codec decoded here
};

struct SoundEnvelopePoint {
    uint32_t pos44 = 0;         // 44.1 kHz frames from the start of the play
    uint16_t left = 32768;      // 0..32768
    uint16_t right = 32768;
};

// How a sound starts (StartSound, button sounds).
struct SoundInfo {
    bool stop = false;        // stops the sound's playing copies instead
    bool noMultiple = false;  // not started while a copy plays
    bool hasIn = false, hasOut = false;
    uint32_t in = 0, out = 0;  // 44.1 kHz frames
    uint16_t loops = 1;
    std::vector<SoundEnvelopePoint> envelope;
};

struct EventSound {
    SoundFormat format;
    uint32_t sampleCount = 0;  // of one channel
    std::vector<uint8_t> data;
};

struct SoundStart {
    uint16_t soundId = 0;
    std::string className;  // the second kind names the sound by its export name
    SoundInfo info;
};

// A button's sounds, by transition: over to up, up to over, over to down, down to over.
struct ButtonSounds {
    uint16_t id[4] = {0, 0, 0, 0};
    SoundInfo info[4];
};

// A timeline's stream sound: its format and the block of each frame that has one.
struct StreamSound {
    SoundFormat format;
    uint16_t samplesPerBlock = 0;
    std::map<int, std::vector<uint8_t>> blocks;  // by frame index
};

// Tag readers; false when the tag is damaged. The bytes are the tag's body.
bool ReadDefineSound(const uint8_t* p, size_t n, uint16_t* id, EventSound* out);
bool ReadStartSound(const uint8_t* p, size_t n, bool second, SoundStart* out);
bool ReadButtonSound(const uint8_t* p, size_t n, uint16_t* buttonId, ButtonSounds* out);
bool ReadStreamHead(const uint8_t* p, size_t n, StreamSound* out);

// Decodes the samples of a sound (for MP3 the frames alone) to 44.1 kHz stereo: each
// sample of a lower rate held over its frames. The sound is cut at maxFrames (what
// SoundFrames counted), and MP3 holds no more than that while it decodes. False when
// nothing decodes.
bool DecodeSoundData(const SoundFormat& format, const uint8_t* p, size_t n, zvmedia::Pcm* out,
                     uint64_t maxFrames = zvmedia::kMaxPcmFrames);

// The 44.1 kHz frames MP3 bytes decode to at most, counted from their frame headers (after
// an ID3v2 tag) in the runs where frames follow each other, at most the longest sound
// kept; 0 when there is no frame.
uint64_t Mp3Frames(const uint8_t* p, size_t n);

// The 44.1 kHz frames the samples of a sound decode to at most, from their length (for
// MP3, Mp3Frames), before they are decoded.
uint64_t SoundFrames(const SoundFormat& format, const uint8_t* p, size_t n);

// A stream decoded: its samples and where each frame's block starts in them.
struct DecodedStream {
    std::shared_ptr<const zvmedia::Pcm> pcm;
    std::vector<std::pair<int, uint64_t>> starts;  // frame, first 44.1 kHz frame; by frame
};
// room hears the frames the stream decodes to at most (SoundFrames of its blocks) before it
// is decoded; false refuses the stream.
std::shared_ptr<const DecodedStream> DecodeStream(const StreamSound& stream,
                                                  const std::function<bool(uint64_t frames)>& room = nullptr);

// The mix of a clip's sounds as scripts set it, per cent.
struct SoundTransform {
    double volume = 100, ll = 100, lr = 0, rr = 100, rl = 0;
};

// What is playing, as a test sees it.
struct SoundReport {
    uint16_t soundId = 0;  // 0 for a stream sound
    int frame = 0;         // the frame of its timeline it started on
    long step = 0;         // the player's Advance count then
    std::shared_ptr<const zvmedia::Voice> voice;
};

// Plays a movie's sounds. Clips are the player's timelines, opaque here; their parent
// chain and whether they play come from the player.
class SoundMixer {
public:
    using Clip = const void*;
    explicit SoundMixer(const Movie& movie);
    ~SoundMixer();
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    void SetParentOf(std::function<Clip(Clip)> parentOf) { parentOf_ = std::move(parentOf); }
    // The work's memory budget, from which every decoded sound takes its share while it
    // is kept or plays; a sound that does not fit (once the cache has let go of what it
    // kept) does not play. None: no bound but the mixer's own.
    void SetBudget(std::shared_ptr<PLPictureBudget> budget) { budget_ = std::move(budget); }

    // An event sound; script is the Sound object that started it (told when it ends).
    // offsetFrames moves the in point on. False when nothing started.
    bool Start(uint16_t id, const SoundInfo& info, Clip clip, int frame, long step, void* script = nullptr,
               uint64_t offsetFrames = 0);
    // Stops the event sounds of a clip and its children (null: all), of one id unless 0.
    void Stop(Clip clip, uint16_t id);
    // Every sound, streams included.
    void StopAll();
    // Whether the budget has room for samples of that many frames, once the cache has let
    // go of what it kept; sounds that would not fit are refused before they are decoded.
    bool Room(uint64_t frames);
    // A sound a script loaded, under an id no character of the movie has; 0 when none is
    // free or the budget cannot hold it. The oldest loaded sounds give way beyond a few.
    uint16_t AddSound(std::shared_ptr<const zvmedia::Pcm> pcm);
    // An event sound of another movie (a shared library's), under an id of its own here,
    // the same each time; 0 when none is free.
    uint16_t Adopt(std::shared_ptr<const EventSound> sound);
    // Milliseconds of a sound, 0 when it does not decode.
    double DurationMs(uint16_t id);
    // Where the last sound a Sound object started stands, in ms; -1 when none plays.
    double PositionMs(void* script) const;

    // A timeline entered frame `to` from `from` (-1 when new); its stream starts, goes
    // on or stops accordingly.
    void Entered(Clip clip, const Timeline& timeline, int from, int to, bool playing, long step);
    // The stream of a clip that no longer plays stops.
    void Halted(Clip clip);
    // Frames the timeline of a clip is behind its stream sound (0 when none plays).
    int Lag(Clip clip, int frame) const;
    // The clips whose stream plays.
    std::vector<Clip> StreamClips() const;
    // A clip left the stage: its stream and its children's stop, their transforms go,
    // their event sounds play on under the movie's transform.
    void Gone(Clip clip);

    SoundTransform Transform(Clip clip) const;
    void SetTransform(Clip clip, const SoundTransform& t);

    // Drops the sounds that ended; returns the Sound objects whose sound completed, with
    // the position it ended at (ms).
    std::vector<std::pair<void*, double>> Sweep();
    // Sound objects that sounds playing will tell.
    std::vector<void*> Scripts() const;
    std::vector<SoundReport> Reports() const;

private:
    struct Instance;
    struct Stream;
    std::shared_ptr<const zvmedia::Pcm> Decoded(uint16_t id);
    // The samples holding their share of the budget, the cache emptied first when they do
    // not fit; null when they still do not.
    std::shared_ptr<const zvmedia::Pcm> Hold(std::shared_ptr<const zvmedia::Pcm> pcm);
    void Remix(Clip clip, zvmedia::Voice& voice) const;
    void RemixAll();
    bool Within(Clip clip, Clip scope) const;

    const Movie& movie_;
    std::function<Clip(Clip)> parentOf_;
    std::shared_ptr<PLPictureBudget> budget_;
    std::map<uint16_t, std::shared_ptr<const zvmedia::Pcm>> decoded_;
    std::map<uint16_t, std::shared_ptr<const zvmedia::Pcm>> loaded_;
    std::vector<uint16_t> loadOrder_;
    std::map<uint16_t, std::shared_ptr<const EventSound>> adopted_;
    std::map<const EventSound*, uint16_t> adoptedIds_;
    uint32_t adoptFrom_ = 0xFFFF;  // where the search for a free id goes on
    uint64_t cached_ = 0;  // frames in decoded_ and streams_
    long startStep_ = -1;
    size_t starts_ = 0;  // sounds started in that step
    std::map<const Timeline*, std::shared_ptr<const DecodedStream>> streams_;
    std::vector<std::unique_ptr<Instance>> playing_;
    std::map<Clip, std::unique_ptr<Stream>> live_;
    std::map<Clip, SoundTransform> transforms_;
};

}  // namespace flash
