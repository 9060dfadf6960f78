// Smart pointers count references as COM does: construction from another interface
// queries for the target, a null pointer throws on use, class creation goes through the
// registered in-process classes.
#include <gtest/gtest.h>

#include "platform/com/ccomptr.h"
#include "platform/com/comptr.h"
#include "platform/com/objbase.h"
#include "platform/com/variant_t.h"

namespace test_platform_com_comptr {
namespace {

// The three interface ids differ in their last byte alone, 8, 9 and 10, so a comparison that does
// not reach the end would mix them up.
const IID IID_IFoo = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID IID_IBar = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
const IID IID_IBaz = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 10}};
const CLSID CLSID_Thing = {0x99999999, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

struct IFoo : IUnknown {
    virtual int Foo() = 0;
};
struct IBar : IUnknown {
    virtual int Bar() = 0;
};
// Thing does not implement this one; the tests use it for refused queries.
struct IBaz : IUnknown {};

_COM_SMARTPTR_TYPEDEF(IFoo, IID_IFoo);
_COM_SMARTPTR_TYPEDEF(IBar, IID_IBar);
_COM_SMARTPTR_TYPEDEF(IBaz, IID_IBaz);

// Things alive now. The tests share it and expect 0 at their end, so one lost reference shows up
// in the tests after it as well.
int g_live = 0;

struct Thing : IFoo, IBar {
    // Starts at 1: whoever calls new owns that reference and has to release it.
    long refs = 1;
    Thing() { ++g_live; }
    ~Thing() override { --g_live; }
    // IUnknown is answered with the IFoo base because Thing has two IUnknown bases and a direct
    // cast would be ambiguous. Giving the same pointer every time is also what lets COM compare
    // objects by identity. A refused query leaves null and adds no reference.
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid == IID_IUnknown || iid == IID_IFoo)
            *ppv = static_cast<IFoo*>(this);
        else if (iid == IID_IBar)
            *ppv = static_cast<IBar*>(this);
        else
            return E_NOINTERFACE;
        ++refs;
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override
    {
        // The count is copied first, as refs is gone once the object has deleted itself.
        long n = --refs;
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    int Foo() override { return 1; }
    int Bar() override { return 2; }
};

// The new object starts at 1, a successful query makes it 2 and the Release leaves 1 for the
// caller. If the query fails, the same Release drops it to 0 and destroys it.
HRESULT CreateThing(REFIID iid, void** ppv)
{
    Thing* t = new Thing;
    HRESULT hr = t->QueryInterface(iid, ppv);
    t->Release();
    return hr;
}

}  // namespace

TEST(ComPtr, CountsAndQueries)
{
    Thing* raw = new Thing;
    {
        IFooPtr foo(static_cast<IFoo*>(raw));
        EXPECT_EQ(raw->refs, 2);
        raw->Release();  // the pointer holds the only reference now
        // The query adds a reference, taking the count from 1 back to 2.
        IBarPtr bar = foo;  // queried
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->Bar(), 2);
        EXPECT_EQ(raw->refs, 2);
        IBazPtr baz = foo;  // not supported: null, no throw
        EXPECT_FALSE(baz);
        EXPECT_TRUE(baz == NULL);
        IFooPtr copy = foo;
        EXPECT_EQ(raw->refs, 3);
        copy = nullptr;
        EXPECT_EQ(raw->refs, 2);
        // Detach empties foo without a Release, and Attach below takes the pointer back without an
        // AddRef, so the count stays 2 throughout.
        IFoo* detached = foo.Detach();
        EXPECT_EQ(raw->refs, 2);
        foo.Attach(detached);
        EXPECT_EQ(raw->refs, 2);
    }
    EXPECT_EQ(g_live, 0);
}

