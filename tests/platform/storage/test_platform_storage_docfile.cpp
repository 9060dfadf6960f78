// Structured storage as the platform behaves: creating and opening compound files,
// transactions, element names, stream positions, access and share modes, and only
// regular files opened (a FIFO never waited on).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "cfb_check.h"
#include "platform/storage/docfile.h"
#include "platform/storage/oleconv.h"
#include "platform/text/codepage.h"
#include "storage_test_util.h"

namespace test_platform_storage_docfile {

using namespace stgtest;

// Changes made through this mode stay in the root's transaction until its Commit. Sharing nothing
// exclusively lets a second root, reading or writing, open the same file beside it.
const DWORD kRootRW = STGM_TRANSACTED | STGM_SHARE_DENY_NONE | STGM_READWRITE;
const DWORD kRootRead = STGM_TRANSACTED | STGM_SHARE_DENY_NONE | STGM_READ;
// Elements inside a file are opened with exclusive sharing; STGM_SHARE_DENY_NONE on a stream is
// refused with STG_E_INVALIDFLAG. The same value also serves StgCreateDocfile, where it lacks
// STGM_TRANSACTED and so gives a direct root.
const DWORD kChild = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
const DWORD kChildRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// GoogleTest builds a new fixture object for each test, so each starts with its own directory and
// the fixed file names used below cannot meet between tests.
class DocfileTest : public ::testing::Test {
protected:
    // The storage calls take UTF-16 paths, so they use this. Helpers such as ReadFile, and chmod,
    // take the narrow path straight from dir_.File. Both forms name the same file.
    std::u16string Path(const char* name) { return U16(dir_.File(name)); }

    // A committed file with "A" (storage holding "small" and "big") and "top".
    std::u16string MakeSample()
    {
        std::u16string path = Path("sample.cfb");
        Ptr<IStorage> root;
        // EXPECT rather than ASSERT throughout: ASSERT macros return without a value on failure,
        // which does not compile in a function that returns a string.
        EXPECT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | kChild, 0, &root));
        Ptr<IStorage> a;
        EXPECT_EQ(S_OK, root->CreateStorage(u"A", kChild, 0, 0, &a));
        // Sizes and seeds are relied on by the tests that read the sample back: "small" is
        // Bytes(100, 1), "big" is Bytes(10000, 2) and "top" is Bytes(5000, 3). Changing one here
        // means changing those expectations. "small" falls below the 4096-byte mini-stream cutoff,
        // the other two above it.
        EXPECT_EQ(S_OK, PutStream(a.get(), u"small", Bytes(100, 1)));
        EXPECT_EQ(S_OK, PutStream(a.get(), u"big", Bytes(10000, 2)));
        a.reset();
        EXPECT_EQ(S_OK, PutStream(root.get(), u"top", Bytes(5000, 3)));
        // The root is a direct one and has no Commit call. It is released as this function
        // returns, and that release completes the file before the caller uses the path.
        return path;
    }

    // Must outlive the storages a test opens; those are locals of the test body, so they are
    // released first.
    TempDir dir_;
};

TEST_F(DocfileTest, RoundTripOfStoragesAndStreamsOfEverySize)
{
    std::u16string path = Path("round.cfb");
    // Sizes around the mini-stream cutoff and the sector size.
    const size_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 70000};
    {
        Ptr<IStorage> root;
        ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_TRANSACTED | kChild, 0, &root));
        Ptr<IStorage> sub;
        ASSERT_EQ(S_OK, root->CreateStorage(u"Sub", STGM_TRANSACTED | kChild, 0, 0, &sub));
        Ptr<IStorage> deeper;
        ASSERT_EQ(S_OK, sub->CreateStorage(u"Deeper", kChild, 0, 0, &deeper));
        for (size_t i = 0; i < std::size(sizes); ++i) {
            std::u16string name = U16("s" + std::to_string(sizes[i]));
            // The two streams of one name get different seeds, i in the root and i + 50 in
            // "Deeper", so data mixed up between equally named streams of different storages would
            // show.
            ASSERT_EQ(S_OK, PutStream(root.get(), name, Bytes(sizes[i], static_cast<uint32_t>(i))));
            ASSERT_EQ(S_OK, PutStream(deeper.get(), name, Bytes(sizes[i], static_cast<uint32_t>(i + 50))));
        }
        // Publishing goes from the inside out. "Deeper" is direct and writes into "Sub"; "Sub" is
        // transacted, so its Commit hands the changes to the root, and only the root's Commit puts
        // them in the file. Leaving out either Commit would lose the level below.
        deeper.reset();
        ASSERT_EQ(S_OK, sub->Commit(STGC_DEFAULT));
        sub.reset();
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    }
    // A fresh root, opened after the writing one has been released, so what is read comes from the
    // file and not from objects still in memory.
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root));
    Ptr<IStorage> sub, deeper;
    ASSERT_EQ(S_OK, root->OpenStorage(u"Sub", nullptr, kChildRead, nullptr, 0, &sub));
    ASSERT_EQ(S_OK, sub->OpenStorage(u"Deeper", nullptr, kChildRead, nullptr, 0, &deeper));
    for (size_t i = 0; i < std::size(sizes); ++i) {
        std::u16string name = U16("s" + std::to_string(sizes[i]));
        std::vector<uint8_t> got;
        // The size is streamed into each check because a failure inside the loop would otherwise
        // not tell which stream it was.
        ASSERT_EQ(S_OK, GetStream(root.get(), name, &got)) << sizes[i];
        EXPECT_EQ(Bytes(sizes[i], static_cast<uint32_t>(i)), got) << sizes[i];
        ASSERT_EQ(S_OK, GetStream(deeper.get(), name, &got)) << sizes[i];
        EXPECT_EQ(Bytes(sizes[i], static_cast<uint32_t>(i + 50)), got) << sizes[i];
    }
}

TEST_F(DocfileTest, DirectFileIsWrittenWhenItsRootIsReleased)
{
    std::u16string path = MakeSample();
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root));
    // List puts "d" before the name of a storage and "f" before that of a stream, so one
    // comparison checks kind, name and order together.
    EXPECT_EQ((std::vector<std::u16string>{u"dA", u"ftop"}), List(root.get()));
    Ptr<IStorage> a;
    // Asks for "a" though the element was created as "A", and below for "BIG" though it is "big":
    // lookup ignores case, while List returns the stored spelling.
    ASSERT_EQ(S_OK, root->OpenStorage(u"a", nullptr, kChildRead, nullptr, 0, &a));
    EXPECT_EQ((std::vector<std::u16string>{u"fbig", u"fsmall"}), List(a.get()));
    std::vector<uint8_t> got;
    ASSERT_EQ(S_OK, GetStream(a.get(), u"BIG", &got));
    EXPECT_EQ(Bytes(10000, 2), got);
}

