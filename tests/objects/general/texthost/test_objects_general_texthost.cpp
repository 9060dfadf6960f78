// The windowless text host on a real window: geometry and units, the messages it answers
// itself, text typed, streamed and drawn into a back buffer, notifications and redraws
// going to the owner's callbacks, focus and in-place activation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/general/texthost/TxtWinHost.h"
#include "platform/gdi/font.h"
#include "platform/gdi/syscolor.h"
#include "platform/richedit/caret.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/keystate.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "tests/platform/gdi/support.h"

namespace test_objects_general_texthost {

// Collects what the two callbacks deliver. The fixture hands its address to the host as the user
// pointer, and since gtest builds a new fixture for each test, the records start empty every time.
struct Owner {
    std::vector<DWORD> notified;
    std::vector<RECT> resizes;
    int redraws = 0;
};

// What data points to depends on code, so it is cast to REQRESIZE for EN_REQUESTRESIZE alone. The
// rectangle is copied out, so a test can read it after the callback has returned.
void OnNotify(void* user, DWORD code, void* data)
{
    Owner* o = static_cast<Owner*>(user);
    o->notified.push_back(code);
    if (code == EN_REQUESTRESIZE) o->resizes.push_back(static_cast<REQRESIZE*>(data)->rc);
}

// Counts the redraw requests and ignores their parameters, since the tests ask only whether a
// redraw reached the owner.
int OnInvalidate(void* user, WPARAM, LPARAM)
{
    ++static_cast<Owner*>(user)->redraws;
    return 0;
}

class TextHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gdi::PrepareFontMap();
        // A function static: built the first time the suite is set up and kept until the process
        // ends, so it outlives every window the tests make.
        static zvui::Application app;
        WNDCLASS wc{};
        wc.lpfnWndProc = &DefWindowProc;
        wc.lpszClassName = "TextHostTest";
        RegisterClass(&wc);
    }
    void SetUp() override
    {
        // A popup without border or caption has a client area equal to its full 200 by 100 pixels,
        // the same size as the back buffer in the drawing test.
        hwnd = CreateWindowEx(0, "TextHostTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(hwnd);
    }
    void TearDown() override
    {
        // The host goes before the window whose handle it was given. A test that releases the host
        // itself sets the pointer to null, otherwise the reference would be dropped twice.
        if (host) host->Release();
        DestroyWindow(hwnd);
    }
    // Takes edges, while CreateTextHost takes a position and a size: the default {10, 20, 110, 70}
    // is passed as 10, 20, 100, 50. The one reference made is kept in host for TearDown, so a test
    // that calls this again must release the earlier host first.
    CTxtWinHost* Make(DWORD style = ES_MULTILINE, RECT rc = RECT{10, 20, 110, 70}, bool callbacks = true)
    {
        CTxtWinHost* made = nullptr;
        EXPECT_TRUE(CreateTextHost(hwnd, hwnd, style, "", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                   callbacks ? &OnNotify : nullptr, callbacks ? &OnInvalidate : nullptr, &owner, &made));
        host = made;
        return made;
    }
    LRESULT Forward(UINT message, WPARAM w = 0, LPARAM l = 0) { return host->ForwardMessage(hwnd, message, w, l); }
    // The text as UTF-8 ("\r" between paragraphs).
    std::string Text()
    {
        // The caller owns the BSTR, so it is converted to a std::string before being freed. A null
        // one counts as empty text.
        BSTR b = nullptr;
        host->GetTextServices()->TxGetText(&b);
        if (!b) return std::string();
        std::string out = QString::fromStdU16String(std::u16string(reinterpret_cast<const char16_t*>(b))).toStdString();
        SysFreeString(b);
        return out;
    }
    // Reads the format of the characters from "from" up to but not including "to": Format(1, 2)
    // covers the second character. It works by selecting them, so the earlier selection is lost.
    CHARFORMAT2W Format(LONG from, LONG to)
    {
        CHARRANGE r{from, to};
        LRESULT res = 0;
        host->TxSendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r), &res);
        CHARFORMAT2W cf{};
        // The control tells the versions of the structure apart by cbSize, so it has to be set
        // before the message is sent.
        cf.cbSize = sizeof(cf);
        host->TxSendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf), &res);
        return cf;
    }

    HWND hwnd = nullptr;
    CTxtWinHost* host = nullptr;
    Owner owner;
};

