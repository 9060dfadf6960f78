// The text services as a host drives them: typing, keys, GBK characters from the input
// method, selection by mouse, focus and the caret, notifications, drawing into a device
// context within the client rectangle only.
#include <gtest/gtest.h>

#include "platform/ui/keystate.h"
#include "tests/platform/richedit/fakehost.h"

namespace test_platform_richedit_textservices {

void Type(Services& s, const char* ascii)
{
    for (const char* p = ascii; *p; ++p) s.Send(WM_CHAR, static_cast<unsigned char>(*p));
}

// Pixels that differ from the background, and whether any lies outside rc.
struct Ink {
    int inside = 0;
    int outside = 0;
};
Ink Count(const MemDC& dc, int w, int h, const RECT& rc, uint32_t background)
{
    Ink ink;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (dc.At(x, y) != background) {
                const bool in = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
                (in ? ink.inside : ink.outside)++;
            }
    return ink;
}

TEST(TextServices, TypingKeysAndInputMethodCharactersEditTheText)
{
    FakeHost host;
    Services s(&host);
    ASSERT_TRUE(s.s);
    host.bits &= ~TXTBIT_WORDWRAP;
    s->OnTxPropertyBitsChange(TXTBIT_WORDWRAP, 0);
    s.SetText(u"ac");
    s.Select(1, 1);
    Type(s, "b");
    EXPECT_EQ(s.Text(), "abc");
    // The GBK pair of 中 (D6 D0) as the control sends it.
    s.Send(WM_IME_CHAR, 0xD6D0);
    EXPECT_EQ(s.Text(), std::string(u8"ab中c"));
    // A lone byte of a pair is not a character.
    s.Send(WM_CHAR, 0xD6);
    EXPECT_EQ(s.Text(), std::string(u8"ab中c"));
    s.Send(WM_CHAR, '\b');
    EXPECT_EQ(s.Text(), "abc");
    EXPECT_EQ(s.Send(WM_KEYDOWN, VK_HOME), 0);
    s.Send(WM_KEYDOWN, VK_DELETE);
    EXPECT_EQ(s.Text(), "bc");
    s.Send(WM_KEYDOWN, VK_END);
    Type(s, "\rd");
    EXPECT_EQ(s.Text(), "bc\rd");
    s.Send(WM_KEYDOWN, VK_UP);
    s.Send(WM_KEYDOWN, VK_END);
    s.Send(WM_KEYDOWN, VK_LEFT);
    Type(s, "X");
    EXPECT_EQ(s.Text(), "bXc\rd");
    // Keys the services have no use for are told apart.
    LRESULT r = 0;
    EXPECT_EQ(s->TxSendMessage(WM_KEYDOWN, 'Q', 0, &r), S_MSG_KEY_IGNORED);
    EXPECT_EQ(r, static_cast<LRESULT>(S_MSG_KEY_IGNORED));
    EXPECT_EQ(s->TxSendMessage(WM_KEYDOWN, VK_F5, 0, &r), S_MSG_KEY_IGNORED);

    // Single line: no paragraph marks, Return is not used.
    host.bits &= ~TXTBIT_MULTILINE;
    s.SetText(u"one\r\ntwo");
    EXPECT_EQ(s.Text(), "one");
    EXPECT_EQ(s->TxSendMessage(WM_KEYDOWN, VK_RETURN, 0, &r), S_MSG_KEY_IGNORED);
    // Read-only: typing changes nothing.
    host.bits |= TXTBIT_READONLY;
    Type(s, "zz");
    s.Send(WM_IME_CHAR, 0xD6D0);
    EXPECT_EQ(s.Text(), "one");
    // The maximum length holds typed text back.
    host.bits &= ~TXTBIT_READONLY;
    host.maxLength = 4;
    s.Send(WM_KEYDOWN, VK_END);
    Type(s, "abc");
    EXPECT_EQ(s.Text(), "onea");
}

TEST(TextServices, ChangeAndResizeNotificationsFollowTheEventMask)
{
    FakeHost host;
    Services s(&host);
    s.SetText(u"x");
    EXPECT_TRUE(host.notified.empty());
    EXPECT_EQ(s.Send(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_REQUESTRESIZE), 0);
    EXPECT_EQ(s.Send(EM_GETEVENTMASK), static_cast<LRESULT>(ENM_CHANGE | ENM_REQUESTRESIZE));
    Type(s, "y");
    ASSERT_FALSE(host.notified.empty());
    EXPECT_EQ(host.notified[0], static_cast<DWORD>(EN_CHANGE));
    ASSERT_EQ(host.resizes.size(), 1u);
    const RECT one = host.resizes[0];
    EXPECT_EQ(one.left, 0);
    EXPECT_EQ(one.right, 100);  // word wrap: the layout width
    EXPECT_GT(one.bottom, 10);
    // Another line makes the content taller; typing on the same line asks nothing new.
    Type(s, "z");
    EXPECT_EQ(host.resizes.size(), 1u);
    Type(s, "\rw");
    ASSERT_EQ(host.resizes.size(), 2u);
    EXPECT_GT(host.resizes[1].bottom, one.bottom);
    // Text set by the host without a message is not a change.
    host.notified.clear();
    s->TxSetText(reinterpret_cast<LPCWSTR>(u"q"));
    EXPECT_TRUE(std::count(host.notified.begin(), host.notified.end(), static_cast<DWORD>(EN_CHANGE)) == 0);
    EXPECT_GT(host.invalidated, 0);
}

TEST(TextServices, MouseSelectsFocusShowsTheCaretAndCursorFollowsTheTextArea)
{
    FakeHost host;
    Services s(&host);
    s.SetText(u"abcdef");
    s->OnTxInPlaceActivate(&host.client);
    s.Send(WM_SETFOCUS);
    EXPECT_TRUE(host.caretShown);
    EXPECT_EQ(host.caret.x, 10);
    EXPECT_EQ(host.caret.y, 10);
    // Press at the left edge, drag to the far right: all selected.
    s.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 15));
    EXPECT_EQ(host.captures, 1);
    s.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(105, 15));
    s.Send(WM_LBUTTONUP, 0, MAKELPARAM(105, 15));
    EXPECT_EQ(host.captures, 0);
    CHARRANGE r{};
    s.Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.cpMin, 0);
    EXPECT_EQ(r.cpMax, 6);
    Type(s, "Z");
    EXPECT_EQ(s.Text(), "Z");
    s.Send(WM_KILLFOCUS);
    EXPECT_FALSE(host.caretShown);

    s->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, nullptr, 20, 20);
    EXPECT_EQ(host.cursor, LoadCursor(nullptr, IDC_IBEAM));
    s->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, nullptr, 5, 5);
    EXPECT_EQ(host.cursor, LoadCursor(nullptr, IDC_ARROW));
}

