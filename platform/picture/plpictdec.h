// Macintosh PICT files (version 1 and 2, with or without the 512-byte file header): only
// the bitmap opcodes are drawn (BitsRect, PackBitsRect, DirectBitsRect and their region
// forms), onto a white picture frame; every other opcode is stepped over. A picture without
// any bitmap is refused. QuickDraw never used the high byte of 32-bit pixels, so PICT
// pictures are opaque.
#pragma once

#include <vector>

#include "platform/picture/plpicdec.h"

class PLPictDecoder : public PLPicDecoder {
protected:
    void ReadHeader() override;
    void DecodeImage(PLBmp* bmp) override;
    void Reset() override;

private:
    struct PixMap;
    void ReadPixMap(PLReader& in, bool direct, bool withColours, PixMap& map);
    void ReadPixels(PLReader& in, PixMap& map);
    void Draw(const PixMap& map, int srcTop, int srcLeft, int srcBottom, int srcRight, int dstTop, int dstLeft,
              int dstBottom, int dstRight);
    void SkipOpcode(PLReader& in, unsigned opcode);

    int frameTop_ = 0;
    int frameLeft_ = 0;
    std::vector<DWORD> canvas_;
};