TEST_F(TextHostTest, CreationGeometryUnitsAndDefaults)
{
    ASSERT_TRUE(Make());
    RECT rc;
    host->TxGetClientRect(&rc);
    // The client area is the given rectangle less five pixels on each side: 10 + 5 = 15, 20 + 5 =
    // 25, 110 - 5 = 105 and 70 - 5 = 65.
    EXPECT_EQ(rc.left, 15);
    EXPECT_EQ(rc.top, 25);
    EXPECT_EQ(rc.right, 105);
    EXPECT_EQ(rc.bottom, 65);
    host->GetControlRect(&rc);
    EXPECT_EQ(rc.left, 15);
    EXPECT_EQ(rc.bottom, 65);
    SIZE extent;
    host->TxGetExtent(&extent);
    // The extent is in hundredths of a millimetre, 2540 to the inch, at 96 pixels per inch. The
    // width 105 - 15 = 90 pixels gives 2381, the height 65 - 25 = 40 gives 1058.
    EXPECT_EQ(extent.cx, MulDiv(90, 2540, 96));
    EXPECT_EQ(extent.cy, MulDiv(40, 2540, 96));

    // Starts empty, multi-line, rich text, word-wrapped, 32767 characters at most.
    EXPECT_EQ(Text(), "");
    DWORD bits = 0;
    host->TxGetPropertyBits(0xFFFFFFFF, &bits);
    EXPECT_EQ(bits, TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_WORDWRAP | TXTBIT_HIDESELECTION);
    DWORD max = 0;
    host->TxGetMaxLength(&max);
    EXPECT_EQ(max, 32767u);
    const CHARFORMAT2W* cf = nullptr;
    host->TxGetCharFormat(&cf);
    EXPECT_EQ(cf->cbSize, 116u);
    EXPECT_EQ(cf->dwMask, 0xF800003Fu);
    EXPECT_EQ(cf->dwEffects, CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR);
    // Pixels to twips, 1440 to the inch: -12 pixels become -180.
    EXPECT_EQ(cf->yHeight, -12 * 1440 / 96);  // the system font's height, sign kept
    const PARAFORMAT2* pf = nullptr;
    host->TxGetParaFormat(&pf);
    // 156 bytes is the size of the shorter PARAFORMAT, which ends with the tab stops, although the
    // pointer is to a PARAFORMAT2.
    EXPECT_EQ(pf->cbSize, 156u);
    EXPECT_EQ(pf->dwMask, 0x8001003Fu);
    EXPECT_EQ(pf->rgxTabs[0], 720);
    LONG accel = 0;
    host->TxGetAcceleratorPos(&accel);
    EXPECT_EQ(accel, -1);

    // The layout rectangle moves the client area; the extent follows only when asked.
    host->SetLayoutRect(RECT{0, 0, 60, 30}, FALSE);
    host->TxGetExtent(&extent);
    EXPECT_EQ(extent.cx, MulDiv(90, 2540, 96));
    host->SetLayoutRect(RECT{0, 0, 60, 30}, TRUE);
    host->TxGetExtent(&extent);
    // 60 - 10 = 50 pixels wide and 30 - 10 = 20 high, after the same five-pixel inset on each
    // side.
    EXPECT_EQ(extent.cx, MulDiv(50, 2540, 96));
    EXPECT_EQ(extent.cy, MulDiv(20, 2540, 96));
}

