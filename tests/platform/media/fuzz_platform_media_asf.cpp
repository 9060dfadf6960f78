// libFuzzer target of the Windows Media (ASF) reader: the input is an ASF file. It is
// opened from a stream; every stream of its profile is described (type, media type with
// its format block) and read to its end, whole and from a range.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/com/ccomptr.h"
#include "platform/media/wmsdk.h"
#include "platform/storage/memstream.h"

namespace {

// Stops at the first result that is not S_OK or comes without a buffer; the cap of 4096 bounds the
// time one input can take. Number 0 asks for the next sample of whichever stream has one.
void ReadSamples(IWMSyncReader* reader, WORD number)
{
    for (int i = 0; i < 4096; ++i) {
        INSSBuffer* buffer = nullptr;
        QWORD time = 0, duration = 0;
        DWORD flags = 0;
        WORD from = 0;
        if (reader->GetNextSample(number, &buffer, &time, &duration, &flags, nullptr, &from) != S_OK || !buffer) break;
        BYTE* bytes = nullptr;
        DWORD length = 0;
        if (SUCCEEDED(buffer->GetBufferAndLength(&bytes, &length)) && bytes && length) {
            // Touching both ends lets a memory checker catch a length larger than the buffer;
            // volatile keeps the reads from being optimised away.
            volatile BYTE sum = bytes[0] ^ bytes[length - 1];
            (void)sum;
        }
        buffer->Release();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    CComPtr<IWMSyncReader> reader;
    if (FAILED(WMCreateSyncReader(nullptr, 0, &reader)) || !reader) return 0;
    IStream* stream = SHCreateMemStream(data, static_cast<UINT>(size));
    if (!stream) return 0;
    const HRESULT opened = reader->OpenStream(stream);
    // From here the stream lives only by references the reader holds itself.
    stream->Release();
    if (FAILED(opened)) return 0;
    CComPtr<IWMProfile> profile;
    DWORD count = 0;
    std::vector<WORD> numbers;
    if (SUCCEEDED(reader->QueryInterface(IID_IWMProfile, reinterpret_cast<void**>(&profile))) && profile &&
        SUCCEEDED(profile->GetStreamCount(&count))) {
        // The count comes from the input, so the walk is capped at 128 streams.
        for (DWORD i = 0; i < count && i < 128; ++i) {
            CComPtr<IWMStreamConfig> config;
            if (FAILED(profile->GetStream(i, &config)) || !config) continue;
            GUID type{};
            WORD number = 0;
            config->GetStreamType(&type);
            if (SUCCEEDED(config->GetStreamNumber(&number))) numbers.push_back(number);
            CComPtr<IWMMediaProps> props;
            DWORD need = 0;
            if (FAILED(config->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props))) || !props ||
                FAILED(props->GetMediaType(nullptr, &need)) || need > (1u << 24))
                continue;
            // The first GetMediaType call gave only the size. Words of 8 bytes align the record
            // for WM_MEDIA_TYPE, and the extra one covers the remainder: need 90 gives 12 words,
            // 96 bytes.
            std::vector<uint64_t> record(need / sizeof(uint64_t) + 1);
            auto* media = reinterpret_cast<WM_MEDIA_TYPE*>(record.data());
            if (need >= sizeof(WM_MEDIA_TYPE) && props->GetMediaType(media, &need) == S_OK && media->pbFormat &&
                media->cbFormat) {
                volatile BYTE last = media->pbFormat[media->cbFormat - 1];
                (void)last;
            }
        }
    }
    for (WORD number : numbers) {
        DWORD most = 0;
        // TRUE asks for the stream's samples still compressed, so this must come before the reads
        // below.
        reader->SetReadStreamSamples(number, TRUE);
        reader->GetMaxStreamSampleSize(number, &most);
    }
    ReadSamples(reader, 0);
    // Goes back to the start, as the read before has moved the reader on.
    reader->SetRange(0, 0);
    for (WORD number : numbers) ReadSamples(reader, number);
    // Times are in units of 100 ns: from 0.1 s, for 0.5 s.
    reader->SetRange(1000000, 5000000);
    ReadSamples(reader, 0);
    reader->Close();
    return 0;
}
