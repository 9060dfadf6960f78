// CZVDPlayMSound: the play model of a sound object and of the work's background music.
// It plays one material at a time through DirectMusic, falling back to the DirectShow
// player for what the DirectMusic loader does not take; it is never drawn or hit. A
// material is downloaded once, off the frame's thread: the sound it is for plays when it
// has arrived, in the state the object has come to meanwhile.
#pragma once

#include "docmodel/ZVQRBindCallback.h"
#include "platform/media/dmusic.h"
#include "platform/net/moniker.h"
#include "player/ZVDPlayMObject.h"

class CDSAudio;

class CZVDPlayMSound : public CZVDPlayMObject, public CZVQRDownloadOwner {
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

    // The end of a material's download (value: the request it answers).
    void OnSoundLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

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
    // The material on its way: its index (-1: none), the request's number and the
    // download's moniker, held while it waits.
    int m_nLoading;
    int m_nRequested;  // the index the last download is of
    DWORD m_dwLoadSerial;
    IMoniker* m_pDownload;
    CString m_strArrived;  // the path whose arrived bytes m_pMoniker binds to

private:
    // Downloads material i; PlayAt's last step runs when it has arrived.
    void LoadMaterial(int i);
    // PlayAt's last step for material i, opened; the sound starts when start is set.
    void StartOpened(int i, BOOL start);
};

// The sound's model as owner of its materials' downloads.
template <>
inline void CZVQRBindCallback<CZVDPlayMSound>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnSoundLoaded(bSuccess, pStream, m_dwValue);
}
