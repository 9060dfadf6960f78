// Sound in movies written by the test's SWF writer, heard through the media layer's sinks
// on the manual clock: event sounds in each uncompressed and ADPCM form, their sound info,
// stream sounds that keep the timeline in step, button sounds, MP3 and Nellymoser, and
// the Sound class of the scripts.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/flash/swfsound.h"
#include "platform/media/audioout.h"
#include "platform/media/voice.h"
#include "platform/win/clock.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/ffmpegswf.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"
#include "tests/platform/media/media_fixture.h"

namespace test_platform_flash_sound {

using swftest::ActionAssembler;
using Samples = std::vector<int16_t>;
using Lines = std::vector<std::string>;

// Packs codec, rate index, sample width and channel count into one byte: codec in the high four
// bits, rate in the next two, then a 16-bit flag and a stereo flag. FormatByte(3, 3, true, false)
// gives 0x30 | 0x0C | 0x02 = 0x3E. Rate 3 is 44.1 kHz and each step down halves it.
uint8_t FormatByte(int codec, int rate, bool sixteen, bool stereo)
{
    return static_cast<uint8_t>(codec << 4 | rate << 2 | (sixteen ? 2 : 0) | (stereo ? 1 : 0));
}

// Writes a sound definition as tag 14. sampleCount counts samples per channel, so a stereo pair
// counts once: 24 bytes of 16-bit stereo are 6. It is written as given and is not compared with
// the data.
void DefineSound(swftest::Movie& m, uint16_t id, uint8_t format, uint32_t sampleCount, const std::vector<uint8_t>& data)
{
    swftest::Bits b;
    b.U16(id);
    b.U8(format);
    b.U32(sampleCount);
    b.Raw(data);
    m.Tag(14, b.bytes);
}

// The optional parts of a sound start. A number of -1, or an empty envelope, means the part is
// left out altogether, so 0 is a value that does get written.
struct Info {
    bool stop = false, noMultiple = false;
    int in = -1, out = -1, loops = -1;
    std::vector<flash::SoundEnvelopePoint> envelope;
};

// Turns an Info into the bytes that event starts, button sounds and starts by name share. The
// first byte flags which fields follow, and the fields must come in the order in, out, loops,
// envelope. With in 2, out 6 and loops 2 the flags are 0x07 and ten bytes follow; a default Info
// is a single zero byte.
std::vector<uint8_t> InfoBytes(const Info& i)
{
    swftest::Bits b;
    b.U8((i.stop ? 0x20 : 0) | (i.noMultiple ? 0x10 : 0) | (i.envelope.empty() ? 0 : 0x08) | (i.loops >= 0 ? 0x04 : 0) |
         (i.out >= 0 ? 0x02 : 0) | (i.in >= 0 ? 0x01 : 0));
    if (i.in >= 0) b.U32(static_cast<uint32_t>(i.in));
    if (i.out >= 0) b.U32(static_cast<uint32_t>(i.out));
    if (i.loops >= 0) b.U16(static_cast<uint32_t>(i.loops));
    // The point count takes one byte, so an envelope here can have at most 255 points. Each point
    // is eight bytes: its position, then the left and right levels, where 32768 is full level.
    if (!i.envelope.empty()) {
        b.U8(static_cast<uint32_t>(i.envelope.size()));
        for (const auto& e : i.envelope) b.U32(e.pos44), b.U16(e.left), b.U16(e.right);
    }
    return b.bytes;
}

// Writes tag 15 into the frame being built. The sound starts in whichever frame the next ShowFrame
// closes, so the place of this call among the ShowFrame calls decides when it is heard.
void StartSound(swftest::Movie& m, uint16_t id, const Info& info = Info())
{
    swftest::Bits b;
    b.U16(id);
    b.Raw(InfoBytes(info));
    m.Tag(15, b.bytes);
}

// Splits each sample by shifts and not by copying memory, so the low byte comes first on every
// host: -2000 is 0xF830 and becomes 0x30, 0xF8.
std::vector<uint8_t> Le16(const Samples& s)
{
    std::vector<uint8_t> out;
    for (int16_t v : s) out.push_back(static_cast<uint8_t>(v & 0xFF)), out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    return out;
}

// The player's trace callback writes into traces. Members are destroyed in reverse order, so
// keeping traces above player means the player goes first and its callback never outlives the
// list.
struct Played {
    Lines traces;
    std::unique_ptr<flash::Player> player;
};

// Serializes the movie, reads it back and makes a player for it. Frame 0 has already run when this
// returns, so its traces and sounds can be checked at once. If reading fails the expectation
// reports the error and player stays null.
std::unique_ptr<Played> Play(const swftest::Movie& m)
{
    EnsureGuiApp();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    auto out = std::make_unique<Played>();
    if (!movie) return out;
    // The callback keeps the address of the heap object and not a reference to the local
    // unique_ptr, which is moved out on return. The Played itself stays where it is.
    Played* p = out.get();
    out->player = std::make_unique<flash::Player>(movie, nullptr, [p](const std::string& t) { p->traces.push_back(t); });
    out->player->SetViewSize(200, 100);
    return out;
}

// Has the sinks keep what they receive for the length of one test, and holds the time still unless
// the test moves it. That lets tests compare samples exactly instead of within a tolerance of real
// time.
class FlashSound : public ::testing::Test {
protected:
    void SetUp() override { zvmedia::RecordReceivedSamples(true); }
    void TearDown() override { zvmedia::RecordReceivedSamples(false); }

    // What the sink of a voice received once the clock has moved on by ms.
    Samples Heard(const std::shared_ptr<const zvmedia::Voice>& voice, uint64_t ms)
    {
        // Received gives everything since the voice started, not just the last ms, so passing 0
        // reads what has come so far. Time has to move before the sync, and the sync has to come
        // before the read.
        clock.Advance(ms);
        EXPECT_TRUE(zvmedia::SyncOutput());
        return voice ? voice->Received() : Samples();
    }

