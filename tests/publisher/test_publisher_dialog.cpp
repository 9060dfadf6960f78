// The publishing tool's window side under the offscreen platform: the application fills
// the dialog from its command line; pressing Upload sends a work with its materials to a
// local FTP server while the progress messages reach the dialog; the server browser lists
// a remote folder and hands back the folder it lists; the local browse takes a picked
// file or folder; failures answer with their messages.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/ftp/credentials.h"
#include "platform/ftp/errors.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/text.h"
#include "platform/text/codepage.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/application.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/listview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/queue.h"
#include "platform/ui/widget.h"
#include "platform/win/event.h"
#include "platform/win/wait.h"
#include "publisher/PubrelayApp.h"
#include "publisher/PubrelayDlg.h"
#include "publisher/ServerDirDlg.h"
#include "publisher/resource.h"
#include "tests/publisher/ftp_server.h"

namespace test_publisher_dialog {

using testftp::Exists;
using testftp::MakeDirs;
using testftp::ReadFile;
using testftp::WriteFile;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = new zvui::Application(); }
    void TearDown() override { delete app_; }

private:
    zvui::Application* app_ = nullptr;
};
::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class NoKeyring : public ftp::PasswordStore {
public:
    bool Store(const CString&, unsigned, const CString&, const CString&) override { return false; }
    bool Lookup(const CString&, unsigned, const CString&, CString&) override { return false; }
};

// Handles what waits in the queue, then once more after waiting a little, until done()
// holds or about ten seconds (rounds of 5 ms) passed.
bool PumpUntil(const std::function<bool()>& done, int rounds = 2000)
{
    for (int i = 0; i < rounds; ++i) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!AfxPreTranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
        if (done()) return true;
        usleep(5000);
    }
    return false;
}

CString ItemText(HWND dialog, int id)
{
    CString text;
    CWnd::FromHandle(dialog)->GetDlgItemText(id, text);
    return text;
}

void Click(HWND dialog, int id) { SendMessage(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// True when a label's text is no wider than the label.
bool LabelHoldsItsText(HWND label)
{
    RECT room;
    GetClientRect(label, &room);
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(label, WM_GETFONT, 0, 0)));
    char text[512];
    const int length = GetWindowText(label, text, sizeof text);
    SIZE size{};
    GetTextExtentPoint32(dc, text, length, &size);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return size.cx > 0 && size.cx <= room.right - room.left;
}

// The server browser shows the rows of its last listing (at least the parent row).
bool Listed(CServerDirDlg& dlg) { return !dlg.IsListing() && dlg.m_list.GetItemCount() > 0; }

// Runs each dialog that opens through the step for its kind.
class Script {
public:
    std::function<void(CPubrelayDlg&)> main;
    std::function<void(CServerDirDlg&)> browser;

    Script()
    {
        zvui::SetModalDialogHook([this](HWND hwnd) {
            CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
            if (auto* dlg = dynamic_cast<CPubrelayDlg*>(wnd)) {
                if (main) main(*dlg);
            } else if (auto* browse = dynamic_cast<CServerDirDlg*>(wnd)) {
                if (browser) browser(*browse);
            }
        });
    }
    ~Script() { zvui::SetModalDialogHook(nullptr); }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ftp::SetPasswordStore(&keyring);
        char buf[PATH_MAX];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldCwd = buf;
        ASSERT_EQ(chdir(cwd.path().c_str()), 0);
        work = local.path() + "/works";
        MakeDirs(work + "/img");
        WriteFile(work + "/img/b.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(70000, 'x'));
        WriteFile(work + "/a.XZV",
                  "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<ZaventaProject><ZaventaScene><ZaventaObj>"
                  "<MaterialSource><ELEMENT0>./img/b.png</ELEMENT0></MaterialSource></ZaventaObj>"
                  "</ZaventaScene></ZaventaProject>\r\n");
        WriteFile(work + "/a.html", "<html></html>");
        zvui::TakeMessageBoxLog();
        zvui::TakePickerLog();
    }

    void TearDown() override
    {
        if (chdir(oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd;
        ftp::SetPasswordStore(nullptr);
    }

    void StartServer()
    {
        ASSERT_TRUE(server.Start()) << server.error();
        port = std::to_string(server.port());
    }

    // Short dialling, so a refused connection does not wait for the real delays.
    static void QuickDial(CPubrelayDlg& dlg)
    {
        dlg.m_conn.redialDelayMs = 10;
        dlg.m_conn.connTimeout = 5;
        dlg.m_conn.ctrlTimeout = 10;
        dlg.m_conn.xferTimeout = 10;
    }

    // Presses Upload with the local path typed in, waits until the worker ended and its
    // progress reached the window; returns the upload log.
    std::string UploadAndWait(CPubrelayDlg& dlg, const std::string& lfile) const
    {
        HWND hwnd = dlg.m_hWnd;
        SetDlgItemText(hwnd, IDC_LFILE, lfile.c_str());
        SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        Click(hwnd, IDC_UPLOAD);
        EXPECT_TRUE(PumpUntil([&] { return !dlg.IsUploading(); }));
        PumpUntil([] { return true; });  // the progress messages still queued
        std::string log;
        EXPECT_TRUE(ReadFile(cwd.path() + "/UpLoad.log", log));
        return log;
    }

    // Opens the dialog, uploads the work a.XZV to rdir and closes it. Returns the upload log;
    // label and percent get what the window showed at the end.
    std::string UploadWorkInDialog(const char* rdir, CString& label, int& percent)
    {
        CPubrelayApp app;
        std::string log;
        Script script;
        script.main = [&](CPubrelayDlg& dlg) {
            HWND hwnd = dlg.m_hWnd;
            QuickDial(dlg);
            TypeLogin(hwnd, rdir);
            log = UploadAndWait(dlg, work + "/a.XZV");
            label = ItemText(hwnd, IDC_CURFILE);
            percent = dlg.m_progress.GetPos();
            Click(hwnd, IDCANCEL);
        };
        CPubrelayDlg dlg;
        CPubrelayCommandLineInfo none;
        dlg.m_pCmdInfo = &none;
        EXPECT_EQ(IDCANCEL, dlg.DoModal());
        return log;
    }

    // The login of the test server and the remote directory, typed into the dialog.
    void TypeLogin(HWND hwnd, const char* rdir) const
    {
        SetDlgItemText(hwnd, IDC_HOST, "127.0.0.1");
        SetDlgItemText(hwnd, IDC_PORT, port.c_str());
        SetDlgItemText(hwnd, IDC_USER, "test");
        SetDlgItemText(hwnd, IDC_PASSWD, "secret");
        SetDlgItemText(hwnd, IDC_RDIR, rdir);
    }

    NoKeyring keyring;
    testftp::TempDir cwd;
    testftp::TempDir local;
    testftp::FtpServer server;
    std::string oldCwd;
    std::string work;
    std::string port;
};

TEST_F(DialogTest, AppFillsDialogFromCommandLineAndUploadsWork)
{
    StartServer();
    std::string lfile = work + "/a.XZV";
    // A value that begins with "/" is written with the slash doubled.
    std::vector<std::string> args = {"Pubrelay", "/host", "127.0.0.1", "-port", port, "/user", "test",
                                     "/passwd", "secret", "/rdir", "\\pub\\docs", "/lfile", "/" + lfile};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);

    Script script;
    bool ran = false;
    script.main = [&](CPubrelayDlg& dlg) {
        ran = true;
        HWND hwnd = dlg.m_hWnd;
        EXPECT_STREQ("Zaventa网络发布工具", [&] {
            static char title[64];
            ::GetWindowText(hwnd, title, sizeof title);
            return title;
        }());
        EXPECT_STREQ("127.0.0.1", ItemText(hwnd, IDC_HOST));
        EXPECT_STREQ(port.c_str(), ItemText(hwnd, IDC_PORT));
        EXPECT_STREQ("test", ItemText(hwnd, IDC_USER));
        EXPECT_STREQ("secret", ItemText(hwnd, IDC_PASSWD));
        EXPECT_STREQ("\\pub\\docs", ItemText(hwnd, IDC_RDIR));
        EXPECT_STREQ(lfile.c_str(), ItemText(hwnd, IDC_LFILE));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(hwnd, IDC_MODE_FILE));
        // The bar is the dialog's own labelled bar; the about box is on the system menu.
        EXPECT_EQ(&dlg.m_progress, CWnd::FromHandlePermanent(GetDlgItem(hwnd, IDC_PROGRESS)));
        CString about;
        ASSERT_NE(nullptr, dlg.GetSystemMenu(FALSE));
        dlg.GetSystemMenu(FALSE)->GetMenuString(IDM_ABOUTBOX, about, MF_BYCOMMAND);
        EXPECT_STREQ("关于 Pubrelay(&A)...", about);
        EXPECT_EQ(dlg.m_hIcon, dlg.GetIcon(TRUE));
        QuickDial(dlg);

        Click(hwnd, IDC_UPLOAD);
        EXPECT_TRUE(PumpUntil([&] { return !dlg.IsUploading(); }));
        PumpUntil([&] { return ItemText(hwnd, IDC_CURFILE) == "上传完毕！"; });
        EXPECT_STREQ("上传完毕！", ItemText(hwnd, IDC_CURFILE));
        EXPECT_EQ(100, dlg.m_progress.GetPos());
        // The field as the upload used it.
        EXPECT_STREQ("/pub/docs", dlg.m_rdir);
        // The idle update gives the button back once the worker ended.
        SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, IDC_UPLOAD)));
        Click(hwnd, IDCANCEL);
    };

    CPubrelayApp app;
    app.m_argc = static_cast<int>(argv.size());
    app.m_argv = argv.data();
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran);
    EXPECT_EQ(0, app.ExitInstance());

    std::string bytes, want;
    ASSERT_TRUE(ReadFile(server.root() + "/pub/docs/img/b.png", bytes));
    ASSERT_TRUE(ReadFile(work + "/img/b.png", want));
    EXPECT_EQ(want, bytes);
    EXPECT_TRUE(Exists(server.root() + "/pub/docs/a.XZV"));
    EXPECT_TRUE(Exists(server.root() + "/pub/docs/a.html"));
    std::string log;
    ASSERT_TRUE(ReadFile(cwd.path() + "/UpLoad.log", log));
    EXPECT_EQ("", log);
    std::string ini;
    ASSERT_TRUE(ReadFile(cwd.path() + "/ftp.ini", ini));
    EXPECT_NE(std::string::npos, ini.find("host=127.0.0.1\r\n"));
    EXPECT_NE(std::string::npos, ini.find("rdir=/pub/docs\r\n"));
    EXPECT_EQ(std::string::npos, ini.find("secret"));
}

