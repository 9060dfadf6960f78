// Compound files against independent implementations: olefile (Debian's python3-olefile)
// must read what we write, and we must read what libgsf's "gsf createole" writes.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "cfb_check.h"
#include "platform/storage/docfile.h"
#include "storage_test_util.h"

namespace test_platform_storage_interop {

using namespace stgtest;

// The root is transacted, so nothing done through it reaches the file until its own Commit
// returns; STGM_SHARE_DENY_NONE leaves other openers free to read and write.
const DWORD kRootRW = STGM_TRANSACTED | STGM_SHARE_DENY_NONE | STGM_READWRITE;
const DWORD kRootRead = STGM_TRANSACTED | STGM_SHARE_DENY_NONE | STGM_READ;
// Child storages must be opened exclusively. Without STGM_TRANSACTED a child is in direct mode:
// its changes go straight to the parent and need no Commit of their own. The first test adds
// STGM_TRANSACTED where it wants a second commit level.
const DWORD kChild = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
const DWORD kChildRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Debian's own interpreter: a version manager's python3 earlier on PATH lacks olefile.
const char kPython[] = "/usr/bin/python3";
const char kGsf[] = "/usr/bin/gsf";

// ZV_SOURCE_DIR wins. The fallback is the path the compiler was given, which may be relative and
// then resolves only from the build's working directory.
std::string SourceDir()
{
    if (const char* s = getenv("ZV_SOURCE_DIR")) return std::string(s) + "/tests/platform/storage";
    std::string f = __FILE__;
    return f.substr(0, f.rfind('/'));
}

// Output is discarded and only a zero status counts, so a program that isn't installed gives false
// just like one that fails.
bool Runs(const std::string& cmd) { return system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// Captures standard output only; errors still go to the test's own stderr. *status is the raw wait
// status from pclose, not an exit code, or -1 if the pipe could not be opened; zero means success
// either way.
std::string Run(const std::string& cmd, int* status)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

// Encodes each UTF-16 unit by itself, so names must stay free of surrogate pairs. For example
// U+56FE becomes E5 9B BE.
std::string Utf8(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The listing olefile_dump.py prints for a model ("a/b" -> bytes, "a/" for storages).
std::string Listing(const std::map<std::u16string, std::vector<uint8_t>>& model)
{
    // The set orders lines by their bytes, so every "d" line precedes the "f" lines whatever the
    // map's UTF-16 order. The comparison is of exact text, so the script has to print in the same
    // order.
    std::set<std::string> lines;
    for (const auto& kv : model) {
        std::string path = Utf8(kv.first);
        if (!path.empty() && path.back() == '/') {
            lines.insert("d " + path.substr(0, path.size() - 1));
        } else {
            char crc[16];
            // The CRC is padded to eight digits, and an empty stream gives zero: "f Dir/Empty 0
            // 00000000".
            snprintf(crc, sizeof crc, "%08lx", crc32(0, kv.second.data(), static_cast<uInt>(kv.second.size())));
            lines.insert("f " + path + " " + std::to_string(kv.second.size()) + " " + crc);
        }
    }
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::string OlefileListing(const std::string& file)
{
    int status = 0;
    std::string out = Run(std::string(kPython) + " '" + SourceDir() + "/olefile_dump.py' '" + file + "'", &status);
    // A failure comes back as text that can't equal a listing, so the test's mismatch message
    // shows what the script printed.
    return status == 0 ? out : "olefile failed: " + out;
}

// Walks the tree depth first, adding to *out under full paths. The first failing open or read
// stops the walk at every level and is returned; *out then holds a partial model.
HRESULT Dump(IStorage* stg, const std::u16string& prefix, std::map<std::u16string, std::vector<uint8_t>>* out)
{
    Ptr<IEnumSTATSTG> e;
    HRESULT hr = stg->EnumElements(0, nullptr, 0, &e);
    if (FAILED(hr)) return hr;
    STATSTG st;
    ULONG n;
    // The end of the enumeration makes Next return something other than S_OK but leaves hr alone,
    // so a finished walk still returns success.
    while (SUCCEEDED(hr) && e->Next(1, &st, &n) == S_OK) {
        std::u16string name(st.pwcsName);
        // The enumerator hands over ownership of the name, so it is freed once copied.
        CoTaskMemFree(st.pwcsName);
        if (st.type == STGTY_STORAGE) {
            (*out)[prefix + name + u"/"];
            Ptr<IStorage> sub;
            hr = stg->OpenStorage(name.c_str(), nullptr, kChildRead, nullptr, 0, &sub);
            if (SUCCEEDED(hr)) hr = Dump(sub.get(), prefix + name + u"/", out);
        } else {
            hr = GetStream(stg, name, &(*out)[prefix + name]);
        }
    }
    return hr;
}

// Both tests need olefile, so the check sits in SetUp, where a skip keeps the test body from
// running. Each test gets its own fixture object and with it its own dir_.
class InteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Runs(std::string(kPython) + " -c 'import olefile'"))
            GTEST_SKIP() << "needs Debian's python3-olefile (scripts/setup installs it)";
    }
    TempDir dir_;
};

// A material library as the system lays it out, then edited item by item.
TEST_F(InteropTest, OlefileReadsWhatWeWrite)
{
    // Sector sizes of 512 and 4096 bytes (1 << 9 and 1 << 12).
    for (unsigned shift : {9u, 12u}) {
        std::string file = dir_.File("lib" + std::to_string(shift) + ".zvb");
        std::u16string path = U16(file);
        std::map<std::u16string, std::vector<uint8_t>> model;
        {
            Ptr<IStorage> root;
            ASSERT_EQ(S_OK, cfb::CreateDocfile(path.c_str(), STGM_CREATE | STGM_TRANSACTED | kChild, shift, &root));
            model[u"BaseInfo"] = Bytes(81, 1);
            model[u"BaseInfoEx"] = Bytes(8, 2);
            ASSERT_EQ(S_OK, PutStream(root.get(), u"BaseInfo", model[u"BaseInfo"]));
            ASSERT_EQ(S_OK, PutStream(root.get(), u"BaseInfoEx", model[u"BaseInfoEx"]));
            ASSERT_EQ(S_OK, root->Commit(STGC_ONLYIFCURRENT));
            const char16_t* kinds[] = {u"Animation", u"Audio", u"mp3", u"Image", u"Video", u"Text"};
            int item = 0;
            for (const char16_t* kind : kinds) {
                Ptr<IStorage> k;
                ASSERT_EQ(S_OK, root->CreateStorage(kind, STGM_TRANSACTED | kChild, 0, 0, &k));
                // Indexing alone adds the key, so the storage is expected even if it holds
                // nothing.
                model[std::u16string(kind) + u"/"];
                for (int i = 0; i < 12; ++i, ++item) {
                    std::u16string name = (i % 3 == 0) ? u"\u56fe\u7247" + U16(std::to_string(i)) + u".bmp"
                                                        : U16("item" + std::to_string(i) + ".dat");
                    // Sizes fall on both sides of the 4096-byte cutoff, below which data lives in
                    // the mini stream: item 1 has 7919 bytes, item 4 has 31676 % 30000 = 1676. The
                    // next lines pin the empty and the exactly 4096-byte case in each storage.
                    size_t size = (item * 7919) % 30000;
                    if (i == 5) size = 0;
                    if (i == 6) size = 4096;
                    model[std::u16string(kind) + u"/" + name] = Bytes(size, item);
                    ASSERT_EQ(S_OK, PutStream(k.get(), name, model[std::u16string(kind) + u"/" + name]));
                    // Inner before outer: this commit only publishes to root, and root's commit
                    // then writes the file. Swapped, the file would lag one item behind.
                    ASSERT_EQ(S_OK, k->Commit(STGC_ONLYIFCURRENT));
                    ASSERT_EQ(S_OK, root->Commit(STGC_ONLYIFCURRENT));
                }
            }
            // A deeper storage, a large item that needs DIFAT sectors, deletions and renames.
            {
                Ptr<IStorage> k, deep;
                ASSERT_EQ(S_OK, root->OpenStorage(u"Image", nullptr, STGM_TRANSACTED | kChild, nullptr, 0, &k));
                ASSERT_EQ(S_OK, k->CreateStorage(u"Deep", kChild, 0, 0, &deep));
                model[u"Image/Deep/"];
                // 8 MiB is 16384 sectors of 512 bytes, whose FAT fills 128 sectors, more than the
                // 109 the header can list. With 4096-byte sectors two FAT sectors suffice, so only
                // the first pass reaches the DIFAT.
                model[u"Image/Deep/movie.avi"] = Bytes(8 << 20, 77);
                ASSERT_EQ(S_OK, PutStream(deep.get(), u"movie.avi", model[u"Image/Deep/movie.avi"]));
                ASSERT_EQ(S_OK, k->DestroyElement(u"item1.dat"));
                model.erase(u"Image/item1.dat");
                ASSERT_EQ(S_OK, k->RenameElement(u"item2.dat", u"renamed.dat"));
                model[u"Image/renamed.dat"] = model[u"Image/item2.dat"];
                model.erase(u"Image/item2.dat");
                deep.reset();
                ASSERT_EQ(S_OK, k->Commit(STGC_DEFAULT));
            }
            ASSERT_EQ(S_OK, root->DestroyElement(u"mp3"));
            // Drops "mp3/" itself and everything below it, as destroying a storage takes its
            // contents along.
            for (auto it = model.begin(); it != model.end();)
                it = it->first.compare(0, 4, u"mp3/") == 0 ? model.erase(it) : ++it;
            ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
        }
        // Root has been released by now. Structure and olefile come first because our own reader
        // could share a mistake with our writer.
        EXPECT_EQ("", CheckCompoundFile(ReadFile(file)).error) << shift;
        EXPECT_EQ(Listing(model), OlefileListing(file)) << shift;

        std::map<std::u16string, std::vector<uint8_t>> ours;
        Ptr<IStorage> root;
        ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root));
        ASSERT_EQ(S_OK, Dump(root.get(), u"", &ours));
        EXPECT_TRUE(ours == model) << shift;
    }
}

