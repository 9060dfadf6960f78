// The labelled progress bar and the off-screen device context: the bar paints its filled
// and empty parts and the centred percentage (truncated as the double arithmetic gives it)
// in two colours, repaints only when the filled width changes, paints nothing for an empty
// range; the off-screen context draws in target coordinates and reaches the window only
// when it ends, and only inside the clip box.
#include <gtest/gtest.h>

#include <climits>

#include <QRect>

#include "platform/gdi/surface.h"
#include "platform/gdi/syscolor.h"
#include "platform/ui/CDC.h"
#include "platform/ui/application.h"
#include "platform/ui/paint.h"
#include "platform/ui/queue.h"
#include "publisher/LabeledProgressCtrl.h"
#include "platform/ui/COffscreenDC.h"

namespace test_publisher_progress {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = new zvui::Application(); }
    void TearDown() override { delete app_; }

private:
    zvui::Application* app_ = nullptr;
};
::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const uint32_t kBar = gdi::ColorToPixel(RGB(10, 36, 106));
const uint32_t kBack = gdi::ColorToPixel(RGB(255, 255, 255));

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    bool operator==(const Picture& o) const { return width == o.width && pixels == o.pixels; }
};

Picture Grab(HWND hwnd)
{
    Picture p;
    auto surface = zvui::GetWindowSurface(hwnd);
    if (!surface) return p;
    p.width = surface->Width();
    p.height = surface->Height();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.pixels.push_back(surface->Line(y)[x] | 0xFF000000u);
    return p;
}

// The text's pixels: neither bar nor background colour.
QRect TextBox(const Picture& p)
{
    QRect box;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.At(x, y) != kBar && p.At(x, y) != kBack) box |= QRect(x, y, 1, 1);
    return box;
}

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

class BarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
        Make(200, 20);
    }
    void Make(int width, int height)
    {
        bar.DestroyWindow();
        RECT rc = {10, 10, 10 + width, 10 + height};
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, rc, &parent, 1017));
        bar.SetShowText(TRUE);
        Pump();
    }
    CWnd parent;
    CLabeledProgressCtrl bar;
};

TEST_F(BarTest, FilledPartAndCentredPercentage)
{
    bar.SetPos(37);
    Picture p = Grab(bar.m_hWnd);
    ASSERT_EQ(200, p.width);
    // 37 of 0..100 on 200 pixels: 74 pixels filled.
    EXPECT_EQ(kBar, p.At(0, 0));
    EXPECT_EQ(kBar, p.At(73, 19));
    EXPECT_EQ(kBack, p.At(74, 0));
    EXPECT_EQ(kBack, p.At(199, 19));
    QRect box = TextBox(p);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(100, box.center().x(), 2);
    EXPECT_NEAR(10, box.center().y(), 3);
    // At 50 the edge runs through the text: light over the bar, dark over the background.
    bar.SetPos(50);
    p = Grab(bar.m_hWnd);
    box = TextBox(p);
    ASSERT_TRUE(box.left() < 100 && box.right() >= 100);
    bool lightLeft = false, darkRight = false;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            uint32_t c = p.At(x, y);
            if (x < 100 && c != kBar && (c & 0xFF) > 0x80) lightLeft = true;
            if (x >= 100 && c != kBack && (c & 0xFF) < 0xC0) darkRight = true;
        }
    EXPECT_TRUE(lightLeft);
    EXPECT_TRUE(darkRight);
}

TEST_F(BarTest, PercentageTruncatesAsDoubleArithmeticGives)
{
    // The percentage drawn equals the bar's own text of that number at the same position.
    struct Case {
        int pos;
        const char* shown;
    } cases[] = {{37, "37%"}, {29, "28%"}, {57, "56%"}, {58, "57%"}, {150, "150%"}};
    for (const Case& c : cases) {
        bar.SetWindowText("");
        bar.SetPos(c.pos);
        bar.Invalidate();
        bar.UpdateWindow();
        Picture percentage = Grab(bar.m_hWnd);
        bar.SetWindowText(c.shown);
        bar.UpdateWindow();
        char own[16];
        EXPECT_EQ(static_cast<int>(strlen(c.shown)), bar.GetWindowText(own, sizeof own));
        EXPECT_STREQ(c.shown, own);
        EXPECT_TRUE(Grab(bar.m_hWnd) == percentage) << c.pos << " shows " << c.shown;
    }
    // Above the upper bound the whole bar is filled.
    bar.SetWindowText("");
    bar.SetPos(150);
    EXPECT_EQ(kBar, Grab(bar.m_hWnd).At(199, 0));
}