TEST_F(TextHostTest, StylesGivePropertyBitsAndScrollBars)
{
    struct Case {
        DWORD style;
        DWORD bits;
    };
    // Word wrap is expected in the second row alone, which is multi-line without horizontal
    // scrolling; WS_HSCROLL takes it away in the third. ES_NOHIDESEL works in reverse, removing
    // the hide-selection bit.
    const Case cases[] = {
        {ES_AUTOHSCROLL, TXTBIT_RICHTEXT | TXTBIT_HIDESELECTION},
        {ES_MULTILINE | ES_READONLY | ES_NOHIDESEL, TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_READONLY | TXTBIT_WORDWRAP},
        {ES_MULTILINE | ES_PASSWORD | WS_HSCROLL,
         TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_USEPASSWORD | TXTBIT_HIDESELECTION},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Make(c.style));
        DWORD bits = 0;
        // Asks for all bits, so a bit set by mistake fails the comparison as well as a missing
        // one.
        host->TxGetPropertyBits(0xFFFFFFFF, &bits);
        EXPECT_EQ(bits, c.bits) << std::hex << c.style;
        DWORD bars = 0;
        host->TxGetScrollBars(&bars);
        EXPECT_EQ(bars, c.style & (WS_HSCROLL | ES_AUTOHSCROLL));
        // Each round makes its own host, so the old one is released here, and the pointer cleared
        // in case the next Make fails and TearDown runs.
        host->Release();
        host = nullptr;
    }
}

TEST_F(TextHostTest, SetCursorOnlyInsideTheFivePixelBand)
{
    ASSERT_TRUE(Make());
    struct Case {
        POINT pt;
        BOOL handled;
    };
    // The points straddle the edges of the client area 15..105 by 25..65. Left and top belong to
    // it, right and bottom do not: x = 104 is handled, x = 105 is not.
    const Case cases[] = {{{15, 25}, TRUE},  {{14, 25}, FALSE}, {{15, 24}, FALSE}, {{104, 64}, TRUE},
                          {{105, 64}, FALSE}, {{104, 65}, FALSE}, {{10, 20}, FALSE}, {{60, 40}, TRUE}};
    for (const Case& c : cases) EXPECT_EQ(host->DoSetCursor(nullptr, &c.pt), c.handled) << c.pt.x << "," << c.pt.y;
    // A rectangle passed in replaces the host's own and gets the same inset: 100..120 shrinks to
    // 105..115, so 110 is inside and 102 lies on the rim.
    const RECT other{100, 100, 120, 120};
    const POINT in{110, 110}, rim{102, 110};
    EXPECT_TRUE(host->DoSetCursor(&other, &in));
    EXPECT_FALSE(host->DoSetCursor(&other, &rim));
    EXPECT_FALSE(host->DoSetCursor(nullptr, nullptr));
}