// The command line as its keys are written: an argument that begins with one "/" is a key,
// so an absolute path written so is named as a key the tool does not know, and the key
// before it holds "TRUE"; written with the slash doubled it is the value. Arguments in GBK
// are named, never read with "?" in place of their characters: their fields are left empty
// and Upload sends nothing. Whatever could not be read is said when the window opens.
TEST_F(DialogTest, TheCommandLineSaysWhatItCannotRead)
{
    StartServer();
    const std::string teacher = local.path() + u8"/老师/课件";
    MakeDirs(teacher);
    WriteFile(teacher + "/a.xzv", "<ZaventaProject/>");
    WriteFile(teacher + "/a.html", "page");
    const std::string lfile = teacher + "/a.xzv";
    const std::string login[] = {"/host", "127.0.0.1", "/port", port, "/user", "test", "/passwd", "secret"};
    struct {
        std::vector<std::string> args;
        const char* lfileField;  // GBK
        const char* rdirField;
        const char* portField;
        std::string message;
        const char* uploadSays;  // what Upload answers, or null when it sends
        const char* portAfter;   // the port field after Upload
    } runs[] = {
        {{"/lfile", lfile, "/rdir", u8"//发布/课件", "/HOST", "x", u8"多余", "-port"},
         "TRUE", "/发布/课件", "0",
         "命令行中有未能读取的参数：\n选项 /lfile 后面没有值\n不认识的选项 " + text::Utf8ToGbk(lfile) +
             "\n不认识的选项 /HOST\n多余的参数 多余\n选项 -port 后面没有值",
         nullptr, nullptr},
        {{"/lfile", "/" + text::Utf8ToGbk(lfile), "/rdir", text::Utf8ToGbk(u8"//K/中文")},
         "", "", nullptr,
         "命令行中有未能读取的参数：\n参数 /" + local.path() +
             "/\\xC0\\xCF\\xCA\\xA6/\\xBF\\xCE\\xBC\\xFE/a.xzv 不是 UTF-8 文字，或含有 GBK 没有的字符"
             "\n参数 //K/\\xD6\\xD0\\xCE\\xC4 不是 UTF-8 文字，或含有 GBK 没有的字符",
         "服务器目录必须是绝对目录(以'/'开始)!", nullptr},
        {{"/lfile", "/" + lfile, "/rdir", text::Utf8ToGbk(u8"//K/中文")},
         nullptr, "", nullptr,
         "命令行中有未能读取的参数：\n参数 //K/\\xD6\\xD0\\xCE\\xC4 不是 UTF-8 文字，或含有 GBK 没有的字符",
         "服务器目录必须是绝对目录(以'/'开始)!", nullptr},
        // "/2147" is a key: the port holds "TRUE", which reads as 0, the client's default
        // port, which the field then shows as the message names it.
        {{"/lfile", "/" + lfile, "/rdir", u8"//发布", "/port", "/2147"},
         nullptr, "/发布", "0",
         "命令行中有未能读取的参数：\n选项 /port 后面没有值\n不认识的选项 /2147",
         "无法连接服务器 127.0.0.1（端口 21）！", "21"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.args[1]);
        CPubrelayApp app;
        std::vector<std::string> args = {"Pubrelay"};
        args.insert(args.end(), std::begin(login), std::end(login));
        args.insert(args.end(), run.args.begin(), run.args.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        Script script;
        bool ran = false;
        std::vector<zvui::MessageBoxRecord> opening, upload;
        script.main = [&](CPubrelayDlg& dlg) {
            ran = true;
            HWND hwnd = dlg.m_hWnd;
            QuickDial(dlg);
            opening = zvui::TakeMessageBoxLog();
            EXPECT_STREQ(run.lfileField ? run.lfileField : text::Utf8ToGbk(lfile).c_str(), ItemText(hwnd, IDC_LFILE));
            EXPECT_STREQ(run.rdirField, ItemText(hwnd, IDC_RDIR));
            if (run.portField) {
                EXPECT_STREQ(run.portField, ItemText(hwnd, IDC_PORT));
            }
            if (run.uploadSays) {
                SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
                Click(hwnd, IDC_UPLOAD);
                PumpUntil([&] { return !dlg.IsUploading(); });
                PumpUntil([] { return true; });
                upload = zvui::TakeMessageBoxLog();
                if (run.portAfter) {
                    EXPECT_STREQ(run.portAfter, ItemText(hwnd, IDC_PORT));
                }
            }
            Click(hwnd, IDCANCEL);
        };
        app.m_argc = static_cast<int>(argv.size());
        app.m_argv = argv.data();
        EXPECT_FALSE(app.InitInstance());
        EXPECT_TRUE(ran);
        ASSERT_EQ(1u, opening.size());
        EXPECT_EQ(run.message, opening[0].text);
        EXPECT_EQ("Pubrelay", opening[0].caption);
        if (run.uploadSays) {
            ASSERT_EQ(1u, upload.size());
            EXPECT_EQ(run.uploadSays, upload[0].text);
        }
    }
    // Nothing went: no folder with "?" in its name, no work.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(server.root())) names.push_back(entry.path().filename());
    EXPECT_TRUE(names.empty()) << names[0];
}

TEST_F(DialogTest, UploadRefusals)
{
    StartServer();
    CPubrelayApp app;  // message boxes read its name
    Script script;
    script.main = [&](CPubrelayDlg& dlg) {
        HWND hwnd = dlg.m_hWnd;
        QuickDial(dlg);
        // Defaults without a settings file or command line.
        EXPECT_STREQ("anonymous", ItemText(hwnd, IDC_USER));
        EXPECT_STREQ("qrs@tuv", ItemText(hwnd, IDC_PASSWD));
        EXPECT_STREQ("/", ItemText(hwnd, IDC_RDIR));
        EXPECT_STREQ("21", ItemText(hwnd, IDC_PORT));
        struct Case {
            const char* rdir;
            const char* lfile;
            const char* password;
            const char* message;
            const char* caption;
        } cases[] = {
            {"", "x", "secret", "服务器目录必须是绝对目录(以'/'开始)!", "Pubrelay"},
            {"/pub", "", "secret", "没有指定要上传的文件。", "Pubrelay"},
            {"/pub", "x", "wrong", nullptr, "Cannot open host"},
        };
        for (const Case& c : cases) {
            SetDlgItemText(hwnd, IDC_HOST, "127.0.0.1");
            SetDlgItemText(hwnd, IDC_PORT, port.c_str());
            SetDlgItemText(hwnd, IDC_USER, "test");
            SetDlgItemText(hwnd, IDC_PASSWD, c.password);
            SetDlgItemText(hwnd, IDC_RDIR, c.rdir);
            SetDlgItemText(hwnd, IDC_LFILE, c.lfile);
            Click(hwnd, IDC_UPLOAD);
            // The login is tried by the worker; its answer comes back as a message.
            EXPECT_TRUE(PumpUntil([&] { return !dlg.IsUploading(); }));
            PumpUntil([] { return true; });
            SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
            auto boxes = zvui::TakeMessageBoxLog();
            ASSERT_EQ(1u, boxes.size()) << c.caption;
            if (c.message) EXPECT_EQ(c.message, boxes[0].text);
            else EXPECT_EQ("服务器 127.0.0.1（端口 " + port + "）拒绝了用户 test 的登录！", boxes[0].text);
            EXPECT_EQ(c.caption, boxes[0].caption);
            EXPECT_FALSE(dlg.IsUploading());
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, IDC_UPLOAD)));
            EXPECT_FALSE(dlg.m_conn.connected);
        }
        // The server browse's login refused: the same words, under the tool's name.
        SetDlgItemText(hwnd, IDC_PASSWD, "wrong");
        Click(hwnd, IDC_BROWSE_SERVER);
        EXPECT_TRUE(PumpUntil([&] { return !dlg.IsUploading(); }));
        PumpUntil([] { return true; });
        auto refused = zvui::TakeMessageBoxLog();
        ASSERT_EQ(1u, refused.size());
        EXPECT_EQ("服务器 127.0.0.1（端口 " + port + "）拒绝了用户 test 的登录！", refused[0].text);
        EXPECT_EQ("Pubrelay", refused[0].caption);
        // A port outside 0..65535: the check's message, and nothing is sent.
        SetDlgItemText(hwnd, IDC_PORT, "70000");
        Click(hwnd, IDC_UPLOAD);
        auto boxes = zvui::TakeMessageBoxLog();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("请输入一个介于 0 和 65535 之间的整数。", boxes[0].text);
        EXPECT_FALSE(dlg.IsUploading());
        PostMessage(hwnd, WM_CLOSE, 0, 0);
    };
    CPubrelayDlg dlg;
    CPubrelayCommandLineInfo none;
    dlg.m_pCmdInfo = &none;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_FALSE(Exists(cwd.path() + "/ftp.ini"));
}

