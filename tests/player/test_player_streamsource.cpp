// Pictures from COM streams: the stream source's lazy loading in 4096-byte portions, its
// seek rule (origin 2 counts back from the end), the end-of-data error, the references it
// holds, and MakeBmpFromStream with the metafile name rule and the kit's errors.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/com/comerror.h"
#include "platform/picture/planydec.h"
#include "platform/picture/plexcept.h"
#include "player/PLStreamSource.h"
#include "player/PicDecoder.h"

namespace test_player_streamsource {

// A stream over bytes that counts its references and logs the reads it serves. It can
// claim a larger size than it delivers.
class FakeStream : public IStream {
public:
    // A claimedSize of 0 means the real length. The size is read from data_, not from the
    // moved-from parameter, so data_ has to stay declared before size_.
    explicit FakeStream(std::vector<BYTE> data, DWORD claimedSize = 0)
        : data_(std::move(data)), size_(claimedSize ? claimedSize : static_cast<DWORD>(data_.size()))
    {
    }
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counters never delete anything: the tests keep these streams on the stack, and refs
    // starts at 1 for the test's own reference. A balanced user brings it back to 1.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        // Logs the size asked for, not the size delivered, so a request that runs past the data
        // still appears in full.
        reads.push_back(cb);
        // Seek accepts positions beyond the data; without this check the unsigned subtraction
        // would wrap to a huge count.
        const size_t left = pos_ < data_.size() ? data_.size() - pos_ : 0;
        const ULONG n = cb < left ? cb : static_cast<ULONG>(left);
        std::memcpy(pv, data_.data() + pos_, n);
        pos_ += n;
        if (pcbRead) *pcbRead = n;
        // A short or empty read still succeeds, so the caller learns of the end only from pcbRead.
        return S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override
    {
        // Only absolute moves work, so a caller has to work out relative and from-the-end
        // positions itself.
        if (origin != STREAM_SEEK_SET) return E_NOTIMPL;
        pos_ = static_cast<size_t>(move.QuadPart);
        if (newPos) newPos->QuadPart = pos_;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG* stat, DWORD flags) override
    {
        std::memset(stat, 0, sizeof *stat);
        stat->type = STGTY_STREAM;
        // Reports the claimed size, which is how a stream can promise more than Read will give.
        stat->cbSize.QuadPart = size_;
        return flags == STATFLAG_NONAME ? S_OK : E_INVALIDARG;
    }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

