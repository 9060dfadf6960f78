// libFuzzer target of the MP3 reader: the input is an MP3 file. It is scanned for its
// first frame and read back as the wave file it is presented as: whole, in uneven pieces,
// from seeks relative to each origin and through a clone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects/general/sound/Mp3StreamStrm.h"
#include "platform/storage/memstream.h"

namespace {

void ReadToEnd(IStream* stream, ULONG piece)
{
    std::vector<uint8_t> buffer(piece);
    for (int i = 0; i < 1 << 16; ++i) {
        ULONG got = 0;
        if (FAILED(stream->Read(buffer.data(), piece, &got)) || got == 0) break;
    }
}

void SeekTo(IStream* stream, LONGLONG offset, DWORD origin)
{
    LARGE_INTEGER at;
    at.QuadPart = offset;
    ULARGE_INTEGER now{};
    stream->Seek(at, origin, &now);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    IStream* source = SHCreateMemStream(data, static_cast<UINT>(size));
    if (!source) return 0;
    auto* mp3 = new CMp3StreamStrm;
    mp3->Attach(source);
    source->Release();
    ReadToEnd(mp3, 4096);
    SeekTo(mp3, 0, STREAM_SEEK_SET);
    ReadToEnd(mp3, 7);
    SeekTo(mp3, -3, STREAM_SEEK_END);
    ReadToEnd(mp3, 16);
    SeekTo(mp3, 40, STREAM_SEEK_SET);
    SeekTo(mp3, 33, STREAM_SEEK_CUR);
    ReadToEnd(mp3, 64);
    STATSTG st{};
    mp3->Stat(&st, STATFLAG_NONAME);
    IStream* clone = nullptr;
    if (SUCCEEDED(mp3->Clone(&clone)) && clone) {
        ReadToEnd(clone, 1000);
        clone->Release();
    }
    mp3->Release();
    return 0;
}
