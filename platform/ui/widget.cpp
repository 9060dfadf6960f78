// The QWidget of a window: shows the window's surface and turns Qt's input into the
// window's messages.
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QWidget>

#include "platform/gdi/surface.h"
#include "platform/text/codepage.h"
#include "platform/ui/control.h"
#include "platform/ui/moduleres.h"
#include "platform/ui/trackmouse.h"
#include "platform/ui/internal.h"
#include "platform/ui/widget.h"
#include "platform/ui/keystate.h"
#include "platform/ui/cursor.h"
#include "platform/ui/queue.h"
#include "platform/win/clock.h"

using namespace zvui::detail;

namespace {

// Symbols that share a key on a US layout share a code, so Key_Semicolon and Key_Colon both give
// VK_OEM_1. The result 0 means no code, and Key then delivers only the key's text.
UINT VirtualKey(int key)
{
    // Letters, digits and function keys run consecutively in both numberings, so the offset
    // carries over: Key_C is 2 past Key_A and gives 'A' + 2 = 'C'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<UINT>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: return 0;
    }
}

// Navigation keys for which Key sets bit 24 of lParam, the extended-key flag.
bool IsExtendedKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Insert:
    case Qt::Key_Delete: return true;
    default: return false;
    }
}

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (mods & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

// Posts input made from a Qt event (lock held).
void PostInput(WindowRecord& w, UINT message, WPARAM wParam, LPARAM lParam, DWORD typedKey = 0)
{
    MSG m{};
    m.hwnd = w.hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    GetCursorPos(&m.pt);
    // The mark and the text's key share one field, so typedKey must not use the kDeliveredInput
    // bit; Key masks it out. A typedKey of 0 means no text.
    m.lPrivate = kDeliveredInput | typedKey;
    NoteInputArrived(m);
    // Moves coalesce: only the latest one waits in the queue, as with the system's input.
    auto& posted = w.queue->posted;
    // Only the last message in the queue is compared, so a move is not merged across other input:
    // move, press, move stays three messages and the press keeps its place. A move for a different
    // window is not merged either.
    if (message == WM_MOUSEMOVE && !posted.empty() && posted.back().msg.message == WM_MOUSEMOVE &&
        posted.back().msg.hwnd == w.hwnd) {
        posted.back().msg = m;
        return;
    }
    PostLocked(*w.queue, m);
}

// Keeps the handle rather than the record. Each event looks the record up again under Lock(), so
// input for a window that has gone is dropped.
class WindowWidget : public QWidget {
public:
    WindowWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), hwnd_(hwnd)
    {
        // Qt then skips its own background fill and leaves the region to paintEvent.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without this attribute Qt sends no inputMethodEvent, and text composed in an input
        // method would be lost.
        setAttribute(Qt::WA_InputMethodEnabled);
        // Without tracking, Qt reports moves only while a button is held, and the window would get
        // no WM_MOUSEMOVE for plain hovering.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The shared pointer keeps the surface alive after the lock is released, even if the
        // window gives it up during the paint.
        std::shared_ptr<gdi::Surface> surface;
        {
            std::lock_guard<std::mutex> guard(Lock());
            if (WindowRecord* w = Find(hwnd_)) surface = w->surface;
        }
        QPainter p(this);
        p.setClipRegion(event->region());
        if (!surface) {
            p.fillRect(rect(), Qt::white);
            return;
        }
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // A window's pixels have no transparency, whatever the alpha bytes drawn into them.
        p.drawImage(0, 0, surface->OpaqueImage());
    }

    void mousePressEvent(QMouseEvent* e) override { Mouse(e, Press); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, Release); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, DoubleClick); }
    void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, Move); }

    void leaveEvent(QEvent* e) override
    {
        QWidget::leaveEvent(e);
        // Called for each leave; the message is posted only if the window had asked for it through
        // TrackMouseEvent.
        NoteMouseLeft(hwnd_);
    }

    void wheelEvent(QWheelEvent* e) override
    {
        QPoint global = e->globalPosition().toPoint();
        NotePointer(POINT{global.x(), global.y()});
        // Qt reports 120 for one notch of an ordinary wheel, the same unit as WHEEL_DELTA, so no
        // scaling is needed. One notch back is -120, which the cast to SHORT packs into the high
        // word as 0xFF88.
        int delta = e->angleDelta().y();
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd_);
        if (!w) return;
        WPARAM keys = MouseKeys(e->buttons(), e->modifiers());
        // The position is in screen coordinates, unlike the client coordinates that Mouse puts
        // into button and move messages.
        PostInput(*w, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<SHORT>(delta)), MAKELPARAM(global.x(), global.y()));
    }

    void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }

    void inputMethodEvent(QInputMethodEvent* e) override
    {
        QByteArray utf8 = e->commitString().toUtf8();
        // Text still being composed arrives with an empty commit string and is left out; only
        // finished text is passed on.
        if (utf8.isEmpty()) return;
        std::string gbk = text::Utf8ToGbk(utf8.constData(), static_cast<size_t>(utf8.size()));
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = FocusTarget();
        if (!w) return;
        // One WM_CHAR per byte, so a two-byte GBK character arrives as two messages, lead byte
        // first. The cast through unsigned char keeps bytes from 0x80 up from being sign-extended.
        for (char c : gbk) PostInput(*w, WM_CHAR, static_cast<unsigned char>(c), 1);
    }

    void focusInEvent(QFocusEvent* e) override
    {
        // FocusWidget passes OtherFocusReason, so focus that the layer itself gave does not lead
        // back into SetFocus below.
        QWidget::focusInEvent(e);
        // Focus the user gave (a click, the window coming to the front) becomes ours.
        if (e->reason() != Qt::OtherFocusReason && GetFocus() != hwnd_) SetFocus(hwnd_);
    }

    void closeEvent(QCloseEvent* e) override
    {
        // The window decides, as it would for its system menu's Close.
        e->ignore();
        // Posted, not sent, so this Qt event ends before the window handles the request. The
        // widget stays until DestroyWidget deletes it.
        PostMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // A spontaneous event comes from the window system, that is, from the user or the window
        // manager. Sizes set through setGeometry, and those of child widgets, already come from
        // the window's own rectangle.
        if (!isWindow() || !e->spontaneous()) return;
        RECT rc;
        // Stops the round trip: once both sizes agree, SetWindowPos is not called again.
        if (GetClientRect(hwnd_, &rc) && (rc.right != width() || rc.bottom != height()))
            SetWindowPos(hwnd_, nullptr, 0, 0, width(), height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        if (!isWindow() || !e->spontaneous()) return;
        RECT rc;
        // geometry() leaves out the window manager's frame, which matches the setGeometry call
        // that places the widget from the window's rectangle; pos() would include the frame.
        QPoint p = geometry().topLeft();
        if (GetWindowRect(hwnd_, &rc) && (rc.left != p.x() || rc.top != p.y()))
            SetWindowPos(hwnd_, nullptr, p.x(), p.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

private:
    enum Kind { Press, Release, DoubleClick, Move };

    // Picks the message, finds the target under the lock, lets the window choose its cursor
    // without the lock, then takes the lock again to post.
    void Mouse(QMouseEvent* e, Kind kind)
    {
        QPoint global = e->globalPosition().toPoint();
        NotePointer(POINT{global.x(), global.y()});
        UINT message = WM_MOUSEMOVE;
        Qt::MouseButton button = e->button();
        if (kind != Move) {
            // Other buttons, such as the side buttons of a mouse, give -1 and are dropped, though
            // the pointer position has been noted by then.
            int index = button == Qt::LeftButton ? 0 : button == Qt::RightButton ? 1 : button == Qt::MiddleButton ? 2 : -1;
            if (index < 0) return;
            static const UINT down[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
            static const UINT up[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
            static const UINT dbl[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
            message = kind == Press ? down[index] : kind == Release ? up[index] : dbl[index];
        }
        HWND target;
        POINT client;
        bool captured;
        {
            std::lock_guard<std::mutex> guard(Lock());
            // A window that holds the capture gets the event even though another window's widget
            // received it from Qt.
            HWND capture = CaptureLocked();
            captured = capture != nullptr;
            target = capture ? capture : hwnd_;
            WindowRecord* w = Find(target);
            // A disabled target gets neither WM_SETCURSOR nor the mouse message.
            if (!w || (w->style & WS_DISABLED)) return;
            // Each button's down code lies two below its double-click code, so the subtraction
            // turns WM_LBUTTONDBLCLK (0x0203) into WM_LBUTTONDOWN (0x0201).
            if (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK) {
                // Without CS_DBLCLKS a second click is just another press.
                if (!(w->cls->wc.style & CS_DBLCLKS)) message -= 2;
            }
            if (target == hwnd_) {
                // Qt knows where its window really is; our rectangle may lag behind it.
                QPoint local = e->position().toPoint();
                client = {local.x(), local.y()};
            } else {
                // Global (500, 300) with the client origin at (420, 260) gives (80, 40). During a
                // capture the result can be negative or lie beyond the window's size.
                POINT o = ClientOriginLocked(*w);
                client = {global.x() - o.x, global.y() - o.y};
            }
        }
        // SendMessage runs the window's own code, which may call back into functions that take
        // Lock(), so the lock is not held here.
        if (!captured) {
            // The cursor is chosen before the mouse message is seen, as the system does.
            SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, message));
        }
        std::lock_guard<std::mutex> guard(Lock());
        // Looked up again because the cursor message may have led the window to destroy itself;
        // the earlier record pointer ended with the first lock.
        WindowRecord* w = Find(target);
        if (!w) return;
        // Buttons as they are after this event.
        WPARAM keys = MouseKeys(e->buttons(), e->modifiers());
        PostInput(*w, message, keys, MAKELPARAM(client.x, client.y));
    }

    // The window that takes keyboard input: the focus window, else this one (lock held).
    WindowRecord* FocusTarget()
    {
        HWND focus = GetFocusLocked();
        WindowRecord* w = Find(focus);
        // Also covers the case that no window has the focus or the focus window's record is gone.
        return w ? w : Find(hwnd_);
    }

    // Sends the key and its text separately: the text waits in the queue's typedText, and the key
    // message carries its number in lPrivate so that it can be found later.
    void Key(QKeyEvent* e, bool down)
    {
        UINT vk = VirtualKey(e->key());
        // Other keys without a code go on, since they may still have text.
        if (!vk && e->key() == Qt::Key_unknown) return;
        bool alt = (e->modifiers() & Qt::AltModifier) != 0;
        // Alt is tested by its own code as well, because the modifiers of its release event need
        // not include it any more.
        bool sys = alt || vk == VK_F10 || (vk == VK_MENU);
        quint32 native = e->nativeScanCode();
        quint32 scan = native > 8 ? native - 8 : native;  // X key codes are scan codes + 8
        // The low word is the repeat count and bits 16 to 23 are the scan code. The A key has X
        // code 38, so scan code 30: its press gives 0x001E0001 and its release, with bits 30 and
        // 31 set below, 0xC01E0001.
        LPARAM lParam = 1 | static_cast<LPARAM>((scan & 0xFF) << 16);
        if (IsExtendedKey(e->key())) lParam |= 1 << 24;
        if (alt) lParam |= 1 << 29;
        // Bit 30 says the key was already down before this message, which holds for auto-repeat
        // and for a release.
        if (e->isAutoRepeat() || !down) lParam |= 1 << 30;
        if (!down) lParam |= static_cast<LPARAM>(1u << 31);
        UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = FocusTarget();
        if (!w) return;
        DWORD typedKey = 0;
        if (down && !e->text().isEmpty()) {
            QByteArray utf8 = e->text().toUtf8();
            std::string gbk = text::Utf8ToGbk(utf8.constData(), static_cast<size_t>(utf8.size()));
            ThreadQueue& q = *w->queue;
            // Keeps the number out of the kDeliveredInput bit. When the counter reaches that bit
            // it starts again at 1, because 0 would mean no text.
            typedKey = q.nextTextKey++ & ~kDeliveredInput;
            if (q.nextTextKey & kDeliveredInput) q.nextTextKey = 1;
            // Text of key presses nobody translated is not kept for ever.
            if (q.typedText.size() > 64) q.typedText.erase(q.typedText.begin());
            q.typedText[typedKey] = gbk;
        }
        if (!vk) {
            // A key with text but no code of its own: only its characters arrive.
            if (typedKey) {
                // The characters are posted right here, so the stored text is taken back out; no
                // key message will ever refer to it.
                std::string gbk = w->queue->typedText[typedKey];
                w->queue->typedText.erase(typedKey);
                for (char c : gbk) PostInput(*w, WM_CHAR, static_cast<unsigned char>(c), lParam);
            }
            // The release of such a key ends here too and posts nothing, as text is stored on
            // presses only.
            return;
        }
        PostInput(*w, message, vk, lParam, typedKey);
    }

    HWND hwnd_;
};

// Runs fn on the Qt thread: at once there, queued to it otherwise.
template <class Fn>
void OnGuiThread(QPointer<QWidget> widget, Fn fn)
{
    // The widget may be deleted while the call waits in the queue, so the queued part tests the
    // pointer again. fn may run after the caller has returned and must capture by value.
    if (!widget) return;
    if (IsGuiThread())
        fn(widget.data());
    else
        QMetaObject::invokeMethod(widget.data(), [widget, fn] {
            if (widget) fn(widget.data());
        }, Qt::QueuedConnection);
}

QRect Geometry(const WindowRecord& w)
{
    return QRect(w.rect.left, w.rect.top, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top);
}

QString Title(const std::string& gbk)
{
    return QString::fromStdString(text::GbkToUtf8(gbk));
}

// Takes Lock() itself, so it must not be called with the lock held. The QPointer becomes null if
// the widget is deleted later.
QPointer<QWidget> WidgetOf(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    return w ? w->widget : QPointer<QWidget>();
}

}  // namespace

namespace zvui {

// The raw pointer gives no sign when the widget is deleted, so it should not be stored.
QWidget* GetWindowWidget(HWND hwnd) { return WidgetOf(hwnd).data(); }

namespace detail {

// Copies what it needs under the lock, builds the widget without it, since Qt may deliver events
// whose handlers take Lock(), and then stores the result under the lock.
void CreateWidget(HWND hwnd)
{
    if (!HasWidgets()) return;
    QPointer<QWidget> parent;
    Qt::WindowFlags flags;
    QRect geometry;
    bool enabled;
    QString title;
    bool child;
    std::string className;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return;
        className = w->cls->name;
        child = (w->style & WS_CHILD) != 0;
        if (child) {
            WindowRecord* p = Find(w->parent);
            if (!p || !p->widget) return;  // a child of a window Qt does not show
            parent = p->widget;
        } else {
            WindowRecord* o = Find(w->owner);
            if (o) parent = o->widget;
            flags = Qt::Window;
            // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole value is
            // compared: a window with only WS_BORDER stays frameless.
            if ((w->style & WS_CAPTION) != WS_CAPTION) flags |= Qt::FramelessWindowHint;
            if (w->exStyle & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
            if (w->exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
        }
        geometry = Geometry(*w);
        enabled = !(w->style & WS_DISABLED);
        title = Title(w->text);
    }
    // A standard control shows as the Qt control of its kind.
    QWidget* widget = nullptr;
    if (WidgetFactory factory = FindWidgetFactory(className)) widget = factory(hwnd, parent.data());
    // Also the fallback when a factory returns null. Only this path passes the window flags on; a
    // factory gets just the handle and the parent.
    if (!widget) widget = new WindowWidget(hwnd, parent.data(), flags);
    widget->setGeometry(geometry);
    widget->setEnabled(enabled);
    if (!child) widget->setWindowTitle(title);
    std::lock_guard<std::mutex> guard(Lock());
    // The window may have been destroyed while the lock was free. Its record can then no longer
    // own the widget, so the widget is deleted again.
    if (WindowRecord* w = Find(hwnd))
        w->widget = widget;
    else
        delete widget;
}

void DestroyWidget(HWND hwnd)
{
    QPointer<QWidget> widget;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return;
        widget = w->widget;
        // Cleared before the deletion, so later calls for this window find no widget. If Qt has
        // already deleted it together with its parent, the QPointer is null and OnGuiThread does
        // nothing.
        w->widget = nullptr;
    }
    OnGuiThread(widget, [](QWidget* qw) { delete qw; });
}

void SyncWidgetGeometry(HWND hwnd)
{
    QPointer<QWidget> widget;
    QRect geometry;
    std::vector<QPointer<QWidget>> order;  // siblings from the bottom of the z-order up
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w || !w->widget) return;
        widget = w->widget;
        geometry = Geometry(*w);
        if (WindowRecord* p = Find(w->parent)) {
            // children runs from the topmost down, so it is walked backwards: A, B, C are raised
            // as C, B, A, and A ends on top. Without a parent record the list stays empty and the
            // stacking is left alone.
            for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
                if (WindowRecord* c = Find(*it)) order.push_back(c->widget);
        }
    }
    OnGuiThread(widget, [geometry, order](QWidget* qw) {
        // An unchanged geometry is not set again, which matters when the change came from Qt
        // through resizeEvent or moveEvent.
        if (qw->geometry() != geometry) qw->setGeometry(geometry);
        for (auto& sibling : order)
            if (sibling) sibling->raise();
    });
}

void SyncWidgetVisible(HWND hwnd)
{
    bool visible;
    QPointer<QWidget> widget;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return;
        widget = w->widget;
        // Shows what the style says at this moment; the style bit has to be changed before the
        // call.
        visible = (w->style & WS_VISIBLE) != 0;
    }
    OnGuiThread(widget, [visible](QWidget* qw) { qw->setVisible(visible); });
}

void SyncWidgetText(HWND hwnd)
{
    QString title;
    QPointer<QWidget> widget;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        // A child window has no title bar, so its text does not go to Qt as a title.
        if (!w || (w->style & WS_CHILD)) return;
        widget = w->widget;
        title = Title(w->text);
    }
    OnGuiThread(widget, [title](QWidget* qw) { qw->setWindowTitle(title); });
}