// Makes one change of each kind: a new stream, a deletion and a rewrite inside a committed child.
// Then the root is released without Commit. The file must match byte for byte, which also rules
// out stray sectors written ahead of a commit.
TEST_F(DocfileTest, TransactedRootNeverCommittedLeavesFileUntouched)
{
    std::u16string path = MakeSample();
    std::vector<uint8_t> before = ReadFile(dir_.File("sample.cfb"));
    {
        Ptr<IStorage> root;
        ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW | STGM_NOSNAPSHOT, nullptr, 0, &root));
        ASSERT_EQ(S_OK, PutStream(root.get(), u"new", Bytes(9000, 9)));
        ASSERT_EQ(S_OK, root->DestroyElement(u"top"));
        Ptr<IStorage> a;
        ASSERT_EQ(S_OK, root->OpenStorage(u"A", nullptr, STGM_TRANSACTED | kChild, nullptr, 0, &a));
        ASSERT_EQ(S_OK, PutStream(a.get(), u"small", Bytes(7, 7)));
        // This Commit succeeds but reaches only the root's transaction, which is dropped when the
        // block ends. Without it the child's change would be lost one level earlier and the test
        // would prove less.
        ASSERT_EQ(S_OK, a->Commit(STGC_DEFAULT));
    }
    EXPECT_EQ(before, ReadFile(dir_.File("sample.cfb")));
}

TEST_F(DocfileTest, RevertDiscardsChangesAndRevertsOpenElements)
{
    std::u16string path = MakeSample();
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &root));
    ASSERT_EQ(S_OK, root->DestroyElement(u"top"));
    Ptr<IStream> s;
    ASSERT_EQ(S_OK, root->CreateStream(u"x", kChild, 0, 0, &s));
    // Revert brings "top" back and removes "x". The stream object s is still held by the test, but
    // its element is gone, so from here each call on it must answer STG_E_REVERTED instead of
    // touching data.
    ASSERT_EQ(S_OK, root->Revert());
    EXPECT_EQ((std::vector<std::u16string>{u"dA", u"ftop"}), List(root.get()));
    ULONG n;
    EXPECT_EQ(STG_E_REVERTED, s->Write("a", 1, &n));
    STATSTG st;
    EXPECT_EQ(STG_E_REVERTED, s->Stat(&st, STATFLAG_NONAME));
}

TEST_F(DocfileTest, ChildCommitPublishesToParentOnly)
{
    std::u16string path = MakeSample();
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &root));
    {
        Ptr<IStorage> a;
        ASSERT_EQ(S_OK, root->OpenStorage(u"A", nullptr, STGM_TRANSACTED | kChild, nullptr, 0, &a));
        ASSERT_EQ(S_OK, PutStream(a.get(), u"committed", Bytes(10, 1)));
        ASSERT_EQ(S_OK, a->Commit(STGC_ONLYIFCURRENT));
        // Written after the child's last Commit, so releasing the child drops it. "committed" went
        // to the parent with the Commit before.
        ASSERT_EQ(S_OK, PutStream(a.get(), u"dropped", Bytes(10, 1)));
    }
    Ptr<IStorage> a;
    ASSERT_EQ(S_OK, root->OpenStorage(u"A", nullptr, kChildRead, nullptr, 0, &a));
    // Ordered by length: "big" has 3 units, "small" 5 and "committed" 9. "dropped", with 7, would
    // stand between the last two if it had survived.
    EXPECT_EQ((std::vector<std::u16string>{u"fbig", u"fsmall", u"fcommitted"}), List(a.get()));
    // Release the child and then the root, so the reopened file shows only what was really
    // committed to disk.
    a.reset();
    root.reset();
    // The root was never committed: the file does not have it.
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root));
    ASSERT_EQ(S_OK, root->OpenStorage(u"A", nullptr, kChildRead, nullptr, 0, &a));
    EXPECT_EQ((std::vector<std::u16string>{u"fbig", u"fsmall"}), List(a.get()));
}

TEST_F(DocfileTest, ReleasingAParentRevertsWhatWasOpenedThroughIt)
{
    std::u16string path = MakeSample();
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root));
    Ptr<IStorage> a;
    ASSERT_EQ(S_OK, root->OpenStorage(u"A", nullptr, kChildRead, nullptr, 0, &a));
    Ptr<IStream> s;
    ASSERT_EQ(S_OK, a->OpenStream(u"big", nullptr, kChildRead, 0, &s));
    // The stream s still holds a reference of its own, yet releasing the storage it came through
    // ends it. Code that keeps a stream must keep its parent storage too.
    a.reset();
    char buf[4];
    ULONG n;
    EXPECT_EQ(STG_E_REVERTED, s->Read(buf, 4, &n));
    // Once closed, the element can be opened again.
    ASSERT_EQ(S_OK, root->OpenStorage(u"A", nullptr, kChildRead, nullptr, 0, &a));
}

TEST_F(DocfileTest, NamesCompareByLengthThenUpperCase)
{
    std::u16string path = Path("names.cfb");
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | kChild, 0, &root));
    // The names are put in out of order, so the listing below cannot come out right through
    // insertion order.
    for (const char16_t* n : {u"bb", u"B", u"a", u"ccc", u"Ab", u"\u00e9t\u00e9", u"\u4e2d\u6587"})
        ASSERT_EQ(S_OK, PutStream(root.get(), n, {1, 2, 3}));
    // Length decides first, then the upper-cased units. Of the one-unit names, A comes before B.
    // Of the two-unit names, AB comes before BB, and U+4E2D is greater than both. Of the
    // three-unit names, C is 0x43 and É is 0xC9, so "ccc" comes first.
    EXPECT_EQ((std::vector<std::u16string>{u"fa", u"fB", u"fAb", u"fbb", u"f\u4e2d\u6587", u"fccc",
                                           u"f\u00e9t\u00e9"}),
              List(root.get()));
    std::vector<uint8_t> got;
    EXPECT_EQ(S_OK, GetStream(root.get(), u"BB", &got));
    // Case folding reaches beyond ASCII: the capital É, U+00C9, has to find the stored small é,
    // U+00E9.
    EXPECT_EQ(S_OK, GetStream(root.get(), u"\u00c9T\u00c9", &got));
    // Creating under a name that differs only in case finds the existing element.
    Ptr<IStream> s;
    EXPECT_EQ(STG_E_FILEALREADYEXISTS, root->CreateStream(u"AB", kChild, 0, 0, &s));

    // A directory entry has room for 32 UTF-16 units including the terminating zero, so 31 is the
    // longest name and 32 must be refused, not cut short.
    std::u16string n31(31, u'x'), n32(32, u'x');
    EXPECT_EQ(S_OK, root->CreateStream(n31.c_str(), kChild, 0, 0, &s));
    s.reset();
    EXPECT_EQ(STG_E_INVALIDNAME, root->CreateStream(n32.c_str(), kChild, 0, 0, &s));
    EXPECT_EQ(STG_E_INVALIDNAME, root->CreateStream(u"", kChild, 0, 0, &s));
    // The offending character is the second one in each of these names, which is why bad[1] labels
    // a failure.
    for (const char16_t* bad : {u"a/b", u"a\\b", u"a:b", u"a!b"})
        EXPECT_EQ(STG_E_INVALIDNAME, root->CreateStream(bad, kChild, 0, 0, &s)) << bad[1];
    EXPECT_EQ(STG_E_INVALIDNAME, root->CreateStream(nullptr, kChild, 0, 0, &s));
}

