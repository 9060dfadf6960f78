// Recordings of a playback: the events of a recording file (page changes and pointer
// positions on the replay clock), the reader that replays them and the writer of the
// capture mode.
#pragma once

#include <cstdio>

#include "platform/com/bstr.h"
#include "platform/com/objidl.h"
#include "platform/com/unknwn.h"
#include "platform/mfc/CArray.h"
#include "platform/mfc/CString.h"
#include "platform/ui/handles.h"
#include "platform/win/systime.h"

// Event types of a recording (the lower 16 bits of an event line's type).
enum {
    ZVREC_START = 1,    // the video starts here; also a page event
    ZVREC_PAGE = 2,     // show this page
    ZVREC_POINTER = 3,  // the pointer is at (x, y) in work coordinates
};

// Codes of the event lines the capture mode writes.
enum {
    ZVREC_CODE_STARTED = 5,
    ZVREC_CODE_STOPPED = 6,
};

// Longest page name a page event keeps.
#define ZVREC_MAX_PAGE_NAME 151

class CVEvent {
public:
    virtual ~CVEvent() = default;
    // Reads the event's fields from its line; FALSE when the line lacks them.
    virtual BOOL Parse(const char* line);
    virtual CString Format() const;
    // The page the event belongs to, or none.
    virtual const CString* GetSceneName() const { return nullptr; }

    int m_nType = 0;
    unsigned m_nTime = 0;
};

class CVSceneEvent : public CVEvent {
public:
    BOOL Parse(const char* line) override;
    CString Format() const override;
    const CString* GetSceneName() const override { return &m_strScene; }

    CString m_strScene;
};

class CVMouseEvent : public CVEvent {
public:
    BOOL Parse(const char* line) override;
    CString Format() const override;
    const CString* GetSceneName() const override { return m_pSceneEvent ? &m_pSceneEvent->m_strScene : nullptr; }

    int m_nX = 0;
    int m_nY = 0;
    CVSceneEvent* m_pSceneEvent = nullptr;  // not owned
};

// The events of one recording and where the replay stands in them.
class CVRecordReader {
public:
    CVRecordReader() = default;
    ~CVRecordReader();
    CVRecordReader(const CVRecordReader&) = delete;
    CVRecordReader& operator=(const CVRecordReader&) = delete;

    // Parses a recording from the start of the stream, adding to what was read before.
    void Read(IStream* stream);
    // Parses one line: a setting or an event.
    void ReadLine(const CString& line);
    // The next event due at t (replay clock), or none; several due at once are passed
    // over to the last, and a pointer event after a passed page event brings its page.
    CVEvent* NextEvent(unsigned t);
    // After the video jumped to t: the events from t on become due again.
    void SeekEvents(unsigned t);
    // The time of the page's first page event from the start marker on (0 for the start
    // marker itself), or 0xFFFFFFFF.
    unsigned FindPageTime(const CString& page) const;
    void Clear();

    CString m_strProjectFile;
    CString m_strVideoFile;
    CString m_strLayout;
    CString m_strName;
    int m_nCurrent = -1;
    CArray<CVEvent*, CVEvent*> m_events;
    int m_nStart = -1;
    CVSceneEvent* m_pLastScene = nullptr;
    // Asked to show a page that a pointer event brings (a navigation that leaves the
    // video where it is).
    HWND m_hOwner = nullptr;

private:
    void RequestPage(CVEvent* event) const;
};

// The recording file of the capture mode.
class CVRecordWriter {
public:
    CVRecordWriter() = default;
    ~CVRecordWriter() { Close(); }
    CVRecordWriter(const CVRecordWriter&) = delete;
    CVRecordWriter& operator=(const CVRecordWriter&) = delete;

    // Creates the file (closing the one open) and writes "ProjectFile=" with the work.
    BOOL Open(const CString& path, const CString& work);
    // An event line of type 2 with the tick count, the code and, when not empty, the text.
    void WriteEvent(int code, const CString& text);
    void WriteSetting(const char* key, const CString& value);
    void Close();
    BOOL IsOpen() const { return m_pFile != nullptr; }
    const CString& GetPath() const { return m_strPath; }

private:
    void WriteLine(const CString& line);

    CString m_strPath;
    FILE* m_pFile = nullptr;
};

// The outside capture control: it records the screen into a video file of its own.
// {B66BA0D9-4134-49F7-95AB-4FFBC664979E}
extern const IID IID_IVideoCapture;
struct IVideoCapture : IUnknown {
    virtual HRESULT SetBasePath(BSTR path) = 0;
    // Starts recording; the video file's path.
    virtual HRESULT Start(BSTR* videoPath) = 0;
    virtual HRESULT Stop() = 0;
};
#define VIDEOCAPTURE_PROGID "VideoCap.AXVideoCap.1"

// The video of the replay: the recording's video file in the media player pane.
class CReplayVideo {
public:
    virtual ~CReplayVideo() = default;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Seconds from the start.
    virtual double GetPosition() = 0;
    virtual void SetPosition(double seconds) = 0;
};

// The recording's name for a work: SRC from after its last separator up to and including
// its last "." (all of that when it has none).
CString RecordingTitle(const CString& src);
// base + "%d-%02d%02d%02d%02d%02d" of the local time + ".VZV".
CString RecordingPath(const CString& base, const SYSTEMTIME& now);
