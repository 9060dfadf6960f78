/*
 * Turns a recording's text lines into a list of events, hands them out as the replay clock
 * advances, and writes such lines in capture mode. Read cuts the stream into lines, ReadLine
 * stores a setting or appends an event, and NextEvent and SeekEvents move m_nCurrent, the index of
 * the last event passed, through the list. Events keep the order of the file and are not sorted,
 * so both count on times that don't decrease. The reader owns the events until Clear.
 */
#include "player/ZVOCXPlayerRecord.h"

#include <cstdlib>
#include <cstring>

#include "platform/ui/window.h"
#include "platform/win/clock.h"
#include "platform/win/path.h"
#include "player/ZVOCXPlayerCtrl.h"

// {B66BA0D9-4134-49F7-95AB-4FFBC664979E}
const IID IID_IVideoCapture = {0xB66BA0D9, 0x4134, 0x49F7, {0x95, 0xAB, 0x4F, 0xFB, 0xC6, 0x64, 0x97, 0x9E}};

namespace {

// Reading a recording goes by chunks of this size; a line must end inside one.
const ULONG kChunk = 1000;

// Skips blanks, then reads a decimal field (with its sign) into value; the text after it.
const char* ReadLong(const char* p, long long& value, bool& ok)
{
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    value = std::strtoll(p, &end, 10);
    // strtoll leaves end at p when there is no number, which is how a missing field is told from a
    // 0.
    ok = end != p;
    return end;
}

// The type and time that every event line starts with.
const char* ReadHead(const char* line, CVEvent& event, bool& ok)
{
    long long type = 0, time = 0;
    const char* p = ReadLong(line, type, ok);
    if (ok) p = ReadLong(p, time, ok);
    event.m_nType = static_cast<int>(type);
    // A negative time wraps to unsigned, so a tick count written with %d above the signed range
    // comes back whole: -1 reads as 4294967295.
    event.m_nTime = static_cast<unsigned>(time);
    return p;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

}  // namespace

BOOL CVEvent::Parse(const char* line)
{
    bool ok = false;
    ReadHead(line, *this, ok);
    return ok;
}

CString CVEvent::Format() const
{
    CString s;
    s.Format("%d %u", m_nType, m_nTime);
    return s;
}

BOOL CVSceneEvent::Parse(const char* line)
{
    bool ok = false;
    const char* p = ReadHead(line, *this, ok);
    if (!ok) return FALSE;
    while (*p == ' ' || *p == '\t') ++p;
    // The name stops at the next blank or after ZVREC_MAX_PAGE_NAME bytes; a line with no name
    // still parses and leaves the scene empty.
    size_t n = 0;
    while (p[n] && p[n] != ' ' && p[n] != '\t' && n < ZVREC_MAX_PAGE_NAME) ++n;
    m_strScene = CString(p, static_cast<int>(n));
    return TRUE;
}

CString CVSceneEvent::Format() const { return CVEvent::Format() + " " + m_strScene; }

BOOL CVMouseEvent::Parse(const char* line)
{
    bool ok = false;
    const char* p = ReadHead(line, *this, ok);
    long long x = 0, y = 0;
    if (ok) p = ReadLong(p, x, ok);
    if (ok) ReadLong(p, y, ok);
    m_nX = static_cast<int>(x);
    m_nY = static_cast<int>(y);
    return ok;
}

CString CVMouseEvent::Format() const
{
    CString s;
    s.Format(" %d %d", m_nX, m_nY);
    return CVEvent::Format() + s;
}

// ---------------------------------------------------------------------------------------

CVRecordReader::~CVRecordReader() { Clear(); }

void CVRecordReader::Clear()
{
    for (INT_PTR i = 0; i < m_events.GetSize(); ++i) delete m_events[i];
    m_events.RemoveAll();
    // The indexes and the page pointer refer to the events just deleted, so they have to be reset
    // too; the settings strings stay.
    m_nCurrent = -1;
    m_nStart = -1;
    m_pLastScene = nullptr;
}

void CVRecordReader::Read(IStream* stream)
{
    if (!stream) return;
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    char chunk[kChunk];
    ULONGLONG offset = 0;
    for (;;) {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset);
        ULONG got = 0;
        const HRESULT hr = FAILED(stream->Seek(at, STREAM_SEEK_SET, nullptr)) ? E_FAIL : stream->Read(chunk, kChunk, &got);
        if (FAILED(hr) || got > kChunk) return;
        // Lines that end, with their terminators, inside the chunk; the next chunk starts at
        // the first unfinished one.
        ULONG start = 0;
        ULONG used = 0;
        while (start < got) {
            ULONG end = start;
            while (end < got && !IsLineEnd(chunk[end])) ++end;
            // An unfinished line is left for the next chunk: if the last complete line ends at
            // byte 990 of 1000, used is 990 and the next read starts there.
            if (end >= got) break;
            ULONG next = end;
            while (next < got && IsLineEnd(chunk[next])) ++next;
            if (next >= got && got == kChunk) break;  // its terminators may go on
            if (end > start) ReadLine(CString(chunk + start, static_cast<int>(end - start)));
            start = next;
            used = next;
        }
        if (got < kChunk) return;
        // A line of a whole chunk or more cannot be read; it ends the recording.
        if (used == 0) return;
        offset += used;
    }
}