TEST_F(TextHostTest, MessagesTheHostAnswersItself)
{
    ASSERT_TRUE(Make());
    DWORD max = 0;
    // A limit of 0 stands for 65536, not for "no text". EM_LIMITTEXT carries its value in wParam,
    // EM_EXLIMITTEXT below in lParam.
    Forward(EM_LIMITTEXT, 0);
    host->TxGetMaxLength(&max);
    EXPECT_EQ(max, 65536u);
    Forward(EM_EXLIMITTEXT, 0, 100);
    host->TxGetMaxLength(&max);
    EXPECT_EQ(max, 100u);

    // WM_SETTEXT raises a smaller maximum to the text's byte count, and the text all arrives.
    Forward(EM_LIMITTEXT, 32767);
    const std::string big(40000, 'a');
    EXPECT_EQ(Forward(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(big.c_str())), 1);
    host->TxGetMaxLength(&max);
    EXPECT_EQ(max, 40000u);
    EXPECT_EQ(Text().size(), 40000u);
    const std::string gbk = "中文";
    Forward(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(gbk.c_str()));
    EXPECT_EQ(Text(), std::string(u8"中文"));

    // Event mask: kept by the host and passed on.
    EXPECT_EQ(Forward(EM_SETEVENTMASK, 0, ENM_CHANGE), 0);
    EXPECT_EQ(Forward(EM_GETEVENTMASK), static_cast<LRESULT>(ENM_CHANGE));

    // Options: OR adds style bits and word selection; read-only then holds typing back.
    EXPECT_EQ(Forward(EM_GETOPTIONS), 0);
    const LRESULT now = Forward(EM_SETOPTIONS, ECOOP_OR, ECO_READONLY | ECO_AUTOWORDSELECTION | ECO_NOHIDESEL);
    EXPECT_EQ(now, static_cast<LRESULT>(ECO_READONLY | ECO_AUTOWORDSELECTION | ECO_NOHIDESEL));
    DWORD bits = 0;
    host->TxGetPropertyBits(TXTBIT_READONLY | TXTBIT_AUTOWORDSEL | TXTBIT_HIDESELECTION, &bits);
    // Hide-selection was asked for too, but ECO_NOHIDESEL has switched it off, so it is missing
    // from the answer.
    EXPECT_EQ(bits, TXTBIT_READONLY | TXTBIT_AUTOWORDSEL);
    Forward(WM_CHAR, 'x');
    EXPECT_EQ(Text(), std::string(u8"中文"));
    EXPECT_EQ(Forward(EM_SETREADONLY, FALSE), 1);
    Forward(WM_CHAR, 'x');
    // WM_SETTEXT left the insertion point at the start, so the typed character lands before the
    // existing text.
    EXPECT_EQ(Text(), std::string(u8"x中文"));

    // Background colour: the previous one comes back; the own colour answers COLOR_WINDOW.
    EXPECT_EQ(Forward(EM_SETBKGNDCOLOR, 0, RGB(1, 2, 3)), 0);
    EXPECT_EQ(host->TxGetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
    // A wParam of 1 returns to the system colour and ignores lParam; the result is still the
    // colour that was replaced.
    EXPECT_EQ(Forward(EM_SETBKGNDCOLOR, 1, 0), static_cast<LRESULT>(RGB(1, 2, 3)));
    EXPECT_EQ(host->TxGetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW));

    // Dialog codes: all keys for a multi-line host.
    EXPECT_EQ(Forward(WM_GETDLGCODE),
              static_cast<LRESULT>(DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_HASSETSEL));
    EXPECT_EQ(Forward(WM_PAINT), 0);

    // The formatting rectangle: the client rectangle less the view inset.
    RECT rc{};
    const RECT want{30, 30, 80, 60};
    Forward(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&want));
    Forward(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rc));
    EXPECT_EQ(rc.left, 30);
    EXPECT_EQ(rc.top, 30);
    EXPECT_EQ(rc.right, 80);
    EXPECT_EQ(rc.bottom, 60);
    // A null rectangle drops the one set above and goes back to the whole client area.
    Forward(EM_SETRECT, 0, 0);
    Forward(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rc));
    EXPECT_EQ(rc.left, 15);
    EXPECT_EQ(rc.bottom, 65);
}

TEST_F(TextHostTest, TypedTextIsDrawnInsideTheControlRectOnly)
{
    ASSERT_TRUE(Make());
    host->SetTransparentBack(TRUE);
    MemDC back(200, 100);
    const uint32_t background = 0xFF102030;
    // Every pixel starts with one known colour, so any that differs later was touched by the
    // drawing.
    back.Fill(background);
    Forward(WM_SETFOCUS);
    // The cast keeps a byte above 0x7F from being sign-extended into a huge wParam.
    for (const char* p = "Hello"; *p; ++p) Forward(WM_CHAR, static_cast<unsigned char>(*p));
    Forward(WM_IME_CHAR, 0xD6D0);  // 中 as the control pairs the bytes
    Forward(WM_CHAR, '\r');
    Forward(WM_CHAR, 'w');
    EXPECT_EQ(Text(), std::string(u8"Hello中\rw"));
    EXPECT_GT(owner.redraws, 0);

    RECT rc;
    host->GetControlRect(&rc);
    EXPECT_TRUE(host->DrawTo(back, &rc));
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (back.At(x, y) != background) {
                // Right and bottom are excluded, as in the cursor test.
                const bool in = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
                (in ? inside : outside)++;
            }
    // A low threshold shows that glyphs were drawn without depending on the exact shapes of a
    // font.
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);

    // Opaque: the window colour fills the control rectangle exactly.
    host->SetTransparentBack(FALSE);
    host->TxSendMessage(WM_KILLFOCUS, 0, 0, nullptr);  // no caret
    // With the text emptied and the caret gone, the background is all that is left to draw, so
    // each pixel can be checked against plain white.
    Forward(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    back.Fill(background);
    host->DrawTo(back, &rc);
    EXPECT_TRUE(back.OnlyInside(rc, 0xFFFFFFFF));
}

