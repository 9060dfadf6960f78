// libFuzzer target of the OLE object's client item: the input is the item's archive bytes
// (class header, item data, then its storage, a compound file). The item is read with its
// cached presentation and drawn onto a 32-bit surface, framed.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "objects/general/ole/ZVDOleItem.h"
#include "objects/general/ole/ZVDOleObj.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    std::unique_ptr<CZVDOleItem> item = CZVDOleItem::Load(data, size);
    if (!item || !item->HasPicture()) return 0;
    static HDC dc = [] {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 64;
        info.bmiHeader.biHeight = -48;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        return memory;
    }();
    CZVDOleObj object;
    object.Location = RECT{10, 20, 50, 44};
    item->m_pOleObj = &object;
    item->Draw(dc, RECT{4, 4, 60, 44});
    item->Draw(dc, RECT{0, 0, 1, 1});
    return 0;
}
