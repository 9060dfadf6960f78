// Dialog templates: a dialog box and its controls laid out in dialog units, written by a
// program in code and registered as a resource of its module.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"

namespace zvui {

struct DialogItemTemplate {
    int id = 0;             // -1 (IDC_STATIC) for controls nobody addresses
    std::string className;  // "Button", "Edit", "Static", "msctls_progress32", ...
    std::string text;       // GBK
    DWORD style = 0;        // WS_CHILD and WS_VISIBLE are added unless the item says so
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    bool hidden = false;
};

struct DialogTemplate {
    std::string caption;  // GBK
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string faceName;              // DS_SETFONT: GBK face name and point size
    int pointSize = 0;
    std::vector<DialogItemTemplate> items;
};

}  // namespace zvui
