#include "platform/metafile/wmfdecoder.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <QPainter>

#include "platform/picture/planydec.h"
#include "platform/picture/plexcept.h"

void PLWMFDecoder::ReadHeader()
{
    const PLReader data = WholeData();
    std::string error;
    metafile_ = metafile::Metafile::FromBytes(data.Data(), data.Size(), &error);
    if (!metafile_) throw PLTextException(PL_ERRFORMAT_UNKNOWN, error);
    // A picture larger than the kit makes is drawn scaled down to fit, keeping its shape.
    double w = metafile_->NaturalSize().width(), h = metafile_->NaturalSize().height();
    const double side = std::fmin(1.0, kMaxSide / std::fmax(w, h));
    const double area = std::fmin(1.0, std::sqrt(static_cast<double>(kMaxPixels) / (w * h)));
    const double scale = std::fmin(side, area);
    if (scale < 1) {
        w = std::fmax(1.0, std::floor(w * scale + 1e-6));
        h = std::fmax(1.0, std::floor(h * scale + 1e-6));
    }
    SetSize(static_cast<long long>(w), static_cast<long long>(h), false);
}

void PLWMFDecoder::DecodeImage(PLBmp* bmp)
{
    if (!metafile_) throw PLTextException(PL_ERRINTERNAL, "no metafile read");
    // Drawn top-down, as onto a device context, into the bitmap's own memory read as a
    // top-down image, whose rows are then put in the bitmap's bottom-up order: no second
    // picture-sized buffer.
    const int w = bmp->GetWidth(), h = bmp->GetHeight();
    const qsizetype stride = bmp->GetBytesPerLine();
    BYTE* bits = bmp->GetPixels();
    if (!bits) throw PLTextException(PL_ERRNO_MEMORY, "out of memory");
    {
        QImage image(bits, w, h, stride, QImage::Format_ARGB32);
        if (image.isNull()) throw PLTextException(PL_ERRNO_MEMORY, "out of memory");
        image.fill(Qt::white);
        QPainter painter(&image);
        metafile::Play(painter, *metafile_, QRectF(0, 0, w, h));
    }
    std::vector<BYTE> row(static_cast<size_t>(stride));
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        BYTE* a = bits + static_cast<size_t>(top) * static_cast<size_t>(stride);
        BYTE* b = bits + static_cast<size_t>(bottom) * static_cast<size_t>(stride);
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
    }
}

namespace metafile {

void InstallMetafileDecoder()
{
    PLAnyPicDecoder::SetMetafileDecoderFactory([]() -> PLPicDecoder* { return new PLWMFDecoder; });
}

}  // namespace metafile
