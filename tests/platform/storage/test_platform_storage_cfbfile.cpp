// The compound-file image: what a commit writes (exact structures, only what changed)
// and how opening checks every structure of a damaged or hostile file.
#include <map>
#include <random>
#include <set>
#include <thread>

#include "cfb_check.h"
#include "platform/storage/docfile.h"
#include "platform/storage/element.h"
#include "platform/text/codepage.h"
#include "storage_test_util.h"

namespace test_platform_storage_cfbfile {

using namespace stgtest;

const DWORD kRootRW = STGM_TRANSACTED | STGM_SHARE_DENY_NONE | STGM_READWRITE;
const DWORD kRootRead = STGM_TRANSACTED | STGM_SHARE_DENY_NONE | STGM_READ;
const DWORD kChild = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
const DWORD kChildRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Reads every stream below stg into out ("dir/name" -> bytes; storages as "dir/").
HRESULT Dump(IStorage* stg, const std::u16string& prefix, std::map<std::u16string, std::vector<uint8_t>>* out)
{
    Ptr<IEnumSTATSTG> e;
    HRESULT hr = stg->EnumElements(0, nullptr, 0, &e);
    if (FAILED(hr)) return hr;
    STATSTG st;
    ULONG n;
    while (e->Next(1, &st, &n) == S_OK) {
        std::u16string name(st.pwcsName);
        CoTaskMemFree(st.pwcsName);
        if (st.type == STGTY_STORAGE) {
            (*out)[prefix + name + u"/"];
            Ptr<IStorage> sub;
            hr = stg->OpenStorage(name.c_str(), nullptr, kChildRead, nullptr, 0, &sub);
            if (SUCCEEDED(hr)) hr = Dump(sub.get(), prefix + name + u"/", out);
        } else {
            hr = GetStream(stg, name, &(*out)[prefix + name]);
        }
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT DumpFile(const std::u16string& path, std::map<std::u16string, std::vector<uint8_t>>* out)
{
    Ptr<IStorage> root;
    HRESULT hr = StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root);
    return FAILED(hr) ? hr : Dump(root.get(), u"", out);
}

// A few names per storage, and storages of hundreds of children (Chinese names), whose
// children lists change a block at a time between commits.
TEST(CfbFileTest, RandomEditsKeepAnExactFileAndTheModel)
{
    struct Case {
        int names, steps;
        std::string made, renamed;
        int checkEvery;  // steps between structure checks of the file
    };
    for (const Case& tc : {Case{40, 400, "n", "r", 1}, Case{500, 1500, u8"素材", u8"改名", 50}}) {
        SCOPED_TRACE(tc.names);
        TempDir dir;
        std::u16string path = U16(dir.File("random.cfb"));
        std::map<std::u16string, std::vector<uint8_t>> model;  // "S1/x" -> bytes, "S1/" for storages
        std::mt19937 rng(1234);
        Ptr<IStorage> root;
        ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_TRANSACTED | kChild, 0, &root));
        const std::u16string storages[] = {u"", u"S1/", u"S2/", u"S1/T/"};
        for (int step = 0; step < tc.steps; ++step) {
            std::u16string where = storages[rng() % 4];
            // Open the storage along the path (creating it, transacted).
            std::vector<Ptr<IStorage>> chain;
            IStorage* cur = root.get();
            size_t pos = 0;
            std::u16string prefix;
            while (pos < where.size()) {
                size_t slash = where.find(u'/', pos);
                std::u16string name = where.substr(pos, slash - pos);
                chain.emplace_back();
                HRESULT hr = cur->OpenStorage(name.c_str(), nullptr, STGM_TRANSACTED | kChild, nullptr, 0, &chain.back());
                if (hr == STG_E_FILENOTFOUND)
                    hr = cur->CreateStorage(name.c_str(), STGM_TRANSACTED | kChild, 0, 0, &chain.back());
                ASSERT_EQ(S_OK, hr);
                prefix += name + u"/";
                model[prefix];
                cur = chain.back().get();
                pos = slash + 1;
            }
            std::u16string name = U16(tc.made + std::to_string(rng() % tc.names));
            int op = static_cast<int>(rng() % 10);
            if (op < 6) {
                size_t size = (rng() % 3 == 0) ? rng() % 20000 : rng() % 5000;
                auto data = Bytes(size, step);
                ASSERT_EQ(S_OK, PutStream(cur, name, data));
                model[where + name] = data;
            } else if (op < 8) {
                HRESULT hr = cur->DestroyElement(name.c_str());
                bool had = model.erase(where + name) > 0;
                EXPECT_EQ(had ? S_OK : STG_E_FILENOTFOUND, hr);
            } else {
                std::u16string to = U16(tc.renamed + std::to_string(rng() % tc.names));
                HRESULT hr = cur->RenameElement(name.c_str(), to.c_str());
                if (model.count(where + name) && !model.count(where + to)) {
                    EXPECT_EQ(S_OK, hr);
                    model[where + to] = model[where + name];
                    model.erase(where + name);
                } else {
                    EXPECT_NE(S_OK, hr);
                }
            }
            // Commit from the innermost storage out, sometimes only part of the way: what is
            // not committed up to the root is dropped when the chain is released.
            bool toFile = rng() % 3 != 0;
            for (size_t i = chain.size(); i-- > 0;) ASSERT_EQ(S_OK, chain[i]->Commit(STGC_DEFAULT));
            chain.clear();
            if (toFile) {
                ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
            }
            if (toFile && step % tc.checkEvery == 0) {
                CheckedFile cf = CheckCompoundFile(ReadFile(dir.File("random.cfb")));
                ASSERT_EQ("", cf.error) << "step " << step;
            }
        }
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
        root.reset();
        std::map<std::u16string, std::vector<uint8_t>> got;
        ASSERT_EQ(S_OK, DumpFile(path, &got));
        EXPECT_TRUE(got == model);
        EXPECT_EQ("", CheckCompoundFile(ReadFile(dir.File("random.cfb"))).error);
    }
}

