// Windows keep the platform's life cycle (creation and destruction messages in order,
// stale handles refused), geometry, text and painting: an invalid region becomes one
// WM_PAINT after posted messages, and drawing through a window's device context reaches
// its 32-bit surface.
#include <thread>

#include <unistd.h>

#include "platform/gdi/brush.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/surface.h"
#include "platform/ui/button.h"
#include "platform/ui/clockdriver.h"
#include "platform/ui/paint.h"
#include "platform/ui/static.h"
#include "platform/ui/timer.h"
#include "platform/ui/widget.h"
#include "testwindow.h"

#include <QImage>
#include <QWidget>

namespace test_platform_ui_window {

using uitest::Handler;
using uitest::Log;

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

using Entries = std::vector<std::string>;

// Gives a message its log name, or an empty string, which Named takes as a sign not to log it. The
// hundred values from WM_USER on become "U" plus their offset, so WM_USER + 1 is "U1". Giving a
// further message a name can add entries to every log filled through Named, and the tests compare
// whole lists.
std::string Name(UINT msg)
{
    switch (msg) {
    case WM_NCCREATE: return "NCCREATE";
    case WM_CREATE: return "CREATE";
    case WM_SIZE: return "SIZE";
    case WM_MOVE: return "MOVE";
    case WM_SHOWWINDOW: return "SHOW";
    case WM_DESTROY: return "DESTROY";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_PAINT: return "PAINT";
    case WM_ERASEBKGND: return "ERASE";
    case WM_TIMER: return "TIMER";
    case WM_SETTEXT: return "SETTEXT";
    case WM_CONTEXTMENU: return "CONTEXTMENU";
    default: return msg >= WM_USER && msg < WM_USER + 100 ? "U" + std::to_string(msg - WM_USER) : std::string();
    }
}

// Logs the named messages as "<tag> <name>".
Handler Named(Log& log, const std::string& tag)
{
    // The log is captured by reference and must outlive the handler, while the tag is copied.
    // Returning nullopt sends the message on to DefWindowProc, so logging does not change how a
    // window behaves.
    return [&log, tag](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        std::string name = Name(msg);
        if (!name.empty()) log.Add(tag + " " + name);
        return std::nullopt;
    };
}

TEST(Window, CreationSendsItsMessagesInOrder)
{
    Log log;
    Handler h = Named(log, "w");
    // The rectangle holds left, top, right and bottom; MakeWindow turns it into a 100 by 50 window
    // at (10, 20).
    HWND hwnd = uitest::MakeWindow(&h, nullptr, WS_POPUP | WS_VISIBLE, {10, 20, 110, 70});
    ASSERT_TRUE(hwnd);
    // The log is read without draining the queue first, so these five messages must have been sent
    // while CreateWindowEx ran. SHOW is there because the style has WS_VISIBLE.
    EXPECT_EQ(log.Entries(), (Entries{"w NCCREATE", "w CREATE", "w SIZE", "w MOVE", "w SHOW"}));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    DestroyWindow(hwnd);
}

TEST(Window, CreateAnswerOfMinusOneFailsTheCreation)
{
    Log log;
    Handler h = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        // Logging comes before the answer, so the refused WM_CREATE is in the log too. The nullopt
        // that the inner handler returns is dropped.
        Named(log, "w")(hwnd, msg, w, l);
        if (msg == WM_CREATE) return -1;
        return std::nullopt;
    };
    EXPECT_EQ(uitest::MakeWindow(&h), nullptr);
    // A refused creation still takes the half-made window down with both destruction messages, but
    // SIZE, MOVE and SHOW are not sent.
    EXPECT_EQ(log.Entries(), (Entries{"w NCCREATE", "w CREATE", "w DESTROY", "w NCDESTROY"}));
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    // A child needs a parent.
    Handler none;
    EXPECT_EQ(uitest::MakeWindow(&none, nullptr, WS_CHILD), nullptr);
}