    ULONG refs = 1;
    std::vector<ULONG> reads;

private:
    std::vector<BYTE> data_;
    DWORD size_;
    size_t pos_ = 0;
};

// i * 7 alone repeats every 256 bytes; adding i / 256 shifts each block by one, so data displaced
// by a whole block or portion is noticed. Byte 0 is 0, byte 256 is 1 and byte 4096 is 16.
std::vector<BYTE> Counting(size_t n)
{
    std::vector<BYTE> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<BYTE>(i * 7 + i / 256);
    return data;
}

// A 2 by 1 grey map.
std::vector<BYTE> Pgm() { return {'P', '5', ' ', '2', ' ', '1', ' ', '2', '5', '5', '\n', 10, 200}; }

class Progress : public PLIProgressNotification {
public:
    void OnProgress(double part) override { parts.push_back(part); }
    std::vector<double> parts;
};

TEST(PLStreamSource, ShortStreamIsLoadedWholeByOpen)
{
    FakeStream stream(Counting(1000));
    {
        PLStreamSource source;
        ASSERT_EQ(source.Open(&stream, nullptr), 0);
        // One reference is the test's, the other is held by the source until its destructor runs
        // at the end of this block.
        EXPECT_EQ(stream.refs, 2u);
        EXPECT_EQ(source.GetFileSize(), 1000);
        EXPECT_STREQ(source.GetName(), "IStream");
        // The first load is capped at the stream's size: 1000 bytes are requested, not a full
        // 4096.
        ASSERT_EQ(stream.reads, std::vector<ULONG>{1000});
        const BYTE* p = source.ReadNBytes(1000);
        EXPECT_EQ(p[999], Counting(1000)[999]);
        EXPECT_EQ(stream.reads.size(), 1u);
    }
    EXPECT_EQ(stream.refs, 1u);
}

TEST(PLStreamSource, LoadsLazilyAndMeetsRequestsBeyondOnePortion)
{
    const std::vector<BYTE> data = Counting(20000);
    FakeStream stream(data);
    PLStreamSource source;
    ASSERT_EQ(source.Open(&stream, "pic.png"), 0);
    EXPECT_EQ(stream.reads, std::vector<ULONG>{4096});
    // Reading inside what is loaded reads nothing more.
    EXPECT_EQ(std::memcmp(source.ReadNBytes(4000), data.data(), 4000), 0);
    EXPECT_EQ(stream.reads.size(), 1u);
    // Reading past it loads n bytes behind what was loaded.
    EXPECT_EQ(std::memcmp(source.ReadNBytes(200), data.data() + 4000, 200), 0);
    // 96 loaded bytes were still ahead (4096 - 4000), yet the whole 200 is requested and not just
    // the missing 104. That puts the loaded end at 4296.
    EXPECT_EQ(stream.reads.back(), 200u);
    // A buffer pointer with more ahead than one portion gets all of it.
    const BYTE* p = source.GetBufferPtr(9000);
    EXPECT_EQ(std::memcmp(p, data.data() + 4200, 9000), 0);
    // GetBufferPtr only looks ahead: the position stays at 4200, so the next read starts with the
    // same bytes.
    EXPECT_EQ(source.GetCurPos(), 4200);
    // Everything else in one read.
    EXPECT_EQ(std::memcmp(source.ReadEverything(), data.data() + 4200, 20000 - 4200), 0);
    // Past the end: the kit's end-of-data error, and the position stays.
    source.Seek(-10, 2);  // origin 2 counts back: 20000 - (-10) is clamped to the size
    EXPECT_EQ(source.GetCurPos(), 20000);
    try {
        source.ReadNBytes(1);
        FAIL();
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.GetCode(), PL_ERREND_OF_FILE);
    }
}

TEST(PLStreamSource, SeekOriginsAndLimits)
{
    const std::vector<BYTE> data = Counting(10000);
    FakeStream stream(data);
    PLStreamSource source;
    ASSERT_EQ(source.Open(&stream, "x"), 0);
    // The order of the rows matters, as each starts where the one before ended. Origin 1 gives 100
    // + 50 = 150, then 150 - 200 is clamped to 0. The unknown origins 7 and 3 leave the position
    // at 0 and 9000.
    struct Row {
        int offset, origin, expected;
    } rows[] = {
        {100, 0, 100},    {50, 1, 150},       {-200, 1, 0},    {10, 2, 9990},
        {0, 2, 10000},    {20000, 0, 10000},  {-5, 0, 0},      {5000, 7, 0},
        {9000, 0, 9000},  {77, 3, 9000},      {9000, 2, 1000}, {-20000, 2, 10000},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(source.Seek(row.offset, row.origin), row.expected) << row.offset << " " << row.origin;
        EXPECT_EQ(source.GetCurPos(), row.expected);
        // At 10000 no byte is left, and reading one would throw.
        if (row.expected < 10000) {
            EXPECT_EQ(*source.ReadNBytes(1), data[static_cast<size_t>(row.expected)]);
        }
        // Takes back the one-byte read above, so the next row starts exactly at this row's
        // expected position.
        source.Seek(row.expected, 0);
    }
}

TEST(PLStreamSource, ReportsProgressEveryKilobyte)
{
    FakeStream stream(Counting(5000));
    Progress progress;
    PLStreamSource source(&progress);
    ASSERT_EQ(source.Open(&stream, "x"), 0);
    for (int i = 0; i < 10; ++i) source.ReadNBytes(500);
    // Reads of 500 first pass 1024, 2048, 3072 and 4096 at positions 1500, 2500, 3500 and 4500,
    // which makes four reports from ten reads.
    ASSERT_EQ(progress.parts.size(), 4u);
    EXPECT_DOUBLE_EQ(progress.parts[0], 1500.0 / 5000);
    EXPECT_DOUBLE_EQ(progress.parts[3], 4500.0 / 5000);
}

