// Material libraries: opening and creating them, their "BaseInfo", item paths, the cache
// of opened storages and streams, and the module's list of libraries.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "docmodel/MaterialBase.h"
#include "docmodel/ZVBStream.h"
#include "platform/storage/docfile.h"

namespace test_docmodel_materialbase {

// A file that cannot be opened gives an empty vector and no error, so comparing two reads proves
// something only if the file exists.
std::vector<BYTE> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Truncates an existing file. The stream closes on return, so the bytes are there for whoever
// opens the file next.
void WriteFile(const std::string& path, const std::vector<BYTE>& data)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A repeatable pattern that differs by seed. The term i * 31 alone would repeat every 256 bytes;
// mixing in i >> 5 makes a misplaced block show. With seed 0, byte 0 is 0 but byte 256 is 8.
std::vector<BYTE> Bytes(size_t n, unsigned seed)
{
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>((i * 31 + seed * 7) ^ (i >> 5));
    return v;
}

// A "BaseInfo" record: version, two reserved integers around a 64-byte block, a text with
// its archive length prefix, the duplicate counter.
std::vector<BYTE> BaseInfo(DWORD version, const std::vector<BYTE>& textWithPrefix, DWORD counter)
{
    std::vector<BYTE> b;
    // Lowest byte first: 2 becomes 02 00 00 00.
    auto dw = [&](DWORD v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    // The fixed part takes 4 + 4 + 64 + 4 = 76 bytes. An empty text adds one zero length byte and
    // the counter four more, so the smallest full record has 81 bytes.
    dw(version);
    dw(0);
    b.insert(b.end(), 64, 0);
    dw(0);
    b.insert(b.end(), textWithPrefix.begin(), textWithPrefix.end());
    dw(counter);
    return b;
}

// Rewinds first, so a stream that was already read still gives its whole content. The caller keeps
// its reference.
std::vector<BYTE> ReadItem(IStream* s)
{
    STATSTG st;
    EXPECT_EQ(S_OK, s->Stat(&st, STATFLAG_NONAME));
    std::vector<BYTE> out(static_cast<size_t>(st.cbSize.QuadPart));
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    EXPECT_EQ(S_OK, s->Seek(zero, STREAM_SEEK_SET, nullptr));
    ULONG got = 0;
    EXPECT_EQ(S_OK, s->Read(out.data(), static_cast<ULONG>(out.size()), &got));
    // Cutting to the count really read makes a short read fail the caller's comparison instead of
    // passing as trailing zeros.
    out.resize(got);
    return out;
}

// Gives each test its own folder, so libraries with equal names in different tests never meet.
class MaterialBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so the template has to be a
        // writable array.
        char tmpl[] = "/tmp/zv_material_XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        // The -f also removes the file that one test makes read-only, without asking.
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(0, system(cmd.c_str()));
    }
    std::string File(const std::string& name) const { return dir_ + "/" + name; }

    // A library written through CMaterialBase itself, with items in nested storages.
    std::string MakeLibrary(const std::string& name)
    {
        // The items hold 3000, 8000 and 13000 bytes with seeds 0, 1 and 2, and other tests rely on
        // these numbers, for example Bytes(8000, 1) for deep.png. The library object is destroyed
        // on return, so the tests open a closed file.
        std::string path = File(name);
        CMaterialBase lib(path.c_str(), TRUE, 2, 0);
        EXPECT_NE(nullptr, lib.m_pRootStorage);
        const char* items[] = {"Image\\pic.bmp", "Image\\Sub\\deep.png", "Audio\\snd.wav"};
        for (unsigned i = 0; i < 3; ++i) {
            void* p = nullptr;
            EXPECT_EQ(1, lib.OpenMaterialStream(items[i], &p, TRUE, 1));
            IStream* s = static_cast<IStream*>(p);
            std::vector<BYTE> data = Bytes(3000 + 5000 * i, i);
            ULONG n = 0;
            EXPECT_EQ(S_OK, s->Write(data.data(), static_cast<ULONG>(data.size()), &n));
            EXPECT_EQ(S_OK, s->Commit(STGC_DEFAULT));
            s->Release();
            // The stream's own commit is not the last step: the root has to be committed too for
            // the item to reach the file.
            EXPECT_EQ(S_OK, lib.m_pRootStorage->Commit(STGC_ONLYIFCURRENT));
        }
        return path;
    }

