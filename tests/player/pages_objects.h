// A test object type for page tests: its data reads a few test attributes from the object
// element, and its play model logs every call the page makes, answers as the element
// says and paints its rectangle in one colour when rendered.
//
//   <ZaventaObj Stamp="Zaventa.Label" name="a" Test="..." Result="6" Clip="1" Color="FF0000"
//               Handles="11" QueueOnReset="B"> <Location .../> </ZaventaObj>
//
// Test: "Broken" (loading throws), "NoModel", "InitFails", "InitThrows".
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "docmodel/ZVDObjData.h"
#include "platform/com/comerror.h"
#include "player/ZVDPlayMObject.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace pagestest {

// Drives page tests with objects whose behaviour comes from XML attributes, leaving a text trace
// of the calls made on them. LoadXML fills a CTestData, CreatePlayModel ties a CTestModel to it,
// and the model looks up its answers there on each call, so the data object must outlive the
// model. The trace is one list shared by all models and is not cleared here, so earlier entries
// stay until a test clears them. Groups take a separate path: a GroupLink must exist while the
// page builds them.
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

inline std::string Attribute(IXMLDOMElement* element, const char* name)
{
    // A missing attribute does not come back as VT_BSTR, so it reads the same as an empty one.
    _variant_t v = element->getAttribute(_bstr_t(name));
    return v.vt == VT_BSTR ? std::string(static_cast<const char*>(_bstr_t(v))) : std::string();
}

class CTestData : public CZVDObjData {
public:
    static int s_live;
    CTestData() { ++s_live; }
    ~CTestData() override { --s_live; }

    BOOL LoadXML(IXMLDOMElement* node) override
    {
        CZVDObjData::LoadXML(node);
        behaviour = Attribute(node, "Test");
        result = std::atoi(Attribute(node, "Result").c_str());
        const std::string clip = Attribute(node, "Clip");
        // An absent Clip has to be told apart from "0", since atoi would turn both into 0.
        clipResult = clip.empty() ? 1 : std::atoi(clip.c_str());
        color = static_cast<DWORD>(std::strtoul(Attribute(node, "Color").c_str(), nullptr, 16));
        const std::string handled = Attribute(node, "Handles");
        // The default of -1 keeps an object without Handles from claiming event kind 0 or key 0.
        handles = handled.empty() ? -1 : std::atoi(handled.c_str());
        queueOnReset = Attribute(node, "QueueOnReset");
        // Thrown last, so the fields are already filled when loading fails.
        if (behaviour == "Broken") throw _com_error(E_FAIL);
        return TRUE;
    }
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create() { return new CTestData; }

    std::string behaviour;
    int result = 0;
    int clipResult = 1;
    DWORD color = 0;  // 0xRRGGBB
    int handles = -1;
    std::string queueOnReset;
};
inline int CTestData::s_live = 0;

class CTestModel : public CZVDPlayMObject {
public:
    // The cast is unchecked: m_pData must be a CTestData, which CreatePlayModel ensures.
    CTestData* Data() const { return static_cast<CTestData*>(m_pData); }
    std::string Name() const { return std::string(static_cast<const char*>(m_pData->name)); }