    // Being a member, the manual clock is in place before SetUp runs and is taken away only after
    // TearDown.
    zvclock::ScopedManualClock clock{10000};
};

// Mono samples as 44.1 kHz stereo frames, each held `hold` frames.
Samples Held(const Samples& mono, int hold, const Samples* right = nullptr)
{
    // Output alternates left and right. Without a right channel the mono sample goes to both
    // sides: {1, 2} with hold 2 gives 1 1 1 1 2 2 2 2. A right channel must be at least as long as
    // mono.
    Samples out;
    for (size_t i = 0; i < mono.size(); ++i)
        for (int k = 0; k < hold; ++k) out.push_back(mono[i]), out.push_back(right ? (*right)[i] : mono[i]);
    return out;
}

// Runs all 32 combinations of two codecs, four rates, two widths and mono or stereo. The samples
// include both 16-bit extremes, so clipping or a lost sign would show.
TEST_F(FlashSound, UncompressedSamplesReachTheSinkInEveryForm)
{
    const Samples left = {1000, -2000, 3000, -4000, 32767, -32768};
    const Samples right = {-7, 8, -9, 10, -11, 12};
    const std::vector<uint8_t> bytes8 = {0, 128, 255, 1, 200, 60};
    // What bytes8 must become: 8-bit samples are unsigned around 128, so each is (byte - 128) *
    // 256. 255 gives 127 * 256 = 32512, and 60 gives -68 * 256 = -17408.
    const Samples as16 = {-32768, 0, 32512, -32512, 18432, -17408};
    for (int codec : {0, 3}) {
        for (int rate = 0; rate < 4; ++rate) {
            for (bool sixteen : {false, true}) {
                for (bool stereo : {false, true}) {
                    SCOPED_TRACE("codec " + std::to_string(codec) + " rate " + std::to_string(rate) +
                                 (sixteen ? " 16" : " 8") + (stereo ? " stereo" : " mono"));
                    std::vector<uint8_t> data;
                    Samples expected;
                    // How many 44.1 kHz frames one source sample lasts: 8 at rate 0, then 4, 2 and
                    // 1. The test expects samples to be repeated, not interpolated.
                    const int hold = 8 >> rate;
                    if (sixteen && stereo) {
                        Samples both;
                        for (size_t i = 0; i < left.size(); ++i) both.push_back(left[i]), both.push_back(right[i]);
                        data = Le16(both);
                        expected = Held(left, hold, &right);
                    } else if (sixteen) {
                        data = Le16(left);
                        expected = Held(left, hold);
                    } else if (stereo) {
                        data = {bytes8[0], bytes8[1], bytes8[2], bytes8[3], bytes8[4], bytes8[5]};
                        // The same six bytes read as three stereo pairs: even positions go left
                        // and odd ones right.
                        const Samples l = {as16[0], as16[2], as16[4]}, r = {as16[1], as16[3], as16[5]};
                        expected = Held(l, hold, &r);
                    } else {
                        data = bytes8;
                        expected = Held(as16, hold);
                    }
                    swftest::Movie m;
                    // Divides by the bytes of one sample in every channel: six 8-bit bytes are 6
                    // mono samples but only 3 stereo ones.
                    const uint32_t count = static_cast<uint32_t>(stereo ? data.size() / (sixteen ? 4 : 2)
                                                                        : data.size() / (sixteen ? 2 : 1));
                    DefineSound(m, 1, FormatByte(codec, rate, sixteen, stereo), count, data);
                    StartSound(m, 1);
                    m.ShowFrame();
                    auto p = Play(m);
                    auto sounds = p->player->Sounds();
                    ASSERT_EQ(sounds.size(), 1u);
                    EXPECT_EQ(sounds[0].soundId, 1);
                    EXPECT_EQ(sounds[0].frame, 0);
                    // 100 ms is 4410 frames while the longest case fills 48, so equality also
                    // shows that nothing follows the end of the sound.
                    EXPECT_EQ(Heard(sounds[0].voice, 100), expected);
                }
            }
        }
    }
}

// ADPCM decoded by libavcodec's own decoder of the format, for comparison.
Samples OtherAdpcm(const std::vector<uint8_t>& data, bool stereo)
{
    // Always returns interleaved stereo, as the sinks do. It stays empty when there is no such
    // decoder or the data is refused, and the caller's size assertion then stops the test.
    Samples out;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_SWF);
    if (!codec) return out;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = 44100;
    av_channel_layout_default(&ctx->ch_layout, stereo ? 2 : 1);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // av_new_packet allocates the padding that libavcodec's decoders may read past the end of the
    // data, which a plain vector doesn't have. That is why the bytes are copied.
    if (avcodec_open2(ctx, codec, nullptr) == 0 && av_new_packet(packet, static_cast<int>(data.size())) == 0) {
        std::memcpy(packet->data, data.data(), data.size());
        if (avcodec_send_packet(ctx, packet) == 0) {
            while (avcodec_receive_frame(ctx, frame) == 0) {
                const int channels = stereo ? 2 : 1;
                for (int i = 0; i < frame->nb_samples; ++i) {
                    // Two values are written per frame whatever the source: for mono, min(c, 0)
                    // picks channel 0 both times.
                    for (int c = 0; c < 2; ++c) {
                        const int from = std::min(c, channels - 1);
                        // Planar output has one array per channel, indexed by i. Interleaved
                        // output has a single array in which channel `from` of sample i lies at i
                        // * channels + from.
                        const int16_t* plane = reinterpret_cast<const int16_t*>(
                            frame->format == AV_SAMPLE_FMT_S16P ? frame->data[from] : frame->data[0]);
                        out.push_back(frame->format == AV_SAMPLE_FMT_S16P ? plane[i] : plane[i * channels + from]);
                    }
                }
                av_frame_unref(frame);
            }
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

// Feeds random codes to the player and to libavcodec and expects the same samples. Any bit pattern
// is decodable ADPCM, so no encoder is needed, and random codes push the predictor to its limits.
TEST_F(FlashSound, AdpcmOfEveryCodeSizeDecodesAsAnotherDecoderDoes)
{
    // The fixed seed gives the same bytes on every run, so a mismatch can be repeated.
    std::mt19937 random(47);
    for (int bits = 2; bits <= 5; ++bits) {
        for (bool stereo : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + " bits" + (stereo ? " stereo" : " mono"));
            const int channels = stereo ? 2 : 1;
            // One whole packet and part of a second.
            const size_t samples = 4096 + 1000;
            // Two bits hold the code size. Each packet then has, per channel, a 22-bit header that
            // carries the first sample itself, so 4096 samples need only 4095 codes and 1000 need
            // 999. Mono at 2 bits comes to 10234 bits, which is 1280 bytes with 6 bits of padding.
            const size_t bitCount = 2 + channels * (22 + 4095 * bits) + channels * (22 + 999 * bits);
            std::vector<uint8_t> data((bitCount + 7) / 8);
            for (auto& b : data) b = static_cast<uint8_t>(random());
            // The top two bits of the stream are the code size minus 2, so 5-bit codes put 3
            // there. The other six bits stay random because the first packet's header begins in
            // them.
            data[0] = static_cast<uint8_t>((data[0] & 0x3F) | ((bits - 2) << 6));
            // The other decoder takes the padding bits of the last byte for samples too.
            Samples expected = OtherAdpcm(data, stereo);
            ASSERT_GE(expected.size(), samples * 2);
            expected.resize(samples * 2);
            swftest::Movie m;
            DefineSound(m, 1, FormatByte(1, 3, true, stereo), samples, data);
            StartSound(m, 1);
            m.ShowFrame();
            auto p = Play(m);
            auto sounds = p->player->Sounds();
            ASSERT_EQ(sounds.size(), 1u);
            // 5096 samples last about 116 ms, so a second lets the sound run to its end.
            EXPECT_EQ(Heard(sounds[0].voice, 1000), expected);
        }
    }
}

// Each case starts the same ten-sample sound with other sound info. Every sample has its own
// value, 100 to 1000, so a shifted cut or a wrong loop point can't pass unnoticed.
TEST_F(FlashSound, SoundInfoCutsLoopsAndShapesTheSound)
{
    Samples tone;
    for (int i = 1; i <= 10; ++i) tone.push_back(static_cast<int16_t>(i * 100));
    struct Case {
        const char* name;
        Info info;
        Samples expected;
    };
    Samples faded;  // left fades out, right fades in over four frames
    for (int i = 0; i < 10; ++i) {
        // Runs from 0 to 1 over the first four frames and then stays at 1, because the last
        // envelope point keeps its level to the end. At frame 2 the tone's 300 is split into 150
        // and 150.
        const double t = std::min(i, 4) / 4.0;
        faded.push_back(static_cast<int16_t>(std::lround(tone[i] * (1 - t))));
        faded.push_back(static_cast<int16_t>(std::lround(tone[i] * t)));
    }
    Samples looped, loopedFade;
    for (int k = 0; k < 3; ++k)
        for (int16_t v : tone) looped.push_back(v), looped.push_back(v);
    // The envelope is measured over the whole playing time and does not restart with each loop.
    // The second play begins at i = 10 with tone 100 at level 15522 of 32768, which gives 47; a
    // restarted envelope would give 100 again.
    for (int i = 0; i < 20; ++i) {
        // Down from full to nothing over both plays.
        const int16_t v = static_cast<int16_t>(std::lround(tone[i % 10] * (32768.0 - 32768.0 * i / 19) / 32768.0));
        loopedFade.push_back(v), loopedFade.push_back(v);
    }
    Info inOut;
    // The in point is included and the out point is not: samples 2 to 5, which are 300 to 600.
    // loops counts plays in all, so 2 means heard twice.
    inOut.in = 2, inOut.out = 6, inOut.loops = 2;
    Info loops;
    loops.loops = 3;
    Info fade;
    fade.envelope = {{0, 32768, 0}, {4, 0, 32768}};
    Info fadeLoops;
    fadeLoops.loops = 2;
    fadeLoops.envelope = {{0, 32768, 32768}, {19, 0, 0}};
    const Case cases[] = {
        {"in, out and loops", inOut, Held({300, 400, 500, 600, 300, 400, 500, 600}, 1)},
        {"loops", loops, looped},
        {"envelope", fade, faded},
        {"envelope over loops", fadeLoops, loopedFade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        swftest::Movie m;
        DefineSound(m, 1, FormatByte(3, 3, true, false), 10, Le16(tone));
        // This first frame only defines the sound. It lets the test see that a definition alone
        // plays nothing and that the start is credited to frame 1.
        m.ShowFrame();
        StartSound(m, 1, c.info);
        m.ShowFrame();
        auto p = Play(m);
        EXPECT_TRUE(p->player->Sounds().empty());
        clock.Advance(83);
        p->player->Advance();
        auto sounds = p->player->Sounds();
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].frame, 1);
        EXPECT_EQ(sounds[0].step, 1);
        EXPECT_EQ(Heard(sounds[0].voice, 100), c.expected);
    }
}

// Both sounds last a second and the clock never moves here, so neither ends by itself. Each change
// in the list comes from the tags of the frame just entered.
TEST_F(FlashSound, StopAndNoMultipleFlagsAndStopAllSounds)
{
    swftest::Movie m;
    DefineSound(m, 1, FormatByte(3, 1, true, false), 11025, Le16(Samples(11025, 500)));
    DefineSound(m, 2, FormatByte(3, 1, true, false), 11025, Le16(Samples(11025, -500)));
    StartSound(m, 1);
    m.ShowFrame();
    Info once;
    once.noMultiple = true;
    // Sound 1 is still playing from frame 0, so this start adds nothing, while sound 2 joins
    // normally.
    StartSound(m, 1, once);
    StartSound(m, 2);
    m.ShowFrame();
    Info stop;
    stop.stop = true;
    // With the stop flag the tag ends the playing of sound 1 and starts nothing; sound 2 goes on.
    StartSound(m, 1, stop);
    m.ShowFrame();
    // Without the noMultiple flag a sound may overlap itself, so these two starts give two
    // entries.
    StartSound(m, 1);
    StartSound(m, 1);
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble("stopsounds"));
    m.ShowFrame();
    auto p = Play(m);
    // Pairs each playing sound with the frame that started it, in the order the player lists them.
    auto ids = [&] {
        std::vector<std::pair<int, int>> out;
        for (const auto& s : p->player->Sounds()) out.emplace_back(s.soundId, s.frame);
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::pair<int, int>>{{1, 0}}));
    p->player->Advance();
    EXPECT_EQ(ids(), (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}}));
    p->player->Advance();
    EXPECT_EQ(ids(), (std::vector<std::pair<int, int>>{{2, 1}}));
    p->player->Advance();
    EXPECT_EQ(ids(), (std::vector<std::pair<int, int>>{{2, 1}, {1, 3}, {1, 3}}));
    p->player->Advance();
    EXPECT_TRUE(ids().empty());
}

