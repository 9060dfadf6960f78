/*
 * Maps drive-letter paths written in GBK onto UTF-8 paths of the disk and answers the drive
 * queries from the same table. Resolve picks a root from the prefix, splits the rest while it is
 * still GBK, folds "." and "..", converts the names, and then matches them against the disk one
 * directory at a time. The table is parsed afresh from ZV_DRIVES by each call that needs it, so
 * nothing is kept between calls. The CD-ROM's root is worked out before its letter, because the
 * letter can depend on which table entry holds that root.
 */
#include "platform/win/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/text/codepage.h"

namespace zvpath {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// A GBK double-byte character: lead 0x81..0xFE, trail 0x40..0x7E or 0x80..0xFE.
bool IsGbkPair(const std::string& s, size_t i)
{
    unsigned char lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x81 || lead > 0xFE || i + 1 >= s.size()) return false;
    // The trail range takes in 0x5C, the backslash, so a caller must step over both bytes of a
    // pair at once. "/" (0x2F) lies below the range.
    unsigned char trail = static_cast<unsigned char>(s[i + 1]);
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE);
}

// Components between separators. The path is GBK text: a separator byte that is the trail
// byte of a double-byte character does not split.
std::vector<std::string> SplitComponents(const std::string& s, bool* trailingSeparator)
{
    std::vector<std::string> parts;
    std::string current;
    *trailingSeparator = false;
    for (size_t i = 0; i < s.size(); ++i) {
        // Pairs are tested before separators: the bytes 0x95 0x5C stay one character instead of
        // ending a component after 0x95.
        if (IsGbkPair(s, i)) {
            current.append(s, i, 2);
            ++i;
            *trailingSeparator = false;
        } else if (IsSeparator(s[i])) {
            // Runs of separators, and one at the start, give no empty component.
            if (!current.empty()) parts.push_back(current);
            current.clear();
            *trailingSeparator = true;
        } else {
            current += s[i];
            *trailingSeparator = false;
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// A lone "/" is kept so that the root directory can serve as a drive. CdromLetterOf compares roots
// as text, which works only when they carry no trailing slashes.
std::string StripTrailingSlashes(std::string s)
{
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// ZV_DRIVES: "C=/srv/c;D=/media/cdrom;*=D". Keys are upper-case letters or '*'.
std::map<char, std::string> DriveTable()
{
    std::map<char, std::string> table;
    const char* env = std::getenv("ZV_DRIVES");
    if (!env) return table;
    std::stringstream entries(env);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        // Only the first "=" divides the entry, so a directory may contain one itself.
        size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(entry.substr(0, eq));
        std::string value = Trim(entry.substr(eq + 1));
        if (key.size() != 1 || value.empty() || !(IsAsciiLetter(key[0]) || key[0] == '*')) continue;
        // A later entry for the same letter replaces an earlier one. The "*" value may name a
        // drive, so CdromRootOf strips it once it has proved to be a directory.
        table[Upper(key[0])] = key[0] == '*' ? value : StripTrailingSlashes(value);
    }
    return table;
}

// "*=D" or "*=D:" names a drive of the table.
bool NamesDriveLetter(const std::string& value, char* letter)
{
    if ((value.size() == 1 || (value.size() == 2 && value[1] == ':')) && IsAsciiLetter(value[0])) {
        *letter = Upper(value[0]);
        return true;
    }
    return false;
}

// A file that cannot be opened reads as empty, so a missing /proc/mounts simply means that no
// CD-ROM is found there.
std::string ReadFile(const char* name)
{
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string CdromRootOf(const std::map<char, std::string>& table)
{
    auto star = table.find('*');
    if (star != table.end()) {
        char letter;
        if (NamesDriveLetter(star->second, &letter)) {
            auto it = table.find(letter);
            // A "*" entry is final: when it names a drive the table lacks, there is no CD-ROM, and
            // the mounts are not consulted.
            return it == table.end() ? std::string() : it->second;
        }
        return StripTrailingSlashes(star->second);
    }
    return FirstCdromMount(ReadFile("/proc/mounts"));
}

char CdromLetterOf(const std::map<char, std::string>& table, const std::string& root)
{
    auto star = table.find('*');
    char letter;
    if (star != table.end() && NamesDriveLetter(star->second, &letter))
        return table.count(letter) ? letter : 0;
    if (root.empty()) return 0;
    // The map runs in letter order, so of two letters mapped to the same directory the lower one
    // is taken.
    for (const auto& [key, value] : table)
        if (key != '*' && value == root) return key;
    // With C and D mapped elsewhere the CD-ROM becomes E. When D to Z are all taken it has a root
    // but no letter.
    for (char c = 'D'; c <= 'Z'; ++c)
        if (!table.count(c)) return c;
    return 0;
}

// Disk names are UTF-8, whose multi-byte sequences hold no ASCII bytes: ASCII letters
// fold byte by byte.
bool AsciiFoldEqual(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(IsAsciiLetter(a[i]) && Upper(a[i]) == Upper(b[i]))) return false;
    return true;
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link still counts as an existing name.
    return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, const std::string& name)
{
    // An empty dir stands for the current directory; adding "/" here would turn a relative path
    // into an absolute one.
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// The name in `dir` that the disk name `component` stands for, or "" when there is none.
std::string FindEntry(const std::string& dir, const std::string& component)
{
    if (component == "..") return component;
    // Trying the exact name first saves reading the directory and lets names that differ only in
    // case be told apart.
    if (Exists(Join(dir, component))) return component;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::string();
    std::string best;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // readdir gives no set order, so the smallest name is kept to make the answer repeatable:
        // for "readme", "README" wins over "Readme".
        if (AsciiFoldEqual(name, component) && (best.empty() || name < best)) best = name;
    }
    closedir(d);
    return best;
}

}  // namespace

std::string FirstCdromMount(const std::string& mountsText)
{
    std::stringstream lines(mountsText);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type)) continue;
        if (type != "iso9660" && type != "udf") continue;
        std::string decoded;
        for (size_t i = 0; i < mountPoint.size(); ++i) {
            // An escape needs all three digits: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space. A
            // shorter tail is copied as it stands.
            if (mountPoint[i] == '\\' && i + 3 < mountPoint.size() && IsOctal(mountPoint[i + 1]) &&
                IsOctal(mountPoint[i + 2]) && IsOctal(mountPoint[i + 3])) {
                decoded += static_cast<char>((mountPoint[i + 1] - '0') * 64 + (mountPoint[i + 2] - '0') * 8 +
                                             (mountPoint[i + 3] - '0'));
                i += 3;
            } else {
                decoded += mountPoint[i];
            }
        }
        return decoded;
    }
    return std::string();
}

