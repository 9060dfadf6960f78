// libFuzzer target: any bytes read from a COM stream by the player's picture decoder, as a
// downloaded picture is, make a bitmap or raise the kit's error.
#include <cstddef>
#include <cstdint>

#include "platform/picture/plexcept.h"
#include "platform/storage/memstream.h"
#include "player/PicDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24)) return 0;
    IStream* stream = SHCreateMemStream(data, static_cast<UINT>(size));
    if (!stream) return 0;
    PLWinBmp bmp;
    try {
        GetPicDecoder().MakeBmpFromStream(stream, "fuzz", &bmp, 32, nullptr);
    } catch (const PLTextException&) {
    }
    stream->Release();
    return 0;
}
