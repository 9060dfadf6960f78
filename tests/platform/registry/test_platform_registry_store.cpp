// The registry tree holds the platform's naming rules: names match without regard to the
// case of ASCII letters but double-byte characters are compared whole (a trail byte may be a
// letter or a backslash), subkeys list in name order, values in the order first set.
#include <gtest/gtest.h>

#include "platform/registry/store.h"

namespace test_platform_registry_store {

TEST(RegistryStore, NamesIgnoreCaseOutsideDoubleByteCharacters)
{
    reg::Key root;
    bool created = false;
    reg::Key* k = root.Obtain("Software", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(k, root.Obtain("SOFTWARE", &created));
    EXPECT_FALSE(created);
    EXPECT_EQ("Software", k->name);  // the first spelling stays
    EXPECT_EQ(k, root.Find("software"));

    // GBK characters 0x81 0x41 and 0x81 0x61 differ although their trail bytes are 'A' and 'a'.
    reg::Key* upper = root.Obtain("\x81\x41", &created);
    reg::Key* lower = root.Obtain("\x81\x61", &created);
    EXPECT_TRUE(created);
    EXPECT_NE(upper, lower);
    EXPECT_TRUE(reg::SameName("Quenlu\xC8\xED\xBC\xFEzaventa", "QUENLU\xC8\xED\xBC\xFEZaventa"));
}

TEST(RegistryStore, Ordering)
{
    reg::Key root;
    for (const char* n : {"delta", "Alpha", "charlie", "Bravo"}) root.Obtain(n, nullptr);
    ASSERT_EQ(4u, root.subkeys.size());
    EXPECT_EQ("Alpha", root.subkeys[0]->name);
    EXPECT_EQ("Bravo", root.subkeys[1]->name);
    EXPECT_EQ("charlie", root.subkeys[2]->name);
    EXPECT_EQ("delta", root.subkeys[3]->name);
    EXPECT_TRUE(root.Remove("CHARLIE"));
    EXPECT_FALSE(root.Remove("charlie"));
    EXPECT_EQ(nullptr, root.Find("charlie"));

    root.SetValue("z", 4, {1, 0, 0, 0});
    root.SetValue("a", 1, {'x', 0});
    root.SetValue("Z", 3, {9});  // replaces "z" in place
    ASSERT_EQ(2u, root.values.size());
    EXPECT_EQ("z", root.values[0].name);
    EXPECT_EQ(3u, root.values[0].type);
    EXPECT_EQ(std::vector<uint8_t>{9}, root.values[0].data);
    EXPECT_TRUE(root.RemoveValue("A"));
    EXPECT_EQ(nullptr, root.FindValue("a"));
}

TEST(RegistryStore, PathsSplitOnBackslashesOnly)
{
    std::vector<std::string> names;
    ASSERT_TRUE(reg::Store::SplitPath("Software\\Quenlu\\Zaventa\\", &names));
    EXPECT_EQ((std::vector<std::string>{"Software", "Quenlu", "Zaventa"}), names);
    // 0x81 0x5C is one character whose trail byte is a backslash.
    ASSERT_TRUE(reg::Store::SplitPath("a\x81\x5C" "b\\c", &names));
    EXPECT_EQ((std::vector<std::string>{"a\x81\x5C" "b", "c"}), names);
    EXPECT_FALSE(reg::Store::SplitPath("a\\\\b", &names));
    EXPECT_FALSE(reg::Store::SplitPath(std::string(256, 'k'), &names));
    EXPECT_TRUE(reg::Store::SplitPath(std::string(255, 'k'), &names));
    std::string deep;
    for (int i = 0; i < 513; ++i) deep += "k\\";
    EXPECT_FALSE(reg::Store::SplitPath(deep, &names));

    EXPECT_STREQ("HKEY_LOCAL_MACHINE", reg::RootName(2));
    EXPECT_EQ(nullptr, reg::RootName(4));
    EXPECT_EQ(0, reg::RootIndex("hkey_classes_root"));
    EXPECT_EQ(-1, reg::RootIndex("HKEY_NOWHERE"));
}

}  // namespace test_platform_registry_store
