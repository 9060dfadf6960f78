// Truevision TGA files: colour-mapped, true-colour and grey pictures, plain or run-length
// encoded, in either row and column order; alpha from the descriptor's attribute bits.
#pragma once

#include <vector>

#include "platform/picture/plpicdec.h"

class PLTGADecoder : public PLPicDecoder {
public:
    // Whether the first bytes of a file make a plausible header (TGA has no signature).
    static bool LooksLikeTGA(const BYTE* data, int size);

protected:
    void ReadHeader() override;
    void DecodeImage(PLBmp* bmp) override;

private:
    DWORD ReadPixel(const uint8_t* p) const;

    int imageType_ = 0;
    int depth_ = 0;
    int alphaBits_ = 0;
    bool rightToLeft_ = false;
    bool topDown_ = false;
    size_t dataOffset_ = 0;
    std::vector<DWORD> palette_;
};
