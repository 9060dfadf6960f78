// Names and paths around materials: registered libraries from the registry, material
// references, kinds by extension, the report and library paths of a job, and the new
// library's item stores.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "converter/Converter.h"
#include "converter/DiskPath.h"
#include "converter/MaterialBase.h"
#include "converter/MaterialBaseList.h"
#include "converter/MaterialReference.h"
#include "converter_fixture.h"
#include "platform/registry/registry.h"
#include "platform/storage/oleconv.h"

namespace test_converter_materials {

using namespace conv;

// The cases fit a number read from the tenth character on, whatever the ninth is: "BaseName_0"
// gives 0, "BaseName12" gives 2, and "BaseName1" has nothing left to read. The prefix must match
// in case, and a negative number is refused.
TEST(MaterialBaseList, ValuesParseIntoCompleteEntries)
{
    CMaterialBaseList list;
    EXPECT_TRUE(list.ParseValue("BaseName_0", "lib"));
    EXPECT_TRUE(list.ParseValue("BasePath_0", "C:\\L\\lib.zvb"));
    EXPECT_TRUE(list.ParseValue("BaseName12", "十二"));  // read as number 2
    EXPECT_TRUE(list.ParseValue("BasePath_2", "D:\\科学.zvb"));
    EXPECT_TRUE(list.ParseValue("BaseName_3", "alone"));
    EXPECT_FALSE(list.ParseValue("BaseName1", "no number"));
    EXPECT_FALSE(list.ParseValue("BaseName_-1", "negative"));
    EXPECT_FALSE(list.ParseValue("basename_4", "case"));
    EXPECT_FALSE(list.ParseValue("Other_5", "x"));
    // Number 3 has a name but no path and goes; numbers 0 and 2 have both and stay, so three
    // entries become two.
    list.RemoveIncomplete();
    ASSERT_EQ(list.m_entries.size(), 2u);
    CString path = "untouched";
    EXPECT_TRUE(list.FindPathByName("lib", path));
    EXPECT_EQ(path, CString("C:\\L\\lib.zvb"));
    EXPECT_TRUE(list.FindPathByName("十二", path));
    EXPECT_EQ(path, CString("D:\\科学.zvb"));
    // The text is set again to show that a failed lookup, here by a name in the wrong case, leaves
    // the caller's string alone.
    path = "untouched";
    EXPECT_FALSE(list.FindPathByName("LIB", path));
    EXPECT_EQ(path, CString("untouched"));
}

TEST_F(ConverterTest, MaterialBaseListReadsTheRegistryUntilAValueDoesNotFit)
{
    // The variable points the registry at a path of this test, so it has to be set before the
    // first registry call and is taken away at the end.
    setenv("ZV_REGISTRY", Disk("registry").c_str(), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Quenlu软件\\Zaventa\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto set = [&](const char* name, const std::string& data) {
        RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                      static_cast<DWORD>(data.size() + 1));
    };
    set("BaseName_0", "科学");
    set("BasePath_0", "D:\\lib\\sci.zvb");
    set("BaseName_1", std::string(200, 'x'));  // longer than the data buffer: the end
    set("BasePath_1", "E:\\late.zvb");
    RegCloseKey(key);
    CMaterialBaseList list;
    list.LoadFromRegistry();
    // Number 0 was complete before the long value came. Number 1 gets no usable name, so its path
    // alone gives no entry.
    ASSERT_EQ(list.m_entries.size(), 1u);
    EXPECT_EQ(list.m_entries[0].Path, CString("D:\\lib\\sci.zvb"));

    // The process-wide list resolves library references.
    TheMaterialBaseList() = list;
    // With kind 1 the part before the first backslash is a library name, looked up in the list;
    // the library's path and the rest are then joined by a semicolon. An unregistered name or an
    // empty item gives false, and the unregistered name also empties the reference.
    CString ref;
    EXPECT_TRUE(MakeMaterialReference("科学\\pics\\atom.bmp", 1, ref));
    EXPECT_EQ(ref, CString("OLEBase://D:\\lib\\sci.zvb;pics\\atom.bmp"));
    EXPECT_FALSE(MakeMaterialReference("未登记\\a.bmp", 1, ref));
    EXPECT_TRUE(ref.IsEmpty());
    EXPECT_FALSE(MakeMaterialReference("科学\\", 1, ref));
    // The list outlives the test, so an empty one is put back; otherwise later tests would still
    // resolve the name registered here.
    TheMaterialBaseList() = CMaterialBaseList();
    unsetenv("ZV_REGISTRY");
}

TEST(MaterialReference, KindsAndReferences)
{
    // The second argument picks the form: 2 gives a reference with a star in place of a library
    // path, 0 keeps the path as it is, and 5 is refused.
    CString ref;
    EXPECT_TRUE(MakeMaterialReference("Image\\a.gif", 2, ref));
    EXPECT_EQ(ref, CString("OLEBase://*;Image\\a.gif"));
    EXPECT_TRUE(MakeMaterialReference("./img/a.bmp", 0, ref));
    EXPECT_EQ(ref, CString("./img/a.bmp"));
    EXPECT_FALSE(MakeMaterialReference("x", 5, ref));

    struct Case {
        const char* path;
        // 999 stands where a sub-kind does not apply. The paths also try a dot in a folder name
        // and a name that begins with its dot: both count as having no extension and give 11, like
        // "noext". The case of an extension does not matter.
        int kind, text, sound;
    } cases[] = {
        {"C:\\old.dir\\readme", 11, 999, 999}, {"photo.JPEG", 3, 999, 999}, {".bmp", 11, 999, 999},
        {"song.RMI", 11, 999, 1},              {"a.wav", 1, 999, 0},        {"notes.TXT", 7, 1, 999},
        {"文档.rtf", 7, 2, 999},               {"动画.flc", 0, 999, 999},   {"电影.mpg", 4, 999, 999},
        {"x.swf", 6, 999, 999},                {"x.wma", 2, 999, 999},      {"noext", 11, 999, 999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetMaterialKindByExt(c.path), c.kind) << c.path;
        EXPECT_EQ(GetTextFileSubKind(c.path), c.text) << c.path;
        EXPECT_EQ(GetSoundFileSubKind(c.path), c.sound) << c.path;
    }
    CString lib = "keep", item = "keep";
    EXPECT_FALSE(SplitMaterialName("nolib", lib, item));
    // The split is at the first backslash, so a leading one gives an empty library and the item
    // keeps its inner backslash.
    EXPECT_TRUE(SplitMaterialName("\\a\\b", lib, item));
    EXPECT_TRUE(lib.IsEmpty());
    EXPECT_EQ(item, CString("a\\b"));
    // A trail byte 0x5C of a double-byte character is not a separator.
    EXPECT_EQ(FindBackslash("\x95\\x\\y"), 3);
}

TEST(JobPaths, ReportAndLibraryPaths)
{
    // The report drops just the last extension: "a.b.XZV" gives "a.b_report.log". The library gets
    // its underscore and loses the extension where a separator stands after the first character;
    // "a.XZV" and "\a.XZV" keep the whole name and gain ".zvb". For the library a dot that opens
    // the file name starts no extension, so ".XZV" becomes "_.XZV.zvb".
    struct Case {
        const char* newPath;
        const char* report;
        const char* library;
    } cases[] = {
        {"D:\\w\\a.XZV", "D:\\w\\a_report.log", "D:\\w\\_a.zvb"},
        {"D:\\w\\a.b.XZV", "D:\\w\\a.b_report.log", "D:\\w\\_a.b.zvb"},
        {"D:\\w\\.XZV", "D:\\w\\_report.log", "D:\\w\\_.XZV.zvb"},
        {"D:\\w\\a", "D:\\w\\a_report.log", "D:\\w\\_a.zvb"},
        {"a.XZV", "a_report.log", "a.XZV.zvb"},
        {"\\a.XZV", "\\a_report.log", "\\a.XZV.zvb"},
        {"D:\\w\\lib.zvb", "D:\\w\\lib_report.log", "D:\\w\\_lib.zvb"},
        {"/home/用户/课件.XZV", "/home/用户/课件_report.log", "/home/用户/_课件.zvb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportPathFor(c.newPath), CString(c.report)) << c.newPath;
        EXPECT_EQ(LibraryPathFor(c.newPath), CString(c.library)) << c.newPath;
    }
}

TEST_F(ConverterTest, NewLibraryStoresItemsWithTrailers)
{
    // Each stream is a temporary closed at the end of its statement, so the file is complete on
    // disk before the library reads it.
    std::ofstream(Disk(u8"图片.bmp"), std::ios::binary) << "0123456789";
    std::ofstream(Disk(u8"notes.TXT"), std::ios::binary) << "text";
    std::ofstream(Disk(u8"empty.wav"), std::ios::binary);
    CMaterialBase base(Gbk(u8"库.zvb"), 2, 0);
    ASSERT_TRUE(base.Root);
    EXPECT_EQ(base.OpenState, 2);
    // The second argument settles a taken name: 0 refuses, 1 stores without drawing a new name, 2
    // draws one from RenameCounter. The two calls with 2 give 重名素材0 and 重名素材1 and leave the
    // counter at 2.
    EXPECT_EQ(base.CreateMaterialStream(Gbk(u8"图片.bmp"), 0, nullptr, kMaterialKindByExt, 999), kStoreDone);
    EXPECT_EQ(base.CreateMaterialStream(Gbk(u8"图片.bmp"), 0, nullptr, kMaterialKindByExt, 999), kStoreNameExists);
    EXPECT_EQ(base.CreateMaterialStream(Gbk(u8"图片.bmp"), 1, nullptr, kMaterialKindByExt, 999), kStoreDone);
    EXPECT_EQ(base.CreateMaterialStream(Gbk(u8"图片.bmp"), 2, nullptr, kMaterialKindByExt, 999), kStoreDone);
    EXPECT_EQ(base.CreateMaterialStream(Gbk(u8"图片.bmp"), 2, nullptr, kMaterialKindByExt, 999), kStoreDone);
    EXPECT_EQ(base.RenameCounter, 2u);
    EXPECT_EQ(base.CreateMaterialStream(Gbk(u8"notes.TXT"), 0, nullptr, 7, 999), kStoreDone);
    EXPECT_EQ(base.CreateMaterialStream(Gbk(u8"empty.wav"), 0, nullptr, kMaterialKindByExt, 999), kStoreNoSource);
    EXPECT_EQ(base.CreateMaterialStream(Gbk(u8"missing.wav"), 0, nullptr, kMaterialKindByExt, 999), kStoreNoSource);
    EXPECT_EQ(base.AddMaterialFromMemory("abc", 3, "内存", 3, 999, "Image\\子"), kStoreDone);
    EXPECT_EQ(base.AddMaterialFromMemory(nullptr, 3, "x", 3, 999, ""), kStoreBadArguments);

    // Each stored size is the data plus a trailer of 28 bytes: 10 + 28 = 38, 4 + 28 = 32, 3 + 28 =
    // 31. For notes.TXT the sub-kind was passed as 999 and is stored as 1, the value its extension
    // gives.
    struct Expect {
        const char* storage;
        const char* name;
        ULONG size;
        DWORD kind, subKind, dataSize;
    } items[] = {
        {"", "图片.bmp", 38, 3, 999, 10}, {"", "重名素材0", 38, 3, 999, 10}, {"", "重名素材1", 38, 3, 999, 10},
        {"", "notes.TXT", 32, 7, 1, 4},   {"Image\\子", "内存", 31, 3, 999, 3},
    };
    for (const Expect& e : items) {
        // The root is borrowed from the library, while a storage opened by path is the caller's to
        // release. So sub stays null for items in the root and decides the release below.
        IStorage* stg = base.Root;
        void* sub = nullptr;
        if (*e.storage) {
            ASSERT_EQ(base.OpenMaterialStream(e.storage, &sub, FALSE, 0), 1);
            stg = static_cast<IStorage*>(sub);
        }
        IStream* s = nullptr;
        ASSERT_EQ(stg->OpenStream(CT2COLE(e.name), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s), S_OK) << e.name;
        STATSTG st{};
        s->Stat(&st, STATFLAG_NONAME);
        EXPECT_EQ(st.cbSize.QuadPart, e.size) << e.name;
        tagMaterialTrailer t;
        LARGE_INTEGER back{};
        back.QuadPart = -28;
        s->Seek(back, STREAM_SEEK_END, nullptr);
        ULONG read = 0;
        s->Read(&t, sizeof t, &read);
        EXPECT_EQ(t.Kind, e.kind) << e.name;
        EXPECT_EQ(t.SubKind, e.subKind) << e.name;
        EXPECT_EQ(t.DataSize, e.dataSize) << e.name;
        s->Release();
        if (sub) static_cast<IStorage*>(sub)->Release();
    }
    IStream* gone = nullptr;
    EXPECT_NE(base.Root->OpenStream(CT2COLE("empty.wav"), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &gone), S_OK);
}

TEST_F(ConverterTest, LargeItemsAreCopiedWhole)
{
    // Over two and a half copy blocks, every byte telling its place.
    std::string data(5 * (1 << 19) + 123, '\0');
    // The division shifts a pattern that would otherwise repeat every 256 bytes: byte 4093 is 236
    // instead of 235.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
    std::ofstream(Disk(u8"长视频.avi"), std::ios::binary) << data;
    CMaterialBase base(Gbk(u8"大库.zvb"), 2, 0);
    ASSERT_TRUE(base.Root);
    ASSERT_EQ(base.CreateMaterialStream(Gbk(u8"长视频.avi"), 1, nullptr, kMaterialKindByExt, 999), kStoreDone);
    // A folder of that name is no material.
    ASSERT_EQ(mkdir(Disk(u8"目录.avi").c_str(), 0777), 0);
    EXPECT_EQ(base.CreateMaterialStream(Gbk(u8"目录.avi"), 1, nullptr, kMaterialKindByExt, 999), kStoreNoSource);

    IStream* s = nullptr;
    ASSERT_EQ(base.Root->OpenStream(CT2COLE("长视频.avi"), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s), S_OK);
    std::string stored(data.size() + sizeof(tagMaterialTrailer), '\0');
    ULONG read = 0;
    ASSERT_EQ(s->Read(stored.data(), static_cast<ULONG>(stored.size() + 1), &read), S_OK);
    s->Release();
    ASSERT_EQ(read, stored.size());
    EXPECT_TRUE(stored.compare(0, data.size(), data) == 0);
    tagMaterialTrailer t;
    std::memcpy(&t, stored.data() + data.size(), sizeof t);
    EXPECT_EQ(t.Kind, 4u);
    EXPECT_EQ(t.DataSize, data.size());
}

TEST_F(ConverterTest, LibraryWithEmptyBaseInfoIsUnusable)
{
    {
        CMaterialBase created(Gbk(u8"空.zvb"), 2, 0);
        ASSERT_TRUE(created.Root);
        IStream* s = nullptr;
        ASSERT_EQ(created.Root->CreateStream(CT2COLE("BaseInfo"), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                             &s),
                  S_OK);
        // Nothing is written before the release, so BaseInfo stays zero bytes long. The commit
        // makes the stream part of the file, and the end of the block closes the library before
        // the same file is opened again.
        s->Release();
        created.Root->Commit(STGC_DEFAULT);
    }
    CMaterialBase opened(Gbk(u8"空.zvb"), 2, 0);
    // Opening finds BaseInfo without content and gives up: no root and state 0, against state 2
    // for a usable library.
    EXPECT_EQ(opened.Root, nullptr);
    EXPECT_EQ(opened.OpenState, 0);
}

}  // namespace test_converter_materials