TEST_F(DialogTest, ServerBrowserListsFolderAndReturnsListedFolder)
{
    StartServer();
    MakeDirs(server.root() + "/pub/img");
    MakeDirs(server.root() + "/pub/Docs");
    WriteFile(server.root() + "/pub/a.txt", "a");
    WriteFile(server.root() + "/pub/B.txt", "bb");

    int browse = 0;
    std::vector<std::string> rows;
    Script script;
    script.browser = [&](CServerDirDlg& dlg) {
        HWND list = dlg.m_list.m_hWnd;
        ++browse;
        ASSERT_TRUE(PumpUntil([&] { return Listed(dlg); }));
        if (browse == 1) {
            rows.clear();
            for (int i = 0; i < dlg.m_list.GetItemCount(); ++i) rows.push_back(dlg.m_list.GetItemText(i, 0).str());
            EXPECT_STREQ("2", dlg.m_list.GetItemText(4, 1));
            EXPECT_STREQ("/pub", ItemText(dlg.m_hWnd, IDC_CURDIR));
            // A click on img shows its path; OK answers the listed folder.
            zvui::ClickListItem(list, 2, false);
            PumpUntil([&] { return ItemText(dlg.m_hWnd, IDC_CURDIR) == "/pub/img"; });
            EXPECT_STREQ("/pub/img", ItemText(dlg.m_hWnd, IDC_CURDIR));
            Click(dlg.m_hWnd, IDOK);
        } else if (browse == 3) {
            EXPECT_EQ(2, dlg.m_list.GetItemCount());  // the parent row and pub, listed anew
            Click(dlg.m_hWnd, IDOK);
        } else {
            // Into img, up twice to the root, where the parent row stays.
            zvui::ClickListItem(list, 2, true);
            PumpUntil([&] { return dlg.m_currentDir == "/pub/img" && Listed(dlg); });
            EXPECT_EQ(1, dlg.m_list.GetItemCount());
            for (const char* want : {"/pub", "/", "/"}) {
                zvui::ClickListItem(list, 0, true);
                PumpUntil([&] { return dlg.m_currentDir == want && Listed(dlg); });
                EXPECT_STREQ(want, dlg.m_currentDir);
            }
            Click(dlg.m_hWnd, IDOK);
        }
    };
    script.main = [&](CPubrelayDlg& dlg) {
        HWND hwnd = dlg.m_hWnd;
        QuickDial(dlg);
        // No host: the message, and no browser.
        Click(hwnd, IDC_BROWSE_SERVER);
        auto boxes = zvui::TakeMessageBoxLog();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("请指定服务器地址！", boxes[0].text);
        EXPECT_EQ(0, browse);

        SetDlgItemText(hwnd, IDC_HOST, "127.0.0.1");
        SetDlgItemText(hwnd, IDC_PORT, port.c_str());
        SetDlgItemText(hwnd, IDC_USER, "test");
        SetDlgItemText(hwnd, IDC_PASSWD, "secret");
        SetDlgItemText(hwnd, IDC_RDIR, "/pub");
        // The first browse logs in on a worker; the browser opens once the server answered.
        Click(hwnd, IDC_BROWSE_SERVER);
        EXPECT_TRUE(PumpUntil([&] { return browse == 1; }));
        EXPECT_EQ(1, browse);
        EXPECT_STREQ("/pub", ItemText(hwnd, IDC_RDIR));
        Click(hwnd, IDC_BROWSE_SERVER);
        EXPECT_EQ(2, browse);
        EXPECT_STREQ("/", ItemText(hwnd, IDC_RDIR));
        // The server ended the idle session: the browse logs in again on a worker.
        ASSERT_EQ(1, server.ExpireIdleSessions());
        Click(hwnd, IDC_BROWSE_SERVER);
        EXPECT_EQ(2, browse);
        EXPECT_TRUE(PumpUntil([&] { return browse == 3; }));
        Click(hwnd, IDCANCEL);
    };
    CPubrelayDlg dlg;
    CPubrelayCommandLineInfo none;
    dlg.m_pCmdInfo = &none;
    dlg.DoModal();
    EXPECT_EQ((std::vector<std::string>{"上级目录", "Docs", "img", "a.txt", "B.txt"}), rows);
}

