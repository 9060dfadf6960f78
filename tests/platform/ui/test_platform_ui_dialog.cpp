// Dialogs: a template in dialog units becomes a dialog with its controls; the modal loop
// runs the idle update; data exchange moves and checks values; Qt's controls turn the
// user's clicks and typing into the notifications and texts the dialog reads; Enter and
// Esc go to the default button and Cancel; pickers answer by script headless.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/ui/CDialog.h"
#include "platform/ui/CEdit.h"
#include "platform/ui/CFileDialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/shellapi.h"
#include "platform/ui/shlobj.h"
#include "platform/ui/static.h"
#include "platform/ui/widget.h"
#include "testwindow.h"

namespace test_platform_ui_dialog {

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

enum { IDD_TEST = 500, IDC_NAME = 1000, IDC_PORT = 1001, IDC_FILE = 1002, IDC_DIR = 1003, IDC_GO = 1004,
       IDC_NOHANDLER = 1005, IDC_CHECK = 1006, IDC_SECRET = 1007 };

void RegisterTemplate()
{
    zvui::DialogTemplate t;
    t.caption = "测试对话框";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 200;
    t.cy = 100;
    t.faceName = "宋体";
    t.pointSize = 9;
    auto add = [&](int id, const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy) {
        zvui::DialogItemTemplate item;
        item.id = id;
        item.className = cls;
        item.text = text;
        item.style = style;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        t.items.push_back(item);
    };
    add(IDC_NAME, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 10, 80, 14);
    add(IDC_PORT, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 100, 10, 40, 14);
    add(IDC_FILE, "Button", "文件", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 30, 40, 10);
    add(IDC_DIR, "Button", "目录", BS_AUTORADIOBUTTON, 60, 30, 40, 10);
    add(IDC_CHECK, "Button", "选项", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 110, 30, 40, 10);
    add(IDC_SECRET, "Edit", "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, 10, 45, 80, 14);
    add(IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 80, 50, 14);
    add(IDCANCEL, "Button", "取消", BS_PUSHBUTTON | WS_TABSTOP, 70, 80, 50, 14);
    add(IDC_GO, "Button", "开始", BS_PUSHBUTTON | WS_TABSTOP, 130, 80, 30, 14);
    add(IDC_NOHANDLER, "Button", "无", BS_PUSHBUTTON | WS_TABSTOP, 165, 80, 30, 14);
    add(IDC_STATIC, "Static", "名称&&端口：", SS_LEFT, 10, 62, 80, 8);
    zvui::RegisterDialogResource(IDD_TEST, t);
}

class CTestDlg : public CDialog {
public:
    CTestDlg() : CDialog(IDD_TEST) { RegisterTemplate(); }

    CString m_name = "主机";
    int m_port = 21;
    int m_mode = 0;
    int m_check = 1;
    CString m_secret;
    BOOL m_busy = FALSE;
    int goClicks = 0;
    int nameChanges = 0;
    int idle = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_NAME, m_name);
        DDX_Radio(pDX, IDC_FILE, m_mode);
        DDX_Check(pDX, IDC_CHECK, m_check);
        DDX_Text(pDX, IDC_SECRET, m_secret);
        DDX_Text(pDX, IDC_PORT, m_port);
        DDV_MinMaxInt(pDX, m_port, 0, 65535);
    }
    void OnGo() { ++goClicks; }
    void OnChangeName() { ++nameChanges; }
    void OnUpdateGo(CCmdUI* ui) { ui->Enable(!m_busy); }
    LRESULT OnKickIdle(WPARAM, LPARAM)
    {
        ++idle;
        UpdateDialogControls(this, TRUE);
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
    ON_BN_CLICKED(IDC_GO, &CTestDlg::OnGo)
    ON_EN_CHANGE(IDC_NAME, &CTestDlg::OnChangeName)
    ON_UPDATE_COMMAND_UI(IDC_GO, &CTestDlg::OnUpdateGo)
    ON_MESSAGE(WM_KICKIDLE, &CTestDlg::OnKickIdle)
END_MESSAGE_MAP()

// Runs the dialog modally with body as what the user does once it is up.
INT_PTR RunWith(CDialog& dlg, std::function<void(HWND)> body)
{
    zvui::SetModalDialogHook([&](HWND hwnd) {
        zvui::SetModalDialogHook(nullptr);
        body(hwnd);
    });
    INT_PTR result = dlg.DoModal();
    zvui::SetModalDialogHook(nullptr);
    return result;
}

CString Text(HWND dialog, int id)
{
    CString text;
    CWnd::FromHandle(dialog)->GetDlgItemText(id, text);
    return text;
}

TEST(Dialog, TemplateInDialogUnitsFontAndDataShown)
{
    CTestDlg dlg;
    zvui::TakeMessageBoxLog();
    INT_PTR result = RunWith(dlg, [&](HWND hwnd) {
        // 9 point: a quarter character is 6/4 pixels, an eighth line 12/8.
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        EXPECT_EQ(300, rc.right);
        EXPECT_EQ(150, rc.bottom);
        ::GetWindowRect(GetDlgItem(hwnd, IDC_PORT), &rc);
        POINT at = {rc.left, rc.top};
        ::ScreenToClient(hwnd, &at);
        EXPECT_EQ(150, at.x);
        EXPECT_EQ(15, at.y);
        EXPECT_EQ(60, rc.right - rc.left);
        EXPECT_EQ(21, rc.bottom - rc.top);
        // UpdateData(FALSE) of OnInitDialog.
        EXPECT_STREQ("主机", Text(hwnd, IDC_NAME));
        EXPECT_STREQ("21", Text(hwnd, IDC_PORT));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(hwnd, IDC_FILE));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(hwnd, IDC_CHECK));
        // The Qt controls show the same.
        auto* name = qobject_cast<QLineEdit*>(zvui::GetWindowWidget(GetDlgItem(hwnd, IDC_NAME)));
        ASSERT_NE(nullptr, name);
        EXPECT_EQ(QString::fromUtf8(u8"主机"), name->text());
        auto* secret = qobject_cast<QLineEdit*>(zvui::GetWindowWidget(GetDlgItem(hwnd, IDC_SECRET)));
        ASSERT_NE(nullptr, secret);
        EXPECT_EQ(QLineEdit::Password, secret->echoMode());
        EXPECT_EQ(IDOK, static_cast<int>(LOWORD(::SendMessage(hwnd, DM_GETDEFID, 0, 0))));
        ::SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_FALSE(dlg.m_hWnd);
}

TEST(Dialog, UserInputThroughQtControlsReachesMembersOnOK)
{
    CTestDlg dlg;
    INT_PTR result = RunWith(dlg, [&](HWND hwnd) {
        auto* name = qobject_cast<QLineEdit*>(zvui::GetWindowWidget(GetDlgItem(hwnd, IDC_NAME)));
        name->clear();
        QTest::keyClicks(name, "ftp.example");
        auto* dir = qobject_cast<QRadioButton*>(zvui::GetWindowWidget(GetDlgItem(hwnd, IDC_DIR)));
        QTest::mouseClick(dir, Qt::LeftButton);
        auto* go = qobject_cast<QPushButton*>(zvui::GetWindowWidget(GetDlgItem(hwnd, IDC_GO)));
        QTest::mouseClick(go, Qt::LeftButton);
        uitest::Drain();
        // The text is the window's at once; the notifications came through the queue.
        EXPECT_STREQ("ftp.example", Text(hwnd, IDC_NAME));
        EXPECT_GT(dlg.nameChanges, 0);
        EXPECT_EQ(1, dlg.goClicks);
        // Auto radio buttons of one group: one checked.
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(hwnd, IDC_FILE));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(hwnd, IDC_DIR));
        EXPECT_FALSE(qobject_cast<QRadioButton*>(zvui::GetWindowWidget(GetDlgItem(hwnd, IDC_FILE)))->isChecked());
        SetDlgItemText(hwnd, IDC_SECRET, "pw");
        SetDlgItemText(hwnd, IDC_PORT, " 2121 ");
        ::SendMessage(GetDlgItem(hwnd, IDC_CHECK), BM_CLICK, 0, 0);
        ::SendMessage(GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_STREQ("ftp.example", dlg.m_name);
    EXPECT_EQ(1, dlg.m_mode);
    EXPECT_EQ(0, dlg.m_check);
    EXPECT_STREQ("pw", dlg.m_secret);
    EXPECT_EQ(2121, dlg.m_port);
}

TEST(Dialog, FailedCheckKeepsDialogOpenWithMessageAndFocus)
{
    struct Case {
        const char* port;
        const char* message;
    } cases[] = {{"70000", "请输入一个介于 0 和 65535 之间的整数。"}, {"abc", "请输入一个整数。"}, {"-1", "请输入一个介于 0 和 65535 之间的整数。"}};
    for (const Case& c : cases) {
        CTestDlg dlg;
        zvui::TakeMessageBoxLog();
        INT_PTR result = RunWith(dlg, [&](HWND hwnd) {
            SetDlgItemText(hwnd, IDC_NAME, "h");
            SetDlgItemText(hwnd, IDC_PORT, c.port);
            ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(::IsWindowVisible(hwnd)) << c.port;
            EXPECT_EQ(GetDlgItem(hwnd, IDC_PORT), ::GetFocus()) << c.port;
            ::SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(IDCANCEL, result);
        auto boxes = zvui::TakeMessageBoxLog();
        ASSERT_EQ(1u, boxes.size()) << c.port;
        EXPECT_EQ(c.message, boxes[0].text);
        // Values before the failed one were taken.
        EXPECT_STREQ("h", dlg.m_name);
    }
}

TEST(Dialog, IdleUpdateEnablesByHandlerAndDisablesButtonsWithoutOne)
{
    CTestDlg dlg;
    RunWith(dlg, [&](HWND hwnd) {
        uitest::Drain();
        // The loop's idle time has not come yet inside the hook; one round of it now.
        ::SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        EXPECT_TRUE(::IsWindowEnabled(GetDlgItem(hwnd, IDC_GO)));
        EXPECT_FALSE(::IsWindowEnabled(GetDlgItem(hwnd, IDC_NOHANDLER)));
        EXPECT_TRUE(::IsWindowEnabled(GetDlgItem(hwnd, IDC_CHECK)));
        EXPECT_TRUE(::IsWindowEnabled(GetDlgItem(hwnd, IDOK)));
        dlg.m_busy = TRUE;
        // A message, then the loop's own idle update.
        ::PostMessage(hwnd, WM_USER + 5, 0, 0);
        int before = dlg.idle;
        for (int i = 0; i < 100 && dlg.idle == before; ++i) {
            MSG msg;
            if (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
            ::SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        }
        EXPECT_FALSE(::IsWindowEnabled(GetDlgItem(hwnd, IDC_GO)));
        // A disabled button's click does nothing.
        ::SendMessage(GetDlgItem(hwnd, IDC_GO), BM_CLICK, 0, 0);
        EXPECT_EQ(0, dlg.goClicks);
        ::PostMessage(hwnd, WM_CLOSE, 0, 0);
    });
}

TEST(Dialog, EnterPressesDefaultButtonAndEscCancels)
{
    for (UINT key : {static_cast<UINT>(VK_RETURN), static_cast<UINT>(VK_ESCAPE)}) {
        CTestDlg dlg;
        INT_PTR result = RunWith(dlg, [&](HWND hwnd) {
            HWND name = GetDlgItem(hwnd, IDC_NAME);
            ::PostMessage(name, WM_KEYDOWN, key, 1);
        });
        EXPECT_EQ(key == VK_RETURN ? IDOK : IDCANCEL, result);
    }
    // The same keys typed into the Qt field.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        CTestDlg dlg;
        INT_PTR result = RunWith(dlg, [&](HWND hwnd) {
            HWND name = GetDlgItem(hwnd, IDC_NAME);
            ::SetFocus(name);
            QTest::keyClick(zvui::GetWindowWidget(name), key);
        });
        EXPECT_EQ(key == Qt::Key_Return ? IDOK : IDCANCEL, result);
    }
}

TEST(Dialog, ModelessDialogLivesUntilDestroyed)
{
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST));
    EXPECT_FALSE(::IsWindowVisible(dlg.m_hWnd));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_STREQ("主机", Text(dlg.m_hWnd, IDC_NAME));
    dlg.EndDialog(IDOK);
    EXPECT_FALSE(::IsWindowVisible(dlg.m_hWnd));
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(dlg.m_hWnd);
}

TEST(Pickers, AnswerByScriptOrCancelHeadless)
{
    zvui::TakePickerLog();
    CFileDialog open(TRUE, "XZV", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR,
                     "Zaventa工程文件(*.XZV)|*.XZV|所有文件(*.*)|*.*||");
    open.m_ofn.lpstrTitle = "打开作品文件";
    EXPECT_EQ(IDCANCEL, open.DoModal());
    zvui::ScriptPickerAnswer(true, "/tmp/works/a");
    EXPECT_EQ(IDOK, open.DoModal());
    EXPECT_STREQ("/tmp/works/a.XZV", open.GetPathName());
    EXPECT_STREQ("a.XZV", open.GetFileName());
    EXPECT_STREQ("XZV", open.GetFileExt());
    EXPECT_STREQ("a", open.GetFileTitle());
    auto log = zvui::TakePickerLog();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ("打开作品文件", log[1].title);
    EXPECT_EQ("Zaventa工程文件(*.XZV)|*.XZV|所有文件(*.*)|*.*", log[1].filter);
    EXPECT_TRUE(log[1].flags & OFN_FILEMUSTEXIST);

    BROWSEINFO bi{};
    char name[MAX_PATH];
    bi.pszDisplayName = name;
    bi.lpszTitle = "选择目录";
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    EXPECT_EQ(nullptr, SHBrowseForFolder(&bi));
    zvui::ScriptPickerAnswer(true, "/srv/课件");
    LPITEMIDLIST item = SHBrowseForFolder(&bi);
    ASSERT_NE(nullptr, item);
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDList(item, path));
    EXPECT_STREQ("/srv/课件", path);
    EXPECT_STREQ("课件", name);
    LPMALLOC malloc = nullptr;
    ASSERT_EQ(S_OK, SHGetMalloc(&malloc));
    malloc->Free(item);
    malloc->Release();
}

// A filter's description that shows its patterns already is listed as it stands; one that
// does not gets them added, once.
TEST(Pickers, FilterEntriesShowEachPatternOnce)
{
    struct Case {
        std::string filter;
        std::vector<std::string> entries;
    } cases[] = {
        {"原Zaventa工程文件(*.zvn)|*.zvn|素材库文件(*.zvb)|*.zvb|所有文件(*.*)|*.*",
         {"原Zaventa工程文件(*.zvn)", "素材库文件(*.zvb)", "所有文件(*.*)"}},
        {"图片|*.bmp;*.jpg", {"图片 (*.bmp *.jpg)"}},
        {"图片(*.bmp;*.jpg)|*.bmp;*.jpg", {"图片(*.bmp *.jpg)"}},
        {"作品(*.XZV)|*.zvn", {"作品(*.XZV) (*.zvn)"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(zvui::FilterEntries(c.filter), c.entries) << c.filter;
}

TEST(Pickers, TheInitialFolderAndQtsChineseTextsReachTheDialog)
{
    zvui::TakePickerLog();
    CFileDialog save(FALSE, "XZV", "新作品.XZV", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "新作品(*.XZV)|*.XZV||");
    save.m_ofn.lpstrInitialDir = "/srv/课件";
    EXPECT_EQ(IDCANCEL, save.DoModal());
    auto log = zvui::TakePickerLog();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("/srv/课件", log[0].initialDir);
    EXPECT_EQ("新作品.XZV", log[0].initial);
    // Qt's own words in its dialogs are Chinese too.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), u8"取消");
}

TEST(Shell, OpensAddressesAndExistingFilesOnly)
{
    std::vector<std::string> opened;
    zvui::SetShellOpenHandler([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    auto code = [](HINSTANCE h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); };
    EXPECT_GT(code(ShellExecute(nullptr, "open", "http://www.example.com/", nullptr, nullptr, SW_SHOWMAXIMIZED)), 32);
    EXPECT_GT(code(ShellExecute(nullptr, nullptr, "/tmp", nullptr, nullptr, SW_SHOW)), 32);
    EXPECT_EQ(SE_ERR_NOASSOC, code(ShellExecute(nullptr, "open", "file:///etc/passwd", nullptr, nullptr, SW_SHOW)));
    EXPECT_EQ(SE_ERR_NOASSOC, code(ShellExecute(nullptr, "print", "http://a/", nullptr, nullptr, SW_SHOW)));
    EXPECT_EQ(SE_ERR_FNF, code(ShellExecute(nullptr, "open", "/no/such/file", nullptr, nullptr, SW_SHOW)));
    // A GBK path (narrow literals are GBK) reaches the desktop as the disk's UTF-8 name.
    char folder[] = "/tmp/zvshellXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    ASSERT_EQ(0, mkdir((std::string(folder) + u8"/图片").c_str(), 0755));
    EXPECT_GT(code(ShellExecute(nullptr, "open", (std::string(folder) + "/图片").c_str(), nullptr, nullptr, SW_SHOW)), 32);
    rmdir((std::string(folder) + u8"/图片").c_str());
    rmdir(folder);
    EXPECT_EQ((std::vector<std::string>{"http://www.example.com/", "/tmp", std::string(folder) + u8"/图片"}), opened);
    zvui::SetShellOpenHandler(nullptr);
}

TEST(EditControl, MultiLineKeepsCrLfAndReadOnlyFollowsTheWindow)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    CEdit report;
    RECT rc = {0, 0, 180, 80};
    ASSERT_TRUE(report.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, rc, &parent, 1007));
    report.SetWindowText("第一行\r\n第二行");
    auto* plain = qobject_cast<QPlainTextEdit*>(zvui::GetWindowWidget(report.m_hWnd));
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(QString::fromUtf8(u8"第一行\n第二行"), plain->toPlainText());
    EXPECT_EQ(2, report.GetLineCount());
    // Typed text comes back with the platform's line ends.
    plain->setPlainText(QString::fromUtf8(u8"a\nb"));
    CString text;
    report.GetWindowText(text);
    EXPECT_STREQ("a\r\nb", text);
    report.SetReadOnly(TRUE);
    EXPECT_TRUE(plain->isReadOnly());
    EXPECT_TRUE(report.GetStyle() & ES_READONLY);
    report.SetReadOnly(FALSE);
    EXPECT_FALSE(plain->isReadOnly());
}

}  // namespace test_platform_ui_dialog
