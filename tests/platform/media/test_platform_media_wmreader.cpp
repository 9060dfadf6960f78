// The Windows Media synchronous reader: streams of the profile with their media types,
// each stream's compressed samples in order with their times, ranges, and damaged or cut
// data refused when opened.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/com/ccomptr.h"
#include "platform/media/wmsdk.h"
#include "platform/storage/memstream.h"
#include "tests/platform/media/media_fixture.h"

namespace test_platform_media_wmreader {

// One sample as GetNextSample hands it over. Times count 100 ns units, so 10000 of them are a
// millisecond.
struct Read {
    std::vector<uint8_t> bytes;
    QWORD time = 0;
    QWORD duration = 0;
    DWORD flags = 0;
};

// Returns the reader even when OpenStream fails, so that a test can look at what a reader holds
// after a refusal. The result of OpenStream goes to the caller, not into an expectation here,
// because some tests want it to fail.
CComPtr<IWMSyncReader> Open(const std::vector<uint8_t>& bytes, HRESULT* result = nullptr)
{
    CComPtr<IWMSyncReader> reader;
    EXPECT_EQ(WMCreateSyncReader(nullptr, 0, &reader), S_OK);
    CComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
    const HRESULT hr = reader->OpenStream(stream);
    if (result) *result = hr;
    return reader;
}

// The stream's samples up to its end.
std::vector<Read> ReadAll(IWMSyncReader* reader, WORD number)
{
    // Reads on from where the reader stands, without rewinding. The stream must have been switched
    // to compressed samples with SetReadStreamSamples first, or GetNextSample answers E_NOTIMPL.
    std::vector<Read> out;
    for (;;) {
        // Declared inside the loop, so each round starts with an empty pointer and the buffer of
        // the round before is released.
        CComPtr<INSSBuffer> buffer;
        Read r;
        WORD from = 0;
        const HRESULT hr = reader->GetNextSample(number, &buffer, &r.time, &r.duration, &r.flags, nullptr, &from);
        if (hr == NS_E_NO_MORE_SAMPLES) break;
        EXPECT_EQ(hr, S_OK);
        // An unexpected error fails the test and also ends the loop, since a call that kept
        // failing would never reach the end of the samples.
        if (hr != S_OK) break;
        EXPECT_EQ(from, number);
        BYTE* data = nullptr;
        DWORD length = 0;
        buffer->GetBufferAndLength(&data, &length);
        // The bytes are copied out because the buffer is let go at the end of this round.
        r.bytes.assign(data, data + length);
        out.push_back(std::move(r));
    }
    return out;
}

// One stream of a profile. The record holds both the media type and the format block that its
// pbFormat points to, so a StreamSeen may be moved but a copy's pbFormat would still point into
// the original's bytes.
struct StreamSeen {
    WORD number;
    GUID type;
    std::vector<uint8_t> record;  // WM_MEDIA_TYPE and its format block
    // A view into the record, good only while this object lives and the record is not resized.
    const WM_MEDIA_TYPE& Type() const { return *reinterpret_cast<const WM_MEDIA_TYPE*>(record.data()); }
};

// Collects number, type and media type of each stream. The media type is asked for three times:
// with no buffer to learn the size, with a size one byte short, which must fail and report the
// full size again, and then with the true size.
std::vector<StreamSeen> Profile(IWMSyncReader* reader)
{
    std::vector<StreamSeen> out;
    CComPtr<IWMProfile> profile;
    EXPECT_EQ(reader->QueryInterface(IID_IWMProfile, reinterpret_cast<void**>(&profile)), S_OK);
    DWORD count = 0;
    EXPECT_EQ(profile->GetStreamCount(&count), S_OK);
    for (DWORD i = 0; i < count; ++i) {
        CComPtr<IWMStreamConfig> config;
        EXPECT_EQ(profile->GetStream(i, &config), S_OK);
        StreamSeen s{};
        config->GetStreamNumber(&s.number);
        config->GetStreamType(&s.type);
        CComPtr<IWMMediaProps> props;
        EXPECT_EQ(config->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props)), S_OK);
        DWORD size = 0;
        EXPECT_EQ(props->GetMediaType(nullptr, &size), S_OK);
        DWORD small = size - 1;
        // Grown by one extra WM_MEDIA_TYPE, so Type() can read a whole structure whatever size was
        // reported; the record's size is therefore larger than the media type's. It is sized
        // before the call that fills it, as a later resize could move the bytes away from
        // pbFormat.
        s.record.resize(size + sizeof(WM_MEDIA_TYPE));
        EXPECT_NE(props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(s.record.data()), &small), S_OK);
        EXPECT_EQ(small, size);
        EXPECT_EQ(props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(s.record.data()), &size), S_OK);
        out.push_back(std::move(s));
    }
    return out;
}

uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened before its shift, because a byte of 0x80 or more moved up by 24 bits
// does not fit in an int.
uint32_t Le32(const BYTE* p) { return uint32_t{p[0]} | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

TEST(WmReader, ProfileTypesAndEachStreamsSamplesInOrder)
{
    const auto movie = zvtest::MakeMovie(zvtest::MovieKind::Wmv, 10, true);
    ASSERT_FALSE(movie.empty());
    HRESULT hr = E_FAIL;
    CComPtr<IWMSyncReader> reader = Open(movie, &hr);
    ASSERT_EQ(hr, S_OK);
    const std::vector<StreamSeen> streams = Profile(reader);
    ASSERT_EQ(streams.size(), 2u);
    // The streams are told apart by type, since their order in the profile is not taken for
    // granted. If one kind is absent, one of the two type assertions below fails.
    const StreamSeen& video = streams[0].type == WMMEDIATYPE_Video ? streams[0] : streams[1];
    const StreamSeen& audio = streams[0].type == WMMEDIATYPE_Audio ? streams[0] : streams[1];
    ASSERT_EQ(video.type, WMMEDIATYPE_Video);
    ASSERT_EQ(audio.type, WMMEDIATYPE_Audio);
    EXPECT_NE(video.number, audio.number);

    // Audio: a wave format record of Windows Media Audio 2, 44100 Hz stereo.
    const WM_MEDIA_TYPE& a = audio.Type();
    EXPECT_EQ(a.majortype, WMMEDIATYPE_Audio);
    EXPECT_EQ(a.subtype.Data1, 0x161u);
    EXPECT_EQ(a.formattype, WMFORMAT_WaveFormatEx);
    ASSERT_GE(a.cbFormat, 18u);
    // The format block lies directly behind the structure, in the same record.
    EXPECT_EQ(a.pbFormat, reinterpret_cast<const BYTE*>(&a + 1));
    EXPECT_EQ(Le16(a.pbFormat), 0x161);
    EXPECT_EQ(Le16(a.pbFormat + 2), 2);
    EXPECT_EQ(Le32(a.pbFormat + 4), 44100u);
    // A wave format is 18 bytes, and the count of extra codec bytes that follow stands at offset
    // 16.
    EXPECT_EQ(a.cbFormat, 18u + Le16(a.pbFormat + 16));
    // Video: WMV2 pictures of 64 by 48 behind the rectangles and rates.
    const WM_MEDIA_TYPE& v = video.Type();
    EXPECT_EQ(v.subtype.Data1, 0x32564D57u);  // "WMV2"
    EXPECT_EQ(v.formattype, WMFORMAT_VideoInfo);
    // 88 is 48 bytes of rectangles, rates and frame time plus a 40 byte bitmap header. Width and
    // height stand 4 and 8 bytes into that header.
    ASSERT_GE(v.cbFormat, 88u);
    EXPECT_EQ(Le32(v.pbFormat + 48 + 4), 64u);
    EXPECT_EQ(Le32(v.pbFormat + 48 + 8), 48u);

    for (const StreamSeen& s : streams) EXPECT_EQ(reader->SetReadStreamSamples(s.number, TRUE), S_OK);
    // The sound is read to its end before any picture, although both share one file: each stream
    // keeps its own position, so this must not use up pictures.
    const std::vector<Read> sound = ReadAll(reader, audio.number);
    const std::vector<Read> frames = ReadAll(reader, video.number);
    ASSERT_EQ(frames.size(), 10u);
    // Pictures are 40 ms apart: picture 3 stands at 1200000 units, which is 120 ms.
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].time, i * 400000) << i;
    EXPECT_TRUE(frames[0].flags & WM_SF_CLEANPOINT);
    ASSERT_GT(sound.size(), 2u);
    DWORD largest = 0;
    EXPECT_EQ(reader->GetMaxStreamSampleSize(audio.number, &largest), S_OK);
    QWORD last = 0, covered = 0;
    size_t biggest = 0;
    for (const Read& r : sound) {
        EXPECT_GE(r.time, last);
        last = r.time;
        covered = r.time + r.duration;
        biggest = std::max(biggest, r.bytes.size());
    }
    EXPECT_EQ(sound[0].time, 0u);
    EXPECT_EQ(largest, biggest);
    // Compressed sound comes in whole blocks, so the time covered may differ from the tone's
    // length, here by up to 100 ms.
    EXPECT_NEAR(static_cast<double>(covered), 400 * 10000.0, 100 * 10000.0);  // 400 ms of tone
    // At the end it stays there; a range starts over from its clean point.
    CComPtr<INSSBuffer> none;
    QWORD t = 0, d = 0;
    DWORD f = 0;
    EXPECT_EQ(reader->GetNextSample(audio.number, &none, &t, &d, &f, nullptr, nullptr), NS_E_NO_MORE_SAMPLES);
    // The ranges below index up to sample 5.
    ASSERT_GT(sound.size(), 6u);
    // A duration of 0 means up to the end. The start lies just inside sample 5, which is still
    // delivered whole, so only samples 0 to 4 drop out: of 20 samples, 15 would remain.
    EXPECT_EQ(reader->SetRange(sound[5].time + 1, 0), S_OK);
    EXPECT_EQ(ReadAll(reader, audio.number).size(), sound.size() - 5);
    // The range ends exactly where sample 5 starts, and that sample is left out: samples 2, 3 and
    // 4 remain.
    EXPECT_EQ(reader->SetRange(sound[2].time, static_cast<LONGLONG>(sound[5].time - sound[2].time)), S_OK);
    const std::vector<Read> middle = ReadAll(reader, audio.number);
    ASSERT_EQ(middle.size(), 3u);
    EXPECT_EQ(middle[0].bytes, sound[2].bytes);
    // Pictures start over from the key frame at or before the time.
    size_t key = 6;
    while (key > 0 && !(frames[key].flags & WM_SF_CLEANPOINT)) --key;
    // The loop above walked back from picture 6 to its key frame. With the key frame at 0 all 10
    // pictures come again, with one at 6 only the last 4.
    EXPECT_EQ(reader->SetRange(frames[6].time, 0), S_OK);
    EXPECT_EQ(ReadAll(reader, video.number).size(), frames.size() - key);
    // Stream 0: both streams merged by time.
    EXPECT_EQ(reader->SetRange(0, 0), S_OK);
    // The loop stops at any result but S_OK; a failure halfway would show as a count below the sum
    // of both streams.
    size_t merged = 0;
    QWORD previous = 0;
    for (;; ++merged) {
        CComPtr<INSSBuffer> buffer;
        if (reader->GetNextSample(0, &buffer, &t, &d, &f, nullptr, nullptr) != S_OK) break;
        EXPECT_GE(t, previous);
        previous = t;
    }
    EXPECT_EQ(merged, sound.size() + frames.size());
}

