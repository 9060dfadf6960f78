// libFuzzer target: any bytes given to the any-format decoder either make a bitmap or raise
// the kit's error.
#include <cstddef>
#include <cstdint>

#include "platform/picture/planydec.h"
#include "platform/picture/plexcept.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24)) return 0;
    PLAnyPicDecoder decoder;
    PLWinBmp bmp;
    try {
        decoder.MakeBmpFromMemory(data, static_cast<int>(size), &bmp, 32, nullptr, "fuzz");
    } catch (const PLTextException&) {
    }
    return 0;
}
