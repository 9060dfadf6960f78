// The converter window's own controls drawn headless: the flat icon button shows its out
// icon at rest and its in icon under the mouse or pressed, draws its border only when
// hovered and asked to, makes a grey copy of an icon, keeps one tooltip tool; the gradient
// progress bar paints its ramp up to the first band edge past the position with the
// percentage centred, and a plain bar at either end of its range.
#include <gtest/gtest.h>

#include <QRect>

#include <vector>

#include "converter/FlatButton.h"
#include "converter/GradientProgressCtrl.h"
#include "converter/ZvdConvertResources.h"
#include "converter/resource.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/syscolor.h"
#include "platform/ui/CDC.h"
#include "platform/ui/application.h"
#include "platform/ui/paint.h"
#include "platform/ui/queue.h"
#include "platform/ui/trackmouse.h"

namespace test_converter_controls {

// The window's pixel as a colour reference.
COLORREF At(HWND hwnd, int x, int y)
{
    const uint32_t p = zvui::GetWindowSurface(hwnd)->Line(y)[x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!zvui::Application::Instance()) new zvui::Application();  // kept for the process
        conv::RegisterZvdConvertResources();
    }
    void SetUp() override
    {
        ASSERT_TRUE(parent_.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
    }
    CWnd parent_;
};

// Icon pictures of the resources: the browse icon's folder is yellow at rest and blue
// under the mouse; its outline is black.
const COLORREF kFolderAtRest = RGB(255, 220, 90);
const COLORREF kFolderHot = RGB(20, 70, 170);
const COLORREF kFace = RGB(212, 208, 200);

class FlatButtonTest : public ControlsTest {
protected:
    // A 24 by 20 button at (20, 20) of the parent, made flat by subclassing.
    void Make(DWORD type = BS_PUSHBUTTON, const char* caption = "")
    {
        HWND hwnd = CreateWindowEx(0, WC_BUTTON, caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | type, 20, 20, 24, 20,
                                   parent_.m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(1001)), nullptr,
                                   nullptr);
        ASSERT_TRUE(button_.SubclassWindow(hwnd));
        button_.SetIcon(IDI_BROWSE_HOT, IDI_BROWSE);
        Paint();
    }
    void Paint()
    {
        button_.Invalidate();
        button_.UpdateWindow();
    }
    // The icon is centred: 16 by 16 at (4, 2); its folder fills icon pixel (5, 6).
    COLORREF Folder(int offset = 0) { return At(button_.m_hWnd, 9 + offset, 8 + offset); }
    void Hover()
    {
        SetCursorPos(30, 30);
        button_.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        Paint();
    }
    CFlatButton button_;
};

