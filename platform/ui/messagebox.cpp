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

// A real box; the thread's messages keep running until the user answers.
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
    QPointer<QMessageBox> qbox = new QMessageBox(icon, BoxUtf(box.caption), BoxUtf(box.text));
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

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    zvui::MessageBoxRecord box;
    box.owner = owner;
    box.text = text ? text : "";
    box.caption = caption ? caption : "错误";
    box.type = type;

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
    if (!answer) {
        // Qt shows boxes only on its own thread; a box of another thread answers at once,
        // so that a thread the interface waits for never waits for the user in turn.
        if (zvui::IsHeadless() || !zvui::detail::IsGuiThread()) {
            answer = DefaultAnswer(type);
            std::fprintf(stderr, "MessageBox [%s] %s\n", text::GbkToUtf8(box.caption).c_str(),
                         text::GbkToUtf8(box.text).c_str());
        } else {
            answer = ShowQtBox(box);
        }
    }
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