TEST(CfbFileTest, DirectoryTreesStayRedBlackThroughManyInsertionsAndRemovals)
{
    TempDir dir;
    std::u16string path = U16(dir.File("tree.cfb"));
    std::mt19937 rng(99);
    std::map<std::u16string, std::vector<uint8_t>> model;
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_TRANSACTED | kChild, 0, &root));
    for (int step = 1; step <= 3000; ++step) {
        // Names of every length, so that both parts of the order (length, then letters) matter.
        std::u16string name = U16(std::string(1 + rng() % 4, static_cast<char>('a' + rng() % 6)) +
                                  std::to_string(rng() % 50));
        if (rng() % 2) {
            ASSERT_EQ(S_OK, PutStream(root.get(), name, {static_cast<uint8_t>(step)}));
            model[name] = {static_cast<uint8_t>(step)};
        } else {
            EXPECT_EQ(model.erase(name) ? S_OK : STG_E_FILENOTFOUND, root->DestroyElement(name.c_str()));
        }
        if (step % 100 == 0) {
            ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
            ASSERT_EQ("", CheckCompoundFile(ReadFile(dir.File("tree.cfb"))).error) << step;
        }
    }
    root.reset();
    std::map<std::u16string, std::vector<uint8_t>> got;
    ASSERT_EQ(S_OK, DumpFile(path, &got));
    EXPECT_TRUE(got == model);
}

// Sectors that differ between two images of a file (an appended sector counts).
size_t ChangedSectors(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t ss)
{
    size_t n = 0;
    for (size_t off = 0; off < b.size(); off += ss) {
        if (off + ss > a.size() || memcmp(&a[off], &b[off], ss) != 0) ++n;
    }
    return n;
}

TEST(CfbFileTest, EachCommitWritesOnlyWhatChanged)
{
    TempDir dir;
    std::u16string path = U16(dir.File("items.cfb"));
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_TRANSACTED | kChild, 0, &root));
    Ptr<IStorage> kind;
    ASSERT_EQ(S_OK, root->CreateStorage(u"Image", STGM_TRANSACTED | kChild, 0, 0, &kind));
    ASSERT_EQ(S_OK, kind->Commit(STGC_DEFAULT));
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    std::vector<uint8_t> before = ReadFile(dir.File("items.cfb"));
    size_t worst = 0;
    for (int i = 0; i < 300; ++i) {
        // Alternately a mini-stream item and one of 20 sectors.
        size_t size = (i % 2) ? 10240 : 1500;
        ASSERT_EQ(S_OK, PutStream(kind.get(), U16("item" + std::to_string(i)), Bytes(size, i)));
        ASSERT_EQ(S_OK, kind->Commit(STGC_ONLYIFCURRENT));
        ASSERT_EQ(S_OK, root->Commit(STGC_ONLYIFCURRENT));
        std::vector<uint8_t> after = ReadFile(dir.File("items.cfb"));
        size_t dataSectors = (size + 511) / 512;
        size_t changed = ChangedSectors(before, after, 512);
        worst = std::max(worst, changed > dataSectors ? changed - dataSectors : 0);
        before.swap(after);
    }
    // Header, a FAT sector or two, the mini FAT, the mini stream's sector and the few
    // directory sectors a red-black insertion touches: a bound independent of the count.
    EXPECT_LE(worst, 14u);
    EXPECT_EQ("", CheckCompoundFile(before).error);
}

