#include "platform/ui/commdlg.h"

#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <mutex>

#include <QFileDialog>
#include <QPointer>

#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/internal.h"
#include "platform/ui/queue.h"
#include "platform/ui/widget.h"

namespace {

struct Pickers {
    std::mutex lock;
    std::deque<std::pair<bool, std::string>> script;
    std::function<void(zvui::PickerRecord&)> handler;
    std::vector<zvui::PickerRecord> log;
};

Pickers& P()
{
    static auto* pickers = new Pickers;
    return *pickers;
}

QString Utf(const std::string& gbk) { return QString::fromStdString(text::GbkToUtf8(gbk)); }

std::string Gbk(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    return text::Utf8ToGbk(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// A Qt file dialog; the thread's messages keep running until the user answers.
bool ShowQtPicker(zvui::PickerRecord& record)
{
    QPointer<QFileDialog> dialog = new QFileDialog(zvui::GetWindowWidget(record.owner), Utf(record.title));
    dialog->setWindowModality(Qt::ApplicationModal);
    if (record.kind == zvui::PickerKind::Folder) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setAcceptMode(record.kind == zvui::PickerKind::SaveFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog->setFileMode((record.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!(record.flags & OFN_OVERWRITEPROMPT)) dialog->setOption(QFileDialog::DontConfirmOverwrite);
        QStringList filters;
        for (const std::string& entry : zvui::FilterEntries(record.filter)) filters << Utf(entry);
        if (!filters.isEmpty()) dialog->setNameFilters(filters);
        if (!record.initialDir.empty()) dialog->setDirectory(Utf(record.initialDir));
        if (!record.initial.empty()) dialog->selectFile(Utf(record.initial));
    }
    bool ok = false;
    QObject::connect(dialog.data(), &QDialog::finished, [&ok, &record, &dialog](int result) {
        ok = result == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
        if (ok) record.path = Gbk(dialog->selectedFiles().front());
    });
    dialog->open();
    while (dialog && dialog->isVisible()) {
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
    delete dialog.data();
    return ok;
}

std::string JoinFilter(LPCSTR filter)
{
    std::string joined;
    for (const char* p = filter; p && *p; p += std::strlen(p) + 1) {
        if (!joined.empty()) joined += '|';
        joined += p;
    }
    return joined;
}

BOOL RunFileDialog(LPOPENFILENAME ofn, zvui::PickerKind kind)
{
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
    zvui::PickerRecord record;
    record.kind = kind;
    record.owner = ofn->hwndOwner;
    record.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    record.filter = JoinFilter(ofn->lpstrFilter);
    record.initial = ofn->lpstrFile;
    record.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    record.flags = ofn->Flags;
    if (!zvui::RunPicker(record)) return FALSE;
    std::string path = record.path;
    // A name without an extension takes the default one.
    size_t slash = path.find_last_of("/\\");
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt && path.find('.', nameStart) == std::string::npos)
        path += std::string(".") + ofn->lpstrDefExt;
    if (path.size() + 1 > ofn->nMaxFile) return FALSE;
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    ofn->nFileOffset = static_cast<WORD>(nameStart);
    size_t dot = path.rfind('.');
    ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= nameStart ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::string title = path.substr(nameStart);
        size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

}  // namespace

namespace zvui {

std::vector<std::string> FilterEntries(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<std::string> entries;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::string& desc = parts[i];
        std::string patterns = parts[i + 1];
        if (desc.empty() && patterns.empty()) break;
        const std::string bracketed = "(" + patterns + ")";
        const bool shown = desc.size() >= bracketed.size() &&
                           desc.compare(desc.size() - bracketed.size(), bracketed.size(), bracketed) == 0;
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (shown)
            entries.push_back(desc.substr(0, desc.size() - bracketed.size()) + "(" + patterns + ")");
        else
            entries.push_back(desc + " (" + patterns + ")");
    }
    return entries;
}

void ScriptPickerAnswer(bool ok, const std::string& path)
{
    std::lock_guard<std::mutex> guard(P().lock);
    P().script.emplace_back(ok, path);
}

void SetPickerHandler(std::function<void(PickerRecord&)> handler)
{
    std::lock_guard<std::mutex> guard(P().lock);
    P().handler = std::move(handler);
}

std::vector<PickerRecord> TakePickerLog()
{
    std::lock_guard<std::mutex> guard(P().lock);
    std::vector<PickerRecord> log;
    log.swap(P().log);
    return log;
}

bool RunPicker(PickerRecord& record)
{
    std::function<void(PickerRecord&)> handler;
    bool scripted = false;
    {
        std::lock_guard<std::mutex> guard(P().lock);
        handler = P().handler;
        if (!handler && !P().script.empty()) {
            record.ok = P().script.front().first;
            record.path = P().script.front().second;
            P().script.pop_front();
            scripted = true;
        }
    }
    if (handler) {
        handler(record);
    } else if (!scripted) {
        if (IsHeadless() || !detail::IsGuiThread())
            record.ok = false;  // nobody to ask: the picker is cancelled
        else
            record.ok = ShowQtPicker(record);
    }
    if (!record.ok) record.path.clear();
    std::lock_guard<std::mutex> guard(P().lock);
    P().log.push_back(record);
    return record.ok;
}

}  // namespace zvui

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return RunFileDialog(ofn, zvui::PickerKind::OpenFile); }

BOOL GetSaveFileName(LPOPENFILENAME ofn) { return RunFileDialog(ofn, zvui::PickerKind::SaveFile); }
