// The shell's "open" of a document or address: web and mail addresses and existing files
// or folders open with the desktop's handler (xdg-open, started without a shell).
#pragma once

#include <functional>
#include <string>

#include "platform/ui/handles.h"

#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

// A value above 32 when the handler was started; SE_ERR_FNF for a file that is not there,
// SE_ERR_NOASSOC for a verb other than "open" (or none) or an address of another scheme,
// SE_ERR_ACCESSDENIED when the handler could not be started.
HINSTANCE ShellExecute(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCmd);

namespace zvui {

// Called with what would be opened (GBK) in place of starting the handler; answers
// whether it opened. Empty removes it.
void SetShellOpenHandler(std::function<bool(const std::string& target)> handler);

}  // namespace zvui