// A commit writes what it appends to the file in large pieces; a copy made in the same
// transaction shares its source's bytes and is written from the file, after its source,
// so it must find them there (and not what the file held before).
TEST(CfbFileTest, CopiesCommittedWithTheirSourceReadBackTheSame)
{
    TempDir dir;
    std::u16string path = U16(dir.File("copies.cfb"));
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_TRANSACTED | kChild, 0, &root));
    // Mini stream, a few sectors, pieces below and above what is gathered at once; one
    // commit each.
    const size_t sizes[] = {100, 5000, 300000, 700000, 1600000};
    std::map<std::u16string, std::vector<uint8_t>> want;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        const std::u16string source = u"素材" + U16(std::to_string(i));
        const std::u16string copy = u"副本" + U16(std::to_string(i));
        want[source] = Bytes(sizes[i], static_cast<uint32_t>(i + 1));
        want[copy] = want[source];
        ASSERT_EQ(S_OK, PutStream(root.get(), source, want[source]));
        ASSERT_EQ(S_OK, root->MoveElementTo(source.c_str(), root.get(), copy.c_str(), STGMOVE_COPY));
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    }
    root.reset();
    std::map<std::u16string, std::vector<uint8_t>> got;
    ASSERT_EQ(S_OK, DumpFile(path, &got));
    EXPECT_TRUE(got == want);
    EXPECT_EQ("", CheckCompoundFile(ReadFile(dir.File("copies.cfb"))).error);
}

TEST(CfbFileTest, LargeFileWithDifatSectorsAndVersion4)
{
    TempDir dir;
    for (unsigned shift : {9u, 12u}) {
        std::string file = dir.File("large" + std::to_string(shift) + ".cfb");
        std::u16string path = U16(file);
        // 8 MB needs more than 109 FAT sectors of 512 bytes: the DIFAT continues in sectors.
        auto big = Bytes(8 << 20, shift);
        {
            Ptr<IStorage> root;
            ASSERT_EQ(S_OK, cfb::CreateDocfile(path.c_str(), STGM_CREATE | STGM_TRANSACTED | kChild, shift, &root));
            ASSERT_EQ(S_OK, PutStream(root.get(), u"big", big));
            ASSERT_EQ(S_OK, PutStream(root.get(), u"small", Bytes(300, 1)));
            ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
            ASSERT_EQ(S_OK, PutStream(root.get(), u"later", Bytes(5000, 2)));
            ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
        }
        CheckedFile cf = CheckCompoundFile(ReadFile(file));
        EXPECT_EQ("", cf.error) << shift;
        EXPECT_EQ(1u << shift, cf.sectorSize);
        std::map<std::u16string, std::vector<uint8_t>> got;
        ASSERT_EQ(S_OK, DumpFile(path, &got));
        EXPECT_TRUE(got[u"big"] == big);
        EXPECT_TRUE(got[u"later"] == Bytes(5000, 2));
    }
}

// ---- Damaged and hostile files -------------------------------------------------

struct Layout {
    std::vector<uint8_t> bytes;
    CheckedFile cf;
    size_t Sec(uint32_t s) const { return static_cast<size_t>(s + 1) * 512; }
    int Find(const std::u16string& name) const
    {
        for (size_t i = 0; i < cf.dir.size(); ++i)
            if (cf.dir[i].name == name && cf.dir[i].type) return static_cast<int>(i);
        return -1;
    }
    size_t EntryOff(int e) const { return Sec(cf.dirChain[static_cast<size_t>(e) / 4]) + 128 * (e % 4); }
    void Put32(size_t off, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes[off + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void SetFat(uint32_t s, uint32_t v)
    {
        uint32_t fatSector = ::stgtest::detail::Le32(bytes, 76 + 4 * (s / 128));
        Put32(Sec(fatSector) + 4 * (s % 128), v);
    }
    std::vector<uint32_t> Chain(uint32_t start) const
    {
        std::vector<uint32_t> c;
        for (uint32_t s = start; s < cf.fat.size() && c.size() < 100000; s = cf.fat[s]) c.push_back(s);
        return c;
    }
};

// Root: "x" (5000 bytes), storage "S" with "mini" (200), "big" (130000), "aa" and "bb".
Layout BaseFile(const std::string& file)
{
    std::u16string path = U16(file);
    {
        Ptr<IStorage> root;
        EXPECT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | kChild, 0, &root));
        EXPECT_EQ(S_OK, PutStream(root.get(), u"x", Bytes(5000, 1)));
        Ptr<IStorage> s;
        EXPECT_EQ(S_OK, root->CreateStorage(u"S", kChild, 0, 0, &s));
        EXPECT_EQ(S_OK, PutStream(s.get(), u"mini", Bytes(200, 2)));
        EXPECT_EQ(S_OK, PutStream(s.get(), u"big", Bytes(130000, 3)));
        EXPECT_EQ(S_OK, PutStream(s.get(), u"aa", Bytes(10, 4)));
        EXPECT_EQ(S_OK, PutStream(s.get(), u"bb", Bytes(10, 5)));
    }
    Layout l;
    l.bytes = ReadFile(file);
    l.cf = CheckCompoundFile(l.bytes);
    EXPECT_EQ("", l.cf.error);
    return l;
}

struct Damage {
    const char* what;
    HRESULT expected;
    std::function<void(Layout&)> apply;
};

