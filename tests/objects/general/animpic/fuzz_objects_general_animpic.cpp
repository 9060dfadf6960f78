// Fuzz target of the animation decoders: the first byte picks FLI/FLC, GIF or MNG, the
// rest is the file; it is opened and played for a while.
#include <cstddef>
#include <cstdint>

#include "objects/general/animpic/PLAnimFLIC.h"
#include "objects/general/animpic/PLAnimGif.h"
#include "objects/general/animpic/PLAnimMNG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20)) return 0;
    PLAnimBmp* anim = nullptr;
    switch (data[0] % 3) {
        case 0:
            anim = new PLAnimFLIC;
            break;
        case 1:
            anim = new PLAnimGif;
            break;
        default:
            anim = new PLAnimMNG;
            break;
    }
    auto* source = new PLMemSource;
    source->Open(data + 1, static_cast<int>(size - 1), "fuzz");
    if (anim->OpenSource(source))
        for (int i = 0; i < 16; ++i) anim->NextFrame(0);
    delete anim;
    return 0;
}