// Names of every length up to the longest, Latin and Chinese, come back from the file as
// they went in: listed in key order, found in any case, and their entries written again
// unchanged when another element changes.
TEST_F(DocfileTest, NamesOfEveryLengthComeBackFromTheFile)
{
    std::u16string path = Path("lengths.cfb");
    // Eight units mixing cases, Latin and Chinese. Every letter here that has an upper-case form
    // must be covered by the upper lambda below.
    const std::u16string units = u"aB\u4e2d\u00e9z\u6587Qk";
    std::vector<std::u16string> names;
    for (size_t n = 1; n <= 31; ++n) {
        std::u16string name;
        // Starting at n turns the pattern by one place for each length: the name of length 1 is
        // units[1], "B", and the one of length 2 is units[2] and units[3]. Since all 31 lengths
        // differ, no two names can be equal.
        for (size_t i = 0; i < n; ++i) name += units[(i + n) % units.size()];
        names.push_back(name);
    }
    {
        Ptr<IStorage> root;
        ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | kChild, 0, &root));
        Ptr<IStorage> sub;
        ASSERT_EQ(S_OK, root->CreateStorage(u"\u5206\u7c7b", kChild, 0, 0, &sub));
        for (size_t i = 0; i < names.size(); ++i) {
            // The sizes run from 0 to 30 * 300 = 9000 bytes and pass the mini-stream cutoff
            // between i = 13 (3900) and i = 14 (4200), so both kinds of stream occur under long
            // and short names.
            ASSERT_EQ(S_OK, PutStream(sub.get(), names[i], Bytes(i * 300, static_cast<int>(i))));
            Ptr<IStorage> inner;
            // The root gets a storage of the same name as the stream in sub. Names need to be
            // unique only within one storage, so both must exist side by side.
            ASSERT_EQ(S_OK, root->CreateStorage(names[i].c_str(), kChild, 0, 0, &inner));
        }
    }
    // The streams come in order of length already and need no sorting. The storages do, because
    // the extra one has two units and ties with names[1].
    std::vector<std::u16string> streams, storages{u"d\u5206\u7c7b"};
    for (const std::u16string& n : names) {
        streams.push_back(u"f" + n);
        storages.push_back(u"d" + n);
    }
    // Folds only what occurs in units: a to z, and é, which lies 32 above É (0xE9 and 0xC9).
    // Chinese units pass unchanged. It works on a copy, so the stored spelling stays available for
    // the listing.
    auto upper = [](std::u16string n) {
        for (char16_t& c : n)
            if ((c >= u'a' && c <= u'z') || c == u'\u00e9') c = static_cast<char16_t>(c - 32);
        return n;
    };
    // Shorter first, then by the upper-cased units.
    std::sort(storages.begin(), storages.end(), [&](const std::u16string& a, const std::u16string& b) {
        return a.size() != b.size() ? a.size() < b.size() : upper(a) < upper(b);
    });
    // Taken before anything is reopened, to be compared with the file after the commit further
    // down.
    const std::vector<uint8_t> before = ReadFile(dir_.File("lengths.cfb"));
    // Runs the same checks on a reading and on a writing root. The writing one is released without
    // Commit, so it leaves the file as it was.
    for (DWORD mode : {kRootRead, kRootRW}) {
        Ptr<IStorage> root;
        ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, mode, nullptr, 0, &root));
        EXPECT_EQ(storages, List(root.get()));
        Ptr<IStorage> sub;
        ASSERT_EQ(S_OK, root->OpenStorage(u"\u5206\u7c7b", nullptr, kChildRead, nullptr, 0, &sub));
        EXPECT_EQ(streams, List(sub.get()));
        for (size_t i = 0; i < names.size(); ++i) {
            std::vector<uint8_t> got;
            // Looks each stream up by its upper-cased name, so finding it depends on the same
            // folding that orders the directory.
            EXPECT_EQ(S_OK, GetStream(sub.get(), upper(names[i]), &got)) << i;
            EXPECT_EQ(Bytes(i * 300, static_cast<int>(i)), got) << i;
        }
    }
    // A commit that adds one stream rewrites directory sectors from the image: every other
    // name reads back the same from the file.
    {
        Ptr<IStorage> root;
        ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &root));
        ASSERT_EQ(S_OK, PutStream(root.get(), u"\u65b0", {1}));
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    }
    const std::vector<uint8_t> after = ReadFile(dir_.File("lengths.cfb"));
    // Both images go through the structural check as well. A commit could keep the names readable
    // and still leave a damaged file, and the empty error strings rule out what that check
    // detects.
    CheckedFile was = CheckCompoundFile(before), now = CheckCompoundFile(after);
    ASSERT_EQ("", was.error);
    ASSERT_EQ("", now.error);
    size_t same = 0;
    // Entries of type 0 are unused directory slots and are skipped. Type and name together are
    // unique in the old file, so each entry matches at most once: 31 streams, 31 storages, the
    // extra storage and the root entry make 2 * 31 + 2 = 64.
    for (const auto& e : was.dir)
        for (const auto& f : now.dir)
            if (e.type && f.type == e.type && f.name == e.name) ++same;
    EXPECT_EQ(2 * names.size() + 2, same);
}

TEST_F(DocfileTest, GbkNamesPassThroughTheConversionHelpers)
{
    std::u16string path = Path("gbk.cfb");
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | kChild, 0, &root));
    // The literal is split before "0" because a hex escape takes every hex digit that follows;
    // joined, the last byte would be read as \xc40.
    CString name("\xd6\xd8\xc3\xfb\xcb\xd8\xb2\xc4" "0");  // "重名素材0" in GBK
    // The converter object is a temporary that lives to the end of the full expression, so its
    // pointer is valid for the whole of the PutStream call but must not be kept.
    ASSERT_EQ(S_OK, PutStream(root.get(), static_cast<LPCOLESTR>(CT2COLE(name)), {9}));
    std::vector<std::u16string> names = List(root.get());
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ(u"f\u91cd\u540d\u7d20\u6750" u"0", names[0]);
    // Skips the "f" that List put in front, then converts back to GBK, which must give the same
    // bytes that went in.
    EXPECT_EQ(name, COLE2CT(names[0].c_str() + 1).str());
}

