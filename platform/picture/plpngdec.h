// PNG files through libpng: every colour type and depth, interlaced or not; 16-bit samples
// are rounded to 8 bits, transparency (alpha or tRNS) gives the alpha channel.
#pragma once

#include "platform/picture/plpicdec.h"

class PLPNGDecoder : public PLPicDecoder {
public:
    ~PLPNGDecoder() override;

protected:
    void ReadHeader() override;
    void DecodeImage(PLBmp* bmp) override;
    void Reset() override;

public:
    // libpng's state and our reading position; public only for the C callbacks.
    struct State;

private:
    State* state_ = nullptr;
};
