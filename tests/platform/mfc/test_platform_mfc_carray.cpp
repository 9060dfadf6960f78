// CArray and the typed arrays: growth, insertion and removal in the middle, copies,
// and out-of-range indexes refused.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/mfc/CArray.h"

namespace test_platform_mfc_carray {

// Puts arrays through a chain of changes and compares the whole content with an expected vector
// after a step. Items makes that copy through operator[], taking the vector's element type from
// what the operator returns, without reference and const. Steps within a test build on one
// another, so a changed line shifts the expected values below it.
template <class A>
std::vector<typename std::decay<decltype(std::declval<A&>()[0])>::type> Items(const A& a)
{
    std::vector<typename std::decay<decltype(std::declval<A&>()[0])>::type> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) v.push_back(a[i]);
    return v;
}

TEST(CArray, SetSizeAddAndAccess)
{
    CArray<int, int> a;
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(-1, a.GetUpperBound());
    // The second argument sets the growth step; the size becomes 3.
    a.SetSize(3, 8);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Items(a));  // new elements are zero
    // Add returns the index of the new element, which is the old size.
    EXPECT_EQ(3, a.Add(7));
    EXPECT_EQ(4, a.GetCount());
    EXPECT_EQ(3, a.GetUpperBound());
    a[0] = 1;
    a.SetAt(1, 2);
    a.ElementAt(2) = 3;
    EXPECT_EQ((std::vector<int>{1, 2, 3, 7}), Items(a));
    EXPECT_EQ(3, a.GetAt(2));
    EXPECT_EQ(7, a.GetData()[3]);
    // Grows from 4 to 7 elements; the skipped indexes 4 and 5 are zero.
    a.SetAtGrow(6, 9);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 7, 0, 0, 9}), Items(a));
    a.SetSize(2);
    EXPECT_EQ((std::vector<int>{1, 2}), Items(a));
    a.RemoveAll();
    EXPECT_EQ(0, a.GetSize());

    for (int i = 0; i < 10000; ++i) a.Add(i);  // many small growths
    EXPECT_EQ(9999, a[9999]);
}

TEST(CArray, InsertAndRemoveInTheMiddle)
{
    CUIntArray a;
    for (UINT v : {1u, 2u, 3u}) a.Add(v);
    a.InsertAt(1, 9, 2);
    EXPECT_EQ((std::vector<UINT>{1, 9, 9, 2, 3}), Items(a));
    // With 5 elements, indexes 5 and 6 are filled with zeros and the value lands at 7.
    a.InsertAt(7, 5);  // past the end: grows first
    EXPECT_EQ((std::vector<UINT>{1, 9, 9, 2, 3, 0, 0, 5}), Items(a));
    a.RemoveAt(1, 2);
    EXPECT_EQ((std::vector<UINT>{1, 2, 3, 0, 0, 5}), Items(a));
    a.RemoveAt(5);
    EXPECT_EQ((std::vector<UINT>{1, 2, 3, 0, 0}), Items(a));

    CUIntArray b;
    b.Add(7);
    b.Add(8);
    a.InsertAt(0, &b);
    EXPECT_EQ((std::vector<UINT>{7, 8, 1, 2, 3, 0, 0}), Items(a));
    // The 7 old elements go in after the first one, which gives 14. They must be taken as they
    // were before the shift, or moved elements would be copied.
    a.InsertAt(1, &a);  // an array into itself
    EXPECT_EQ(14, a.GetSize());
    EXPECT_EQ((std::vector<UINT>{7, 7, 8, 1, 2, 3, 0, 0, 8, 1, 2, 3, 0, 0}), Items(a));
}

TEST(CArray, CopyAppendAndStrings)
{
    CStringArray a;
    a.Add("one");
    a.Add(CString("two"));
    CStringArray b;
    b.Add("zero");
    // Returns the index of the first appended element, the old size of b.
    EXPECT_EQ(1, b.Append(a));
    EXPECT_EQ((std::vector<CString>{"zero", "one", "two"}), Items(b));
    // Must stop at the old size, 3, though the array grows as it is read.
    b.Append(b);
    EXPECT_EQ(6, b.GetSize());
    a.Copy(b);
    EXPECT_EQ(Items(b), Items(a));
    a.RemoveAt(0, 5);
    EXPECT_EQ((std::vector<CString>{"two"}), Items(a));
    // Growing can move the storage that a[0] refers to, so the value must be saved first. The
    // insertion below shifts its own source in the same way.
    a.SetAtGrow(2, a[0]);  // an element of the array itself
    EXPECT_EQ((std::vector<CString>{"two", "", "two"}), Items(a));
    a.InsertAt(0, a[2]);
    EXPECT_EQ((std::vector<CString>{"two", "two", "", "two"}), Items(a));
}

TEST(CArray, TypedArraysHoldTheirTypes)
{
    CByteArray bytes;
    bytes.Add(0xFF);
    CWordArray words;
    words.Add(0xFFFF);
    CDWordArray dwords;
    dwords.Add(0xFFFFFFFFu);
    int x = 0;
    CPtrArray ptrs;
    ptrs.Add(&x);
    CObArray obs;
    obs.Add(nullptr);
    EXPECT_EQ(0xFF, bytes[0]);
    EXPECT_EQ(0xFFFF, words[0]);
    EXPECT_EQ(0xFFFFFFFFu, dwords[0]);
    EXPECT_EQ(&x, ptrs[0]);
    EXPECT_EQ(nullptr, obs[0]);
}

TEST(CArray, OutOfRangeIsRefused)
{
    CArray<int> a;
    a.Add(1);
    EXPECT_THROW(a.GetAt(1), std::out_of_range);
    EXPECT_THROW(a[-1], std::out_of_range);
    EXPECT_THROW(a.SetAt(5, 0), std::out_of_range);
    // Index 0 exists, but two elements from there run past the size of 1.
    EXPECT_THROW(a.RemoveAt(0, 2), std::out_of_range);
    EXPECT_THROW(a.SetSize(-1), std::out_of_range);
    EXPECT_THROW(a.SetAtGrow(-1, 0), std::out_of_range);
    // None of the refused calls changed the array.
    EXPECT_EQ(1, a.GetSize());
}

}  // namespace test_platform_mfc_carray