TEST_F(DialogTest, LocalBrowseTakesPickedFileOrFolder)
{
    Script script;
    script.main = [&](CPubrelayDlg& dlg) {
        HWND hwnd = dlg.m_hWnd;
        SetDlgItemText(hwnd, IDC_LFILE, "/old/x.XZV");
        // File mode: a cancelled picker keeps the path, a chosen file replaces it.
        Click(hwnd, IDC_BROWSE_LOCAL);
        EXPECT_STREQ("/old/x.XZV", ItemText(hwnd, IDC_LFILE));
        zvui::ScriptPickerAnswer(true, work + "/a.XZV");
        Click(hwnd, IDC_BROWSE_LOCAL);
        EXPECT_STREQ((work + "/a.XZV").c_str(), ItemText(hwnd, IDC_LFILE));
        // Directory mode: the folder picker; cancelled, the path is emptied.
        Click(hwnd, IDC_MODE_DIR);
        zvui::ScriptPickerAnswer(true, work);
        Click(hwnd, IDC_BROWSE_LOCAL);
        EXPECT_STREQ(work.c_str(), ItemText(hwnd, IDC_LFILE));
        Click(hwnd, IDC_BROWSE_LOCAL);
        EXPECT_STREQ("", ItemText(hwnd, IDC_LFILE));
        auto pickers = zvui::TakePickerLog();
        ASSERT_EQ(4u, pickers.size());
        EXPECT_EQ(zvui::PickerKind::OpenFile, pickers[0].kind);
        EXPECT_EQ("打开作品文件", pickers[0].title);
        EXPECT_EQ("Zaventa工程文件(*.XZV)|*.XZV|所有文件(*.*)|*.*", pickers[0].filter);
        EXPECT_EQ(zvui::PickerKind::Folder, pickers[2].kind);
        EXPECT_EQ("选择目录", pickers[2].title);
        Click(hwnd, IDCANCEL);
    };
    CPubrelayDlg dlg;
    CPubrelayCommandLineInfo none;
    dlg.m_pCmdInfo = &none;
    dlg.DoModal();
}

// Holds the worker at the start of its first file until the test opens the gate or the
// upload is cancelled.
class HeldDlg : public CPubrelayDlg {
public:
    HeldDlg() : started(CreateEvent(nullptr, TRUE, FALSE, nullptr)), gate(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}
    ~HeldDlg() override
    {
        CloseHandle(started);
        CloseHandle(gate);
    }
    BOOL PostUploadProgress(int mode) override
    {
        if (mode == ftp::kProgressStart && WaitForSingleObject(started, 0) == WAIT_TIMEOUT) {
            SetEvent(started);
            while (WaitForSingleObject(gate, 5) == WAIT_TIMEOUT && !m_conn.cancelRequested.load()) {
            }
        }
        return CPubrelayDlg::PostUploadProgress(mode);
    }
    HANDLE started;
    HANDLE gate;
};

TEST_F(DialogTest, StopAndCloseDuringUploadAskFirst)
{
    StartServer();
    std::string dir = local.path() + "/lesson";
    MakeDirs(dir);
    WriteFile(dir + "/1.txt", "one");
    WriteFile(dir + "/2.txt", "two");
    CPubrelayApp app;
    Script script;
    script.main = [&](CPubrelayDlg& base) {
        auto& dlg = static_cast<HeldDlg&>(base);
        HWND hwnd = dlg.m_hWnd;
        QuickDial(dlg);
        TypeLogin(hwnd, "/site");
        SetDlgItemText(hwnd, IDC_LFILE, dir.c_str());
        zvui::TakeMessageBoxLog();
        Click(hwnd, IDC_UPLOAD);
        ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(dlg.started, 0) == WAIT_OBJECT_0; }));
        // While it runs: no second upload, no server browse.
        SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDC_UPLOAD)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDC_BROWSE_SERVER)));
        // Close answered No: the dialog and the upload go on.
        zvui::ScriptMessageBoxAnswer(IDNO);
        Click(hwnd, IDCANCEL);
        EXPECT_TRUE(IsWindowVisible(hwnd));
        EXPECT_TRUE(dlg.IsUploading());
        // Stop answered No, then Yes: the current file ends and no further file goes.
        zvui::ScriptMessageBoxAnswer(IDNO);
        Click(hwnd, IDC_STOP);
        EXPECT_FALSE(dlg.m_conn.cancelRequested.load());
        zvui::ScriptMessageBoxAnswer(IDYES);
        Click(hwnd, IDC_STOP);
        EXPECT_TRUE(PumpUntil([&] { return !dlg.IsUploading(); }));
        auto boxes = zvui::TakeMessageBoxLog();
        ASSERT_EQ(3u, boxes.size());
        for (auto& box : boxes) EXPECT_EQ("停止所有上传操作？", box.text);

        // A second upload, closed with Yes: cancelled and waited for, then the dialog ends.
        ResetEvent(dlg.started);
        SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        Click(hwnd, IDC_UPLOAD);
        ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(dlg.started, 0) == WAIT_OBJECT_0; }));
        zvui::ScriptMessageBoxAnswer(IDYES);
        Click(hwnd, IDCANCEL);
        EXPECT_FALSE(dlg.IsUploading());
    };
    HeldDlg dlg;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_FALSE(Exists(server.root() + "/site/1.txt") && Exists(server.root() + "/site/2.txt"));
    std::string log;
    ASSERT_TRUE(ReadFile(cwd.path() + "/UpLoad.log", log));
    EXPECT_NE(std::string::npos, log.find(CPubrelaySession::UploadErrorText(ftp::kErrAborted))) << log;
}

// Enter typed into a field of the window during an upload takes Close's path: it asks, and
// answered No the upload goes on to its end, every file whole. Without an upload, Enter
// closes the window as Close does.
TEST_F(DialogTest, EnterDuringAnUploadAsksAsCloseDoes)
{
    StartServer();
    const std::string dir = local.path() + u8"/课 三";
    MakeDirs(dir);
    const std::string big(3 << 20, 'b');
    WriteFile(dir + u8"/大.bin", big);
    WriteFile(dir + u8"/小.txt", "small");
    CPubrelayApp app;
    Script script;
    script.main = [&](CPubrelayDlg& base) {
        auto& dlg = static_cast<HeldDlg&>(base);
        HWND hwnd = dlg.m_hWnd;
        QuickDial(dlg);
        TypeLogin(hwnd, "/课程");
        SetDlgItemText(hwnd, IDC_LFILE, text::Utf8ToGbk(dir).c_str());
        SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        zvui::TakeMessageBoxLog();
        Click(hwnd, IDC_UPLOAD);
        ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(dlg.started, 0) == WAIT_OBJECT_0; }));
        for (int field : {IDC_HOST, IDC_LFILE}) {
            HWND edit = GetDlgItem(hwnd, field);
            ::SetFocus(edit);
            zvui::ScriptMessageBoxAnswer(IDNO);
            QTest::keyClick(zvui::GetWindowWidget(edit), Qt::Key_Return);
            PumpUntil([] { return true; });
            ASSERT_TRUE(IsWindow(hwnd));
            EXPECT_TRUE(IsWindowVisible(hwnd)) << field;
            EXPECT_TRUE(dlg.IsUploading()) << field;
        }
        auto asked = zvui::TakeMessageBoxLog();
        ASSERT_EQ(2u, asked.size());
        for (auto& box : asked) EXPECT_EQ("停止所有上传操作？", box.text);
        SetEvent(dlg.gate);
        EXPECT_TRUE(PumpUntil([&] { return !dlg.IsUploading(); }));
        PumpUntil([] { return true; });
        EXPECT_STREQ("上传完毕！", ItemText(hwnd, IDC_CURFILE));
        HWND edit = GetDlgItem(hwnd, IDC_RDIR);
        ::SetFocus(edit);
        QTest::keyClick(zvui::GetWindowWidget(edit), Qt::Key_Return);
        PumpUntil([&] { return !IsWindow(hwnd) || !IsWindowVisible(hwnd); });
        EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());
    };
    HeldDlg dlg;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    std::string bytes;
    EXPECT_TRUE(ReadFile(server.root() + u8"/课程/大.bin", bytes));
    EXPECT_EQ(big.size(), bytes.size());
    EXPECT_TRUE(Exists(server.root() + u8"/课程/小.txt"));
}