TEST(Window, DestructionReachesChildrenAndLeavesNoValidHandle)
{
    Log log;
    Handler hp = Named(log, "parent");
    Handler hc = Named(log, "child");
    Handler hg = Named(log, "grandchild");
    HWND parent = uitest::MakeWindow(&hp);
    // The last argument is the control id. MakeWindow passes it in the menu parameter, and
    // GetDlgItem and GetDlgCtrlID find it again below.
    HWND child = uitest::MakeWindow(&hc, parent, WS_CHILD, {0, 0, 50, 50}, 5);
    HWND grandchild = uitest::MakeWindow(&hg, child, WS_CHILD, {0, 0, 10, 10}, 6);
    ASSERT_TRUE(grandchild);
    EXPECT_EQ(GetDlgItem(parent, 5), child);
    EXPECT_EQ(GetDlgCtrlID(grandchild), 6);
    EXPECT_TRUE(IsChild(parent, grandchild));
    // The timer and the posted message are left pending, as nothing drains the queue before the
    // parent is destroyed.
    SetTimer(child, 1, 10, nullptr);
    PostMessage(child, WM_USER + 1, 0, 0);
    log.Clear();

    EXPECT_TRUE(DestroyWindow(parent));
    // DESTROY runs from the parent down, while the children still exist; NCDESTROY runs from the
    // innermost window up, so a parent gets its last message after its children have had theirs.
    EXPECT_EQ(log.Entries(), (Entries{"parent DESTROY", "child DESTROY", "grandchild DESTROY", "grandchild NCDESTROY",
                                      "child NCDESTROY", "parent NCDESTROY"}));
    for (HWND h : {parent, child, grandchild}) EXPECT_FALSE(IsWindow(h));
    // What was queued for them is gone with them.
    log.Clear();
    uitest::Drain();
    EXPECT_TRUE(log.Entries().empty());
    // A second destruction, a number that was never a handle and null must each be answered with a
    // plain FALSE.
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(12345))));
    EXPECT_FALSE(IsWindow(nullptr));
}

TEST(Window, OnlyTheOwnThreadDestroysAWindow)
{
    Handler h;
    HWND hwnd = uitest::MakeWindow(&h);
    // Starts as TRUE so that the FALSE checked below can only come from the call. The join makes
    // the result readable here without a lock.
    BOOL fromOther = TRUE;
    std::thread([&] { fromOther = DestroyWindow(hwnd); }).join();
    EXPECT_FALSE(fromOther);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST(Window, GeometryOfChildrenIsInTheirParentsClientArea)
{
    Handler h;
    HWND top = uitest::MakeWindow(&h, nullptr, WS_POPUP, {100, 50, 500, 350});
    HWND child = uitest::MakeWindow(&h, top, WS_CHILD, {10, 20, 110, 70});
    RECT rc;
    ASSERT_TRUE(GetClientRect(child, &rc));
    // A client rectangle starts at (0, 0), so right and bottom are the size: 110 - 10 = 100 and 70
    // - 20 = 50.
    EXPECT_EQ(rc.right, 100);
    EXPECT_EQ(rc.bottom, 50);
    ASSERT_TRUE(GetWindowRect(child, &rc));
    // The popup's client area starts at its own corner, so the child lies at 100 + 10 = 110 and 50
    // + 20 = 70 on the screen.
    EXPECT_EQ(rc.left, 110);
    EXPECT_EQ(rc.top, 70);
    // Client point (5, 6) plus the child's corner (110, 70) gives (115, 76); taking off the
    // parent's corner (100, 50) gives (15, 26).
    POINT pt = {5, 6};
    ClientToScreen(child, &pt);
    EXPECT_EQ(pt.x, 115);
    EXPECT_EQ(pt.y, 76);
    ScreenToClient(top, &pt);
    EXPECT_EQ(pt.x, 15);
    EXPECT_EQ(pt.y, 26);

    Log log;
    Handler sizes = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_SIZE) log.Add("size " + std::to_string(LOWORD(lParam)) + "x" + std::to_string(HIWORD(lParam)));
        // Positions are read as signed values, because the child moves to x = -5, which LOWORD
        // would report as 65531.
        if (msg == WM_MOVE) log.Add("move " + std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam)));
        return std::nullopt;
    };
    // TestProc looks up its handler in the user data for each message, so changing the pointer
    // redirects the child alone; the parent keeps h.
    SetWindowLongPtr(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&sizes));
    MoveWindow(child, -5, 30, 40, 20, TRUE);
    EXPECT_EQ(log.Entries(), (Entries{"move -5,30", "size 40x20"}));
    log.Clear();
    MoveWindow(child, -5, 30, 40, 20, TRUE);  // nothing changed
    EXPECT_TRUE(log.Entries().empty());
    // The child now covers x from -5 to 34 and y from 30 to 49, so (0, 35) hits it, while (300,
    // 200) lies only in the parent.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{0, 35}), child);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{300, 200}), top);
    // With a null pointer TestProc goes straight to DefWindowProc, so the destruction messages no
    // longer reach the local handler.
    SetWindowLongPtr(child, GWLP_USERDATA, 0);
    DestroyWindow(top);
}

