// The binary archive: values little-endian, strings with their three length forms and
// the UTF-16 marker, counts, object records with the shared class and object map, big
// tags, schemas; damaged input raises CArchiveException and never reads past the end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/CArchive.h"
#include "platform/text/codepage.h"

namespace test_platform_mfc_carchive {

// Writes values, strings and object records into a memory file through a storing archive, then
// loads the same bytes and compares values, pointers and exception causes. Store turns a lambda of
// writes into a byte vector, Loader opens a loading archive over such a vector, and Cause turns a
// thrown CArchiveException into its number. The memory file serves both directions: writes append
// to its vector, while reads advance a separate position. CNode records can point at one another,
// so they exercise the map of shared objects; COther gives an unrelated class with a fixed schema.
class MemFile : public CFile {
public:
    std::vector<BYTE> bytes;
    size_t pos = 0;
    UINT Read(void* buffer, UINT count) override
    {
        // Gives a short count at the end instead of throwing, and 0 once all is read, so raising
        // endOfFile is left to the archive. As pos moves by n, it stays at or below the size and
        // the subtraction cannot wrap.
        size_t n = std::min<size_t>(count, bytes.size() - pos);
        std::memcpy(buffer, bytes.data() + pos, n);
        pos += n;
        return static_cast<UINT>(n);
    }
    void Write(const void* buffer, UINT count) override
    {
        const BYTE* p = static_cast<const BYTE*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
    }
    // This is the read position; Write leaves it where it is.
    ULONGLONG GetPosition() const override { return pos; }
    ULONGLONG GetLength() const override { return bytes.size(); }
};

class CNode : public CObject {
    DECLARE_SERIAL(CNode)
public:
    int value = 0;
    CNode* next = nullptr;  // not owned
    // Both branches must keep the order value, then next, since nothing in the bytes marks the
    // fields. WriteObject and ReadObject call back into this method for the next node, so its
    // record lies inside this one.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << value;
            ar.WriteObject(next);
        } else {
            // Taken before the nested ReadObject, because that record brings a schema of its own,
            // and the value can be fetched just once per object.
            schema = ar.GetObjectSchema();
            ar >> value;
            next = static_cast<CNode*>(ar.ReadObject(RUNTIME_CLASS(CNode)));
        }
    }
    // Filled on loading; it starts at 0 so that a 7 in a test proves the number came from the
    // record.
    UINT schema = 0;
};
// The flag lets this class load records with a schema other than 7. COther below lacks it, so a
// COther record with another number is refused.
IMPLEMENT_SERIAL(CNode, CObject, VERSIONABLE_SCHEMA | 7)

class COther : public CObject {
    DECLARE_SERIAL(COther)
};
IMPLEMENT_SERIAL(COther, CObject, 1)

std::vector<BYTE> Store(const std::function<void(CArchive&)>& fill, int bufSize = 4096)
{
    MemFile f;
    {
        CArchive ar(&f, CArchive::store, bufSize);
        fill(ar);
        // Pushes out what the archive still buffers; f.bytes would otherwise be copied incomplete.
        ar.Close();
    }
    return f.bytes;
}

// Owns the bytes and the archive over them. The archive holds the address of f, so f is declared
// first and is destroyed last.
struct Loader {
    MemFile f;
    std::unique_ptr<CArchive> ar;
    explicit Loader(std::vector<BYTE> bytes)
    {
        f.bytes = std::move(bytes);
        ar = std::make_unique<CArchive>(&f, CArchive::load);
    }
};