// One dialog, one server that refuses active mode: an upload, the server gone (the next
// upload says it cannot be reached), the server back (the next upload goes in passive
// mode), a file whose session drops (shown as not done, named in the log), and a clean
// upload after it.
TEST_F(DialogTest, ServerGoneAndBackAndADroppedFile)
{
    testftp::ServerOptions options;
    options.noActive = true;
    options.dropName = "big.bin";
    options.dropAfter = 100000;
    ASSERT_TRUE(server.Start(options)) << server.error();
    port = std::to_string(server.port());
    WriteFile(work + "/big.bin", std::string(1 << 20, 'b'));
    WriteFile(work + "/big.html", "page");
    CPubrelayApp app;
    Script script;
    script.main = [&](CPubrelayDlg& dlg) {
        HWND hwnd = dlg.m_hWnd;
        QuickDial(dlg);
        TypeLogin(hwnd, "/pub");
        auto upload = [&](const std::string& lfile) { return UploadAndWait(dlg, lfile); };
        EXPECT_EQ("", upload(work + "/a.XZV"));
        EXPECT_STREQ("上传完毕！", ItemText(hwnd, IDC_CURFILE));

        // The session ended with the server: the worker dials again, in vain, and the window
        // says so; the upload never starts.
        server.Halt();
        zvui::TakeMessageBoxLog();
        EXPECT_EQ("", upload(work + "/a.XZV"));
        auto boxes = zvui::TakeMessageBoxLog();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("无法连接服务器 127.0.0.1（端口 " + port + "）！", boxes[0].text);

        ASSERT_TRUE(server.Restart());
        std::string log = upload(work + "/big.bin");
        EXPECT_NE(std::string::npos, log.find("本地文件：" + work + "/big.bin 上传目录/pub!")) << log;
        EXPECT_STREQ("big.bin", ItemText(hwnd, IDC_CURFILE));
        EXPECT_LT(dlg.m_progress.GetPos(), 100);

        WriteFile(work + "/c.txt", "c");
        WriteFile(work + "/c.html", "page");
        EXPECT_EQ("", upload(work + "/c.txt"));
        EXPECT_STREQ("上传完毕！", ItemText(hwnd, IDC_CURFILE));
        Click(hwnd, IDCANCEL);
    };
    CPubrelayDlg dlg;
    CPubrelayCommandLineInfo none;
    dlg.m_pCmdInfo = &none;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_TRUE(Exists(server.root() + "/pub/img/b.png"));
    EXPECT_TRUE(Exists(server.root() + "/pub/big.html"));
    for (const std::string& line : server.Commands()) {
        EXPECT_EQ(std::string::npos, line.find(" PORT")) << line;
        EXPECT_EQ(std::string::npos, line.find(" EPRT")) << line;
    }
}

// A server whose disk is full refuses every file: the dialog says so, naming the first, never
// "上传完毕！"; the log names each file with the server's reply; nothing empty is left.
TEST_F(DialogTest, FullDiskIsShownAsRefusedNotDone)
{
    testftp::ServerOptions options;
    options.diskSpace = 0;
    ASSERT_TRUE(server.Start(options)) << server.error();
    port = std::to_string(server.port());
    CString label;
    int percent = 100;
    std::string log = UploadWorkInDialog("/发布", label, percent);
    EXPECT_STREQ("服务器拒绝了文件：b.png", label);
    EXPECT_LT(percent, 100);
    const std::string refused = "错误：服务器拒绝保存文件 (451 Failure writing to local file.), ";
    EXPECT_EQ(refused + "本地文件：" + work + "/./img/b.png 上传目录/发布/img/!\r\n" + refused + "本地文件：" + work +
                  "/a.XZV 上传目录/发布!\r\n" + refused + "本地文件：" + work + "/a.html 上传目录/发布!\r\n",
              log);
    for (const char* name : {u8"/发布/img/b.png", u8"/发布/a.XZV", u8"/发布/a.html"})
        EXPECT_FALSE(Exists(server.root() + name)) << name;
}

// An upload that left a file behind never says "上传完毕！", not even the one the last
// upload showed; after the server ended the idle session, the next upload goes as usual.
TEST_F(DialogTest, AnUploadThatLeftAFileBehindNeverSaysDone)
{
    testftp::ServerOptions options;
    options.perm = "elrwT";  // no new directories
    ASSERT_TRUE(server.Start(options)) << server.error();
    port = std::to_string(server.port());
    MakeDirs(server.root() + u8"/发布");
    WriteFile(work + u8"/说明.txt", "notes");
    WriteFile(work + u8"/说明.html", "notes page");
    CPubrelayApp app;
    Script script;
    script.main = [&](CPubrelayDlg& dlg) {
        HWND hwnd = dlg.m_hWnd;
        QuickDial(dlg);
        TypeLogin(hwnd, "/发布");
        const std::string notes = work + "/说明.txt";
        EXPECT_EQ("", UploadAndWait(dlg, notes));
        EXPECT_STREQ("上传完毕！", ItemText(hwnd, IDC_CURFILE));

        // The material's folder cannot be made: the work and its page go, the picture does not.
        EXPECT_EQ("错误：目录创建失败! /发布/img/\r\n", UploadAndWait(dlg, work + "/a.XZV"));
        EXPECT_STREQ("b.png", ItemText(hwnd, IDC_CURFILE));
        EXPECT_TRUE(Exists(server.root() + u8"/发布/a.XZV"));

        ASSERT_EQ(1, server.ExpireIdleSessions());
        EXPECT_EQ("", UploadAndWait(dlg, notes));
        EXPECT_STREQ("上传完毕！", ItemText(hwnd, IDC_CURFILE));

        // A file without a companion page is sent whole: the missing page is only logged.
        WriteFile(work + u8"/图表.png", "chart");
        std::string log = UploadAndWait(dlg, work + "/图表.png");
        EXPECT_NE(std::string::npos, log.find("/图表.html")) << log;
        EXPECT_STREQ("上传完毕！", ItemText(hwnd, IDC_CURFILE));
        Click(hwnd, IDCANCEL);
    };
    CPubrelayDlg dlg;
    CPubrelayCommandLineInfo none;
    dlg.m_pCmdInfo = &none;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

// Close during an upload to a server that stopped answering ends the upload and the dialog
// long before any time-out would.
TEST_F(DialogTest, CloseEndsAnUploadToAServerThatNoLongerAnswers)
{
    StartServer();
    std::string dir = local.path() + u8"/课 一";
    MakeDirs(dir);
    WriteFile(dir + u8"/一.txt", std::string(4 << 20, '1'));
    WriteFile(dir + u8"/二.txt", "two");
    CPubrelayApp app;
    Script script;
    std::chrono::steady_clock::time_point closed;
    script.main = [&](CPubrelayDlg& base) {
        auto& dlg = static_cast<HeldDlg&>(base);
        HWND hwnd = dlg.m_hWnd;
        QuickDial(dlg);
        dlg.m_conn.ctrlTimeout = 300;
        dlg.m_conn.xferTimeout = 300;
        dlg.m_conn.redialDelayMs = 300000;
        TypeLogin(hwnd, "/站点");
        SetDlgItemText(hwnd, IDC_LFILE, text::Utf8ToGbk(dir).c_str());
        SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        Click(hwnd, IDC_UPLOAD);
        ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(dlg.started, 0) == WAIT_OBJECT_0; }));
        server.Freeze();
        SetEvent(dlg.gate);
        zvui::ScriptMessageBoxAnswer(IDYES);
        closed = std::chrono::steady_clock::now();
        Click(hwnd, IDCANCEL);
        EXPECT_FALSE(dlg.IsUploading());
    };
    HeldDlg dlg;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(30));
    server.Thaw();
}

// A socket on 127.0.0.1 that takes connections into its queue and never says a word, as a
// server that froze; or, closed at once, a port where nobody listens.
class Listener {
public:
    explicit Listener(bool listening) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            (listening && listen(fd_, 8) != 0))
            ADD_FAILURE() << "no socket to listen on";
        port_ = std::to_string(ntohs(address.sin_port));
        if (!listening) Close();
    }
    ~Listener() { Close(); }
    // True when a connection waits in the queue.
    bool Dialled() const
    {
        struct pollfd p = {fd_, POLLIN, 0};
        return fd_ >= 0 && poll(&p, 1, 0) > 0;
    }
    // Takes the waiting connection and drops it, so the next one shows.
    void Drop()
    {
        int c = accept(fd_, nullptr, nullptr);
        if (c >= 0) close(c);
    }
    const std::string& port() const { return port_; }

private:
    void Close()
    {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int fd_;
    std::string port_;
};

