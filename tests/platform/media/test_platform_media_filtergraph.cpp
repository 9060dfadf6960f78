// The filter graph renders a moniker's sound to an audio renderer it reuses, runs, pauses,
// seeks and stops it by the clock, reports the end, and refuses what does not decode.
#include <gtest/gtest.h>

#include "platform/com/ccomptr.h"
#include "platform/media/dmusic.h"
#include "platform/media/dshow.h"
#include "platform/net/urlmoniker.h"
#include "platform/text/codepage.h"
#include "platform/win/clock.h"
#include "tests/platform/media/media_fixture.h"
#include "tests/platform/net/net_test_util.h"

namespace test_platform_media_filtergraph {

using zvtest::SoundKind;

// Drives a filter graph through its control, seeking, audio and event interfaces, all queried from
// the one graph object, while a manual clock stands in for playing time. Open writes the bytes to
// a temporary file, makes a moniker for it, swaps out any earlier source filter and renders the
// new source's output pin. The tests then advance the clock and compare positions in units of 100
// ns, so 200 ms reads as 2000000. Open can be called again on the same graph, and the second test
// depends on that.
struct FilterGraphTest : ::testing::Test {
    zvclock::ScopedManualClock clock{100};
    // Declared before the graph, so the graph's interfaces are released before the directory
    // object is destroyed.
    zvtest::TempDir dir;
    CComPtr<IFilterGraph2> graph;
    CComPtr<IMediaControl> control;
    CComPtr<IMediaSeeking> seeking;
    CComPtr<IBasicAudio> audio;
    CComPtr<IMediaEvent> events;

    void SetUp() override
    {
        zvmedia::RegisterMediaClasses();
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
        graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio));
        graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
        // The results of the four queries are not looked at one by one; a failed one leaves its
        // pointer null and is caught here.
        ASSERT_TRUE(control && seeking && audio && events);
    }
    // Adds a source for the file (named in GBK, as literals here are) and renders its
    // output pin.
    HRESULT Open(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The file is created under the UTF-8 form of the name, while the URL below is converted
        // from GBK to UTF-16. The directory path goes through both routes, so it must read the
        // same in both encodings, as plain ASCII does.
        if (!zvtest::WriteFile(dir.path() + "/" + text::GbkToUtf8(name), bytes)) return E_FAIL;
        const std::u16string url = text::GbkToUtf16(dir.path() + "/" + name);
        CComPtr<IMoniker> moniker;
        HRESULT hr = zvnet::CreateWorkURLMoniker(reinterpret_cast<LPCWSTR>(url.c_str()), nettest::AmpleGate(), "",
                                                 &moniker);
        if (FAILED(hr)) return hr;
        CComPtr<IBaseFilter> previous;
        // The earlier source leaves before the new one takes the same name; otherwise the filters
        // would pile up and the count in the second test would grow.
        if (SUCCEEDED(graph->FindFilterByName(u"SourceFilter", &previous))) graph->RemoveFilter(previous);
        CComPtr<IBaseFilter> source;
        hr = graph->AddSourceFilterForMoniker(moniker, nullptr, u"SourceFilter", &source);
        if (FAILED(hr)) return hr;
        CComPtr<IPin> pin;
        hr = source->FindPin(u"Output", &pin);
        return FAILED(hr) ? hr : graph->Render(pin);
    }
    LONGLONG Position()
    {
        LONGLONG at = -1;
        seeking->GetCurrentPosition(&at);
        return at;
    }
};

TEST_F(FilterGraphTest, RunsPausesSeeksAndEndsByTheClock)
{
    ASSERT_EQ(Open("声音.wma", zvtest::MakeSound(SoundKind::Wma, 600)), S_OK);
    LONGLONG duration = 0;
    seeking->GetDuration(&duration);
    // Only a lower bound, since an encoded sound can run longer than the length asked for. The
    // jump to the end further down therefore uses the reported duration.
    EXPECT_GE(duration, 600 * 10000);
    control->Run();
    clock.Advance(200);
    EXPECT_EQ(Position(), 200 * 10000);
    control->Pause();
    clock.Advance(3000);
    // The pause outlasts the whole sound, yet the position stays at 200 ms and no end is reported.
    EXPECT_EQ(Position(), 200 * 10000);
    long code = 0;
    // A timeout of 0 polls without waiting, and E_ABORT means that no event is queued.
    EXPECT_EQ(events->GetEvent(&code, nullptr, nullptr, 0), E_ABORT);
    LONGLONG start = 100 * 10000;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    control->Run();
    clock.Advance(100);
    // The seek was made while paused, and running goes on from there: 100 ms plus 100 ms is 200
    // ms.
    EXPECT_EQ(Position(), 200 * 10000);
    // Starting from 200 ms, a step of the full duration passes the end however long the encoded
    // sound is.
    clock.Advance(static_cast<uint64_t>(duration / 10000));
    ASSERT_EQ(events->GetEvent(&code, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(events->GetEvent(&code, nullptr, nullptr, 0), E_ABORT);  // reported once
    control->Stop();
    start = 0;
    seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    EXPECT_EQ(Position(), 0);

    // Volume is in hundredths of a decibel and 0 is full level, so any positive value is out of
    // range; -3000 is -30 dB.
    EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
    ASSERT_EQ(audio->put_Volume(-3000), S_OK);
    long volume = 0;
    audio->get_Volume(&volume);
    EXPECT_EQ(volume, -3000);
}

TEST_F(FilterGraphTest, ASecondSourceReusesTheRendererAndNoiseDoesNotRender)
{
    ASSERT_EQ(Open("a.wav", zvtest::MakeSound(SoundKind::Wav, 300)), S_OK);
    ASSERT_EQ(Open("b.mp3", zvtest::MakeSound(SoundKind::Mp3, 300)), S_OK);
    CComPtr<IEnumFilters> filters;
    graph->EnumFilters(&filters);
    // There is room for four, so a leftover source or a second renderer would show in the count.
    IBaseFilter* f[4] = {};
    ULONG n = 0;
    filters->Next(4, f, &n);
    EXPECT_EQ(n, 2u);  // the new source and the one renderer
    // Next hands out each filter with a reference that the caller must release.
    for (ULONG i = 0; i < n; ++i) f[i]->Release();
    // The .wav name does not help: the content decides whether a source renders.
    EXPECT_EQ(Open("c.wav", std::vector<uint8_t>(5000, 0x33)), VFW_E_CANNOT_RENDER);
}

}  // namespace test_platform_media_filtergraph
