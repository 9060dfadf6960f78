// ZSoft PCX files: 1-bit to 4-bit planar or packed colours with the header's palette,
// 8-bit with the 256-colour palette at the end, 24-bit in three planes (a fourth is alpha).
#pragma once

#include <vector>

#include "platform/picture/plpicdec.h"

class PLPCXDecoder : public PLPicDecoder {
protected:
    void ReadHeader() override;
    void DecodeImage(PLBmp* bmp) override;

private:
    int bits_ = 0;
    int planes_ = 0;
    int bytesPerLine_ = 0;
    bool rle_ = true;
    size_t dataEnd_ = 0;  // where the pixels end (the palette may follow)
    std::vector<DWORD> palette_;  // 256 entries
};