TEST(CfbFileTest, DamagedFilesAreRefusedCleanly)
{
    TempDir dir;
    const std::string base = dir.File("base.cfb");
    const uint32_t END = 0xFFFFFFFE, FREE = 0xFFFFFFFF;
    auto big = [](Layout& l) { return l.cf.dir[static_cast<size_t>(l.Find(u"big"))]; };
    const Damage cases[] = {
        {"empty file", STG_E_FILEALREADYEXISTS, [](Layout& l) { l.bytes.clear(); }},
        {"shorter than a header", STG_E_FILEALREADYEXISTS, [](Layout& l) { l.bytes.resize(300); }},
        {"truncated in the middle", STG_E_DOCFILECORRUPT, [](Layout& l) { l.bytes.resize(l.bytes.size() / 2); }},
        {"truncated to the header", STG_E_DOCFILECORRUPT, [](Layout& l) { l.bytes.resize(512); }},
        {"bad signature", STG_E_FILEALREADYEXISTS, [](Layout& l) { l.bytes[3] ^= 1; }},
        {"bad byte order", STG_E_INVALIDHEADER, [](Layout& l) { l.bytes[28] = 0xFF; }},
        {"sector size of another version", STG_E_INVALIDHEADER, [](Layout& l) { l.bytes[30] = 12; }},
        {"mini sector size", STG_E_INVALIDHEADER, [](Layout& l) { l.bytes[32] = 7; }},
        {"mini stream cutoff", STG_E_INVALIDHEADER, [](Layout& l) { l.Put32(56, 8192); }},
        {"absurd FAT sector count", STG_E_DOCFILECORRUPT, [](Layout& l) { l.Put32(44, 0x7FFFFFFF); }},
        {"no FAT sectors", STG_E_DOCFILECORRUPT, [](Layout& l) { l.Put32(44, 0); }},
        {"absurd DIFAT count", STG_E_DOCFILECORRUPT, [](Layout& l) { l.Put32(72, 0xFFFFFF00); }},
        {"absurd mini FAT count", STG_E_DOCFILECORRUPT, [](Layout& l) { l.Put32(64, 0x40000000); }},
        {"FAT sector out of range", STG_E_DOCFILECORRUPT, [](Layout& l) { l.Put32(76, 0xFFFFFF00); }},
        {"directory start out of range", STG_E_DOCFILECORRUPT, [](Layout& l) { l.Put32(48, 100000); }},
        {"directory chain loops", STG_E_DOCFILECORRUPT,
         [](Layout& l) { l.SetFat(l.cf.dirChain.back(), l.cf.dirChain.front()); }},
        {"FAT loop in a stream", STG_E_DOCFILECORRUPT,
         [&](Layout& l) {
             auto c = l.Chain(big(l).start);
             l.SetFat(c[200], c[10]);
         }},
        {"FAT chain into the directory", STG_E_DOCFILECORRUPT,
         [&](Layout& l) {
             auto c = l.Chain(big(l).start);
             l.SetFat(c.back(), l.cf.dirChain[0]);
         }},
        {"two streams share sectors", STG_E_DOCFILECORRUPT,
         [&](Layout& l) {
             auto x = l.Chain(l.cf.dir[static_cast<size_t>(l.Find(u"x"))].start);
             auto b = l.Chain(big(l).start);
             l.SetFat(x.back(), b[100]);
         }},
        {"sector index out of range in a chain", STG_E_DOCFILECORRUPT,
         [&](Layout& l) { l.SetFat(l.Chain(big(l).start)[5], 0x00FFFFF0); }},
        {"chain ends at a free sector", STG_E_DOCFILECORRUPT,
         [&](Layout& l) { l.SetFat(l.Chain(big(l).start)[5], FREE); }},
        {"stream size past the end of its chain", STG_E_DOCFILECORRUPT,
         [&](Layout& l) { l.Put32(l.EntryOff(l.Find(u"big")) + 120, 10000000); }},
        {"stream start out of range", STG_E_DOCFILECORRUPT,
         [&](Layout& l) { l.Put32(l.EntryOff(l.Find(u"big")) + 116, 0x7FFFFFF0); }},
        {"mini stream size past its chain", STG_E_DOCFILECORRUPT,
         [&](Layout& l) { l.Put32(l.EntryOff(l.Find(u"mini")) + 120, 4000); }},
        {"mini stream start out of range", STG_E_DOCFILECORRUPT,
         [&](Layout& l) { l.Put32(l.EntryOff(l.Find(u"mini")) + 116, 100000); }},
        {"mini FAT loop", STG_E_DOCFILECORRUPT,
         [&](Layout& l) {
             uint32_t m = l.cf.dir[static_cast<size_t>(l.Find(u"mini"))].start;
             uint32_t mf = ::stgtest::detail::Le32(l.bytes, 60);
             l.Put32(l.Sec(mf) + 4 * (m + 1), m);
         }},
        {"mini stream past the file", STG_E_DOCFILECORRUPT, [](Layout& l) { l.Put32(l.EntryOff(0) + 120, 0x10000000); }},
        {"root entry of the wrong type", STG_E_DOCFILECORRUPT, [](Layout& l) { l.bytes[l.EntryOff(0) + 66] = 1; }},
        {"root's child is the root", STG_E_DOCFILECORRUPT, [](Layout& l) { l.Put32(l.EntryOff(0) + 76, 0); }},
        {"entry is its own sibling", STG_E_DOCFILECORRUPT,
         [](Layout& l) { l.Put32(l.EntryOff(l.Find(u"big")) + 68, static_cast<uint32_t>(l.Find(u"big"))); }},
        {"storage contains its parent", STG_E_DOCFILECORRUPT,
         [](Layout& l) {
             int s = l.Find(u"S");
             int leaf = l.Find(u"aa");
             l.Put32(l.EntryOff(leaf) + 72, static_cast<uint32_t>(s));
         }},
        {"sibling index out of range", STG_E_DOCFILECORRUPT,
         [](Layout& l) { l.Put32(l.EntryOff(l.Find(u"aa")) + 68, 0x7FFF); }},
        {"reached entry is unused", STG_E_DOCFILECORRUPT, [](Layout& l) { l.bytes[l.EntryOff(l.Find(u"bb")) + 66] = 0; }},
        {"reached entry of unknown type", STG_E_DOCFILECORRUPT, [](Layout& l) { l.bytes[l.EntryOff(l.Find(u"bb")) + 66] = 3; }},
        {"name length too long", STG_E_DOCFILECORRUPT, [](Layout& l) { l.bytes[l.EntryOff(l.Find(u"bb")) + 64] = 66; }},
        {"name length odd", STG_E_DOCFILECORRUPT, [](Layout& l) { l.bytes[l.EntryOff(l.Find(u"bb")) + 64] = 5; }},
        {"two names that compare equal", STG_E_DOCFILECORRUPT,
         [](Layout& l) {
             size_t o = l.EntryOff(l.Find(u"bb"));
             l.bytes[o] = 'A';
             l.bytes[o + 2] = 'A';
         }},
        {"DIFAT chain loops", STG_E_DOCFILECORRUPT,
         [](Layout& l) {
             // Claim 300 FAT sectors: 109 in the header, the rest in a looping DIFAT.
             l.Put32(44, 240);
             for (int i = 0; i < 109; ++i) l.Put32(76 + 4 * i, static_cast<uint32_t>(i));
             uint32_t d = 150;
             l.Put32(68, d);
             for (int i = 0; i < 127; ++i) l.Put32(l.Sec(d) + 4 * i, 1);
             l.Put32(l.Sec(d) + 508, d);
         }},
        {"storages nested too deep", STG_E_DOCFILECORRUPT,
         [](Layout& l) {
             // Turn every entry into a storage that holds the next one.
             for (size_t e = 1; e < l.cf.dir.size(); ++e) {
                 size_t o = l.EntryOff(static_cast<int>(e));
                 l.bytes[o] = 'z';
                 l.bytes[o + 1] = 0;
                 l.bytes[o + 2] = 0;
                 l.bytes[o + 3] = 0;
                 l.bytes[o + 64] = 4;
                 l.bytes[o + 66] = 1;
                 l.Put32(o + 68, FREE);
                 l.Put32(o + 72, FREE);
                 l.Put32(o + 76, static_cast<uint32_t>(e + 1));
             }
             l.Put32(l.EntryOff(0) + 76, 1);
             // Directory sectors enough for more levels than allowed.
             uint32_t last = l.cf.dirChain.back();
             uint32_t s = static_cast<uint32_t>(l.bytes.size() / 512 - 1);
             std::vector<uint8_t> sector(512, 0);
             for (int k = 0; k < 20; ++k, ++s) {
                 l.SetFat(last, s);
                 l.SetFat(s, END);
                 last = s;
                 for (int j = 0; j < 4; ++j) {
                     uint32_t e = static_cast<uint32_t>(l.cf.dir.size() + 4 * k + j);
                     uint8_t* p = &sector[128 * j];
                     memset(p, 0, 128);
                     p[0] = 'z';
                     p[64] = 4;
                     p[66] = 1;
                     for (int i = 0; i < 8; ++i) p[68 + i] = 0xFF;
                     uint32_t child = (k == 19 && j == 3) ? FREE : e + 1;
                     for (int i = 0; i < 4; ++i) p[76 + i] = static_cast<uint8_t>(child >> (8 * i));
                 }
                 l.bytes.insert(l.bytes.end(), sector.begin(), sector.end());
             }
         }},
    };
    for (const Damage& d : cases) {
        Layout l = BaseFile(base);
        d.apply(l);
        std::string file = dir.File("damaged.cfb");
        WriteFile(file, l.bytes);
        // Opened for writing, every structure is checked at once.
        Ptr<IStorage> root;
        EXPECT_EQ(d.expected, StgOpenStorage(U16(file).c_str(), nullptr, kRootRW, nullptr, 0, &root)) << d.what;
        EXPECT_FALSE(root) << d.what;
        // Opened for reading, a large stream's chain is checked when the stream is first
        // used: the damage shows at the open or when the streams are read.
        std::map<std::u16string, std::vector<uint8_t>> streams;
        EXPECT_EQ(d.expected, DumpFile(U16(file), &streams)) << d.what;
    }
}

