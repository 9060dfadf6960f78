/*
 * Picks a decoder class by format kind, opens it on a stream and hands it to the caller, who then
 * owns it.
 */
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
    // The reference taken here keeps the stream alive until Open has returned, whether it succeeds
    // or not.
    stream->AddRef();
    std::unique_ptr<PLAnimBmp> anim = MakeAnim(kind);
    const BOOL opened = anim && anim->Open(stream, name);
    stream->Release();
    // A decoder that did not open is still held by anim and is freed on return.
    if (!opened) return 0;
    *out = anim.release();
    return 1;
}

std::unique_ptr<PLAnimBmp> PLAnimDecoder::MakeAnim(int kind)
{
    switch (kind) {
        case PL_ANIM_MNG:
            return std::make_unique<PLAnimMNG>();
        case PL_ANIM_GIF:
            return std::make_unique<PLAnimGif>();
        case PL_ANIM_FLIC:
            return std::make_unique<PLAnimFLIC>();
        default:
            return nullptr;
    }
}

PLAnimDecoder& GetAnimDecoder()
{
    static PLAnimDecoder decoder;
    return decoder;
}
