// The store file holds what a store holds, readably: every name and value survives the text
// form (Chinese text, quotes, backslashes, bytes that are not valid GBK), a damaged file is
// refused with the line at fault (a file written by hand may leave out the header), and a
// save replaces the file whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/registry/storefile.h"

namespace test_platform_registry_storefile {

// The tests carry registry stores from memory to text and back, through FormatStore and ParseStore
// or through SaveFile and LoadFile, and judge what returns with SameStore, which walks each root
// with SameKey. That comparison is strict: spelling, type, bytes and order must all agree,
// although lookups in a store ignore letter case. Sz builds the zero-ended bytes that string
// values hold. The test of saving is one chain, in which each step relies on the file the step
// before it left on disk.
bool SameKey(const reg::Key& a, const reg::Key& b)
{
    if (a.name != b.name || a.values.size() != b.values.size() || a.subkeys.size() != b.subkeys.size()) return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (a.values[i].name != b.values[i].name || a.values[i].type != b.values[i].type ||
            a.values[i].data != b.values[i].data)
            return false;
    for (size_t i = 0; i < a.subkeys.size(); ++i)
        if (!SameKey(*a.subkeys[i], *b.subkeys[i])) return false;
    return true;
}

// Roots are paired by index, so a key that came back under another root counts as a difference
// even if its contents are intact.
bool SameStore(const reg::Store& a, const reg::Store& b)
{
    for (int i = 0; i < reg::kRootCount; ++i)
        if (!SameKey(a.roots[i], b.roots[i])) return false;
    return true;
}

// Stored strings carry their closing zero as data: "lib" becomes the four bytes 6C 69 62 00.
// Without that byte a value would no longer match the plain quoted form expected below.
std::vector<uint8_t> Sz(const std::string& s)
{
    std::vector<uint8_t> d(s.begin(), s.end());
    d.push_back(0);
    return d;
}

TEST(RegistryStoreFile, RoundTripKeepsEverything)
{
    reg::Store s;
    // Plain literals are GBK bytes here and u8 literals are UTF-8, so finding the u8 spelling of
    // this key in the text further down proves that the names were converted. Each Obtain returns
    // the key it found or made, which lets the path be built as a chain.
    reg::Key* z = s.roots[2].Obtain("Software", nullptr)->Obtain("Quenlu软件", nullptr)->Obtain("Zaventa", nullptr);
    reg::Key* settings = z->Obtain("Settings", nullptr);
    settings->SetValue("BaseName_0", 1, Sz("lib"));
    settings->SetValue("BasePath_0", 1, Sz("C:\\L\\素材.zvb"));
    // The empty name is the key's default value. Its line starts with a bare @, since the reader
    // refuses an empty quoted name.
    settings->SetValue("", 1, Sz("default \"quoted\""));
    // Numbers lie low byte first, so 2A 00 00 00 must be written as dword:0000002a.
    settings->SetValue("Count", 4, {0x2A, 0, 0, 0});
    settings->SetValue("Blob", 3, {0x00, 0xFF, 0x10});
    settings->SetValue("Empty", 3, {});
    settings->SetValue("Multi", 7, Sz("a\0b"));
    // The quoted form implies a closing zero, so these two bytes must not come back as the three
    // of Sz("ab"). The next value has a zero in the middle, which must not cut it short.
    settings->SetValue("NoZero", 1, {'a', 'b'});
    settings->SetValue("InnerZero", 1, {'a', 0, 'b', 0});
    // A dword line stands for four bytes. Two bytes of type 4 must keep both their length and
    // their type.
    settings->SetValue("ShortDword", 4, {1, 2});
    // Values are read line by line, so a line break, quote or backslash inside a name has to be
    // escaped or it would end the name early.
    settings->SetValue("Line\nbreak\t\"x\"\\", 1, Sz("two\r\nlines"));
    settings->SetValue("bad\x80gbk\xFF", 1, Sz("lone lead \x81"));
    z->Obtain("empty key", nullptr);
    // A percent sign starts an escape in key lines, so a literal %25 must not be read back as a
    // single percent sign, and the ] inside the name must not close the line.
    z->Obtain("odd %25 [name] \x01 \x80", nullptr);
    s.roots[0].SetValue("rootvalue", 1, Sz("on a root"));
    s.roots[0].Obtain(".XZV", nullptr)->SetValue("Content Type", 1, Sz("application/x-zaventa"));

    const std::string text = reg::FormatStore(s);
    reg::Store back;
    std::string error;
    ASSERT_TRUE(reg::ParseStore(text, &back, &error)) << error << "\n" << text;
    EXPECT_TRUE(SameStore(s, back)) << text;
    // Formatting the parsed store again must give identical text, so loading and saving an
    // unchanged store does not alter its contents.
    EXPECT_EQ(text, reg::FormatStore(back));

    // The text is readable: Chinese stays Chinese (UTF-8), strings and numbers plain.
    EXPECT_NE(std::string::npos, text.find(u8"[HKEY_LOCAL_MACHINE\\Software\\Quenlu软件\\Zaventa\\Settings]"));
    EXPECT_NE(std::string::npos, text.find("\"BaseName_0\"=\"lib\"\n"));
    EXPECT_NE(std::string::npos, text.find("\"Count\"=dword:0000002a\n"));
    EXPECT_NE(std::string::npos, text.find("\"Blob\"=hex:00,ff,10\n"));
    EXPECT_NE(std::string::npos, text.find("@=\"default \\\"quoted\\\"\"\n"));
    EXPECT_NE(std::string::npos, text.find("[HKEY_CLASSES_ROOT]\n\"rootvalue\""));
}

TEST(RegistryStoreFile, DamagedTextIsRefusedWithItsLine)
{
    const std::string head = "; Zaventa registry store 1\n";
    // Lines count from 1 and the header is one of them, blank lines too: in the dword:123456789
    // row the header is 1, the blank 2, the key 3 and the faulty value 4. The last row passes its
    // length of 10 because its leading zeros would otherwise make it an empty string, which is a
    // valid store.
    const struct {
        std::string text;
        const char* where;
    } bad[] = {
        {"; Zaventa registry store 2\n[HKEY_LOCAL_MACHINE\\a]\n", "line 1"},
        {"\"v\"=\"x\"\n[HKEY_LOCAL_MACHINE\\a]\n", "line 1"},
        {"[HKEY_LOCAL_MACHINE\\a]\nv=\"x\"\n", "line 2"},
        {head + "\"v\"=\"x\"\n", "line 2"},
        {head + "[HKEY_NOWHERE\\a]\n", "line 2"},
        {head + "[HKEY_LOCAL_MACHINE\\a\n", "line 2"},
        {head + "[HKEY_LOCAL_MACHINE\\a\\\\b]\n", "line 2"},
        {head + "[HKEY_LOCAL_MACHINE\\a\\]\n", "line 2"},
        {head + "[HKEY_LOCAL_MACHINE\\bad%zz]\n", "line 2"},
        {head + "\n[HKEY_USERS\\a]\n\"v\"=dword:123456789\n", "line 4"},
        {head + "[HKEY_USERS\\a]\n\"v\"=dword:\n", "line 3"},
        {head + "[HKEY_USERS\\a]\n\"v\"=hex:0,1\n", "line 3"},
        {head + "[HKEY_USERS\\a]\n\"v\"=hex:01,\n", "line 3"},
        {head + "[HKEY_USERS\\a]\n\"v\"=hex(zz):01\n", "line 3"},
        {head + "[HKEY_USERS\\a]\n\"v\"=\"unterminated\n", "line 3"},
        {head + "[HKEY_USERS\\a]\n\"v\"=\"x\" trailing\n", "line 3"},
        {head + "[HKEY_USERS\\a]\n\"v\"=\"bad \\q escape\"\n", "line 3"},
        {head + "[HKEY_USERS\\a]\n\"v\"=\"\xC3(\"\n", "line 3"},  // not UTF-8
        {head + "[HKEY_USERS\\a]\n\"\"=\"x\"\n", "line 3"},
        {head + "[HKEY_USERS\\a]\nv=\"x\"\n", "line 3"},
        {head + "[HKEY_USERS\\a]\n\"v\" \"x\"\n", "line 3"},
        {std::string("\0\0\0garbage", 10), "line 1"},
    };
    for (const auto& b : bad) {
        reg::Store s;
        // No text in the table names this root, so finding it empty afterwards shows that a
        // refused parse also drops what the store held before.
        s.roots[1].Obtain("stale", nullptr);
        std::string error;
        EXPECT_FALSE(reg::ParseStore(b.text, &s, &error)) << b.text;
        // The message has to begin with the line number, not merely contain it.
        EXPECT_EQ(0u, error.find(b.where)) << error << " for " << b.text;
        EXPECT_TRUE(s.roots[1].subkeys.empty());  // nothing half-read survives
    }
    reg::Store s;
    std::string error;
    // Empty text is an empty store, not damage.
    EXPECT_TRUE(reg::ParseStore("", &s, &error));
    // The header ends in a bare line feed and the rest in CR LF, so both endings must work within
    // one text.
    EXPECT_TRUE(reg::ParseStore(head + "; a comment\r\n\r\n[HKEY_USERS\\a]\r\n@=\"x\"\r\n", &s, &error)) << error;
    EXPECT_NE(nullptr, s.roots[3].Find("A")->FindValue(""));
}

// A store written by hand may leave out the header the store writes: a key line first, or
// a comment or an empty line, reads as it would below the header.
TEST(RegistryStoreFile, TheHeaderMayBeLeftOut)
{
    // The file is UTF-8; the names it holds are GBK in the store.
    const std::string body = u8"[HKEY_CURRENT_USER\\Software\\Quenlu软件\\Zaventa\\Player]\n\"MemoryCeilingMB\"=dword:000003e8\n";
    // An ordinary comment may come first, but a header with another number is still refused, as
    // the first row of the table above shows.
    for (const std::string& text : {body, "; written by hand\n" + body, "\r\n" + body, "; Zaventa registry store 1\n" + body}) {
        SCOPED_TRACE(text);
        reg::Store s;
        std::string error;
        ASSERT_TRUE(reg::ParseStore(text, &s, &error)) << error;
        const reg::Key* key = s.roots[1].Find("Software");
        // A missing level leaves key null for the rest of the walk, so the assertion below reports
        // it instead of the loop following a null pointer.
        for (const char* name : {"Quenlu软件", "Zaventa", "Player"}) key = key ? key->Find(name) : nullptr;
        ASSERT_NE(nullptr, key);
        const reg::Value* v = key->FindValue("MemoryCeilingMB");
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(v->type, 4u);
        // 0x3e8 is 1000, stored low byte first as e8 03 00 00.
        EXPECT_EQ(v->data, (std::vector<uint8_t>{0xe8, 0x03, 0, 0}));
    }
}

TEST(RegistryStoreFile, SaveReplacesTheFileWhole)
{
    // The process id keeps runs at the same time apart, and the removal below clears what an
    // earlier run with the same id may have left.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zv-storefile-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    // Nothing here creates "deeper", so the first save must make the missing folders itself.
    const std::string path = (dir / "deeper" / "registry").string();

    reg::Store s;
    reg::Store loaded;
    std::string error;
    // A file that does not exist is reported as Missing, apart from Damaged, so a caller can tell
    // a first start from a broken store.
    EXPECT_EQ(reg::LoadResult::Missing, reg::LoadFile(path, &loaded, &error));
    EXPECT_FALSE(reg::StampOf(path).exists);
    s.roots[2].Obtain("k", nullptr)->SetValue("v", 4, {1, 0, 0, 0});
    ASSERT_TRUE(reg::SaveFile(path, s, &error)) << error;
    const reg::FileStamp first = reg::StampOf(path);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(reg::LoadResult::Loaded, reg::LoadFile(path, &loaded, &error));
    EXPECT_TRUE(SameStore(s, loaded));
    // The folder made by the save must be open to its owner only. The mask keeps just the nine
    // permission bits.
    EXPECT_EQ(0700u, static_cast<unsigned>(std::filesystem::status(dir / "deeper").permissions()) & 0777u);

    s.roots[2].Find("k")->SetValue("w", 1, Sz("x"));
    ASSERT_TRUE(reg::SaveFile(path, s, &error));
    EXPECT_NE(first, reg::StampOf(path));  // a new file took the name
    // No temporary files are left beside it.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "deeper")) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(1u, files);

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load reads it.
    std::ofstream(path) << "not a store\n";
    EXPECT_EQ(reg::LoadResult::Damaged, reg::LoadFile(path, &loaded, &error));
    // The earlier load had put "k" here, so a damaged file must empty the store it is loaded into.
    EXPECT_TRUE(loaded.roots[2].subkeys.empty());
    EXPECT_NE(std::string::npos, error.find("line 1"));

    // A file where a folder should be stops the save without harm.
    std::string blocked = (dir / "deeper" / "registry" / "inside").string();
    EXPECT_FALSE(reg::SaveFile(blocked, s, &error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove_all(dir);
}

}  // namespace test_platform_registry_storefile
