// The common controls in one include, and their registration (done by the layer itself on
// first use; the calls stay for programs that make them).
#pragma once

#include "platform/ui/imagelist.h"
#include "platform/ui/listview.h"
#include "platform/ui/progress.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/trackmouse.h"

#define ICC_LISTVIEW_CLASSES 0x00000001u
#define ICC_TREEVIEW_CLASSES 0x00000002u
#define ICC_BAR_CLASSES 0x00000004u
#define ICC_TAB_CLASSES 0x00000008u
#define ICC_PROGRESS_CLASS 0x00000020u
#define ICC_WIN95_CLASSES 0x000000FFu
#define ICC_STANDARD_CLASSES 0x00004000u

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};

void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);