TEST(TextServices, CharFormatForAllSelectionAndPlainMode)
{
    FakeHost host;
    Services s(&host);
    s.SetText(u"abcd");
    CHARFORMAT2A a{};  // the ANSI form works store
    a.cbSize = sizeof(a);
    a.dwMask = CFM_COLOR | CFM_BOLD;
    a.dwEffects = CFE_BOLD;
    a.crTextColor = RGB(1, 2, 3);
    EXPECT_EQ(s.Send(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&a)), 1);
    CHARFORMAT2W all = s.Format(0, 4);
    EXPECT_TRUE(all.dwEffects & CFE_BOLD);
    EXPECT_EQ(all.crTextColor, RGB(1, 2, 3));
    EXPECT_EQ(all.yHeight, 240);  // what the record did not name stays

    CHARFORMAT2W w{};
    w.cbSize = sizeof(w);
    w.dwMask = CFM_ITALIC;
    w.dwEffects = CFE_ITALIC;
    s.Select(1, 2);
    s.Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&w));
    EXPECT_TRUE(s.Format(1, 2).dwEffects & CFE_ITALIC);
    EXPECT_FALSE(s.Format(2, 3).dwEffects & CFE_ITALIC);

    // A record of an unknown size is refused.
    w.cbSize = 60;
    EXPECT_EQ(s.Send(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&w)), 0);

    // Plain text: one format for everything.
    host.bits &= ~TXTBIT_RICHTEXT;
    s->OnTxPropertyBitsChange(TXTBIT_RICHTEXT, 0);
    EXPECT_FALSE(s.Format(1, 2).dwEffects & CFE_ITALIC);
    w.cbSize = sizeof(w);
    w.dwMask = CFM_UNDERLINE;
    w.dwEffects = CFE_UNDERLINE;
    s.Select(0, 1);
    s.Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&w));
    EXPECT_TRUE(s.Format(3, 4).dwEffects & CFE_UNDERLINE);
}

