/*
 * Builds the tool's dialogs, icons and menu text in code and hands them to zvui under the ids of
 * resource.h. Small helpers fill the fields the templates share, and each dialog's function adds
 * its controls before it registers the finished template. RegisterPubrelayResources runs all of
 * this once per process, and it has to run before a dialog or icon is asked for by id.
 */
#include "publisher/PubrelayResources.h"

#include <mutex>

#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/listview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/moduleres.h"
#include "platform/ui/progress.h"
#include "platform/ui/static.h"
#include "platform/ui/window.h"
#include "publisher/resource.h"

namespace {

using zvui::DialogItemTemplate;
using zvui::DialogTemplate;

const DWORD kDialogStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
const DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
const DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;

// Position comes before size: the host box at 83, 14, 136, 14 spans 83 to 219 across, which leaves
// a gap before the port label at 229.
DialogItemTemplate Item(int id, const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy)
{
    DialogItemTemplate item;
    item.id = id;
    item.className = cls;
    item.text = text;
    item.style = style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

// Returns a template without controls. The caller adds the items, and any extended style, before
// registering it.
DialogTemplate Dialog(const char* caption, int cx, int cy)
{
    DialogTemplate t;
    t.caption = caption;
    t.style = kDialogStyle;
    t.cx = cx;
    t.cy = cy;
    t.faceName = "宋体";
    t.pointSize = 9;
    return t;
}

void RegisterMainDialog()
{
    DialogTemplate t = Dialog("Zaventa网络发布工具", 343, 223);
    t.exStyle = WS_EX_APPWINDOW;
    // Dialogs tab through controls in the order listed, so moving an entry changes the tab order.
    // WS_GROUP on the file radio button opens a group that the folder one, without it, joins: keep
    // the two adjacent so that choosing one clears the other. The captions differ from what the
    // ids suggest: IDCANCEL reads "close", while IDC_STOP reads "cancel". Labels share IDC_STATIC
    // and cannot be told apart by id; the current file's text has its own.
    t.items = {
        Item(IDC_HOST, WC_EDIT, "", kEdit, 83, 14, 136, 14),
        Item(IDC_STATIC, WC_STATIC, "服务器地址：", SS_LEFT, 29, 17, 49, 8),
        Item(IDC_USER, WC_EDIT, "", kEdit, 83, 38, 74, 14),
        Item(IDC_STATIC, WC_STATIC, "登录用户名：", SS_LEFT, 29, 41, 49, 8),
        Item(IDC_STATIC, WC_STATIC, "登录密码：", SS_LEFT, 37, 64, 41, 8),
        Item(IDC_PASSWD, WC_EDIT, "", kEdit | ES_PASSWORD, 83, 58, 75, 14),
        Item(IDC_LFILE, WC_EDIT, "", kEdit, 131, 111, 136, 14),
        Item(IDC_STATIC, WC_STATIC, "本地目录或文件：", SS_LEFT, 13, 113, 65, 8),
        Item(IDC_BROWSE_LOCAL, WC_BUTTON, "浏览...", kPush, 272, 112, 38, 14),
        Item(IDCANCEL, WC_BUTTON, "关闭", kPush, 223, 189, 50, 14),
        Item(IDC_UPLOAD, WC_BUTTON, "上传", kPush, 142, 189, 50, 14),
        Item(IDC_RDIR, WC_EDIT, "", kEdit, 83, 82, 147, 14),
        Item(IDC_STATIC, WC_STATIC, "远端目录：", SS_LEFT, 37, 86, 41, 8),
        Item(IDC_MODE_FILE, WC_BUTTON, "文件", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 93, 105, 32, 10),
        Item(IDC_MODE_DIR, WC_BUTTON, "目录", BS_AUTORADIOBUTTON, 94, 119, 32, 10),
        Item(IDC_BROWSE_SERVER, WC_BUTTON, "浏览...", kPush, 236, 82, 38, 14),
        Item(IDC_STOP, WC_BUTTON, "取消", kPush, 61, 189, 50, 14),
        Item(IDC_PROGRESS, PROGRESS_CLASS, "", WS_BORDER, 30, 154, 271, 14),
        Item(IDC_CURFILE, WC_STATIC, "", SS_LEFT, 75, 143, 222, 8),
        Item(IDC_STATIC, WC_STATIC, "当前文件:", SS_LEFT, 33, 143, 37, 8),
        Item(IDC_STATIC, WC_STATIC, "端口：", SS_LEFT, 229, 17, 25, 8),
        Item(IDC_PORT, WC_EDIT, "", kEdit, 255, 14, 29, 14),
    };
    zvui::RegisterDialogResource(IDD_PUBRELAY_DIALOG, t);
}

void RegisterServerDirDialog()
{
    DialogTemplate t = Dialog("服务器目录", 227, 155);
    // The list sorts itself, so a new row may land at another index than the one asked for; use
    // the index the insertion returns. The current folder is an edit box rather than a label so
    // that a long path can be scrolled, but it is read-only.
    t.items = {
        Item(IDOK, WC_BUTTON, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 45, 134, 50, 14),
        Item(IDCANCEL, WC_BUTTON, "取消", kPush, 107, 134, 50, 14),
        Item(IDC_DIRLIST, WC_LISTVIEW, "", LVS_REPORT | LVS_SORTASCENDING | WS_BORDER | WS_TABSTOP, 17, 33, 195, 90),
        Item(IDC_CURDIR, WC_EDIT, "", ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP, 69, 13, 122, 14),
        Item(IDC_STATIC, WC_STATIC, "当前目录：", SS_LEFT, 22, 16, 41, 8),
    };
    zvui::RegisterDialogResource(IDD_SERVERDIR, t);
}

void RegisterAboutDialog()
{
    DialogTemplate t = Dialog("关于 Pubrelay", 235, 55);
    // With SS_ICON the text names an icon instead of being shown: "#" and a decimal number is the
    // Windows form for a numeric resource id, so 128 must be the id of a registered icon.
    t.items = {
        Item(IDC_STATIC, WC_STATIC, "#128", SS_ICON, 11, 17, 20, 20),
        Item(IDC_STATIC, WC_STATIC, "Pubrelay 1.0 版", SS_LEFT | SS_NOPREFIX, 40, 10, 119, 8),
        Item(IDOK, WC_BUTTON, "确定", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 178, 7, 50, 14),
    };
    zvui::RegisterDialogResource(IDD_ABOUTBOX, t);
}

// Pictures of our own, drawn as text: k black, w white, y yellow, o dark yellow, b blue,
// g grey, r red.
const char* const kFolder[] = {
    "................", "................", ".kkkkk..........", "kyyyyyk.........", "kyyyyyykkkkkkk..",
    "kyyyyyyyyyyyyyk.", "kyoooooooooooook", "kyyyyyyyyyyyyyok", "kyyyyyyyyyyyyyok", "kyyyyyyyyyyyyyok",
    "kyyyyyyyyyyyyyok", "kyyyyyyyyyyyyyok", "kyyyyyyyyyyyyyok", "kyyyyyyyyyyyyyok", "kkkkkkkkkkkkkkkk",
    "................",
};
// Keep 16 rows of 16 letters, the size given at registration. The "." has no entry in the palette.
const char* const kPage[] = {
    "..kkkkkkkkk.....", "..kwwwwwwwkk....", "..kwwwwwwwkwk...", "..kwggggwwkkkk..", "..kwwwwwwwwwwk..",
    "..kwgggggggwwk..", "..kwwwwwwwwwwk..", "..kwgggggggwwk..", "..kwwwwwwwwwwk..", "..kwgggggggwwk..",
    "..kwwwwwwwwwwk..", "..kwgggggwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kkkkkkkkkkkk..",
    "................",
};
// The outline of kFolder with a blue arrow pointing up and to the left.
const char* const kFolderUp[] = {
    "................", "................", ".kkkkk..........", "kyyyyyk.........", "kyyyyyykkkkkkk..",
    "kyyyyyyyyyyyyyk.", "kyoooooooooooook", "kyyybbbbbbbyyyok", "kyyybbbbbbyyyyok", "kyyybbbbbyyyyyok",
    "kyyybbbbbbyyyyok", "kyyybbybbbbyyyok", "kyyybyyybbbbyyok", "kyyyyyyyybbbyyok", "kkkkkkkkkkkkkkkk",
    "................",
};
// A red upward arrow on a blue disc with a white ring.
const char* const kApp[] = {
    "................", "......bbbb......", "....bbwwwwbb....", "...bwwbbbbwwb...", "..bwbbbbbbbbwb..",
    "..bwbbbrrbbbwb..", ".bwbbbrrrrbbbwb.", ".bwbbrrrrrrbbwb.", ".bwbbbbrrbbbbwb.", ".bwbbbbrrbbbbwb.",
    "..bwbbbrrbbbwb..", "..bwbbbrrbbbwb..", "...bwwbbbbwwb...", "....bbwwwwbb....", "......bbbb......",
    "................",
};

// One palette serves all four pictures, so changing a colour here changes it in each that uses the
// letter, and a new letter needs an entry.
const std::initializer_list<zvui::IconColor> kPalette = {
    {'k', RGB(0, 0, 0)},       {'w', RGB(255, 255, 255)}, {'y', RGB(255, 220, 90)}, {'o', RGB(190, 150, 40)},
    {'b', RGB(20, 70, 170)},   {'g', RGB(128, 128, 128)}, {'r', RGB(220, 40, 40)},
};

}  // namespace

void RegisterPubrelayResources()
{
    static std::once_flag once;
    // A second thread calling meanwhile waits until the first has finished, so resources are
    // complete on return. If a registration throws, the flag stays unset and the next call starts
    // again from the main dialog.
    std::call_once(once, [] {
        RegisterMainDialog();
        RegisterServerDirDialog();
        RegisterAboutDialog();
        zvui::RegisterIconResource(IDR_MAINFRAME, 16, 16, kApp, kPalette);
        zvui::RegisterIconResource(IDI_FOLDER, 16, 16, kFolder, kPalette);
        zvui::RegisterIconResource(IDI_PAGE, 16, 16, kPage, kPalette);
        zvui::RegisterIconResource(IDI_FOLDERUP, 16, 16, kFolderUp, kPalette);
        // The "&" makes A the access key; it stands in brackets because the Chinese caption has no
        // such letter of its own.
        zvui::RegisterStringResource(IDS_ABOUTBOX, "关于 Pubrelay(&A)...");
    });
}
