// The control's side of recordings: the capture mode's recording file, and the replay
// that reads a recording, follows its page events and pointer and moves its video.
#include <cstring>

#include "platform/text/codepage.h"
#include "platform/ui/shlobj.h"
#include "platform/win/clock.h"
#include "platform/win/systime.h"
#include "player/ZVOCXPlayerCtrl.h"

void CZVOCXPlayerCtrl::OpenRecording()
{
    // 1, 2.
    char documents[MAX_PATH] = "";
    SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents);
    m_strRecordBase = CString(documents) + "\\" + RecordingTitle(m_strSRC);
    // 3.
    SYSTEMTIME now;
    GetLocalTime(&now);
    // 4. A file that cannot be made records nothing.
    m_recordWriter.Open(RecordingPath(m_strRecordBase, now), m_strSRC);
}

void CZVOCXPlayerCtrl::StartRecording()
{
    // Without a capture device neither the start event nor the video setting is written. The
    // capture starts ahead of both writes because it hands back the video's path.
    if (!m_pVideoCapture) return;
    BSTR video = nullptr;
    m_pVideoCapture->Start(&video);
    m_recordWriter.WriteEvent(ZVREC_CODE_STARTED, m_pCurSceneDoc ? m_strCurSceneName : CString());
    const CString path = video ? CString(text::Utf16ToGbk(video, SysStringLen(video)).c_str()) : CString();
    // The returned string is this method's to free; a null one is harmless here.
    SysFreeString(video);
    m_recordWriter.WriteSetting("VideoFile", path);
}

void CZVOCXPlayerCtrl::StopRecording()
{
    if (!m_pVideoCapture) return;
    m_recordWriter.WriteEvent(ZVREC_CODE_STOPPED, CString());
    m_pVideoCapture->Stop();
}

void CZVOCXPlayerCtrl::CloseRecordFile() { m_recordWriter.Close(); }

void CZVOCXPlayerCtrl::ReadRecording(IStream* stream)
{
    // The reader is emptied first so that nothing of an earlier recording mixes with this one.
    m_recordReader.Clear();
    m_recordReader.m_hOwner = m_hWnd;
    m_recordReader.m_strName = m_strSRC;
    m_recordReader.Read(stream);
}

// Milliseconds, from the video's position once it has started, otherwise from the ticks since
// m_dwReplayStart; the unsigned subtraction stays right when the tick count wraps.
unsigned CZVOCXPlayerCtrl::GetReplayTime()
{
    if (m_bVideoStarted && m_pReplayVideo) {
        const double seconds = m_pReplayVideo->GetPosition();
        // Written as a negation so that NaN gives 0 as well.
        if (!(seconds > 0)) return 0;
        // Keeps the product within 32 bits: 4294967 * 1000 still fits.
        if (seconds >= 4294967.0) return 4294967000u;
        // The cast comes before the multiplication, so time moves in whole seconds: 12.9 gives
        // 12000.
        return static_cast<unsigned>(seconds) * 1000u;
    }
    return GetTickCount() - m_dwReplayStart;
}

void CZVOCXPlayerCtrl::RunReplayStep()
{
    CVEvent* event = m_recordReader.NextEvent(GetReplayTime());
    if (!event) return;
    switch (event->m_nType & 0xFFFF) {
    case ZVREC_START:
        // From here GetReplayTime follows the video. The event itself becomes a page event at time
        // 0, so meeting it again navigates instead of starting the video over.
        m_bVideoStarted = TRUE;
        event->m_nTime = 0;
        event->m_nType = ZVREC_PAGE;
        if (m_pReplayVideo) m_pReplayVideo->Play();
        break;
    case ZVREC_PAGE: {
        _tagCMD cmd{};
        cmd.kind = ZVCMD_NAVIGATE_ONLY;
        cmd.navType = ZVNAV_BYNAME;
        const CString& page = static_cast<CVSceneEvent*>(event)->m_strScene;
        // The copy stops one byte short, and the zeroed cmd supplies the terminator for a longer
        // name.
        std::strncpy(cmd.text, page, sizeof(cmd.text) - 1);
        QueueCommand(&cmd);
        break;
    }
    case ZVREC_POINTER: {
        auto* pointer = static_cast<CVMouseEvent*>(event);
        m_ptPointer = POINT{pointer->m_nX, pointer->m_nY};
        break;
    }
    default:
        break;
    }
}

void CZVOCXPlayerCtrl::SeekVideoToPage(CString page)
{
    if (!m_pReplayVideo) return;
    // 0xFFFFFFFF means the page has no time in the recording; the video then pauses where it is.
    // Otherwise 2500 seeks to 2.5 seconds.
    const unsigned t = m_recordReader.FindPageTime(page);
    if (t == 0xFFFFFFFFu)
        m_pReplayVideo->Pause();
    else
        m_pReplayVideo->SetPosition(t / 1000.0);
}

LRESULT CZVOCXPlayerCtrl::OnVideoPlayState(WPARAM wParam, LPARAM lParam)
{
    // Stopped (1) to playing (3).
    if (wParam == 1 && lParam == 3 && m_pReplayVideo) {
        const double ms = m_pReplayVideo->GetPosition() * 1000.0;
        // The range is checked before the cast, which is undefined for a double that does not fit;
        // such values and NaN seek to 0.
        m_recordReader.SeekEvents(ms > 0 && ms < 4294967295.0 ? static_cast<unsigned>(ms) : 0u);
    }
    return 0;
}

LRESULT CZVOCXPlayerCtrl::OnVideoPosition(WPARAM, LPARAM lParam)
{
    m_recordReader.SeekEvents(static_cast<unsigned>(lParam));
    return 0;
}
