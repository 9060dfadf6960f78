// The control's services that play models reach besides its back buffer, view and script
// state: material path resolution, the hovered and dragged objects and the module's
// cursors. The control fills the entries in when it starts; an empty entry does nothing.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/ui/cursor.h"

class CZVOCXPlayerCtrl;
class CZVDPlayMObject;

// Cursor resources of the module: while dragging, over an object that reacts to the mouse,
// and while drawing a stroke on a drawing board.
#define IDC_ZV_DRAGGING 209
#define IDC_ZV_CLICKABLE 210
#define IDC_ZV_DRAWING 211

struct tagPlayMCtrlLink {
    // Makes a material path absolute in place; 1 when it changed it.
    BOOL (*ResolvePath)(CZVOCXPlayerCtrl* control, CString& path) = nullptr;
    CZVDPlayMObject* (*GetDraggedObject)(CZVOCXPlayerCtrl* control) = nullptr;
    void (*SetDraggedObject)(CZVOCXPlayerCtrl* control, CZVDPlayMObject* model) = nullptr;
    void (*SetHoveredObject)(CZVOCXPlayerCtrl* control, CZVDPlayMObject* model) = nullptr;
    // The module's cursor resource; without an entry a system cursor of the same sense.
    HCURSOR (*LoadModuleCursor)(UINT id) = nullptr;
};

// The one table of the module.
tagPlayMCtrlLink& PlayMCtrlLink();

// The window-message entry of the Flash play model, which the Flash family enters when it
// registers its type: TRUE when the model is a Flash object and took the message (x, y
// relative to the object), with its result.
typedef BOOL (*PlayMFlashMessageFn)(CZVDPlayMObject* model, UINT message, WPARAM wParam, int x, int y,
                                    LRESULT* result);
PlayMFlashMessageFn& PlayMFlashMessage();

// Calls through the table, doing nothing (or answering 0 / the stand-in cursor) where
// the entry or the control is missing.
BOOL PlayMResolvePath(CZVOCXPlayerCtrl* control, CString& path);
CZVDPlayMObject* PlayMGetDraggedObject(CZVOCXPlayerCtrl* control);
void PlayMSetDraggedObject(CZVOCXPlayerCtrl* control, CZVDPlayMObject* model);
void PlayMSetHoveredObject(CZVOCXPlayerCtrl* control, CZVDPlayMObject* model);
HCURSOR PlayMLoadModuleCursor(UINT id);