TEST(ComPtr, NullUseThrowsPointerError)
{
    IFooPtr none;
    try {
        none->Foo();
        FAIL() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}

TEST(ComPtr, AddressOperatorReleasesTheOldPointer)
{
    IFooPtr foo;
    ASSERT_EQ(CreateThing(IID_IFoo, reinterpret_cast<void**>(&foo)), S_OK);
    EXPECT_EQ(g_live, 1);
    // Taking the address again has to release the first Thing; otherwise it would be overwritten
    // and g_live would be 2.
    ASSERT_EQ(CreateThing(IID_IFoo, reinterpret_cast<void**>(&foo)), S_OK);
    EXPECT_EQ(g_live, 1);
    foo = nullptr;
    EXPECT_EQ(g_live, 0);
}

TEST(ComPtr, CreatesRegisteredClasses)
{
    IFooPtr foo;
    // Must come before the registration below, while the class is still unknown.
    EXPECT_EQ(foo.CreateInstance(CLSID_Thing), REGDB_E_CLASSNOTREG);
    // The CComPtr test further down creates this class without registering it, so it relies on
    // this call having run.
    CoRegisterInprocClass(CLSID_Thing, CreateThing);
    ASSERT_EQ(foo.CreateInstance(CLSID_Thing), S_OK);
    EXPECT_EQ(foo->Foo(), 1);
    IBarPtr bar(CLSID_Thing);
    EXPECT_EQ(bar->Bar(), 2);
    IUnknown* p = nullptr;
    // The second argument asks for aggregation into an outer object, which is refused before p is
    // set.
    EXPECT_EQ(CoCreateInstance(CLSID_Thing, foo, CLSCTX_ALL, IID_IFoo, reinterpret_cast<void**>(&p)),
              CLASS_E_NOAGGREGATION);
    // Here CreateThing does run, but its query fails and the new Thing is destroyed again, which
    // the final g_live check confirms.
    EXPECT_EQ(CoCreateInstance(CLSID_Thing, nullptr, CLSCTX_ALL, IID_IBaz, reinterpret_cast<void**>(&p)),
              E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // A constructor has no HRESULT to return, so the failed query becomes an exception.
    EXPECT_THROW(IBazPtr baz(CLSID_Thing), _com_error);
    foo = nullptr;
    bar = nullptr;
    EXPECT_EQ(g_live, 0);
}

TEST(ComPtr, VariantsHoldReferences)
{
    IFooPtr foo;
    ASSERT_EQ(CreateThing(IID_IFoo, reinterpret_cast<void**>(&foo)), S_OK);
    {
        _variant_t v(foo);
        EXPECT_EQ(v.vt, VT_UNKNOWN);
        // Built from a variant, the pointer queries the object it holds for IBar.
        IBarPtr bar(v);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->Bar(), 2);
    }
    foo = nullptr;
    EXPECT_EQ(g_live, 0);
}

TEST(CComPtr, CountsCopiesAndQueries)
{
    {
        CComPtr<IFoo> foo;
        ASSERT_EQ(foo.CoCreateInstance(CLSID_Thing), S_OK);
        CComPtr<IFoo> other = foo;
        CComPtr<IBar> bar;
        ASSERT_EQ(foo.QueryInterface(&bar), S_OK);
        EXPECT_EQ(bar->Bar(), 2);
        // The IFoo and IBar pointers are different addresses in one Thing; the comparison works on
        // the IUnknown each of them gives.
        EXPECT_TRUE(foo.IsEqualObject(bar));
        IFoo* out = nullptr;
        // CopyTo adds a reference for the raw pointer, which no smart pointer will drop, hence the
        // Release by hand.
        EXPECT_EQ(foo.CopyTo(&out), S_OK);
        out->Release();
        CComPtr<IBaz> baz;
        EXPECT_EQ(foo.QueryInterface(&baz), E_NOINTERFACE);
        EXPECT_TRUE(!baz);
    }
    EXPECT_EQ(g_live, 0);
}

}  // namespace test_platform_com_comptr