TEST(CfbFileTest, ImageOpenedForReadingBecomesWritable)
{
    TempDir dir;
    const std::string file = dir.File("reopened.cfb");
    const std::u16string path = U16(file);
    const std::u16string big = u"大项目", other = u"其他";
    {
        Ptr<IStorage> root;
        ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | kChild, 0, &root));
        ASSERT_EQ(S_OK, PutStream(root.get(), big, Bytes(100000, 1)));
        ASSERT_EQ(S_OK, PutStream(root.get(), other, Bytes(30000, 2)));
        ASSERT_EQ(S_OK, PutStream(root.get(), u"small", Bytes(100, 3)));
    }
    {
        // One large stream read through the image for reading, the other not yet, when a
        // second root makes the image writable and replaces the first.
        Ptr<IStorage> reader;
        ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &reader));
        std::vector<uint8_t> bytes;
        ASSERT_EQ(S_OK, GetStream(reader.get(), other, &bytes));
        EXPECT_EQ(Bytes(30000, 2), bytes);
        Ptr<IStorage> writer;
        ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &writer));
        ASSERT_EQ(S_OK, writer->DestroyElement(big.c_str()));
        ASSERT_EQ(S_OK, PutStream(writer.get(), u"新", Bytes(200000, 4)));
        ASSERT_EQ(S_OK, writer->Commit(STGC_DEFAULT));
        ASSERT_EQ(S_OK, GetStream(writer.get(), other, &bytes));
        EXPECT_EQ(Bytes(30000, 2), bytes);
    }
    std::map<std::u16string, std::vector<uint8_t>> streams;
    ASSERT_EQ(S_OK, DumpFile(path, &streams));
    EXPECT_EQ(3u, streams.size());
    EXPECT_EQ(Bytes(30000, 2), streams[other]);
    EXPECT_EQ(Bytes(100, 3), streams[u"small"]);
    EXPECT_EQ(Bytes(200000, 4), streams[u"新"]);
    EXPECT_EQ("", CheckCompoundFile(ReadFile(file)).error);

    // A damaged chain found when the image is made writable refuses the writer only.
    Layout l;
    l.bytes = ReadFile(file);
    l.cf = CheckCompoundFile(l.bytes);
    const auto& entry = l.cf.dir[static_cast<size_t>(l.Find(u"新"))];
    l.SetFat(entry.start, entry.start);  // a loop
    WriteFile(file, l.bytes);
    Ptr<IStorage> reader;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &reader));
    Ptr<IStorage> writer;
    EXPECT_EQ(STG_E_DOCFILECORRUPT, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &writer));
    EXPECT_FALSE(writer);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(S_OK, GetStream(reader.get(), other, &bytes));
    EXPECT_EQ(Bytes(30000, 2), bytes);
    Ptr<IStream> damaged;
    EXPECT_EQ(STG_E_DOCFILECORRUPT, reader->OpenStream(u"新", nullptr, kChildRead, 0, &damaged));
}

