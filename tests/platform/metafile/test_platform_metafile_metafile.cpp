// Metafile files: the kinds told apart, frames and natural sizes, and damaged files refused
// or played without harm.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/storage/memstream.h"
#include "platform/metafile/metafile.h"
#include "tests/platform/metafile/metafile_writer.h"

namespace test_platform_metafile_metafile {

using namespace mftest;

// Builds small WMF and EMF files in memory, damages some of them, and checks what the reader makes
// of each: kind, frame, natural size, handle count, or a refusal with a reason. Read hands the
// bytes to the reader, and PlaysOn then plays an accepted file onto a throwaway image. The tests
// split damage in two: a broken header or record size must refuse the file, while a record that
// lies about its contents inside a sound size must still be read and played. The last test reads
// through a stream instead of a byte array.
std::unique_ptr<metafile::Metafile> Read(const std::string& bytes, std::string* error = nullptr)
{
    return metafile::Metafile::FromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}

// Plays onto a small image; true when it got through.
bool PlaysOn(const metafile::Metafile& mf)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    metafile::Play(painter, mf, QRectF(0, 0, 20, 20));
    // The pixels are not looked at; a painter still active shows that Play came back without
    // ending the caller's painting.
    return painter.isActive();
}

TEST(Metafile, KindsFramesAndNaturalSizes)
{
    // Placeable: the bounds in units of the header's inch.
    auto wmf = Read(Wmf(0, 0, 1440, 720, 1440).Rec(META_SAVEDC, Words({})).Bytes());
    ASSERT_TRUE(wmf);
    EXPECT_EQ(wmf->GetKind(), metafile::Kind::Wmf);
    EXPECT_EQ(wmf->Frame(), QRectF(0, 0, 1440, 720));
    // 1440 units at 1440 to the inch are one inch, 96 pixels at 96 dpi; 720 units are half of
    // that.
    EXPECT_EQ(wmf->NaturalSize(), QSize(96, 48));
    EXPECT_EQ(wmf->HandleCount(), 8u);
    // Bounds given right to left are the same rectangle.
    EXPECT_EQ(Read(Wmf(100, 50, 0, 0).Bytes())->Frame(), QRectF(0, 0, 100, 50));

    // Plain: the first window, in pixels.
    auto plain = Read(Wmf(0, 0, 1, 1).Rec(META_SETWINDOWORG, {5, 10}).Rec(META_SETWINDOWEXT, {40, 30}).Plain());
    ASSERT_TRUE(plain);
    // WMF parameters run y before x, so {5, 10} is the origin (10, 5) and {40, 30} is 30 wide and
    // 40 high.
    EXPECT_EQ(plain->Frame(), QRectF(10, 5, 30, 40));
    EXPECT_EQ(plain->NaturalSize(), QSize(30, 40));
    // Plain without a window: what its records draw, less the window origin.
    auto drawn = Read(Wmf(0, 0, 1, 1).Rec(META_SETWINDOWORG, {5, 10}).Rec(META_RECTANGLE, {45, 70, 15, 20}).Plain());
    ASSERT_TRUE(drawn);
    // The rectangle's words are bottom 45, right 70, top 15, left 20. Less the origin (10, 5), its
    // corner (20, 15) becomes (10, 10), and its size stays 50 x 30.
    EXPECT_EQ(drawn->Frame(), QRectF(10, 10, 50, 30));
    EXPECT_EQ(drawn->NaturalSize(), QSize(50, 30));

    // EMF: the frame in reference pixels; natural size at 96 dpi.
    auto emf = Read(Emf(254, 127).Bytes());
    ASSERT_TRUE(emf);
    EXPECT_EQ(emf->GetKind(), metafile::Kind::Emf);
    EXPECT_EQ(emf->Frame(), QRectF(0, 0, 254, 127));
    // The writer's device has one pixel per millimetre, so 254 pixels are 254 mm, ten inches, or
    // 960 pixels at 96 dpi; 127 mm give 480.
    EXPECT_EQ(emf->NaturalSize(), QSize(960, 480));
}

