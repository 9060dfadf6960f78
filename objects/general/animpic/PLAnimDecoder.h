// PLAnimDecoder: makes the animation decoder for a format kind and opens it on a stream.
#pragma once

#include <memory>

#include "objects/general/animpic/PLAnimBmp.h"

// Format kinds.
enum {
    PL_ANIM_MNG = 1,
    PL_ANIM_GIF = 2,
    PL_ANIM_FLIC = 3,
};

class PLAnimDecoder {
public:
    virtual ~PLAnimDecoder() = default;

    // 1 with the opened decoder in *out; 0 with *out null for a kind no decoder reads or
    // data the decoder cannot open.
    int MakeAnimFromStream(IStream* stream, const char* name, int kind, PLAnimBmp** out);
    // The decoder of the kind, not yet opened; null for a kind no decoder reads. It takes
    // from the budget of the work playing as it is made.
    std::unique_ptr<PLAnimBmp> MakeAnim(int kind);
};

// The module-wide animation decoder factory (user-interface thread only).
PLAnimDecoder& GetAnimDecoder();
