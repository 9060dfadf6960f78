// Photoshop PSD files: the merged picture that follows the layers, in bitmap, grey,
// duotone, indexed, RGB, CMYK or multichannel mode, 1, 8 or 16 bits, raw or PackBits;
// the first channel after the colours is alpha, and colours blended onto white by the
// writer are taken back off it.
#pragma once

#include <vector>

#include "platform/picture/plpicdec.h"

class PLPSDDecoder : public PLPicDecoder {
protected:
    void ReadHeader() override;
    void DecodeImage(PLBmp* bmp) override;

private:
    int channels_ = 0;
    int depth_ = 0;
    int mode_ = 0;
    int colourChannels_ = 0;
    size_t dataOffset_ = 0;
    std::vector<DWORD> palette_;
};
