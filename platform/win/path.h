// Turns the paths that works were written with (drive letters, "\" separators, names in
// any letter case, "*" for the CD-ROM drive) into Linux paths, and lists the drives.
#pragma once

#include <string>

#include "platform/win/types.h"

namespace zvpath {

// Resolves a path of the system (GBK text) written for the original platform or for Linux
// into the path on the disk (UTF-8); the names cross from GBK to UTF-8 here:
// - "\" and "/" both separate components; a "\" that is the trail byte of a GBK
//   double-byte character does not.
// - "X:" maps drive X through the table in the environment variable ZV_DRIVES
//   ("C=/srv/c;D=/media/cdrom"); "*:" is the CD-ROM drive (see CdromRoot). A drive
//   without a mapping, and a "\\server\share" path, give "" (nothing to open).
// - A path that starts with a separator starts at "/"; any other path stays relative
//   to the current directory.
// - "." components are dropped and ".." steps back, never above the root or the drive.
// - Each component that exists is found without regard to the case of ASCII letters:
//   the exact name first, then the first name in byte order that matches. From the first
//   component that does not exist, the rest is kept as given (in UTF-8), joined by "/".
// - The drive table's and the CD-ROM's directories are disk paths already and stay as they are.
// - A trailing separator is kept.
std::string Resolve(const std::string& path);

// The CD-ROM drive's directory: the table's "*" entry, a directory ("*=/media/cdrom")
// or a drive of the table ("*=D"); without one, the mount point of the first iso9660 or
// udf file system in /proc/mounts. "" when there is none.
std::string CdromRoot();

// The CD-ROM drive's letter: the one named by "*=X"; else a table letter mapped to the
// CD-ROM's directory; else the first letter from D that the table leaves free. 0 when
// there is no CD-ROM drive.
char CdromLetter();

// The mount point of the first iso9660 or udf file system in a /proc/mounts text
// (octal escapes decoded), or "".
std::string FirstCdromMount(const std::string& mountsText);

}  // namespace zvpath

#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
#define DRIVE_RAMDISK 6u

// "C:\", "D:\", ... each followed by a NUL, with one more NUL at the end, in letter order:
// the table's drives and the CD-ROM drive. Returns the length written without the last
// NUL, or the buffer size needed when nBufferLength is too small.
DWORD GetLogicalDriveStrings(DWORD nBufferLength, LPSTR lpBuffer);

// DRIVE_CDROM for the CD-ROM's letter, DRIVE_FIXED for the table's other drives (and
// for NULL, the current directory), DRIVE_NO_ROOT_DIR otherwise.
UINT GetDriveType(LPCSTR lpRootPathName);