// Zero crossings of the left channel from a frame on, ignoring what stays near zero.
int Crossings(const Samples& heard, size_t from)
{
    // sign keeps the last clear side of zero. Values within 500 of zero leave it as it is, so 600,
    // 100, -600 counts once and 600, 100, 600 not at all. This keeps noise in quiet parts out of
    // the count.
    int crossings = 0, sign = 0;
    for (size_t i = from * 2; i < heard.size(); i += 2) {
        const int now = heard[i] > 500 ? 1 : heard[i] < -500 ? -1 : 0;
        if (now && sign && now != sign) ++crossings;
        if (now) sign = now;
    }
    return crossings;
}

// A stream of 16-bit mono blocks at 44.1 kHz, one a frame at 12 frames a second, block n
// holding 3675 samples of 100 (n + 1); each frame traces its number.
swftest::Movie StreamMovie(int frames)
{
    swftest::Movie m;
    m.rate = 12;
    // Two format bytes and the samples per block. The second byte describes the blocks that
    // follow. 3675 is 44100 / 12, exactly one frame's time.
    swftest::Bits head;
    head.U8(FormatByte(0, 3, true, false));
    head.U8(FormatByte(3, 3, true, false));
    head.U16(3675);
    m.Tag(45, head.bytes);
    for (int f = 0; f < frames; ++f) {
        // The value names the block: a heard 700 can only come from block 6. The tests use this to
        // tell where in the stream a voice is.
        m.Tag(19, Le16(Samples(3675, static_cast<int16_t>(100 * (f + 1)))));
        m.Tag(12, ActionAssembler::Assemble("push \"" + std::to_string(f) + "\"\ntrace"));
        m.ShowFrame();
    }
    return m;
}