TEST(Window, PointsOverGroupBoxesAndPlainStaticsBelongToWhatLiesUnder)
{
    Handler h;
    HWND top = uitest::MakeWindow(&h, nullptr, WS_POPUP | WS_VISIBLE, {1000, 600, 1300, 800});
    // Makes a visible child of top from a control class, turning the rectangle's right and bottom
    // into the width and height that CreateWindowEx takes.
    auto child = [&](const char* cls, DWORD style, RECT r) {
        return CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, top, nullptr, nullptr, nullptr);
    };
    // A frame over the whole window comes first, as in a dialog whose group box was made
    // before the controls inside it.
    HWND frame = child(WC_BUTTON, BS_GROUPBOX, {0, 0, 300, 200});
    HWND label = child(WC_STATIC, SS_LEFT, {10, 10, 100, 30});
    HWND notifying = child(WC_STATIC, SS_LEFT | SS_NOTIFY, {10, 40, 100, 60});
    HWND button = child(WC_BUTTON, BS_PUSHBUTTON, {10, 70, 100, 90});
    // The window's corner is (1000, 600), so this is client point (50, 80). The frame covers it as
    // well and was made first, yet the button is found.
    EXPECT_EQ(WindowFromPoint(POINT{1050, 680}), button);
    // Client point (50, 20) lies on the label, which has no SS_NOTIFY and lets the point through,
    // as does the frame; the static with SS_NOTIFY at (50, 50) keeps its point.
    EXPECT_EQ(WindowFromPoint(POINT{1050, 620}), top);
    EXPECT_EQ(WindowFromPoint(POINT{1050, 650}), notifying);
    EXPECT_EQ(WindowFromPoint(POINT{1200, 750}), top);
    // Asked about its own children, a window names them all.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{200, 150}), frame);
    (void)label;
    DestroyWindow(top);
}

TEST(Window, TextGoesThroughItsMessagesAsBytes)
{
    Log log;
    Handler h = Named(log, "w");
    HWND hwnd = uitest::MakeWindow(&h);
    EXPECT_TRUE(SetWindowText(hwnd, "正在下载..."));
    EXPECT_EQ(log.Entries().back(), "w SETTEXT");
    char buffer[64];
    // Four characters of two bytes and three dots make 8 + 3 = 11; the closing zero is not
    // counted.
    EXPECT_EQ(GetWindowText(hwnd, buffer, sizeof(buffer)), 11);  // GBK: 2 bytes per character
    EXPECT_STREQ(buffer, "正在下载...");
    // The size of 5 includes the closing zero, which leaves 4 bytes, here exactly two whole
    // characters.
    EXPECT_EQ(GetWindowText(hwnd, buffer, 5), 4);  // cut to the buffer
    EXPECT_EQ(GetWindowTextLength(hwnd), 11);
    DestroyWindow(hwnd);
    EXPECT_FALSE(SetWindowText(hwnd, "x"));
}

