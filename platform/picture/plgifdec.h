// GIF files through giflib: the first image of the file on its logical screen; a
// transparent colour gives the alpha channel.
#pragma once

#include <vector>

#include "platform/picture/plpicdec.h"

class PLGIFDecoder : public PLPicDecoder {
public:
    ~PLGIFDecoder() override;

    // giflib's handle and our reading position; public only for the C callback.
    struct State;

protected:
    void ReadHeader() override;
    void DecodeImage(PLBmp* bmp) override;
    void Reset() override;

private:
    State* state_ = nullptr;
};
