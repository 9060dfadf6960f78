// The any-format decoder: tells the format from the first bytes of the data (metafiles
// from a name containing ".WMF" or ".EMF") and hands the picture to that format's decoder.
#pragma once

#include <memory>

#include "platform/picture/plpicdec.h"

enum PLPicFormat {
    PL_FT_UNKNOWN = 0,
    PL_FT_WINBMP,
    PL_FT_TGA,
    PL_FT_TIFF,
    PL_FT_JPEG,
    PL_FT_PICT,
    PL_FT_PNG,
    PL_FT_WMF,
    PL_FT_PCX,
    PL_FT_PGM,
    PL_FT_GIF,
    PL_FT_PPM,
    PL_FT_PSD,
    PL_FT_COUNT
};

class PLAnyPicDecoder : public PLPicDecoder {
public:
    PLAnyPicDecoder();
    ~PLAnyPicDecoder() override;

    void MakeBmp(PLBmp* bmp, int bitsWanted) override;

    // The format of the picture opened last (PL_FT_UNKNOWN when none is open).
    PLPicFormat GetFileFormat() const { return format_; }

    // The format of data whose first bytes are given (size of them) under a name.
    static PLPicFormat DetermineFormat(const BYTE* data, int size, const char* name);
    // Bytes of data the format test looks at (the PICT test looks behind the 512-byte
    // file header PICT files begin with).
    static const int kTestBytes = 528;

    // Metafiles are played by a decoder outside the kit; until one is set they are refused
    // with PL_ERRFORMAT_NOT_COMPILED.
    typedef PLPicDecoder* (*MetafileDecoderFactory)();
    static void SetMetafileDecoderFactory(MetafileDecoderFactory factory);

protected:
    void ReadHeader() override;
    void DecodeImage(PLBmp* bmp) override;
    void Reset() override;

private:
    PLPicDecoder* DecoderFor(PLPicFormat format);

    std::unique_ptr<PLPicDecoder> decoders_[PL_FT_COUNT];
    PLPicDecoder* current_ = nullptr;
    PLPicFormat format_ = PL_FT_UNKNOWN;
};
