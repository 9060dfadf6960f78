// The own Windows Media source filter: its pins and the media types they offer, samples
// delivered in order with their times by each pin's worker thread, stopping and
// restarting, ranges, the end of the stream, damaged data refused; and the DirectShow
// player and the sound object playing Windows Media material from a library through it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "docmodel/MaterialMoniker.h"
#include "objects/general/sound/AsfSourceFilter.h"
#include "objects/general/sound/DSAudio.h"
#include "objects/general/sound/ZVDPlayMSound.h"
#include "objects/general/sound/ZVDSound.h"
#include "platform/com/ccomptr.h"
#include "platform/com/comobject.h"
#include "platform/storage/memstream.h"
#include "player/Geometry.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/platform/media/media_fixture.h"
#include "tests/player/playmobject_fixture.h"
#include "tests/platform/net/net_test_util.h"

namespace test_objects_general_sound_asf {

using zvtest::SoundKind;

// One sample as the tests compare it: payload, time span and sync flag. Both times start at -1, so
// a sample that carries no time does not pass for one that starts at 0.
struct Delivered {
    std::vector<uint8_t> bytes;
    REFERENCE_TIME start = -1;
    REFERENCE_TIME end = -1;
    bool sync = false;
    bool operator==(const Delivered& o) const
    {
        return bytes == o.bytes && start == o.start && end == o.end && sync == o.sync;
    }
};

// An input pin that records what a source pin delivers; from refuseAt on it takes no more.
class RecordingPin : public ComObject2<IPin, IMemInputPin> {
public:
    HRESULT Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    HRESULT ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override
    {
        if (!pConnector || !pmt) return E_POINTER;
        // Accepts whatever type the connector proposes, so the type a connection ends with is the
        // source pin's own choice; the test compares the two afterwards.
        type = *pmt;
        return S_OK;
    }
    HRESULT Disconnect() override { return S_OK; }
    HRESULT ConnectedTo(IPin** ppPin) override
    {
        *ppPin = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) override { return CopyMediaType(pmt, &type); }
    HRESULT QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    HRESULT EndOfStream() override
    {
        // Runs on the source's worker thread while the test may be waiting in WaitFor, so the
        // count changes under the lock before the waiter is woken.
        std::lock_guard<std::mutex> hold(lock);
        ++ends;
        changed.notify_all();
        return S_OK;
    }
    HRESULT GetAllocator(IMemAllocator** ppAllocator) override
    {
        *ppAllocator = nullptr;
        // The sink offers no allocator, so the source pin has to supply one and announce it
        // through NotifyAllocator, where its buffer count and size are noted.
        return VFW_E_NO_ALLOCATOR;
    }
    HRESULT NotifyAllocator(IMemAllocator* pAllocator, BOOL) override
    {
        // Zeroed first: if GetProperties fills in nothing, the sink records 0 buffers and the
        // test's check for 1 fails.
        ALLOCATOR_PROPERTIES props{};
        pAllocator->GetProperties(&props);
        buffers = props.cBuffers;
        bufferSize = props.cbBuffer;
        return S_OK;
    }
    HRESULT Receive(IMediaSample* pSample) override
    {
        BYTE* data = nullptr;
        pSample->GetPointer(&data);
        Delivered d;
        // The bytes are copied out here because the sample goes back to its allocator after the
        // call, and with a single buffer the next sample uses the same memory.
        d.bytes.assign(data, data + pSample->GetActualDataLength());
        pSample->GetTime(&d.start, &d.end);
        // IsSyncPoint answers S_FALSE for no, which is a success code too, so SUCCEEDED would
        // count every sample as a sync point.
        d.sync = pSample->IsSyncPoint() == S_OK;
        std::lock_guard<std::mutex> hold(lock);
        got.push_back(std::move(d));
        changed.notify_all();
        // The size is tested after the push, so the refused sample is recorded as well: with
        // refuseAt 3 the third sample is kept and answered with S_FALSE, which tells the source to
        // stop sending.
        return got.size() >= refuseAt ? S_FALSE : S_OK;
    }

    // Waits (without a time of its own: the worker thread always gets there) for the
    // samples or the end.
    bool WaitFor(size_t samples, int endsWanted)
    {
        std::unique_lock<std::mutex> hold(lock);
        // The 60 seconds only bound a failing run. Both counts are totals, not increments: a
        // second wait must name the sum so far, and since ends is never reset, later waits ask for
        // 2 and then 3.
        return changed.wait_for(hold, std::chrono::seconds(60),
                                [&] { return got.size() >= samples && ends >= endsWanted; });
    }

