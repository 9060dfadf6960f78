// Play models made for the base's tests: a control with a view, a small back buffer and a
// real script state, and a model that records what it is asked to draw.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdi/brush.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/region.h"
#include "platform/script/lua40.h"
#include "platform/win/clock.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObject.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace pmtest {

// A control that is never shown: a view of the given size with its back buffer, a Lua
// state with the 4.0 libraries, and a work of this machine named (not opened).
class TestCtrl : public CZVOCXPlayerCtrl {
public:
    explicit TestCtrl(int width = 100, int height = 80)
    {
        SetWorkSource("/works/work.xzv");
        m_rcView = RECT{0, 0, width, height};
        CreateBackBuffer();
        m_pLuaState = lua_open();
        lua_baselibopen(m_pLuaState);
        lua_strlibopen(m_pLuaState);
        lua_mathlibopen(m_pLuaState);
    }
    ~TestCtrl() override
    {
        DeleteBackBuffer();
        lua_close(m_pLuaState);
    }
    void SetView(RECT rc) { m_rcView = rc; }
    void SetWorkDirectoryText(const char* dir) { m_strWorkDir = dir; }
    // Where the work came from (its address or path), without opening it: what it may
    // reach follows, with a fresh budget of the default size, as when a work opens.
    void SetWorkSource(const char* src)
    {
        m_strSRC = src;
        SetPictureBudget(kPictureBudgetBytes);
    }

    // Script helpers.
    bool Run(const char* chunk) { return lua_dostring(m_pLuaState, chunk) == LUA40_OK; }
    double Number(const char* global)
    {
        lua_getglobal(m_pLuaState, global);
        const double v = lua_isnumber(m_pLuaState, -1) ? lua_tonumber(m_pLuaState, -1) : -12345.0;
        lua_pop(m_pLuaState, 1);
        return v;
    }

    // The services play models reach through the link table.
    CZVDPlayMObject* dragged = nullptr;
    CZVDPlayMObject* hovered = reinterpret_cast<CZVDPlayMObject*>(1);
};

// Installs link entries that talk to a TestCtrl, and removes them again.
class ScopedLink {
public:
    ScopedLink()
    {
        saved_ = PlayMCtrlLink();
        auto& link = PlayMCtrlLink();
        // Controls of other kinds (some tests host models on their own) have no such slots.
        link.GetDraggedObject = [](CZVOCXPlayerCtrl* c) -> CZVDPlayMObject* {
            auto* t = dynamic_cast<TestCtrl*>(c);
            return t ? t->dragged : nullptr;
        };
        link.SetDraggedObject = [](CZVOCXPlayerCtrl* c, CZVDPlayMObject* m) {
            if (auto* t = dynamic_cast<TestCtrl*>(c)) t->dragged = m;
        };
        link.SetHoveredObject = [](CZVOCXPlayerCtrl* c, CZVDPlayMObject* m) {
            if (auto* t = dynamic_cast<TestCtrl*>(c)) t->hovered = m;
        };
        link.ResolvePath = [](CZVOCXPlayerCtrl*, CString& path) -> BOOL {
            path = CString("/works/") + path;
            return 1;
        };
    }
    ~ScopedLink() { PlayMCtrlLink() = saved_; }

private:
    tagPlayMCtrlLink saved_;
};

// A model that fills its rectangle with one colour through the back buffer's clip and
// records each call of Draw.
class TestModel : public CZVDPlayMObject {
public:
    explicit TestModel(const RECT& location = RECT{10, 10, 30, 30})
    {
        m_pData = new CZVDObjData;
        m_pData->name = "obj";
        m_pData->Location = location;
    }
    DWORD GetDrawFlags() override { return CZVDPlayMObject::GetDrawFlags() | extraFlags; }
    int Draw(DWORD objectTime, DWORD frameFlags) override
    {
        draws.push_back({objectTime, frameFlags});
        if (dc) {
            HBRUSH brush = CreateSolidBrush(colour);
            FillRect(dc, &m_rcCurrent, brush);
            DeleteObject(brush);
        }
        return drawResult;
    }
    struct DrawCall {
        DWORD time;
        DWORD flags;
    };
    std::vector<DrawCall> draws;
    DWORD extraFlags = 0;
    int drawResult = 0;
    HDC dc = nullptr;
    COLORREF colour = RGB(255, 0, 0);
};

// A model shown at once: Init, Reset and two running ticks (waiting -> entering -> shown).
inline void Show(CZVDPlayMObject& m, CZVOCXPlayerCtrl* ctrl)
{
    m.Init(ctrl);
    m.Reset();
    m.Tick(0);
    m.Tick(0);
}

// The rectangle list of a region, for comparisons.
inline std::vector<RECT> Rects(HRGN rgn)
{
    std::vector<RECT> out;
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (!size || !GetRegionData(rgn, size, data)) return out;
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    out.assign(r, r + data->rdh.nCount);
    return out;
}

inline RECT Box(HRGN rgn)
{
    RECT box;
    GetRgnBox(rgn, &box);
    return box;
}

inline bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b); }

inline std::string Str(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

}  // namespace pmtest
