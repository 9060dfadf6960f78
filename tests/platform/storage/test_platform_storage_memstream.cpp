// Memory streams behave as the platform's: growable, seekable, clones share the bytes.
#include "platform/storage/memstream.h"
#include "storage_test_util.h"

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

}  // namespace test_platform_storage_memstream