void CVRecordReader::ReadLine(const CString& line)
{
    const int eq = line.Find('=');
    if (eq >= 0) {
        const CString key = line.Left(eq);
        const CString value = line.Mid(eq + 1);
        if (key.CompareNoCase("ProjectFile") == 0) {
            m_strProjectFile = value;
            return;
        }
        if (key.CompareNoCase("VideoFile") == 0) {
            m_strVideoFile = value;
            return;
        }
        if (key.CompareNoCase("Layout") == 0) {
            m_strLayout = value;
            return;
        }
    }
    // Lines with an unknown key also get here, so an event whose page name holds an equals sign,
    // such as 2 500 a=b, is still read.
    CVEvent head;
    if (!head.Parse(line)) return;
    const int type = head.m_nType & 0xFFFF;
    if (type == ZVREC_START || type == ZVREC_PAGE) {
        if (type == ZVREC_START) m_nStart = static_cast<int>(m_events.GetSize());
        auto* page = new CVSceneEvent;
        page->Parse(line);
        m_events.Add(page);
        m_pLastScene = page;
    } else if (type == ZVREC_POINTER) {
        auto* pointer = new CVMouseEvent;
        if (!pointer->Parse(line)) {
            delete pointer;
            return;
        }
        pointer->m_pSceneEvent = m_pLastScene;
        m_events.Add(pointer);
    }
}

// Does nothing for events other than pointers, or for pointers read before any page. SendMessage
// returns only after the window has handled the message, so the name passed by address stays valid
// meanwhile.
void CVRecordReader::RequestPage(CVEvent* event) const
{
    auto* pointer = dynamic_cast<CVMouseEvent*>(event);
    if (!pointer || !pointer->m_pSceneEvent || !m_hOwner) return;
    SendMessage(m_hOwner, WM_QUEUENAVIGATION, 0x10001,
                reinterpret_cast<LPARAM>(static_cast<const char*>(pointer->m_pSceneEvent->m_strScene)));
}

CVEvent* CVRecordReader::NextEvent(unsigned t)
{
    const int last = static_cast<int>(m_events.GetSize()) - 1;
    // 1.
    if (m_nCurrent >= last) return nullptr;
    if (m_events[m_nCurrent + 1]->m_nTime > t) return nullptr;
    // 2.
    ++m_nCurrent;
    bool passedPage = false;
    // A start marker that comes up first is returned by itself, so the caller sees it even when
    // later events are due.
    if ((m_events[m_nCurrent]->m_nType & 0xFFFF) != ZVREC_START) {
        while (m_nCurrent < last && m_events[m_nCurrent + 1]->m_nTime <= t) {
            const int passed = m_events[m_nCurrent]->m_nType & 0xFFFF;
            if (passed == ZVREC_PAGE) passedPage = true;
            ++m_nCurrent;
            if (passed == ZVREC_START) break;
        }
    }
    // 3.
    CVEvent* event = m_events[m_nCurrent];
    // With a page at 100, pointers at 110 and 130 and t = 120, the pointer at 110 is returned and
    // the caller doesn't see the page event, so its page is requested here.
    if (passedPage) RequestPage(event);
    return event;
}

