// CList walked by POSITION: both ends, insertion before and after, search, removal at a
// position, and taking from an empty list refused.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/mfc/CList.h"

namespace test_platform_mfc_clist {

// Builds lists, changes them at the ends or through positions, and compares the order of their
// elements with an expected vector. Forward and Backward walk the links from opposite ends, so a
// node joined in one direction alone shows up as a difference between them. A position names one
// node and keeps naming it while its neighbours change, which lets a test hold on to one across
// several insertions.
std::vector<int> Forward(const CList<int, int>& l)
{
    std::vector<int> v;
    // GetNext returns the element at pos and moves pos on, to null after the last; the loop
    // therefore has no step of its own.
    for (POSITION pos = l.GetHeadPosition(); pos;) v.push_back(l.GetNext(pos));
    return v;
}

std::vector<int> Backward(const CList<int, int>& l)
{
    std::vector<int> v;
    for (POSITION pos = l.GetTailPosition(); pos;) v.push_back(l.GetPrev(pos));
    return v;
}

TEST(CList, BothEndsAndWalks)
{
    CList<int, int> l;
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(nullptr, l.GetHeadPosition());
    l.AddTail(2);
    l.AddTail(3);
    l.AddHead(1);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Forward(l));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Backward(l));
    EXPECT_EQ(1, l.GetHead());
    EXPECT_EQ(3, l.GetTail());
    EXPECT_EQ(1, l.RemoveHead());
    EXPECT_EQ(3, l.RemoveTail());
    EXPECT_EQ((std::vector<int>{2}), Forward(l));
    EXPECT_EQ(1, l.GetCount());
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_THROW(l.RemoveHead(), std::out_of_range);
    EXPECT_THROW(l.GetTail(), std::out_of_range);
}

TEST(CList, PositionsInsertFindAndRemove)
{
    CList<int, int> l;
    // The list grows as 2, then 1 2, 1 2 4, 1 2 3 4 and 1 2 3 4 5, with two and four still on
    // their nodes.
    POSITION two = l.AddTail(2);
    l.InsertBefore(two, 1);
    POSITION four = l.InsertAfter(two, 4);
    l.InsertBefore(four, 3);
    l.InsertAfter(four, 5);
    l.InsertBefore(nullptr, 0);  // NULL: at the head
    l.InsertAfter(nullptr, 6);   // NULL: at the tail
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6}), Forward(l));

    l.SetAt(two, 20);
    EXPECT_EQ(20, l.GetAt(two));
    // SetAt changed the value in place, so the node is the same.
    EXPECT_EQ(two, l.Find(20));
    EXPECT_EQ(nullptr, l.Find(20, two));  // search starts after two
    // Both name the last node: indexes count from 0 and the list holds seven elements.
    EXPECT_EQ(l.FindIndex(6), l.Find(6, two));
    EXPECT_EQ(nullptr, l.Find(99));
    EXPECT_EQ(4, l.GetAt(l.FindIndex(4)));
    // An index one past the end, like a negative one, gives null and does not throw.
    EXPECT_EQ(nullptr, l.FindIndex(7));
    EXPECT_EQ(nullptr, l.FindIndex(-1));

    l.RemoveAt(two);
    l.RemoveAt(l.GetHeadPosition());
    l.RemoveAt(l.GetTailPosition());
    EXPECT_EQ((std::vector<int>{1, 3, 4, 5}), Forward(l));
    EXPECT_EQ((std::vector<int>{5, 4, 3, 1}), Backward(l));

    // Removing the current element while walking, as callers do.
    for (POSITION pos = l.GetHeadPosition(); pos;) {
        // Keeps the node to remove, as GetNext moves pos on first. Removing the node pos stands on
        // would break the walk. 1, 3 and 5 go and 4 stays.
        POSITION at = pos;
        if (l.GetNext(pos) % 2) l.RemoveAt(at);
    }
    EXPECT_EQ((std::vector<int>{4}), Forward(l));
}

TEST(CList, ListsOfListsAndTypedLists)
{
    CList<int, int> a, b;
    a.AddTail(1);
    a.AddTail(2);
    b.AddTail(3);
    // Given a list, AddTail adds its elements; b keeps its own.
    a.AddTail(&b);
    a.AddHead(&b);
    EXPECT_EQ((std::vector<int>{3, 1, 2, 3}), Forward(a));
    // Must stop at the old tail, or the walk would chase the nodes it adds and not end.
    a.AddTail(&a);  // a list onto itself
    EXPECT_EQ((std::vector<int>{3, 1, 2, 3, 3, 1, 2, 3}), Forward(a));

    CStringList names;
    names.AddTail("b");
    names.AddHead(CString("a"));
    EXPECT_NE(nullptr, names.Find("b"));
    EXPECT_EQ(CString("a"), names.GetHead());

    int x = 0, y = 0;
    CPtrList ptrs;
    ptrs.AddTail(&x);
    ptrs.AddTail(&y);
    EXPECT_EQ(ptrs.GetTailPosition(), ptrs.Find(&y));
    CObList obs;
    // The cast selects the overload for one element; a bare nullptr would also match the one
    // taking a list.
    obs.AddTail(static_cast<CObject*>(nullptr));
    EXPECT_EQ(1, obs.GetCount());
}

}  // namespace test_platform_mfc_clist