TEST(Window, InvalidRegionsBecomeOnePaintAfterPostedMessages)
{
    Log log;
    RECT painted = {};
    BOOL erase = FALSE;
    Handler h = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        Named(log, "w")(hwnd, msg, w, l);
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            // BeginPaint takes the invalid region away; without it the window would still need
            // painting and Drain would keep getting WM_PAINT. The rectangle and the erase flag are
            // copied out because ps is gone when the handler returns.
            BeginPaint(hwnd, &ps);
            painted = ps.rcPaint;
            erase = ps.fErase;
            EndPaint(hwnd, &ps);
            return 0;
        }
        return std::nullopt;
    };
    HWND hwnd = uitest::MakeWindow(&h, nullptr, WS_POPUP, {0, 0, 200, 100});
    uitest::Drain();
    log.Clear();
    // A hidden window has nothing to paint.
    InvalidateRect(hwnd, nullptr, FALSE);
    // Drain returns the number of messages it handled, so 0 means that no paint was made at all.
    EXPECT_EQ(uitest::Drain(), 0);

    ShowWindow(hwnd, SW_SHOWNA);
    // Showing the window causes messages of its own, which are handled and cleared here so that
    // the next log holds only what the two invalid rectangles cause.
    uitest::Drain();
    log.Clear();
    RECT a = {10, 10, 20, 20}, b = {50, 40, 60, 45};
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, TRUE);
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    uitest::Drain();
    // U1 was posted after both calls to InvalidateRect and still comes first. One PAINT serves
    // both rectangles, and ERASE follows it because BeginPaint sends it; the TRUE of the second
    // call is enough to ask for erasing.
    EXPECT_EQ(log.Entries(), (Entries{"w U1", "w PAINT", "w ERASE"}));
    // The paint rectangle is the box around both parts: left min(10, 50), top min(10, 40), right
    // max(20, 60) and bottom max(20, 45).
    EXPECT_EQ(painted.left, 10);
    EXPECT_EQ(painted.top, 10);
    EXPECT_EQ(painted.right, 60);
    EXPECT_EQ(painted.bottom, 45);
    EXPECT_TRUE(erase);  // the class has no brush: nobody erased
    RECT update;
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));

    // UpdateWindow paints at once; ValidateRect takes the need away.
    log.Clear();
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    // No Drain is needed, as UpdateWindow sends the message itself. ERASE is missing because the
    // region was invalidated with FALSE.
    EXPECT_EQ(log.Entries(), (Entries{"w PAINT"}));
    InvalidateRect(hwnd, nullptr, FALSE);
    ValidateRect(hwnd, nullptr);
    EXPECT_EQ(uitest::Drain(), 0);
    DestroyWindow(hwnd);
}

TEST(Window, DrawingThroughTheWindowDcReachesItsSurface)
{
    Handler h;
    HWND hwnd = uitest::MakeWindow(&h, nullptr, WS_POPUP, {0, 0, 40, 30});
    uint64_t version = zvui::GetWindowSurfaceVersion(hwnd);
    HDC dc = GetDC(hwnd);
    ASSERT_TRUE(dc);
    // Right and bottom are excluded, so the fill covers pixels 5 to 9 each way: (7, 7) is inside
    // and (2, 2) is not.
    RECT rc = {5, 5, 10, 10};
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    // Getting the context, one fill and the release together raise the version by exactly one.
    EXPECT_EQ(zvui::GetWindowSurfaceVersion(hwnd), version + 1);
    auto surface = zvui::GetWindowSurface(hwnd);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->Width(), 40);
    EXPECT_EQ(surface->Height(), 30);
    // Line takes y and the index is x. A pixel is laid out as 0xAARRGGBB, unlike the COLORREF made
    // by RGB, which has red in its lowest byte.
    EXPECT_EQ(surface->Line(7)[7], 0xFFFF0000u);
    EXPECT_NE(surface->Line(2)[2], 0xFFFF0000u);
    // The surface follows the client size and keeps what still fits.
    MoveWindow(hwnd, 0, 0, 20, 20, FALSE);
    // The surface is asked for again, so the check does not depend on whether a resize keeps the
    // earlier object. Pixel (7, 7) still lies inside 20 by 20 and must stay red.
    surface = zvui::GetWindowSurface(hwnd);
    EXPECT_EQ(surface->Width(), 20);
    EXPECT_EQ(surface->Line(7)[7], 0xFFFF0000u);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 0);  // released already
    DestroyWindow(hwnd);
    EXPECT_EQ(GetDC(hwnd), nullptr);
}

TEST(Window, AWindowsPixelsAreOpaqueWhateverTheirAlphaBytes)
{
    Handler h;
    HWND hwnd = uitest::MakeWindow(&h, nullptr, WS_POPUP, {0, 0, 8, 8});
    auto surface = zvui::GetWindowSurface(hwnd);
    ASSERT_TRUE(surface);
    // Row 2, column 3 is the pixel that QImage names (3, 2), as QImage takes x first. The alpha
    // byte is 0 here and must read as 0xFF below.
    surface->Line(2)[3] = 0x00336699u;  // as a blit that kept a blank picture's alpha leaves it
    // mkstemp writes the chosen name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/zvwindowXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(zvui::SaveWindowImage(hwnd, path));
    QImage saved(QString::fromUtf8(path));
    // The image has been read into memory by now, so the file can go before the checks.
    unlink(path);
    EXPECT_EQ(saved.pixel(3, 2), 0xFF336699u);
    EXPECT_EQ(surface->OpaqueImage().pixel(3, 2), 0xFF336699u);
    DestroyWindow(hwnd);
}

