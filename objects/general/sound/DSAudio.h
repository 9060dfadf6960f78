// CDSAudio: a DirectShow filter-graph player for a sound the DirectMusic loader does not
// take. Each Open replaces the graph's source; the renderers stay and are reused.
#pragma once

#include "platform/media/dshow.h"

class CDSAudio {
public:
    CDSAudio();
    ~CDSAudio();
    CDSAudio(const CDSAudio&) = delete;
    CDSAudio& operator=(const CDSAudio&) = delete;

    // Takes over one reference to the moniker.
    HRESULT Open(IMoniker* moniker, BOOL windowsMedia);
    int Run();
    int TogglePause();
    int Stop();
    // Level 0..10.
    void SetVolume(int level);

    int m_nPlayState;  // 0 playing, 1 paused, 2 stopped
    IGraphBuilder* m_pGraph;
    IFilterGraph2* m_pGraph2;
    IMediaControl* m_pControl;
    IMediaSeeking* m_pSeeking;
    IBasicAudio* m_pAudio;
};
