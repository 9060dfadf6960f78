// A program's own resources (strings, icons, dialog templates), registered in code when
// the program starts and found by id, as the platform finds a module's resources.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/dialogtemplate.h"
#include "platform/ui/handles.h"
#include "platform/ui/resource.h"

class QImage;

// The instance handle of the program's module (never null).
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// The module's menu resource: a menu bar whose items are pop-up menus; NULL when there is
// none. The caller destroys it.
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);

// The string resource into buffer, cut to its size with a terminator; the characters
// copied (0 when there is no such string).
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int maxCount);

namespace zvui {

// One colour of an icon drawn as text: each character of a row is a key of the palette;
// characters without a colour are transparent.
struct IconColor {
    char key;
    COLORREF color;
};

void RegisterStringResource(UINT id, const char* text);
// rows: height strings of width characters each.
void RegisterIconResource(UINT id, int width, int height, const char* const* rows,
                          std::initializer_list<IconColor> palette);
void RegisterDialogResource(UINT id, const DialogTemplate& tpl);

// One item of a menu resource: a command (id, GBK text with "&" marking the access key),
// a separator (MF_SEPARATOR) or a pop-up with its own items (MF_POPUP).
struct MenuItemTemplate {
    UINT flags = 0;
    UINT id = 0;
    std::string text;
    std::vector<MenuItemTemplate> items;
};
void RegisterMenuResource(UINT id, const std::vector<MenuItemTemplate>& items);

// The registered picture (ARGB32), or a null image.
QImage FindIconResource(UINT id);
// The registered template, or null.
const DialogTemplate* FindDialogResource(UINT id);

// Icons as Qt sees them (for widgets that show them), and icons from a picture.
QImage IconImage(HICON icon);
HICON CreateIconFromImage(const QImage& image);

}  // namespace zvui
