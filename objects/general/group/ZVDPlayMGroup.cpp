/*
 * Forwards the page's calls to a list of member objects, so that a run-time group acts as one play
 * object while painting nothing itself. A frame passes through three steps that share
 * m_renderList: UpdateFrame rebuilds it from m_members, IntersectClip thins it out, and Render
 * walks what is left, so the steps must run in that order. Clock, key and script calls reach every
 * member, while OnEvent and RunSimpleEvent stop at the first member that answers non-zero. The
 * page gets at all this through its group link, which ZVDRegisterGroupTypes fills with the
 * functions for creating a group and changing its members.
 */
#include "objects/general/group/ZVDPlayMGroup.h"

#include <new>

#include "docmodel/ZVDTables.h"
#include "platform/gdi/region.h"
#include "player/ZVDPlaySceneDoc.h"

namespace {

// What scripts may ask of a group: the showing, entering, path and moving actions of every
// object, the path name required.
const ZVDActionRow kActions[] = {
    {"Show", "显示", 0, {}},
    {"Hide", "隐藏", 0, {}},
    {"ReverseShow", "显隐反转", 0, {}},
    {"ObjEnter", "对象进入", 0, {}},
    {"ObjExit", "对象退出", 0, {}},
    {"ReverseEnter", "进入/退出反转", 0, {}},
    {"PathAniStart", "开始路径动画", 1, {ZVD_ARG_STRING}},
    {"PathAniStop", "停止路径动画", 0, {}},
    {"PathAniReset", "复位路径动画", 0, {}},
    {"OffsetX", "水平移动", 1, {ZVD_ARG_NUMBER}},
    {"OffsetY", "垂直移动", 1, {ZVD_ARG_NUMBER}},
    ZVD_DUMMY_ACTION_ROW,
};

// GetNext moves pos on to the following element before the object is returned, so a caller that
// may remove the element has to keep the old position. The cast is unchecked: the list must hold
// nothing but play models.
CZVDPlayMObject* Member(const CObList& list, POSITION& pos)
{
    return static_cast<CZVDPlayMObject*>(list.GetNext(pos));
}

// The position has already moved on when the call runs. A call may therefore take its own member
// out of the list, but removing the following one would leave the walk with a dead position.
template <class Call>
void ForEach(const CObList& members, Call call)
{
    CZVDPlayMGroup::RelayToAll(members, call);
}

template <class Call>
BOOL FirstHandler(const CObList& members, Call call)
{
    return CZVDPlayMGroup::RelayToFirstHandler(members, call);
}

// Tells whether an UpdateFrame answer puts the member on the render list. With any other answer
// the member is left out of this frame's IntersectClip and Render.
bool Queued(int result)
{
    return result == ZVD_FRAME_SECOND_PASS_OWN || result == ZVD_FRAME_SECOND_PASS_VISIBLE ||
           result == ZVD_FRAME_SECOND_PASS;
}

}  // namespace

CZVDPlayMGroup::CZVDPlayMGroup() = default;

CZVDPlayMGroup::~CZVDPlayMGroup() = default;

BOOL CZVDPlayMGroup::AddChild(CZVDPlayMObject* member)
{
    // A null member would be dereferenced by the next relay, and a group inside itself would relay
    // to itself without end.
    if (!member || member == this) return 0;
    m_members.AddTail(member);
    member->m_pParentGroup = this;
    return 1;
}

BOOL CZVDPlayMGroup::RemoveChild(CZVDPlayMObject* member)
{
    POSITION at = member ? m_members.Find(member) : nullptr;
    if (!at) return 0;
    m_members.RemoveAt(at);
    // The render list may still hold the member from the last UpdateFrame; left there, a later
    // Render would call an object that the page may have deleted by then.
    if (POSITION queued = m_renderList.Find(member)) m_renderList.RemoveAt(queued);
    member->m_pParentGroup = nullptr;
    return 1;
}

// ---------------------------------------------------------------------------------------
// The frame relay.

int CZVDPlayMGroup::RelayUpdateFrame(const CObList& members, CObList& renderList, DWORD pageTime, DWORD frame,
                                     tagFrameRegions* regions)
{
    // Last to first, each queued member put in front: the render list keeps list order and
    // the answer is that of the queued member nearest the front.
    renderList.RemoveAll();
    // With members A, B, C of which A and C are queued, C goes in first and sets the result, B
    // changes nothing, then A goes in front and overwrites it: the list is A, C and the answer is
    // A's code. All members are handed the same regions, the last member first.
    int result = 0;
    for (POSITION pos = members.GetTailPosition(); pos;) {
        auto* member = static_cast<CZVDPlayMObject*>(members.GetPrev(pos));
        const int r = member->UpdateFrame(pageTime, frame, regions);
        if (Queued(r)) {
            renderList.AddHead(member);
            result = r;
        }
    }
    return result;
}

BOOL CZVDPlayMGroup::RelayIntersectClip(CObList& renderList, tagFrameRegions* regions)
{
    for (POSITION pos = renderList.GetHeadPosition(); pos;) {
        // Member advances pos past this element, so the removal below uses the saved position and
        // the walk goes on undisturbed.
        const POSITION at = pos;
        if (!Member(renderList, pos)->IntersectClip(regions)) renderList.RemoveAt(at);
    }
    return !renderList.IsEmpty();
}

void CZVDPlayMGroup::RelayRender(const CObList& renderList, DWORD pageTime, DWORD frame, tagFrameRegions* regions)
{
    ForEach(renderList, [&](CZVDPlayMObject* m) { m->Render(pageTime, frame, regions); });
}

