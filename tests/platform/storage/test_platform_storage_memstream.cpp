// Memory streams behave as the platform's: growable, seekable, clones share the bytes.
#include "platform/storage/memstream.h"
#include "storage_test_util.h"

#include <cstring>
#include <memory>
#include <vector>

namespace test_platform_storage_memstream {

using namespace stgtest;

TEST(MemStreamTest, ReadWriteSeekAndGrow)
{
    Ptr<IStream> s(SHCreateMemStream(reinterpret_cast<const BYTE*>("abcdef"), 6));
    ASSERT_TRUE(s);
    char buf[16] = {};
    ULONG n = 0;
    ASSERT_EQ(S_OK, s->Read(buf, 4, &n));
    EXPECT_EQ(4u, n);
    EXPECT_EQ(0, memcmp(buf, "abcd", 4));
    ASSERT_EQ(S_OK, s->Read(buf, 16, &n));
    EXPECT_EQ(2u, n);
    ASSERT_EQ(S_OK, s->Read(buf, 16, &n));  // at the end: S_OK, nothing
    EXPECT_EQ(0u, n);

    LARGE_INTEGER move;
    ULARGE_INTEGER pos;
    move.QuadPart = 2;
    ASSERT_EQ(S_OK, s->Seek(move, STREAM_SEEK_END, &pos));
    EXPECT_EQ(8u, pos.QuadPart);
    ASSERT_EQ(S_OK, s->Write("Z", 1, &n));  // past the end: the gap reads as zeros
    move.QuadPart = -10;
    EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(move, STREAM_SEEK_END, &pos));
    move.QuadPart = 0;
    ASSERT_EQ(S_OK, s->Seek(move, STREAM_SEEK_SET, &pos));
    ASSERT_EQ(S_OK, s->Read(buf, 16, &n));
    ASSERT_EQ(9u, n);
    EXPECT_EQ(0, memcmp(buf, "abcdef\0\0Z", 9));

    ULARGE_INTEGER size;
    size.QuadPart = 3;
    ASSERT_EQ(S_OK, s->SetSize(size));
    STATSTG st;
    ASSERT_EQ(S_OK, s->Stat(&st, STATFLAG_NONAME));
    EXPECT_EQ(3u, st.cbSize.QuadPart);
    EXPECT_EQ(STGTY_STREAM, st.type);
    EXPECT_EQ(nullptr, st.pwcsName);
    ULARGE_INTEGER off{}, len{};
    EXPECT_EQ(STG_E_INVALIDFUNCTION, s->LockRegion(off, len, LOCK_WRITE));
    EXPECT_EQ(S_OK, s->Commit(STGC_DEFAULT));
}

TEST(MemStreamTest, ClonesShareBytesNotPosition)
{
    Ptr<IStream> s;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &s));
    ULONG n = 0;
    ASSERT_EQ(S_OK, s->Write("0123456789", 10, &n));
    Ptr<IStream> c;
    ASSERT_EQ(S_OK, s->Clone(&c));
    LARGE_INTEGER move;
    ULARGE_INTEGER pos;
    move.QuadPart = 0;
    ASSERT_EQ(S_OK, c->Seek(move, STREAM_SEEK_CUR, &pos));
    EXPECT_EQ(10u, pos.QuadPart);
    ASSERT_EQ(S_OK, c->Seek(move, STREAM_SEEK_SET, &pos));
    ASSERT_EQ(S_OK, c->Write("AB", 2, &n));
    s.reset();  // the bytes live on with the clone
    char buf[10];
    ASSERT_EQ(S_OK, c->Read(buf, 3, &n));
    ASSERT_EQ(S_OK, c->Seek(move, STREAM_SEEK_SET, &pos));
    ASSERT_EQ(S_OK, c->Read(buf, 10, &n));
    EXPECT_EQ(0, memcmp(buf, "AB23456789", 10));

    // CopyTo into another memory stream, limited by the count.
    Ptr<IStream> d(SHCreateMemStream(nullptr, 0));
    ASSERT_EQ(S_OK, c->Seek(move, STREAM_SEEK_SET, &pos));
    ULARGE_INTEGER cb, read, written;
    cb.QuadPart = 4;
    ASSERT_EQ(S_OK, c->CopyTo(d.get(), cb, &read, &written));
    EXPECT_EQ(4u, read.QuadPart);
    EXPECT_EQ(4u, written.QuadPart);
    STATSTG st;
    ASSERT_EQ(S_OK, d->Stat(&st, STATFLAG_NONAME));
    EXPECT_EQ(4u, st.cbSize.QuadPart);

    void* unk = nullptr;
    ASSERT_EQ(S_OK, d->QueryInterface(IID_ISequentialStream, &unk));
    static_cast<IUnknown*>(unk)->Release();
    EXPECT_EQ(E_NOINTERFACE, d->QueryInterface(IID_IStorage, &unk));
    EXPECT_EQ(nullptr, unk);
    HGLOBAL some = reinterpret_cast<HGLOBAL>(0x1000);
    Ptr<IStream> e;
    EXPECT_EQ(E_INVALIDARG, CreateStreamOnHGlobal(some, FALSE, &e));
}

// A stream on bytes taken over keeps what they keep until its last clone goes, and hands
// both out whole, without a copy, only when no clone shares them.
TEST(MemStreamTest, BytesTakenOverKeepTheirShareAndComeOutWithIt)
{
    auto given = std::make_shared<int>(0);
    std::weak_ptr<int> share = given;
    std::vector<BYTE> bytes{'a', 'b', 'c'};
    const BYTE* block = bytes.data();
    Ptr<IStream> s(CreateMemStreamOnBytes(std::move(bytes), std::move(given)));
    ASSERT_TRUE(s.get());
    char buf[3];
    ULONG n = 0;
    ASSERT_EQ(S_OK, s->Read(buf, 3, &n));
    EXPECT_EQ(0, memcmp(buf, "abc", 3));

    std::vector<BYTE> out;
    std::shared_ptr<void> kept;
    {
        Ptr<IStream> c;
        ASSERT_EQ(S_OK, s->Clone(&c));
        EXPECT_FALSE(TakeMemStreamBytes(s.get(), &out, &kept));  // the clone reads them too
        EXPECT_FALSE(share.expired());
    }
    ASSERT_TRUE(TakeMemStreamBytes(s.get(), &out, &kept));
    EXPECT_EQ(block, out.data());
    EXPECT_EQ(3u, out.size());
    s.reset();
    EXPECT_FALSE(share.expired());  // it went with the bytes
    kept.reset();
    EXPECT_TRUE(share.expired());

    EXPECT_FALSE(TakeMemStreamBytes(nullptr, &out, &kept));
    std::shared_ptr<int> gone = std::make_shared<int>(1);
    share = gone;
    {
        Ptr<IStream> u(CreateMemStreamOnBytes(std::vector<BYTE>(4, 0), std::move(gone)));
        EXPECT_FALSE(share.expired());
    }
    EXPECT_TRUE(share.expired());  // with the last stream
}

}  // namespace test_platform_storage_memstream