// A library grown by a commit per item: its directory and its mini stream grow a sector
// at a time between the items' sectors, so their chains leave and come back to the same
// table sectors many times. Opened for reading and for writing it reads back whole; a loop
// back to a sector met before is refused.
TEST(CfbFileTest, ChainsMeetingTheirTableSectorsManyTimesReadBack)
{
    TempDir dir;
    const std::string file = dir.File("grown.cfb");
    const std::u16string path = U16(file);
    std::map<std::u16string, std::vector<uint8_t>> model;
    {
        Ptr<IStorage> root;
        ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_TRANSACTED | kChild, 0, &root));
        for (uint32_t i = 0; i < 400; ++i) {
            const std::u16string name = u"素材" + U16(std::to_string(i));
            model[name] = Bytes(i % 3 == 0 ? 4500 + i : 600 + i, i);
            ASSERT_EQ(S_OK, PutStream(root.get(), name, model[name]));
            ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
        }
    }
    Layout l;
    l.bytes = ReadFile(file);
    l.cf = CheckCompoundFile(l.bytes);
    ASSERT_EQ("", l.cf.error);
    // How many of a chain's sectors have their table entry in a table sector an earlier
    // sector of the chain had its entry in.
    auto repeats = [](const std::vector<uint32_t>& chain) {
        std::set<uint32_t> tables;
        for (uint32_t s : chain) tables.insert(s / 128);
        return chain.size() - tables.size();
    };
    const std::vector<uint32_t> container = l.Chain(l.cf.dir[0].start);
    ASSERT_GT(repeats(l.cf.dirChain), 50u);
    ASSERT_GT(repeats(container), 200u);

    std::map<std::u16string, std::vector<uint8_t>> got;
    ASSERT_EQ(S_OK, DumpFile(path, &got));
    EXPECT_TRUE(got == model);
    {
        Ptr<IStorage> writer;
        ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &writer));
        model[u"新素材"] = Bytes(700, 999);
        ASSERT_EQ(S_OK, PutStream(writer.get(), u"新素材", model[u"新素材"]));
        ASSERT_EQ(S_OK, writer->Commit(STGC_DEFAULT));
    }
    EXPECT_EQ("", CheckCompoundFile(ReadFile(file)).error);
    got.clear();
    ASSERT_EQ(S_OK, DumpFile(path, &got));
    EXPECT_TRUE(got == model);

    // The last sector of each chain led back to one met before.
    for (const bool directory : {true, false}) {
        Layout damaged;
        damaged.bytes = l.bytes;
        damaged.cf = l.cf;
        const std::vector<uint32_t> chain = directory ? l.cf.dirChain : container;
        damaged.SetFat(chain.back(), chain[chain.size() / 2]);
        WriteFile(file, damaged.bytes);
        for (const DWORD mode : {kRootRead, kRootRW}) {
            Ptr<IStorage> root;
            EXPECT_EQ(STG_E_DOCFILECORRUPT, StgOpenStorage(path.c_str(), nullptr, mode, nullptr, 0, &root))
                << directory << " " << mode;
            EXPECT_FALSE(root);
        }
    }
}

