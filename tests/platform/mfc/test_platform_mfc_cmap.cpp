// CMap and the typed maps: lookup, insertion through operator[], removal, and the
// platform's visiting order (bucket by bucket of hash % 17, newest first in a bucket).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/mfc/CMap.h"

namespace test_platform_mfc_cmap {

// Checks maps through lookups, counts and full walks. Lookup reports presence by its result and
// passes the value out through its argument, while operator[] inserts a missing key, so reading
// through it can change the count. Walks start at GetStartPosition and follow GetNextAssoc until
// the position is null. Their order depends on the hash and the table size, which is why the hash
// values are pinned too.
TEST(CMap, SetLookupRemove)
{
    CMap<int, int, CString, const CString&> m;
    CString v;
    EXPECT_FALSE(m.Lookup(1, v));
    m.SetAt(1, "one");
    m[2] = "two";
    m.SetAt(1, "uno");  // replaces
    EXPECT_EQ(2, m.GetCount());
    EXPECT_TRUE(m.Lookup(1, v));
    EXPECT_EQ(CString("uno"), v);
    EXPECT_EQ(CString(""), m[3]);  // operator[] adds a default value
    EXPECT_EQ(3, m.GetCount());
    EXPECT_TRUE(m.RemoveKey(3));
    EXPECT_FALSE(m.RemoveKey(3));
    EXPECT_EQ(2, m.GetCount());
    m.RemoveAll();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(nullptr, m.GetStartPosition());
}

TEST(CMap, VisitsEntriesInThePlatformOrder)
{
    // Integer keys hash to key >> 4, bucket = hash % 17.
    CMap<UINT, UINT, int, int> m;
    // Shifted right by 4 these give 1, 0, 17, 2 and 0, and 17 % 17 is 0, so three keys share
    // bucket 0.
    const UINT keys[] = {16, 0, 17 * 16, 32, 1};
    for (UINT k : keys) m[k] = static_cast<int>(k);
    std::vector<UINT> order;
    POSITION pos = m.GetStartPosition();
    while (pos) {
        UINT key;
        int value;
        // Fills key and value from the entry at pos, then moves pos to the next one or to null.
        m.GetNextAssoc(pos, key, value);
        EXPECT_EQ(static_cast<int>(key), value);
        order.push_back(key);
    }
    // Bucket 0: 1, 17*16, 0 (newest first); bucket 1: 16; bucket 2: 32.
    EXPECT_EQ((std::vector<UINT>{1, 17 * 16, 0, 16, 32}), order);
}

TEST(CMap, StringKeysHashAsThePlatformDoes)
{
    EXPECT_EQ(97u, HashKey<LPCSTR>("a"));
    // Each step multiplies the hash by 33 and adds the next byte: 97 * 33 + 98 = 3299.
    EXPECT_EQ(97u * 33 + 98, HashKey<LPCSTR>("ab"));
    // 0xD6 is 214 unsigned but -42 signed. Taking it as unsigned would change the buckets, and
    // with them the visiting order, of text with high bytes.
    EXPECT_EQ(static_cast<UINT>(-42), HashKey<LPCSTR>("\xD6"));  // bytes count as signed
    // Both key forms must hash alike, or an entry stored under one would be missed through the
    // other.
    EXPECT_EQ(HashKey<LPCSTR>("ab"), HashKey<const CString&>(CString("ab")));

    CMapStringToString m;
    m.SetAt("Key", "Value");
    m["\xD6\xD0"] = "zhong";
    CString v;
    EXPECT_TRUE(m.Lookup("Key", v));
    EXPECT_EQ(CString("Value"), v);
    EXPECT_FALSE(m.Lookup("key", v));  // keys compare exactly
    EXPECT_TRUE(m.Lookup("\xD6\xD0", v));
    // A set, because the order is not under test here.
    std::set<std::string> seen;
    for (POSITION pos = m.GetStartPosition(); pos;) {
        CString key, value;
        m.GetNextAssoc(pos, key, value);
        seen.insert(key.str() + "=" + value.str());
    }
    EXPECT_EQ((std::set<std::string>{"Key=Value", "\xD6\xD0=zhong"}), seen);
}

TEST(CMap, TypedMapsAndALargerTable)
{
    int a = 0, b = 0;
    CMapStringToPtr byName;
    byName.SetAt("a", &a);
    void* p = nullptr;
    EXPECT_TRUE(byName.Lookup("a", p));
    EXPECT_EQ(&a, p);
    CMapPtrToPtr ptrs;
    ptrs[&a] = &b;
    EXPECT_TRUE(ptrs.Lookup(&a, p));
    EXPECT_EQ(&b, p);
    CMapWordToPtr words;
    words.SetAt(7, &b);
    EXPECT_TRUE(words.RemoveKey(7));
    CMapStringToOb obs;
    obs.SetAt("x", nullptr);
    // Starts as a non-null pointer, which is not dereferenced, so that the null below proves
    // Lookup wrote the stored value.
    CObject* ob = reinterpret_cast<CObject*>(&a);
    // True although the value is null: the result tells whether the key exists.
    EXPECT_TRUE(obs.Lookup("x", ob));
    EXPECT_EQ(nullptr, ob);

    CMap<int, int, int, int> big;
    big.InitHashTable(1031);
    EXPECT_EQ(1031u, big.GetHashTableSize());
    for (int i = 0; i < 5000; ++i) big[i * 7] = i;
    // A key's bucket depends on the table size, so the entries must be placed anew; left in their
    // old buckets, lookups would miss them.
    big.InitHashTable(97);  // entries follow the new table
    EXPECT_EQ(5000, big.GetCount());
    int value = 0;
    EXPECT_TRUE(big.Lookup(4999 * 7, value));
    EXPECT_EQ(4999, value);
    int visited = 0;
    // The step just counts; GetNextAssoc in the body moves pos.
    for (POSITION pos = big.GetStartPosition(); pos; ++visited) {
        int k, v;
        big.GetNextAssoc(pos, k, v);
    }
    EXPECT_EQ(5000, visited);
}

}  // namespace test_platform_mfc_cmap
