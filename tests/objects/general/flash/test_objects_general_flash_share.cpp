// The Flash movies of one page spend one share a frame with the page's other scripts:
// forty movies whose scripts never end spend together about what one spends, one movie
// alone may spend the whole share, a run stopped by it is told with the object's name, and
// the stopped block does not run again when its frame comes back; reading the movies is
// paid from it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/flash/ZVDFlash.h"
#include "platform/flash/avm_vm.h"
#include "platform/text/codepage.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/player/pages_fixture.h"

namespace test_objects_general_flash_share {

// Two frames: the first runs a loop that never ends, the second goes back to it.
std::string Busy()
{
    swftest::Movie m;
    m.version = 8;
    m.width = 40 * 20, m.height = 30 * 20, m.rate = 30;
    m.DoAction({swftest::ActionAssembler::Assemble("busy:\njump busy\n", false)});
    m.ShowFrame();
    m.DoAction({swftest::ActionAssembler::Assemble("gotoframe 0\nplay\n", false)});
    m.ShowFrame();
    const std::vector<uint8_t> bytes = m.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// An action block of that many bytes that stops at once: the rest never runs.
std::vector<uint8_t> Block(size_t size)
{
    std::vector<uint8_t> block{0x07, 0x00};
    block.resize(size, 0x5A);
    return block;
}

// A movie of one frame whose actions are the block.
swftest::Movie BlockMovie(const std::vector<uint8_t>& block)
{
    swftest::Movie m;
    m.version = 8;
    m.width = 40 * 20, m.height = 30 * 20;
    m.Tag(12, block);
    m.ShowFrame();
    return m;
}

class FlashShareTest : public pagestest::PagesTest {
protected:
    // A work of one page that shows the folder's 大.swf, opened in the control.
    void OpenMoviePage(pagestest::PagesCtrl* c, pagestest::TempFolder& dir)
    {
        Open(c, text::Utf8ToGbk(dir.WriteWork(
                    u8"作品.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(255, 255, 255),
                                                      "<ZaventaObj Stamp=\"Zaventa.Flash\" name=\"动画\"><Location "
                                                      "Left=\"0\" Top=\"0\" Right=\"40\" Bottom=\"30\"/><MaterialSource>"
                                                      "<ELEMENT0>.\\大.swf</ELEMENT0></MaterialSource></ZaventaObj>"}},
                                                    "", " ScreenWidth=\"400\" ScreenHeight=\"300\""))));
    }
    void SetUp() override
    {
        PagesTest::SetUp();
        ASSERT_EQ(ZVDRegisterFlashTypes(), 1);
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.Flash", nullptr);
    }
};

TEST_F(FlashShareTest, APagesMoviesShareOneBudgetAFrame)
{
    constexpr long long kShare = 3000000;
    pagestest::TempFolder dir;
    dir.WriteBytes(u8"忙.swf", Busy());
    for (const int movies : {1, 40}) {
        SCOPED_TRACE(movies);
        std::string objects;
        for (int i = 0; i < movies; ++i) {
            const int x = (i % 8) * 50, y = (i / 8) * 40;
            objects += "<ZaventaObj Stamp=\"Zaventa.Flash\" name=\"动画" + std::to_string(i) + "\"><Location Left=\"" +
                       std::to_string(x) + "\" Top=\"" + std::to_string(y) + "\" Right=\"" + std::to_string(x + 40) +
                       "\" Bottom=\"" + std::to_string(y + 30) +
                       "\"/><MaterialSource><ELEMENT0>.\\忙.swf</ELEMENT0></MaterialSource></ZaventaObj>";
        }
        pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 400, 300});
        c->GetFrameShare()->SetWhole(kShare);
        testing::internal::CaptureStderr();
        Open(c, text::Utf8ToGbk(dir.WriteWork(
                    u8"作品" + std::to_string(movies) + ".xzv",
                    pagestest::WorkXml({{"页", pagestest::SolidBackground(255, 255, 255), objects}}, "",
                                       " ScreenWidth=\"400\" ScreenHeight=\"300\""))));
        // The loop comes back in every other frame of each movie; a run that starts with
        // anything left may spend the whole share, and the movies that find none wait.
        constexpr int kFrames = 12;
        long long most = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            Step();
            const long long spent = c->GetFrameShare()->Spent();
            EXPECT_LE(spent, 2 * kShare) << frame;
            most = std::max(most, spent);
        }
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_GE(most, kShare - flash::avm::kShareUnitsPerStep);
        // Each line names the movie's object; a frame stops one movie at most, and the
        // movie owes for it.
        int stops = 0;
        for (size_t at = 0; (at = told.find("script stopped", at)) != std::string::npos; ++at) ++stops;
        EXPECT_GE(stops, 1) << told;
        EXPECT_LE(stops, movies == 1 ? 1 : kFrames) << told;
        const std::string line = u8"\", Flash: the actions of _level0: script stopped: the script ran too long\n";
        EXPECT_NE(told.find(movies == 1 ? u8"object \"动画0" + line : line), std::string::npos) << told;
        EXPECT_EQ(told.find(u8"object \"动画"), told.find("object")) << told;
    }
}