// Picks out the stream by its soundId of 0; the event sounds in these movies have ids from 1 up.
// With no stream playing it returns null and leaves *frame as it was.
std::shared_ptr<const zvmedia::Voice> StreamVoice(const flash::Player& player, int* frame = nullptr)
{
    for (const auto& s : player.Sounds())
        if (s.soundId == 0) {
            if (frame) *frame = s.frame;
            return s.voice;
        }
    return nullptr;
}

// With a stream the sound sets the pace. The test follows one player through a slow tick, a normal
// one, a stop and restart, and a jump, so each step depends on the clock and frame left by the one
// before.
TEST_F(FlashSound, AStreamSoundDropsFramesNotSoundWhenDrawingIsSlow)
{
    auto p = Play(StreamMovie(20));
    int frame = -1;
    auto stream = StreamVoice(*p->player, &frame);
    ASSERT_TRUE(stream);
    EXPECT_EQ(frame, 0);
    clock.Advance(83);
    p->player->Advance();
    EXPECT_EQ(p->player->CurrentFrame(), 1);
    // Drawing took half a second: the timeline catches up with the sound, every frame's
    // actions run, and the sound goes on without a gap.
    clock.Advance(500);
    p->player->Advance();
    EXPECT_EQ(p->player->CurrentFrame(), 6);  // 583 ms of sound: 25710 samples, in block 6
    // The frames passed over are not drawn but their scripts still run, once each and in order.
    EXPECT_EQ(p->traces, (Lines{"0", "1", "2", "3", "4", "5", "6"}));
    // The same voice object shows that the stream went on playing and was not restarted at the new
    // frame.
    EXPECT_EQ(StreamVoice(*p->player), stream);
    Samples heard = Heard(stream, 0);
    ASSERT_EQ(heard.size(), 25710u * 2);
    for (size_t i = 0; i < heard.size(); i += 2) {
        // Frame 25709 is the last one heard: 25709 / 3675 = 6, so its value is 700. A gap, a
        // repeat or a skipped block would break the steps.
        ASSERT_EQ(heard[i], 100 * (int(i / 2) / 3675 + 1)) << i / 2;
        ASSERT_EQ(heard[i + 1], heard[i]);
    }
    // In step, one frame a tick.
    clock.Advance(83);
    p->player->Advance();
    // 666 ms in all is 29370 samples, which lies in block 7.
    EXPECT_EQ(p->player->CurrentFrame(), 7);
    // Stopped, the stream stops; played again, it starts at the block of the frame reached.
    p->player->Stop();
    EXPECT_FALSE(StreamVoice(*p->player));
    p->player->Play();
    clock.Advance(83);
    p->player->Advance();
    EXPECT_EQ(p->player->CurrentFrame(), 8);
    auto again = StreamVoice(*p->player, &frame);
    ASSERT_TRUE(again);
    EXPECT_EQ(frame, 8);
    Samples next = Heard(again, 10);
    ASSERT_FALSE(next.empty());
    // Block 8 holds 100 * (8 + 1). Starting from this value shows that the new voice begins at its
    // own frame's block and not where the stopped one left off.
    EXPECT_EQ(next[0], 900);
    // A jump starts it at the block of the frame jumped to.
    p->player->GotoFrame(3);
    auto jumped = StreamVoice(*p->player, &frame);
    ASSERT_TRUE(jumped);
    EXPECT_EQ(frame, 3);
    Samples there = Heard(jumped, 10);
    ASSERT_FALSE(there.empty());
    EXPECT_EQ(there[0], 400);
}

// The counterpart of the stream test: without a stream there is nothing to keep up with, so a tick
// a whole second late still moves one frame and skips none.
TEST_F(FlashSound, AMovieWithoutStreamSoundMovesOneFrameATick)
{
    swftest::Movie m;
    for (int f = 0; f < 10; ++f) m.ShowFrame();
    auto p = Play(m);
    clock.Advance(1000);
    p->player->Advance();
    EXPECT_EQ(p->player->CurrentFrame(), 1);
}

