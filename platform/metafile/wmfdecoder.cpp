#include "platform/metafile/wmfdecoder.h"

#include <string>

#include <QPainter>

#include "platform/picture/planydec.h"
#include "platform/picture/plexcept.h"

void PLWMFDecoder::ReadHeader()
{
    const PLReader data = WholeData();
    std::string error;
    metafile_ = metafile::Metafile::FromBytes(data.Data(), data.Size(), &error);
    if (!metafile_) throw PLTextException(PL_ERRFORMAT_UNKNOWN, error);
    SetSize(metafile_->NaturalSize().width(), metafile_->NaturalSize().height(), false);
}

void PLWMFDecoder::DecodeImage(PLBmp* bmp)
{
    if (!metafile_) throw PLTextException(PL_ERRINTERNAL, "no metafile read");
    const std::shared_ptr<gdi::Surface>& surface = bmp->Surface();
    QImage image = surface->Image();
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setTransform(surface->ImageTransform());
    metafile::Play(painter, *metafile_, QRectF(0, 0, bmp->GetWidth(), bmp->GetHeight()));
}

namespace metafile {

void InstallMetafileDecoder()
{
    PLAnyPicDecoder::SetMetafileDecoderFactory([]() -> PLPicDecoder* { return new PLWMFDecoder; });
}

}  // namespace metafile
