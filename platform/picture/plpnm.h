// Shared reader of the netpbm grey and colour formats (P2, P3 in text, P5, P6 in binary)
// behind the PGM and PPM decoders.
#pragma once

#include "platform/picture/plpicdec.h"

class PLPNMDecoder : public PLPicDecoder {
protected:
    // magicText and magicBinary: the digits this format accepts after 'P'.
    PLPNMDecoder(char magicText, char magicBinary, int channels);

    void ReadHeader() override;
    void DecodeImage(PLBmp* bmp) override;

private:
    char magicText_;
    char magicBinary_;
    int channels_;
    bool binary_ = false;
    unsigned maxValue_ = 255;
    size_t dataOffset_ = 0;
};
