// Edits: the window text is the content; a QLineEdit (QPlainTextEdit for multi-line)
// shows it, and what the user types comes back as the window text and EN_CHANGE.
#include "platform/ui/edit.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

#include "platform/gdi/syscolor.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/queue.h"
#include "platform/ui/widget.h"
#include "platform/ui/window.h"

using namespace zvui::detail;

namespace {

struct EditState {
    int selStart = 0;  // bytes of the text
    int selEnd = 0;
    int limit = 30000;
};

// Guards the map alone. The helpers below copy a state in or out under it and release it before Qt
// or the parent is called, so a handler that sends the edit another message does not deadlock.
std::mutex g_editLock;
std::map<HWND, EditState>& EditStates()
{
    static auto* states = new std::map<HWND, EditState>;
    return *states;
}

// A window without an entry reads as the defaults, an empty selection at 0 and a limit of 30000,
// and asking does not create one.
EditState EditStateOf(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_editLock);
    auto it = EditStates().find(hwnd);
    return it == EditStates().end() ? EditState() : it->second;
}

void SetState(HWND hwnd, const EditState& s)
{
    std::lock_guard<std::mutex> guard(g_editLock);
    EditStates()[hwnd] = s;
}

DWORD EditStyle(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

// Multi-line edits hold "\r\n"; Qt's text holds "\n".
QString EditShown(HWND hwnd, const std::string& text)
{
    if (!(EditStyle(hwnd) & ES_MULTILINE)) return ToQt(text);
    std::string lf;
    // Drops a '\r' only when '\n' follows: "a\r\nb" becomes "a\nb", while a lone '\r' stays.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    return ToQt(lf);
}

// The way back from EditShown for a multi-line edit: "a\nb" becomes "a\r\nb".
std::string Held(HWND hwnd, const QString& shown)
{
    std::string text = FromQt(shown);
    if (!(EditStyle(hwnd) & ES_MULTILINE)) return text;
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// Copies the window text into the widget. Signals are blocked because setPlainText emits
// textChanged, which would run TakeTyped and post an EN_CHANGE as if the user had typed. Equal
// text is not set again, since that would lose the cursor position and the undo history.
void SyncText(HWND hwnd)
{
    QWidget* widget = zvui::GetWindowWidget(hwnd);
    QString text = EditShown(hwnd, WindowTextOf(hwnd));
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        QSignalBlocker block(line);
        if (line->text() != text) line->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        QSignalBlocker block(plain);
        if (plain->toPlainText() != text) plain->setPlainText(text);
    }
}

// Reads the style, so the style has to be stored before this is called.
void SyncReadOnly(HWND hwnd)
{
    bool readOnly = (EditStyle(hwnd) & ES_READONLY) != 0;
    QWidget* widget = zvui::GetWindowWidget(hwnd);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) line->setReadOnly(readOnly);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) plain->setReadOnly(readOnly);
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (EditStyle(hwnd) & ES_MULTILINE) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_CREATE:
        // The widget was made before the window had its text.
        SyncText(hwnd);
        return 0;
    case WM_SETTEXT: {
        const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        EditState s = EditStateOf(hwnd);
        // The limit counts bytes: with a limit of 5, "abcdefg" is stored as "abcde". The lower
        // bound of 0 keeps a negative limit from turning into a huge size_t.
        std::string cut(text, std::min(std::strlen(text), static_cast<size_t>(std::max(s.limit, 0))));
        SetWindowTextQuiet(hwnd, cut);
        s.selStart = s.selEnd = 0;
        SetState(hwnd, s);
        SyncText(hwnd);
        // Sent last, when the window text, the selection and the widget agree, so a parent that
        // reads the edit in its handler gets the new content.
        NotifyCommand(hwnd, EN_UPDATE);
        NotifyCommand(hwnd, EN_CHANGE);
        return TRUE;
    }
    case EM_SETREADONLY: {
        LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
        // The cast widens the flag before it is inverted; inverting the 32-bit unsigned value
        // would clear the upper half of a 64-bit style.
        style = wParam ? (style | ES_READONLY) : (style & ~static_cast<LONG_PTR>(ES_READONLY));
        SetWindowLongPtr(hwnd, GWL_STYLE, style);
        SyncReadOnly(hwnd);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
        LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
        style = wParam ? (style | ES_PASSWORD) : (style & ~static_cast<LONG_PTR>(ES_PASSWORD));
        SetWindowLongPtr(hwnd, GWL_STYLE, style);
        if (auto* line = qobject_cast<QLineEdit*>(zvui::GetWindowWidget(hwnd)))
            line->setEchoMode(wParam ? QLineEdit::Password : QLineEdit::Normal);
        return 0;
    }
    case EM_LIMITTEXT: {
        EditState s = EditStateOf(hwnd);
        // Zero asks for the largest limit. The minimum is taken in WPARAM width, so the cast to
        // int cannot overflow.
        s.limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
        SetState(hwnd, s);
        if (auto* line = qobject_cast<QLineEdit*>(zvui::GetWindowWidget(hwnd))) line->setMaxLength(s.limit);
        return 0;
    }
    case EM_GETLIMITTEXT: return EditStateOf(hwnd).limit;
    case EM_SETSEL: {
        int length = static_cast<int>(WindowTextOf(hwnd).size());
        int start = static_cast<int>(static_cast<LONG>(wParam));
        int end = static_cast<int>(static_cast<LONG>(lParam));
        if (start < 0) {
            start = end = length;  // -1: no selection, caret kept at the end
        } else {
            // With 10 bytes of text, (0, -1) selects 0 to 10, (7, 3) is turned into 3 to 7, and
            // (12, 4) into 4 to 10.
            if (end < 0 || end > length) end = length;
            start = std::min(start, length);
            if (start > end) std::swap(start, end);
        }
        EditState s = EditStateOf(hwnd);
        s.selStart = start;
        s.selEnd = end;
        SetState(hwnd, s);
        return 0;
    }
    case EM_GETSEL: {
        EditState s = EditStateOf(hwnd);
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s.selStart);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s.selEnd);
        // The result packs 16 bits per offset, so offsets above 65535 come back whole only through
        // the pointers.
        return MAKELONG(s.selStart, s.selEnd);
    }
    case EM_REPLACESEL: {
        std::string text = WindowTextOf(hwnd);
        EditState s = EditStateOf(hwnd);
        const char* insert = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // Typing changes the text without touching the stored offsets, so they may lie past its
        // end. Clamping both keeps start at or below end. In "hello" with 1 to 3 selected,
        // inserting "XY" gives "hXYlo" and puts the caret at 3.
        int start = std::min<int>(s.selStart, static_cast<int>(text.size()));
        int end = std::min<int>(s.selEnd, static_cast<int>(text.size()));
        text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), insert);
        SetWindowTextQuiet(hwnd, text);
        s.selStart = s.selEnd = start + static_cast<int>(std::strlen(insert));
        SetState(hwnd, s);
        SyncText(hwnd);
        NotifyCommand(hwnd, EN_CHANGE);
        return 0;
    }
    case EM_GETLINECOUNT: {
        std::string text = WindowTextOf(hwnd);
        if (!(EditStyle(hwnd) & ES_MULTILINE)) return 1;
        // Counts line breaks, not lines wrapped on screen: "a\r\nb" gives 2 and empty text gives
        // 1.
        return 1 + std::count(text.begin(), text.end(), '\n');
    }
    case WM_ZV_CONTROLNOTIFY:
        NotifyCommand(hwnd, static_cast<UINT>(wParam));
        return 0;
    case WM_SETFONT: {
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        if (QWidget* widget = zvui::GetWindowWidget(hwnd)) ApplyFont(widget, hwnd);
        return r;
    }
    case WM_SETFOCUS:
        NotifyCommand(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyCommand(hwnd, EN_KILLFOCUS);
        return 0;
    // Handle values can be reused, and a new edit must not inherit this selection and limit. The
    // break ends the guard's scope, so the lock is free before DefWindowProc runs.
    case WM_NCDESTROY: {
        std::lock_guard<std::mutex> guard(g_editLock);
        EditStates().erase(hwnd);
        break;
    }
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// What the user typed becomes the window's text at once; the parent hears of it through
// the queue.
void TakeTyped(HWND hwnd, const QString& shown)
{
    SetWindowTextQuiet(hwnd, Held(hwnd, shown));
    PostMessage(hwnd, WM_ZV_CONTROLNOTIFY, EN_CHANGE, 0);
}

QWidget* MakeEditWidget(HWND hwnd, QWidget* parent)
{
    DWORD style = EditStyle(hwnd);
    QWidget* widget;
    if (style & ES_MULTILINE) {
        auto* plain = new QPlainTextEdit(parent);
        plain->setReadOnly(style & ES_READONLY);
        plain->setLineWrapMode((style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap
                                                                        : QPlainTextEdit::WidgetWidth);
        // The widget is also the context object, so the connection ends with it. textChanged fires
        // for changes made by the program too, which is why SyncText blocks signals.
        QObject::connect(plain, &QPlainTextEdit::textChanged, plain,
                         [hwnd, plain] { TakeTyped(hwnd, plain->toPlainText()); });
        widget = plain;
    } else {
        auto* line = new QLineEdit(parent);
        line->setReadOnly(style & ES_READONLY);
        line->setEchoMode((style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
        line->setMaxLength(EditStateOf(hwnd).limit);
        if (style & ES_CENTER) line->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        if (style & ES_RIGHT) line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QObject::connect(line, &QLineEdit::textEdited, line, [hwnd](const QString& text) { TakeTyped(hwnd, text); });
        widget = line;
    }
    WatchFocus(widget, hwnd);
    ApplyFont(widget, hwnd);
    return widget;
}

}  // namespace

namespace zvui {
namespace detail {

void RegisterEditClass()
{
    // EditProc and MakeEditWidget are local to this file, and this registration is the one way to
    // reach them.
    RegisterControlClass(WC_EDIT, &EditProc, CS_DBLCLKS | CS_PARENTDC, GetSysColorBrush(COLOR_WINDOW), &MakeEditWidget);
}

}  // namespace detail
}  // namespace zvui
