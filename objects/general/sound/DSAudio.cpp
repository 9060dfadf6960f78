/*
 * Plays one sound at a time through a DirectShow filter graph that the first Open builds and later
 * calls reuse. Open stops the graph, removes the named source of the sound before, then takes one
 * of two routes: Windows Media data goes through CAsfSourceFilter, while anything else gets a
 * source filter made from the moniker. Either route disconnects the old chain before rendering the
 * new pin. Run, TogglePause and Stop drive the graph and keep m_nPlayState in step, and they
 * tolerate being called before Open.
 */
#include "objects/general/sound/DSAudio.h"

#include <new>

#include "objects/general/sound/AsfSourceFilter.h"
#include "platform/com/ccomptr.h"
#include "platform/media/dmusic.h"
#include "platform/net/bindctx.h"

namespace {

// Open gives the source filter this name and finds it again by the same name at the next Open, so
// both uses must share the constant.
const char16_t kSourceFilterName[] = u"SourceFilter";
const char16_t kOutputPinName[] = u"Output";
// put_Volume values of levels 0..10 (hundredths of a decibel).
const long kVolumeOfLevel[11] = {-10000, -3000, -2000, -1400, -1200, -1000, -800, -700, -600, -300, 0};

template <class I>
void DSReleaseInterface(I*& p)
{
    if (p) p->Release();
    p = nullptr;
}

// Tears down the previous sound's chain; the renderers stay in the graph for reuse.
void DisconnectAllPins(IGraphBuilder* graph)
{
    // A connection has to be broken from both of its pins. Walking every pin of every filter
    // reaches both ends without asking which pin is connected to which.
    CComPtr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(&filters))) return;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        CComPtr<IEnumPins> pins;
        if (SUCCEEDED(filter->EnumPins(&pins))) {
            IPin* pin = nullptr;
            while (pins->Next(1, &pin, nullptr) == S_OK) {
                pin->Disconnect();
                pin->Release();
            }
        }
        filter->Release();
    }
}

// A Windows Media file through the own source filter; its audio stream is rendered.
void OpenWindowsMedia(IGraphBuilder* graph, IMoniker* moniker)
{
    // The earlier sound's chain goes, so that it does not play along with this one.
    DisconnectAllPins(graph);
    CAsfSourceFilter* filter = new (std::nothrow) CAsfSourceFilter;
    if (!filter) return;
    const HRESULT added = graph->AddFilter(filter, nullptr);
    filter->Release();  // the graph holds it
    // Once the local reference is gone, a filter the graph refused has no holder here, so nothing
    // may touch it after this return.
    if (FAILED(added) || !moniker) return;
    CComPtr<IBindCtx> context;
    if (FAILED(CreateBindCtx(0, &context))) return;
    CComPtr<IStream> stream;
    moniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
    // Success is judged by the pointer, not by the result of the bind.
    if (!stream) return;
    stream->AddRef();  // Load's own reference
    if (FAILED(filter->Load(stream))) return;
    // The pin is borrowed from the filter and not released here; data without an audio stream
    // gives null and nothing is rendered.
    if (CAsfOutputPin* audio = filter->GetStreamPin(1)) graph->Render(audio);
}

}  // namespace

CDSAudio::CDSAudio()
    : m_nPlayState(2), m_pGraph(nullptr), m_pGraph2(nullptr), m_pControl(nullptr), m_pSeeking(nullptr), m_pAudio(nullptr)
{
}

CDSAudio::~CDSAudio()
{
    // The graph must stop while its control interface is still held; the interfaces queried from
    // the graph go before the graph itself.
    if (m_pControl) m_pControl->Stop();
    DSReleaseInterface(m_pAudio);
    DSReleaseInterface(m_pSeeking);
    DSReleaseInterface(m_pControl);
    DSReleaseInterface(m_pGraph2);
    DSReleaseInterface(m_pGraph);
}

HRESULT CDSAudio::Open(IMoniker* moniker, BOOL windowsMedia)
{
    CComPtr<IMoniker> held;
    // Attach takes over the caller's reference without adding one, so each return below releases
    // it.
    held.Attach(moniker);
    // 1.
    if (!m_pGraph) {
        zvmedia::RegisterMediaClasses();
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&m_pGraph));
        if (FAILED(hr)) return hr;
        m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&m_pGraph2));
        m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl));
        m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking));
        m_pGraph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m_pAudio));
        if (!m_pGraph2 || !m_pControl || !m_pSeeking || !m_pAudio) return E_NOINTERFACE;
    }
    // 2.
    if (SUCCEEDED(m_pControl->Stop())) {
        CComPtr<IBaseFilter> previous;
        // The source goes only once the graph has stopped.
        if (SUCCEEDED(m_pGraph->FindFilterByName(kSourceFilterName, &previous))) m_pGraph->RemoveFilter(previous);
    }
    // 4.
    if (windowsMedia) {
        OpenWindowsMedia(m_pGraph, held);
        return 0;
    }
    // 3.
    CComPtr<IBaseFilter> source;
    // From here on failures return 0 as well: a negative result comes only from setting up the
    // graph, so 0 does not prove that the sound will play.
    if (!held || FAILED(m_pGraph2->AddSourceFilterForMoniker(held, nullptr, kSourceFilterName, &source))) return 0;
    DisconnectAllPins(m_pGraph);
    CComPtr<IPin> output;
    if (FAILED(source->FindPin(kOutputPinName, &output))) return 0;
    if (SUCCEEDED(m_pGraph->Render(output))) {
        LONGLONG start = 0;
        // The graph outlives the sound, so its position is set back to the beginning for the new
        // one.
        m_pSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    return 0;
}

int CDSAudio::Run()
{
    m_nPlayState = 0;
    if (m_pControl) m_pControl->Run();
    return 0;
}

int CDSAudio::TogglePause()
{
    if (!m_pControl) return 0;
    // A stopped sound (state 2) matches neither branch, so toggling does not start it.
    if (m_nPlayState == 0) {
        m_nPlayState = 1;
        m_pControl->Pause();
    } else if (m_nPlayState == 1) {
        m_nPlayState = 0;
        m_pControl->Run();
    }
    return 0;
}

int CDSAudio::Stop()
{
    if (m_pControl) m_pControl->Stop();
    LONGLONG start = 0;
    // Stopping a graph does not rewind it; without this the next Run would go on from where the
    // sound stopped.
    if (m_pSeeking) m_pSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    m_nPlayState = 2;
    return 0;
}

void CDSAudio::SetVolume(int level)
{
    // Before the first successful setup the level is dropped, not remembered, so it has to be set
    // again after Open.
    if (!m_pAudio) return;
    if (level < 0) level = 0;
    if (level > 10) level = 10;
    // The clamping above keeps the index inside the table: level 12 becomes 10 and gives 0, full
    // volume, while -3 becomes 0 and gives -10000, silence.
    m_pAudio->put_Volume(kVolumeOfLevel[level]);
}
