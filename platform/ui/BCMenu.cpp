/*
 * Gives menu items a fixed height and default width, and has unmatched keys ignored.
 */
#include "platform/ui/BCMenu.h"

void BCMenu::MeasureItem(LPMEASUREITEMSTRUCT lpMIS)
{
    if (!lpMIS) return;
    lpMIS->itemHeight = 18;
    if (lpMIS->itemWidth == 0) lpMIS->itemWidth = 100;
}

LRESULT BCMenu::FindKeyboardShortcut(UINT, UINT, CMenu*) { return static_cast<LRESULT>(MAKELONG(0, MNC_IGNORE)); }