TEST_F(FlatButtonTest, OutIconAtRestInIconHoveredOrPressed)
{
    Make();
    EXPECT_EQ(button_.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(Folder(), kFolderAtRest);
    Hover();
    EXPECT_TRUE(button_.IsHovering());
    EXPECT_EQ(Folder(), kFolderHot);
    // The pointer leaves: the icon at rest again.
    zvui::detail::NoteMouseLeft(button_.m_hWnd);
    Pump();
    Paint();
    EXPECT_FALSE(button_.IsHovering());
    EXPECT_EQ(Folder(), kFolderAtRest);
    // Held down: the in icon, one pixel lower right.
    button_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    Paint();
    EXPECT_EQ(Folder(1), kFolderHot);
    button_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
}

TEST_F(FlatButtonTest, BorderOnlyWhenHoveredAndAsked)
{
    Make();
    const COLORREF light = GetSysColor(COLOR_BTNHILIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    struct Case {
        BOOL drawBorder;
        bool hovered;
        COLORREF topLeft, bottomRight;
    } cases[] = {
        {TRUE, false, kFace, kFace},
        {TRUE, true, light, shadow},
        {FALSE, false, kFace, kFace},
        {FALSE, true, kFace, kFace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "border " << c.drawBorder << " hovered " << c.hovered);
        button_.SetDrawBorder(c.drawBorder);
        zvui::detail::NoteMouseLeft(button_.m_hWnd);
        Pump();
        if (c.hovered) Hover();
        Paint();
        EXPECT_EQ(At(button_.m_hWnd, 0, 0), c.topLeft);
        EXPECT_EQ(At(button_.m_hWnd, 23, 19), c.bottomRight);
    }
}

TEST_F(FlatButtonTest, DisablingAHoveredButtonClearsItsHoverAtOnce)
{
    Make();
    button_.SetDrawBorder(TRUE);
    Hover();
    ASSERT_EQ(Folder(), kFolderHot);
    button_.EnableWindow(FALSE);
    EXPECT_FALSE(button_.IsHovering());
    Paint();
    EXPECT_EQ(At(button_.m_hWnd, 0, 0), kFace);
    // The icon is drawn embossed, in neither of its colours.
    EXPECT_NE(Folder(), kFolderAtRest);
    EXPECT_NE(Folder(), kFolderHot);
}

TEST_F(FlatButtonTest, GreyCopyOfTheInIconAtRest)
{
    Make();
    ASSERT_EQ(button_.SetIcon(IDI_BROWSE_HOT, -2), 0u);
    Paint();
    // trunc(0.299 * 20 + 0.587 * 70 + 0.114 * 170) = 66; black stays black.
    EXPECT_EQ(Folder(), RGB(66, 66, 66));
    EXPECT_EQ(At(button_.m_hWnd, 4 + 0, 2 + 3), RGB(0, 0, 0));
    Hover();
    EXPECT_EQ(Folder(), kFolderHot);
}

TEST_F(FlatButtonTest, TooltipSetTwiceKeepsOneToolWithTheSecondText)
{
    Make();
    button_.SetTooltipText(nullptr);
    EXPECT_EQ(button_.GetToolTip().m_hWnd, nullptr);
    button_.SetTooltipText("浏览");
    button_.SetTooltipText("打开文件夹");
    EXPECT_EQ(button_.GetToolTip().GetToolCount(), 1);
    CString text;
    button_.GetToolTip().GetText(text, &button_, 1);
    EXPECT_EQ(text, CString("打开文件夹"));
}

TEST_F(FlatButtonTest, ButtonKindsFoundWhenSubclassed)
{
    // A default push button stays the dialog's default.
    Make(BS_DEFPUSHBUTTON, "转换");
    EXPECT_EQ(button_.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_TRUE(button_.SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON);
    button_.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_TRUE(button_.SendMessage(WM_GETDLGCODE) & DLGC_UNDEFPUSHBUTTON);
    EXPECT_EQ(button_.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    button_.DestroyWindow();

    // A check box: a click toggles it and it shows pressed (the in icon) while checked.
    Make(BS_AUTOCHECKBOX, "");
    button_.SendMessage(BM_CLICK);
    Pump();
    EXPECT_TRUE(button_.GetCheck());
    Paint();
    EXPECT_EQ(Folder(), kFolderHot);
    struct {
        WPARAM state;
        BOOL checked;
    } checks[] = {{BST_UNCHECKED, FALSE}, {BST_CHECKED, TRUE}, {BST_INDETERMINATE, TRUE}, {7, FALSE}};
    for (const auto& c : checks) {
        button_.SendMessage(BM_SETCHECK, c.state);
        EXPECT_EQ(button_.SendMessage(BM_GETCHECK), c.checked) << c.state;
    }
}

class GradientBarTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        RECT rc = {10, 10, 210, 30};
        ASSERT_TRUE(bar_.Create(WS_CHILD | WS_VISIBLE, rc, &parent_, IDC_PROGRESS));
        // The converter window's colours.
        bar_.SetStartColor(RGB(255, 255, 0));
        bar_.SetEndColor(RGB(0, 147, 0));
        bar_.SetBkColor(RGB(230, 230, 250));
        bar_.SetTextColor(RGB(0, 0, 0));
        bar_.SetShowText(TRUE);
    }
    void Show(int pos)
    {
        bar_.SetPos(pos);
        bar_.UpdateWindow();
    }
    std::vector<COLORREF> Pixels()
    {
        std::vector<COLORREF> out;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 200; ++x) out.push_back(At(bar_.m_hWnd, x, y));
        return out;
    }
    // Where the pixels of that colour are.
    QRect Box(COLORREF colour)
    {
        QRect box;
        const std::vector<COLORREF> pixels = Pixels();
        for (size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] == colour) box |= QRect(static_cast<int>(i % 200), static_cast<int>(i / 200), 1, 1);
        return box;
    }
    CGradientProgressCtrl bar_;
};

