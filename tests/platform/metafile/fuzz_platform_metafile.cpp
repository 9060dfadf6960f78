// libFuzzer target: any bytes read as a WMF or EMF metafile are refused with a reason or
// play onto a device context without a fault, whatever their records ask for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/metafile/metafile.h"
#include "tests/platform/gdi/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    EnsureGuiApp();
    std::string error;
    auto mf = metafile::Metafile::FromBytes(data, size, &error);
    if (!mf) return 0;
    static MemDC dc(64, 48);
    dc.Fill(0xFFFFFFFF);
    metafile::PlayMetafile(dc, *mf, QRectF(0, 0, 64, 48));
    // Turned and stretched, as a rotated object draws it.
    metafile::PlayMetafile(dc, *mf, QRectF(-10, 5, 200, 3), QTransform().rotate(30));
    return 0;
}