TEST_F(DocfileTest, StreamPositionSizeAndClone)
{
    std::u16string path = Path("stream.cfb");
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | kChild, 0, &root));
    Ptr<IStream> s;
    ASSERT_EQ(S_OK, root->CreateStream(u"s", kChild, 0, 0, &s));
    ULONG n = 0;
    ASSERT_EQ(S_OK, s->Write("hello", 5, &n));
    EXPECT_EQ(5u, n);

    LARGE_INTEGER move;
    ULARGE_INTEGER pos;
    move.QuadPart = 10;
    // Seeking past the end is allowed and does not change the size; the next write does. Five
    // bytes lie before the gap, bytes 5 to 9 become zeros, and "!" at 10 makes the stream 11 bytes
    // long.
    ASSERT_EQ(S_OK, s->Seek(move, STREAM_SEEK_SET, &pos));
    EXPECT_EQ(10u, pos.QuadPart);
    ASSERT_EQ(S_OK, s->Write("!", 1, &n));  // leaves a gap of zeros
    move.QuadPart = -3;
    // Three back from the end at 11 gives 8.
    ASSERT_EQ(S_OK, s->Seek(move, STREAM_SEEK_END, &pos));
    EXPECT_EQ(8u, pos.QuadPart);
    move.QuadPart = -9;
    // Position 8 minus 9 would be -1. This call and the one with an unknown origin must fail
    // without moving the stream, which the clone confirms by starting at 8.
    EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(move, STREAM_SEEK_CUR, &pos));
    EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(move, 7, &pos));

    Ptr<IStream> c;
    ASSERT_EQ(S_OK, s->Clone(&c));
    move.QuadPart = 0;
    // A move of 0 from the current position changes nothing and is the way to ask where the stream
    // is.
    ASSERT_EQ(S_OK, c->Seek(move, STREAM_SEEK_CUR, &pos));
    EXPECT_EQ(8u, pos.QuadPart);  // a clone starts where its original was
    ASSERT_EQ(S_OK, c->Seek(move, STREAM_SEEK_SET, &pos));
    char buf[16] = {};
    ASSERT_EQ(S_OK, c->Read(buf, sizeof buf, &n));
    EXPECT_EQ(11u, n);
    // memcmp with an explicit length, since a string comparison would stop at the first zero of
    // the gap.
    EXPECT_EQ(0, memcmp(buf, "hello\0\0\0\0\0!", 11));
    // Reading through the clone went to its end but left this position at 8, so 3 of the 11 bytes
    // remain.
    ASSERT_EQ(S_OK, s->Read(buf, sizeof buf, &n));  // own position: 8
    EXPECT_EQ(3u, n);
    ASSERT_EQ(S_OK, s->Read(buf, sizeof buf, &n));  // at the end: S_OK, nothing
    EXPECT_EQ(0u, n);
    ASSERT_EQ(S_OK, c->Seek(move, STREAM_SEEK_SET, &pos));
    ASSERT_EQ(S_OK, c->Write("HE", 2, &n));  // clones share the data
    // move is still 0 from the clone's queries above, so this rewinds to the start.
    ASSERT_EQ(S_OK, s->Seek(move, STREAM_SEEK_SET, &pos));
    ASSERT_EQ(S_OK, s->Read(buf, 5, &n));
    EXPECT_EQ(0, memcmp(buf, "HEllo", 5));

    // Growing and shrinking across the mini-stream cutoff keeps the bytes.
    ULARGE_INTEGER size;
    size.QuadPart = 6000;
    ASSERT_EQ(S_OK, s->SetSize(size));
    STATSTG st;
    ASSERT_EQ(S_OK, s->Stat(&st, STATFLAG_DEFAULT));
    EXPECT_EQ(6000u, st.cbSize.QuadPart);
    EXPECT_EQ(STGTY_STREAM, st.type);
    EXPECT_EQ(std::u16string(u"s"), st.pwcsName);
    // The mode reported is exactly the one given when the stream was created.
    EXPECT_EQ(kChild, st.grfMode);
    // Stat allocates the name when STATFLAG_DEFAULT is passed, and the caller has to free it. With
    // STATFLAG_NONAME there is no name to free.
    CoTaskMemFree(st.pwcsName);
    size.QuadPart = 3;
    ASSERT_EQ(S_OK, s->SetSize(size));
    ASSERT_EQ(S_OK, s->Seek(move, STREAM_SEEK_SET, &pos));
    // Asks for 16 bytes and gets 3, so the bytes from the larger size are no longer reachable
    // after the cut.
    ASSERT_EQ(S_OK, s->Read(buf, sizeof buf, &n));
    EXPECT_EQ(3u, n);

    ULARGE_INTEGER off{}, len{};
    // Region locking is not supported and says so. Commit and Revert on a stream succeed all the
    // same, so callers written for either need no special case.
    EXPECT_EQ(STG_E_INVALIDFUNCTION, s->LockRegion(off, len, LOCK_WRITE));
    EXPECT_EQ(S_OK, s->Commit(STGC_DEFAULT));
    EXPECT_EQ(S_OK, s->Revert());
}

TEST_F(DocfileTest, ReadsAfterWritesThroughAnotherCloneSeeTheNewBytes)
{
    std::u16string path = MakeSample();
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &root));
    Ptr<IStream> a, b;
    ASSERT_EQ(S_OK, root->OpenStream(u"top", nullptr, kChild, 0, &a));
    ASSERT_EQ(S_OK, a->Clone(&b));
    uint8_t buf[8];
    ULONG n;
    // This first read matters: anything the stream keeps in memory from the file is now filled, so
    // a stale copy would show up in the read after the write through b.
    ASSERT_EQ(S_OK, a->Read(buf, 4, &n));  // bytes from the file
    LARGE_INTEGER move;
    move.QuadPart = 10;
    ASSERT_EQ(S_OK, b->Seek(move, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, b->Write("NEW", 3, &n));
    ASSERT_EQ(S_OK, a->Seek(move, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, a->Read(buf, 3, &n));
    EXPECT_EQ(0, memcmp(buf, "NEW", 3));
    // From here the same bytes come from another place, while both open streams must carry on with
    // their positions and contents intact.
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));  // the bytes move to the file
    ASSERT_EQ(S_OK, a->Seek(move, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, a->Read(buf, 3, &n));
    EXPECT_EQ(0, memcmp(buf, "NEW", 3));
    // Both streams stand at 13, after three bytes from 10 on: b by its write and a by its last
    // read. So a reads exactly the four bytes that b puts there, without a seek.
    ASSERT_EQ(S_OK, b->Write("MORE", 4, &n));
    ASSERT_EQ(S_OK, a->Read(buf, 4, &n));
    EXPECT_EQ(0, memcmp(buf, "MORE", 4));
}

TEST_F(DocfileTest, CopyToBetweenStreams)
{
    std::u16string path = Path("copy.cfb");
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | kChild, 0, &root));
    ASSERT_EQ(S_OK, PutStream(root.get(), u"src", Bytes(200000, 5)));
    Ptr<IStream> src, dst;
    ASSERT_EQ(S_OK, root->OpenStream(u"src", nullptr, kChildRead, 0, &src));
    ASSERT_EQ(S_OK, root->CreateStream(u"dst", kChild, 0, 0, &dst));
    LARGE_INTEGER move;
    move.QuadPart = 1000;
    ASSERT_EQ(S_OK, src->Seek(move, STREAM_SEEK_SET, nullptr));
    ULARGE_INTEGER cb, read, written;
    // The largest count means "to the end". Copying starts at the source's position, so 200000 -
    // 1000 = 199000 bytes are read and written.
    cb.QuadPart = ~0ull;
    ASSERT_EQ(S_OK, src->CopyTo(dst.get(), cb, &read, &written));
    EXPECT_EQ(199000u, read.QuadPart);
    EXPECT_EQ(199000u, written.QuadPart);
    // The stream was opened exclusively, so it has to be released before GetStream can open the
    // same element.
    dst.reset();
    std::vector<uint8_t> got, want = Bytes(200000, 5);
    ASSERT_EQ(S_OK, GetStream(root.get(), u"dst", &got));
    EXPECT_EQ(std::vector<uint8_t>(want.begin() + 1000, want.end()), got);
}