// A server that takes the connection and never answers, and a port where nobody listens,
// with the real dialling (three dials of 30 s, 20 s apart): Upload and the server browse
// return at once, the window answers while the worker waits, Stop and Close end the wait,
// and a server that cannot be reached is named in the tool's own words.
TEST_F(DialogTest, TheWindowNeverWaitsForTheServer)
{
    Listener frozen(true);
    Listener closed(false);
    CPubrelayApp app;
    Script script;
    bool ended = false;
    script.main = [&](CPubrelayDlg& dlg) {
        HWND hwnd = dlg.m_hWnd;
        ASSERT_EQ(20000, dlg.m_conn.redialDelayMs);
        port = frozen.port();
        TypeLogin(hwnd, "/发布");
        SetDlgItemText(hwnd, IDC_LFILE, (work + "/a.XZV").c_str());
        for (int button : {IDC_UPLOAD, IDC_BROWSE_SERVER}) {
            SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
            Click(hwnd, button);
            // The click came back; the worker has dialled and waits for the greeting.
            ASSERT_TRUE(PumpUntil([&] { return frozen.Dialled(); })) << button;
            EXPECT_TRUE(dlg.IsUploading());
            // The window answers meanwhile: its idle update runs, typing lands.
            SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDC_UPLOAD)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDC_BROWSE_SERVER)));
            SetDlgItemText(hwnd, IDC_RDIR, "/发布/课件");
            EXPECT_STREQ("/发布/课件", ItemText(hwnd, IDC_RDIR));
            EXPECT_TRUE(dlg.IsUploading());
            // Stop ends the wait.
            zvui::ScriptMessageBoxAnswer(IDYES);
            Click(hwnd, IDC_STOP);
            EXPECT_TRUE(PumpUntil([&] { return !dlg.IsUploading(); })) << button;
            PumpUntil([] { return true; });
            auto boxes = zvui::TakeMessageBoxLog();
            ASSERT_EQ(1u, boxes.size()) << button;
            EXPECT_EQ(button == IDC_UPLOAD ? "停止所有上传操作？" : "停止连接服务器？", boxes[0].text);
            frozen.Drop();
        }
        // Close while a server browse dials, answered No: asked as the dial it is; the
        // dialog and the dial go on until Stop.
        SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        Click(hwnd, IDC_BROWSE_SERVER);
        ASSERT_TRUE(PumpUntil([&] { return frozen.Dialled(); }));
        zvui::ScriptMessageBoxAnswer(IDNO);
        Click(hwnd, IDCANCEL);
        EXPECT_TRUE(IsWindowVisible(hwnd));
        EXPECT_TRUE(dlg.IsUploading());
        zvui::ScriptMessageBoxAnswer(IDYES);
        Click(hwnd, IDC_STOP);
        EXPECT_TRUE(PumpUntil([&] { return !dlg.IsUploading(); }));
        PumpUntil([] { return true; });
        auto asked = zvui::TakeMessageBoxLog();
        ASSERT_EQ(2u, asked.size());
        for (auto& box : asked) EXPECT_EQ("停止连接服务器？", box.text);
        frozen.Drop();
        EXPECT_FALSE(Exists(cwd.path() + "/UpLoad.log"));
        EXPECT_FALSE(Exists(cwd.path() + "/ftp.ini"));

        // Nobody on the port: Stop ends the wait between two dials.
        SetDlgItemText(hwnd, IDC_PORT, closed.port().c_str());
        SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        Click(hwnd, IDC_UPLOAD);
        EXPECT_TRUE(dlg.IsUploading());
        zvui::ScriptMessageBoxAnswer(IDYES);
        Click(hwnd, IDC_STOP);
        EXPECT_TRUE(PumpUntil([&] { return !dlg.IsUploading(); }));
        PumpUntil([] { return true; });
        EXPECT_EQ(1u, zvui::TakeMessageBoxLog().size());

        // Dialled to the end, the upload and the browse say so.
        QuickDial(dlg);
        const std::string unreachable = "无法连接服务器 127.0.0.1（端口 " + closed.port() + "）！";
        for (int button : {IDC_UPLOAD, IDC_BROWSE_SERVER}) {
            SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
            Click(hwnd, button);
            EXPECT_TRUE(PumpUntil([&] { return !dlg.IsUploading(); }));
            PumpUntil([] { return true; });
            auto boxes = zvui::TakeMessageBoxLog();
            ASSERT_EQ(1u, boxes.size()) << button;
            EXPECT_EQ(unreachable, boxes[0].text);
            EXPECT_EQ(button == IDC_UPLOAD ? "Cannot open host" : "Pubrelay", boxes[0].caption);
        }

        // Close while the worker waits for the frozen server: asked, stopped, closed.
        SetDlgItemText(hwnd, IDC_PORT, frozen.port().c_str());
        dlg.m_conn.connTimeout = 30;
        dlg.m_conn.ctrlTimeout = 135;
        SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        Click(hwnd, IDC_UPLOAD);
        ASSERT_TRUE(PumpUntil([&] { return frozen.Dialled(); }));
        zvui::ScriptMessageBoxAnswer(IDYES);
        Click(hwnd, IDCANCEL);
        EXPECT_FALSE(dlg.IsUploading());
        ended = true;
    };
    CPubrelayDlg dlg;
    CPubrelayCommandLineInfo none;
    dlg.m_pCmdInfo = &none;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_TRUE(ended);
}

// Tells when the worker has posted how its open ended.
class WatchedDlg : public CPubrelayDlg {
public:
    BOOL PostConnectResult(int purpose, int code) override
    {
        BOOL posted = CPubrelayDlg::PostConnectResult(purpose, code);
        opened = true;
        return posted;
    }
    std::atomic<bool> opened{false};
};