TEST_F(InteropTest, WeReadWhatGsfWritesAndEditItCleanly)
{
    if (!Runs(std::string(kGsf) + " --version")) GTEST_SKIP() << "needs libgsf-bin (scripts/setup installs it)";
    // Source files; gsf createole stores each folder as a storage and each file as a stream.
    std::map<std::u16string, std::vector<uint8_t>> model;
    const std::string src = dir_.File("src");
    ASSERT_EQ(0, mkdir(src.c_str(), 0755));
    ASSERT_EQ(0, mkdir((src + "/Dir").c_str(), 0755));
    ASSERT_EQ(0, mkdir((src + "/Dir/Sub").c_str(), 0755));
    // The on-disk name is UTF-8 and the model path UTF-16; both spell the same name. Sizes cover
    // empty, mini stream, exactly 4096 and well beyond.
    struct {
        const char* file;
        std::u16string path;
        size_t size;
    } files[] = {
        {"a.txt", u"a.txt", 5},
        {"Dir/Big", u"Dir/Big", 5000},
        {"Dir/Empty", u"Dir/Empty", 0},
        {"Dir/Large", u"Dir/Large", 300000},
        {"Dir/Sub/Exact", u"Dir/Sub/Exact", 4096},
        {"Dir/Sub/Mini", u"Dir/Sub/Mini", 100},
        {"Dir/Sub/\xe4\xb8\xad\xe6\x96\x87.txt", u"Dir/Sub/\u4e2d\u6587.txt", 333},
    };
    for (size_t i = 0; i < std::size(files); ++i) {
        model[files[i].path] = Bytes(files[i].size, static_cast<uint32_t>(i + 10));
        WriteFile(src + "/" + files[i].file, model[files[i].path]);
    }
    model[u"Dir/"];
    model[u"Dir/Sub/"];
    const std::string file = dir_.File("gsf.ole");
    ASSERT_TRUE(Runs(std::string(kGsf) + " createole '" + file + "' '" + src + "/a.txt' '" + src + "/Dir'"));

    std::u16string path = U16(file);
    {
        std::map<std::u16string, std::vector<uint8_t>> ours;
        Ptr<IStorage> root;
        ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root));
        ASSERT_EQ(S_OK, Dump(root.get(), u"", &ours));
        EXPECT_TRUE(ours == model);
        EXPECT_EQ(Listing(model), OlefileListing(file));
    }
    // Edit every storage of gsf's file: its own directory trees are replaced by ours.
    {
        Ptr<IStorage> root, d, sub;
        ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &root));
        // Both children are in direct mode, so the single root Commit below carries the edits of
        // all three levels.
        ASSERT_EQ(S_OK, root->OpenStorage(u"Dir", nullptr, kChild, nullptr, 0, &d));
        ASSERT_EQ(S_OK, d->OpenStorage(u"Sub", nullptr, kChild, nullptr, 0, &sub));
        ASSERT_EQ(S_OK, PutStream(sub.get(), u"added", Bytes(7000, 1)));
        model[u"Dir/Sub/added"] = Bytes(7000, 1);
        ASSERT_EQ(S_OK, d->RenameElement(u"Big", u"Bigger"));
        model[u"Dir/Bigger"] = model[u"Dir/Big"];
        model.erase(u"Dir/Big");
        ASSERT_EQ(S_OK, root->DestroyElement(u"a.txt"));
        model.erase(u"a.txt");
        ASSERT_EQ(S_OK, PutStream(root.get(), u"b.txt", Bytes(50, 2)));
        model[u"b.txt"] = Bytes(50, 2);
        // Children are released innermost first, before the root commits.
        sub.reset();
        d.reset();
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    }
    EXPECT_EQ(Listing(model), OlefileListing(file));
    std::map<std::u16string, std::vector<uint8_t>> ours;
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root));
    ASSERT_EQ(S_OK, Dump(root.get(), u"", &ours));
    EXPECT_TRUE(ours == model);
    // Checked last, on the raw bytes, so leftovers of gsf's layout that a reader would pass over
    // still show.
    CheckedFile cf = CheckCompoundFile(ReadFile(file));
    // gsf leaves its unused directory entries with zero links; everything else must hold.
    EXPECT_TRUE(cf.error.empty() || cf.error == "unused entry not cleared") << cf.error;
}

}  // namespace test_platform_storage_interop
