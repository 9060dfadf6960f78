#include "platform/ui/control.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/queue.h"

#include <map>
#include <mutex>

#include <QEvent>
#include <QFocusEvent>
#include <QWidget>

#include "platform/gdi/font.h"
#include "platform/text/codepage.h"
#include "platform/ui/internal.h"
#include "platform/ui/widget.h"

namespace zvui {
namespace detail {

void RegisterButtonClass();
void RegisterEditClass();
void RegisterStaticClass();
void RegisterProgressClass();
void RegisterListViewClass();
void RegisterTooltipClass();

namespace {

std::mutex g_controlLock;

std::map<std::string, WidgetFactory>& Factories()
{
    static auto* factories = new std::map<std::string, WidgetFactory>;
    return *factories;
}

std::string Key(const std::string& name)
{
    std::string key = name;
    text::MakeLower(key);
    return key;
}

// Focus given to a Qt control by the user becomes the window's focus.
class FocusWatcher : public QObject {
public:
    FocusWatcher(QObject* parent, HWND hwnd) : QObject(parent), hwnd_(hwnd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && GetFocus() != hwnd_ && IsWindow(hwnd_)) {
            auto* focus = static_cast<QFocusEvent*>(event);
            if (focus->reason() != Qt::OtherFocusReason) SetFocus(hwnd_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    HWND hwnd_;
};

}  // namespace

void EnsureControlClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterButtonClass();
        RegisterEditClass();
        RegisterStaticClass();
        RegisterProgressClass();
        RegisterListViewClass();
        RegisterTooltipClass();
    });
}

void RegisterControlClass(const char* className, WNDPROC proc, UINT classStyle, HBRUSH background,
                          WidgetFactory factory)
{
    WNDCLASS wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = proc;
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    RegisterClass(&wc);
    std::lock_guard<std::mutex> guard(g_controlLock);
    if (factory) Factories()[Key(className)] = factory;
}

WidgetFactory FindWidgetFactory(const std::string& className)
{
    std::lock_guard<std::mutex> guard(g_controlLock);
    auto it = Factories().find(Key(className));
    return it == Factories().end() ? nullptr : it->second;
}

void RecreateWidget(HWND hwnd)
{
    if (!GetWindowWidget(hwnd)) return;
    DestroyWidget(hwnd);
    CreateWidget(hwnd);
    SyncWidgetGeometry(hwnd);
    SyncWidgetEnabled(hwnd);
    SyncWidgetVisible(hwnd);
}

std::string WindowTextOf(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    return w ? w->text : std::string();
}

void SetWindowTextQuiet(HWND hwnd, const std::string& text)
{
    std::lock_guard<std::mutex> guard(Lock());
    if (WindowRecord* w = Find(hwnd)) w->text = text;
}

void WatchFocus(QWidget* widget, HWND hwnd) { widget->installEventFilter(new FocusWatcher(widget, hwnd)); }

void ApplyFont(QWidget* widget, HWND hwnd)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
    if (auto* f = gdi::LookupAs<gdi::Font>(font, OBJ_FONT)) widget->setFont(f->QtFont());
}

QString ToQt(const std::string& gbk) { return QString::fromStdString(text::GbkToUtf8(gbk)); }

std::string FromQt(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    return text::Utf8ToGbk(utf8.constData(), static_cast<size_t>(utf8.size()));
}

QString LabelText(const std::string& gbk)
{
    std::string shown;
    for (size_t i = 0; i < gbk.size(); ++i) {
        if (gbk[i] == '&') {
            if (i + 1 < gbk.size() && gbk[i + 1] == '&') {
                shown += '&';
                ++i;
            }
            continue;
        }
        shown += gbk[i];
    }
    return ToQt(shown);
}

void NotifyCommand(HWND control, UINT code)
{
    HWND parent = GetParent(control);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParent(HWND control, UINT code, NMHDR* hdr)
{
    HWND parent = GetParent(control);
    if (!parent || !hdr) return 0;
    hdr->hwndFrom = control;
    hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    hdr->code = code;
    return SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

}  // namespace detail
}  // namespace zvui

void InitCommonControls() { zvui::detail::EnsureControlClasses(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc)
{
    if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    zvui::detail::EnsureControlClasses();
    return TRUE;
}
