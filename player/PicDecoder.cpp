#include "player/PicDecoder.h"

#include <memory>

#include "platform/picture/plexcept.h"
#include "player/PLStreamSource.h"

PLAnyPicDecoder& GetPicDecoder()
{
    static PLAnyPicDecoder decoder;
    return decoder;
}

void PLPicDecoder::MakeBmpFromStream(IStream* stream, const char* name, PLBmp* bmp, int bitsWanted,
                                     PLIProgressNotification* progressSink)
{
    // 1, 2. A stream source of our own, opened on the stream. A source that could not be
    // opened is never decoded from.
    auto source = std::make_unique<PLStreamSource>(progressSink);
    if (source->Open(stream, name) != 0) {
        bmp->Empty();
        throw PLTextException(PL_ERRNO_MEMORY, "the picture stream cannot be read");
    }
    // 3. The decoder takes the source, makes the bitmap and, closing, deletes the source.
    // 4. On the kit's error the decoder is closed before the error passes on.
    try {
        Open(source.release());
        MakeBmp(bmp, bitsWanted);
    } catch (...) {
        if (GetDataSource()) Close();
        bmp->Empty();
        throw;
    }
    Close();
    // 5. The caller's reference to the stream stays the caller's: every caller releases it
    // after the call.
}
