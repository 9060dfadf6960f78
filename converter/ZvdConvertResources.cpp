#include "converter/ZvdConvertResources.h"

#include <mutex>

#include "converter/resource.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/moduleres.h"
#include "platform/ui/progress.h"
#include "platform/ui/static.h"
#include "platform/ui/window.h"

namespace conv {

namespace {

using zvui::DialogItemTemplate;
using zvui::DialogTemplate;

struct ItemRow {
    int id;
    const char* cls;
    const char* text;
    DWORD style;
    int x, y, cx, cy;
};

DialogTemplate Template(const char* caption, int cx, int cy, int pointSize, DWORD style,
                        std::initializer_list<ItemRow> rows)
{
    DialogTemplate t;
    t.caption = caption;
    t.style = style;
    t.cx = cx;
    t.cy = cy;
    t.faceName = "宋体";
    t.pointSize = pointSize;
    for (const ItemRow& r : rows) {
        DialogItemTemplate item;
        item.id = r.id;
        item.className = r.cls;
        item.text = r.text;
        item.style = r.style;
        item.x = r.x;
        item.y = r.y;
        item.cx = r.cx;
        item.cy = r.cy;
        t.items.push_back(item);
    }
    return t;
}

const DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
const DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// Pictures of our own, drawn as text: k black, w white, g green, b blue, r red, y yellow.
const char* const kApp[] = {
    "................", "...kkkkkkk......", "...kwwwwwkk.....", "...kwbbbwkwk....", "...kwwwwwkkkk...",
    "...kwbbbbbbwk...", "...kwwwwwwwwk...", "...kwbbbbggggggk", "...kwwwwwgggggk.", "...kwbbbbggggk..",
    "...kwwwwwgggk...", "...kkkkkkggk....", ".........gk.....", "................", "................",
    "................",
};
const char* const kBrowse[] = {
    "................", "................", ".kkkkk..........", "kyyyyyk.........", "kyyyyyykkkkkkk..",
    "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kkkkkkkkkkkkkkk.", "................", "................",
    "................",
};
const char* const kBrowseHot[] = {
    "................", "................", ".kkkkk..........", "kbbbbbk.........", "kbbbbbbkkkkkkk..",
    "kbbbbbbbbbbbbbk.", "kbbbbbbbbbbbbbk.", "kbbbbbbbbbbbbbk.", "kbbbbbbbbbbbbbk.", "kbbbbbbbbbbbbbk.",
    "kbbbbbbbbbbbbbk.", "kbbbbbbbbbbbbbk.", "kkkkkkkkkkkkkkk.", "................", "................",
    "................",
};
const char* const kExit[] = {
    "................", "..rr........rr..", "..rrr......rrr..", "...rrr....rrr...", "....rrr..rrr....",
    ".....rrrrrr.....", "......rrrr......", "......rrrr......", ".....rrrrrr.....", "....rrr..rrr....",
    "...rrr....rrr...", "..rrr......rrr..", "..rr........rr..", "................", "................",
    "................",
};
const char* const kReport[] = {
    "..kkkkkkkkkk....", "..kwwwwwwwwk....", "..kwkkkkkkwk....", "..kwwwwwwwwk....", "..kwkkkkkkwk....",
    "..kwwwwwwwwk....", "..kwkkkkwwwk....", "..kwwwwwwwwk....", "..kwkkkkkkwk....", "..kwwwwwwwwk....",
    "..kkkkkkkkkk....", "................", "................", "................", "................",
    "................",
};

const std::initializer_list<zvui::IconColor> kPalette = {
    {'k', RGB(0, 0, 0)},   {'w', RGB(255, 255, 255)}, {'g', RGB(0, 147, 0)},
    {'b', RGB(20, 70, 170)}, {'r', RGB(200, 30, 30)},   {'y', RGB(255, 220, 90)},
};

}  // namespace

void RegisterZvdConvertResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        zvui::RegisterDialogResource(
            IDD_ZVDCONVERT_DIALOG,
            Template("Zaventa作品转换", 226, 225, 10, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU |
                                                             WS_MINIMIZEBOX,
                     {
                         {IDOK, WC_BUTTON, "转换", BS_DEFPUSHBUTTON | WS_TABSTOP, 23, 99, 48, 20},
                         {IDCANCEL, WC_BUTTON, "退出", kPush, 155, 99, 48, 20},
                         {IDC_OLD_PATH, WC_EDIT, "", kEdit, 55, 14, 138, 12},
                         {IDC_BROWSE_OLD, WC_BUTTON, "", kPush, 195, 12, 16, 14},
                         {IDC_NEW_PATH, WC_EDIT, "", kEdit, 55, 33, 138, 12},
                         {IDC_BROWSE_NEW, WC_BUTTON, "", kPush, 195, 31, 16, 14},
                         {IDC_OLD_LABEL, WC_STATIC, "原作品文件:", SS_LEFT, 11, 18, 42, 8},
                         {IDC_STATIC, WC_STATIC, "新作品文件:", SS_LEFT, 11, 37, 41, 8},
                         {IDC_STATIC, WC_BUTTON, "", BS_GROUPBOX, 4, 3, 218, 123},
                         {IDC_REPORT, WC_BUTTON, "报告", kPush, 87, 99, 48, 20},
                         {IDC_REPORT_FRAME, WC_BUTTON, "", BS_GROUPBOX, 4, 132, 218, 89},
                         {IDC_STATIC, WC_STATIC, "作品转换结果报告", SS_LEFT, 74, 139, 69, 9},
                         {IDC_PROGRESS, PROGRESS_CLASS, "", WS_BORDER, 12, 67, 200, 12},
                         {IDC_REPORT_TEXT, WC_EDIT, "", ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP, 11,
                          148, 204, 65},
                         {IDC_STATUS, WC_STATIC, "Static", SS_LEFT, 22, 83, 191, 8},
                         {IDC_CONVERT_WORK, WC_BUTTON, "转换作品内容", BS_AUTOCHECKBOX | WS_TABSTOP, 55, 52, 60, 8},
                         {IDC_CONVERT_LIBRARY, WC_BUTTON, "转换素材库", BS_AUTOCHECKBOX | WS_TABSTOP, 136, 52, 48, 8},
                     }));
        zvui::RegisterDialogResource(
            IDD_ABOUTBOX, Template("关于 ZvdConvert", 235, 55, 9, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION |
                                                                      WS_SYSMENU,
                                   {
                                       {IDC_STATIC, WC_STATIC, "ZvdConvert 1.0 版", SS_LEFT | SS_NOPREFIX, 15, 15, 119, 8},
                                       {IDC_STATIC, WC_STATIC, "旧作品与素材库转换为新格式", SS_LEFT, 7, 31, 177, 8},
                                       {IDOK, WC_BUTTON, "确定", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 198, 15, 30,
                                        25},
                                   }));
        zvui::RegisterIconResource(IDR_MAINFRAME, 16, 16, kApp, kPalette);
        zvui::RegisterIconResource(IDI_BROWSE_HOT, 16, 16, kBrowseHot, kPalette);
        zvui::RegisterIconResource(IDI_BROWSE, 16, 16, kBrowse, kPalette);
        zvui::RegisterIconResource(IDI_EXIT, 16, 16, kExit, kPalette);
        zvui::RegisterIconResource(IDI_REPORT, 16, 16, kReport, kPalette);
        zvui::RegisterStringResource(IDS_ABOUTBOX, "关于 ZvdConvert...");
    });
}

}  // namespace conv