TEST_F(BarTest, RepaintsOnlyWhenFilledWidthChanges)
{
    Make(50, 10);
    bar.SetPos(20);  // 10 pixels
    uint64_t painted = zvui::GetWindowSurfaceVersion(bar.m_hWnd);
    EXPECT_EQ(20, bar.SetPos(21));  // still 10 pixels
    Pump();
    EXPECT_EQ(painted, zvui::GetWindowSurfaceVersion(bar.m_hWnd));
    bar.SetPos(22);  // 11 pixels
    EXPECT_GT(zvui::GetWindowSurfaceVersion(bar.m_hWnd), painted);
    // A new size forgets the width drawn last.
    bar.MoveWindow(10, 10, 60, 10);
    Pump();
    painted = zvui::GetWindowSurfaceVersion(bar.m_hWnd);
    bar.SetPos(22);
    EXPECT_GT(zvui::GetWindowSurfaceVersion(bar.m_hWnd), painted);
}

TEST_F(BarTest, EmptyRangePaintsNothingAndNoWindowStoresNothing)
{
    bar.SetPos(50);
    Picture before = Grab(bar.m_hWnd);
    bar.SetRange(5, 5);
    bar.SetPos(80);
    bar.Invalidate();
    bar.UpdateWindow();
    EXPECT_TRUE(Grab(bar.m_hWnd) == before);

    CLabeledProgressCtrl windowless;
    EXPECT_EQ(-1, windowless.SetPos(30));
    EXPECT_EQ(0, windowless.GetPos());
}

// Paints through an off-screen context; checks meanwhile that the window is untouched.
class OffscreenWnd : public CWnd {
public:
    bool windowUntouched = false;
    CRect clipBox;

protected:
    void OnPaint()
    {
        CPaintDC paint(this);
        {
            COffscreenDC dc(&paint);
            dc.GetClipBox(&clipBox);
            CRect client;
            GetClientRect(&client);
            dc.FillSolidRect(&client, RGB(255, 0, 0));
            dc.FillSolidRect(30, 15, 4, 4, RGB(0, 255, 0));
            windowUntouched = Grab(m_hWnd).At(30, 15) == gdi::ColorToPixel(RGB(0, 0, 255));
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OffscreenWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(OffscreenDC, DrawsInTargetCoordinatesInsideClipBoxWhenItEnds)
{
    OffscreenWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "off", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr));
    Pump();
    {
        CClientDC dc(&wnd);
        dc.FillSolidRect(0, 0, 100, 50, RGB(0, 0, 255));
    }
    RECT part = {20, 10, 60, 30};
    wnd.InvalidateRect(&part, FALSE);
    wnd.UpdateWindow();
    EXPECT_TRUE(wnd.windowUntouched);
    EXPECT_EQ(CRect(20, 10, 60, 30), wnd.clipBox);
    Picture p = Grab(wnd.m_hWnd);
    EXPECT_EQ(gdi::ColorToPixel(RGB(0, 255, 0)), p.At(31, 16));
    EXPECT_EQ(gdi::ColorToPixel(RGB(255, 0, 0)), p.At(20, 10));
    EXPECT_EQ(gdi::ColorToPixel(RGB(255, 0, 0)), p.At(59, 29));
    EXPECT_EQ(gdi::ColorToPixel(RGB(0, 0, 255)), p.At(19, 10));
    EXPECT_EQ(gdi::ColorToPixel(RGB(0, 0, 255)), p.At(60, 29));
    EXPECT_EQ(gdi::ColorToPixel(RGB(0, 0, 255)), p.At(5, 40));
}

}  // namespace test_publisher_progress
