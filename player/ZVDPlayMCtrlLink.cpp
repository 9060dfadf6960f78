#include "player/ZVDPlayMCtrlLink.h"

tagPlayMCtrlLink& PlayMCtrlLink()
{
    static tagPlayMCtrlLink s_link;
    return s_link;
}

PlayMFlashMessageFn& PlayMFlashMessage()
{
    static PlayMFlashMessageFn s_entry = nullptr;
    return s_entry;
}

BOOL PlayMResolvePath(CZVOCXPlayerCtrl* control, CString& path)
{
    auto fn = PlayMCtrlLink().ResolvePath;
    return control && fn ? fn(control, path) : 0;
}

CZVDPlayMObject* PlayMGetDraggedObject(CZVOCXPlayerCtrl* control)
{
    auto fn = PlayMCtrlLink().GetDraggedObject;
    return control && fn ? fn(control) : nullptr;
}

void PlayMSetDraggedObject(CZVOCXPlayerCtrl* control, CZVDPlayMObject* model)
{
    auto fn = PlayMCtrlLink().SetDraggedObject;
    if (control && fn) fn(control, model);
}

void PlayMSetHoveredObject(CZVOCXPlayerCtrl* control, CZVDPlayMObject* model)
{
    auto fn = PlayMCtrlLink().SetHoveredObject;
    if (control && fn) fn(control, model);
}

HCURSOR PlayMLoadModuleCursor(UINT id)
{
    if (auto fn = PlayMCtrlLink().LoadModuleCursor) return fn(id);
    // Until the module has its own: a move cross while dragging, a cross while drawing a
    // stroke, a hand over what reacts to the mouse.
    if (id == IDC_ZV_DRAGGING) return LoadCursor(nullptr, IDC_SIZEALL);
    if (id == IDC_ZV_DRAWING) return LoadCursor(nullptr, IDC_CROSS);
    return LoadCursor(nullptr, IDC_HAND);
}