TEST(PLStreamSource, MissingStreamRaisesThePointerError)
{
    PLStreamSource source;
    try {
        source.Open(nullptr, "x");
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}

TEST(PLStreamSource, StreamThatDeliversLessThanItsSizeEndsTheData)
{
    // Open trusts the claimed 6000 bytes; the shortage shows only when a read needs bytes that
    // never came.
    FakeStream stream(Counting(100), 6000);
    PLStreamSource source;
    ASSERT_EQ(source.Open(&stream, "x"), 0);
    EXPECT_NO_THROW(source.ReadNBytes(100));
    EXPECT_THROW(source.ReadNBytes(1), PLTextException);
    EXPECT_THROW(source.ReadEverything(), PLTextException);
}

TEST(MakeBmpFromStream, DecodesAndLeavesTheCallersReference)
{
    FakeStream stream(Pgm());
    PLDIBSection bmp;
    // The name has no extension, so the picture type has to come from the bytes. The grey values
    // 10 and 200 become 0x0A and 0xC8 in all three colour channels, with alpha 0xFF.
    GetPicDecoder().MakeBmpFromStream(&stream, "C:\\works\\grey", &bmp, 32, nullptr);
    EXPECT_EQ(stream.refs, 1u);
    ASSERT_EQ(bmp.GetWidth(), 2);
    EXPECT_EQ(bmp.GetPixel(0, 0), 0xFF0A0A0Au);
    EXPECT_EQ(bmp.GetPixel(1, 0), 0xFFC8C8C8u);
    EXPECT_EQ(GetPicDecoder().GetDataSource(), nullptr);  // closed: the source is gone
}

TEST(MakeBmpFromStream, ErrorsReachTheCallerAfterTheDecoderIsClosed)
{
    // The metafile rows carry a valid grey map, which shows that the extension decides before the
    // content does, in either case of letters. The last row promises 9 by 9 pixels but holds a
    // single byte of them.
    struct Row {
        std::vector<BYTE> data;
        const char* name;
        int code;
    } rows[] = {
        {{}, "empty", PL_ERRUNKNOWN_FILE_TYPE},
        {Pgm(), "图片\\picture.WMF", PL_ERRFORMAT_NOT_COMPILED},
        {Pgm(), "a.emf", PL_ERRFORMAT_NOT_COMPILED},
        {{'P', '5', ' ', '9', ' ', '9', ' ', '2', '5', '5', '\n', 1}, "cut.pgm", PL_ERREND_OF_FILE},
    };
    // The metafile rows ask for a decoder that is not installed, whatever the program links.
    PLAnyPicDecoder::SetMetafileDecoderFactory(nullptr);
    for (const Row& row : rows) {
        FakeStream stream(row.data);
        // The bitmap gets content first, so the IsEmpty check below proves that a failed call
        // clears it.
        PLDIBSection bmp;
        bmp.Create(3, 3);
        try {
            GetPicDecoder().MakeBmpFromStream(&stream, row.name, &bmp, 32, nullptr);
            // Unlike FAIL, this does not leave the test, so the checks after the catch and the
            // remaining rows still run.
            ADD_FAILURE() << row.name;
        } catch (const PLTextException& e) {
            EXPECT_EQ(e.GetCode(), row.code) << row.name;
        }
        EXPECT_EQ(stream.refs, 1u) << row.name;
        EXPECT_TRUE(bmp.IsEmpty()) << row.name;
        EXPECT_EQ(GetPicDecoder().GetDataSource(), nullptr) << row.name;
    }
    // The decoder works again afterwards.
    FakeStream stream(Pgm());
    // GetPicDecoder is used again after the failures, this time with a null name, which is
    // accepted when the bytes identify the picture.
    PLDIBSection bmp;
    GetPicDecoder().MakeBmpFromStream(&stream, nullptr, &bmp, 32, nullptr);
    EXPECT_EQ(bmp.GetWidth(), 2);
}

}  // namespace test_player_streamsource
