#include "platform/ui/messagebox.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include <QMessageBox>
#include <QPointer>

#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/internal.h"
#include "platform/ui/queue.h"
#include "platform/ui/widget.h"
#include "platform/ui/window.h"

namespace {

struct Boxes {
    std::mutex lock;
    std::deque<int> script;
    std::function<int(const zvui::MessageBoxRecord&)> handler;
    std::vector<zvui::MessageBoxRecord> log;
};

Boxes& B()
{
    static auto* boxes = new Boxes;
    return *boxes;
}

// The buttons of a box type, left to right.
std::vector<int> Buttons(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

int DefaultAnswer(UINT type)
{
    std::vector<int> buttons = Buttons(type);
    size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

QString BoxUtf(const std::string& gbk) { return QString::fromStdString(text::GbkToUtf8(gbk)); }

QMessageBox::StandardButton QtButton(int id)
{
    switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

// The window a box stands over: its owner's top-level window, else the active window, else
// the thread's newest visible top-level window.
QWidget* BoxParent(HWND owner)
{
    HWND over = owner;
    while (over && (GetWindowLongPtr(over, GWL_STYLE) & WS_CHILD)) over = GetParent(over);
    if (!over) over = GetActiveWindow();
    if (!over) {
        std::lock_guard<std::mutex> guard(zvui::detail::Lock());
        auto self = zvui::detail::CurrentQueue();
        for (const zvui::detail::WindowRecord* w : zvui::detail::AllWindows())
            if (w->queue == self && !(w->style & WS_CHILD) && (w->style & WS_VISIBLE)) over = w->hwnd;
    }
    QWidget* widget = over ? zvui::GetWindowWidget(over) : nullptr;
    return widget ? widget->window() : nullptr;
}

// A real box; the thread's messages keep running until the user answers, except while
// the thread waits for an object (a thread it joins): then only Qt's events and what other
// threads send run, and the posted messages wait.
int ShowQtBox(const zvui::MessageBoxRecord& box)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (box.type & MB_ICONMASK) {
    case MB_ICONHAND: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONASTERISK: icon = QMessageBox::Information; break;
    default: break;
    }
    QPointer<QMessageBox> qbox =
        new QMessageBox(icon, BoxUtf(box.caption), BoxUtf(box.text), QMessageBox::NoButton, BoxParent(box.owner));
    std::vector<int> buttons = Buttons(box.type);
    for (int id : buttons) qbox->addButton(QtButton(id));
    qbox->setDefaultButton(QtButton(DefaultAnswer(box.type)));
    qbox->setWindowModality(Qt::ApplicationModal);
    int answer = 0;
    QObject::connect(qbox.data(), &QMessageBox::finished, [&answer, &buttons, &qbox](int) {
        QAbstractButton* clicked = qbox->clickedButton();
        for (int id : buttons)
            if (clicked && qbox->standardButton(clicked) == QtButton(id)) answer = id;
    });
    qbox->open();
    while (qbox && qbox->isVisible()) {
        if (zvui::detail::InObjectWait()) {
            zvui::detail::ServeSentMessages();
            if (qbox && qbox->isVisible()) zvui::detail::WaitForSentOrQt();
            continue;
        }
        MSG msg;
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            continue;
        }
        zvui::detail::WaitForInputOrQt();
    }
    delete qbox.data();
    if (!answer) {
        // Closed without a button: Cancel where there is one, else the only button.
        for (int id : buttons)
            if (id == IDCANCEL) answer = IDCANCEL;
        if (!answer) answer = buttons.size() == 1 ? buttons.front() : DefaultAnswer(box.type);
    }
    return answer;
}

// The answer of a box on the calling thread: the handler's, the script's, the default
// one when nobody can see it, or the user's.
int Answer(const zvui::MessageBoxRecord& box)
{
    std::function<int(const zvui::MessageBoxRecord&)> handler;
    int answer = 0;
    {
        std::lock_guard<std::mutex> guard(B().lock);
        handler = B().handler;
        if (!handler && !B().script.empty()) {
            answer = B().script.front();
            B().script.pop_front();
        }
    }
    if (handler) answer = handler(box);
    if (answer) return answer;
    if (zvui::IsHeadless() || !zvui::detail::IsGuiThread()) {
        std::fprintf(stderr, "MessageBox [%s] %s\n", text::GbkToUtf8(box.caption).c_str(),
                     text::GbkToUtf8(box.text).c_str());
        return DefaultAnswer(box.type);
    }
    return ShowQtBox(box);
}

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    zvui::MessageBoxRecord box;
    box.owner = owner;
    box.text = text ? text : "";
    box.caption = caption ? caption : "错误";
    box.type = type;

    int answer = 0;
    std::shared_ptr<zvui::detail::ThreadQueue> gui;
    if (!zvui::detail::IsGuiThread()) {
        std::lock_guard<std::mutex> guard(zvui::detail::Lock());
        gui = zvui::detail::GuiQueueLocked();
    }
    LRESULT shown = 0;
    // Only Qt's thread shows boxes: another thread's box is shown there, and the calling
    // thread waits for its answer.
    if (gui && zvui::detail::SendCall(gui, [&box] { return static_cast<LRESULT>(Answer(box)); }, &shown))
        answer = static_cast<int>(shown);
    else
        answer = Answer(box);
    box.answer = answer;
    std::lock_guard<std::mutex> guard(B().lock);
    B().log.push_back(box);
    return answer;
}

BOOL MessageBeep(UINT) { return TRUE; }

namespace zvui {

void ScriptMessageBoxAnswer(int answer)
{
    std::lock_guard<std::mutex> guard(B().lock);
    B().script.push_back(answer);
}

void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler)
{
    std::lock_guard<std::mutex> guard(B().lock);
    B().handler = std::move(handler);
}

std::vector<MessageBoxRecord> TakeMessageBoxLog()
{
    std::lock_guard<std::mutex> guard(B().lock);
    std::vector<MessageBoxRecord> log;
    log.swap(B().log);
    return log;
}

}  // namespace zvui
