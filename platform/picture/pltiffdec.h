// TIFF files through libtiff: the first picture of the file, turned as its orientation
// says. Grey, palette, RGB and CIELab strips of 1 to 16 bits are read as they are stored
// (CIELab made sRGB here); everything else libtiff can turn into RGBA (tiles, separate
// planes, YCbCr, CMYK, ...) goes through its RGBA reader.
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
    // Line y of the picture as the file stores it: the bitmap's own, or a line kept for Orient.
    DWORD* StoredLine(PLBmp* bmp, int y);
    // Puts the stored picture into the bitmap the way its orientation says.
    void Orient(PLBmp* bmp);

    State* state_ = nullptr;
};