TEST_F(FlashSound, ASpriteStreamStopsWithItsClipAndItsEventSoundsPlayOn)
{
    // A clip holding a clip with a stream and an event sound.
    swftest::Movie m;
    DefineSound(m, 1, FormatByte(3, 1, true, false), 11025, Le16(Samples(11025, 300)));
    swftest::Movie inner;
    // The event sound starts in the same frame and clip as the stream, so that removing the clip
    // has to treat the two differently.
    StartSound(inner, 1);
    const swftest::Movie stream = StreamMovie(5);
    // The stream's tags are copied into the sprite whole. The frame count has to be carried over
    // beside them, since it is kept apart from the tag bytes.
    inner.tags.Raw(stream.tags.bytes);
    inner.frames = stream.frames;
    m.Sprite(2, inner);
    swftest::Movie outer;
    outer.Place(1, 2, 0, 0, "inner");
    outer.ShowFrame();
    m.Sprite(3, outer);
    m.Place(1, 3, 0, 0, "outer");
    m.ShowFrame();
    // Removes the outer clip in frame 1. The stream belongs to the clip inside it, so the stop has
    // to reach nested clips.
    m.Remove(1);
    m.ShowFrame();
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_TRUE(StreamVoice(*p->player));
    clock.Advance(83);
    p->player->Advance();
    EXPECT_FALSE(StreamVoice(*p->player));
    auto sounds = p->player->Sounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].soundId, 1);
    Samples heard = Heard(sounds[0].voice, 100);
    // The 83 ms before and the 100 ms here make 8070 whole frames. The division comes before the
    // doubling, so the count stays even. A full count shows that the removal left no gap in the
    // event sound.
    ASSERT_EQ(heard.size(), 183u * 44100 / 1000 * 2);
    EXPECT_EQ(heard.back(), 300);
}

TEST_F(FlashSound, ButtonSoundsPlayOnTheirTransitions)
{
    swftest::Movie m;
    // The samples of each sound equal its id. None lasts past the test, because the clock stands
    // still, so all four are still listed at the end.
    for (uint16_t id = 1; id <= 4; ++id)
        DefineSound(m, id, FormatByte(3, 1, true, false), 1102, Le16(Samples(1102, static_cast<int16_t>(id))));
    // Sizes are in twips, 20 to the pixel: 200 by 100 pixels. The point (50, 50) is inside the
    // button and (500, 500) outside.
    m.SolidRect(10, 0, 0, 4000, 2000, 0xFFFF0000);
    // State flags 0x0F use the one shape for up, over, down and the hit area alike.
    m.Button2(11, {{0x0F, 10, 1}}, 0, {});
    // After the button id come four pairs of sound id and sound info, in a fixed order: over to
    // up, up to over, over to down, down to over. That is why the first move over the button plays
    // 2 and leaving it plays 1.
    swftest::Bits b;
    b.U16(11);
    for (uint16_t id = 1; id <= 4; ++id) {
        b.U16(id);
        b.Raw(InfoBytes(Info()));
    }
    m.Tag(17, b.bytes);
    m.Place(1, 11, 0, 0);
    m.Tag(12, ActionAssembler::Assemble("stop"));
    m.ShowFrame();
    auto p = Play(m);
    // The latest start is at the back of the list; 0 stands for nothing playing yet.
    auto last = [&] {
        auto s = p->player->Sounds();
        return s.empty() ? 0 : s.back().soundId;
    };
    EXPECT_EQ(last(), 0);
    p->player->MouseMove(50, 50);  // up to over
    EXPECT_EQ(last(), 2);
    p->player->MouseDown(50, 50);  // over to down
    EXPECT_EQ(last(), 3);
    p->player->MouseUp(50, 50);  // down to over
    EXPECT_EQ(last(), 4);
    p->player->MouseMove(500, 500);  // over to up
    EXPECT_EQ(last(), 1);
    EXPECT_EQ(p->player->Sounds().size(), 4u);
}

TEST_F(FlashSound, ScriptsAttachStartMixAndHearTheEnd)
{
    swftest::Movie m;
    m.version = 8;
    // 441 stereo samples at 44.1 kHz last exactly 10 ms, which makes the duration and position
    // traces whole numbers. The channels differ so that volume and pan can be told apart.
    DefineSound(m, 5, FormatByte(3, 3, true, true), 441, Le16([] {
                    Samples s;
                    for (int i = 0; i < 441; ++i) s.push_back(1000), s.push_back(2000);
                    return s;
                }()));
    m.Export(5, u8"铃声");
    // var s = new Sound(); s.attachSound("铃声"); s.setVolume(50); s.setPan(-100);
    // s.onSoundComplete = function () { trace("done " + this.position); };
    // s.start(0, 2); trace(s.duration); trace(s.getVolume()); trace(s.getPan());
    const std::string s = "push \"s\"\ngetvariable\n";
    // The stack machine takes arguments last first, then their count, the object and the method
    // name. start(0, 2) is therefore pushed as 2, 0, 2, where the final 2 is the count. Unused
    // results are popped so that they don't pile up under later calls.
    m.Tag(12, ActionAssembler::Assemble(
                  "push \"s\", 0, \"Sound\"\nnewobject\nsetvariable\n"
                  u8"push \"铃声\", 1\n" + s + "push \"attachSound\"\ncallmethod\npop\n"
                  "push 50, 1\n" + s + "push \"setVolume\"\ncallmethod\npop\n"
                  "push -100, 1\n" + s + "push \"setPan\"\ncallmethod\npop\n" + s +
                  "push \"onSoundComplete\"\nfunction -\npush \"done \", \"this\"\ngetvariable\npush \"position\"\n"
                  "getmember\nadd2\ntrace\nend\nsetmember\n"
                  "push 2, 0, 2\n" + s + "push \"start\"\ncallmethod\npop\n" + s +
                  "push \"duration\"\ngetmember\ntrace\n"
                  "push 0\n" + s + "push \"getVolume\"\ncallmethod\ntrace\n"
                  "push 0\n" + s + "push \"getPan\"\ncallmethod\ntrace\n"));
    m.ShowFrame();
    // trace(s.position); stop();
    m.Tag(12, ActionAssembler::Assemble(s + "push \"position\"\ngetmember\ntrace\nstop"));
    m.ShowFrame();
    auto p = Play(m);
    // The duration is that of one play, 10 ms, although start asked for two.
    EXPECT_EQ(p->traces, (Lines{"10", "50", "-100"}));
    auto sounds = p->player->Sounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].soundId, 5);
    // 15 ms in: 661 frames, 220 into the second play.
    clock.Advance(15);
    p->player->Advance();
    // position counts within the current play: 220 frames are 4.99 ms, traced as 5.
    EXPECT_EQ(p->traces, (Lines{"10", "50", "-100", "5"}));
    // Half volume, the right channel gone: 2 plays of 441 frames.
    const Samples silent(882, 0);
    // The 30 ms reached by now are longer than both plays, 20 ms, so the whole sound is compared.
    // Pan -100 silences the right side and leaves the left at the half volume of 500.
    EXPECT_EQ(Heard(sounds[0].voice, 15), Held(Samples(882, 500), 1, &silent));
    // onSoundComplete runs from the player's Advance and not when the clock passes the end, so
    // this call is needed before its trace can appear.
    p->player->Advance();
    EXPECT_EQ(p->traces, (Lines{"10", "50", "-100", "5", "done 10"}));
}

