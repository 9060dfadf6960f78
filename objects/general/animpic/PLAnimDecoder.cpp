#include "objects/general/animpic/PLAnimDecoder.h"

#include <memory>

#include "objects/general/animpic/PLAnimFLIC.h"
#include "objects/general/animpic/PLAnimGif.h"
#include "objects/general/animpic/PLAnimMNG.h"

int PLAnimDecoder::MakeAnimFromStream(IStream* stream, const char* name, int kind, PLAnimBmp** out)
{
    if (!out) return 0;
    *out = nullptr;
    if (!stream) return 0;
    stream->AddRef();
    std::unique_ptr<PLAnimBmp> anim;
    switch (kind) {
        case PL_ANIM_MNG:
            anim = std::make_unique<PLAnimMNG>();
            break;
        case PL_ANIM_GIF:
            anim = std::make_unique<PLAnimGif>();
            break;
        case PL_ANIM_FLIC:
            anim = std::make_unique<PLAnimFLIC>();
            break;
        default:
            break;
    }
    const BOOL opened = anim && anim->Open(stream, name);
    stream->Release();
    if (!opened) return 0;
    *out = anim.release();
    return 1;
}

PLAnimDecoder& GetAnimDecoder()
{
    static PLAnimDecoder decoder;
    return decoder;
}
