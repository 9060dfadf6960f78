// Key state follows the key and mouse messages a thread takes from its queue, as the
// platform keeps it; TranslateMessage types characters (GBK bytes for Chinese text);
// Qt's input reaches a window as the platform's messages with their packing.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include "platform/ui/capture.h"
#include "platform/ui/cursor.h"
#include "platform/ui/keystate.h"
#include "platform/ui/widget.h"
#include "testwindow.h"

namespace test_platform_ui_keystate {

using uitest::Handler;
using uitest::Log;

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

using Entries = std::vector<std::string>;

LPARAM KeyParam(bool up, int scan = 0x1E) { return 1 | (scan << 16) | (up ? (3u << 30) : 0); }

void Take(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    PostMessage(hwnd, msg, wParam, lParam);
    uitest::Drain();
}

TEST(KeyState, FollowsTheMessagesTakenFromTheQueue)
{
    Handler h;
    HWND hwnd = uitest::MakeWindow(&h);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);

    PostMessage(hwnd, WM_KEYDOWN, VK_SHIFT, KeyParam(false, 0x2A));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // not taken yet
    uitest::Drain();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_RSHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);

    // Right Control has the extended bit; the generic code stays down while either side is.
    Take(hwnd, WM_KEYDOWN, VK_CONTROL, KeyParam(false, 0x1D) | (1 << 24));
    EXPECT_LT(GetKeyState(VK_RCONTROL), 0);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    Take(hwnd, WM_KEYUP, VK_CONTROL, KeyParam(true, 0x1D) | (1 << 24));
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);

    Take(hwnd, WM_KEYUP, VK_SHIFT, KeyParam(true, 0x2A));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);

    // The low bit toggles with each press: Caps Lock on, then off.
    int before = GetKeyState(VK_CAPITAL) & 1;
    Take(hwnd, WM_KEYDOWN, VK_CAPITAL, KeyParam(false, 0x3A));
    Take(hwnd, WM_KEYUP, VK_CAPITAL, KeyParam(true, 0x3A));
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, before ^ 1);
    Take(hwnd, WM_KEYDOWN, VK_CAPITAL, KeyParam(false, 0x3A));
    Take(hwnd, WM_KEYUP, VK_CAPITAL, KeyParam(true, 0x3A));
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, before);

    Take(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
    Take(hwnd, WM_LBUTTONUP, 0, 0);
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
    Take(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, 0);
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
    Take(hwnd, WM_RBUTTONUP, 0, 0);

    EXPECT_EQ(GetKeyState(0), 0);
    EXPECT_EQ(GetKeyState(1000), 0);
    DestroyWindow(hwnd);
}

TEST(KeyState, TranslateMessageTypesTheCharacterOfTheKey)
{
    Log log;
    Handler h = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_CHAR) log.Add("char " + std::to_string(wParam));
        if (msg == WM_USER) log.Add("user");
        return std::nullopt;
    };
    HWND hwnd = uitest::MakeWindow(&h);
    struct Case {
        UINT vk;
        bool shift;
        bool control;
        int expected;  // 0: no character
    } cases[] = {
        {'A', false, false, 'a'}, {'A', true, false, 'A'}, {'1', true, false, '!'}, {VK_RETURN, false, false, '\r'},
        {VK_SPACE, false, false, ' '}, {'C', false, true, 3}, {VK_LEFT, false, false, 0}, {VK_F5, false, false, 0},
        {VK_OEM_2, true, false, '?'},
    };
    for (const Case& c : cases) {
        log.Clear();
        if (c.shift) Take(hwnd, WM_KEYDOWN, VK_SHIFT, KeyParam(false, 0x2A));
        if (c.control) Take(hwnd, WM_KEYDOWN, VK_CONTROL, KeyParam(false, 0x1D));
        PostMessage(hwnd, WM_KEYDOWN, c.vk, KeyParam(false));
        PostMessage(hwnd, WM_USER, 0, 0);
        uitest::Drain();
        Entries want;
        if (c.expected) want.push_back("char " + std::to_string(c.expected));
        want.push_back("user");  // the character comes right after its key
        EXPECT_EQ(log.Entries(), want) << "key " << c.vk;
        if (c.shift) Take(hwnd, WM_KEYUP, VK_SHIFT, KeyParam(true, 0x2A));
        if (c.control) Take(hwnd, WM_KEYUP, VK_CONTROL, KeyParam(true, 0x1D));
    }
    MSG up = {hwnd, WM_KEYUP, 'A', KeyParam(true), 0, {0, 0}, 0};
    EXPECT_FALSE(TranslateMessage(&up));
    DestroyWindow(hwnd);
}