void SyncWidgetIcon(HWND hwnd)
{
    QPointer<QWidget> widget;
    HICON icon;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return;
        widget = w->widget;
        icon = w->icons[1];
    }
    QImage image = zvui::IconImage(icon);
    // QPixmap may be used on the Qt thread only, so the conversion waits until then, while the
    // QImage can be made on the calling thread. A null image removes the icon.
    OnGuiThread(widget, [image](QWidget* qw) { qw->setWindowIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image))); });
}

void SyncWidgetEnabled(HWND hwnd)
{
    bool enabled;
    QPointer<QWidget> widget;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return;
        widget = w->widget;
        enabled = !(w->style & WS_DISABLED);
    }
    OnGuiThread(widget, [enabled](QWidget* qw) { qw->setEnabled(enabled); });
}

void FocusWidget(HWND hwnd)
{
    // Another reason here would make focusInEvent treat this as focus given by the user.
    OnGuiThread(WidgetOf(hwnd), [](QWidget* qw) { qw->setFocus(Qt::OtherFocusReason); });
}

void UpdateWidget(HWND hwnd, const QRegion& area)
{
    // update() only schedules a paint; several areas marked before Qt gets to it are joined into
    // one paintEvent.
    OnGuiThread(WidgetOf(hwnd), [area](QWidget* qw) { qw->update(area); });
}

void GrabMouse(HWND hwnd, bool grab)
{
    // Only Qt's own thread may grab; elsewhere the capture is ours alone.
    if (!IsGuiThread()) return;
    // Even without Qt's grab, Mouse sends events to the capturing window as long as the pointer is
    // over one of the layer's plain widgets. The grab adds those from outside them.
    if (QWidget* qw = WidgetOf(hwnd).data()) {
        if (grab)
            qw->grabMouse();
        else
            qw->releaseMouse();
    }
}

}  // namespace detail
}  // namespace zvui