// A server slow to answer: Stop or Close is pressed while the worker dials, and the server
// answers while the question is open. The answer waits for the question: Yes drops it (and
// the connection it opened), No goes on with it (the browser, the failure's message, or the
// upload); nothing opens over the question, and no file goes while it is open.
TEST_F(DialogTest, AServerAnswerWaitsForTheQuestion)
{
    StartServer();
    const std::string refused = "服务器 127.0.0.1（端口 " + port + "）拒绝了用户 test 的登录！";
    struct Case {
        int button;        // what dials
        int stop;          // Stop or Close
        const char* password;
        int answer;
        std::vector<std::string> boxes;  // in the order they were answered
        int browsed;
        bool stays;        // the dialog is still open after the answer
        bool arrives;      // the work is on the server in the end
    } cases[] = {
        {IDC_BROWSE_SERVER, IDC_STOP, "secret", IDYES, {"停止连接服务器？"}, 0, true, false},
        {IDC_BROWSE_SERVER, IDC_STOP, "secret", IDNO, {"停止连接服务器？"}, 1, true, false},
        {IDC_BROWSE_SERVER, IDCANCEL, "secret", IDYES, {"停止连接服务器？"}, 0, false, false},
        {IDC_BROWSE_SERVER, IDCANCEL, "secret", IDNO, {"停止连接服务器？"}, 1, true, false},
        {IDC_BROWSE_SERVER, IDC_STOP, "wrong", IDNO, {"停止连接服务器？", refused}, 0, true, false},
        {IDC_BROWSE_SERVER, IDC_STOP, "wrong", IDYES, {"停止连接服务器？"}, 0, true, false},
        {IDC_UPLOAD, IDC_STOP, "wrong", IDYES, {"停止所有上传操作？"}, 0, true, false},
        {IDC_UPLOAD, IDCANCEL, "wrong", IDNO, {"停止所有上传操作？", refused}, 0, true, false},
        {IDC_UPLOAD, IDC_STOP, "secret", IDYES, {"停止所有上传操作？"}, 0, true, false},
        {IDC_UPLOAD, IDCANCEL, "secret", IDYES, {"停止所有上传操作？"}, 0, false, false},
        {IDC_UPLOAD, IDC_STOP, "secret", IDNO, {"停止所有上传操作？"}, 0, true, true},
        {IDC_UPLOAD, IDCANCEL, "secret", IDNO, {"停止所有上传操作？"}, 0, true, true},
    };
    CPubrelayApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button == IDC_UPLOAD ? "upload" : "browse") + (c.stop == IDC_STOP ? " stop " : " close ") +
                     c.password + (c.answer == IDYES ? " yes" : " no"));
        testftp::RemoveTree(server.root() + u8"/发布");
        MakeDirs(server.root() + u8"/发布/课件");
        int browsed = 0, browsedDuringQuestion = -1;
        std::vector<std::string> sentDuringQuestion;
        const size_t commandsBefore = server.Commands().size();
        Script script;
        script.browser = [&](CServerDirDlg& dlg) {
            ++browsed;
            EXPECT_TRUE(PumpUntil([&] { return Listed(dlg); }));
            Click(dlg.m_hWnd, IDCANCEL);
        };
        bool stillOpen = false;
        script.main = [&](CPubrelayDlg& base) {
            auto& dlg = static_cast<WatchedDlg&>(base);
            HWND hwnd = dlg.m_hWnd;
            TypeLogin(hwnd, "/发布");
            SetDlgItemText(hwnd, IDC_PASSWD, c.password);
            SetDlgItemText(hwnd, IDC_LFILE, (work + "/a.XZV").c_str());
            zvui::SetMessageBoxHandler([&](const zvui::MessageBoxRecord& box) {
                if (box.type != MB_YESNO) return 0;
                // While the question is open, the server answers: a failed open or a browse's
                // dial ends the worker; an upload's waits for the answer. A worker that did
                // not wait would have sent the work meanwhile.
                server.Thaw();
                EXPECT_TRUE(PumpUntil([&] { return !dlg.IsUploading() || dlg.opened; }));
                PumpUntil([&] { return !dlg.IsUploading(); }, 100);
                PumpUntil([] { return true; });
                browsedDuringQuestion = browsed;
                const std::vector<std::string> commands = server.Commands();
                for (size_t i = commandsBefore; i < commands.size(); ++i)
                    if (commands[i].find(" STOR ") != std::string::npos || commands[i].find(" MKD ") != std::string::npos)
                        sentDuringQuestion.push_back(commands[i]);
                return c.answer;
            });
            server.Freeze();
            SendMessage(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
            Click(hwnd, c.button);
            EXPECT_TRUE(dlg.IsUploading());
            Click(hwnd, c.stop);
            zvui::SetMessageBoxHandler(nullptr);
            server.Thaw();
            if (!IsWindow(hwnd)) return;
            stillOpen = IsWindowVisible(hwnd);
            EXPECT_TRUE(PumpUntil([&] { return !dlg.IsUploading(); }));
            PumpUntil([] { return true; });
            // Yes: a connection the dial opened is dropped.
            if (c.answer == IDYES) {
                EXPECT_FALSE(dlg.m_conn.connected);
            }
            Click(hwnd, IDCANCEL);
        };
        WatchedDlg dlg;
        CPubrelayCommandLineInfo none;
        dlg.m_pCmdInfo = &none;
        EXPECT_EQ(IDCANCEL, dlg.DoModal());
        EXPECT_EQ(0, browsedDuringQuestion);
        EXPECT_EQ(std::vector<std::string>(), sentDuringQuestion);
        EXPECT_EQ(c.browsed, browsed);
        EXPECT_EQ(c.stays, stillOpen);
        std::vector<std::string> texts;
        for (const auto& box : zvui::TakeMessageBoxLog()) texts.push_back(box.text);
        EXPECT_EQ(c.boxes, texts);
        for (const char* name : {u8"/发布/a.XZV", u8"/发布/a.html", u8"/发布/img/b.png"})
            EXPECT_EQ(c.arrives, Exists(server.root() + name)) << name;
        if (!c.arrives) {
            EXPECT_FALSE(Exists(server.root() + u8"/发布/img"));
        }
    }
}

// The server freezes while the browser lists a folder: the browser answers, and its Cancel
// ends the wait and the browse, long before any time-out.
TEST_F(DialogTest, TheServerBrowserNeverWaitsForTheServer)
{
    StartServer();
    MakeDirs(server.root() + u8"/发布/图片");
    CPubrelayApp app;
    Script script;
    int browsed = 0;
    script.browser = [&](CServerDirDlg& dlg) {
        ++browsed;
        ASSERT_TRUE(PumpUntil([&] { return Listed(dlg); }));
        ASSERT_EQ(2, dlg.m_list.GetItemCount());
        server.Freeze();
        zvui::ClickListItem(dlg.m_list.m_hWnd, 1, true);
        EXPECT_TRUE(PumpUntil([&] { return dlg.m_currentDir == "/发布/图片"; }));
        EXPECT_TRUE(dlg.IsListing());
        // The browser answers meanwhile: a click is taken (and ignored while it lists).
        zvui::ClickListItem(dlg.m_list.m_hWnd, 0, false);
        PumpUntil([] { return true; });
        EXPECT_TRUE(dlg.IsListing());
        Click(dlg.m_hWnd, IDCANCEL);
        EXPECT_FALSE(dlg.IsListing());
    };
    script.main = [&](CPubrelayDlg& dlg) {
        HWND hwnd = dlg.m_hWnd;
        QuickDial(dlg);
        dlg.m_conn.ctrlTimeout = 135;
        dlg.m_conn.redialDelayMs = 20000;
        TypeLogin(hwnd, "/发布");
        Click(hwnd, IDC_BROWSE_SERVER);
        EXPECT_TRUE(PumpUntil([&] { return browsed == 1; }));
        EXPECT_STREQ("/发布", ItemText(hwnd, IDC_RDIR));
        server.Thaw();
        Click(hwnd, IDCANCEL);
    };
    CPubrelayDlg dlg;
    CPubrelayCommandLineInfo none;
    dlg.m_pCmdInfo = &none;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(1, browsed);
}

// A work whose page is a link to a file of the system: the page is refused, the log says
// so, and the window names it instead of saying the upload is done.
TEST_F(DialogTest, ARefusedPageIsNamedNotDone)
{
    StartServer();
    ASSERT_EQ(0, unlink((work + "/a.html").c_str()));
    ASSERT_EQ(0, symlink("/etc/hosts", (work + "/a.html").c_str()));
    CString label;
    int percent = 100;
    std::string log = UploadWorkInDialog("/发布", label, percent);
    EXPECT_STREQ("文件不在作品目录：a.html", label);
    EXPECT_EQ("错误：文件不在作品目录! " + work + "/a.html\r\n", log);
    EXPECT_TRUE(Exists(server.root() + u8"/发布/a.XZV"));
    EXPECT_FALSE(Exists(server.root() + u8"/发布/a.html"));
}

// A work file that is a link to a work in a folder whose name GBK cannot hold: nothing of it
// can be named, so nothing goes, and the log and the window say why.
TEST_F(DialogTest, ALinkToAWorkGbkCannotNameIsNamedNotSent)
{
    StartServer();
    const std::string far = local.path() + u8"/远处\U0001F4DA";
    const std::string desk = local.path() + u8"/桌面";
    MakeDirs(far);
    MakeDirs(desk);
    WriteFile(far + u8"/真作品.xzv", "<ZaventaProject/>");
    WriteFile(far + u8"/真作品.html", "page");
    ASSERT_EQ(0, symlink((far + u8"/真作品.xzv").c_str(), (desk + u8"/链作品.xzv").c_str()));
    CPubrelayApp app;
    Script script;
    script.main = [&](CPubrelayDlg& dlg) {
        HWND hwnd = dlg.m_hWnd;
        QuickDial(dlg);
        TypeLogin(hwnd, "/发布");
        const std::string named = text::Utf8ToGbk(desk + u8"/链作品.xzv");
        EXPECT_EQ("错误：作品 " + named + " 链接到的路径含有 GBK 没有的字符，未上传!\r\n", UploadAndWait(dlg, named));
        EXPECT_STREQ("作品链接到的路径含有 GBK 没有的字符，未上传：链作品.xzv", ItemText(hwnd, IDC_CURFILE));
        EXPECT_TRUE(LabelHoldsItsText(GetDlgItem(hwnd, IDC_CURFILE)));
        Click(hwnd, IDCANCEL);
    };
    CPubrelayDlg dlg;
    CPubrelayCommandLineInfo none;
    dlg.m_pCmdInfo = &none;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_FALSE(Exists(server.root() + u8"/发布"));
}