    std::string dir_;
};

TEST_F(MaterialBaseTest, CreatedLibraryHoldsItsInformationStreams)
{
    std::string path = File("new.zvb");
    // The clock is read before and after creation, because the exact second written to
    // "BaseInfoEx" cannot be known beforehand.
    DWORD before = static_cast<DWORD>(time(nullptr));
    {
        // The block closes the library, so that the storage functions below read the finished file
        // without going through CMaterialBase.
        CMaterialBase lib(path.c_str(), TRUE, 2, 0);
        ASSERT_NE(nullptr, lib.m_pRootStorage);
        EXPECT_EQ(2, lib.m_nOpenMode);
        EXPECT_EQ(CString(dir_.c_str()), lib.m_strFolder);
        EXPECT_EQ(CString(path.c_str()), lib.m_strPath);
    }
    DWORD after = static_cast<DWORD>(time(nullptr));
    // Widening byte by byte is enough, since the scratch path is plain ASCII.
    std::u16string p16(path.begin(), path.end());
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, StgOpenStorage(p16.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root));
    IStream* s = nullptr;
    ASSERT_EQ(S_OK, root->OpenStream(u"BaseInfo", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s));
    // Version 2, an empty text as a single zero length byte, and counter 0.
    EXPECT_EQ(BaseInfo(2, {0}, 0), ReadItem(s));
    s->Release();
    ASSERT_EQ(S_OK, root->OpenStream(u"BaseInfoEx", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s));
    std::vector<BYTE> ex = ReadItem(s);
    s->Release();
    root->Release();
    ASSERT_EQ(8u, ex.size());
    // The top byte is cast before its shift, since a value of 128 or more moved up by 24 bits does
    // not fit a signed int.
    DWORD t1 = ex[0] | (ex[1] << 8) | (ex[2] << 16) | (static_cast<DWORD>(ex[3]) << 24);
    DWORD t2 = ex[4] | (ex[5] << 8) | (ex[6] << 16) | (static_cast<DWORD>(ex[7]) << 24);
    EXPECT_EQ(t1, t2);
    EXPECT_GE(t1, before);
    EXPECT_LE(t1, after);
}