TEST_F(DocfileTest, AccessAndOpenRules)
{
    std::u16string path = MakeSample();
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root));
    Ptr<IStream> s, s2;
    Ptr<IStorage> a;
    // The root was opened for reading, so creating, opening for writing and deleting are all
    // refused at the call itself, not later at a commit.
    EXPECT_EQ(STG_E_ACCESSDENIED, root->CreateStream(u"x", kChild, 0, 0, &s));
    EXPECT_EQ(STG_E_ACCESSDENIED, root->OpenStream(u"top", nullptr, kChild, 0, &s));
    EXPECT_EQ(STG_E_ACCESSDENIED, root->DestroyElement(u"top"));
    EXPECT_EQ(STG_E_INVALIDFLAG, root->OpenStream(u"top", nullptr, STGM_READ | STGM_SHARE_DENY_NONE, 0, &s));
    EXPECT_EQ(STG_E_FILENOTFOUND, root->OpenStream(u"nothere", nullptr, kChildRead, 0, &s));
    // An element of the wrong kind counts as not found: "A" exists but is a storage, and "top" on
    // the next line is a stream.
    EXPECT_EQ(STG_E_FILENOTFOUND, root->OpenStream(u"A", nullptr, kChildRead, 0, &s));
    EXPECT_EQ(STG_E_FILENOTFOUND, root->OpenStorage(u"top", nullptr, kChildRead, nullptr, 0, &a));
    ASSERT_EQ(S_OK, root->OpenStream(u"top", nullptr, kChildRead, 0, &s));
    // "TOP" is the same element as "top", which s holds. Exclusive sharing refuses a second open
    // even when both only read.
    EXPECT_EQ(STG_E_ACCESSDENIED, root->OpenStream(u"TOP", nullptr, kChildRead, 0, &s2));
    ULONG n;
    EXPECT_EQ(STG_E_ACCESSDENIED, s->Write("x", 1, &n));
    ULARGE_INTEGER size{};
    EXPECT_EQ(STG_E_ACCESSDENIED, s->SetSize(size));
    EXPECT_EQ(S_OK, root->Commit(STGC_DEFAULT));  // nothing to publish

    Ptr<IStorage> rw;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &rw));
    EXPECT_EQ(STG_E_FILEALREADYEXISTS, rw->CreateStream(u"top", kChild, 0, 0, &s2));
    // Without STGM_CREATE the existing "top" was refused just above. With it the old element is
    // replaced, whatever its kind, and the new spelling "a" takes over from "A".
    ASSERT_EQ(S_OK, rw->CreateStream(u"a", STGM_CREATE | kChild, 0, 0, &s2));  // replaces the storage
    EXPECT_EQ((std::vector<std::u16string>{u"fa", u"ftop"}), List(rw.get()));
}

TEST_F(DocfileTest, RootOpenModesAndFiles)
{
    std::u16string path = MakeSample();
    Ptr<IStorage> r1, r2, r3;
    // A writer and a reader that deny nothing may hold the file together. Each refusal that
    // follows depends on which of these roots is still open, so the resets between the groups are
    // part of the test.
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &r1));
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &r2));
    // Asks to keep writers out while r1 is already one. Creating over the file fails next, since
    // the exclusive mode cannot be met while others have it open.
    EXPECT_EQ(STG_E_SHAREVIOLATION,
              StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &r3));
    EXPECT_EQ(STG_E_SHAREVIOLATION, StgCreateDocfile(path.c_str(), STGM_CREATE | kChild, 0, &r3));
    r1.reset();
    r2.reset();
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &r1));
    // The same conflict the other way round: r1 now denies writing, so a writing root is refused
    // while a reading one is let in.
    EXPECT_EQ(STG_E_SHAREVIOLATION, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &r2));
    EXPECT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &r2));
    r1.reset();
    r2.reset();

    // Direct writing needs the file to itself.
    EXPECT_EQ(STG_E_INVALIDFLAG,
              StgOpenStorage(path.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_DENY_NONE, nullptr, 0, &r1));
    // STGM_CREATE belongs to StgCreateDocfile; opening does not accept it. Creating without it, in
    // the next check, refuses to replace a file that exists.
    EXPECT_EQ(STG_E_INVALIDFLAG, StgOpenStorage(path.c_str(), nullptr, kRootRW | STGM_CREATE, nullptr, 0, &r1));
    EXPECT_EQ(STG_E_FILEALREADYEXISTS, StgCreateDocfile(path.c_str(), kChild, 0, &r1));

    // A file marked read-only opens for reading only.
    ASSERT_EQ(0, chmod(dir_.File("sample.cfb").c_str(), 0444));
    // The writing open fails outright and does not fall back to reading, so a caller that can live
    // with reading must ask for it separately.
    EXPECT_EQ(STG_E_ACCESSDENIED, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &r1));
    EXPECT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &r1));
    r1.reset();

    EXPECT_EQ(STG_E_FILENOTFOUND, StgOpenStorage(Path("missing").c_str(), nullptr, kRootRead, nullptr, 0, &r1));
    WriteFile(dir_.File("plain.txt"), std::vector<uint8_t>(600, 'x'));
    // A file that is there but is no compound file gives STG_E_FILEALREADYEXISTS on opening, a
    // name that is easy to mistake for a creation error.
    EXPECT_EQ(STG_E_FILEALREADYEXISTS, StgOpenStorage(Path("plain.txt").c_str(), nullptr, kRootRead, nullptr, 0, &r1));
    EXPECT_EQ(S_OK, StgIsStorageFile(path.c_str()));
    // S_FALSE is a success code, so SUCCEEDED would take this for a storage file. Callers must
    // compare with S_OK.
    EXPECT_EQ(S_FALSE, StgIsStorageFile(Path("plain.txt").c_str()));
    EXPECT_EQ(STG_E_FILENOTFOUND, StgIsStorageFile(Path("missing").c_str()));
    EXPECT_EQ(STG_E_PATHNOTFOUND, StgCreateDocfile(Path("no/such/dir.cfb").c_str(), kChild, 0, &r1));
}

