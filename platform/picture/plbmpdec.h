// Windows and OS/2 bitmap files: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed,
// run-length (RLE4, RLE8) or with channel masks; an alpha mask gives the alpha channel.
#pragma once

#include <vector>

#include "platform/picture/plpicdec.h"

class PLBmpDecoder : public PLPicDecoder {
protected:
    void ReadHeader() override;
    void DecodeImage(PLBmp* bmp) override;

private:
    void DecodeRle(PLBmp* bmp, PLReader& in);

    int bits_ = 0;
    unsigned compression_ = 0;
    bool topDown_ = false;
    size_t dataOffset_ = 0;
    DWORD masks_[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    std::vector<DWORD> palette_;     // always 256 entries
};