TEST(CfbFileTest, StreamsFirstUsedOnSeveralThreadsReadTheSame)
{
    // Roots on several threads share one image for reading, whose large streams get their
    // contents (and chains) from whichever thread uses them first: each once.
    TempDir dir;
    const std::u16string path = text::Utf8ToUtf16(dir.File("共享.cfb"));
    constexpr int kStreams = 24, kThreads = 4;
    auto name = [](int i) { return u"流" + U16(std::to_string(i)); };
    {
        Ptr<IStorage> root;
        ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | kChild, 0, &root));
        for (int i = 0; i < kStreams; ++i)
            ASSERT_EQ(S_OK, PutStream(root.get(), name(i), Bytes(5000 + 700 * i, static_cast<uint32_t>(i))));
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    }
    Ptr<IStorage> first;  // keeps the image while the threads come and go
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &first));
    std::vector<std::vector<std::string>> faults(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Ptr<IStorage> root;
            if (StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root) != S_OK) {
                faults[t].push_back("open");
                return;
            }
            for (int k = 0; k < kStreams; ++k) {
                const int i = (k * (2 * t + 1) + t) % kStreams;  // a different order on each thread
                std::vector<uint8_t> got;
                if (GetStream(root.get(), name(i), &got) != S_OK || got != Bytes(5000 + 700 * i, static_cast<uint32_t>(i)))
                    faults[t].push_back("stream " + std::to_string(i));
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(faults[t].empty()) << "thread " << t << ": " << faults[t].front();
}

TEST(CfbFileTest, StreamsCopiedBeforeFirstUseOutliveTheirSource)
{
    // Large streams never used in a root for reading are copied into another file; the copy
    // shares their contents, whose chains are found only when read, after the source closed.
    TempDir dir;
    const std::u16string from = text::Utf8ToUtf16(dir.File("来源.cfb"));
    const std::u16string to = text::Utf8ToUtf16(dir.File("副本.cfb"));
    {
        Ptr<IStorage> root;
        ASSERT_EQ(S_OK, StgCreateDocfile(from.c_str(), STGM_CREATE | kChild, 0, &root));
        ASSERT_EQ(S_OK, PutStream(root.get(), u"大", Bytes(90000, 5)));
        ASSERT_EQ(S_OK, PutStream(root.get(), u"中", Bytes(6000, 6)));
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    }
    Ptr<IStorage> copy;
    ASSERT_EQ(S_OK, StgCreateDocfile(to.c_str(), STGM_CREATE | kChild, 0, &copy));
    {
        Ptr<IStorage> source;
        ASSERT_EQ(S_OK, StgOpenStorage(from.c_str(), nullptr, kRootRead, nullptr, 0, &source));
        ASSERT_EQ(S_OK, source->CopyTo(0, nullptr, nullptr, copy.get()));
    }
    std::vector<uint8_t> got;
    ASSERT_EQ(S_OK, GetStream(copy.get(), u"大", &got));
    EXPECT_EQ(Bytes(90000, 5), got);
    ASSERT_EQ(S_OK, copy->Commit(STGC_DEFAULT));
    copy.reset();
    std::map<std::u16string, std::vector<uint8_t>> streams;
    ASSERT_EQ(S_OK, DumpFile(to, &streams));
    EXPECT_EQ(2u, streams.size());
    EXPECT_EQ(Bytes(90000, 5), streams[u"大"]);
    EXPECT_EQ(Bytes(6000, 6), streams[u"中"]);
}