// A Sound object loads an MP3 through the player's load handler: onLoad hears whether it
// came, then start plays it; a streaming load starts by itself; a failed load plays nothing.
TEST_F(FlashSound, LoadSoundFetchesAnMp3AndPlaysIt)
{
    const std::vector<uint8_t> mp3 = zvtest::MakeSound(zvtest::SoundKind::Mp3, 500);
    if (mp3.empty()) GTEST_SKIP() << "no MP3 encoder";
    for (bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming" : "event");
        swftest::Movie m;
        m.version = 8;
        // var s = new Sound(); s.onLoad = function (ok) { trace(ok); trace(this.getBytesTotal());
        // if (!streaming) this.start(); }; s.loadSound("声音/铃.mp3", streaming);
        const std::string s = "push \"s\"\ngetvariable\n";
        // loadSound's arguments are pushed in reverse, the streaming flag before the URL. Only the
        // event variant calls start inside onLoad, so in the streaming one any sound must come
        // from the load itself.
        m.Tag(12, ActionAssembler::Assemble(
                      "push \"s\", 0, \"Sound\"\nnewobject\nsetvariable\n" + s +
                      "push \"onLoad\"\nfunction - ok\npush \"ok\"\ngetvariable\ntrace\n"
                      "push 0, \"this\"\ngetvariable\npush \"getBytesTotal\"\ncallmethod\ntrace\n" +
                      (streaming ? "" : "push 0, \"this\"\ngetvariable\npush \"start\"\ncallmethod\npop\n") +
                      "end\nsetmember\n"
                      u8"push " + (streaming ? "true" : "false") + u8", \"声音/铃.mp3\", 2\n" + s +
                      "push \"loadSound\"\ncallmethod\npop\nstop"));
        m.ShowFrame();
        auto p = Play(m);
        // The script asked for the load in frame 0, before there was a handler. The request has to
        // wait for one and is looked for after the next Advance.
        std::vector<std::pair<int, std::string>> asked;
        p->player->SetLoadHandler(
            [&](int id, const std::string& url, bool, const std::string&) { asked.push_back({id, url}); });
        p->player->Advance();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].second, u8"声音/铃.mp3");
        EXPECT_TRUE(p->player->Sounds().empty());
        // The id given to the handler ties the answer to its request. The traces of onLoad are
        // read after the Advance that follows.
        p->player->LoadDone(asked[0].first, true, mp3);
        p->player->Advance();
        EXPECT_EQ(p->traces, (Lines{"true", std::to_string(mp3.size())}));
        auto sounds = p->player->Sounds();
        // Exactly one sound in either mode: neither a missing start nor a second one would pass.
        ASSERT_EQ(sounds.size(), 1u);
        Samples heard = Heard(sounds[0].voice, 1000);
        ASSERT_GE(heard.size(), 20000u * 2);
        // Half a second of 440 Hz past the encoder's delay: about 420 crossings of zero.
        EXPECT_NEAR(Crossings(heard, 2000), 420, 20);
    }
    // Failed and undecodable loads.
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>(), std::vector<uint8_t>{'I', 'D', '3', 0}}) {
        swftest::Movie m;
        m.version = 8;
        // The Sound object lives in register 1 here instead of a variable. Its onLoad calls start
        // whatever it was told, to show that a Sound with nothing loaded plays nothing.
        m.Tag(12, ActionAssembler::Assemble(
                      "push 0, \"Sound\"\nnewobject\nstoreregister 1\npop\n"
                      "push r:1, \"onLoad\"\nfunction - ok\npush \"ok\"\ngetvariable\ntrace\n"
                      "push 0, \"this\"\ngetvariable\npush \"start\"\ncallmethod\npop\nend\nsetmember\n"
                      "push false, \"x.mp3\", 2, r:1, \"loadSound\"\ncallmethod\npop\nstop"));
        m.ShowFrame();
        auto p = Play(m);
        int id = 0;
        p->player->SetLoadHandler([&](int i, const std::string&, bool, const std::string&) { id = i; });
        p->player->Advance();
        // No bytes are reported as a failed load. The four-byte case is reported as a successful
        // one, yet onLoad must still hear false, because the data can't be decoded.
        p->player->LoadDone(id, !bytes.empty(), bytes);
        p->player->Advance();
        EXPECT_EQ(p->traces, Lines{"false"});
        EXPECT_TRUE(p->player->Sounds().empty());
    }
}