TEST(Window, ThePaintOfAWindowWithABrushErasesWithIt)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = &uitest::TestProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "UiTestWhite";
    ASSERT_TRUE(RegisterClass(&wc));
    EXPECT_FALSE(RegisterClass(&wc));  // once per name
    Handler h;
    // The class is found although its name is written in lower case. The last argument reaches
    // TestProc in WM_NCCREATE as the handler; h is empty, so every message goes to DefWindowProc.
    HWND hwnd = CreateWindowEx(0, "uitestwhite", "", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, nullptr, nullptr, nullptr, &h);
    ASSERT_TRUE(hwnd);
    // The paint waits for the queue; without this step the surface would be read before the white
    // brush had erased it.
    uitest::Drain();
    EXPECT_EQ(zvui::GetWindowSurface(hwnd)->Line(3)[3], 0xFFFFFFFFu);
    DestroyWindow(hwnd);
}

TEST(Window, RightButtonUpBecomesAContextMenuInScreenCoordinates)
{
    POINT at = {};
    HWND from = nullptr;
    Handler h = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_CONTEXTMENU) {
            // The message arrives at the parent, but its wParam still names the child where the
            // button was released.
            from = reinterpret_cast<HWND>(wParam);
            at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            return 0;
        }
        return std::nullopt;
    };
    HWND top = uitest::MakeWindow(&h, nullptr, WS_POPUP, {100, 100, 300, 300});
    Handler none;
    HWND child = uitest::MakeWindow(&none, top, WS_CHILD, {10, 10, 50, 50});
    PostMessage(child, WM_RBUTTONUP, 0, MAKELPARAM(3, 4));
    uitest::Drain();
    // The child does not handle it, so its parent gets it.
    EXPECT_EQ(from, child);
    // The child's corner is at 100 + 10 = 110 on the screen, so client point (3, 4) becomes (113,
    // 114).
    EXPECT_EQ(at.x, 113);
    EXPECT_EQ(at.y, 114);
    DestroyWindow(top);
}

TEST(Window, EachWindowOfTheQtThreadHasAWidgetThatFollowsIt)
{
    Handler h;
    HWND top = uitest::MakeWindow(&h, nullptr, WS_POPUP, {30, 40, 230, 140});
    HWND child = uitest::MakeWindow(&h, top, WS_CHILD | WS_VISIBLE, {5, 6, 55, 36});
    QWidget* wt = zvui::GetWindowWidget(top);
    QWidget* wc = zvui::GetWindowWidget(child);
    ASSERT_TRUE(wt && wc);
    EXPECT_EQ(wc->parentWidget(), wt);
    // QRect takes width and height, so the rectangle {5, 6, 55, 36} becomes 50 by 30.
    EXPECT_EQ(wc->geometry(), QRect(5, 6, 50, 30));
    EXPECT_FALSE(wt->isVisible());
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(wt->isVisible());
    // The child had WS_VISIBLE from the start but shows only once its parent does.
    EXPECT_TRUE(wc->isVisible());
    MoveWindow(child, 1, 2, 3, 4, TRUE);
    EXPECT_EQ(wc->geometry(), QRect(1, 2, 3, 4));
    EnableWindow(child, FALSE);
    EXPECT_FALSE(wc->isEnabled());
    EXPECT_FALSE(IsWindowEnabled(child));
    DestroyWindow(top);
    EXPECT_EQ(zvui::GetWindowWidget(child), nullptr);
    // Windows of other threads have none.
    HWND other = nullptr;
    std::thread([&] {
        // The window is made and destroyed inside the thread because only the owning thread may
        // destroy it.
        other = uitest::MakeWindow(&h);
        EXPECT_EQ(zvui::GetWindowWidget(other), nullptr);
        DestroyWindow(other);
    }).join();
}

}  // namespace test_platform_ui_window
