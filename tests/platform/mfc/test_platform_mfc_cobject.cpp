// Run-time class information: names, base-class checks, dynamic creation, schemas and
// lookup of a class by its name.
#include <gtest/gtest.h>

#include "platform/mfc/CObject.h"

namespace test_platform_mfc_cobject {

// Sets up classes with rising levels of run-time support and checks what their class records
// allow. A dynamic class knows its name and base, a dyncreate class can also be made without
// naming its type in code, and a serial class adds a schema. Queries climb the chain of base
// records, while lookup by name searches the registered classes, so a class that declares nothing
// is seen as its base.
class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
    DECLARE_DYNCREATE(CCircle)
public:
    // A value other than zero, to show that dynamic creation runs the constructor.
    int radius = 5;
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CPlain : public CObject {};  // no run-time class of its own

namespace conv {
class CZVDObjData : public CObject {
    DECLARE_SERIAL(CZVDObjData)
public:
    int version = 259;
};
// 0x103 is 259; the flag adds the top bit, so m_wSchema becomes 0x80000103.
IMPLEMENT_SERIAL(CZVDObjData, CObject, VERSIONABLE_SCHEMA | 0x103)
}  // namespace conv

using conv::CZVDObjData;  // RUNTIME_CLASS takes a name without its namespace

TEST(RuntimeClass, NamesAndDerivation)
{
    CCircle circle;
    const CRuntimeClass* rc = circle.GetRuntimeClass();
    EXPECT_STREQ("CCircle", rc->m_lpszClassName);
    // The size of the whole derived object, not of its CShape part.
    EXPECT_EQ(static_cast<int>(sizeof(CCircle)), rc->m_nObjectSize);
    EXPECT_EQ(RUNTIME_CLASS(CShape), rc->m_pBaseClass);
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(circle.IsKindOf(RUNTIME_CLASS(CZVDObjData)));

    // A class without its own answers with its base's.
    CPlain plain;
    // To run-time checks, a CPlain cannot be told from a bare CObject.
    EXPECT_EQ(RUNTIME_CLASS(CObject), plain.GetRuntimeClass());
    EXPECT_FALSE(plain.IsKindOf(RUNTIME_CLASS(CShape)));
    // Derivation runs one way: a base is not a kind of its derived class.
    EXPECT_FALSE(RUNTIME_CLASS(CObject)->IsDerivedFrom(RUNTIME_CLASS(CShape)));
}

TEST(RuntimeClass, CreationAndSchema)
{
    CObject* made = RUNTIME_CLASS(CCircle)->CreateObject();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(5, dynamic_cast<CCircle*>(made)->radius);
    delete made;
    // The class is known but has no creating function, so the result is null, not an exception.
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CShape)->CreateObject());  // only dynamic

    // A class without a schema holds 0xFFFF, and IsSerializable is false for it.
    EXPECT_EQ(0xFFFFu, RUNTIME_CLASS(CCircle)->m_wSchema);
    EXPECT_EQ(0x80000103u, RUNTIME_CLASS(CZVDObjData)->m_wSchema);
    conv::CZVDObjData data;
    EXPECT_TRUE(data.IsSerializable());
    EXPECT_FALSE(CCircle().IsSerializable());
}

TEST(RuntimeClass, LookupByName)
{
    EXPECT_EQ(RUNTIME_CLASS(CCircle), CRuntimeClass::FromName("CCircle"));
    // The registered name leaves out the namespace conv.
    EXPECT_EQ(RUNTIME_CLASS(CZVDObjData), CRuntimeClass::FromName("CZVDObjData"));
    EXPECT_EQ(RUNTIME_CLASS(CObject), CRuntimeClass::FromName("CObject"));
    EXPECT_EQ(nullptr, CRuntimeClass::FromName("ccircle"));  // names are exact
    EXPECT_EQ(nullptr, CRuntimeClass::FromName("CNothing"));
    EXPECT_EQ(nullptr, CRuntimeClass::FromName(nullptr));

    // Looks up and creates in one call; the caller owns the object.
    CObject* obj = CRuntimeClass::CreateObject("CZVDObjData");
    ASSERT_NE(nullptr, obj);
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CZVDObjData)));
    EXPECT_EQ(259, static_cast<conv::CZVDObjData*>(obj)->version);
    delete obj;
    // Null both for a known class that cannot be created and, below, for an unknown name.
    EXPECT_EQ(nullptr, CRuntimeClass::CreateObject("CShape"));
    EXPECT_EQ(nullptr, CRuntimeClass::CreateObject("CNothing"));
}

}  // namespace test_platform_mfc_cobject