TEST_F(DocfileTest, OnlyRegularFilesOpenAndAFifoNeverWaits)
{
    const std::string fifo = dir_.File(u8"管道.zvb");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    ASSERT_EQ(0, mkdir(dir_.File(u8"目录.zvb").c_str(), 0755));
    // Were the FIFO opened for reading, the open would wait for a writer for good; one
    // that shows up after 5 s lets a broken open end, and the test fail.
    std::promise<void> done;
    // The future is moved into the thread, which sleeps on it. If the promise is fulfilled within
    // 5 seconds it returns without touching the FIFO.
    std::thread watchdog([&, f = done.get_future()] {
        if (f.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
        // Opened for reading and writing, a FIFO never waits.
        if (FILE* f = std::fopen(fifo.c_str(), "r+")) std::fclose(f);
    });
    const auto start = std::chrono::steady_clock::now();
    for (const char* name : {u8"管道.zvb", u8"目录.zvb"}) {
        SCOPED_TRACE(name);
        const std::u16string path = text::Utf8ToUtf16(dir_.File(name));
        Ptr<IStorage> root;
        // Only EXPECT checks from the start of the thread to its join: an ASSERT would return
        // early and destroy a thread that can still be joined, which ends the whole program.
        EXPECT_EQ(S_FALSE, StgIsStorageFile(path.c_str()));
        EXPECT_EQ(STG_E_ACCESSDENIED, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root));
        EXPECT_EQ(STG_E_ACCESSDENIED, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &root));
        EXPECT_FALSE(root);
    }
    // A device is no regular file either; this one never runs out of bytes to read.
    EXPECT_EQ(S_FALSE, StgIsStorageFile(u"/dev/zero"));
    // The limit of 4 seconds lies below the watchdog's 5, so an open that ended only because the
    // watchdog stepped in fails here even if it returned the expected code.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // Set before the join; otherwise the join would sit out the rest of the 5 seconds.
    done.set_value();
    watchdog.join();
}

TEST_F(DocfileTest, OnlyIfCurrentRefusesWhenAnotherRootCommittedFirst)
{
    std::u16string path = MakeSample();
    Ptr<IStorage> a, b;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &a));
    // Both roots start from the same state of the file, before either has committed.
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &b));
    ASSERT_EQ(S_OK, PutStream(a.get(), u"fromA", Bytes(6000, 1)));
    ASSERT_EQ(S_OK, a->Commit(STGC_ONLYIFCURRENT));
    ASSERT_EQ(S_OK, b->DestroyElement(u"top"));
    // The refusal leaves b usable with its deletion still pending, so the plain Commit further
    // down can publish it.
    EXPECT_EQ(STG_E_NOTCURRENT, b->Commit(STGC_ONLYIFCURRENT));
    // b still reads its own snapshot, whatever a wrote.
    std::vector<uint8_t> got;
    Ptr<IStorage> sub;
    ASSERT_EQ(S_OK, b->OpenStorage(u"A", nullptr, kChildRead, nullptr, 0, &sub));
    ASSERT_EQ(S_OK, GetStream(sub.get(), u"big", &got));
    EXPECT_EQ(Bytes(10000, 2), got);
    sub.reset();
    ASSERT_EQ(S_OK, b->Commit(STGC_DEFAULT));  // overwrites
    a.reset();
    b.reset();
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &a));
    // The last commit wins as a whole and is not merged: b's view had "A" and no "top", and
    // "fromA", which a had committed, is gone as well.
    EXPECT_EQ((std::vector<std::u16string>{u"dA"}), List(a.get()));
}

TEST_F(DocfileTest, ElementOperations)
{
    std::u16string path = MakeSample();
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &root));
    const CLSID clsid = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    FILETIME ct = {111, 222}, mt = {333, 444};
    {
        Ptr<IStorage> a;
        ASSERT_EQ(S_OK, root->OpenStorage(u"A", nullptr, kChild, nullptr, 0, &a));
        ASSERT_EQ(S_OK, a->SetClass(clsid));
        // These bits must not outlive the Revert below. Were 0xF0 still set, the later
        // SetStateBits(0x0F, 0x0F) would yield 0xFF, and the final check expects 0x0F.
        ASSERT_EQ(S_OK, a->SetStateBits(0xF0, 0xFF));
        EXPECT_EQ(STG_E_ACCESSDENIED, root->RenameElement(u"A", u"B"));  // open
        Ptr<IStream> s;
        ASSERT_EQ(S_OK, a->OpenStream(u"small", nullptr, kChild, 0, &s));
        // Unlike renaming, deleting is allowed while the element is open. It cuts off the storage
        // a and also the stream opened through it.
        ASSERT_EQ(S_OK, root->DestroyElement(u"A"));  // reverts what is open in it
        ULONG n;
        EXPECT_EQ(STG_E_REVERTED, s->Write("x", 1, &n));
        EXPECT_EQ(STG_E_REVERTED, a->SetClass(clsid));
    }
    ASSERT_EQ(S_OK, root->Revert());
    ASSERT_EQ(S_OK, root->RenameElement(u"A", u"Renamed"));
    // "TOP" collides with the existing "top", as names are compared without case. The failed
    // rename leaves "Renamed" in place.
    EXPECT_EQ(STG_E_FILEALREADYEXISTS, root->RenameElement(u"Renamed", u"TOP"));
    EXPECT_EQ(STG_E_FILENOTFOUND, root->RenameElement(u"A", u"C"));
    // A null time is one the caller does not supply. The creation and modification times are read
    // back after the commit, so the changes made inside the storage afterwards must not overwrite
    // them.
    ASSERT_EQ(S_OK, root->SetElementTimes(u"Renamed", &ct, nullptr, &mt));
    {
        Ptr<IStorage> r;
        ASSERT_EQ(S_OK, root->OpenStorage(u"Renamed", nullptr, kChild, nullptr, 0, &r));
        ASSERT_EQ(S_OK, r->SetClass(clsid));
        ASSERT_EQ(S_OK, r->SetStateBits(0x0F, 0x0F));
        // Move a stream out and copy one within.
        ASSERT_EQ(S_OK, r->MoveElementTo(u"big", root.get(), u"moved", STGMOVE_MOVE));
        ASSERT_EQ(S_OK, r->MoveElementTo(u"small", r.get(), u"small2", STGMOVE_COPY));
        // "big" has left this storage with the move above, so it is no longer found. "small" was
        // copied and is still there.
        EXPECT_EQ(STG_E_FILENOTFOUND, r->MoveElementTo(u"big", root.get(), u"x", STGMOVE_MOVE));
    }
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    root.reset();

    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root));
    EXPECT_EQ((std::vector<std::u16string>{u"ftop", u"fmoved", u"dRenamed"}), List(root.get()));
    std::vector<uint8_t> got;
    ASSERT_EQ(S_OK, GetStream(root.get(), u"moved", &got));
    EXPECT_EQ(Bytes(10000, 2), got);
    Ptr<IStorage> r;
    ASSERT_EQ(S_OK, root->OpenStorage(u"renamed", nullptr, kChildRead, nullptr, 0, &r));
    EXPECT_EQ((std::vector<std::u16string>{u"fsmall", u"fsmall2"}), List(r.get()));
    ASSERT_EQ(S_OK, GetStream(r.get(), u"small2", &got));
    EXPECT_EQ(Bytes(100, 1), got);
    STATSTG st;
    ASSERT_EQ(S_OK, r->Stat(&st, STATFLAG_DEFAULT));
    // Opened as "renamed", but Stat reports the spelling stored in the file.
    EXPECT_EQ(std::u16string(u"Renamed"), st.pwcsName);
    CoTaskMemFree(st.pwcsName);
    EXPECT_EQ(STGTY_STORAGE, st.type);
    EXPECT_TRUE(st.clsid == clsid);
    EXPECT_EQ(0x0Fu, st.grfStateBits);
    EXPECT_EQ(111u, st.ctime.dwLowDateTime);
    EXPECT_EQ(444u, st.mtime.dwHighDateTime);
    ASSERT_EQ(S_OK, root->Stat(&st, STATFLAG_DEFAULT));
    // The root has no element name of its own to report; its Stat gives the path it was opened
    // with.
    EXPECT_EQ(path, std::u16string(st.pwcsName));
    CoTaskMemFree(st.pwcsName);
}