TEST(Metafile, DamagedFilesAreRefusedWithAReason)
{
    // Offsets below count from a 22-byte placeable header and an 18-byte metafile header, which
    // put the first record's size at byte 40. The units per inch sit at bytes 14 and 15 of the
    // placeable header.
    const std::string good = Wmf(0, 0, 10, 10).Rec(META_RECTANGLE, {8, 8, 2, 2}).Bytes();
    std::string zeroSize = good, pastEnd = good, noUnits = good;
    zeroSize[22 + 18] = 0;  // the first record's size
    // 0x7F is 127 words, or 254 bytes, while the whole file has 60.
    pastEnd[22 + 18] = 0x7F;
    noUnits[14] = noUnits[15] = 0;
    std::string emfPastEnd = Emf(10, 10).Rec(EMR_RECTANGLE, Longs({0, 0, 5, 5})).Bytes();
    // An EMF record's size follows its 4-byte type, so it is at 88 + 4. The value 0x40 claims 64
    // bytes where only 44 are left.
    emfPastEnd[88 + 4] = 0x40;
    std::string emfTiny = Emf(10, 10).Rec(EMR_RECTANGLE, Longs({0, 0, 5, 5})).Bytes();
    // A record's type and size alone take 8 bytes, so a size of 4 would put the next record inside
    // this one.
    emfTiny[88 + 4] = 4;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a metafile", "hello, this is text and nothing more"},
        {"placeable header cut", good.substr(0, 20)},
        {"metafile header cut", good.substr(0, 30)},
        {"record of size 0", zeroSize},
        {"record past the end", pastEnd},
        {"record cut", good.substr(0, good.size() - 4)},
        {"no units", noUnits},
        {"empty frame", Wmf(5, 5, 5, 9).Bytes()},
        {"plain without window or drawing", Wmf(0, 0, 1, 1).Plain()},
        {"EMF record past the end", emfPastEnd},
        {"EMF record below its header", emfTiny},
        {"EMF header cut", emfTiny.substr(0, 60)},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Read(c.bytes, &error)) << c.what << " (" << c.bytes.size() << " bytes)";
        // Empty input only has to be refused; a reason is demanded from the first byte on.
        if (!c.bytes.empty()) {
            EXPECT_FALSE(error.empty()) << c.what;
        }
    }
}

TEST(Metafile, RecordsWhoseContentsLieAreSkipped)
{
    // Each record is within the file but claims more than it holds; the file plays.
    Wmf w(0, 0, 10, 10);
    w.Rec(META_POLYGON, {30000, 1, 1, 2, 2});
    w.Rec(META_POLYPOLYGON, {60000, 3, 3});
    w.Rec(META_TEXTOUT, {30000, 0x4141});
    // The bitmap header says it is 40 bytes long but stops after 12, and its width times height
    // does not fit in 32 bits.
    w.Rec(META_STRETCHDIB, Longs({0xCC0020}) + Words({0, 1, 1, 0, 0, 10, 10, 0, 0}) + Longs({40, 0x7FFFFFFF, 0x7FFFFFFF}));
    w.Rec(META_CREATEFONTINDIRECT, {12});
    // The writer declares 8 object slots, so 65535 names none of them, here or in the deletion
    // below.
    w.Rec(META_SELECTOBJECT, {65535});
    w.Rec(META_DELETEOBJECT, {65535});
    w.Rec(META_RESTOREDC, {-30000});
    auto wmf = Read(w.Bytes());
    ASSERT_TRUE(wmf);
    EXPECT_TRUE(PlaysOn(*wmf));

    Emf e(10, 10);
    // 0x40000000 points of 4 bytes each come to 2^32, which wraps to 0 in 32-bit arithmetic and
    // would pass a careless length check.
    e.Rec(EMR_POLYGON16, Longs({0, 0, 9, 9, 0x40000000, 0, 0}));
    e.Rec(EMR_POLYPOLYGON16, Longs({0, 0, 9, 9, 0x7FFFFFFF, 3, 3}));
    e.Rec(84, Longs({0, 0, 9, 9, 1, 0, 0, 0, 0, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0}));  // text past the record
    // The record is 80 bytes long, so the header offset 80 and the bits offset 120 both point
    // outside it.
    e.Rec(EMR_STRETCHDIBITS, Longs({0, 0, 9, 9, 0, 0, 0, 0, 1, 1, 80, 0x7FFFFFFF, 120, 4, 0, 0xCC0020, 10, 10}));
    e.Rec(EMR_EXTSELECTCLIPRGN, Longs({0x7FFFFFFF, 5}));
    e.Rec(EMR_SELECTOBJECT, Longs({0x7FFFFFFF}));
    e.Rec(EMR_SETWINDOWEXTEX, Longs({0, 0}));
    e.Rec(EMR_SETMAPMODE, Longs({8}));
    e.Rec(EMR_RECTANGLE, Longs({0, 0, 5, 5}));
    e.Rec(EMR_GDICOMMENT, Longs({4}) + "EMF+");
    auto emf = Read(e.Bytes());
    ASSERT_TRUE(emf);
    EXPECT_TRUE(PlaysOn(*emf));
}