// Returns -1 if f throws nothing. Exceptions of other types pass through and fail the test.
int Cause(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

TEST(CArchive, ValuesAreLittleEndianWithoutPadding)
{
    auto bytes = Store([](CArchive& ar) { ar << BYTE(1) << WORD(0x0203) << DWORD(0x04050607) << LONGLONG(-2); });
    // 1 + 2 + 4 + 8 = 15 bytes: 0x0203 becomes 3, 2, and -2 becomes 0xFE followed by seven 0xFF.
    std::vector<BYTE> want = {1, 3, 2, 7, 6, 5, 4, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytes, want);
    Loader l(bytes);
    BYTE b;
    WORD w;
    DWORD d;
    LONGLONG q;
    *l.ar >> b >> w >> d >> q;
    EXPECT_EQ(d, 0x04050607u);
    EXPECT_EQ(q, -2);
}

TEST(CArchive, ValuesAcrossBufferRefillsComeBackWhole)
{
    // Mixed widths from every offset in the buffer, so that values lie inside it, end at
    // its end and straddle a refill; counts are checked against what is left either way.
    const auto fill = [](CArchive& ar) {
        for (int i = 0; i < 300; ++i) {
            // Each round writes 23 bytes of numbers, then a string of 0 to 39 characters behind a
            // one-byte length. Records of 24 to 63 bytes keep shifting the values against the
            // buffer's edge.
            ar << BYTE(i) << WORD(0x1234 + i) << DWORD(0x89ABCDEFu - i) << LONGLONG(-1000000000000LL * i)
               << double(i + 0.25);
            ar << CString(std::string(static_cast<size_t>(i % 40), static_cast<char>('a' + i % 26)).c_str());
        }
        ar << DWORD(7);
    };
    auto bytes = Store(fill);
    // Buffers below, at and above the size an archive holds in itself, and far above it.
    const int bufSizes[] = {128, 1000, 4096, 4097, 20000};
    for (int bufSize : bufSizes) {
        SCOPED_TRACE(bufSize);
        // The buffer size must not show in the stored bytes.
        EXPECT_EQ(Store(fill, bufSize), bytes);
    }
    for (int bufSize : bufSizes) {
        SCOPED_TRACE(bufSize);
        MemFile f;
        f.bytes = bytes;
        CArchive ar(&f, CArchive::load, bufSize);
        for (int i = 0; i < 300; ++i) {
            BYTE b;
            WORD w;
            DWORD d;
            LONGLONG q;
            double x;
            CString s;
            ar >> b >> w >> d >> q >> x >> s;
            // The cast wraps like the stored byte: 299 comes back as 43.
            ASSERT_EQ(b, BYTE(i));
            ASSERT_EQ(w, WORD(0x1234 + i));
            ASSERT_EQ(d, 0x89ABCDEFu - i);
            ASSERT_EQ(q, -1000000000000LL * i);
            ASSERT_EQ(x, i + 0.25);
            ASSERT_EQ(s.GetLength(), i % 40);
        }
        // The final DWORD leaves 4 bytes. 1 * 4 fits, 2 * 4 = 8 and 5 * 1 = 5 do not, and a count
        // of 0 does.
        EXPECT_NO_THROW(ar.CheckCount(1, 4));
        EXPECT_EQ(Cause([&] { ar.CheckCount(2, 4); }), CArchiveException::endOfFile);
        EXPECT_EQ(Cause([&] { ar.CheckCount(5, 1); }), CArchiveException::endOfFile);
        EXPECT_NO_THROW(ar.CheckCount(0, 4));
        DWORD last = 0;
        // Still reads the 7, so neither the passed nor the refused checks consumed anything.
        ar >> last;
        EXPECT_EQ(last, 7u);
        EXPECT_EQ(Cause([&] { ar >> last; }), CArchiveException::endOfFile);
    }
    // A storing archive reads nothing, whatever it holds.
    MemFile out;
    CArchive store(&out, CArchive::store);
    store << DWORD(1);
    DWORD d = 0;
    EXPECT_EQ(Cause([&] { store >> d; }), CArchiveException::writeOnly);
    store.Abort();
}

TEST(CArchive, StringLengthFormsRoundTrip)
{
    // Prefix sizes at each switch of form: one length byte up to 254; 0xFF and a WORD from 255 to
    // 0xFFFD; 0xFF, 0xFFFF and a DWORD from 0xFFFE on. 0xFFFE cannot be a WORD length because that
    // value marks UTF-16 text.
    struct Case {
        int length;
        size_t prefix;
    } cases[] = {{0, 1}, {254, 1}, {255, 3}, {0xFFFD, 3}, {0xFFFE, 7}, {70000, 7}};
    for (const Case& c : cases) {
        CString s(static_cast<char>('a' + c.length % 26), c.length);
        auto bytes = Store([&](CArchive& ar) { ar << s; });
        EXPECT_EQ(bytes.size(), c.prefix + static_cast<size_t>(c.length)) << c.length;
        Loader l(bytes);
        CString back;
        *l.ar >> back;
        EXPECT_EQ(back, s) << c.length;
    }
}

TEST(CArchive, WideStringsComeBackInTheAnsiCodePage)
{
    auto bytes = Store([](CArchive& ar) { ar.WriteWideString(u"页面一"); });
    // The marker is 0xFF and then the WORD 0xFFFE, low byte first. An ordinary length follows,
    // counted in UTF-16 units: 3 here, for 6 bytes of text.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 3);
    Loader l(bytes);
    CString back;
    *l.ar >> back;
    EXPECT_EQ(back, CString("页面一"));
}

// Each string read leaves the archive at the value after it, however long the string and
// wherever the buffer's refills fall; an empty one empties the target.
TEST(CArchive, WideAndEmptyStringsLeaveTheArchiveAtTheNextValue)
{
    std::u16string mixed;
    // Mixes characters of one and two bytes in GBK, so the byte length cannot be derived from the
    // 70000 units, which also need the longest length form.
    for (int i = 0; i < 70000; ++i) mixed += i % 3 ? u'页' : u'a';
    const std::u16string wides[] = {u"", u"一", std::u16string(5000, u'面'), mixed};
    auto bytes = Store([&](CArchive& ar) {
        for (const std::u16string& w : wides) {
            ar.WriteWideString(w);
            // A string read that stops too early or too late shows up as a wrong number here.
            ar << DWORD(0xC0FFEE);
            ar << CString();
            ar << DWORD(0xBEEF);
        }
    });
    Loader l(bytes);
    for (const std::u16string& w : wides) {
        CString back("前一个");
        *l.ar >> back;
        EXPECT_EQ(back, CString(text::Utf16ToGbk(w))) << w.size();
        DWORD sentinel = 0;
        *l.ar >> sentinel;
        EXPECT_EQ(sentinel, 0xC0FFEEu) << w.size();
        *l.ar >> back;
        EXPECT_TRUE(back.IsEmpty()) << w.size();
        *l.ar >> sentinel;
        EXPECT_EQ(sentinel, 0xBEEFu) << w.size();
    }
}

TEST(CArchive, ATruncatedWideStringIsTheEndOfTheFile)
{
    auto bytes = Store([](CArchive& ar) { ar.WriteWideString(u"页面一"); });
    // Leaves 5 of the 6 text bytes, so the last unit is cut in half.
    bytes.pop_back();
    Loader l(bytes);
    CString back("旧值");
    EXPECT_EQ(Cause([&] { *l.ar >> back; }), CArchiveException::endOfFile);
    // The target changes after the whole text has been read, so a failed read keeps the old value.
    EXPECT_EQ(back, CString("旧值"));
}

TEST(CArchive, CountsUseTheEscapeForLargeValues)
{
    auto bytes = Store([](CArchive& ar) {
        ar.WriteCount(5);
        ar.WriteCount(0xFFFF);
        ar.WriteCount(100000);
    });
    // 5 fits a WORD. 0xFFFF is itself the escape, so that count already takes the long form,
    // escape plus DWORD, as 100000 does.
    EXPECT_EQ(bytes.size(), 2u + 6u + 6u);
    Loader l(bytes);
    EXPECT_EQ(l.ar->ReadCount(), 5u);
    EXPECT_EQ(l.ar->ReadCount(), 0xFFFFu);
    EXPECT_EQ(l.ar->ReadCount(), 100000u);
}

TEST(CArchive, ObjectsShareOneMapWithBackReferences)
{
    CNode a, b;
    a.value = 1;
    b.value = 2;
    a.next = &b;
    b.next = &a;  // a reference back to an object already written
    auto bytes = Store([&](CArchive& ar) {
        // Writes b from inside a's Serialize, and b refers back to a. This ends because a enters
        // the map before its body is written.
        ar.WriteObject(&a);
        ar.WriteObject(nullptr);
        ar.WriteObject(&b);
    });
    // new class record, a, new-class index tag for b, b, back reference to a (index 2),
    // null, back reference to b (index 3)
    Loader l(bytes);
    auto* ra = static_cast<CNode*>(l.ar->ReadObject(RUNTIME_CLASS(CNode)));
    ASSERT_TRUE(ra);
    CNode* rb = ra->next;
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->next, ra);
    EXPECT_EQ(ra->schema, 7u);
    // b's record names its class by index instead of repeating the class record, yet it still gets
    // the stored schema.
    EXPECT_EQ(rb->schema, 7u);
    EXPECT_EQ(l.ar->ReadObject(RUNTIME_CLASS(CNode)), nullptr);
    // The same pointer, not a second object with equal values.
    EXPECT_EQ(l.ar->ReadObject(RUNTIME_CLASS(CNode)), rb);
    // The archive gives up the objects it made, and next owns nothing, so each is deleted once
    // here.
    delete ra;
    delete rb;
}

