// CZVDPlayMSound: the play model of a sound object and of the work's background music.
// It plays one material at a time through DirectMusic, falling back to the DirectShow
// player for what the DirectMusic loader does not take; it is never drawn or hit.
#pragma once

#include "platform/media/dmusic.h"
#include "platform/net/moniker.h"
#include "player/ZVDPlayMObject.h"

class CDSAudio;

class CZVDPlayMSound : public CZVDPlayMObject {
public:
    CZVDPlayMSound();
    ~CZVDPlayMSound() override;

    int UpdateFrame(DWORD pageTime, DWORD frame, tagFrameRegions* regions) override;
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    int Stop() override;
    int Resume() override;
    int TogglePause() override;
    int Halt() override;
    BOOL ExecuteMethod(CString name, void** args) override;
    BOOL HitTest(int x, int y) override;
    DWORD Tick(DWORD objectTime) override;
    void ObjEnter() override;
    void ObjExit() override;
    void SetVolume(int mode, int level) override;

    // n is 1-based.
    void PlayAt(int n);
    BOOL Open(const CString& path);
    BOOL LoadSegment(IMoniker* moniker, BOOL isMp3);
    BOOL PlayFromStart();
    void CloseSegment();

    int m_nPlayState;  // 0 playing, 1 paused, 2 stopped
    CStringArray m_paths;
    int m_nCurrent;
    IMoniker* m_pMoniker;
    CDSAudio* m_pDSAudio;
    DWORD m_dwRepeat;
    MUSIC_TIME m_mtResume;
    int m_nVolume;
    IDirectMusicLoader8* m_pLoader;
    IDirectMusicPerformance8* m_pPerformance;
    IDirectMusicSegment8* m_pSegment;
    // Where the redirects of the model's downloads may lead (the control's
    // GetWorkDownloadSite when the model started).
    std::string m_strWorkSite;
};
