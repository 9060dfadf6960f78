// Helpers of the chemistry apparatus' tests: a control with a 400 by 400 white back
// buffer and a page, shown play models on it, the liquid's blue, and a work's page played
// on a control.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "objects/chemistry/ChemTypes.h"
#include "objects/chemistry/ZVDChemFrame.h"
#include "platform/win/clock.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/math_fixture.h"
#include "tests/objects/math/shapes/shapes_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace chemtest {

using shapestest::SavedRoundTrip;

constexpr uint32_t kWhite = 0xFFFFFF, kBlue = 0x0000FF, kBlack = 0x000000;

// Opaque liquids make the fill's pixels exact.
inline bool Liquid(uint32_t p) { return p == kBlue; }
// The outline's ink: dark, whatever its anti-aliasing.
inline bool Ink(uint32_t p) { return (p >> 16) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80; }

class ChemCtrl : public mathtest::BackBufferCtrl {
public:
    ChemCtrl() : BackBufferCtrl(400, 400) {}
};

struct ChemTest : ::testing::Test {
    zvclock::ScopedManualClock clock{1000};
    ChemCtrl ctrl;

    ChemTest() { pagestest::App(); }

    // A shown model of the data at (left, top), named "器" unless named already.
    template <class Model>
    Model* Add(CZVDObjData* data, LONG left = 0, LONG top = 0)
    {
        if (data->name.IsEmpty()) data->name = "器";
        data->Location = RECT{left, top, left + 10, top + 10};
        auto* m = dynamic_cast<Model*>(data->CreatePlayModel());
        EXPECT_NE(m, nullptr);
        ctrl.page->AddObject(m);
        EXPECT_EQ(m->Init(&ctrl), 1);
        m->Reset();
        m->Tick(0);
        m->Tick(0);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        return m;
    }
    template <class Model, class Data>
    Model* AddWith(LONG left, LONG top, const std::function<void(Data&)>& setup)
    {
        auto* data = new Data;
        data->name = "器";
        data->ReagentTrans = 255;
        setup(*data);
        return Add<Model>(data, left, top);
    }
    void Redraw(CZVDPlayMObject* m)
    {
        ctrl.Clear();
        m->Draw(0, 0);
    }
    void Run(const std::string& chunk) { ASSERT_EQ(ctrl.Run(chunk), LUA40_OK) << chunk; }
    int BlueIn(RECT area) const { return ctrl.Count(kBlue, area); }
};

inline void ExpectPoints(const POINT* got, const std::vector<std::pair<int, POINT>>& want, const char* what)
{
    for (const auto& w : want) {
        EXPECT_EQ(got[w.first].x, w.second.x) << what << " P" << w.first;
        EXPECT_EQ(got[w.first].y, w.second.y) << what << " P" << w.first;
    }
}

inline void ExpectRect(const CZVDPlayMObject* m, RECT want)
{
    EXPECT_EQ(m->m_rcCurrent.left, want.left);
    EXPECT_EQ(m->m_rcCurrent.top, want.top);
    EXPECT_EQ(m->m_rcCurrent.right, want.right);
    EXPECT_EQ(m->m_rcCurrent.bottom, want.bottom);
}

inline int RegisteredTypeCount()
{
    int n = 0;
    ChemTypes(&n);
    return n;
}

inline void UnregisterChemTypes()
{
    int n = 0;
    const tagChemType* types = ChemTypes(&n);
    for (int i = 0; i < n; ++i) ZVDRegisterCreateFunction(ChemTypeName(types[i]), nullptr);
}

// The math figures' page fixture with the apparatus types registered too.
class ChemPagesTest : public shapestest::ShapePagesTest {
protected:
    void SetUp() override
    {
        ShapePagesTest::SetUp();
        ASSERT_EQ(ZVDRegisterChemTypes(), RegisteredTypeCount());
    }
    void TearDown() override
    {
        ShapePagesTest::TearDown();
        UnregisterChemTypes();
    }
};

}  // namespace chemtest