TEST_F(GradientBarTest, RampUpToTheFirstBandEdgePastThePositionWithThePercentage)
{
    Show(50);
    // 255 bands of 200 / 255 pixel (band 0 is empty); the fill of 100 pixels ends inside
    // band 128 (x 100).
    EXPECT_EQ(At(bar_.m_hWnd, 0, 0), RGB(254, 254, 0));
    EXPECT_EQ(At(bar_.m_hWnd, 50, 19), RGB(190, 227, 0));  // band 65
    EXPECT_EQ(At(bar_.m_hWnd, 100, 0), RGB(127, 200, 0));  // band 128
    EXPECT_EQ(At(bar_.m_hWnd, 101, 0), RGB(230, 230, 250));
    EXPECT_EQ(At(bar_.m_hWnd, 199, 19), RGB(230, 230, 250));
    // "50%" centred: where the bar differs from itself without the text, in black (darker).
    const std::vector<COLORREF> withText = Pixels();
    bar_.SetShowText(FALSE);
    bar_.Invalidate();
    bar_.UpdateWindow();
    const std::vector<COLORREF> without = Pixels();
    QRect text;
    auto sum = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); };
    bool darker = true;
    for (size_t i = 0; i < withText.size(); ++i) {
        if (withText[i] == without[i]) continue;
        text |= QRect(static_cast<int>(i % 200), static_cast<int>(i / 200), 1, 1);
        darker = darker && sum(withText[i]) < sum(without[i]);
    }
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(darker);
    EXPECT_NEAR(text.center().x(), 100, 2);
    EXPECT_NEAR(text.center().y(), 10, 2);
    // Further on the background starts later.
    Show(90);
    EXPECT_EQ(At(bar_.m_hWnd, 180, 0), RGB(25, 157, 0));  // band 230
    EXPECT_EQ(At(bar_.m_hWnd, 181, 0), RGB(230, 230, 250));
}

TEST_F(GradientBarTest, EitherEndShowsAPlainBarWithoutText)
{
    for (int pos : {0, 100, 150, -5}) {
        Show(50);
        Show(pos);
        EXPECT_EQ(Box(kFace), QRect(0, 0, 200, 20)) << pos;
    }
}

TEST_F(GradientBarTest, EqualColoursPaintNoRamp)
{
    bar_.SetEndColor(RGB(255, 255, 0));
    // The ramp itself leaves the context as it was.
    CClientDC dc(&bar_);
    dc.FillSolidRect(0, 0, 200, 20, RGB(1, 2, 3));
    bar_.DrawGradient(&dc, 200, 20, 100);
    EXPECT_EQ(Box(RGB(1, 2, 3)), QRect(0, 0, 200, 20));
    // The bar shows its one colour up to the position and the background after it.
    bar_.SetShowText(FALSE);
    Show(25);
    EXPECT_EQ(Box(RGB(255, 255, 0)), QRect(0, 0, 50, 20));
    EXPECT_EQ(Box(RGB(230, 230, 250)), QRect(50, 0, 150, 20));
}

}  // namespace test_converter_controls