    CMediaType type;
    long buffers = 0;
    long bufferSize = 0;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Delivered> got;
    // The default is never reached, so a fresh sink takes everything. The test changes it only
    // while the filter is stopped, because Receive reads it on the worker thread.
    size_t refuseAt = SIZE_MAX;
    int ends = 0;
};

// An allocator that notes what a pin asks for and grants shortBy bytes less for each buffer; with
// 0 it grants the request exactly. It holds no memory, so it serves DecideBufferSize and cannot
// carry a stream.
class SizedAllocator : public ComObject<IMemAllocator> {
public:
    explicit SizedAllocator(long shortBy) : shortBy_(shortBy) {}
    HRESULT SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override
    {
        asked = *pRequest;
        *pActual = *pRequest;
        // A request for 1000 bytes with shortBy 1 is answered with 999, while the call itself
        // still succeeds; the pin has to compare the sizes to notice.
        pActual->cbBuffer -= shortBy_;
        return S_OK;
    }
    HRESULT GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    HRESULT Commit() override { return S_OK; }
    HRESULT Decommit() override { return S_OK; }
    HRESULT GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_NOTIMPL; }
    ALLOCATOR_PROPERTIES asked{};

private:
    long shortBy_;
};

IStream* StreamOf(const std::vector<uint8_t>& bytes)
{
    return SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
}

// A filter loaded with the bytes; held by the caller.
CComPtr<CAsfSourceFilter> Loaded(const std::vector<uint8_t>& bytes, HRESULT* result = nullptr)
{
    CComPtr<CAsfSourceFilter> filter;
    // Attach takes over the reference the new object starts with; a plain assignment would add
    // another and the filter would outlive its last holder.
    filter.Attach(new CAsfSourceFilter);
    const HRESULT hr = filter->Load(StreamOf(bytes));
    // The filter is returned even when loading failed, so that a test can look at the state a
    // failed load leaves behind.
    if (result) *result = hr;
    return filter;
}

// What the reader itself gives for the stream: the samples a pin must deliver.
std::vector<Delivered> Expected(const std::vector<uint8_t>& bytes, WORD number)
{
    // Stays empty when the stream cannot be opened, so a caller that relies on the contents checks
    // the size first.
    std::vector<Delivered> out;
    CComPtr<IWMSyncReader> reader;
    WMCreateSyncReader(nullptr, 0, &reader);
    CComPtr<IStream> stream;
    stream.Attach(StreamOf(bytes));
    if (FAILED(reader->OpenStream(stream))) return out;
    // Asks for the samples as they are stored, still compressed. Without it the reader would
    // decode them, and they could not match what a source pin passes on.
    reader->SetReadStreamSamples(number, TRUE);
    for (;;) {
        CComPtr<INSSBuffer> buffer;
        QWORD time = 0, duration = 0;
        DWORD flags = 0;
        // Any result other than S_OK ends the list, the regular end of the stream as well as an
        // error.
        if (reader->GetNextSample(number, &buffer, &time, &duration, &flags, nullptr, nullptr) != S_OK) break;
        BYTE* data = nullptr;
        DWORD length = 0;
        buffer->GetBufferAndLength(&data, &length);
        // The end is start plus duration, in units of 100 ns: time 2000000 and duration 500000
        // give 2000000 to 2500000. The sync flag is set to true instead of being taken from flags,
        // so the comparison demands that the pin marks each sample as a sync point.
        out.push_back({std::vector<uint8_t>(data, data + length), static_cast<REFERENCE_TIME>(time),
                       static_cast<REFERENCE_TIME>(time + duration), true});
    }
    return out;
}

// The encoded material the tests share: a movie with sound, and two tones of 600 and 300 ms whose
// lengths differ enough to tell which one a player has open.
struct AsfMedia {
    std::vector<uint8_t> movie = zvtest::MakeMovie(zvtest::MovieKind::Wmv, 10, true);
    std::vector<uint8_t> tone = zvtest::MakeSound(SoundKind::Wma, 600);
    std::vector<uint8_t> shortTone = zvtest::MakeSound(SoundKind::Wma, 300);
};