std::string CdromRoot() { return CdromRootOf(DriveTable()); }

char CdromLetter()
{
    auto table = DriveTable();
    return CdromLetterOf(table, CdromRootOf(table));
}

std::string Resolve(const std::string& path)
{
    if (path.empty()) return std::string();
    std::string root;  // "" for a relative path
    std::string rest = path;
    if (path.size() >= 2 && path[1] == ':' && (IsAsciiLetter(path[0]) || path[0] == '*')) {
        auto table = DriveTable();
        if (path[0] == '*') {
            root = CdromRootOf(table);
        } else {
            char letter = Upper(path[0]);
            auto it = table.find(letter);
            if (it != table.end()) {
                root = it->second;
            } else {
                // A letter missing from the table can still be the one CdromLetterOf assigns: with
                // no table and a disc mounted, "D:\" leads to the disc.
                std::string cdrom = CdromRootOf(table);
                if (!cdrom.empty() && CdromLetterOf(table, cdrom) == letter) root = cdrom;
            }
        }
        if (root.empty()) return std::string();
        // Leading separators vanish in the split, so "C:a" and "C:\a" both start at the drive's
        // root.
        rest = path.substr(2);
    } else if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        return std::string();
    } else if (IsSeparator(path[0])) {
        root = "/";
    }

    bool trailing = false;
    std::vector<std::string> parts;
    for (std::string& part : SplitComponents(rest, &trailing)) {
        if (part == ".") continue;
        if (part == "..") {
            // The relative path "a\..\..\b" becomes "../b", while "C:\a\..\..\b" drops the extra
            // step and stays inside the drive.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (root.empty())
                parts.push_back(part);  // a relative path may climb above the current directory
            continue;
        }
        parts.push_back(text::GbkToUtf8(part));  // the one crossing onto the disk
    }

    std::string result = root;
    bool found = true;
    for (const std::string& part : parts) {
        // Each name found is joined before the next search, so the search goes on in the
        // directory's real spelling. After the first miss no directory is read: if only
        // /srv/c/data exists, "C:\Data\New\X" gives "/srv/c/data/New/X".
        std::string name = found ? FindEntry(result, part) : std::string();
        if (name.empty()) {
            found = false;
            name = part;
        }
        result = Join(result, name);
    }
    // An empty result means the current directory: "a\.." gives "." and ".\" gives "./".
    if (result.empty()) return parts.empty() && !trailing ? "." : "./";
    if (trailing && result.back() != '/') result += '/';
    return result;
}

}  // namespace zvpath

DWORD GetLogicalDriveStrings(DWORD nBufferLength, LPSTR lpBuffer)
{
    auto table = zvpath::DriveTable();
    std::string letters;
    for (const auto& entry : table)
        if (entry.first != '*') letters += entry.first;
    char cdrom = zvpath::CdromLetterOf(table, zvpath::CdromRootOf(table));
    // The CD-ROM's letter may already come from the table and must not be listed twice. When added
    // it lands at the end, hence the sort.
    if (cdrom && letters.find(cdrom) == std::string::npos) letters += cdrom;
    std::sort(letters.begin(), letters.end());
    // Each drive takes four characters, its NUL included: two drives give 8 and need a buffer of
    // 9. A buffer too small is left untouched.
    DWORD length = static_cast<DWORD>(letters.size() * 4);
    if (!lpBuffer || nBufferLength < length + 1) return length + 1;
    char* p = lpBuffer;
    for (char c : letters) {
        *p++ = c;
        *p++ = ':';
        *p++ = '\\';
        *p++ = '\0';
    }
    *p = '\0';
    return length;
}

UINT GetDriveType(LPCSTR lpRootPathName)
{
    if (!lpRootPathName) return DRIVE_FIXED;
    if (!zvpath::IsAsciiLetter(lpRootPathName[0]) || lpRootPathName[1] != ':') return DRIVE_NO_ROOT_DIR;
    char letter = zvpath::Upper(lpRootPathName[0]);
    auto table = zvpath::DriveTable();
    // The CD-ROM is tested first because its letter may be in the table too, where it would pass
    // for a fixed drive.
    if (zvpath::CdromLetterOf(table, zvpath::CdromRootOf(table)) == letter) return DRIVE_CDROM;
    return table.count(letter) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}
