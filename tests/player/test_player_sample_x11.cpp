// The sample work's Flash page under a real X server (Xvfb, started by the test), driven
// by pointer events the server itself makes (XTest): clicks on the movie's button count
// (on the screen too), and its square follows the pointer while the button is held.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QPoint>
#include <QWidget>

#include <functional>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/widget.h"
#include "tests/converter/x_server.h"
#include "tests/player/pages_fixture.h"

namespace test_player_sample_x11 {

using pagestest::Near;
using pagestest::PagesCtrl;

// Xvfb on a free display for the whole program; the window system of Qt is that server.
class XServer : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string display = xserver::Start();
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        pagestest::App();
        ASSERT_FALSE(zvui::IsHeadless());
    }
    void TearDown() override { xserver::Stop(); }
};
::testing::Environment* const g_x = ::testing::AddGlobalTestEnvironment(new XServer);

class SampleX11Test : public pagestest::PagesTest {
protected:
    // Frames until done() holds; the X server answers in its own time, so this gives up
    // only after about ten seconds.
    bool StepUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 1000; ++i) {
            zvui::PumpMessages();
            Step();
            if (done()) return true;
            usleep(10000);
        }
        return false;
    }
    QPoint OnScreen(int x, int y) { return zvui::GetWindowWidget(hwnd_)->mapToGlobal(QPoint(x, y)); }

    HWND hwnd_ = nullptr;
};

// The movie with scripts at (410, 100), unscaled: its button at (20, 15) and 120 x 40, a
// dot for each click at (16 n + 4, 70), the square to drag around (60, 215).
TEST_F(SampleX11Test, PointerClicksCountAndDragTheSquare)
{
    PagesCtrl* c = NewControl();
    Open(c, pagestest::SampleWork());
    Steps(2);
    c->QueueNavigation(1, "Flash动画");
    ASSERT_TRUE(StepUntil([&] { return c->GetCurrentSceneDoc()->GetState() == ZVD_SCENE_RUNNING; }));
    ASSERT_EQ(c->GetWindow(&hwnd_), S_OK);
    QWidget* w = zvui::GetWindowWidget(hwnd_);
    ASSERT_TRUE(w);
    ASSERT_TRUE(StepUntil([&] { return w->isVisible() && !w->visibleRegion().isEmpty(); }));
    const int left = 410, top = 100;
    auto dot = [&](int n) { return Near(BackPixel(c, left + 16 * n + 4, top + 70), 0x43A047, 30); };
    auto blue = [&](int x, int y) { return Near(BackPixel(c, left + x, top + y), 0x1E88E5, 30); };

    const QPoint button = OnScreen(left + 80, top + 35);
    // The pointer comes over the button first, as a hand brings it.
    xserver::MovePointer(button.x() - 30, button.y());
    Steps(3);
    zvui::PumpMessages();
    for (int n = 1; n <= 2; ++n) {
        xserver::Click(button.x(), button.y());
        EXPECT_TRUE(StepUntil([&] { return dot(n); })) << "click " << n;
    }
    EXPECT_FALSE(dot(3));
    const QPoint second = OnScreen(left + 16 * 2 + 4, top + 70);
    EXPECT_TRUE(StepUntil([&] { return Near(xserver::Pixel(second.x(), second.y()), 0x43A047, 30); }))
        << "the screen shows the second dot";

    ASSERT_TRUE(blue(60, 215));
    QPoint at = OnScreen(left + 60, top + 215);
    xserver::Press(at.x(), at.y());
    for (int i = 1; i <= 4; ++i) {
        at = OnScreen(left + 60 + 35 * i, top + 215 - 10 * i);
        xserver::MovePointer(at.x(), at.y());
        EXPECT_TRUE(StepUntil([&] { return blue(60 + 35 * i, 215 - 10 * i); })) << "move " << i;
    }
    xserver::Release(at.x(), at.y());
    EXPECT_TRUE(StepUntil([&] { return blue(200, 175) && !blue(60, 215); }));
    at = OnScreen(left + 300, top + 60);
    xserver::MovePointer(at.x(), at.y());
    Steps(5);
    zvui::PumpMessages();
    EXPECT_TRUE(blue(200, 175)) << "let go, it stays";
}

}  // namespace test_player_sample_x11
