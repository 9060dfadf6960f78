// The picture kit's metafile decoder: a WMF or EMF drawn at its natural size (96 dots per
// inch) on white into a 32-bit bitmap. The any-format decoder hands it names with ".WMF"
// or ".EMF" once InstallMetafileDecoder has run.
#pragma once

#include <memory>

#include "platform/metafile/metafile.h"
#include "platform/picture/plpicdec.h"

class PLWMFDecoder : public PLPicDecoder {
protected:
    void ReadHeader() override;
    void DecodeImage(PLBmp* bmp) override;
    void Reset() override { metafile_.reset(); }

private:
    std::unique_ptr<metafile::Metafile> metafile_;
};

namespace metafile {
// Lets the any-format decoder play metafiles through PLWMFDecoder.
void InstallMetafileDecoder();
}  // namespace metafile
