// The open-file and save-file dialogs. Headless (no display, or the offscreen platform) a
// dialog answers by itself: with the answer a test scripted, else Cancel; with a display
// it is a Qt file dialog. Paths are GBK, in the system's own form.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/handles.h"

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_EXPLORER 0x00080000u
#define OFN_ENABLESIZING 0x00800000u

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;  // pairs of description and pattern, each ending in "\0", then "\0"
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based
    LPSTR lpstrFile;     // in: the initial name; out: the chosen path
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};
typedef OPENFILENAME* LPOPENFILENAME;

// TRUE when the user chose a file (lpstrFile holds it); FALSE when cancelled.
BOOL GetOpenFileName(LPOPENFILENAME ofn);
BOOL GetSaveFileName(LPOPENFILENAME ofn);

namespace zvui {

enum class PickerKind { OpenFile, SaveFile, Folder };

struct PickerRecord {
    PickerKind kind = PickerKind::OpenFile;
    HWND owner = nullptr;
    std::string title;     // GBK
    std::string filter;    // the filter pairs joined with "|"
    std::string initial;   // the initial file name or folder
    std::string initialDir;  // the folder a file dialog opens in (GBK); empty: the current one
    DWORD flags = 0;
    bool ok = false;       // the answer
    std::string path;      // the chosen path (GBK)
};

// The entries of a file dialog's filter ("desc|pattern|..."), as a Qt file dialog lists
// them: "desc (pattern)", or the description alone when it ends with its pattern in
// brackets already, as "图片(*.bmp)" does. Patterns separated by ';' are separated by spaces.
std::vector<std::string> FilterEntries(const std::string& filter);

// The answer of the next picker (used once each, in order): ok with its path, or cancel.
void ScriptPickerAnswer(bool ok, const std::string& path = std::string());
// Called for every picker instead of the script and the default: sets ok and path.
void SetPickerHandler(std::function<void(PickerRecord&)> handler);
// The pickers shown since the last call, oldest first.
std::vector<PickerRecord> TakePickerLog();
// Runs a picker as the file and folder dialogs do (handler, script, Qt or cancel).
bool RunPicker(PickerRecord& record);

}  // namespace zvui