void CVRecordReader::SeekEvents(unsigned t)
{
    const int count = static_cast<int>(m_events.GetSize());
    // Without a start marker the search starts at the first event.
    for (int i = m_nStart < 0 ? 0 : m_nStart; i < count; ++i) {
        if (m_events[i]->m_nTime < t) continue;
        // Past the start marker the position goes back one event further, so that the last event
        // before t is returned next. With the marker at index 0 and events at 0, 100, 200 and 300,
        // seeking 250 stops at i = 3 and sets 1, which makes the event at 200 due.
        m_nCurrent = i - 1 <= m_nStart ? i - 1 : i - 2;
        if (m_nCurrent >= 0) RequestPage(m_events[m_nCurrent]);
        return;
    }
}

unsigned CVRecordReader::FindPageTime(const CString& page) const
{
    // From the start marker on: the page the video starts with is found at 0.
    for (INT_PTR i = m_nStart < 0 ? 0 : m_nStart; i < m_events.GetSize(); ++i) {
        CVEvent* event = m_events[i];
        const int type = event->m_nType & 0xFFFF;
        if (type != ZVREC_PAGE && type != ZVREC_START) continue;
        // The cast holds because ReadLine creates a CVSceneEvent for both of these types.
        if (static_cast<CVSceneEvent*>(event)->m_strScene != page) continue;
        return type == ZVREC_START ? 0 : event->m_nTime;
    }
    return 0xFFFFFFFFu;
}

// ---------------------------------------------------------------------------------------

BOOL CVRecordWriter::Open(const CString& path, const CString& work)
{
    Close();
    m_strPath = path;
    // Binary mode keeps the line feed in WriteLine from gaining a second carriage return.
    m_pFile = std::fopen(zvpath::Resolve(static_cast<const char*>(path)).c_str(), "wb");
    if (!m_pFile) return FALSE;
    std::setvbuf(m_pFile, nullptr, _IOFBF, 4096);
    WriteSetting("ProjectFile", work);
    return TRUE;
}

void CVRecordWriter::WriteLine(const CString& line)
{
    // Lines written while no file is open are dropped without an error.
    if (!m_pFile) return;
    std::fwrite(static_cast<const char*>(line), 1, static_cast<size_t>(line.GetLength()), m_pFile);
    // Recording files end their lines with a carriage return and a line feed.
    std::fwrite("\r\n", 1, 2, m_pFile);
}

void CVRecordWriter::WriteSetting(const char* key, const CString& value) { WriteLine(CString(key) + "=" + value); }

void CVRecordWriter::WriteEvent(int code, const CString& text)
{
    CString line;
    if (text.IsEmpty())
        line.Format("%08x %d %d", ZVREC_PAGE, static_cast<int>(GetTickCount()), code);
    else
        line.Format("%08x %d %d %s", ZVREC_PAGE, static_cast<int>(GetTickCount()), code, static_cast<const char*>(text));
    WriteLine(line);
}

void CVRecordWriter::Close()
{
    if (m_pFile) std::fclose(m_pFile);
    // Cleared so that a second Close, such as the destructor's, doesn't close the file again.
    m_pFile = nullptr;
}

// ---------------------------------------------------------------------------------------

CString RecordingTitle(const CString& src)
{
    int sep = src.ReverseFind('\\');
    if (sep < 0) sep = src.ReverseFind('/');
    const CString name = src.Mid(sep + 1);
    const int dot = name.ReverseFind('.');
    // The dot is kept, so works\demo.abc gives demo followed by its dot, and a time stamp can be
    // appended directly.
    return dot >= 0 ? name.Left(dot + 1) : name;
}

CString RecordingPath(const CString& base, const SYSTEMTIME& now)
{
    CString stamp;
    stamp.Format("%d-%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    return base + stamp + ".VZV";
}