HRGN CZVDPlayMGroup::RelayClipRegion(const CObList& members, int unused)
{
    // Starting from an empty region makes the union come out right, and a group without members
    // answers an empty region instead of null.
    HRGN all = CreateRectRgn(0, 0, 0, 0);
    ForEach(members, [&](CZVDPlayMObject* m) {
        HRGN one = m->GetClipRegion(unused);
        // A member without a region adds nothing to the union.
        if (!one) return;
        CombineRgn(all, all, one, RGN_OR);
        // CombineRgn has copied the shape into the union, so the member's own region, which
        // belongs to this caller, must be freed or each call would leak a GDI handle.
        DeleteObject(one);
    });
    return all;
}

int CZVDPlayMGroup::UpdateFrame(DWORD pageTime, DWORD frame, tagFrameRegions* regions)
{
    // The answer stands for the whole group: a container that relays to this group sees it as
    // queued as soon as one member is queued.
    return RelayUpdateFrame(m_members, m_renderList, pageTime, frame, regions);
}

BOOL CZVDPlayMGroup::IntersectClip(tagFrameRegions* regions) { return RelayIntersectClip(m_renderList, regions); }

int CZVDPlayMGroup::Render(DWORD pageTime, DWORD frame, tagFrameRegions* regions)
{
    RelayRender(m_renderList, pageTime, frame, regions);
    return 0;
}

// Works on the full member list, so members that were not queued for the current frame count as
// well.
HRGN CZVDPlayMGroup::GetClipRegion(int unused) { return RelayClipRegion(m_members, unused); }

// ---------------------------------------------------------------------------------------
// Lifecycle and clock: only the members'. The group's own state stays waiting.

BOOL CZVDPlayMGroup::Init(CZVOCXPlayerCtrl* control)
{
    // Sets up the group's own fields; no member is initialised from here.
    m_pCtrl = control;
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

int CZVDPlayMGroup::Reset()
{
    ForEach(m_members, [](CZVDPlayMObject* m) { m->Reset(); });
    return 0;
}

int CZVDPlayMGroup::Stop()
{
    ForEach(m_members, [](CZVDPlayMObject* m) { m->Stop(); });
    return 0;
}

int CZVDPlayMGroup::Resume()
{
    ForEach(m_members, [](CZVDPlayMObject* m) { m->Resume(); });
    return 0;
}

int CZVDPlayMGroup::TogglePause()
{
    ForEach(m_members, [](CZVDPlayMObject* m) { m->TogglePause(); });
    return 0;
}

int CZVDPlayMGroup::Halt()
{
    ForEach(m_members, [](CZVDPlayMObject* m) { m->Halt(); });
    return 0;
}

// ---------------------------------------------------------------------------------------
// Events and actions.

BOOL CZVDPlayMGroup::OnEvent(int kind, POINT* point)
{
    // Members added earlier are asked first, and those after the one that handles the event never
    // see it.
    return FirstHandler(m_members, [&](CZVDPlayMObject* m) { return m->OnEvent(kind, point); });
}

BOOL CZVDPlayMGroup::RunSimpleEvent(int event)
{
    return FirstHandler(m_members, [&](CZVDPlayMObject* m) { return m->RunSimpleEvent(event); });
}

BOOL CZVDPlayMGroup::RunKeyEvent(int key)
{
    // Unlike the events above, a key goes to every member, and their answers are dropped: the
    // caller gets 0 even if one of them acted on it.
    ForEach(m_members, [&](CZVDPlayMObject* m) { m->RunKeyEvent(key); });
    return 0;
}

BOOL CZVDPlayMGroup::OnKey(int key)
{
    ForEach(m_members, [&](CZVDPlayMObject* m) { m->OnKey(key); });
    return 0;
}

// A member may change the name it is given; each gets its own copy.
BOOL CZVDPlayMGroup::ExecuteMethod(CString name, void** args)
{
    ForEach(m_members, [&](CZVDPlayMObject* m) { m->ExecuteMethod(CString(name), args); });
    // Answers 1 whether or not a member knew the name. The args array is not copied, so the
    // members share it.
    return 1;
}

BOOL CZVDPlayMGroup::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

// ---------------------------------------------------------------------------------------
// Drawing: nothing of its own.

CString* CZVDPlayMGroup::GetName() { return &m_strName; }

DWORD CZVDPlayMGroup::GetDrawFlags() { return GetBelowDrawFlags(this); }

int CZVDPlayMGroup::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/) { return 2; }

// ---------------------------------------------------------------------------------------
// The page's link.

namespace {

CZVDPlayMObject* CreateGroup(const CString& name)
{
    auto* group = new (std::nothrow) CZVDPlayMGroup;
    if (group) group->SetGroupName(name);
    return group;
}

BOOL AddGroupChild(CZVDPlayMObject* group, CZVDPlayMObject* member)
{
    // The link deals in plain play objects; a null pointer or an object that is not a group fails
    // the cast and is answered with 0.
    auto* g = dynamic_cast<CZVDPlayMGroup*>(group);
    return g ? g->AddChild(member) : 0;
}

BOOL RemoveGroupChild(CZVDPlayMObject* group, CZVDPlayMObject* member)
{
    auto* g = dynamic_cast<CZVDPlayMGroup*>(group);
    return g ? g->RemoveChild(member) : 0;
}

}  // namespace

int ZVDRegisterGroupTypes()
{
    // Taken by reference, so the assignments change the page's own link; a copy would be lost on
    // return. The number returned must be kept in step with the entries set.
    tagSceneGroupLink& link = SceneGroupLink();
    link.Create = &CreateGroup;
    link.AddChild = &AddGroupChild;
    link.RemoveChild = &RemoveGroupChild;
    return 3;
}
