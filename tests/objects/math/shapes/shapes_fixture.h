// Helpers of the math figures' tests: a control with a 400 by 240 white back buffer and a
// page, shown play models on it, script calls, and a work's page played on a control.
#pragma once

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "objects/math/shapes/MathShapeTypes.h"
#include "objects/math/shapes/ZVDLine.h"
#include "objects/math/shapes/ZVDPlayMLine.h"
#include "objects/math/shapes/ZVDPlayMPoint.h"
#include "objects/math/shapes/ZVDPoint.h"
#include "platform/win/clock.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/math_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"
#include "tests/player/script_fixture.h"

namespace shapestest {

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

// A control with a white back buffer of 400 by 240.
class ShapeCtrl : public mathtest::BackBufferCtrl {
public:
    ShapeCtrl() : BackBufferCtrl(400, 240) {}
};

struct ShapeTest : ::testing::Test {
    zvclock::ScopedManualClock clock{1000};
    ShapeCtrl ctrl;

    ShapeTest() { pagestest::App(); }

    // A shown model of the data on the control's page.
    template <class Model>
    Model* Add(CZVDObjData* data)
    {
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
    CZVDPlayMLine* AddLine(POINT a, POINT b, RECT loc, const std::function<void(CZVDLine&)>& setup = {})
    {
        auto* data = new CZVDLine;
        data->name = "线";
        data->BeginPoint = a;
        data->EndPoint = b;
        data->Location = loc;
        if (setup) setup(*data);
        return Add<CZVDPlayMLine>(data);
    }
    CZVDPlayMPoint* AddPoint(RECT loc, const std::function<void(CZVDPoint&)>& setup = {})
    {
        auto* data = new CZVDPoint;
        data->Location = loc;
        if (setup) setup(*data);
        return Add<CZVDPlayMPoint>(data);
    }
    static BOOL Call(CZVDPlayMObject* m, const char* action, std::vector<double> numbers)
    {
        void* args[10] = {};
        for (size_t i = 0; i < numbers.size() && i < 10; ++i) args[i] = &numbers[i];
        return m->ExecuteMethod(action, args);
    }
    static double Prop(CZVDPlayMObject* m, const char* name)
    {
        double* v = nullptr;
        if (!m->GetProperty(name, &v) || !v) return -12345;
        const double r = *v;
        std::free(v);
        return r;
    }
    void Run(const std::string& chunk) { ASSERT_EQ(ctrl.Run(chunk), LUA40_OK) << chunk; }
};

// An anti-aliased figure's ink: each edge within a pixel of the geometric one.
inline void ExpectNearBox(const RECT& ink, const RECT& want)
{
    EXPECT_NEAR(ink.left, want.left, 1) << pmtest::Str(ink);
    EXPECT_NEAR(ink.top, want.top, 1) << pmtest::Str(ink);
    EXPECT_NEAR(ink.right, want.right, 1) << pmtest::Str(ink);
    EXPECT_NEAR(ink.bottom, want.bottom, 1) << pmtest::Str(ink);
}

// The element the data saves; loaded into a fresh object of its class and saved again, it
// must come out byte for byte the same.
template <class Data>
std::string SavedRoundTrip(Data& saved)
{
    auto doc = xmltest::Parse("<ZaventaObj/>");
    EXPECT_TRUE(saved.SaveXML(xmltest::Root(doc)));
    const std::string once = xmltest::Xml(xmltest::Root(doc));
    Data loaded;
    EXPECT_TRUE(loaded.LoadXML(xmltest::Root(doc)));
    auto doc2 = xmltest::Parse("<ZaventaObj/>");
    EXPECT_TRUE(loaded.SaveXML(xmltest::Root(doc2)));
    EXPECT_EQ(xmltest::Xml(xmltest::Root(doc2)), once);
    return once;
}

// The number of figure types the registry is given.
inline int RegisteredTypeCount()
{
    int n = 0;
    MathShapeTypes(&n);
    return n;
}

inline void UnregisterMathShapeTypes()
{
    int n = 0;
    const tagMathShapeType* types = MathShapeTypes(&n);
    for (int i = 0; i < n; ++i) ZVDRegisterCreateFunction(types[i].typeName, nullptr);
}

class ShapePagesTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ASSERT_EQ(ZVDRegisterMathShapeTypes(), RegisteredTypeCount());
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        UnregisterMathShapeTypes();
    }
    // A control of 400 by 300 playing a work of one white page holding the objects'
    // elements, six frames on.
    pagestest::PagesCtrl* PlayPage(const std::string& objects)
    {
        pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 400, 300});
        const std::string path = dir_.WriteWork(
            "w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(255, 255, 255), objects}}, "",
                                        " ScreenWidth=\"400\" ScreenHeight=\"300\""));
        Open(c, path);
        Steps(6);
        return c;
    }
    pagestest::TempFolder dir_;
};

}  // namespace shapestest
