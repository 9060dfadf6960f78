// TIFF files through libtiff: the first picture of the file. Grey, palette and RGB strips
// of 1 to 16 bits are read as they are stored; everything else libtiff can turn into RGBA
// (tiles, separate planes, YCbCr, CMYK, ...) goes through its RGBA reader.
#pragma once

#include "platform/picture/plpicdec.h"

class PLTIFFDecoder : public PLPicDecoder {
public:
    ~PLTIFFDecoder() override;

    // libtiff's handle and our reading position; public only for the C callbacks.
    struct State;

protected:
    void ReadHeader() override;
    void DecodeImage(PLBmp* bmp) override;
    void Reset() override;

private:
    void DecodeStrips(PLBmp* bmp);
    void DecodeRGBA(PLBmp* bmp);

    State* state_ = nullptr;
};
