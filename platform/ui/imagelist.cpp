/*
 * Keeps lists of pictures of one size behind handles that are checked against a live set. One lock
 * guards both the set and the contents of the lists. An icon goes in as a scaled copy of its
 * picture and comes out as a new icon that the caller owns, so a list holds no icon handles and
 * does not depend on an icon's lifetime. Drawing takes the same way out, through a temporary icon.
 */
#include "platform/ui/imagelist.h"

#include <mutex>
#include <set>
#include <vector>

#include <QImage>

#include "platform/ui/icon.h"
#include "platform/ui/moduleres.h"

struct IMAGELIST_ {
    int cx = 16;
    int cy = 16;
    std::vector<QImage> images;
};

namespace {

std::mutex g_imagelistLock;
std::set<HIMAGELIST>& ImagelistLive()
{
    static auto* live = new std::set<HIMAGELIST>;
    return *live;
}

// The caller must hold g_imagelistLock; taking it here would lock it twice.
bool IsList(HIMAGELIST list) { return list && ImagelistLive().count(list); }

}  // namespace

namespace zvui {

// The pictures of a list (for widgets that show them); empty for a bad handle.
std::vector<QImage> ImageListImages(HIMAGELIST list)
{
    std::lock_guard<std::mutex> guard(g_imagelistLock);
    return IsList(list) ? list->images : std::vector<QImage>();
}

}  // namespace zvui

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int initial, int)
{
    if (cx <= 0 || cy <= 0) return nullptr;
    auto* list = new IMAGELIST_;
    list->cx = cx;
    list->cy = cy;
    // The initial count reserves room only; the new list is still empty.
    list->images.reserve(static_cast<size_t>(std::max(initial, 0)));
    std::lock_guard<std::mutex> guard(g_imagelistLock);
    ImagelistLive().insert(list);
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    std::lock_guard<std::mutex> guard(g_imagelistLock);
    if (!IsList(list)) return FALSE;
    ImagelistLive().erase(list);
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    std::lock_guard<std::mutex> guard(g_imagelistLock);
    return IsList(list) ? static_cast<int>(list->images.size()) : 0;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    // Fetched before the list lock is taken, so this lock and the icon lock are not nested.
    QImage image = zvui::IconImage(icon);
    std::lock_guard<std::mutex> guard(g_imagelistLock);
    if (!IsList(list) || image.isNull()) return -1;
    if (image.size() != QSize(list->cx, list->cy)) image = image.scaled(list->cx, list->cy);
    // -1 appends: in a list of three the new picture gets index 3.
    if (index == -1) {
        list->images.push_back(image);
        return static_cast<int>(list->images.size()) - 1;
    }
    if (index < 0 || index >= static_cast<int>(list->images.size())) return -1;
    list->images[static_cast<size_t>(index)] = image;
    return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    std::lock_guard<std::mutex> guard(g_imagelistLock);
    if (!IsList(list)) return FALSE;
    if (index == -1) {
        list->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    // The pictures after it move down: with index 1 removed, the old 2 becomes 1.
    list->images.erase(list->images.begin() + index);
    return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT)
{
    QImage image;
    {
        std::lock_guard<std::mutex> guard(g_imagelistLock);
        if (!IsList(list) || index < 0 || index >= static_cast<int>(list->images.size())) return nullptr;
        image = list->images[static_cast<size_t>(index)];
    }
    return zvui::CreateIconFromImage(image);
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT)
{
    HICON icon = ImageList_GetIcon(list, index, 0);
    if (!icon) return FALSE;
    BOOL ok = DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
    // Without this each draw would leave another owned icon in the live set.
    DestroyIcon(icon);
    return ok;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    std::lock_guard<std::mutex> guard(g_imagelistLock);
    if (!IsList(list)) return FALSE;
    if (cx) *cx = list->cx;
    if (cy) *cy = list->cy;
    return TRUE;
}