// Reading a page's movies is the frame's work as their scripts' is: what they read leaves
// the share of the frame they are read in.
TEST_F(FlashShareTest, ReadingAPagesMoviesSpendsTheFramesShare)
{
    swftest::Movie m;
    m.version = 8;
    m.width = 40 * 20, m.height = 30 * 20;
    std::vector<uint8_t> pops(1u << 20, 0x17);
    pops.push_back(0x07);  // stop
    pops.push_back(0);
    m.Tag(12, pops);
    m.ShowFrame();
    const std::vector<uint8_t> bytes = m.Bytes('C');
    pagestest::TempFolder dir;
    dir.WriteBytes(u8"大块.swf", std::string(bytes.begin(), bytes.end()));
    std::string objects;
    for (int i = 0; i < 3; ++i)
        objects += "<ZaventaObj Stamp=\"Zaventa.Flash\" name=\"动画" + std::to_string(i) + "\"><Location Left=\"" +
                   std::to_string(i * 50) + "\" Top=\"0\" Right=\"" + std::to_string(i * 50 + 40) +
                   "\" Bottom=\"30\"/><MaterialSource><ELEMENT0>.\\大块.swf</ELEMENT0></MaterialSource></ZaventaObj>";
    pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 400, 300});
    Open(c, text::Utf8ToGbk(dir.WriteWork(u8"作品.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(255, 255, 255), objects}},
                                                                          "", " ScreenWidth=\"400\" ScreenHeight=\"300\""))));
    // The movies are read in the page's first frame, their actions run in the next.
    Step();
    EXPECT_GE(c->GetFrameShare()->Spent(), 3LL << 20);
}

// The frame a page opens in reads a first slice of each movie, however much of the share is
// left: the rest of a movie that fits in a share is read in the frame after, not on top of
// making the page.
TEST_F(FlashShareTest, ThePagesFirstFrameReadsAFirstSliceOfAMovie)
{
    const std::vector<uint8_t> block = Block(30u << 20);
    const std::vector<uint8_t> bytes = BlockMovie(block).Bytes('C');
    pagestest::TempFolder dir;
    dir.WriteBytes(u8"大.swf", std::string(bytes.begin(), bytes.end()));
    pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 400, 300});
    OpenMoviePage(c, dir);
    long long first = -1, rest = 0;
    int later = 0;
    for (int frame = 0; frame < 10; ++frame) {
        Step();
        const long long spent = c->GetFrameShare()->Spent();
        if (first < 0) {
            first = spent;
            continue;
        }
        rest += spent;
        later += spent > 0;
    }
    EXPECT_GT(first, 0);
    EXPECT_LE(first, 20LL << 20);
    EXPECT_EQ(later, 1);  // the movie's first tick reads the rest
    EXPECT_GE(first + rest, 2 * static_cast<long long>(block.size()));  // made, then parsed
}

// A movie that takes more reading than a frame's share is read a share a frame (a slice
// past it at most, and its parsing in the frame it is whole), until all of it is read; one
// whose data turns out damaged on the way is told in a line naming its object.
TEST_F(FlashShareTest, ALargeMovieIsReadOverFrames)
{
    // More than the slice a movie may read as it is put, whatever is left.
    constexpr long long kShare = 20000000;
    const std::vector<uint8_t> block = Block(40u << 20);
    const swftest::Movie m = BlockMovie(block);
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        std::vector<uint8_t> bytes = m.Bytes('C');
        if (damaged) bytes.back() ^= 0xFF;  // the stream's check, read last
        pagestest::TempFolder dir;
        dir.WriteBytes(u8"大.swf", std::string(bytes.begin(), bytes.end()));
        pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 400, 300});
        c->GetFrameShare()->SetWhole(kShare);
        testing::internal::CaptureStderr();
        OpenMoviePage(c, dir);
        long long read = 0;
        int reading = 0, over = 0;
        for (int frame = 0; frame < 20; ++frame) {
            Step();
            const long long spent = c->GetFrameShare()->Spent();
            read += spent;
            reading += spent > 0;
            over += spent > kShare + (2 << 20);
        }
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_GE(reading, damaged ? 2 : 3);
        EXPECT_LE(over, 1);
        if (damaged) {
            EXPECT_LT(read, 2 * static_cast<long long>(block.size()));  // never parsed
            EXPECT_NE(told.find(u8"object \"动画\", Flash: the movie could not be read: bad zlib data\n"),
                      std::string::npos)
                << told;
        } else {
            EXPECT_GE(read, 2 * static_cast<long long>(block.size()));  // made, then parsed
            EXPECT_EQ(told.find("could not be read"), std::string::npos) << told;
        }
    }
}

}  // namespace test_objects_general_flash_share
