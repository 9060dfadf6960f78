// The Flash movies of one page share one movie's script budget in each frame of the
// control's frame loop: forty movies whose scripts never end spend together what one
// spends, and one movie alone keeps its whole budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/flash/ZVDFlash.h"
#include "platform/flash/avm_vm.h"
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

class FlashShareTest : public pagestest::PagesTest {
protected:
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
        Open(c, dir.WriteWork("w" + std::to_string(movies) + ".xzv",
                              pagestest::WorkXml({{"页", pagestest::SolidBackground(255, 255, 255), objects}}, "",
                                                 " ScreenWidth=\"400\" ScreenHeight=\"300\"")));
        // The loop runs in every other frame of the movies; a run may spend a run's budget.
        long most = 0;
        for (int frame = 0; frame < 6; ++frame) {
            Step();
            const long spent = c->GetFlashFrameShare()->Spent();
            EXPECT_LE(spent, flash::avm::kStepBudget) << frame;
            most = std::max(most, spent);
        }
        EXPECT_GE(most, flash::avm::kInstructionBudget);
    }
}

}  // namespace test_objects_general_flash_share
