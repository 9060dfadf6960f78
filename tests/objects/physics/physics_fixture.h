// Helpers of the physics objects' tests: shown play models on a control with a white back
// buffer, the saved element of a data object, and a work's page of physics objects played
// on a control.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// A "ZaventaObj" element of a work's page: stamp, class id (when given), name, Location
// and the keys given.
inline std::string ObjXml(const std::string& stamp, const std::string& name, RECT r, const std::string& keys = "",
                          const std::string& clsid = "")
{
    return "<ZaventaObj Stamp=\"" + stamp + "\"" + (clsid.empty() ? "" : " CLSID=\"" + clsid + "\"") + " name=\"" +
           name + "\"><Location Left=\"" + std::to_string(r.left) + "\" Top=\"" + std::to_string(r.top) +
           "\" Right=\"" + std::to_string(r.right) + "\" Bottom=\"" + std::to_string(r.bottom) + "\"/>" + keys +
           "</ZaventaObj>";
}

// A type's data class, what its element holds, and its play model.
struct TypeCase {
    ZVDCreateFn create;
    const char* stamp;
    const char* clsid;
    const char* name;
    std::vector<std::string> keys;  // the own keys in write order
    // Sets every own key away from its default.
    std::function<void(CZVDObjData&)> change;
    // Whether the play model is the family's one for the type.
    std::function<bool(CZVDPlayMObject*)> isModel;
    int actions = 18;  // the common ones and the type's own
};

template <class M>
bool Is(CZVDPlayMObject* m)
{
    return dynamic_cast<M*>(m) != nullptr;
}

template <class D>
D& As(CZVDObjData& d)
{
    return dynamic_cast<D&>(d);
}

// The type's stamp, class id and keys in order, the byte-for-byte round trip of an object
// with every key changed, no load or save without an element, and its play model with the
// common tables first in its own.
inline void ExpectRoundTrip(const TypeCase& c)
{
    SCOPED_TRACE(c.stamp);
    std::unique_ptr<CZVDObjData> fresh(c.create());
    // The defaults are written too, every key.
    auto doc0 = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(fresh->SaveXML(xmltest::Root(doc0)));
    mathtest::ExpectInOrder(xmltest::Xml(xmltest::Root(doc0)), c.keys);

    std::unique_ptr<CZVDObjData> saved(c.create());
    saved->name = "甲物体";
    saved->Location = RECT{10, 20, 210, 120};
    c.change(*saved);
    auto doc = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(saved->SaveXML(xmltest::Root(doc)));
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "Stamp"), c.stamp);
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "CLSID"), c.clsid);
    const std::string once = xmltest::Xml(xmltest::Root(doc));
    mathtest::ExpectInOrder(once, c.keys);

    std::unique_ptr<CZVDObjData> loaded(c.create());
    ASSERT_TRUE(loaded->LoadXML(xmltest::Root(doc)));
    EXPECT_STREQ(loaded->name, "甲物体");
    auto doc2 = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(loaded->SaveXML(xmltest::Root(doc2)));
    EXPECT_EQ(xmltest::Xml(xmltest::Root(doc2)), once);
    // Saving again into the same element keeps one element per key.
    ASSERT_TRUE(loaded->SaveXML(xmltest::Root(doc2)));
    const std::string twice = xmltest::Xml(xmltest::Root(doc2));
    EXPECT_EQ(twice.size(), once.size());
    for (const std::string& key : c.keys) {
        const size_t at = twice.find("<" + key);
        EXPECT_NE(at, std::string::npos) << key;
        EXPECT_EQ(twice.find("<" + key, at + 1), std::string::npos) << key;
    }

    // Without an element nothing is read or written.
    EXPECT_FALSE(loaded->SaveXML(nullptr));
    EXPECT_FALSE(loaded->LoadXML(nullptr));

    // The play model is the type's, owns the data object, and has the common tables.
    CZVDPlayMObject* model = loaded->CreatePlayModel();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(c.isModel(model));
    EXPECT_EQ(model->m_pData, loaded.get());
    loaded.release();
    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* props = nullptr;
    int na = 0, np = 0;
    ASSERT_TRUE(model->m_pData->GetActionTable(&actions, &na));
    ASSERT_TRUE(model->m_pData->GetPropertyTable(&props, &np));
    EXPECT_EQ(na, c.actions);
    EXPECT_EQ(np, 7);
    EXPECT_EQ(std::memcmp(actions, g_ZVDCommonActions, sizeof(ZVDActionRow) * 18), 0);
    EXPECT_EQ(std::memcmp(props, g_ZVDCommonProperties, sizeof(ZVDPropertyRow) * 7), 0);
    std::free(actions);
    std::free(props);
    delete model;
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
