/*
 * Runs the steps common to the picture decoders and leaves the format to the virtual methods. Open
 * or Attach closes the previous picture, stores the source and calls ReadHeader, which must set
 * the size; MakeBmp then reserves memory, creates the bitmap and calls DecodeImage. Close returns
 * the object to its empty state, ready for another picture.
 */
#include "platform/picture/plpicdec.h"

#include <memory>

#include "platform/picture/plexcept.h"

PLPicDecoder::PLPicDecoder() = default;

// Reset is not called here, as the derived part is already gone; a decoder with resources to free
// needs its own destructor.
PLPicDecoder::~PLPicDecoder()
{
    if (dataSrc_ && ownsSource_) delete dataSrc_;
}

bool PLPicDecoder::SizeAllowed(long long width, long long height)
{
    // The sides are bounded before they are multiplied, so the product cannot overflow. 8192 x
    // 8192 is exactly the limit and passes.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

void PLPicDecoder::CheckSize(long long width, long long height)
{
    if (width <= 0 || height <= 0) throw PLTextException(PL_ERRFORMAT_UNKNOWN, "picture has no pixels");
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        throw PLTextException(PL_ERRDIB_TOO_LARGE, "picture too large");
}

void PLPicDecoder::SetSize(long long width, long long height, bool hasAlpha)
{
    // Checked before the casts, so both sides fit an int.
    CheckSize(width, height);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    hasAlpha_ = hasAlpha;
}

PLReader PLPicDecoder::WholeData() const
{
    if (!dataSrc_) throw PLTextException(PL_ERRINTERNAL, "no data source");
    const int left = dataSrc_->GetBytesLeft();
    const BYTE* data = dataSrc_->ReadEverything();
    // A count of zero or less gives an empty reader.
    return PLReader(data, left > 0 ? static_cast<size_t>(left) : 0);
}

void PLPicDecoder::Open(PLDataSource* dataSrc)
{
    Close();
    dataSrc_ = dataSrc;
    // Ownership is recorded before ReadHeader, so that a source whose header fails is still
    // deleted by Close or the destructor.
    ownsSource_ = true;
    ReadHeader();
}

void PLPicDecoder::Attach(PLDataSource* dataSrc)
{
    Close();
    dataSrc_ = dataSrc;
    ownsSource_ = false;
    ReadHeader();
}

void PLPicDecoder::MakeBmp(PLBmp* bmp, int bitsWanted)
{
    // width_ stays 0 until a header has set a size.
    if (!dataSrc_ || width_ <= 0) throw PLTextException(PL_ERRINTERNAL, "no picture opened");
    if (bitsWanted != 32) throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "only 32 bits per pixel are made");
    std::shared_ptr<void> share;
    // If the budget's owner has let it go, lock gives null and the bitmap is made without a limit.
    if (const std::shared_ptr<PLPictureBudget> budget = budget_.lock()) {
        // Four bytes per pixel: 1000 x 500 takes 2000000 bytes, with the decoder's working memory
        // passed separately.
        const long long kept = static_cast<long long>(width_) * height_ * 4;
        share = PLPictureBudget::Take(budget, kept, WorkingBytes());
        if (!share) {
            bmp->Empty();
            throw PLTextException(PL_ERRNO_MEMORY, "the work's pictures hold all the memory they may take");
        }
    }
    try {
        if (WritesEveryPixel()) bmp->CreateForOverwrite(width_, height_, hasAlpha_);
        else bmp->Create(width_, height_, 32, hasAlpha_);
        DecodeImage(bmp);
        // The bitmap gets the share only after a full decode; on an exception the local pointer
        // drops it.
        bmp->HoldShare(std::move(share));
    } catch (...) {
        bmp->Empty();
        throw;
    }
}

void PLPicDecoder::Close()
{
    // Comes before the source is deleted, because a decoder's state may still point into its
    // bytes.
    Reset();
    if (dataSrc_ && ownsSource_) delete dataSrc_;
    dataSrc_ = nullptr;
    ownsSource_ = false;
    width_ = height_ = 0;
    hasAlpha_ = false;
}

void PLPicDecoder::MakeBmpFromMemory(const BYTE* data, int size, PLBmp* bmp, int bitsWanted,
                                     PLIProgressNotification* progressSink, const char* name)
{
    auto src = std::make_unique<PLMemSource>(progressSink);
    src->Open(data, size, name);
    try {
        // From here the decoder owns the source, and Close deletes it on both ways out.
        Open(src.release());
        MakeBmp(bmp, bitsWanted);
    } catch (...) {
        Close();
        bmp->Empty();
        throw;
    }
    Close();
}