TEST(WmReader, RequestsOutsideTheStreamsAreRefused)
{
    const auto tone = zvtest::MakeSound(zvtest::SoundKind::Wma, 300);
    ASSERT_FALSE(tone.empty());
    CComPtr<IWMSyncReader> reader;
    ASSERT_EQ(WMCreateSyncReader(nullptr, 0, &reader), S_OK);
    CComPtr<INSSBuffer> buffer;
    QWORD t = 0, d = 0;
    DWORD f = 0, size = 0;
    // A fresh reader, before any OpenStream.
    EXPECT_EQ(reader->GetNextSample(1, &buffer, &t, &d, &f, nullptr, nullptr), E_UNEXPECTED);  // not open
    HRESULT hr = E_FAIL;
    reader = Open(tone, &hr);
    ASSERT_EQ(hr, S_OK);
    const WORD number = Profile(reader).at(0).number;
    // A newly opened stream is set to decoded samples, which this reader does not offer;
    // compressed ones have to be asked for.
    EXPECT_EQ(reader->GetNextSample(number, &buffer, &t, &d, &f, nullptr, nullptr), E_NOTIMPL);  // decoded
    EXPECT_EQ(reader->SetReadStreamSamples(number + 1, TRUE), E_INVALIDARG);
    EXPECT_EQ(reader->GetMaxStreamSampleSize(number + 1, &size), E_INVALIDARG);
    EXPECT_EQ(reader->SetReadStreamSamples(number, TRUE), S_OK);
    EXPECT_EQ(reader->GetNextSample(number + 1, &buffer, &t, &d, &f, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(reader->GetNextSample(number, nullptr, &t, &d, &f, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(reader->SetRange(0, -1), E_INVALIDARG);
    CComPtr<IStream> again;
    again.Attach(SHCreateMemStream(tone.data(), static_cast<UINT>(tone.size())));
    // The refused stream object is used again below, where it opens once the reader is closed.
    EXPECT_EQ(reader->OpenStream(again), E_UNEXPECTED);  // one stream at a time
    EXPECT_EQ(reader->Close(), S_OK);
    EXPECT_EQ(reader->GetNextSample(number, &buffer, &t, &d, &f, nullptr, nullptr), E_UNEXPECTED);
    EXPECT_EQ(reader->OpenStream(again), S_OK);
    EXPECT_EQ(reader->SetReadStreamSamples(number, TRUE), S_OK);
    EXPECT_FALSE(ReadAll(reader, number).empty());
}

TEST(WmReader, DamagedOrCutDataIsRefused)
{
    const auto tone = zvtest::MakeSound(zvtest::SoundKind::Wma, 300);
    // The edits and cuts below reach into the first bytes of the file, which must be there.
    ASSERT_GT(tone.size(), 400u);
    std::vector<uint8_t> headerSize = tone;  // a header larger than the file
    // The header's size is a little-endian 64-bit number at offset 16, so byte 20 is its fifth:
    // 0x7F there adds 127 times 4 GB.
    headerSize[20] = 0x7F;
    std::vector<uint8_t> streamSize = tone;  // the first object's size past the header
    // Behind the 30 byte header come the first object's 16 byte id and then its size, whose sixth
    // byte is changed.
    streamSize[30 + 16 + 5] = 0x7F;
    std::vector<uint8_t> noise(tone.size());
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 37 + 11);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"the header's first bytes", std::vector<uint8_t>(tone.begin(), tone.begin() + 40)},
        {"cut in the middle", std::vector<uint8_t>(tone.begin(), tone.begin() + tone.size() / 2)},
        {"header size beyond the data", headerSize},
        {"object size beyond the header", streamSize},
        {"no ASF data", noise},
        {"a wave file", zvtest::MakeSound(zvtest::SoundKind::Wav, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as success, so a result that was never written would fail the check.
        HRESULT hr = S_OK;
        CComPtr<IWMSyncReader> reader = Open(c.bytes, &hr);
        EXPECT_TRUE(FAILED(hr));
        DWORD count = 0;
        CComPtr<IWMProfile> profile;
        reader->QueryInterface(IID_IWMProfile, reinterpret_cast<void**>(&profile));
        // After a refused open the reader still hands out its profile interface, but it answers as
        // if nothing were open.
        EXPECT_EQ(profile->GetStreamCount(&count), E_UNEXPECTED);
    }
}

// A hand-made ASF file: one stream of 8-bit mono PCM (number 1) in packets of 64 bytes.
// Each piece of a packet is a payload carrying bytes of a media object from an offset,
// with the object's size as its replicated data claims it; byte i of object k is k * 31 + i.
struct Piece {
    uint8_t object;
    uint32_t offset;
    // The size of the whole object, repeated in each of its fragments, while length counts the
    // bytes this one carries. In a sound file the lengths of an object's fragments add up to the
    // claimed size.
    uint32_t claimed;
    uint32_t length;
};
constexpr uint32_t kPacket = 64;

struct AsfShape {
    std::vector<std::vector<Piece>> packets;
    bool chained = false;                   // the packets counted as 0, a second file behind
    uint32_t largestPacket = kPacket;       // the file properties' maximum packet size
};

// Writes the low bytes of v, lowest first: 2 in 4 bytes gives 02 00 00 00. A shift by 64 bits or
// more is undefined, hence the test for the eighth byte, which lets long zero fields be written in
// one call.
void Put(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    // Bytes past the eighth are zero.
    for (int i = 0; i < bytes; ++i) out.push_back(i < 8 ? static_cast<uint8_t>(v >> (8 * i)) : 0);
}
void Put(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

// Builds the file front to back: a header of 230 bytes, then the data object with the packets.
// Sizes are written as constants ahead of the content they cover, so a field added or widened
// needs its object's size changed too.
std::vector<uint8_t> MakeAsf(const AsfShape& shape)
{
    // The header and data objects' ids differ only in their first six bytes and share these ten.
    const std::initializer_list<uint8_t> objectTail = {0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    std::vector<uint8_t> file, data;
    Put(file, {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66});  // header object
    Put(file, objectTail);
    // The header itself, the file properties and the stream properties; the two parts repeat their
    // own sizes, 104 and 96, below.
    Put(file, 30 + 104 + 96, 8);
    Put(file, 2, 4);
    Put(file, {0x01, 0x02});
    Put(file, {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
    Put(file, 104, 8);
    Put(file, 0, 16 + 8 + 8);  // file id, size, creation time
    Put(file, shape.packets.size(), 8);
    Put(file, 10000000, 8);  // play and send durations
    Put(file, 10000000, 8);
    Put(file, 0, 8);  // preroll
    Put(file, 2, 4);  // seekable
    Put(file, kPacket, 4);
    Put(file, shape.largestPacket, 4);
    Put(file, 64000, 4);
    Put(file, {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11, 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
    Put(file, 96, 8);
    Put(file, {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B});
    Put(file, {0x00, 0x57, 0xFB, 0x20, 0x55, 0x5B, 0xCF, 0x11, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B});
    Put(file, 0, 8);   // time offset
    // Must match the bytes of the wave format written below: 2 + 2 + 4 + 4 + 2 + 2 + 2.
    Put(file, 18, 4);  // wave format
    Put(file, 0, 4);
    Put(file, 1, 2);  // stream 1
    Put(file, 0, 4);
    Put(file, 1, 2);  // PCM, mono, 8000 Hz, 8 bits
    Put(file, 1, 2);
    Put(file, 8000, 4);
    Put(file, 8000, 4);
    Put(file, 1, 2);
    Put(file, 8, 2);
    Put(file, 0, 2);
    for (size_t n = 0; n < shape.packets.size(); ++n) {
        const std::vector<Piece>& pieces = shape.packets[n];
        std::vector<uint8_t> packet;
        const bool several = pieces.size() > 1;
        // The lowest bit of the first byte is set when the packet has several payloads, which
        // changes the layout below. The padding length is 0 for now, as it is known only once the
        // payloads are written.
        Put(packet, {static_cast<uint8_t>(several ? 0x09 : 0x08), 0x5D, 0x00});  // padding length at [2]
        Put(packet, n * 100, 4);
        Put(packet, 100, 2);
        if (several) Put(packet, 0x80 | pieces.size(), 1);  // lengths of two bytes
        for (const Piece& piece : pieces) {
            Put(packet, {0x81, piece.object});
            Put(packet, piece.offset, 4);
            // Length of the replicated data: the claimed size and the object's time in
            // milliseconds, 4 bytes each.
            Put(packet, 8, 1);
            Put(packet, piece.claimed, 4);
            Put(packet, piece.object * 100, 4);
            // A lone payload has no length field: it runs up to the padding, so the padding length
            // decides its size.
            if (several) Put(packet, piece.length, 2);
            for (uint32_t i = 0; i < piece.length; ++i) Put(packet, piece.object * 31 + piece.offset + i, 1);
        }
        // Must hold for the subtraction below. A lone payload has 24 bytes of headers in front of
        // it, so 40 bytes fill a packet exactly and leave a padding of 0.
        EXPECT_LE(packet.size(), kPacket);
        // Set before the resize, after which the difference would be 0. Pieces of 6 and 10 bytes
        // make a packet of 60 and a padding of 4.
        packet[2] = static_cast<uint8_t>(kPacket - packet.size());
        packet.resize(kPacket, 0);
        data.insert(data.end(), packet.begin(), packet.end());
    }
    Put(file, {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66});  // data object
    Put(file, objectTail);
    // 50 is the data object's own head: id 16, size 8, file id 16, packet count 8 and 2 closing
    // bytes.
    Put(file, 50 + data.size(), 8);
    Put(file, 0, 16);
    Put(file, shape.chained ? 0 : shape.packets.size(), 8);
    Put(file, {0x01, 0x01});
    file.insert(file.end(), data.begin(), data.end());
    if (shape.chained) {
        // Copied first, because a vector cannot insert a range of itself.
        const std::vector<uint8_t> first = file;
        file.insert(file.end(), first.begin(), first.end());
    }
    return file;
}

TEST(WmReader, MediaObjectsAreReadWholeFromTheirFragments)
{
    // Object 0 in two fragments, object 1 whole, and object 2 in two fragments of a
    // packet of several payloads.
    const AsfShape shape{{{{0, 0, 60, 40}}, {{0, 40, 60, 20}}, {{1, 0, 40, 40}}, {{2, 0, 16, 6}, {2, 6, 16, 10}}}};
    HRESULT hr = E_FAIL;
    CComPtr<IWMSyncReader> reader = Open(MakeAsf(shape), &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(reader->SetReadStreamSamples(1, TRUE), S_OK);
    const std::vector<Read> samples = ReadAll(reader, 1);
    ASSERT_EQ(samples.size(), 3u);
    const size_t sizes[] = {60, 40, 16};
    for (uint8_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        std::vector<uint8_t> object(sizes[k]);
        for (size_t i = 0; i < object.size(); ++i) object[i] = static_cast<uint8_t>(k * 31 + i);
        EXPECT_EQ(samples[k].bytes, object);
        // The packets give times in milliseconds, the reader in 100 ns units: object 2 at 200 ms
        // reads as 2000000.
        EXPECT_EQ(samples[k].time, k * 100 * 10000u);
    }
}

// The demultiplexer allocates a media object whole when its first fragment comes, at the
// size the fragment claims: a file whose objects cannot fit in its packets is refused
// before it gets there.
TEST(WmReader, MediaObjectsLargerThanThePacketsAreRefused)
{
    // Eight packets of 64 bytes, each starting an object that claims 512, as much as all the
    // packets hold: every claim fits alone, but together they ask for 4096.
    std::vector<std::vector<Piece>> eachClaimsAll;
    for (uint8_t k = 0; k < 8; ++k) eachClaimsAll.push_back({{k, 0, 8 * kPacket, 40}});
    // The first four shapes claim too much. The last two carry an honest 40 byte object and are
    // refused for their layout, since the packets' total size cannot be relied on there.
    const struct {
        const char* what;
        AsfShape shape;
    } cases[] = {
        {"an object claiming 4,177,526,863 bytes", {{{{0, 0, 0xF900004Fu, 40}}}}},
        {"the second payload of a packet claiming 4 GB", {{{{0, 0, 10, 10}, {1, 0, 0xFFFFFFF0u, 10}}}}},
        {"an object one byte larger than all the packets", {{{{0, 0, 2 * kPacket + 1, 40}}, {{0, 40, 2 * kPacket + 1, 40}}}}},
        {"objects that each fit but not together", {eachClaimsAll}},
        {"packets of more than one size", {{{{0, 0, 40, 40}}}, false, 2 * kPacket}},
        {"a second file behind the packets", {{{{0, 0, 40, 40}}}, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HRESULT hr = S_OK;
        CComPtr<IWMSyncReader> reader = Open(MakeAsf(c.shape), &hr);
        // The exact code matters: it shows that the size check refused the file, not some later
        // failure to parse it.
        EXPECT_EQ(hr, WM_E_INVALID_SIZES);
        DWORD count = 0;
        CComPtr<IWMProfile> profile;
        reader->QueryInterface(IID_IWMProfile, reinterpret_cast<void**>(&profile));
        EXPECT_EQ(profile->GetStreamCount(&count), E_UNEXPECTED);
    }
}

}  // namespace test_platform_media_wmreader