TEST_F(DocfileTest, CopyToAnotherFileMergesAndExcludes)
{
    std::u16string path = MakeSample();
    std::u16string other = Path("other.cfb");
    Ptr<IStorage> src, dst;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &src));
    ASSERT_EQ(S_OK, StgCreateDocfile(other.c_str(), STGM_CREATE | STGM_TRANSACTED | kChild, 0, &dst));
    {
        Ptr<IStorage> a;
        // Prepares the merge: "A" exists on both sides, "kept" only in the destination, and "big"
        // on both sides with different bytes.
        ASSERT_EQ(S_OK, dst->CreateStorage(u"A", kChild, 0, 0, &a));
        ASSERT_EQ(S_OK, PutStream(a.get(), u"kept", Bytes(10, 4)));
        ASSERT_EQ(S_OK, PutStream(a.get(), u"big", Bytes(10, 4)));
    }
    ASSERT_EQ(S_OK, src->CopyTo(0, nullptr, nullptr, dst.get()));
    // Copying a storage into itself is refused.
    EXPECT_EQ(STG_E_ACCESSDENIED, dst->CopyTo(0, nullptr, nullptr, dst.get()));
    ASSERT_EQ(S_OK, dst->Commit(STGC_DEFAULT));
    src.reset();  // the copy reads its own file from now on
    dst.reset();
    ASSERT_EQ(S_OK, StgOpenStorage(other.c_str(), nullptr, kRootRead, nullptr, 0, &dst));
    EXPECT_EQ((std::vector<std::u16string>{u"dA", u"ftop"}), List(dst.get()));
    Ptr<IStorage> a;
    ASSERT_EQ(S_OK, dst->OpenStorage(u"A", nullptr, kChildRead, nullptr, 0, &a));
    // The copy went into the existing "A": "kept" survived, "small" was added, and "big" now has
    // the source's 10000 bytes instead of its own 10.
    EXPECT_EQ((std::vector<std::u16string>{u"fbig", u"fkept", u"fsmall"}), List(a.get()));
    std::vector<uint8_t> got;
    ASSERT_EQ(S_OK, GetStream(a.get(), u"big", &got));
    EXPECT_EQ(Bytes(10000, 2), got);
    ASSERT_EQ(S_OK, GetStream(dst.get(), u"top", &got));
    EXPECT_EQ(Bytes(5000, 3), got);
    a.reset();
    dst.reset();

    // Excluding streams and one name.
    std::u16string third = Path("third.cfb");
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &src));
    ASSERT_EQ(S_OK, StgCreateDocfile(third.c_str(), STGM_CREATE | kChild, 0, &dst));
    // Excludes by interface: the stream "top" stays behind and the storage "A" is still copied.
    const IID noStreams[] = {IID_IStream};
    ASSERT_EQ(S_OK, src->CopyTo(1, noStreams, nullptr, dst.get()));
    EXPECT_EQ((std::vector<std::u16string>{u"dA"}), List(dst.get()));
    Ptr<IStorage> dst2;
    ASSERT_EQ(S_OK, StgCreateDocfile(Path("fourth.cfb").c_str(), STGM_CREATE | kChild, 0, &dst2));
    OLECHAR name[] = u"A";
    // The list of excluded names ends with a null pointer. Its entries are not const, so the name
    // is held in a writable array and not in a literal.
    OLECHAR* snb[] = {name, nullptr};
    ASSERT_EQ(S_OK, src->CopyTo(0, nullptr, snb, dst2.get()));
    EXPECT_EQ((std::vector<std::u16string>{u"ftop"}), List(dst2.get()));
}

TEST_F(DocfileTest, EnumeratorNextSkipResetClone)
{
    std::u16string path = MakeSample();
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root));
    Ptr<IEnumSTATSTG> e, c;
    ASSERT_EQ(S_OK, root->EnumElements(0, nullptr, 0, &e));
    STATSTG st[3];
    ULONG n = 0;
    // Three are asked for and two exist, so the answer is S_FALSE although st[0] and st[1] are
    // filled. A caller has to go by n, and entries past it must not be read or freed.
    ASSERT_EQ(S_FALSE, e->Next(3, st, &n));
    ASSERT_EQ(2u, n);
    EXPECT_EQ(std::u16string(u"A"), st[0].pwcsName);
    EXPECT_EQ(5000u, st[1].cbSize.QuadPart);
    for (ULONG i = 0; i < n; ++i) CoTaskMemFree(st[i].pwcsName);
    ASSERT_EQ(S_OK, e->Reset());
    ASSERT_EQ(S_OK, e->Skip(1));
    // The clone takes over the position, after "A", and then moves on its own.
    ASSERT_EQ(S_OK, e->Clone(&c));
    ASSERT_EQ(S_OK, c->Next(1, st, &n));
    EXPECT_EQ(std::u16string(u"top"), st[0].pwcsName);
    CoTaskMemFree(st[0].pwcsName);
    // The clone's Next did not move e, which still has one element ahead of it; skipping five
    // therefore runs past the end and gives S_FALSE.
    EXPECT_EQ(S_FALSE, e->Skip(5));
}

TEST_F(DocfileTest, ReaderKeepsItsSnapshotWhileAWriterCommits)
{
    std::u16string path = MakeSample();
    Ptr<IStorage> reader, writer;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &reader));
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &writer));
    Ptr<IStream> top;
    // "top" is opened before the writer's commits and "A" only after them, so both an open stream
    // and a later lookup are held to the snapshot.
    ASSERT_EQ(S_OK, reader->OpenStream(u"top", nullptr, kChildRead, 0, &top));
    // The writer frees the reader's sectors and writes new data, many times over.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(S_OK, writer->DestroyElement(u"top"));
        ASSERT_EQ(S_OK, writer->DestroyElement(u"A"));
        // Committing the deletion on its own, before new data is written, makes the old sectors
        // free in the writer's view and gives the next commit the chance to take them.
        ASSERT_EQ(S_OK, writer->Commit(STGC_DEFAULT));
        // Seeds from 100 and from 200 up differ from the sample's 1, 2 and 3, so the reader
        // getting any of the writer's bytes would fail the comparison.
        ASSERT_EQ(S_OK, PutStream(writer.get(), u"top", Bytes(5000, 100 + i)));
        Ptr<IStorage> a;
        ASSERT_EQ(S_OK, writer->CreateStorage(u"A", kChild, 0, 0, &a));
        ASSERT_EQ(S_OK, PutStream(a.get(), u"small", Bytes(100, 200 + i)));
        a.reset();
        ASSERT_EQ(S_OK, writer->Commit(STGC_DEFAULT));
    }
    std::vector<uint8_t> got(5000);
    ULONG n = 0;
    ASSERT_EQ(S_OK, top->Read(got.data(), 5000, &n));
    EXPECT_EQ(Bytes(5000, 3), got);
    Ptr<IStorage> a;
    ASSERT_EQ(S_OK, reader->OpenStorage(u"A", nullptr, kChildRead, nullptr, 0, &a));
    ASSERT_EQ(S_OK, GetStream(a.get(), u"small", &got));
    EXPECT_EQ(Bytes(100, 1), got);
}