TEST(Metafile, MutatedFilesNeverCrash)
{
    Wmf w(0, 0, 100, 100);
    SolidNoPen(w, 0x0000FF);
    w.Rec(META_POLYPOLYGON, {2, 3, 3, 0, 0, 50, 0, 0, 50, 60, 60, 90, 60, 60, 90});
    w.Rec(META_STRETCHDIB, Longs({0xCC0020}) + Words({0, 1, 2, 0, 0, 20, 20, 10, 10}) + PackedDib(2, 1, {0xFF0000, 0x00FF00}));
    w.Rec(META_TEXTOUT, Words({2}) + "AB" + Words({10, 10}));
    Emf e(100, 100);
    SolidNoPen(e, 0x00FF00);
    e.Rec(EMR_POLYPOLYGON16, Longs({0, 0, 0, 0, 1, 3, 3}) + Words({0, 0, 50, 0, 0, 50}));
    e.Rec(EMR_EXTSELECTCLIPRGN, Longs({48, 1, 32, 1, 1, 16, 0, 0, 50, 50, 0, 0, 50, 50}));
    const std::string seeds[] = {w.Bytes(), e.Bytes()};
    // The fixed start value makes each run damage the same bytes, so a failure can be repeated.
    uint32_t rnd = 12345;
    // The comma steps the generator first and then yields its bits 16 to 30, a number from 0 to
    // 32767.
    auto next = [&]() { return rnd = rnd * 214013u + 2531011u, (rnd >> 16) & 0x7FFF; };
    for (const std::string& seed : seeds) {
        for (int i = 0; i < 400; ++i) {
            std::string bytes = seed;
            for (int k = 0; k < 4; ++k) bytes[next() % bytes.size()] = static_cast<char>(next());
            // About one file in four is also cut, at a length from 0 to one byte short of the
            // whole.
            if (next() % 4 == 0) bytes.resize(next() % bytes.size());
            auto mf = Read(bytes);
            if (mf) {
                EXPECT_TRUE(PlaysOn(*mf));
            }
        }
    }
}

TEST(Metafile, StreamsAreReadFromTheirStart)
{
    const std::string bytes = Emf(10, 10).Bytes();
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    ASSERT_TRUE(stream);
    LARGE_INTEGER at{};
    // Reading on from byte 30 would begin inside the 88-byte header, so the file is accepted only
    // if the reader goes back to the start.
    at.QuadPart = 30;
    stream->Seek(at, STREAM_SEEK_SET, nullptr);
    auto mf = metafile::Metafile::FromStream(stream);
    // The stream goes before the metafile is used, so the metafile must not depend on it.
    stream->Release();
    ASSERT_TRUE(mf);
    EXPECT_EQ(mf->Frame(), QRectF(0, 0, 10, 10));
    std::string error;
    EXPECT_FALSE(metafile::Metafile::FromStream(nullptr, &error));
    IStream* junk = SHCreateMemStream(reinterpret_cast<const BYTE*>("junk"), 4);
    EXPECT_FALSE(metafile::Metafile::FromStream(junk, &error));
    junk->Release();
}

}  // namespace test_platform_metafile_metafile
