// Sound tags, their decoding and the mixer.
#include "platform/flash/swfsound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/flash/swf.h"
#include "platform/media/decoder.h"
#include "platform/media/voice.h"
#include "platform/picture/plbudget.h"

namespace flash {

namespace {

// An envelope applied over all loops is rendered whole up to this length; beyond it each
// play takes the envelope from its own start.
constexpr uint64_t kMaxUnrolledFrames = uint64_t{120} * zvmedia::kPcmRate;
// Sound instances playing at once; the oldest event sound gives way. Also the sounds one
// frame may start.
constexpr size_t kMaxPlaying = 64;
// Sounds loaded by scripts kept at once.
constexpr size_t kMaxLoadedSounds = 16;
// Decoded sounds and streams kept for their next start, in frames; beyond it the cache
// starts over (what plays keeps its samples).
constexpr uint64_t kMaxCachedFrames = 2 * zvmedia::kMaxPcmFrames;

// Little-endian fields of a sound tag, every read checked.
class SoundBytes {
public:
    // Reads are sticky on failure: one past the end clears ok and gives 0, and nothing sets ok
    // again. Callers can therefore read a run of fields and test ok once at the end.
    SoundBytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok = true;
    size_t Left() const { return n_ - pos_; }
    const uint8_t* Here() const { return p_ + pos_; }
    uint32_t U8()
    {
        if (pos_ >= n_) return ok = false, 0;
        return p_[pos_++];
    }
    uint32_t U16()
    {
        // The low byte is read in a statement of its own because C++ leaves the order of
        // evaluation around | open; both reads in one expression could swap the bytes.
        uint32_t lo = U8();
        return lo | (U8() << 8);
    }
    uint32_t U32()
    {
        uint32_t lo = U16();
        return lo | (U16() << 16);
    }
    std::string String()
    {
        // The search stays within the bytes left, so a string without a terminator fails and
        // leaves the position where it was.
        const void* end = std::memchr(p_ + pos_, 0, Left());
        if (!end) return ok = false, std::string();
        std::string s(reinterpret_cast<const char*>(p_ + pos_), static_cast<const uint8_t*>(end) - (p_ + pos_));
        pos_ += s.size() + 1;
        return s;
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

// Splits the format byte: 0x2F gives codec 2, rateCode 3, sixteen and stereo set.
SoundFormat FormatOf(uint32_t bits)
{
    SoundFormat f;
    f.codec = static_cast<uint8_t>(bits >> 4);
    f.rateCode = static_cast<uint8_t>((bits >> 2) & 3);
    f.sixteen = (bits >> 1) & 1;
    f.stereo = bits & 1;
    return f;
}

// The fields after the flags have no markers of their own, so they must be read in this order,
// each only when its bit is set. Fails when the bytes run out part way; info may then be partly
// filled.
bool ReadInfo(SoundBytes& r, SoundInfo* info)
{
    uint32_t flags = r.U8();
    info->stop = flags & 0x20;
    info->noMultiple = flags & 0x10;
    // Start takes in and out as frames of the decoded samples, not as samples at the sound's own
    // rate.
    if (flags & 0x01) info->hasIn = true, info->in = r.U32();
    if (flags & 0x02) info->hasOut = true, info->out = r.U32();
    if (flags & 0x04) info->loops = static_cast<uint16_t>(r.U16());
    if (flags & 0x08) {
        uint32_t count = r.U8();
        for (uint32_t i = 0; i < count && r.ok; ++i) {
            SoundEnvelopePoint e;
            e.pos44 = r.U32();
            // Levels stop at 32768, the value Start divides by, so an envelope can lower a sample
            // or leave it as it is but cannot push it out of 16 bits.
            e.left = static_cast<uint16_t>(std::min<uint32_t>(r.U16(), 32768));
            e.right = static_cast<uint16_t>(std::min<uint32_t>(r.U16(), 32768));
            info->envelope.push_back(e);
        }
    }
    // A count that is absent and one stored as 0 both come out as a single play.
    if (info->loops == 0) info->loops = 1;
    return r.ok;
}

// ---------------------------------------------------------------- decoders

// Samples of one channel, or both interleaved, at the format's own rate.
using Native = std::vector<int16_t>;

// limit counts samples of all channels together, so only the sample size turns it into bytes.
void DecodePcm(const SoundFormat& f, const uint8_t* p, size_t n, size_t limit, Native* out)
{
    n = std::min(n, limit * (f.sixteen ? 2 : 1));
    if (f.sixteen) {
        // The i + 1 test leaves out an odd last byte.
        for (size_t i = 0; i + 1 < n; i += 2) out->push_back(static_cast<int16_t>(p[i] | (p[i + 1] << 8)));
    } else {
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        for (size_t i = 0; i < n; ++i) out->push_back(static_cast<int16_t>((p[i] - 128) * 256));
    }
    // A left sample without its right one is dropped, as Widen reads whole pairs.
    if (f.stereo && out->size() % 2) out->pop_back();
}

// Indexed 0 to 88. DecodeAdpcm clamps the index after each code, and the 6-bit index that opens a
// packet reaches only 63.
const int kAdpcmSteps[89] = {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
    107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
    876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428,
    4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350,
    22385, 24623, 27086, 29794, 32767};
// How the step index moves, by the magnitude bits of a code of 2, 3, 4 and 5 bits.
const int kAdpcmIndex2[] = {-1, 2};
// Small magnitudes move the index down and make the next step finer; large ones move it up. A
// table holds one entry for each magnitude, the sign bit left out: four here for 3-bit codes.
const int kAdpcmIndex3[] = {-1, -1, 2, 4};
const int kAdpcmIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
const int kAdpcmIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};

class BitsIn {
public:
    // Bits come out from the top of each byte: 0xB0 gives 2 and then 3 when taken two at a time.
    // Take does not check the end, so the caller must compare Left with what it is about to take.
    BitsIn(const uint8_t* p, size_t n) : p_(p), bits_(n * 8) {}
    size_t Left() const { return bits_ - at_; }
    uint32_t Take(unsigned count)
    {
        uint32_t v = 0;
        for (unsigned i = 0; i < count; ++i, ++at_) v = (v << 1) | ((p_[at_ >> 3] >> (7 - (at_ & 7))) & 1u);
        return v;
    }
    int32_t Signed(unsigned count)
    {
        uint32_t v = Take(count);
        // Two's complement of count bits: with 16 bits, 0xFFFE is 65534 - 65536 = -2.
        return (v & (1u << (count - 1))) ? static_cast<int32_t>(v) - (1 << count) : static_cast<int32_t>(v);
    }

private:
    const uint8_t* p_;
    size_t bits_;
    size_t at_ = 0;
};

// Packets of 4096 samples a channel: the first sample and step index of each channel,
// then codes interleaved by channel.
void DecodeAdpcm(const SoundFormat& f, const uint8_t* p, size_t n, size_t limit, Native* out)
{
    BitsIn in(p, n);
    if (in.Left() < 2) return;
    // The first two bits hold the code size less two, so codes have 2 to 5 bits and one of the
    // four tables fits. They occur once, before the first packet.
    const unsigned bits = in.Take(2) + 2;
    const int* table = bits == 2 ? kAdpcmIndex2 : bits == 3 ? kAdpcmIndex3 : bits == 4 ? kAdpcmIndex4 : kAdpcmIndex5;
    const int channels = f.stereo ? 2 : 1;
    const uint32_t sign = 1u << (bits - 1);
    // A packet head takes 16 + 6 = 22 bits a channel. The limit is tested between packets only, so
    // the output can run past it by part of a packet; Widen cuts the excess.
    while (in.Left() >= size_t(22) * channels && out->size() < limit) {
        int value[2] = {0, 0}, index[2] = {0, 0};
        for (int c = 0; c < channels; ++c) {
            value[c] = in.Signed(16);
            index[c] = static_cast<int>(in.Take(6));
            out->push_back(static_cast<int16_t>(value[c]));
        }
        // Counting starts at 1 because the head already gave the packet's first sample. Codes are
        // taken for all channels or none, which keeps stereo output in pairs.
        for (int k = 1; k < 4096 && in.Left() >= size_t(bits) * channels; ++k) {
            for (int c = 0; c < channels; ++c) {
                const uint32_t code = in.Take(bits);
                // The step comes from the index as it stood before this code; the index moves only
                // after the value has.
                int step = kAdpcmSteps[index[c]];
                int diff = 0;
                // Each magnitude bit adds the step halved once more. With 4-bit codes, step 16 and
                // code 5 (101): 16, nothing for 8, then 4, and the closing 2 give 22; the index
                // then goes from 8 to 12.
                for (uint32_t b = sign >> 1; b; b >>= 1, step >>= 1)
                    if (code & b) diff += step;
                // What is left of the step is added whatever the bits are, so a code of zero
                // magnitude can still move the value.
                diff += step;
                value[c] += (code & sign) ? -diff : diff;
                // Clamped before it is stored, since the next code builds on this value.
                value[c] = std::max(-32768, std::min(32767, value[c]));
                index[c] = std::max(0, std::min(88, index[c] + table[code & (sign - 1)]));
                out->push_back(static_cast<int16_t>(value[c]));
            }
        }
    }
}

// Nellymoser packets (64 bytes, 256 samples, one channel) through libavcodec.
bool DecodeNelly(double rate, const uint8_t* p, size_t n, size_t limit, Native* out)
{
    // Takes only the packets the limit calls for, rounded up: a limit of 1000 gives 1000 / 256 + 1
    // = 4 packets, 256 bytes.
    n = std::min(n, (limit / 256 + 1) * 64);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_NELLYMOSER);
    if (!codec) return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = ctx && frame && packet;
    if (ok) {
        ctx->sample_rate = static_cast<int>(rate);
        av_channel_layout_default(&ctx->ch_layout, 1);
        ok = avcodec_open2(ctx, codec, nullptr) == 0;
    }
    // Bytes short of a whole packet at the end are ignored. A packet that cannot be allocated or
    // sent ends the loop, but the samples before it are kept and the result stays true.
    for (size_t at = 0; ok && at + 64 <= n; at += 64) {
        if (av_new_packet(packet, 64) < 0) break;
        // The bytes are copied because libavcodec may read beyond the end of a packet;
        // av_new_packet allocates the padding it needs, which the caller's buffer need not have.
        std::memcpy(packet->data, p + at, 64);
        const int sent = avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        if (sent < 0) break;
        // Drained after each packet, since the decoder may hand back no frame or several for one
        // packet.
        while (avcodec_receive_frame(ctx, frame) == 0) {
            if (frame->format == AV_SAMPLE_FMT_FLT) {
                const float* s = reinterpret_cast<const float*>(frame->data[0]);
                for (int i = 0; i < frame->nb_samples; ++i) {
                    // Clamped before scaling, so that an overshoot of 1.2 ends at 32767 instead of
                    // wrapping to a negative sample.
                    const float v = std::max(-1.0f, std::min(1.0f, s[i])) * 32767.0f;
                    out->push_back(static_cast<int16_t>(std::lround(v)));
                }
            }
            av_frame_unref(frame);
        }
    }
    // The three free functions accept a pointer to null, so this one exit also serves when an
    // allocation above failed.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return ok;
}

// Samples at the format's rate to 44.1 kHz stereo, each held over its frames, at most
// maxFrames of them.
void Widen(const Native& in, bool stereo, double rate, uint64_t maxFrames, zvmedia::Pcm* out)
{
    const size_t channels = stereo ? 2 : 1;
    const uint64_t count = in.size() / channels;
    // The count is rounded up so the last sample is heard in full: 1000 samples at 22050 Hz make
    // 2000 frames. The 1e-9 keeps a floating-point error just above a whole number from adding a
    // frame.
    uint64_t frames = static_cast<uint64_t>(std::ceil(count * double(zvmedia::kPcmRate) / rate - 1e-9));
    frames = std::min({frames, maxFrames, zvmedia::kMaxPcmFrames});
    out->samples.resize(frames * 2);
    for (uint64_t i = 0; i < frames; ++i) {
        // The sample sounding at frame i: at 11025 Hz, frame 5 falls at 1.25 and takes sample 1.
        // The 1e-9 here guards against a result just under a whole number.
        uint64_t s = static_cast<uint64_t>(i * rate / zvmedia::kPcmRate + 1e-9);
        // count is not 0 here, because an empty input gives 0 frames and the loop does not run.
        if (s >= count) s = count - 1;
        out->samples[i * 2] = in[s * channels];
        // For one channel this is the same sample as the left one, so mono comes out on both
        // sides.
        out->samples[i * 2 + 1] = in[s * channels + channels - 1];
    }
}

bool DecodeMp3(const uint8_t* p, size_t n, uint64_t maxFrames, zvmedia::Pcm* out)
{
    return n > 0 && zvmedia::DecodeSound(p, n, *out, maxFrames) && out->Frames() > 0;
}

// An MPEG audio frame header: its length in bytes and its samples at its rate; false
// for anything else.
bool Mp3Header(const uint8_t* p, size_t n, size_t* length, uint32_t* samples, uint32_t* rate)
{
    // Columns go by the header's bitrate index. Index 15 is refused below, so 15 columns are
    // enough.
    static const uint16_t kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2 layers II, III
    };
    static const uint32_t kRates[3] = {44100, 48000, 32000};
    // A header opens with eleven set bits: the whole first byte and the top three of the second.
    if (n < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = 4 - ((p[1] >> 1) & 3);  // 1, 2, 3
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    // Reserved values are refused, and so is bitrate index 0 (free format), whose frame length
    // cannot be worked out from the header alone.
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    const bool mpeg1 = version == 3;
    // An MPEG 1 layer III frame of 128 kbit/s at 44100 Hz holds 1152 samples in 1152 / 8 * 128 *
    // 1000 / 44100 = 417 bytes, or 418 with padding.
    const uint32_t kbps = kBitrates[mpeg1 ? layer - 1 : layer == 1 ? 3 : 4][bitrateIndex];
    *rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    *samples = layer == 1 ? 384 : layer == 3 && !mpeg1 ? 576 : 1152;
    *length = layer == 1 ? (12 * kbps * 1000 / *rate + padding) * 4 : *samples / 8 * kbps * 1000 / *rate + padding;
    // A frame cannot be shorter than its own header; Mp3Frames moves on by this length and must
    // make progress.
    return *length >= 4;
}

}  // namespace

// Measures MP3 data in frames of the output rate by walking the headers, without decoding. Callers
// use the result to ask for room and then as the cap on decoding.
uint64_t Mp3Frames(const uint8_t* p, size_t n)
{
    size_t at = 0;
    if (n >= 10 && std::memcmp(p, "ID3", 3) == 0) {
        // The ID3 tag size is stored in four bytes of 7 bits each: 0, 0, 2, 1 means 2 * 128 + 1 =
        // 257. The 10-byte tag header comes on top, and another 10 when the footer flag is set.
        const size_t tag = (size_t(p[6] & 0x7F) << 21) | (size_t(p[7] & 0x7F) << 14) | (size_t(p[8] & 0x7F) << 7) | (p[9] & 0x7F);
        at = 10 + tag + ((p[5] & 0x10) ? 10 : 0);
    }
    size_t length = 0, nextLength = 0;
    uint32_t samples = 0, rate = 0, nextSamples = 0, nextRate = 0;
    // A run of frames starts at a header whose frame another follows or that ends the bytes;
    // past a break the next run is looked for, as a decoder looks for it. Each frame counts
    // rounded up, so that what decodes is never more than what is counted.
    uint64_t frames = 0;
    // Inside a run a header is trusted without looking at the next one, so a last frame cut short
    // by the end of the data still counts.
    bool run = false;
    while (at + 4 <= n && frames < zvmedia::kMaxPcmFrames) {
        const bool frame = Mp3Header(p + at, n - at, &length, &samples, &rate);
        if (frame && (run || at + length == n ||
                      (at + length < n && Mp3Header(p + at + length, n - at - length, &nextLength, &nextSamples, &nextRate)))) {
            // The division rounds up: 1152 samples at 48000 Hz are 1058.4 frames and count as
            // 1059.
            frames += (uint64_t{samples} * zvmedia::kPcmRate + rate - 1) / rate;
            at += length;
            run = true;
        } else {
            // No frame here: move one byte and ask again for a header confirmed by the one after
            // it.
            run = false;
            ++at;
        }
    }
    return std::min(frames, zvmedia::kMaxPcmFrames);
}

// Gives how many output frames the data can decode to, from its size or headers alone, so that
// room can be asked for before anything is allocated. It is 0 for codecs not listed.
uint64_t SoundFrames(const SoundFormat& format, const uint8_t* p, size_t n)
{
    const uint64_t channels = format.stereo ? 2 : 1;
    uint64_t samples = 0;  // of one channel
    switch (format.codec) {
    case SoundFormat::Mp3:
        return Mp3Frames(p, n);
    case SoundFormat::PcmNative:
    case SoundFormat::PcmLittle:
        samples = n / (format.sixteen ? 2 : 1) / channels;
        break;
    // The code size sits in the top two bits of the first byte: 100 mono bytes with 4-bit codes
    // give (800 - 2) / 4 + 1 = 200 samples. Packet heads are not subtracted, which makes this an
    // upper bound.
    case SoundFormat::Adpcm:
        // Every sample after the code size takes at least a code of each channel.
        if (n > 0) samples = (uint64_t{n} * 8 - 2) / ((static_cast<uint64_t>(p[0] >> 6) + 2) * channels) + 1;
        break;
    case SoundFormat::Nelly16k:
    case SoundFormat::Nelly8k:
    case SoundFormat::Nelly:
        // Whole packets only, and without dividing by channels, because DecodeNelly produces one
        // channel whatever the stereo bit says.
        samples = n / 64 * 256;
        break;
    default:
        return 0;
    }
    // Rounded the same way as in Widen, so the measure agrees with what widening that many samples
    // yields.
    const double frames = std::ceil(static_cast<double>(samples) * zvmedia::kPcmRate / format.Rate() - 1e-9);
    // Compared while still a double, so that a huge value is capped before the conversion to an
    // integer.
    return frames >= static_cast<double>(zvmedia::kMaxPcmFrames) ? zvmedia::kMaxPcmFrames : static_cast<uint64_t>(frames);
}

// Two of the Nellymoser codecs have a fixed rate and ignore rateCode; the other codecs take theirs
// from the table.
double SoundFormat::Rate() const
{
    if (codec == Nelly16k) return 16000;
    if (codec == Nelly8k) return 8000;
    static const double rates[4] = {5512.5, 11025, 22050, 44100};
    return rates[rateCode & 3];
}

// Must name the same codecs as the switches in DecodeSoundData and SoundFrames; DecodeStream
// relies on it to turn the others away.
bool SoundFormat::Plays() const
{
    return codec == PcmNative || codec == PcmLittle || codec == Adpcm || codec == Mp3 || codec == Nelly16k ||
           codec == Nelly8k || codec == Nelly;
}

bool ReadDefineSound(const uint8_t* p, size_t n, uint16_t* id, EventSound* out)
{
    SoundBytes r(p, n);
    *id = static_cast<uint16_t>(r.U16());
    out->format = FormatOf(r.U8());
    out->sampleCount = r.U32();
    if (!r.ok) return false;
    // Everything after the fixed fields is sound data. It is copied, so the tag's bytes may go
    // once this returns.
    out->data.assign(r.Here(), r.Here() + r.Left());
    return true;
}

bool ReadStartSound(const uint8_t* p, size_t n, bool second, SoundStart* out)
{
    SoundBytes r(p, n);
    // The second form of the tag names the sound by class where the first gives an id; the rest is
    // the same.
    if (second) {
        out->className = r.String();
    } else {
        out->soundId = static_cast<uint16_t>(r.U16());
    }
    return r.ok && ReadInfo(r, &out->info);
}

bool ReadButtonSound(const uint8_t* p, size_t n, uint16_t* buttonId, ButtonSounds* out)
{
    SoundBytes r(p, n);
    *buttonId = static_cast<uint16_t>(r.U16());
    for (int i = 0; i < 4 && r.ok; ++i) {
        out->id[i] = static_cast<uint16_t>(r.U16());
        // An id of 0 has no info after it, so the next id follows at once. Reading an info there
        // would shift all that comes after.
        if (out->id[i] && !ReadInfo(r, &out->info[i])) return false;
    }
    return r.ok;
}

bool ReadStreamHead(const uint8_t* p, size_t n, StreamSound* out)
{
    SoundBytes r(p, n);
    r.U8();  // how the player would like to play it
    out->format = FormatOf(r.U8());
    out->samplesPerBlock = static_cast<uint16_t>(r.U16());
    return r.ok;
}

bool DecodeSoundData(const SoundFormat& format, const uint8_t* p, size_t n, zvmedia::Pcm* out, uint64_t maxFrames)
{
    // Cleared first, so that samples from an earlier use of out do not remain when decoding gives
    // nothing.
    out->samples.clear();
    Native native;
    // Samples (of all channels) enough for the frames asked for.
    maxFrames = std::min(maxFrames, zvmedia::kMaxPcmFrames);
    // One second asked for, 44100 frames, from 22050 Hz stereo gives (22050 + 1) * 2 = 44102
    // samples. The extra one makes up for the cast rounding down.
    const size_t limit =
        (static_cast<size_t>(maxFrames * format.Rate() / zvmedia::kPcmRate) + 1) * (format.stereo ? 2 : 1);
    switch (format.codec) {
    case SoundFormat::PcmNative:
    case SoundFormat::PcmLittle:
        DecodePcm(format, p, n, limit, &native);
        break;
    case SoundFormat::Adpcm:
        DecodeAdpcm(format, p, n, limit, &native);
        break;
    case SoundFormat::Mp3:
        // MP3 goes straight into out and is not widened; its rate comes from the data, not from
        // the format.
        return DecodeMp3(p, n, maxFrames, out);
    case SoundFormat::Nelly16k:
    case SoundFormat::Nelly8k:
    case SoundFormat::Nelly:
        if (!DecodeNelly(format.Rate(), p, n, limit, &native)) return false;
        // Passes false for stereo, as DecodeNelly gives one channel even when the format has the
        // stereo bit set.
        Widen(native, false, format.Rate(), maxFrames, out);
        return out->Frames() > 0;
    default:
        return false;
    }
    if (native.empty()) return false;
    Widen(native, format.stereo, format.Rate(), maxFrames, out);
    return out->Frames() > 0;
}

// Joins a timeline's blocks into one run of samples and notes, for each movie frame with a block,
// the output frame where its sound begins. room, when given, is asked before decoding and can
// refuse. Null means nothing to play: refused, an unknown codec, or no samples.
std::shared_ptr<const DecodedStream> DecodeStream(const StreamSound& stream, const std::function<bool(uint64_t)>& room)
{
    auto decoded = std::make_shared<DecodedStream>();
    auto pcm = std::make_shared<zvmedia::Pcm>();
    const SoundFormat& f = stream.format;
    if (f.codec == SoundFormat::Mp3) {
        // The frames of all blocks make one stream; each block says how many samples it holds.
        std::vector<uint8_t> frames;
        uint64_t samples = 0;
        for (const auto& [frame, block] : stream.blocks) {
            // Noted before this block's own samples are added, so it is where the block begins:
            // after two blocks of 1152 samples at 22050 Hz, the third starts at frame 4608.
            decoded->starts.emplace_back(frame, static_cast<uint64_t>(samples * zvmedia::kPcmRate / f.Rate()));
            // A block too short for its 4-byte head still has its start noted, but adds no sound.
            if (block.size() < 4) continue;
            samples += block[0] | (block[1] << 8);
            frames.insert(frames.end(), block.begin() + 4, block.end());
        }
        const uint64_t measured = Mp3Frames(frames.data(), frames.size());
        if (room && !room(measured)) return nullptr;
        if (!DecodeMp3(frames.data(), frames.size(), measured, pcm.get())) return nullptr;
    } else if (f.Plays()) {
        uint64_t measured = 0;
        // Other codecs are decoded block by block, so their measures simply add up. The sum may
        // pass the maximum, hence the cap when room is asked for.
        for (const auto& [frame, block] : stream.blocks) measured += SoundFrames(f, block.data(), block.size());
        if (room && !room(std::min(measured, zvmedia::kMaxPcmFrames))) return nullptr;
        for (const auto& [frame, block] : stream.blocks) {
            // The start is the number of frames decoded so far. A block that fails to decode adds
            // nothing, and the next one then starts at the same place.
            decoded->starts.emplace_back(frame, pcm->Frames());
            // Once the maximum is reached, later blocks get a start at the end of the samples but
            // are no longer decoded.
            if (pcm->Frames() >= zvmedia::kMaxPcmFrames) continue;
            zvmedia::Pcm part;
            if (DecodeSoundData(f, block.data(), block.size(), &part))
                pcm->samples.insert(pcm->samples.end(), part.samples.begin(), part.samples.end());
        }
        if (pcm->Frames() == 0) return nullptr;
    } else {
        return nullptr;
    }
    decoded->pcm = std::move(pcm);
    return decoded;
}

// ---------------------------------------------------------------- the mixer

struct SoundMixer::Instance {
    uint16_t id = 0;
    // Becomes null once the clip is gone; the sound then plays on under the movie's own transform
    // alone.
    SoundMixer::Clip clip = nullptr;
    // Compared and handed back by PositionMs, Sweep and Scripts, and not used for anything else
    // here; null for sounds no script asked about.
    void* script = nullptr;
    int frame = 0;
    long step = 0;
    uint64_t loopFrames = 0;   // one play, for positions
    uint64_t offsetFrames = 0;  // where the play starts in the sound
    // Shared with the reports that Reports hands out, so a voice can outlive its instance.
    std::shared_ptr<zvmedia::Voice> voice;
};

struct SoundMixer::Stream {
    // Held here as well as in the cache, so that clearing the cache leaves a running stream its
    // samples and the starts Lag reads.
    std::shared_ptr<const DecodedStream> decoded;
    // Null while the stream is silent; the entry itself stays for the next start.
    std::shared_ptr<zvmedia::Voice> voice;
    int frame = 0;
    long step = 0;
};

SoundMixer::SoundMixer(const Movie& movie) : movie_(movie) {}

SoundMixer::~SoundMixer() = default;

// Ties a share of the budget to the samples. The caches are dropped once to make space if the
// budget refuses; null means it refused even then. Without a budget the samples come back
// unchanged.
std::shared_ptr<const zvmedia::Pcm> SoundMixer::Hold(std::shared_ptr<const zvmedia::Pcm> pcm)
{
    if (!pcm || !budget_) return pcm;
    const auto bytes = static_cast<long long>(pcm->samples.size() * sizeof(int16_t));
    // Samples decoded into the budget already hold their share.
    if (pcm->share.Budget() == budget_ && pcm->share.Held() >= bytes) return pcm;
    std::shared_ptr<void> share = PLPictureBudget::Take(budget_, bytes, 0);
    // Trying again makes sense only when the caches hold something to give up.
    if (!share && (!decoded_.empty() || !streams_.empty())) {
        decoded_.clear();
        streams_.clear();
        cached_ = 0;
        share = PLPictureBudget::Take(budget_, bytes, 0);
    }
    if (!share) return nullptr;
    struct Held {
        std::shared_ptr<const zvmedia::Pcm> pcm;
        std::shared_ptr<void> share;
    };
    auto held = std::make_shared<Held>(Held{std::move(pcm), std::move(share)});
    // This pointer leads to the samples but owns the Held around them, so the share stays taken
    // until the last user of the samples lets go.
    return std::shared_ptr<const zvmedia::Pcm>(held, held->pcm.get());
}

// Only tests whether the frames would fit: what Take returns is dropped at once, and the lasting
// share is taken by Hold after decoding. It can clear both caches, so callers must not keep
// iterators into them across the call.
bool SoundMixer::Room(uint64_t frames)
{
    if (!budget_) return true;
    const auto bytes = static_cast<long long>(frames * zvmedia::kPcmChannels * sizeof(int16_t));
    if (PLPictureBudget::Take(budget_, 0, bytes)) return true;
    decoded_.clear();
    streams_.clear();
    cached_ = 0;
    return PLPictureBudget::Take(budget_, 0, bytes) != nullptr;
}

// Returns the id the sound now answers to in Decoded and Start, or 0 when it got none. The oldest
// loaded sound makes way at the limit, and its id may be given out again.
uint16_t SoundMixer::AddSound(std::shared_ptr<const zvmedia::Pcm> pcm)
{
    pcm = Hold(std::move(pcm));
    if (!pcm) return 0;
    if (loadOrder_.size() >= kMaxLoadedSounds) {
        loaded_.erase(loadOrder_.front());
        loadOrder_.erase(loadOrder_.begin());
    }
    for (uint32_t id = 0xFFFF; id > 0; --id) {
        const auto key = static_cast<uint16_t>(id);
        // Loaded and adopted sounds share one range of ids with the movie's characters, so a free
        // id must be absent from all three.
        if (movie_.characters.count(key) || loaded_.count(key) || adopted_.count(key)) continue;
        loaded_[key] = std::move(pcm);
        loadOrder_.push_back(key);
        return key;
    }
    return 0;
}

// Gives a sound from elsewhere an id of this mixer, the same one each time it is passed. Sounds
// are recognized by address, which works because adopted_ keeps each one alive and its address
// cannot pass to another.
uint16_t SoundMixer::Adopt(std::shared_ptr<const EventSound> sound)
{
    if (!sound) return 0;
    auto was = adoptedIds_.find(sound.get());
    if (was != adoptedIds_.end()) return was->second;
    // Ids are taken downwards and never given back: the search goes on from the last.
    for (uint32_t id = adoptFrom_; id > 0; --id) {
        const auto key = static_cast<uint16_t>(id);
        if (movie_.characters.count(key) || loaded_.count(key) || adopted_.count(key)) continue;
        adoptFrom_ = id - 1;
        adoptedIds_[sound.get()] = key;
        adopted_[key] = std::move(sound);
        return key;
    }
    return 0;
}

// Finds the samples for an id: loaded sounds first, then the cache, then a decode of the movie's
// or an adopted sound. Null means there is nothing to play.
std::shared_ptr<const zvmedia::Pcm> SoundMixer::Decoded(uint16_t id)
{
    auto was = loaded_.find(id);
    if (was != loaded_.end()) return was->second;
    auto it = decoded_.find(id);
    if (it != decoded_.end()) return it->second;
    std::shared_ptr<const zvmedia::Pcm> result;
    const EventSound* sound = nullptr;
    auto c = movie_.characters.find(id);
    if (c != movie_.characters.end() && c->second.kind == Character::SoundKind) sound = c->second.sound.get();
    if (auto a = adopted_.find(id); a != adopted_.end()) sound = a->second.get();
    if (sound) {
        const EventSound& s = *sound;
        const bool mp3 = s.format.codec == SoundFormat::Mp3;
        const size_t skip = mp3 ? std::min<size_t>(2, s.data.size()) : 0;  // the seek samples
        auto pcm = std::make_shared<zvmedia::Pcm>();
        const uint64_t measured = SoundFrames(s.format, s.data.data() + skip, s.data.size() - skip);
        if (Room(measured) && DecodeSoundData(s.format, s.data.data() + skip, s.data.size() - skip, pcm.get(), measured)) {
            // The samples the tag counts; decoders may pad their last block.
            const uint64_t counted = static_cast<uint64_t>(std::ceil(s.sampleCount * zvmedia::kPcmRate / s.format.Rate() - 1e-9));
            // A tag counting 1000 samples at 22050 Hz keeps 2000 frames, 4000 values. A count of 0
            // is taken as unknown and cuts nothing.
            if (counted > 0 && counted < pcm->Frames()) pcm->samples.resize(counted * 2);
            result = Hold(std::move(pcm));
        }
    }
    // One tally covers both decoded sounds and streams, which is why both are cleared together.
    cached_ += result ? result->Frames() : 0;
    if (cached_ > kMaxCachedFrames) {
        decoded_.clear();
        streams_.clear();
        cached_ = result ? result->Frames() : 0;
    }
    // A null result is stored too, so a sound that cannot be decoded is not tried anew at each
    // start while the entry lasts.
    decoded_[id] = result;
    return result;
}

// Whether clip is scope or lies somewhere inside it. A null scope takes in everything; a null clip
// lies in no other scope. The walk ends after 256 clips, so a loop of parents cannot hang it.
bool SoundMixer::Within(Clip clip, Clip scope) const
{
    if (!scope) return true;
    for (int depth = 0; clip && depth < 256; ++depth, clip = parentOf_ ? parentOf_(clip) : nullptr)
        if (clip == scope) return true;
    return false;
}

// True only when a new instance is playing. The cheap refusals come first, so that a sound turned
// away is not decoded for nothing.
bool SoundMixer::Start(uint16_t id, const SoundInfo& info, Clip clip, int frame, long step, void* script,
                       uint64_t offsetFrames)
{
    // A stop request ends the sound in every clip, not only in the one that asked.
    if (info.stop) {
        Stop(nullptr, id);
        return false;
    }
    if (info.noMultiple)
        for (const auto& p : playing_)
            if (p->id == id && !p->voice->HasEnded()) return false;
    // The count begins again with each new step. Attempts that fail further on count as well, so a
    // step cannot force more than 64 lookups and decodes.
    if (step != startStep_) startStep_ = step, starts_ = 0;
    if (++starts_ > kMaxPlaying) return false;
    std::shared_ptr<const zvmedia::Pcm> pcm = Decoded(id);
    if (!pcm) return false;
    const uint64_t length = pcm->Frames();
    // With 1000 frames, in at 200, offset 100 and out at 800, play runs from 300 to 800, a segment
    // of 500. An out of 0 means the end of the sound.
    uint64_t in = std::min<uint64_t>(length, (info.hasIn ? info.in : 0) + offsetFrames);
    uint64_t out = info.hasOut && info.out > 0 ? std::min<uint64_t>(length, info.out) : length;
    if (out <= in) return false;
    const uint64_t segment = out - in;
    uint32_t plays = info.loops ? info.loops : 1;
    std::shared_ptr<const zvmedia::Pcm> played = pcm;
    // A sound played whole and without an envelope uses the cached samples directly; anything else
    // needs its own copy, since the cached ones are shared.
    if (in > 0 || out < length || !info.envelope.empty()) {
        // The part played, with the envelope over all its loops when that is not too long.
        const bool unroll = !info.envelope.empty() && plays > 1 && segment * plays <= kMaxUnrolledFrames;
        // Three plays of 44100 frames are written out as 132300 frames and the envelope runs once
        // over them all. Otherwise one copy is made and the voice repeats it, envelope included.
        const uint32_t copies = unroll ? plays : 1;
        auto part = std::make_shared<zvmedia::Pcm>();
        part->samples.reserve(segment * copies * 2);
        for (uint32_t k = 0; k < copies; ++k)
            part->samples.insert(part->samples.end(), pcm->samples.begin() + in * 2, pcm->samples.begin() + out * 2);
        const auto& env = info.envelope;
        if (!env.empty()) {
            const uint64_t frames = part->Frames();
            // Index of the first point beyond the current frame. It only moves forward, so the
            // envelope is walked once for the whole part.
            size_t next = 0;
            for (uint64_t i = 0; i < frames; ++i) {
                while (next < env.size() && env[next].pos44 <= i) ++next;
                double l, r;
                if (next == 0) {
                    // Before the first point its level holds, and after the last one that point's
                    // level holds.
                    l = env[0].left, r = env[0].right;
                } else if (next == env.size()) {
                    l = env.back().left, r = env.back().right;
                } else {
                    const SoundEnvelopePoint& a = env[next - 1];
                    const SoundEnvelopePoint& b = env[next];
                    // The divisor is above 0, since a lies at or before frame i and b after it.
                    // From level 0 at frame 0 to 32768 at 1000, frame 250 has level 8192 and turns
                    // a sample of 20000 into 5000.
                    const double t = double(i - a.pos44) / double(b.pos44 - a.pos44);
                    l = a.left + (b.left - a.left) * t;
                    r = a.right + (b.right - a.right) * t;
                }
                int16_t* s = &part->samples[i * 2];
                s[0] = static_cast<int16_t>(std::lround(s[0] * l / 32768.0));
                s[1] = static_cast<int16_t>(std::lround(s[1] * r / 32768.0));
            }
        }
        // The loops are already in the samples; leaving plays as it was would repeat them all
        // again.
        if (unroll) plays = 1;
        played = std::move(part);
    }
    auto voice = std::make_shared<zvmedia::Voice>(played);
    if (!voice->Prepare() || !voice->StartFrames(0, plays)) return false;
    // New instances go to the back, so the front is the oldest. It is removed only once the new
    // voice runs, so a failed start silences nothing.
    if (playing_.size() >= kMaxPlaying) playing_.erase(playing_.begin());
    auto inst = std::make_unique<Instance>();
    inst->id = id;
    inst->clip = clip;
    inst->script = script;
    inst->frame = frame;
    inst->step = step;
    // The length of one play even when the loops were written out, so that PositionMs can still
    // reckon within a loop.
    inst->loopFrames = segment;
    inst->offsetFrames = in;
    inst->voice = std::move(voice);
    // The mix is set here because RemixAll reaches only instances already in playing_.
    Remix(clip, *inst->voice);
    playing_.push_back(std::move(inst));
    return true;
}

// A null clip stands for all clips and an id of 0 for all sounds. Timeline streams are not
// touched.
void SoundMixer::Stop(Clip clip, uint16_t id)
{
    for (auto it = playing_.begin(); it != playing_.end();) {
        if ((id == 0 || (*it)->id == id) && Within((*it)->clip, clip)) {
            it = playing_.erase(it);
        } else {
            ++it;
        }
    }
}

void SoundMixer::StopAll()
{
    playing_.clear();
    // Only the voices go; Entered can start the streams again from their entries.
    for (auto& [clip, stream] : live_) stream->voice.reset();
}

// Decodes the sound if it is not cached yet; 0 when it cannot play. Rounded to the nearest
// millisecond: 22050 frames are 500.
double SoundMixer::DurationMs(uint16_t id)
{
    std::shared_ptr<const zvmedia::Pcm> pcm = Decoded(id);
    return pcm ? std::floor(pcm->Frames() * 1000.0 / zvmedia::kPcmRate + 0.5) : 0;
}

double SoundMixer::PositionMs(void* script) const
{
    // Searched from the back, so a script that started several sounds gets the position of the
    // latest.
    for (auto it = playing_.rbegin(); it != playing_.rend(); ++it) {
        const Instance& p = **it;
        if (p.script != script) continue;
        uint64_t at = p.voice->PositionFrames();
        // Reduced to the place within the current loop: with a segment of 44100 and an offset of
        // 22050, position 66150 becomes 22050 and the result is 1000 ms.
        if (p.loopFrames) at %= p.loopFrames;
        // The remainder would be 0 at the exact end, so an ended sound reports its full length
        // instead.
        if (p.voice->HasEnded()) at = p.loopFrames;
        return std::floor((p.offsetFrames + at) * 1000.0 / zvmedia::kPcmRate + 0.5);
    }
    return -1;
}

// Keeps a clip's stream in step with its timeline. Moving on by one frame leaves a running stream
// alone; a jump starts it anew at the block of the frame reached, or silences it when that frame
// has none.
void SoundMixer::Entered(Clip clip, const Timeline& timeline, int from, int to, bool playing, long step)
{
    if (!timeline.stream) return;
    auto it = live_.find(clip);
    Stream* s = it == live_.end() ? nullptr : it->second.get();
    const bool onward = from >= 0 && to == from + 1;
    const bool going = s && s->voice && !s->voice->HasEnded();
    if (!playing) {
        // A jump in a clip that is not playing ends the stream, while a move by one frame leaves
        // it sounding; Halted ends it outright.
        if (s && !onward) s->voice.reset();
        return;
    }
    if (onward && going) return;
    if (!timeline.stream->blocks.count(to)) {
        if (s && !onward) s->voice.reset();
        return;
    }
    auto d = streams_.find(&timeline);
    if (d == streams_.end()) {
        auto decoded = DecodeStream(*timeline.stream, [this](uint64_t frames) { return Room(frames); });
        if (decoded && budget_) {
            // The cached stream is const, so a copy is made whose samples can be replaced by those
            // holding a budget share. The copy shares the samples themselves.
            auto held = std::make_shared<DecodedStream>(*decoded);
            held->pcm = Hold(held->pcm);
            decoded = held->pcm ? std::move(held) : nullptr;
        }
        cached_ += decoded ? decoded->pcm->Frames() : 0;
        if (cached_ > kMaxCachedFrames) {
            decoded_.clear();
            streams_.clear();
            cached_ = decoded ? decoded->pcm->Frames() : 0;
        }
        // Inserted only after decoding, since Room and Hold may have cleared streams_ in the
        // meantime. Null is stored as well, so a stream that failed is not decoded again at each
        // frame.
        d = streams_.emplace(&timeline, std::move(decoded)).first;
    }
    if (!d->second) return;
    const auto& starts = d->second->starts;
    // Pairs compare by frame first, and no start is below 0, so this lands on the entry for the
    // frame or on the next later one; the test after it tells them apart.
    auto at = std::lower_bound(starts.begin(), starts.end(), std::make_pair(to, uint64_t{0}));
    if (at == starts.end() || at->first != to) return;
    if (!s) s = (live_[clip] = std::make_unique<Stream>()).get();
    s->decoded = d->second;
    s->frame = to;
    s->step = step;
    s->voice = std::make_shared<zvmedia::Voice>(d->second->pcm);
    // An MP3 start is worked out from the counts in the blocks and can lie past what was really
    // decoded, hence the cap.
    if (!s->voice->Prepare() || !s->voice->StartFrames(std::min(at->second, d->second->pcm->Frames()), 1)) {
        s->voice.reset();
        return;
    }
    Remix(clip, *s->voice);
}

void SoundMixer::Halted(Clip clip)
{
    auto it = live_.find(clip);
    if (it != live_.end()) it->second->voice.reset();
}

// How many frames the picture is behind the sound; 0 when it is level or ahead, or no stream is
// sounding.
int SoundMixer::Lag(Clip clip, int frame) const
{
    auto it = live_.find(clip);
    if (it == live_.end() || !it->second->voice || it->second->voice->HasEnded()) return 0;
    const auto& starts = it->second->decoded->starts;
    const uint64_t at = it->second->voice->PositionFrames();
    // The last frame whose block has begun.
    auto past = std::upper_bound(starts.begin(), starts.end(), at,
                                 [](uint64_t v, const std::pair<int, uint64_t>& s) { return v < s.second; });
    if (past == starts.begin()) return 0;
    // With starts of 0, 3675 and 7350 for frames 1, 2 and 3, position 4000 gives frame 2, so a
    // clip still at frame 1 lags by 1.
    const int target = std::prev(past)->first;
    return target > frame ? target - frame : 0;
}

std::vector<SoundMixer::Clip> SoundMixer::StreamClips() const
{
    std::vector<Clip> out;
    for (const auto& [clip, stream] : live_)
        if (stream->voice) out.push_back(clip);
    return out;
}

void SoundMixer::Gone(Clip clip)
{
    // The clip's children go with it: what refers to them is let go while their parent
    // chain still stands.
    for (auto it = live_.begin(); it != live_.end();) it = Within(it->first, clip) ? live_.erase(it) : std::next(it);
    // The null key holds the movie's own transform, which must outlast any clip.
    for (auto it = transforms_.begin(); it != transforms_.end();)
        it = it->first && Within(it->first, clip) ? transforms_.erase(it) : std::next(it);
    bool changed = false;
    // Event sounds are not cut off with their clip. They lose its transforms, so the mix is worked
    // out afresh.
    for (auto& p : playing_)
        if (p->clip && Within(p->clip, clip)) p->clip = nullptr, changed = true;
    if (changed) RemixAll();
}

SoundTransform SoundMixer::Transform(Clip clip) const
{
    auto it = transforms_.find(clip);
    return it == transforms_.end() ? SoundTransform() : it->second;
}

void SoundMixer::SetTransform(Clip clip, const SoundTransform& t)
{
    transforms_[clip] = t;
    // All voices are mixed again, because the change also reaches sounds in clips nested inside
    // this one.
    RemixAll();
}

void SoundMixer::Remix(Clip clip, zvmedia::Voice& voice) const
{
    // The transforms of the clip and every clip around it, then the movie's, multiplied.
    double m[4] = {1, 0, 0, 1};  // left from left, left from right, right from left, right from right
    auto apply = [&](const SoundTransform& t) {
        const double v = t.volume / 100.0;
        const double a[4] = {t.ll / 100.0 * v, t.rl / 100.0 * v, t.lr / 100.0 * v, t.rr / 100.0 * v};
        // The product a * m puts the outer transform after the inner ones. Volumes of 50 on a clip
        // and on its parent leave 0.25 of each side.
        const double r[4] = {a[0] * m[0] + a[1] * m[2], a[0] * m[1] + a[1] * m[3], a[2] * m[0] + a[3] * m[2],
                             a[2] * m[1] + a[3] * m[3]};
        // Copied at the end, since each product above still needs the old values of m.
        std::copy(r, r + 4, m);
    };
    Clip c = clip;
    for (int depth = 0; c && depth < 256; ++depth, c = parentOf_ ? parentOf_(c) : nullptr) {
        auto it = transforms_.find(c);
        if (it != transforms_.end()) apply(it->second);
    }
    // The movie's transform is stored under the null key, which the walk above stops short of, so
    // it is applied once and last.
    auto global = transforms_.find(nullptr);
    if (global != transforms_.end()) apply(global->second);
    voice.SetMix(m);
}

void SoundMixer::RemixAll()
{
    for (auto& p : playing_) Remix(p->clip, *p->voice);
    for (auto& [clip, stream] : live_)
        if (stream->voice) Remix(clip, *stream->voice);
}

// Removes event sounds that have ended and returns, for those with a script, that script and the
// final position in milliseconds, offset included. A sound is reported once, as it leaves the list
// here.
std::vector<std::pair<void*, double>> SoundMixer::Sweep()
{
    std::vector<std::pair<void*, double>> done;
    for (auto it = playing_.begin(); it != playing_.end();) {
        if ((*it)->voice->HasEnded()) {
            const Instance& p = **it;
            if (p.script) done.emplace_back(p.script, std::floor((p.offsetFrames + p.loopFrames) * 1000.0 / zvmedia::kPcmRate + 0.5));
            it = playing_.erase(it);
        } else {
            ++it;
        }
    }
    return done;
}

std::vector<void*> SoundMixer::Scripts() const
{
    std::vector<void*> out;
    for (const auto& p : playing_)
        if (p->script) out.push_back(p->script);
    return out;
}

std::vector<SoundReport> SoundMixer::Reports() const
{
    std::vector<SoundReport> out;
    for (const auto& p : playing_) out.push_back({p->id, p->frame, p->step, p->voice});
    // Streams are reported with id 0, as they have no character id of their own.
    for (const auto& [clip, s] : live_)
        if (s->voice) out.push_back({0, s->frame, s->step, s->voice});
    return out;
}

}  // namespace flash
