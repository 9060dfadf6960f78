// CZVDPlayMGroup: the run-time group, a play model without data that the page builds for
// every group number its objects carry. It draws nothing and is never hit; it relays the
// page's frame, clock and event calls to its members in the order they were added.
#pragma once

#include "platform/mfc/CList.h"
#include "platform/mfc/CString.h"
#include "player/ZVDPlayMObject.h"

class CZVDPlayMGroup : public CZVDPlayMObject {
public:
    CZVDPlayMGroup();
    // Frees the lists and the name only: the page deletes the members.
    ~CZVDPlayMGroup() override;

    int UpdateFrame(DWORD pageTime, DWORD frame, tagFrameRegions* regions) override;
    BOOL IntersectClip(tagFrameRegions* regions) override;
    int Render(DWORD pageTime, DWORD frame, tagFrameRegions* regions) override;
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL OnEvent(int kind, POINT* point) override;
    int Reset() override;
    int Stop() override;
    int Resume() override;
    int TogglePause() override;
    int Halt() override;
    BOOL ExecuteMethod(CString name, void** args) override;
    BOOL RunSimpleEvent(int event) override;
    BOOL RunKeyEvent(int key) override;
    BOOL OnKey(int key) override;
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    CString* GetName() override;
    DWORD GetDrawFlags() override;
    HRGN GetClipRegion(int unused) override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // Appends the member and makes this its parent group; 1. A missing member, or the
    // group itself, is refused with 0: either would break every later relay.
    BOOL AddChild(CZVDPlayMObject* member);
    // Takes the member out (the page lets it go); 0 when it is not a member.
    BOOL RemoveChild(CZVDPlayMObject* member);

    void SetGroupName(const CString& name) { m_strName = name; }
    // The members (CZVDPlayMObject*) in the order they were added.
    const CObList& GetMembers() const { return m_members; }

    // The frame relay over a list of members, shared with the containers that forward the
    // same way. UpdateFrame rebuilds renderList with the queued members in list order and
    // answers the code of the first of them (0 when none); IntersectClip drops the queued
    // members that have nothing to draw and answers whether any is left.
    static int RelayUpdateFrame(const CObList& members, CObList& renderList, DWORD pageTime, DWORD frame,
                                tagFrameRegions* regions);
    static BOOL RelayIntersectClip(CObList& renderList, tagFrameRegions* regions);
    static void RelayRender(const CObList& renderList, DWORD pageTime, DWORD frame, tagFrameRegions* regions);
    // The union of the members' clip regions; a new region the caller deletes.
    static HRGN RelayClipRegion(const CObList& members, int unused);
    // Each member in order gets the call.
    template <class Call>
    static void RelayToAll(const CObList& members, Call call)
    {
        for (POSITION pos = members.GetHeadPosition(); pos;) call(static_cast<CZVDPlayMObject*>(members.GetNext(pos)));
    }
    // The members in order until one answers non-zero; that answer, or 0.
    template <class Call>
    static BOOL RelayToFirstHandler(const CObList& members, Call call)
    {
        for (POSITION pos = members.GetHeadPosition(); pos;)
            if (BOOL handled = call(static_cast<CZVDPlayMObject*>(members.GetNext(pos)))) return handled;
        return 0;
    }

private:
    CString m_strName;
    CObList m_members;
    CObList m_renderList;
};

// Fills the page's group link so that objects with a group number are gathered into run-time
// groups; the number of entries filled.
int ZVDRegisterGroupTypes();