// Two Sound objects with different reach: `a` is tied to the clip and `g` to the whole movie. The
// clip's sound passes through both settings, the movie's own sound only through that of `g`.
TEST_F(FlashSound, AClipsSoundTransformMixesWithTheMoviesAndStopsOnlyItsSounds)
{
    swftest::Movie m;
    Samples pairs;
    for (int i = 0; i < 1000; ++i) pairs.push_back(1000), pairs.push_back(2000);
    DefineSound(m, 1, FormatByte(3, 3, true, true), 1000, Le16(pairs));
    DefineSound(m, 2, FormatByte(3, 3, true, true), 1000, Le16(pairs));
    swftest::Movie band;
    StartSound(band, 2);
    band.ShowFrame();
    m.Sprite(3, band);
    m.Place(1, 3, 0, 0, u8"乐队");
    StartSound(m, 1);
    // a = new Sound("乐队"); a.setTransform({ll: 0, lr: 100, rr: 0, rl: 100});
    // g = new Sound(); g.setVolume(50); trace(a.getTransform().lr); trace(a.getVolume());
    m.Tag(12, ActionAssembler::Assemble(
                  u8"push \"a\", \"乐队\", 1, \"Sound\"\nnewobject\nsetvariable\n"
                  "push \"g\", 0, \"Sound\"\nnewobject\nsetvariable\n"
                  "push \"ll\", 0, \"lr\", 100, \"rr\", 0, \"rl\", 100, 4\ninitobject\n"
                  "push 1, \"a\"\ngetvariable\npush \"setTransform\"\ncallmethod\npop\n"
                  "push 50, 1, \"g\"\ngetvariable\npush \"setVolume\"\ncallmethod\npop\n"
                  "push 0, \"a\"\ngetvariable\npush \"getTransform\"\ncallmethod\npush \"lr\"\ngetmember\ntrace\n"
                  "push 0, \"a\"\ngetvariable\npush \"getVolume\"\ncallmethod\ntrace\n"));
    m.ShowFrame();
    // Runs in frame 1, so the mix of frame 0 can be heard before the clip's sound is stopped.
    m.Tag(12, ActionAssembler::Assemble("push 0, \"a\"\ngetvariable\npush \"stop\"\ncallmethod\npop\nstop"));
    m.ShowFrame();
    auto p = Play(m);
    // Setting a transform leaves the volume alone: getVolume still gives 100 even though ll and rr
    // are 0.
    EXPECT_EQ(p->traces, (Lines{"100", "100"}));
    auto sounds = p->player->Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].soundId, 2);
    EXPECT_EQ(sounds[1].soundId, 1);
    // The clip's channels swapped, then the movie's half volume: 10 ms of each.
    const Samples fifty(441, 500), hundred(441, 1000);
    // The pair (1000, 2000) is swapped to (2000, 1000) by the clip and then halved to (1000, 500).
    EXPECT_EQ(Heard(sounds[0].voice, 10), Held(hundred, 1, &fifty));
    // Read without moving the clock again, so both voices are compared over the same 10 ms. This
    // one is only halved, to (500, 1000).
    EXPECT_EQ(sounds[1].voice->Received(), Held(fifty, 1, &hundred));
    // The clip's Sound object stops the clip's sound alone.
    p->player->Advance();
    auto left = p->player->Sounds();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].soundId, 1);
}

// Tag 89 carries a name where tag 15 carries an id, followed by the same sound info. The name is
// resolved through the movie's exports, and the playing sound reports the id found there.
TEST_F(FlashSound, AStartSoundNamingItsSoundByExportNamePlaysIt)
{
    swftest::Movie m;
    DefineSound(m, 7, FormatByte(3, 3, true, false), 4, Le16({1, 2, 3, 4}));
    m.Export(7, u8"声音");
    swftest::Bits b;
    b.Str(u8"声音");
    b.Raw(InfoBytes(Info()));
    m.Tag(89, b.bytes);
    m.ShowFrame();
    auto p = Play(m);
    auto sounds = p->player->Sounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].soundId, 7);
    EXPECT_EQ(Heard(sounds[0].voice, 10), Held({1, 2, 3, 4}, 1));
}

TEST_F(FlashSound, Mp3EventSoundsDecode)
{
    const std::vector<uint8_t> mp3 = zvtest::MakeSound(zvtest::SoundKind::Mp3, 500);
    if (mp3.empty()) GTEST_SKIP() << "no MP3 encoder";
    swftest::Movie m;
    std::vector<uint8_t> data = {0, 0};  // no samples to seek
    data.insert(data.end(), mp3.begin(), mp3.end());
    // The count of 22050 is half a second at 44.1 kHz, the length of the tone. It is the upper
    // bound for what may be heard.
    DefineSound(m, 1, FormatByte(2, 3, true, true), 22050, data);
    StartSound(m, 1);
    m.ShowFrame();
    auto p = Play(m);
    auto sounds = p->player->Sounds();
    ASSERT_EQ(sounds.size(), 1u);
    Samples heard = Heard(sounds[0].voice, 1000);
    // The tone (440 Hz at half volume), at most the samples the tag counts.
    ASSERT_LE(heard.size(), 22050u * 2);
    ASSERT_GE(heard.size(), 20000u * 2);
    // Past the encoder's delay, 440 Hz crosses zero 880 times a second.
    const int crossings = Crossings(heard, 2000);
    int peak = 0;
    // Only the left channel is searched. The cast widens to int before abs, since the magnitude of
    // -32768 doesn't fit in 16 bits.
    for (size_t i = 0; i < heard.size(); i += 2) peak = std::max(peak, std::abs(int(heard[i])));
    // The expected count follows from the length actually decoded, which may differ a little
    // between encoders. A full 22050 frames would give 20050 * 880 / 44100, about 400.
    EXPECT_NEAR(crossings, 880.0 * double(heard.size() / 2 - 2000) / 44100, 6);
    EXPECT_NEAR(peak, 16384, 1500);
}

