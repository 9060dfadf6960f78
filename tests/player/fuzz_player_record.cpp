// libFuzzer target of the recording reader: the input is a recording file. It is read from
// a stream, then replayed: the events due along the replay clock, a jump back and forward,
// and the page times asked for every page it names.
#include <cstddef>
#include <cstdint>

#include "platform/storage/memstream.h"
#include "player/ZVOCXPlayerRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    IStream* stream = SHCreateMemStream(data, static_cast<UINT>(size));
    if (!stream) return 0;
    CVRecordReader reader;
    reader.Read(stream);
    stream->Release();
    unsigned last = 0;
    for (INT_PTR i = 0; i < reader.m_events.GetSize(); ++i)
        if (reader.m_events[i]->m_nTime > last) last = reader.m_events[i]->m_nTime;
    const unsigned step = last / 64 + 1;
    for (unsigned t = 0; t <= last && t + step > t; t += step)
        while (reader.NextEvent(t)) {
        }
    reader.SeekEvents(last / 2);
    reader.NextEvent(last);
    reader.SeekEvents(0);
    reader.NextEvent(0);
    for (INT_PTR i = 0; i < reader.m_events.GetSize() && i < 256; ++i) {
        const CString* page = reader.m_events[i]->GetSceneName();
        if (page) reader.FindPageTime(*page);
        reader.m_events[i]->Format();
    }
    return 0;
}
