/*
 * Finds and runs message-map handlers. FindEntry searches a class's entries and then those of its
 * bases, and DispatchCmd calls the entry found or, given handlerInfo, only reports that it exists.
 */
#include "platform/ui/CCmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id)
{
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            // Both ends of the id range count: 100 to 105 takes 105 but not 106. The first match
            // wins, so a derived class's entry hides its base's.
            if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::DispatchCmd(UINT message, UINT code, UINT id, void* extra, LRESULT* result, void* handlerInfo)
{
    const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), message, code, id);
    if (!e) return FALSE;
    if (handlerInfo) return TRUE;
    LRESULT ignored = 0;
    return e->pfn(this, message, id, 0, extra, result ? result : &ignored);
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    return DispatchCmd(WM_COMMAND, static_cast<UINT>(nCode), nID, pExtra, nullptr, pHandlerInfo);
}