TEST_F(FlashSound, AnMp3StreamWrittenByFfmpegPlaysInStep)
{
    // mkdtemp writes the directory's name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/zvflashsoundXXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string path = std::string(pattern) + u8"/有声影片.swf";
    // A second of 440 Hz at 22 kHz beside ten frames of video.
    if (!swftest::MakeTestPatternSwf(path, 160, 120, 10, "-c:v flv1", true)) {
        // A failed run may have left a partial file, and rmdir removes only an empty directory, so
        // the file goes first.
        std::remove(path.c_str());
        rmdir(pattern);
        GTEST_SKIP() << "no ffmpeg";
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    std::vector<uint8_t> bytes;
    // c is an int so that a data byte of 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    // Everything is in memory by now. Removing the file before the movie is read leaves nothing
    // behind if a later assertion ends the test.
    std::remove(path.c_str());
    rmdir(pattern);
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(movie) << error;
    ASSERT_TRUE(movie->main.stream);
    EXPECT_EQ(movie->main.stream->format.codec, flash::SoundFormat::Mp3);
    flash::Player player(movie);
    // The ticks reach frame 9, the last of ten. Without looping the timeline can't go back to the
    // start and begin the stream again.
    player.SetLoop(false);
    auto stream = StreamVoice(player);
    ASSERT_TRUE(stream);
    // Drawing slow from the start: each tick 300 ms.
    std::vector<int> frames;
    for (int i = 0; i < 3; ++i) {
        clock.Advance(300);
        player.Advance();
        frames.push_back(player.CurrentFrame());
    }
    // At 10 frames a second each 300 ms tick is worth three frames, so two are passed over every
    // time to stay with the sound.
    EXPECT_EQ(frames, (std::vector<int>{3, 6, 9}));
    // Brings the total to 1200 ms, enough for the whole second of sound.
    Samples heard = Heard(stream, 300);
    ASSERT_GE(heard.size(), 40000u * 2);
    EXPECT_NEAR(Crossings(heard, 2000), 880.0 * double(heard.size() / 2 - 2000) / 44100, 8);
}

// Nellymoser made by libavcodec's encoder: a 500 Hz tone at 8 kHz.
std::vector<uint8_t> Nellymoser(int packets)
{
    // Stays empty when the encoder is missing or won't open, which the caller takes as a reason to
    // skip.
    std::vector<uint8_t> out;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_NELLYMOSER);
    if (!codec) return out;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = 8000;
    ctx->sample_fmt = AV_SAMPLE_FMT_FLT;
    av_channel_layout_default(&ctx->ch_layout, 1);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
        int n = 0;
        // Encodes two frames more than asked for, so that the encoder's delay can't leave the
        // result short, then makes one last round to drain it. The surplus is cut off at the end.
        for (int k = 0; k <= packets + 2; ++k) {
            bool last = k == packets + 2;
            if (!last) {
                frame->nb_samples = ctx->frame_size;
                frame->format = ctx->sample_fmt;
                av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
                // Each round needs a new buffer, because the unref after sending gives up the old
                // one.
                av_frame_get_buffer(frame, 0);
                float* s = reinterpret_cast<float*>(frame->data[0]);
                // n runs on across frames, so the sine has no jump in phase where one packet meets
                // the next.
                for (int i = 0; i < frame->nb_samples; ++i, ++n) s[i] = 0.5f * std::sin(2 * M_PI * 500 * n / 8000.0);
                // n has already moved past this frame, so taking its length off gives the index of
                // its first sample.
                frame->pts = n - frame->nb_samples;
            }
            // A null frame tells the encoder that no more input is coming, and the receive loop
            // then collects what it still holds.
            if (avcodec_send_frame(ctx, last ? nullptr : frame) < 0) break;
            av_frame_unref(frame);
            while (avcodec_receive_packet(ctx, packet) == 0) {
                out.insert(out.end(), packet->data, packet->data + packet->size);
                av_packet_unref(packet);
            }
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    // One packet is 64 bytes for 256 samples, so 16 packets hold the 4096 samples that the test
    // declares.
    if (out.size() > size_t(packets) * 64) out.resize(size_t(packets) * 64);
    return out;
}

TEST_F(FlashSound, NellymoserAt8kHzDecodes)
{
    const std::vector<uint8_t> nelly = Nellymoser(16);  // 4096 samples, 512 ms
    if (nelly.size() != 16 * 64) GTEST_SKIP() << "no Nellymoser encoder";
    swftest::Movie m;
    DefineSound(m, 1, FormatByte(5, 0, true, false), 4096, nelly);
    StartSound(m, 1);
    m.ShowFrame();
    auto p = Play(m);
    auto sounds = p->player->Sounds();
    ASSERT_EQ(sounds.size(), 1u);
    // 4096 samples at 8 kHz last 512 ms, well within this second.
    Samples heard = Heard(sounds[0].voice, 1000);
    // 4096 samples at 8 kHz held over 44.1 kHz frames.
    ASSERT_EQ(heard.size(), 22580u * 2);
    // After the codec's first packet: 500 Hz crosses zero 1000 times a second. (The
    // encoder's level is not the decoder's: the tone is checked by its pitch.)
    const int crossings = Crossings(heard, 2000);
    // About 466 crossings in the 20580 frames counted. The first 2000 frames, some 45 ms, cover
    // the codec's start.
    EXPECT_NEAR(crossings, (22580 - 2000) * 1000 / 44100, 20);
}

// Puts each kind of broken or unsupported sound tag into one frame. The movie must still be read,
// each fault counted under its own heading, and nothing played.
TEST_F(FlashSound, DamagedSoundTagsAreSkipped)
{
    swftest::Movie m;
    // Only the id and the format byte are there, with no sample count after them.
    m.Tag(14, {1, 0, 0x3E});  // cut in its sample count
    m.Tag(15, {9});           // cut in its id
    StartSound(m, 2);         // a sound never defined
    m.Tag(19, {1, 2, 3});     // a block without its stream
    swftest::Bits head;
    head.U8(0), head.U8(FormatByte(11, 3, true, false)), head.U16(100);
    m.Tag(18, head.bytes);  // Speex: not decoded here
    // This block does have a head before it, though one that can't be decoded. It isn't counted as
    // a block without its stream, so that count stays at 1.
    m.Tag(19, {1, 2, 3});
    m.ShowFrame();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(movie) << error;
    // The two are the tags cut short. The start of undefined sound 2 is whole in itself and isn't
    // counted here.
    EXPECT_EQ(movie->skipped["damaged sounds"], 2);
    EXPECT_EQ(movie->skipped["sound blocks without their stream"], 1);
    EXPECT_EQ(movie->skipped["sound of other codecs"], 1);
    flash::Player player(movie);
    EXPECT_TRUE(player.Sounds().empty());
    player.Advance();
    EXPECT_TRUE(player.Sounds().empty());
}

}  // namespace test_platform_flash_sound