// Writing the file with another program keeps an error shared by this library's writer and reader
// from hiding itself. The test is skipped where that program is not installed.
TEST_F(MaterialBaseTest, ReadsALibraryOfAnIndependentWriter)
{
    if (system("/usr/bin/gsf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs libgsf-bin";
    // The files gsf createole turns into streams and storages.
    std::string src = File("src");
    ASSERT_EQ(0, mkdir(src.c_str(), 0755));
    ASSERT_EQ(0, mkdir((src + "/Image").c_str(), 0755));
    ASSERT_EQ(0, mkdir((src + "/Image/Sub").c_str(), 0755));
    // The text "abc" with length 3 stands before the counter, so reading 7 further down shows that
    // the text was skipped by its exact length.
    WriteFile(src + "/BaseInfo", BaseInfo(2, {3, 'a', 'b', 'c'}, 7));
    WriteFile(src + "/BaseInfoEx", std::vector<BYTE>(8, 1));
    WriteFile(src + "/Image/pic.bmp", Bytes(5000, 1));
    // The name on the disk is UTF-8 and becomes a UTF-16 entry name in the library, while the
    // lookup below gives the same character in GBK.
    WriteFile(src + "/Image/Sub/\xe5\x9b\xbe.png", Bytes(300, 2));  // "图.png"
    std::string lib = File("gsf.zvb");
    std::string cmd = "/usr/bin/gsf createole '" + lib + "' '" + src + "/BaseInfo' '" + src + "/BaseInfoEx' '" +
                      src + "/Image' >/dev/null 2>&1";
    ASSERT_EQ(0, system(cmd.c_str()));

    CMaterialBase base(lib.c_str(), FALSE, 2, 0);
    ASSERT_NE(nullptr, base.m_pRootStorage);
    EXPECT_EQ(2u, base.m_dwBaseVersion);
    EXPECT_EQ(7u, base.m_dwRenameCounter);
    EXPECT_EQ(2, base.m_nOpenMode);
    void* p = nullptr;
    ASSERT_EQ(1, base.OpenMaterialStream("Image\\pic.bmp", &p, FALSE, 1));
    EXPECT_EQ(Bytes(5000, 1), ReadItem(static_cast<IStream*>(p)));
    static_cast<IStream*>(p)->Release();
    // One path tests three things: slashes for backslashes, another letter case, and a GBK name.
    ASSERT_EQ(1, base.OpenMaterialStream("image/sub/\xcd\xbc.PNG", &p, FALSE, 1));  // GBK "图"
    EXPECT_EQ(Bytes(300, 2), ReadItem(static_cast<IStream*>(p)));
    static_cast<IStream*>(p)->Release();
    // The storage "Image" exists, so the lookup gets that far before it fails. The empty list at
    // the end shows that a failed or finished request leaves no storage open.
    EXPECT_EQ(-1, base.OpenMaterialStream("Image\\missing.bmp", &p, FALSE, 1));
    EXPECT_EQ(-1, base.OpenMaterialStream("Nothing\\pic.bmp", &p, FALSE, 1));
    // p still held the address of the released stream before the two failures, so they must have
    // cleared it.
    EXPECT_EQ(nullptr, p);
    EXPECT_TRUE(base.m_OpenList.IsEmpty());
}

TEST_F(MaterialBaseTest, LibrariesWithoutAUsableBaseInfoDoNotOpen)
{
    // Each record breaks off at another place. 40 bytes end inside the 64-byte block; 77 zero
    // bytes are the 76 fixed ones and an empty text, with no counter left. The run of 0xFF steps
    // the length prefix up from one byte to two and then four, claiming far more text than the
    // stream holds.
    struct Case {
        const char* what;
        bool hasBaseInfo;
        std::vector<BYTE> baseInfo;
    } cases[] = {
        {"no BaseInfo", false, {}},
        {"empty BaseInfo", true, {}},
        {"short BaseInfo", true, std::vector<BYTE>(40, 0)},
        {"text longer than the stream", true, BaseInfo(2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0)},
        {"no counter after the text", true, std::vector<BYTE>(77, 0)},
    };
    for (const Case& c : cases) {
        std::string path = File("bad.zvb");
        std::u16string p16(path.begin(), path.end());
        IStorage* root = nullptr;
        // STGM_CREATE replaces the file of the previous case, which has the same name.
        ASSERT_EQ(S_OK, StgCreateDocfile(p16.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root));
        if (c.hasBaseInfo) {
            IStream* s = nullptr;
            ASSERT_EQ(S_OK, root->CreateStream(u"BaseInfo", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s));
            ULONG n;
            if (!c.baseInfo.empty()) s->Write(c.baseInfo.data(), static_cast<ULONG>(c.baseInfo.size()), &n);
            s->Release();
        }
        // The root was opened for exclusive use and has to be released before CMaterialBase can
        // open the file.
        root->Release();
        CMaterialBase base(path.c_str(), FALSE, 2, 0);
        // The constructor returns nothing, so a null root storage is the sign of a refusal that
        // callers must check.
        EXPECT_EQ(nullptr, base.m_pRootStorage) << c.what;
    }
    // Long enough to hold a compound file header but without its signature, so it is refused as a
    // format and not for its size.
    WriteFile(File("plain.zvb"), std::vector<BYTE>(2048, 'x'));
    CMaterialBase plain(File("plain.zvb").c_str(), FALSE, 2, 0);
    EXPECT_EQ(nullptr, plain.m_pRootStorage);
    CMaterialBase missing(File("missing.zvb").c_str(), FALSE, 2, 0);
    EXPECT_EQ(nullptr, missing.m_pRootStorage);
    CMaterialBase none("", FALSE, 2, 0);
    EXPECT_EQ(nullptr, none.m_pRootStorage);
}

TEST_F(MaterialBaseTest, ReadOnlyFileOpensReadOnly)
{
    std::string path = MakeLibrary("ro.zvb");
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    CMaterialBase base(path.c_str(), FALSE, 2, 0);
    ASSERT_NE(nullptr, base.m_pRootStorage);
    // Mode 2 was asked for and 0 is what the file allowed. Code that wants to write has to look at
    // m_nOpenMode and not at the mode it requested.
    EXPECT_EQ(0, base.m_nOpenMode);
    void* p = nullptr;
    EXPECT_EQ(-1, base.OpenMaterialStream("Image\\new.bmp", &p, TRUE, 1));
    // The create flag alone is refused here, even for an item that exists; the same path opens
    // when the flag is FALSE.
    EXPECT_EQ(-1, base.OpenMaterialStream("Image\\pic.bmp", &p, TRUE, 1));
    ASSERT_EQ(1, base.OpenMaterialStream("Image\\pic.bmp", &p, FALSE, 1));
    EXPECT_EQ(Bytes(3000, 0), ReadItem(static_cast<IStream*>(p)));
    static_cast<IStream*>(p)->Release();
}

TEST_F(MaterialBaseTest, OneItemOpenedTwiceIsOneStreamAndItsStoragesCloseAfterTheLastRelease)
{
    std::string path = MakeLibrary("cache.zvb");
    std::vector<BYTE> before = ReadFile(path);
    {
        CMaterialBase base(path.c_str(), FALSE, 2, 0);
        ASSERT_NE(nullptr, base.m_pRootStorage);
        void *a = nullptr, *b = nullptr, *c = nullptr;
        ASSERT_EQ(1, base.OpenMaterialStream("Image\\Sub\\deep.png", &a, FALSE, 1));
        // Leading backslash, slash for backslash, letter case: the same item.
        ASSERT_EQ(1, base.OpenMaterialStream("\\image/SUB\\Deep.PNG", &b, FALSE, 1));
        // The second request returns the cached stream with one more reference, so a and b share a
        // read position and each needs its own Release.
        EXPECT_EQ(a, b);
        EXPECT_EQ(3, base.m_OpenList.GetCount());  // "Image", "Image\Sub", the stream
        ASSERT_EQ(1, base.OpenMaterialStream("Image\\pic.bmp", &c, FALSE, 1));
        EXPECT_EQ(4, base.m_OpenList.GetCount());

        // A clone has its own position and entry, and keeps the storages open too.
        IStream* clone = nullptr;
        ASSERT_EQ(S_OK, static_cast<IStream*>(a)->Clone(&clone));
        EXPECT_EQ(5, base.m_OpenList.GetCount());
        EXPECT_EQ(Bytes(8000, 1), ReadItem(clone));
        void* unk = nullptr;
        // p-style requests for another interface fail on a clone as well: it offers a stream, not
        // a storage.
        EXPECT_EQ(E_NOINTERFACE, clone->QueryInterface(IID_IStorage, &unk));

        static_cast<IStream*>(a)->Release();
        // The first Release drops only one of the two references, so the count stays at 5.
        EXPECT_EQ(5, base.m_OpenList.GetCount());
        static_cast<IStream*>(b)->Release();
        EXPECT_EQ(4, base.m_OpenList.GetCount());  // the clone still holds "Image\Sub"
        clone->Release();
        // Two entries go at once: the clone and "Image\Sub", which nothing below it needs any
        // more. "Image" stays for pic.bmp.
        EXPECT_EQ(2, base.m_OpenList.GetCount());  // "Image" and pic.bmp remain
        static_cast<IStream*>(c)->Release();
        EXPECT_TRUE(base.m_OpenList.IsEmpty());

        // Storages asked for stay open in the cache; the caller's reference is its own.
        void* stg = nullptr;
        ASSERT_EQ(1, base.OpenMaterialStream("", &stg, FALSE, 0));
        // An empty path names the root itself, which adds no entry to the list.
        EXPECT_EQ(base.m_pRootStorage, stg);
        static_cast<IStorage*>(stg)->Release();
        ASSERT_EQ(1, base.OpenMaterialStream("/Image/Sub", &stg, FALSE, 0));
        static_cast<IStorage*>(stg)->Release();
        // Unlike storages opened on the way to a stream, "Image" and "Image\Sub" remain after the
        // caller's Release.
        EXPECT_EQ(2, base.m_OpenList.GetCount());
        ASSERT_EQ(1, base.OpenMaterialStream("Image\\Sub\\deep.png", &a, FALSE, 1));
        EXPECT_EQ(Bytes(8000, 1), ReadItem(static_cast<IStream*>(a)));
        static_cast<IStream*>(a)->Release();
    }
    // The player never commits: nothing it did changed the file.
    EXPECT_EQ(before, ReadFile(path));
}

TEST_F(MaterialBaseTest, ItemsWrittenAndCommittedReachTheFile)
{
    std::string path = MakeLibrary("write.zvb");
    CMaterialBase base(path.c_str(), FALSE, 2, 0);
    ASSERT_NE(nullptr, base.m_pRootStorage);
    void* p = nullptr;
    ASSERT_EQ(1, base.OpenMaterialStream("Image\\pic.bmp", &p, FALSE, 1));
    EXPECT_EQ(Bytes(3000, 0), ReadItem(static_cast<IStream*>(p)));
    static_cast<IStream*>(p)->Release();
    // With the create flag set, the missing storages "Video" and "A" are made on the way to the
    // item.
    ASSERT_EQ(1, base.OpenMaterialStream("Video\\A\\clip.avi", &p, TRUE, 1));
    ULONG n;
    ASSERT_EQ(S_OK, static_cast<IStream*>(p)->Write("clip", 4, &n));
    ASSERT_EQ(S_OK, static_cast<IStream*>(p)->Commit(STGC_DEFAULT));
    static_cast<IStream*>(p)->Release();
    ASSERT_EQ(S_OK, base.m_pRootStorage->Commit(STGC_ONLYIFCURRENT));

    // A second object reads the item from the file, so the first one's cache cannot stand in for a
    // missing commit. It asks for mode 0 because the first still has the file open.
    CMaterialBase again(path.c_str(), FALSE, 0, 0);
    ASSERT_NE(nullptr, again.m_pRootStorage);
    ASSERT_EQ(1, again.OpenMaterialStream("video/a/CLIP.avi", &p, FALSE, 1));
    EXPECT_EQ(std::vector<BYTE>({'c', 'l', 'i', 'p'}), ReadItem(static_cast<IStream*>(p)));
    static_cast<IStream*>(p)->Release();
}

TEST_F(MaterialBaseTest, StreamsHeldPastTheLibraryAreDetached)
{
    std::string path = MakeLibrary("held.zvb");
    IStream* held = nullptr;
    {
        CMaterialBase base(path.c_str(), FALSE, 2, 0);
        void* p = nullptr;
        ASSERT_EQ(1, base.OpenMaterialStream("Image\\Sub\\deep.png", &p, FALSE, 1));
        held = static_cast<IStream*>(p);
        // Two references now, one from the open and one from here, which is why the releases at
        // the end return 1 and then 0.
        held->AddRef();
    }
    char buf[4];
    ULONG n;
    // The stream object outlives its library, but its data does not: reading gives an error
    // instead of reaching into the closed storage.
    EXPECT_EQ(E_UNEXPECTED, held->Read(buf, 4, &n));
    EXPECT_EQ(1u, held->Release());
    EXPECT_EQ(0u, held->Release());
}

TEST_F(MaterialBaseTest, TheModuleListFindsOneEntryPerLibrary)
{
    std::string path = MakeLibrary("Lib.zvb");
    CList<tagMaterialInfo> list;
    CMaterialBase* a = FindOrOpenMaterialLibrary(list, path.c_str(), 1);
    ASSERT_NE(nullptr, a);
    // Case and slash against backslash differ: still the same entry.
    std::string other = path;
    // The cast to unsigned char matters because toupper is undefined for negative values, which a
    // plain char can hold.
    for (char& ch : other) ch = ch == '/' ? '\\' : static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(a, FindOrOpenMaterialLibrary(list, other.c_str(), 1));
    EXPECT_EQ(1, list.GetCount());
    // The entry keeps the spelling of the first request; the later one in capitals does not
    // overwrite it.
    EXPECT_EQ(CString(path.c_str()), list.GetHead().strPath);
    EXPECT_EQ(1u, list.GetHead().dwValue);

    // A library that does not open adds nothing, so a later request tries again.
    EXPECT_EQ(nullptr, FindOrOpenMaterialLibrary(list, File("none.zvb").c_str(), 1));
    EXPECT_EQ(1, list.GetCount());
    // The path as the control gives it after lower-casing still finds the file.
    std::string lower = path;
    for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    // The name "Lib.zvb" has a capital, so on a case-sensitive file system the lower-cased path
    // opens only if the lookup ignores case.
    CMaterialBase lowered(lower.c_str(), FALSE, 2, 0);
    EXPECT_NE(nullptr, lowered.m_pRootStorage);
    CloseMaterialLibraries(list);
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace test_docmodel_materialbase