TEST(TextServices, DrawsTextInsideTheBoundsOnlyAndHonoursTheViewport)
{
    FakeHost host;
    Services s(&host);
    const uint32_t background = 0x00336699;  // transparent pixels keep their alpha
    MemDC dc(120, 50);
    dc.Fill(background);
    s.SetText(u"Hello 中文 wrapped over several lines of text");
    RECT bounds{10, 10, 110, 40};
    ASSERT_EQ(s->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc, nullptr, &bounds, nullptr, &bounds, nullptr, 0,
                        TXTVIEW_ACTIVE),
              S_OK);
    Ink ink = Count(dc, 120, 50, bounds, background);
    EXPECT_GT(ink.inside, 20);
    EXPECT_EQ(ink.outside, 0);
    bool opaque = true;
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 110; ++x)
            if (dc.At(x, y) != background && (dc.At(x, y) >> 24) != 0xFF) opaque = false;
    EXPECT_TRUE(opaque);

    // Opaque: the window colour fills the bounds; a moved viewport moves everything.
    host.back = TXTBACK_OPAQUE;
    dc.Fill(background);
    SetViewportOrgEx(dc, 5, 3, nullptr);
    s->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc, nullptr, &bounds, nullptr, nullptr, nullptr, 0, TXTVIEW_ACTIVE);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    EXPECT_EQ(dc.At(15, 13), 0xFFFFFFFFu | 0);  // window white at the moved corner
    EXPECT_EQ(dc.At(14, 13), background);
    ink = Count(dc, 120, 50, RECT{15, 13, 115, 43}, background);
    EXPECT_EQ(ink.outside, 0);
    // An update rectangle limits the drawing.
    dc.Fill(background);
    RECT update{10, 10, 20, 20};
    s->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc, nullptr, &bounds, nullptr, &update, nullptr, 0, TXTVIEW_ACTIVE);
    EXPECT_EQ(Count(dc, 120, 50, update, background).outside, 0);
    // Not a device context.
    EXPECT_EQ(s->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, nullptr, nullptr, &bounds, nullptr, nullptr, nullptr, 0,
                        TXTVIEW_ACTIVE),
              E_INVALIDARG);
}

TEST(TextServices, FactoryRefusesAggregationAndAnswersItsInterfaces)
{
    FakeHost host;
    EnsureGuiApp();
    IUnknown* unknown = nullptr;
    EXPECT_EQ(CreateTextServices(reinterpret_cast<IUnknown*>(&host), &host, &unknown), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(unknown, nullptr);
    ASSERT_EQ(CreateTextServices(nullptr, &host, &unknown), S_OK);
    void* p = nullptr;
    EXPECT_EQ(unknown->QueryInterface(IID_ITextHost, &p), E_NOINTERFACE);
    EXPECT_EQ(unknown->QueryInterface(IID_ITextServices, &p), S_OK);
    static_cast<ITextServices*>(p)->Release();
    EXPECT_EQ(unknown->Release(), 0u);
}

}  // namespace test_platform_richedit_textservices
