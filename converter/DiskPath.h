// Where the converter's paths (GBK, written with "\" or "/") meet the disk: each path is
// turned into its UTF-8 disk form here, once.
#pragma once

#include <string>

#include "platform/mfc/CString.h"

namespace conv {

std::string DiskPath(const CString& path);
// The disk path as the storage functions take it.
std::u16string OlePath(const CString& path);
// Position of the last path separator ("\" or "/", never a trail byte), or -1.
int ReverseFindSeparator(const CString& path);
bool FileExists(const CString& path);
bool IsFolder(const CString& path);
// Creates the folder when it is missing; TRUE when it is there afterwards.
bool CreateFolder(const CString& path);

}  // namespace conv