TEST_F(DocfileTest, CopyThatOutlivesItsSourceKeepsItsBytesWhenTheSourceIsRewritten)
{
    std::u16string path = MakeSample();
    Ptr<IStorage> copy;
    ASSERT_EQ(S_OK, StgCreateDocfile(Path("copy.cfb").c_str(), STGM_CREATE | STGM_TRANSACTED | kChild, 0, &copy));
    {
        Ptr<IStorage> src;
        ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &src));
        // The source root is released at the end of this block, so no open root stands for the old
        // state of the sample any more. The copy itself has to keep its bytes valid.
        ASSERT_EQ(S_OK, src->CopyTo(0, nullptr, nullptr, copy.get()));
    }
    // The uncommitted copy still reads the sample's sectors. The sample, opened anew,
    // frees them and writes other bytes, many times over.
    Ptr<IStorage> writer;
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRW, nullptr, 0, &writer));
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(S_OK, writer->DestroyElement(u"top"));
        ASSERT_EQ(S_OK, writer->DestroyElement(u"A"));
        ASSERT_EQ(S_OK, writer->Commit(STGC_DEFAULT));
        ASSERT_EQ(S_OK, PutStream(writer.get(), u"top", Bytes(5000, 100 + i)));
        Ptr<IStorage> a;
        ASSERT_EQ(S_OK, writer->CreateStorage(u"A", kChild, 0, 0, &a));
        ASSERT_EQ(S_OK, PutStream(a.get(), u"small", Bytes(100, 200 + i)));
        // Same names and sizes as in the sample, so the new data would fit exactly where the old
        // data lay.
        ASSERT_EQ(S_OK, PutStream(a.get(), u"big", Bytes(10000, 300 + i)));
        a.reset();
        ASSERT_EQ(S_OK, writer->Commit(STGC_DEFAULT));
    }
    std::vector<uint8_t> got;
    ASSERT_EQ(S_OK, GetStream(copy.get(), u"top", &got));
    EXPECT_EQ(Bytes(5000, 3), got);
    Ptr<IStorage> a;
    ASSERT_EQ(S_OK, copy->OpenStorage(u"A", nullptr, kChild, nullptr, 0, &a));
    ASSERT_EQ(S_OK, GetStream(a.get(), u"big", &got));
    EXPECT_EQ(Bytes(10000, 2), got);
    ASSERT_EQ(S_OK, GetStream(a.get(), u"small", &got));
    EXPECT_EQ(Bytes(100, 1), got);
}

TEST_F(DocfileTest, RewritingReusesFreedSectors)
{
    std::u16string path = Path("reuse.cfb");
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_TRANSACTED | kChild, 0, &root));
    size_t sizeAfterFirst = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(S_OK, PutStream(root.get(), u"big", Bytes(50000, i)));
        ASSERT_EQ(S_OK, PutStream(root.get(), u"small", Bytes(1000, i)));
        ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
        // Measured after the second commit. The first commit's sectors cannot be reused while the
        // second is being written, since the file must stay valid until then, so two generations
        // lie side by side. From the third commit on, the freed one is available.
        if (i == 1) sizeAfterFirst = ReadFile(dir_.File("reuse.cfb")).size();
    }
    // Each commit frees what the one before wrote; the file stops growing.
    EXPECT_LE(ReadFile(dir_.File("reuse.cfb")).size(), sizeAfterFirst);
    root.reset();
    ASSERT_EQ(S_OK, StgOpenStorage(path.c_str(), nullptr, kRootRead, nullptr, 0, &root));
    std::vector<uint8_t> got;
    ASSERT_EQ(S_OK, GetStream(root.get(), u"big", &got));
    // The last round ran with i = 19, so its bytes are the ones that must be there after all the
    // reuse.
    EXPECT_EQ(Bytes(50000, 19), got);
}

TEST_F(DocfileTest, CompoundFilesOpenFromMemoryForReading)
{
    MakeSample();
    const std::vector<uint8_t> bytes = ReadFile(dir_.File("sample.cfb"));
    // The bytes are copied: the buffer may go once the storage is open.
    std::vector<uint8_t> copy = bytes;
    Ptr<IStorage> root;
    ASSERT_EQ(S_OK, cfb::OpenDocfileOnBytes(copy.data(), copy.size(), &root));
    // Wipes the caller's buffer while the storage is open; the reads that follow would return
    // zeros or fail if they still went to it.
    copy.assign(copy.size(), 0);
    std::vector<uint8_t> top;
    EXPECT_EQ(S_OK, GetStream(root.get(), u"top", &top));
    EXPECT_EQ(top, Bytes(5000, 3));
    Ptr<IStorage> a;
    ASSERT_EQ(S_OK, root->OpenStorage(u"A", nullptr, kChildRead, nullptr, 0, &a));
    std::vector<uint8_t> big;
    EXPECT_EQ(S_OK, GetStream(a.get(), u"big", &big));
    EXPECT_EQ(big, Bytes(10000, 2));
    // Reading only.
    Ptr<IStream> created;
    // Accepts any failure, as only the refusal matters here and not its code.
    EXPECT_NE(S_OK, root->CreateStream(u"new", kChild, 0, 0, &created));

    // Bytes that are no compound file, or only part of one, are refused.
    Ptr<IStorage> bad;
    const std::vector<uint8_t> text(600, 'x');
    EXPECT_TRUE(FAILED(cfb::OpenDocfileOnBytes(text.data(), text.size(), &bad)));
    EXPECT_EQ(bad.get(), nullptr);
    // 700 bytes hold the complete 512-byte header and 188 bytes of what follows, so the start
    // looks right and the refusal has to come from the missing rest.
    EXPECT_TRUE(FAILED(cfb::OpenDocfileOnBytes(bytes.data(), 700, &bad)));
    EXPECT_TRUE(FAILED(cfb::OpenDocfileOnBytes(nullptr, 0, &bad)));
    // The bytes are good here and only the place for the result is missing, so the error can come
    // from nothing else.
    EXPECT_EQ(cfb::OpenDocfileOnBytes(bytes.data(), bytes.size(), nullptr), STG_E_INVALIDPOINTER);
}

}  // namespace test_platform_storage_docfile
