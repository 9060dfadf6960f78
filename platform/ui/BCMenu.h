// BCMenu: the menu class of the converter's buttons. Its items are the layer's menus
// (Qt menus with a display); the owner-drawn measuring and the keyboard look-up that a
// window hands to it answer as for plain menus.
#pragma once

#include "platform/ui/CMenu.h"

#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;

class BCMenu : public CMenu {
public:
    BCMenu() = default;
    ~BCMenu() override = default;

    // Items are measured by the menu itself: a line of the menu font.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMIS);
    // WM_MENUCHAR of a menu: the access keys are the menu's own, so nothing is left to find.
    static LRESULT FindKeyboardShortcut(UINT nChar, UINT nFlags, CMenu* pMenu);
    // Whether the handle is a menu of this kind (every menu of the layer is).
    static BOOL IsMenu(HMENU hMenu) { return ::IsMenu(hMenu); }
};