TEST_F(TextHostTest, StreamedRtfGivesTextAndFormats)
{
    ASSERT_TRUE(Make());
    // The two escaped bytes \'d6\'d0 form one character in code page 936, so the document holds
    // three characters, and the bold, coloured group covers just the middle one.
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
        "{\\colortbl ;\\red0\\green128\\blue0;}\\f0\\fs28 a{\\b\\cf1 \\'d6\\'d0}b}";
    // The members are the data, its size and the read position. The source only points into the
    // string, which must stay alive while it is read.
    tagTextStreamSource source{reinterpret_cast<const BYTE*>(rtf.data()), static_cast<LONG>(rtf.size()), 0};
    host->StreamInText(&source, SF_RTF);
    EXPECT_EQ(source.nPos, static_cast<LONG>(rtf.size()));
    EXPECT_EQ(Text(), std::string(u8"a中b"));
    const CHARFORMAT2W zhong = Format(1, 2);
    EXPECT_TRUE(zhong.dwEffects & CFE_BOLD);
    EXPECT_FALSE(zhong.dwEffects & CFE_AUTOCOLOR);
    EXPECT_EQ(zhong.crTextColor, RGB(0, 128, 0));
    // \fs counts half-points: 28 is 14 points, and at 20 twips to the point that makes 280.
    EXPECT_EQ(zhong.yHeight, 280);
    EXPECT_FALSE(Format(0, 1).dwEffects & CFE_BOLD);

    // Plain text, then no data at all: the text is emptied.
    const std::string plain = "x\r\ny";
    tagTextStreamSource text{reinterpret_cast<const BYTE*>(plain.data()), static_cast<LONG>(plain.size()), 0};
    host->StreamInText(&text, SF_TEXT);
    EXPECT_EQ(Text(), "x\ry");
    tagTextStreamSource none{nullptr, 0, 0};
    host->StreamInText(&none, SF_RTF);
    EXPECT_EQ(Text(), "");
    // A read position past the end reads nothing.
    tagTextStreamSource past{reinterpret_cast<const BYTE*>(plain.data()), static_cast<LONG>(plain.size()), 99};
    host->StreamInText(&past, SF_TEXT);
    EXPECT_EQ(Text(), "");
}

TEST_F(TextHostTest, NotificationsAndRedrawsGoToTheOwner)
{
    ASSERT_TRUE(Make());
    // Adds to the mask already in force instead of replacing it; without these bits the control
    // would not send the two notifications.
    Forward(EM_SETEVENTMASK, 0, Forward(EM_GETEVENTMASK) | ENM_CHANGE | ENM_REQUESTRESIZE);
    owner.redraws = 0;
    // Empties the update region, so that whatever GetUpdateRect reports at the end comes from the
    // typing.
    ValidateRect(hwnd, nullptr);
    Forward(WM_CHAR, 'a');
    // An assertion that stops the test here, since the lines below index into the vector. The
    // order matters too: the change is reported before the resize request.
    ASSERT_GE(owner.notified.size(), 2u);
    EXPECT_EQ(owner.notified[0], static_cast<DWORD>(EN_CHANGE));
    EXPECT_EQ(owner.notified[1], static_cast<DWORD>(EN_REQUESTRESIZE));
    ASSERT_EQ(owner.resizes.size(), 1u);
    EXPECT_EQ(owner.resizes[0].right, 90);  // the text area's width, word-wrapped
    EXPECT_GT(owner.resizes[0].bottom, 0);
    EXPECT_GT(owner.redraws, 0);
    // The window itself is never invalidated while a callback is there.
    RECT update;
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
}