    BOOL Init(CZVOCXPlayerCtrl* control) override
    {
        // Logged before the failure cases, so a failed Init still leaves its entry; m_pCtrl is set
        // only on success.
        Log().push_back("Init:" + Name());
        if (Data()->behaviour == "InitFails") return 0;
        if (Data()->behaviour == "InitThrows") throw std::runtime_error("init");
        m_pCtrl = control;
        return 1;
    }
    int UpdateFrame(DWORD, DWORD, tagFrameRegions*) override
    {
        Log().push_back("U:" + Name());
        return Data()->result;
    }
    BOOL IntersectClip(tagFrameRegions*) override
    {
        Log().push_back("C:" + Name());
        return Data()->clipResult;
    }
    int Render(DWORD, DWORD, tagFrameRegions* regions) override
    {
        Log().push_back("R:" + Name());
        PLBmp* back = regions ? regions->backBuffer : nullptr;
        const RECT& rc = m_pData->Location;
        // Without a back buffer the loop ends at once, yet the frame still counts as rendered.
        // Right and bottom are exclusive, and Color "FF0000" is written as 0xFFFF0000.
        for (int y = rc.top; back && y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) back->SetPixel(x, y, 0xFF000000u | Data()->color);
        return ZVD_FRAME_RENDERED;
    }
    int Reset() override
    {
        Log().push_back("Reset:" + Name());
        m_rcCurrent = m_pData->Location;
        // Needs the control stored by a successful Init; without it nothing is queued.
        if (!Data()->queueOnReset.empty() && m_pCtrl) m_pCtrl->QueueNavigation(1, Data()->queueOnReset.c_str());
        return 0;
    }
    int Stop() override
    {
        Log().push_back("Stop:" + Name());
        return 0;
    }
    int TogglePause() override
    {
        Log().push_back("Pause:" + Name());
        return 0;
    }
    BOOL OnEvent(int kind, POINT*) override
    {
        Log().push_back("Event" + std::to_string(kind) + ":" + Name());
        return Data()->handles == kind;
    }
    BOOL RunKeyEvent(int key) override
    {
        Log().push_back("Key" + std::to_string(key) + ":" + Name());
        return Data()->handles == key;
    }
    RECT* GetRect() override
    {
        m_rcCurrent = m_pData->Location;
        return &m_rcCurrent;
    }
};

inline CZVDPlayMObject* CTestData::CreatePlayModel()
{
    if (behaviour == "NoModel") return nullptr;
    auto* model = new CTestModel;
    // Set before the model is handed out, because even the first log entry in Init reads the name
    // through it.
    model->m_pData = this;
    return model;
}

// A run-time group of the tests: forwards nothing, answers to its name.
class CTestGroup : public CZVDPlayMObject {
public:
    CString name;
    std::vector<CZVDPlayMObject*> members;
    CString* GetName() override { return &name; }
    BOOL Init(CZVOCXPlayerCtrl* control) override
    {
        m_pCtrl = control;
        return 1;
    }
    RECT* GetRect() override
    {
        m_rcCurrent = RECT{0, 0, 0, 0};
        // UnionRect ignores empty rectangles, so the zero start does not pull in the origin:
        // (10,10,30,30) and (50,20,60,40) give (10,10,60,40). A group without members stays empty.
        for (CZVDPlayMObject* m : members) UnionRect(&m_rcCurrent, &m_rcCurrent, m->GetRect());
        return &m_rcCurrent;
    }
};

// Installs the group hooks for its lifetime. The destructor resets the table to its defaults
// rather than to earlier entries, so instances should not be nested.
class GroupLink {
public:
    GroupLink()
    {
        SceneGroupLink().Create = [](const CString& name) -> CZVDPlayMObject* {
            auto* group = new CTestGroup;
            group->name = name;
            return group;
        };
        SceneGroupLink().AddChild = [](CZVDPlayMObject* group, CZVDPlayMObject* member) -> BOOL {
            // The group must come from the Create hook above. Members are kept as plain pointers,
            // and one added twice is listed twice.
            static_cast<CTestGroup*>(group)->members.push_back(member);
            return 1;
        };
    }
    ~GroupLink() { SceneGroupLink() = tagSceneGroupLink(); }
};

// The entries of the logged calls that begin with the prefix, in order.
inline std::vector<std::string> Calls(const std::string& prefix)
{
    // Include the colon in the prefix: "R:" finds only Render entries, while "R" also matches
    // "Reset:a". An empty prefix returns the whole log.
    std::vector<std::string> out;
    for (const std::string& s : Log())
        if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
    return out;
}

}  // namespace pagestest
