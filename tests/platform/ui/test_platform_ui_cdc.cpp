// The drawing wrappers: CPoint, CSize and CRect convert from and to the platform's records
// and compute as the rectangle calls do; CDC, CPaintDC and CClientDC draw into a window's
// pixels; the window origin shifts drawing; icons from the module's resources draw through
// their transparency; strings load cut to the buffer; the progress bar paints its range.
#include "platform/gdi/surface.h"
#include "platform/gdi/syscolor.h"
#include "platform/mfc/CRect.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CProgressCtrl.h"
#include "platform/ui/moduleres.h"
#include "testwindow.h"

namespace test_platform_ui_cdc {

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

uint32_t Pixel(HWND hwnd, int x, int y) { return zvui::GetWindowSurface(hwnd)->Line(y)[x] | 0xFF000000u; }

TEST(Geometry, ConversionsAndOperations)
{
    RECT raw = {10, 20, 110, 70};
    CRect rc(raw);
    EXPECT_EQ(100, rc.Width());
    EXPECT_EQ(50, rc.Height());
    EXPECT_EQ(CPoint(60, 45), rc.CenterPoint());
    EXPECT_EQ(CSize(100, 50), rc.Size());
    POINT pt = {5, 5};
    EXPECT_EQ(CRect(15, 25, 115, 75), rc + pt);
    CRect other(50, 50, 200, 200);
    EXPECT_EQ(CRect(50, 50, 110, 70), rc & other);
    EXPECT_EQ(CRect(10, 20, 200, 200), rc | other);
    EXPECT_FALSE(rc.PtInRect(CPoint(110, 20)));  // right edge excluded
    rc.DeflateRect(1, 2);
    EXPECT_EQ(CRect(11, 22, 109, 68), rc);
    EXPECT_EQ(CSize(3, 4), CPoint(5, 7) - CPoint(2, 3));
    EXPECT_EQ(CPoint(-2, 3), CPoint(static_cast<DWORD>(MAKELONG(static_cast<WORD>(-2), 3))));
    CRect backwards(10, 10, 0, 0);
    backwards.NormalizeRect();
    EXPECT_EQ(CRect(0, 0, 10, 10), backwards);
    LPCRECT asPointer = rc;
    EXPECT_EQ(11, asPointer->left);
}

class CPaintedWnd : public CWnd {
protected:
    void OnPaint()
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(0, 0, 255));
        // Drawing at logical (50, 50) with the window origin there lands at (0, 0).
        dc.SetWindowOrg(50, 50);
        dc.FillSolidRect(50, 50, 5, 5, RGB(255, 0, 0));
        dc.SetWindowOrg(0, 0);
        dc.Draw3dRect(20, 20, 10, 10, RGB(255, 255, 255), RGB(0, 0, 0));
        HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(910));
        dc.DrawIcon(60, 10, icon);
        // Disabled: the shape embossed, shadow in place, highlight one pixel lower right.
        ::DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 0, 30, 2, 2, DST_ICON | DSS_DISABLED);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintedWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(DeviceContexts, PaintAndClientContextsDrawIntoWindow)
{
    // A red icon with a transparent corner, scaled to the standard 32 pixels.
    const char* rows[] = {".r", "rr"};
    zvui::RegisterIconResource(910, 2, 2, rows, {{'r', RGB(255, 0, 0)}});
    CPaintedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "w", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, nullptr, nullptr));
    wnd.UpdateWindow();
    HWND h = wnd.m_hWnd;
    EXPECT_EQ(0xFFFF0000u, Pixel(h, 0, 0));
    EXPECT_EQ(0xFFFF0000u, Pixel(h, 4, 4));
    EXPECT_EQ(0xFF0000FFu, Pixel(h, 5, 5));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(h, 20, 20));
    EXPECT_EQ(0xFF000000u, Pixel(h, 29, 29));
    EXPECT_EQ(0xFF0000FFu, Pixel(h, 25, 25));
    EXPECT_EQ(0xFF0000FFu, Pixel(h, 65, 15));  // the icon's transparent quarter
    EXPECT_EQ(0xFFFF0000u, Pixel(h, 85, 35));
    EXPECT_EQ(gdi::ColorToPixel(GetSysColor(COLOR_3DSHADOW)), Pixel(h, 1, 31));
    EXPECT_EQ(gdi::ColorToPixel(GetSysColor(COLOR_3DHIGHLIGHT)), Pixel(h, 2, 32));
    EXPECT_EQ(0xFF0000FFu, Pixel(h, 0, 30));  // the transparent quarter stays
    {
        CClientDC dc(&wnd);
        CBrush green(RGB(0, 255, 0));
        RECT r = {0, 50, 10, 60};
        dc.FillRect(&r, &green);
    }
    EXPECT_EQ(0xFF00FF00u, Pixel(h, 5, 55));
}

TEST(Resources, StringsLoadCutToTheBuffer)
{
    zvui::RegisterStringResource(920, "关于 Pubrelay(&A)...");
    char buffer[64];
    EXPECT_EQ(20, LoadString(AfxGetResourceHandle(), 920, buffer, sizeof buffer));
    EXPECT_STREQ("关于 Pubrelay(&A)...", buffer);
    char small[5];
    EXPECT_EQ(4, LoadString(AfxGetResourceHandle(), 920, small, sizeof small));
    EXPECT_STREQ("关于", small);
    EXPECT_EQ(0, LoadString(AfxGetResourceHandle(), 921, buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
}

TEST(ProgressControl, PaintsPositionWithinRange)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 50, nullptr, nullptr));
    CProgressCtrl bar;
    RECT rc = {0, 0, 102, 10};
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, rc, &parent, 1));
    bar.SetRange32(0, 200);
    bar.SetBarColor(RGB(255, 0, 0));
    EXPECT_EQ(0, bar.SetPos(100));
    EXPECT_EQ(100, bar.SetPos(300));  // held at the top of the range
    EXPECT_EQ(200, bar.GetPos());
    bar.SetPos(100);
    bar.UpdateWindow();
    EXPECT_EQ(0xFFFF0000u, Pixel(bar.m_hWnd, 50, 5));
    EXPECT_NE(0xFFFF0000u, Pixel(bar.m_hWnd, 52, 5));
    int low = -1, high = -1;
    bar.GetRange(low, high);
    EXPECT_EQ(0, low);
    EXPECT_EQ(200, high);
    bar.SetStep(150);
    bar.StepIt();  // past the end: round again from the bottom
    EXPECT_EQ(50, bar.GetPos());
}

}  // namespace test_platform_ui_cdc