TEST(CfbFileTest, TolerableOddities)
{
    TempDir dir;
    const std::string base = dir.File("base.cfb");
    const std::function<void(Layout&)> oddities[] = {
        // Some writers leave garbage in the high half of a version 3 stream size.
        [](Layout& l) { l.Put32(l.EntryOff(l.Find(u"x")) + 124, 0xDEADBEEF); },
        // ... or leave the FAT's own sectors unmarked; a commit must still not reuse them.
        [](Layout& l) { l.SetFat(::stgtest::detail::Le32(l.bytes, 76), 0xFFFFFFFF); },
        // ... or end the file with part of a sector.
        [](Layout& l) { l.bytes.resize(l.bytes.size() + 100, 0xAB); },
    };
    // Opened for writing at once, or first for reading (the image is made writable later).
    for (bool readerFirst : {false, true}) {
        for (const auto& odd : oddities) {
            Layout l = BaseFile(base);
            odd(l);
            std::string file = dir.File("odd.cfb");
            WriteFile(file, l.bytes);
            std::u16string path = U16(file);
            {
                Ptr<IStorage> reader;
                if (readerFirst) {
                    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &reader));
                }
                Ptr<IStorage> root;
                ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &root));
                std::vector<uint8_t> got;
                ASSERT_EQ(S_OK, GetStream(root.get(), u"x", &got));
                EXPECT_EQ(Bytes(5000, 1), got);
                ASSERT_EQ(S_OK, PutStream(root.get(), u"added", Bytes(70000, 9)));
                ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
            }
            Layout after;
            after.bytes = ReadFile(file);
            after.cf = CheckCompoundFile(after.bytes);
            EXPECT_EQ("", after.cf.error);
            // A size's high half is cleared by the commit.
            EXPECT_EQ(0u, ::stgtest::detail::Le32(after.bytes, after.EntryOff(after.Find(u"x")) + 124));
            std::map<std::u16string, std::vector<uint8_t>> got;
            ASSERT_EQ(S_OK, DumpFile(path, &got));
            EXPECT_TRUE(got[u"S/big"] == Bytes(130000, 3));
            EXPECT_TRUE(got[u"added"] == Bytes(70000, 9));
        }
    }
}

// Versions of a storage's children share their spans and blocks: edits of one version, at
// either end and inside, through block and span splits and until pieces empty, leave the
// versions it was copied from as they were.
TEST(CfbFileTest, ChildListVersionsStayApartThroughSplitsAndRemovals)
{
    std::mt19937 rng(7);
    std::vector<std::shared_ptr<cfb::Node>> pool;
    for (int i = 0; i < 64; ++i) pool.push_back(std::make_shared<cfb::Node>());
    cfb::ChildList list;
    std::vector<std::shared_ptr<cfb::Node>> model;
    std::vector<std::pair<cfb::ChildList, std::vector<std::shared_ptr<cfb::Node>>>> versions;
    uint64_t epoch = cfb::NewEpoch();
    auto same = [](const cfb::ChildList& l, const std::vector<std::shared_ptr<cfb::Node>>& m) {
        if (l.size() != m.size() || l.ToVector() != m) return false;
        size_t i = 0;
        for (const auto& n : l)
            if (n != m[i++]) return false;
        for (size_t k = 0; k < m.size(); k += 1 + m.size() / 7)
            if (l[k] != m[k]) return false;
        return true;
    };
    size_t most = 0;
    bool emptied = false;
    for (int step = 0; step < 7000; ++step) {
        // Grows to a few thousand, then shrinks to nothing.
        const bool grow = step < 4000 ? rng() % 4 != 0 : rng() % 8 == 0;
        const auto& node = pool[rng() % pool.size()];
        if (grow || model.empty()) {
            size_t at = rng() % 3 == 0 ? model.size() : rng() % (model.size() + 1);
            list.Insert(at, node, epoch);
            model.insert(model.begin() + static_cast<ptrdiff_t>(at), node);
        } else if (step < 4000 && rng() % 5 == 0) {
            size_t at = rng() % model.size();
            list.Set(at, node, epoch);
            model[at] = node;
        } else {
            size_t at = rng() % model.size();
            list.Erase(at, epoch);
            model.erase(model.begin() + static_cast<ptrdiff_t>(at));
        }
        most = std::max(most, model.size());
        emptied = emptied || (step > 4000 && model.empty());
        if (step % 97 == 0) {
            // The copy is what an older version holds; this one goes on in a new epoch.
            versions.emplace_back(list, model);
            epoch = cfb::NewEpoch();
        }
        if (step % 499 == 0) {
            ASSERT_TRUE(same(list, model)) << step;
        }
    }
    EXPECT_TRUE(same(list, model));
    EXPECT_GT(most, 4 * cfb::ChildList::kBlock * cfb::ChildList::kSpan);
    EXPECT_TRUE(emptied);
    for (const auto& v : versions) EXPECT_TRUE(same(v.first, v.second));
    std::vector<std::shared_ptr<cfb::Node>> bulk(pool.begin(), pool.end());
    for (int k = 0; k < 5; ++k) bulk.insert(bulk.end(), pool.begin(), pool.end());
    const std::vector<std::shared_ptr<cfb::Node>> want = bulk;
    list.TakeFrom(bulk, epoch);
    EXPECT_TRUE(same(list, want));
}

}  // namespace test_platform_storage_cfbfile
