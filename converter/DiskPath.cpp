/*
 * Turns converter paths into disk paths and asks the disk about them; the file tests, CreateFolder
 * and OlePath all go through DiskPath, so they resolve a path alike.
 */
#include "converter/DiskPath.h"

#include <sys/stat.h>

#include "platform/text/codepage.h"
#include "platform/win/path.h"

namespace conv {

std::string DiskPath(const CString& path) { return zvpath::Resolve(path.str()); }

std::u16string OlePath(const CString& path) { return text::Utf8ToUtf16(DiskPath(path)); }

int ReverseFindSeparator(const CString& path)
{
    int last = -1;
    const char* p = path.GetString();
    size_t len = static_cast<size_t>(path.GetLength());
    // Steps by whole characters, because a GBK trail byte can equal the code of a backslash.
    for (size_t i = 0; i < len; i += text::CharLength(p, i, len)) {
        if (p[i] == '\\' || p[i] == '/') last = static_cast<int>(i);
    }
    return last;
}

bool FileExists(const CString& path)
{
    struct stat st {};
    return !path.IsEmpty() && stat(DiskPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsFolder(const CString& path)
{
    struct stat st {};
    return !path.IsEmpty() && stat(DiskPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(const CString& path)
{
    std::string disk = DiskPath(path);
    if (disk.empty()) return false;
    // The result is ignored, as mkdir also fails for an existing folder; IsFolder decides.
    mkdir(disk.c_str(), 0777);
    return IsFolder(path);
}

}  // namespace conv