TEST(CArchive, BigTagsBeyondTheSmallIndexRange)
{
    // The class takes index 1, so these 32769 nodes take 2 to 0x8002. Indexes from 0x7FFF on no
    // longer fit the short tag and are written as 0x7FFF followed by a DWORD.
    std::vector<std::unique_ptr<CNode>> nodes(0x8001);
    for (auto& n : nodes) n = std::make_unique<CNode>();
    auto bytes = Store([&](CArchive& ar) {
        for (auto& n : nodes) ar.WriteObject(n.get());
        ar.WriteObject(nodes.back().get());
    });
    Loader l(bytes);
    std::vector<std::unique_ptr<CObject>> read;
    for (size_t i = 0; i < nodes.size(); ++i) read.emplace_back(l.ar->ReadObject(RUNTIME_CLASS(CNode)));
    // A back reference to index 0x8002. It is compared as a raw pointer, as storing it in read too
    // would delete the node twice.
    EXPECT_EQ(l.ar->ReadObject(RUNTIME_CLASS(CNode)), read.back().get());
}

TEST(CArchive, DamagedInputRaisesArchiveErrors)
{
    // 17 bytes: 11 for the class record with its name, 4 for value, 2 for the null next. Cutting 3
    // removes the null tag and one byte of value, so the load fails inside Serialize.
    auto node = Store([](CArchive& ar) {
        CNode n;
        ar.WriteObject(&n);
    });
    enum Read { kDword, kString, kObject };
    // Bytes by hand, low byte first. The long string claims 0x1000 characters and has one. Tag
    // 0xFFFF starts a new class: schema, name length, name. The top bit of a tag marks a class
    // index, so 0x8005 is class 5 and 0x0009 is object 9. In the big form 0x7FFF comes first and
    // the DWORD carries that bit: 0x80000010 is class 16. The COther record says schema 9 where
    // the class has 1.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        int cause;
        Read read = kObject;
        // Null puts no demand on the class, so the error comes from the record itself.
        const CRuntimeClass* requested = nullptr;
    } cases[] = {
        {"truncated value", {1, 2}, CArchiveException::endOfFile, kDword},
        {"string longer than the rest", {0xFF, 0x00, 0x10, 'a'}, CArchiveException::endOfFile, kString},
        {"unknown class", {0xFF, 0xFF, 1, 0, 3, 0, 'C', 'Z', 'Z'}, CArchiveException::badClass},
        {"class name too long", {0xFF, 0xFF, 1, 0, 0xFF, 0x7F}, CArchiveException::badClass},
        {"class index never read", {0x05, 0x80}, CArchiveException::badIndex},
        {"object index never read", {0x09, 0x00}, CArchiveException::badIndex},
        {"big class tag out of range", {0xFF, 0x7F, 0x10, 0, 0, 0x80}, CArchiveException::badIndex},
        {"schema mismatch of a fixed-schema class", {0xFF, 0xFF, 9, 0, 6, 0, 'C', 'O', 't', 'h', 'e', 'r'},
         CArchiveException::badSchema},
        {"truncated object body", std::vector<BYTE>(node.begin(), node.end() - 3), CArchiveException::endOfFile, kObject,
         RUNTIME_CLASS(CNode)},
    };
    for (const Case& c : cases) {
        Loader l(c.bytes);
        EXPECT_EQ(Cause([&] {
                      DWORD d;
                      CString s;
                      if (c.read == kDword) *l.ar >> d;
                      if (c.read == kString) *l.ar >> s;
                      // The delete frees the object should a damaged record load after all.
                      if (c.read == kObject) delete l.ar->ReadObject(c.requested);
                  }),
                  c.cause)
            << c.what;
    }
}

