#include "platform/ui/moduleres.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <QImage>

#include "platform/ui/menu.h"

namespace {

struct Resources {
    std::mutex lock;
    std::map<UINT, std::string> strings;
    std::map<UINT, QImage> icons;
    std::map<UINT, std::unique_ptr<zvui::DialogTemplate>> dialogs;
    std::map<UINT, std::vector<zvui::MenuItemTemplate>> menus;
};

bool AppendItems(HMENU menu, const std::vector<zvui::MenuItemTemplate>& items)
{
    for (const zvui::MenuItemTemplate& item : items) {
        if (item.flags & MF_POPUP) {
            HMENU popup = CreatePopupMenu();
            if (!popup || !AppendItems(popup, item.items) ||
                !AppendMenu(menu, item.flags, reinterpret_cast<UINT_PTR>(popup), item.text.c_str())) {
                if (popup) DestroyMenu(popup);
                return false;
            }
        } else if (!AppendMenu(menu, item.flags, item.id, item.text.c_str())) {
            return false;
        }
    }
    return true;
}

Resources& R()
{
    static auto* resources = new Resources;
    return *resources;
}

// Any non-null value serves: there is one module per program.
char g_module;

}  // namespace

HINSTANCE AfxGetInstanceHandle() { return reinterpret_cast<HINSTANCE>(&g_module); }

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

int LoadString(HINSTANCE, UINT id, LPSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0) return 0;
    buffer[0] = 0;
    std::lock_guard<std::mutex> guard(R().lock);
    auto it = R().strings.find(id);
    if (it == R().strings.end()) return 0;
    size_t n = std::min(it->second.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

HMENU LoadMenu(HINSTANCE, LPCSTR name)
{
    if (!name || !IS_INTRESOURCE(name)) return nullptr;
    std::vector<zvui::MenuItemTemplate> items;
    {
        std::lock_guard<std::mutex> guard(R().lock);
        auto it = R().menus.find(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
        if (it == R().menus.end()) return nullptr;
        items = it->second;
    }
    HMENU menu = CreateMenu();
    if (menu && !AppendItems(menu, items)) {
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

namespace zvui {

void RegisterMenuResource(UINT id, const std::vector<MenuItemTemplate>& items)
{
    std::lock_guard<std::mutex> guard(R().lock);
    R().menus[id] = items;
}

void RegisterStringResource(UINT id, const char* text)
{
    std::lock_guard<std::mutex> guard(R().lock);
    R().strings[id] = text ? text : "";
}

void RegisterIconResource(UINT id, int width, int height, const char* const* rows,
                          std::initializer_list<IconColor> palette)
{
    if (width <= 0 || height <= 0 || !rows) return;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < height; ++y) {
        const char* row = rows[y];
        for (int x = 0; row && x < width && row[x]; ++x) {
            for (const IconColor& c : palette) {
                if (c.key != row[x]) continue;
                image.setPixel(x, y, qRgba(GetRValue(c.color), GetGValue(c.color), GetBValue(c.color), 255));
                break;
            }
        }
    }
    std::lock_guard<std::mutex> guard(R().lock);
    R().icons[id] = image;
}

void RegisterDialogResource(UINT id, const DialogTemplate& tpl)
{
    std::lock_guard<std::mutex> guard(R().lock);
    R().dialogs[id] = std::make_unique<DialogTemplate>(tpl);
}

QImage FindIconResource(UINT id)
{
    std::lock_guard<std::mutex> guard(R().lock);
    auto it = R().icons.find(id);
    return it == R().icons.end() ? QImage() : it->second;
}

const DialogTemplate* FindDialogResource(UINT id)
{
    std::lock_guard<std::mutex> guard(R().lock);
    auto it = R().dialogs.find(id);
    return it == R().dialogs.end() ? nullptr : it->second.get();
}

}  // namespace zvui
