// JPEG files through libjpeg: grey, colour and CMYK pictures (baseline or progressive).
// A picture that ends early or has damaged entropy-coded data is refused.
#pragma once

#include "platform/picture/plpicdec.h"

class PLJPEGDecoder : public PLPicDecoder {
public:
    ~PLJPEGDecoder() override;

    // libjpeg's state; public only for the C callbacks.
    struct State;

protected:
    void ReadHeader() override;
    void DecodeImage(PLBmp* bmp) override;
    void Reset() override;
    // A progressive picture's coefficients, kept whole until its last scan.
    long long WorkingBytes() const override;
    // Every line is written or the decode fails.
    bool WritesEveryPixel() const override { return true; }

private:
    State* state_ = nullptr;
};