TEST(CArchive, OwnedRecordsRefuseBackReferencesAndWrongClasses)
{
    CNode a;
    a.next = &a;  // an object that names itself
    auto bytes = Store([&](CArchive& ar) { ar.WriteObject(&a); });
    Loader l(bytes);
    // The inner record is a back reference; ReadObject hands out the same pointer.
    auto* ra = static_cast<CNode*>(l.ar->ReadObject(RUNTIME_CLASS(CNode)));
    // The inner read ran while ra was still being loaded, so an object must be in the map before
    // its Serialize is called.
    EXPECT_EQ(ra->next, ra);
    delete ra;

    auto twice = Store([&](CArchive& ar) {
        CNode n;
        ar.WriteObject(&n);
        // The second record is just a tag naming the first.
        ar.WriteObject(&n);
    });
    Loader l2(twice);
    std::unique_ptr<CObject> first(l2.ar->ReadNewObject(RUNTIME_CLASS(CNode)));
    // The first pointer already has an owner; handing it out again as a new object would lead to a
    // double delete.
    EXPECT_EQ(Cause([&] { l2.ar->ReadNewObject(RUNTIME_CLASS(CNode)); }), CArchiveException::badIndex);

    Loader l3(twice);
    // The record is sound, but its CNode does not derive from the requested COther.
    EXPECT_EQ(Cause([&] { l3.ar->ReadObject(RUNTIME_CLASS(COther)); }), CArchiveException::badClass);
}

