// Helpers of the physics objects' tests: shown play models on a control with a white back
// buffer, the saved element of a data object, and a work's page of physics objects played
// on a control.
#pragma once

#include <string>

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/older/PhyOlderTypes.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/shapes/shapes_fixture.h"

namespace phytest {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kSilver = 0xC0C0C0;

// Mostly the colour: an anti-aliased pixel of a stroke at least half covering it.
inline bool Inked(uint32_t p) { return p != kWhite && ((p >> 16) & 0xFF) < 0xA0; }

// The element the data object saves into a fresh "ZaventaObj".
template <class Data>
std::string Saved(Data& d)
{
    auto doc = xmltest::Parse("<ZaventaObj/>");
    EXPECT_TRUE(d.SaveXML(xmltest::Root(doc)));
    return xmltest::Xml(xmltest::Root(doc));
}

// A data object of the class loaded from the element's own keys (and the header's).
template <class Data>
void LoadFrom(Data& d, const std::string& inner)
{
    auto doc = xmltest::Parse(("<ZaventaObj>" + inner + "</ZaventaObj>").c_str());
    EXPECT_TRUE(d.LoadXML(xmltest::Root(doc)));
}

// A page's element of a physics object by its stamp (or class id), at scale 1.
inline std::string Obj(const std::string& stamp, const std::string& name, RECT r, const std::string& keys = "",
                       const std::string& clsid = "")
{
    return "<ZaventaObj Stamp=\"" + stamp + "\"" + (clsid.empty() ? "" : " CLSID=\"" + clsid + "\"") + " name=\"" +
           name + "\"><Location Left=\"" + std::to_string(r.left) + "\" Top=\"" + std::to_string(r.top) +
           "\" Right=\"" + std::to_string(r.right) + "\" Bottom=\"" + std::to_string(r.bottom) +
           "\"/><ScaleX>1</ScaleX><ScaleY>1</ScaleY>" + keys + "</ZaventaObj>";
}

inline int OlderTypeCount()
{
    int n = 0;
    PhyOlderTypes(&n);
    return n;
}

inline void UnregisterOlderTypes()
{
    int n = 0;
    const tagPhyOlderType* types = PhyOlderTypes(&n);
    for (int i = 0; i < n; ++i) ZVDRegisterCreateFunction(types[i].type->stamp, nullptr);
}

class PhyPagesTest : public shapestest::ShapePagesTest {
protected:
    void SetUp() override
    {
        ShapePagesTest::SetUp();
        ASSERT_EQ(ZVDRegisterPhyOlderTypes(), OlderTypeCount());
    }
    void TearDown() override
    {
        ShapePagesTest::TearDown();
        UnregisterOlderTypes();
    }
};

}  // namespace phytest