const AsfMedia& Media()
{
    // Built on the first call and kept for the whole run, so encoding happens once. It is const
    // because the tests share it; one that needs damaged bytes works on a copy.
    static const AsfMedia media;
    return media;
}

TEST(AsfSourceFilter, PinsInProfileOrderAndTheMediaTypesTheyOffer)
{
    ASSERT_FALSE(Media().movie.empty());
    HRESULT hr = E_FAIL;
    CComPtr<CAsfSourceFilter> filter = Loaded(Media().movie, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(filter->ClassId(), CLSID_AsfSourceFilter);
    EXPECT_EQ(filter->m_nStreamCount, 2);
    ASSERT_EQ(filter->GetPinCount(), 2);
    CAsfOutputPin* audio = filter->GetStreamPin(1);
    CAsfOutputPin* video = filter->GetStreamPin(2);
    ASSERT_TRUE(audio && video);
    // The filter's stream members are indexes for GetPin, while GetStreamPin takes a kind: 1 for
    // audio, 2 for video, anything else gives null. The cast brings both sides to the same base
    // class pointer.
    EXPECT_EQ(static_cast<CSourceStream*>(audio), filter->GetPin(filter->m_nAudioStream));
    EXPECT_EQ(static_cast<CSourceStream*>(video), filter->GetPin(filter->m_nVideoStream));
    for (int kind : {0, 3, -1}) EXPECT_EQ(filter->GetStreamPin(kind), nullptr) << kind;
    CComPtr<IPin> out;
    EXPECT_EQ(filter->FindPin(u"Out", &out), S_OK);
    PIN_INFO info{};
    ASSERT_EQ(audio->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(info.pFilter, static_cast<IBaseFilter*>(filter));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.achName)), u"Out");
    EXPECT_EQ(info.dir, PINDIR_OUTPUT);
    // QueryPinInfo hands out the filter with a reference of its own; without this release the
    // filter would never be freed.
    info.pFilter->Release();

    CMediaType mt;
    EXPECT_EQ(audio->GetMediaType(-1, &mt), E_INVALIDARG);
    // Past the last type the answer is a success code, so a caller that tests with SUCCEEDED would
    // take it for a type. A negative position is an error instead.
    EXPECT_EQ(audio->GetMediaType(1, &mt), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(audio->GetMediaType(0, nullptr), E_POINTER);
    ASSERT_EQ(audio->GetMediaType(0, &mt), S_OK);
    EXPECT_EQ(mt.majortype, MEDIATYPE_Audio);
    // For wave audio the first field of the subtype holds the format tag, and the same tag must
    // open the format block checked below.
    EXPECT_EQ(mt.subtype.Data1, 0x161u);
    EXPECT_EQ(mt.formattype, FORMAT_WaveFormatEx);
    // 18 bytes are a whole WAVEFORMATEX with its trailing size field; the block may be longer, as
    // codec data follows it.
    ASSERT_GE(mt.FormatLength(), 18u);
    // The tag is stored low byte first: 0x61 | 0x01 << 8 = 0x161.
    EXPECT_EQ(mt.Format()[0] | mt.Format()[1] << 8, 0x161);
    CMediaType picture;
    ASSERT_EQ(video->GetMediaType(0, &picture), S_OK);
    EXPECT_EQ(picture.majortype, MEDIATYPE_Video);
    EXPECT_EQ(picture.formattype, FORMAT_VideoInfo);

    // The major types must agree, and the subtypes too unless the own one is open.
    EXPECT_EQ(audio->CheckMediaType(&mt), S_OK);
    EXPECT_EQ(audio->CheckMediaType(&picture), E_FAIL);
    CMediaType other = mt;
    // Same major type, different format tag: this isolates the subtype check from the major type
    // check above.
    other.subtype.Data1 = 0x55;
    EXPECT_EQ(audio->CheckMediaType(&other), E_FAIL);
    EXPECT_EQ(audio->CheckMediaType(nullptr), E_POINTER);

    // One buffer of the stream's largest sample; an allocator that gives less fails.
    const std::vector<Delivered> expected = Expected(Media().movie, audio->m_wStreamNum);
    // The expected buffer size comes from the samples a separate reader gives, not from anything
    // the filter reports about itself.
    size_t largest = 0;
    for (const Delivered& d : expected) largest = std::max(largest, d.bytes.size());
    ALLOCATOR_PROPERTIES props{};
    CComPtr<SizedAllocator> exact;
    exact.Attach(new SizedAllocator(0));
    EXPECT_EQ(audio->DecideBufferSize(nullptr, &props), E_POINTER);
    EXPECT_EQ(audio->DecideBufferSize(exact, nullptr), E_POINTER);
    EXPECT_EQ(audio->DecideBufferSize(exact, &props), S_OK);
    EXPECT_EQ(exact->asked.cBuffers, 1);
    EXPECT_EQ(static_cast<size_t>(exact->asked.cbBuffer), largest);
    CComPtr<SizedAllocator> smaller;
    // One byte short of the largest sample is enough to be refused, since that sample would no
    // longer fit into the buffer.
    smaller.Attach(new SizedAllocator(1));
    EXPECT_EQ(audio->DecideBufferSize(smaller, &props), E_FAIL);

    // A sound file: no video pin.
    CComPtr<CAsfSourceFilter> sound = Loaded(Media().tone, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(sound->GetPinCount(), 1);
    EXPECT_TRUE(sound->GetStreamPin(1));
    EXPECT_EQ(sound->GetStreamPin(2), nullptr);
    // The data is good, so the refusal comes from the filter being loaded already.
    EXPECT_EQ(sound->Load(StreamOf(Media().tone)), E_UNEXPECTED);  // one file a filter
}

TEST(AsfSourceFilter, WorkerThreadDeliversInOrderStopsRestartsAndSeeks)
{
    CComPtr<CAsfSourceFilter> filter = Loaded(Media().movie);
    CAsfOutputPin* audio = filter->GetStreamPin(1);
    ASSERT_TRUE(audio);
    const std::vector<Delivered> expected = Expected(Media().movie, audio->m_wStreamNum);
    // The steps below refuse at the third sample and later start from the fifth, so a shorter
    // stream would prove nothing. An empty list from a failed open stops here too.
    ASSERT_GT(expected.size(), 6u);
    CComPtr<RecordingPin> sink;
    sink.Attach(new RecordingPin);
    // Without a proposed type the pin goes through its own types and offers them to the sink.
    ASSERT_EQ(audio->Connect(sink, nullptr), S_OK);
    EXPECT_EQ(audio->Connect(sink, nullptr), VFW_E_ALREADY_CONNECTED);
    EXPECT_EQ(sink->type.subtype, audio->CurrentMediaType().subtype);
    EXPECT_EQ(sink->buffers, 1);

    // The sink takes three samples and then no more: the thread ends without an end of
    // stream; restarted, it goes on after the refused sample up to the end.
    sink->refuseAt = 3;
    // Pausing is enough to start the worker threads, and as the sink never blocks in Receive,
    // samples flow before any Run.
    ASSERT_EQ(filter->Pause(), S_OK);
    ASSERT_TRUE(sink->WaitFor(3, 0));
    // From here the test reads ends and changes refuseAt without the lock, which relies on the
    // worker thread being finished when Stop returns.
    filter->Stop();
    EXPECT_EQ(sink->ends, 0);
    sink->refuseAt = SIZE_MAX;
    ASSERT_EQ(filter->Run(0), S_OK);
    // The total includes the three samples of the first run: of 20 expected samples, 17 would have
    // to arrive now.
    ASSERT_TRUE(sink->WaitFor(expected.size(), 1));
    filter->Stop();
    // Comparing the whole list shows that the restart neither repeats the third sample, which the
    // sink refused but recorded, nor skips the fourth.
    EXPECT_EQ(sink->got, expected);  // each once, in order, with times and sync points
    EXPECT_EQ(audio->m_nSampleCount, static_cast<int>(expected.size()));

    // At the end a restart only ends the stream again; a range starts it over there.
    ASSERT_EQ(filter->Pause(), S_OK);
    ASSERT_TRUE(sink->WaitFor(expected.size(), 2));
    filter->Stop();
    EXPECT_EQ(sink->got.size(), expected.size());
    sink->got.clear();
    // The range starts at the time of the sample with index 4, and duration 0 means up to the end,
    // so four samples fewer arrive. It is set while the filter is stopped, because the worker
    // reads through the same reader.
    ASSERT_EQ(filter->m_pReader->SetRange(static_cast<QWORD>(expected[4].start), 0), S_OK);
    ASSERT_EQ(filter->Pause(), S_OK);
    ASSERT_TRUE(sink->WaitFor(expected.size() - 4, 3));
    filter->Stop();
    EXPECT_EQ(sink->got, std::vector<Delivered>(expected.begin() + 4, expected.end()));

    EXPECT_EQ(audio->FillBuffer(nullptr), E_POINTER);
}

TEST(AsfSourceFilter, DamagedOrCutDataMakesNoPins)
{
    const std::vector<uint8_t>& tone = Media().tone;
    ASSERT_GT(tone.size(), 1000u);
    std::vector<uint8_t> garbled = tone;
    // The XOR value is not zero, so each of these 170 bytes really changes. The first 30 bytes
    // stay intact; in an ASF file they are the header object's fixed fields, so the damage begins
    // with the objects inside it.
    for (size_t i = 30; i < 200; ++i) garbled[i] ^= 0xA5;
    const std::vector<uint8_t> cases[] = {
        {},
        std::vector<uint8_t>(tone.begin(), tone.begin() + tone.size() / 3),
        garbled,
        std::vector<uint8_t>(4096, 0x30),
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        // Starts as success, so the check below passes only if Load itself reported a failure.
        HRESULT hr = S_OK;
        CComPtr<CAsfSourceFilter> filter = Loaded(bytes, &hr);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_EQ(filter->GetPinCount(), 0);
        EXPECT_EQ(filter->GetStreamPin(1), nullptr);
        // A failed load must not keep its reader either, or the filter would look half loaded.
        EXPECT_EQ(filter->m_pReader, nullptr);
    }
    // A pin without a reader offers nothing and fails its stream.
    CComPtr<CAsfSourceFilter> empty;
    empty.Attach(new CAsfSourceFilter);
    HRESULT hr = S_OK;
    // Built directly with a null reader, a state that loading does not lead to: Load with bad data
    // leaves no pins at all.
    auto* pin = new CAsfOutputPin(&hr, empty, nullptr, 1);
    CMediaType mt;
    EXPECT_EQ(pin->GetMediaType(0, &mt), E_UNEXPECTED);
    CComPtr<RecordingPin> sink;
    sink.Attach(new RecordingPin);
    // The sink would take any type, so the failure comes from the pin having none to offer.
    EXPECT_EQ(pin->Connect(sink, nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
    EXPECT_EQ(empty->Load(nullptr), E_POINTER);
}

// Windows Media material in a library whose items have Chinese names.
struct AsfPlayerTest : ::testing::Test {
    // Time moves only through Advance, which is why the tests can compare playing positions to the
    // exact millisecond.
    zvclock::ScopedManualClock clock{1000};
    static zvtest::TempDir*& Dir()
    {
        // Returned as a reference to the pointer, so that suite set-up and tear-down can assign
        // it; it is null outside the two.
        static zvtest::TempDir* dir = nullptr;
        return dir;
    }
    static std::string Library() { return Dir()->path() + "/素材.zvb"; }
    static CString Item(const char* item) { return CString(("OLEBase://" + Library() + ";" + item).c_str()); }
    static std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

    static void SetUpTestSuite()
    {
        Dir() = new zvtest::TempDir;
        const auto& m = Media();
        ASSERT_FALSE(m.tone.empty() || m.shortTone.empty() || m.movie.empty());
        // The first half of a good file: its beginning is genuine, its data breaks off.
        std::vector<uint8_t> cut(m.tone.begin(), m.tone.begin() + m.tone.size() / 2);
        ASSERT_TRUE(mattest::WriteLibrary(Library(), {{"声音\\乐曲.wma", Bytes(m.tone)},
                                                      {"声音\\短曲.wma", Bytes(m.shortTone)},
                                                      {"影片\\片段.wmv", Bytes(m.movie)},
                                                      {"声音\\坏的.wma", Bytes(cut)},
                                                      {"声音\\波形.wav", Bytes(zvtest::MakeSound(SoundKind::Wav, 200))}}));
    }
    static void TearDownTestSuite()
    {
        // Libraries stay open in a shared list between tests, so they are closed before the folder
        // that holds their file goes.
        CloseMaterialLibraries(GetMaterialLibraryList());
        delete Dir();
        Dir() = nullptr;
    }

    static HRESULT Open(CDSAudio& player, const char* item)
    {
        const CString address = Item(item);
        // The address alone decides whether the player is told that this is Windows Media, before
        // any data is read; the damaged item is therefore announced as such too.
        return player.Open(CreateMaterialMoniker(address, std::string(), nettest::AmpleGate()), IsWindowsMediaFile(address));
    }
    static LONGLONG Ms(IMediaSeeking* seeking, bool duration = false)
    {
        LONGLONG v = -1;
        if (duration) seeking->GetDuration(&v);
        else seeking->GetCurrentPosition(&v);
        // DirectShow counts in 100 ns units, 10000 to the millisecond: 2500000 becomes 250.
        // Fractions are cut off.
        return v / 10000;
    }
    struct InGraph {
        std::vector<CComPtr<IBaseFilter>> sources;  // the own source filters, in order
        int renderers = 0;
    };
    static InGraph Filters(IGraphBuilder* graph)
    {
        InGraph out;
        CComPtr<IEnumFilters> filters;
        graph->EnumFilters(&filters);
        IBaseFilter* f = nullptr;
        while (filters->Next(1, &f, nullptr) == S_OK) {
            CComPtr<IPin> pin;
            // Filters are told apart by pin name: an Out pin marks an own source, an In pin a
            // renderer, and one with neither is not counted. The pointer is cleared before the
            // second lookup so that it can receive a new pin. The list takes a reference of its
            // own, so the one from Next is still released below.
            if (SUCCEEDED(f->FindPin(u"Out", &pin))) out.sources.emplace_back(f);
            else if (pin = nullptr, SUCCEEDED(f->FindPin(u"In", &pin))) ++out.renderers;
            f->Release();
        }
        return out;
    }
    static bool Connected(IBaseFilter* filter)
    {
        CComPtr<IPin> pin, peer;
        // ConnectedTo fails on a pin without a peer. This looks at one pin named Out, so for a
        // source with several pins it does not say which of them is in use.
        return SUCCEEDED(filter->FindPin(u"Out", &pin)) && SUCCEEDED(pin->ConnectedTo(&peer));
    }
};

TEST_F(AsfPlayerTest, PlaysWindowsMediaFromALibraryItemWithAChineseName)
{
    CDSAudio player;
    EXPECT_EQ(Open(player, "声音\\乐曲.wma"), 0);
    InGraph g = Filters(player.m_pGraph);
    ASSERT_EQ(g.sources.size(), 1u);
    EXPECT_EQ(g.renderers, 1);
    EXPECT_TRUE(Connected(g.sources[0]));
    // Compared with a tolerance because the encoded length need not match the tone's exactly; the
    // wave item further down is compared exactly.
    EXPECT_NEAR(static_cast<double>(Ms(player.m_pSeeking, true)), 600, 60);
    player.Run();
    clock.Advance(250);
    EXPECT_EQ(Ms(player.m_pSeeking), 250);
    player.TogglePause();
    clock.Advance(1000);
    player.TogglePause();
    clock.Advance(100);
    // The 1000 ms of the pause do not count: 250 + 100 = 350.
    EXPECT_EQ(Ms(player.m_pSeeking), 350);
    // Stopped, it plays again from the start.
    player.Stop();
    EXPECT_EQ(Ms(player.m_pSeeking), 0);
    player.Run();
    clock.Advance(40);
    EXPECT_EQ(Ms(player.m_pSeeking), 40);

    // A second Windows Media sound: another own source filter, the earlier one stays in
    // the graph without its connection and the renderer serves the new one.
    player.Stop();
    EXPECT_EQ(Open(player, "声音\\短曲.wma"), 0);
    g = Filters(player.m_pGraph);
    // Sources are listed in graph order, and the checks below take index 0 for the earlier sound
    // and index 1 for the new one.
    ASSERT_EQ(g.sources.size(), 2u);
    EXPECT_EQ(g.renderers, 1);
    EXPECT_FALSE(Connected(g.sources[0]));
    EXPECT_TRUE(Connected(g.sources[1]));
    EXPECT_NEAR(static_cast<double>(Ms(player.m_pSeeking, true)), 300, 60);
    player.Run();
    clock.Advance(1000);
    // The clock ran far past the 300 ms, so the position must rest at the duration. It is compared
    // with the reported duration because that is only near 300.
    EXPECT_EQ(Ms(player.m_pSeeking), Ms(player.m_pSeeking, true));  // once, to its end
}

TEST_F(AsfPlayerTest, MovieGetsTwoPinsOnlyItsSoundIsRendered)
{
    CDSAudio player;
    EXPECT_EQ(Open(player, "影片\\片段.wmv"), 0);
    InGraph g = Filters(player.m_pGraph);
    ASSERT_EQ(g.sources.size(), 1u);
    CComPtr<IEnumPins> pins;
    g.sources[0]->EnumPins(&pins);
    // Room for one pin more than expected, so that a surplus pin would show in the count.
    IPin* pin[3] = {};
    ULONG n = 0;
    pins->Next(3, pin, &n);
    ASSERT_EQ(n, 2u);
    int connected = 0;
    for (ULONG i = 0; i < n; ++i) {
        CComPtr<IPin> peer;
        CMediaType mt;
        // Checked pin by pin, since both pins bear the same name and looking one up by name could
        // not tell which is connected.
        if (SUCCEEDED(pin[i]->ConnectedTo(&peer))) {
            ++connected;
            pin[i]->ConnectionMediaType(&mt);
            EXPECT_EQ(mt.majortype, MEDIATYPE_Audio);
        }
        pin[i]->Release();
    }
    EXPECT_EQ(connected, 1);
    EXPECT_NEAR(static_cast<double>(Ms(player.m_pSeeking, true)), 400, 60);
}

TEST_F(AsfPlayerTest, AfterAnotherSoundAndWithDamagedData)
{
    // After a sound of another kind, whose source the open removes, the Windows Media
    // sound plays all the same.
    CDSAudio player;
    EXPECT_EQ(Open(player, "声音\\波形.wav"), 0);
    EXPECT_EQ(Ms(player.m_pSeeking, true), 200);
    EXPECT_EQ(Open(player, "声音\\乐曲.wma"), 0);
    EXPECT_NEAR(static_cast<double>(Ms(player.m_pSeeking, true)), 600, 60);
    player.Run();
    clock.Advance(100);
    EXPECT_EQ(Ms(player.m_pSeeking), 100);

    // Cut data: the open reports success, nothing is rendered and nothing plays.
    player.Stop();
    EXPECT_EQ(Open(player, "声音\\坏的.wma"), 0);
    // Open returns 0 here as for a good file, so the duration is what shows that nothing was
    // rendered.
    EXPECT_EQ(Ms(player.m_pSeeking, true), 0);
    player.Run();
    clock.Advance(100);
    EXPECT_EQ(Ms(player.m_pSeeking), 0);
    EXPECT_EQ(Open(player, "声音\\没有.wma"), 0);  // no such item
}

TEST_F(AsfPlayerTest, SoundObjectPlaysLibraryWindowsMediaThroughTheFilter)
{
    pmtest::TestCtrl ctrl;
    pmtest::ScopedLink link;
    // Library addresses are complete already, so the resolver accepts them unchanged.
    PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString&) -> BOOL { return 1; };
    auto* data = new CZVDSound;
    data->MaterialSource.Add(Item("声音\\乐曲.wma"));
    data->MaterialSource.Add(Item("影片\\片段.wmv"));
    data->InitActive = 1;
    std::unique_ptr<CZVDPlayMSound> m(static_cast<CZVDPlayMSound*>(data->CreatePlayModel()));
    ASSERT_TRUE(m->Init(&ctrl));
    m->ObjEnter();
    // Checked right after entering, with no wait for a download: the library item is opened within
    // the call.
    ASSERT_TRUE(m->m_pDSAudio);
    EXPECT_FALSE(m->m_pSegment);
    clock.Advance(300);
    EXPECT_EQ(Ms(m->m_pDSAudio->m_pSeeking), 300);
    // Arguments are passed as pointers to doubles, and PlayAt counts from 1, so 2 selects index 1.
    double second = 2;
    void* args[1] = {&second};
    EXPECT_TRUE(m->ExecuteMethod("PlayAt", args));
    EXPECT_EQ(m->m_nCurrent, 1);
    clock.Advance(120);
    // 120 and not 420: the second material starts from its own beginning. The duration near 400
    // confirms that the movie's sound has replaced the 600 ms tone.
    EXPECT_EQ(Ms(m->m_pDSAudio->m_pSeeking), 120);
    EXPECT_NEAR(static_cast<double>(Ms(m->m_pDSAudio->m_pSeeking, true)), 400, 60);
}

}  // namespace test_objects_general_sound_asf