namespace other {
// A second class of the same name, as a program linking two families has.
class CNode : public CObject {
    DECLARE_SERIAL(CNode)
};
// The stored records carry schema 7, not 1; the versionable flag is what lets this class accept
// them.
IMPLEMENT_SERIAL(CNode, CObject, VERSIONABLE_SCHEMA | 1)
}  // namespace other

TEST(CArchive, ClassNamesResolveAmongTheRequestedFamily)
{
    auto bytes = Store([](CArchive& ar) {
        CNode n;
        ar.WriteObject(&n);
    });
    Loader mine(bytes);
    std::unique_ptr<CObject> a(mine.ar->ReadObject(RUNTIME_CLASS(CNode)));
    EXPECT_EQ(a->GetRuntimeClass(), RUNTIME_CLASS(CNode));
    Loader theirs(bytes);
    // The bytes say just "CNode" and fit both classes, so the requested class decides. The member
    // is named directly because RUNTIME_CLASS takes no qualified name.
    std::unique_ptr<CObject> b(theirs.ar->ReadObject(&other::CNode::classCNode));
    EXPECT_EQ(b->GetRuntimeClass(), &other::CNode::classCNode);
}

TEST(CArchive, SchemaIsHandedOutOnce)
{
    auto bytes = Store([](CArchive& ar) {
        CNode n;
        ar.WriteObject(&n);
    });
    Loader l(bytes);
    std::unique_ptr<CObject> n(l.ar->ReadObject(RUNTIME_CLASS(CNode)));
    // CNode::Serialize has already taken the 7, which leaves -1 for later calls.
    EXPECT_EQ(l.ar->GetObjectSchema(), static_cast<UINT>(-1));
}

}  // namespace test_platform_mfc_carchive