TEST_F(TextHostTest, WithoutCallbacksTheWindowIsInvalidated)
{
    ASSERT_TRUE(Make(ES_MULTILINE, RECT{10, 20, 110, 70}, false));
    RECT update;
    // Showing the window may already have left an update region, so it is cleared and checked
    // first; what appears after the key press is then due to the host.
    ValidateRect(hwnd, nullptr);
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
    Forward(WM_CHAR, 'a');
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
}

TEST_F(TextHostTest, ActivationAndFocusShowAndHideTheCaret)
{
    ASSERT_TRUE(Make());
    EXPECT_EQ(host->TxSendMessage(WM_SETFOCUS, 0, 0, nullptr), S_OK);
    zvui::CaretState caret = zvui::GetCaretState();
    EXPECT_TRUE(caret.visible);
    EXPECT_EQ(caret.owner, hwnd);
    // The text is empty, so the caret stands at the top left corner of the client area, (15, 25).
    EXPECT_EQ(caret.position.x, 15);
    EXPECT_EQ(caret.position.y, 25);
    EXPECT_EQ(host->TxInPlaceDeactivate(), S_OK);
    EXPECT_FALSE(zvui::GetCaretState().visible);
    // The focus was not taken away in between, so activating in place brings the caret back
    // without another WM_SETFOCUS.
    EXPECT_EQ(host->TxInPlaceActivate(nullptr), S_OK);
    EXPECT_TRUE(zvui::GetCaretState().visible);
    host->TxSendMessage(WM_KILLFOCUS, 0, 0, nullptr);
    EXPECT_FALSE(zvui::GetCaretState().visible);
    // Keys still reach the services; ones they have no use for are marked.
    EXPECT_EQ(Forward(WM_KEYDOWN, 'Q'), static_cast<LRESULT>(S_MSG_KEY_IGNORED));
    EXPECT_NE(Forward(WM_KEYDOWN, VK_LEFT), static_cast<LRESULT>(S_MSG_KEY_IGNORED));
}

TEST_F(TextHostTest, InterfacesAndReferenceCount)
{
    ASSERT_TRUE(Make());
    void* p = nullptr;
    ASSERT_EQ(host->QueryInterface(IID_ITextEditControl, &p), S_OK);
    // Cast to exactly the interface that was asked for: with several base classes its address may
    // differ from that of the host object.
    ITextEditControl* edit = static_cast<ITextEditControl*>(p);
    const std::string hi = "hi";
    edit->ForwardMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(hi.c_str()));
    EXPECT_EQ(Text(), "hi");
    // Creation gave one reference and QueryInterface a second, so one is left here.
    EXPECT_EQ(edit->Release(), 1u);
    ASSERT_EQ(host->QueryInterface(IID_ITextHost, &p), S_OK);
    EXPECT_EQ(static_cast<ITextHost*>(p), static_cast<ITextHost*>(host));
    // Gives back the reference QueryInterface has just added; the last one remains for TearDown.
    EXPECT_EQ(host->Release(), 1u);
    EXPECT_EQ(host->QueryInterface(IID_ITextServices, &p), E_NOINTERFACE);
    // The out pointer is left alone when nothing can be made (no services without fonts
    // would be the usual case; a null window still has a context here, so this one works).
    CTxtWinHost* other = nullptr;
    EXPECT_TRUE(CreateTextHost(nullptr, nullptr, ES_MULTILINE, "初始", 0, 0, 50, 20, nullptr, nullptr, nullptr, &other));
    ASSERT_TRUE(other);
    // Text() reads the fixture's host, so this second one is read by hand.
    BSTR b = nullptr;
    other->GetTextServices()->TxGetText(&b);
    EXPECT_EQ(QString::fromStdU16String(reinterpret_cast<const char16_t*>(b)).toStdString(), std::string(u8"初始"));
    SysFreeString(b);
    // This host is not in the fixture, so its only reference is dropped here, and the count of 0
    // shows that nothing else still holds it.
    EXPECT_EQ(other->Release(), 0u);
}

}  // namespace test_objects_general_texthost