TEST(QtInput, MouseReachesTheWindowAsMessagesInClientCoordinates)
{
    Log log;
    Handler h = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        std::string pt = std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam));
        switch (msg) {
        case WM_SETCURSOR: log.Add("setcursor " + std::to_string(HIWORD(lParam))); break;
        case WM_LBUTTONDOWN: log.Add("down " + pt + " " + std::to_string(wParam)); break;
        case WM_LBUTTONUP: log.Add("up " + pt + " " + std::to_string(wParam)); break;
        case WM_LBUTTONDBLCLK: log.Add("dbl " + pt); break;
        case WM_MOUSEMOVE: log.Add("move " + pt); break;
        default: break;
        }
        return std::nullopt;
    };
    HWND hwnd = uitest::MakeWindow(&h, nullptr, WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    QWidget* widget = zvui::GetWindowWidget(hwnd);
    ASSERT_TRUE(widget);
    uitest::Drain();
    log.Clear();

    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(12, 34));
    bool downDuring = false;
    uitest::Handler peek = [&](HWND hw, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (msg == WM_LBUTTONDOWN) downDuring = GetKeyState(VK_LBUTTON) < 0;
        return h(hw, msg, w, l);
    };
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&peek));
    uitest::Drain();
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(12, 34));
    uitest::Drain();
    EXPECT_EQ(log.Entries(), (Entries{"setcursor 513", "down 12,34 1", "setcursor 514", "up 12,34 0"}));
    EXPECT_TRUE(downDuring);
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);

    // The class asks for double clicks.
    log.Clear();
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
    uitest::Drain();
    Entries entries = log.Entries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "dbl 3,4"), entries.end());

    // With the capture, input anywhere goes to the capturing window.
    Log other;
    Handler ho = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_LBUTTONDOWN) other.Add("down");
        return std::nullopt;
    };
    HWND second = uitest::MakeWindow(&ho, nullptr, WS_POPUP | WS_VISIBLE, {300, 0, 400, 100});
    SetCapture(second);
    EXPECT_EQ(GetCapture(), second);
    log.Clear();
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    uitest::Drain();
    EXPECT_EQ(other.Entries(), (Entries{"down"}));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    uitest::Drain();
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&h));
    DestroyWindow(second);
    DestroyWindow(hwnd);
}

TEST(QtInput, TypedChineseArrivesAsGbkBytesOfWmChar)
{
    Log log;
    Handler h = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_CHAR) log.Add("char " + std::to_string(wParam));
        if (msg == WM_KEYDOWN) log.Add("key " + std::to_string(wParam));
        return std::nullopt;
    };
    HWND hwnd = uitest::MakeWindow(&h, nullptr, WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    SetFocus(hwnd);
    QWidget* widget = zvui::GetWindowWidget(hwnd);
    ASSERT_TRUE(widget);
    uitest::Drain();
    log.Clear();
    QTest::keyClick(widget, Qt::Key_A, Qt::NoModifier);
    // A character with no key of its own, as an input method delivers it.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(u8"中"));
    QCoreApplication::sendEvent(widget, &press);
    uitest::Drain();
    // "中" is D6 D0 in code page 936.
    EXPECT_EQ(log.Entries(), (Entries{"key 65", "char 97", "char 214", "char 208"}));
    DestroyWindow(hwnd);
}

}  // namespace test_platform_ui_keystate