// What the window and the log say at the end of an upload that links lead. A work named by
// a link keeps on the server the names the user gave, its bytes and materials come from the
// real work's folder, and the window and the log say so; a page beside the link outside that
// folder is named as not sent. A folder's page that is a link to a file of the user's
// beside it, or that is a folder, is named as not sent; a folder named with a trailing
// separator, or as "课 二/.", goes with its page by the folder's own name. The label holds
// its whole text, and the bar is full whenever the work or the folder went.
TEST_F(DialogTest, TheWindowSaysWhatALinkedWorkOrPageSent)
{
    StartServer();
    const std::string elsewhere = local.path() + u8"/别处";
    const std::string desk = local.path() + u8"/桌面";
    const std::string folder = local.path() + u8"/下载/课 一";
    const std::string named = local.path() + u8"/目录 己";
    MakeDirs(elsewhere + u8"/图");
    MakeDirs(desk);
    MakeDirs(folder);
    MakeDirs(named);
    MakeDirs(named + u8".html");
    MakeDirs(local.path() + u8"/课 二");
    WriteFile(elsewhere + u8"/图/花.png", "flower");
    WriteFile(elsewhere + u8"/真作品.xzv",
              "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<ZaventaProject><ZaventaScene><ZaventaObj>"
              "<MaterialSource><ELEMENT0>./图/花.png</ELEMENT0></MaterialSource></ZaventaObj>"
              "</ZaventaScene></ZaventaProject>\r\n");
    WriteFile(elsewhere + u8"/真作品.html", "real page");
    WriteFile(elsewhere + u8"/别名.html", "alias page");
    WriteFile(desk + u8"/旁页.html", "desk page");
    ASSERT_EQ(0, symlink(u8"../别处/真作品.xzv", (desk + u8"/外作品.xzv").c_str()));
    ASSERT_EQ(0, symlink(u8"../别处/真作品.xzv", (desk + u8"/旁页.xzv").c_str()));
    ASSERT_EQ(0, symlink(u8"真作品.xzv", (elsewhere + u8"/别名.xzv").c_str()));
    WriteFile(folder + u8"/内容.txt", "lesson");
    WriteFile(local.path() + u8"/下载/私人.txt", "private");
    ASSERT_EQ(0, symlink(u8"私人.txt", (local.path() + u8"/下载/课 一.html").c_str()));
    WriteFile(named + u8"/内容.txt", "named");
    WriteFile(local.path() + u8"/旁边.txt", "beside");
    ASSERT_EQ(0, symlink(u8"../旁边.txt", (named + u8".html/x.html").c_str()));
    WriteFile(local.path() + u8"/课 二/内容.txt", "two");
    WriteFile(local.path() + u8"/课 二.html", "page two");

    const std::string real = text::Utf8ToGbk(elsewhere + u8"/真作品.xzv");
    // The window names the real work from the link's folder; the log by its full path.
    auto fromReal = [](const char* path) { return "（作品链接到 " + text::Utf8ToGbk(path) + "）"; };
    auto isLink = [&](const std::string& link) {
        return "说明：作品 " + text::Utf8ToGbk(link) + " 是链接，内容取自 " + real + "\r\n";
    };
    struct {
        std::string lfile;
        const char* rdir;
        std::string label;
        std::string log;
        std::vector<std::pair<const char*, std::string>> arrives;  // below the remote directory, from
        std::vector<const char*> stays;
    } runs[] = {
        {text::Utf8ToGbk(desk + u8"/外作品.xzv"), "/发布",
         "上传完毕！" + fromReal(u8"../别处/真作品.xzv"),
         isLink(desk + u8"/外作品.xzv") + "说明：网页 " + text::Utf8ToGbk(desk + u8"/外作品.html") + " 的内容取自 " +
             text::Utf8ToGbk(elsewhere + u8"/真作品.html") + "\r\n",
         {{u8"/图/花.png", elsewhere + u8"/图/花.png"}, {u8"/外作品.xzv", elsewhere + u8"/真作品.xzv"},
          {u8"/外作品.html", elsewhere + u8"/真作品.html"}},
         {u8"/真作品.xzv", u8"/真作品.html"}},
        {text::Utf8ToGbk(desk + u8"/旁页.xzv"), "/旁",
         // The label holds the whole text only without the real work's folders.
         "文件不在作品目录：旁页.html" + fromReal(u8"…/真作品.xzv"),
         isLink(desk + u8"/旁页.xzv") + "错误：文件不在作品目录! " + text::Utf8ToGbk(desk + u8"/旁页.html") + "\r\n",
         {{u8"/旁页.xzv", elsewhere + u8"/真作品.xzv"}},
         {u8"/旁页.html", u8"/真作品.xzv", u8"/真作品.html"}},
        {text::Utf8ToGbk(elsewhere + u8"/别名.xzv"), "/别名",
         "上传完毕！" + fromReal(u8"真作品.xzv"),
         isLink(elsewhere + u8"/别名.xzv"),
         {{u8"/别名.xzv", elsewhere + u8"/真作品.xzv"}, {u8"/别名.html", elsewhere + u8"/别名.html"}},
         {u8"/真作品.xzv", u8"/真作品.html"}},
        {text::Utf8ToGbk(folder), "/课程",
         "文件不在作品目录：课 一.html",
         "错误：文件不在作品目录! " + text::Utf8ToGbk(local.path() + u8"/下载/课 一.html") + "\r\n",
         {{u8"/内容.txt", folder + u8"/内容.txt"}},
         {u8"/课 一.html"}},
        {text::Utf8ToGbk(named), "/目录",
         "网页是文件夹，未上传：目录 己.html",
         "错误：网页是文件夹，未上传! " + text::Utf8ToGbk(named + u8".html") + "\r\n",
         {{u8"/内容.txt", named + u8"/内容.txt"}},
         {u8"/目录 己.html", u8"/x.html", u8"/旁边.txt"}},
        {text::Utf8ToGbk(local.path() + u8"/课 二/"), "/二",
         "上传完毕！", "",
         {{u8"/内容.txt", local.path() + u8"/课 二/内容.txt"}, {u8"/课 二.html", local.path() + u8"/课 二.html"}},
         {u8"/.html"}},
        {text::Utf8ToGbk(local.path() + u8"/课 二/."), "/二点",
         "上传完毕！", "",
         {{u8"/内容.txt", local.path() + u8"/课 二/内容.txt"}, {u8"/课 二.html", local.path() + u8"/课 二.html"}},
         {u8"/.html"}},
    };
    CPubrelayApp app;
    Script script;
    script.main = [&](CPubrelayDlg& dlg) {
        HWND hwnd = dlg.m_hWnd;
        QuickDial(dlg);
        for (const auto& run : runs) {
            TypeLogin(hwnd, run.rdir);
            EXPECT_EQ(run.log, UploadAndWait(dlg, run.lfile)) << run.rdir;
            EXPECT_STREQ(run.label.c_str(), ItemText(hwnd, IDC_CURFILE)) << run.rdir;
            EXPECT_TRUE(LabelHoldsItsText(GetDlgItem(hwnd, IDC_CURFILE))) << run.rdir;
            // The work or the folder went: the bar says so, whatever else was not sent.
            EXPECT_EQ(100, dlg.m_progress.GetPos()) << run.rdir;
            // The field still names what the user gave.
            EXPECT_STREQ(run.lfile.c_str(), ItemText(hwnd, IDC_LFILE)) << run.rdir;
            const std::string remote = server.root() + text::GbkToUtf8(run.rdir);
            for (const auto& arrived : run.arrives) {
                std::string bytes, want;
                EXPECT_TRUE(ReadFile(remote + arrived.first, bytes)) << arrived.first;
                ASSERT_TRUE(ReadFile(arrived.second, want)) << arrived.second;
                EXPECT_EQ(want, bytes) << arrived.first;
            }
            for (const char* name : run.stays) EXPECT_FALSE(Exists(remote + name)) << name;
        }
        Click(hwnd, IDCANCEL);
    };
    CPubrelayDlg dlg;
    CPubrelayCommandLineInfo none;
    dlg.m_pCmdInfo = &none;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

}  // namespace test_publisher_dialog
