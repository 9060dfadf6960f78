/*
 * Turns a registry tree into text and back, and moves that text between memory and disk. Saving
 * runs from FormatStore through FormatKey and FormatData to a temporary file that is renamed into
 * place; loading reads the file whole and hands it to ParseStore, which rebuilds the tree line by
 * line. Names and strings are GBK in memory and UTF-8 in the file, so the quoting and key name
 * functions come in pairs that must stay exact inverses. SaveFile and LoadFile take no lock
 * themselves: a caller that loads, changes and saves holds a FileLock around the whole sequence to
 * keep other lock holders out.
 */
#include "platform/registry/storefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/text/codepage.h"

namespace reg {

namespace {

// Must begin with kHeaderStart. ParseStore compares the first line exactly, so one with the same
// start and any other ending is refused as another version.
const char kHeader[] = "; Zaventa registry store 1";
// How every version's header begins.
const char kHeaderStart[] = "; Zaventa registry store ";
// A store this large did not come from the programs that write it.
const size_t kMaxFileSize = 64u << 20;

const char kHex[] = "0123456789abcdef";

// Returns -1 for anything that is not a hex digit; callers test for that before they combine
// digits. Both cases are read, though kHex writes lowercase.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True when the GBK bytes come back unchanged from UTF-8; utf8 gets the UTF-8 form.
bool Utf8Safe(const std::string& gbk, std::string* utf8)
{
    *utf8 = text::GbkToUtf8(gbk);
    // utf8 is filled even when the answer is false; Quote and EncodeKeyName then work from the GBK
    // bytes instead.
    return text::Utf8ToGbk(*utf8) == gbk;
}

// Checks only the shape: the length announced by the lead byte and the continuation bytes after
// it. FromUtf8 adds the comparison that refuses text which does not come back identical.
bool ValidUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Literal UTF-8 text read from the file, as GBK; false when code page 936 cannot hold it.
bool FromUtf8(const std::string& utf8, std::string* gbk)
{
    if (!ValidUtf8(utf8)) return false;
    *gbk = text::Utf8ToGbk(utf8);
    return text::GbkToUtf8(*gbk) == utf8;
}

void AppendHexByte(std::string* out, unsigned char b)
{
    out->push_back(kHex[b >> 4]);
    out->push_back(kHex[b & 15]);
}

// Quoted form of a name or string: \\, \" and \xHH for control bytes; all bytes of text
// that UTF-8 cannot carry unchanged as \xHH.
std::string Quote(const std::string& gbk)
{
    std::string utf8;
    const bool safe = Utf8Safe(gbk, &utf8);
    // The choice is made for the whole string. If any part cannot make the trip, every byte from
    // 0x80 up is escaped and only ASCII stays literal, so the file remains valid UTF-8.
    const std::string& src = safe ? utf8 : gbk;
    std::string out = "\"";
    for (char ch : src) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c < 0x20 || c == 0x7F || (!safe && c >= 0x80)) {
            out += "\\x";
            AppendHexByte(&out, c);
        } else {
            out.push_back(ch);
        }
    }
    out.push_back('"');
    return out;
}

// Reads a quoted string starting at line[*pos] == '"'; *pos ends after the closing quote.
bool Unquote(const std::string& line, size_t* pos, std::string* out)
{
    out->clear();
    if (*pos >= line.size() || line[*pos] != '"') return false;
    std::string run;
    // Literal text is UTF-8 while \xHH stands for a raw GBK byte, so the two cannot share one
    // conversion. Text collects in run and is converted just before an escaped byte is added and
    // again at the closing quote, which keeps the order of the bytes.
    auto flush = [&]() {
        std::string gbk;
        if (!FromUtf8(run, &gbk)) return false;
        *out += gbk;
        run.clear();
        return true;
    };
    for (size_t i = *pos + 1; i < line.size(); ++i) {
        const char ch = line[i];
        if (ch == '"') {
            if (!flush()) return false;
            *pos = i + 1;
            return true;
        }
        // Quote writes control bytes as escapes, so a bare one, such as a tab, means the line is
        // malformed.
        if (static_cast<unsigned char>(ch) < 0x20) return false;
        if (ch != '\\') {
            run.push_back(ch);
            continue;
        }
        if (i + 1 >= line.size()) return false;
        const char e = line[++i];
        if (e == '\\' || e == '"') {
            // Exactly two digits belong to the escape: in \x41B the byte is 0x41 and B is ordinary
            // text.
            run.push_back(e);
        } else if (e == 'x' && i + 2 < line.size() && HexDigit(line[i + 1]) >= 0 && HexDigit(line[i + 2]) >= 0) {
            if (!flush()) return false;
            out->push_back(static_cast<char>(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2])));
            i += 2;
        } else {
            return false;
        }
    }
    return false;  // no closing quote
}

// Key name in a section line: %HH for "%", "\", control bytes and bytes UTF-8 cannot carry.
std::string EncodeKeyName(const std::string& gbk)
{
    std::string utf8;
    const bool safe = Utf8Safe(gbk, &utf8);
    const std::string& src = safe ? utf8 : gbk;
    std::string out;
    for (char ch : src) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // A backslash separates keys in a section line, so one inside a name, even as the second
        // byte of a GBK character, becomes %5c. That lets ParseStore cut paths at every backslash
        // it sees.
        if (c == '%' || c == '\\' || c < 0x20 || c == 0x7F || (!safe && c >= 0x80)) {
            out.push_back('%');
            AppendHexByte(&out, c);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

bool DecodeKeyName(const std::string& in, std::string* out)
{
    out->clear();
    std::string run;
    for (size_t i = 0; i < in.size(); ++i) {
        const char ch = in[i];
        if (static_cast<unsigned char>(ch) < 0x20) return false;
        if (ch != '%') {
            run.push_back(ch);
            continue;
        }
        // For "50%25" the run "50" is converted first, then %25 adds the byte 0x25, giving "50%".
        // A "%" without two hex digits after it makes the name invalid.
        if (i + 2 >= in.size() || HexDigit(in[i + 1]) < 0 || HexDigit(in[i + 2]) < 0) return false;
        std::string gbk;
        if (!FromUtf8(run, &gbk)) return false;
        *out += gbk;
        run.clear();
        out->push_back(static_cast<char>(HexDigit(in[i + 1]) * 16 + HexDigit(in[i + 2])));
        i += 2;
    }
    std::string gbk;
    if (!FromUtf8(run, &gbk)) return false;
    *out += gbk;
    // The length limit applies to the decoded GBK bytes, not to the longer escaped form. An empty
    // name is refused, which also catches two backslashes in a row in a path.
    return !out->empty() && out->size() <= kMaxKeyName;
}

// Picks the readable form only when ParseData can rebuild the same bytes from it. A string needs
// one zero byte, at its end, and a number needs four bytes; other data of these types falls
// through to hex with the type in parentheses. A REG_SZ value with no data becomes "hex(1):", for
// example.
std::string FormatData(const Value& v)
{
    const std::vector<uint8_t>& d = v.data;
    if (v.type == 1 /* REG_SZ */ && !d.empty() && d.back() == 0 &&
        std::find(d.begin(), d.end() - 1, 0) == d.end() - 1)
        return Quote(std::string(d.begin(), d.end() - 1));
    if (v.type == 4 /* REG_DWORD */ && d.size() == 4) {
        char buf[20];
        // Bytes are stored lowest first: 2a 00 00 00 prints as 0000002a. The top byte is widened
        // to unsigned before the shift so that it cannot reach a sign bit.
        const uint32_t x = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
        std::snprintf(buf, sizeof buf, "dword:%08x", x);
        return buf;
    }
    std::string out;
    if (v.type == 3 /* REG_BINARY */) {
        out = "hex:";
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
        out = buf;
    }
    for (size_t i = 0; i < d.size(); ++i) {
        if (i) out.push_back(',');
        AppendHexByte(&out, d[i]);
    }
    return out;
}

// Reads the forms FormatData writes and sets both type and data. On failure v may be partly
// filled, so the caller must drop it.
bool ParseData(const std::string& s, Value* v)
{
    v->data.clear();
    if (!s.empty() && s[0] == '"') {
        size_t pos = 0;
        std::string str;
        if (!Unquote(s, &pos, &str) || pos != s.size()) return false;
        v->type = 1;
        v->data.assign(str.begin(), str.end());
        // Restores the terminating zero that FormatData left out of the quoted form.
        v->data.push_back(0);
        return true;
    }
    if (s.compare(0, 6, "dword:") == 0) {
        const std::string digits = s.substr(6);
        // Eight hex digits fill 32 bits exactly, so x cannot overflow. Fewer are accepted:
        // "dword:2a" is 42.
        if (digits.empty() || digits.size() > 8) return false;
        uint32_t x = 0;
        for (char c : digits) {
            if (HexDigit(c) < 0) return false;
            x = x * 16 + static_cast<uint32_t>(HexDigit(c));
        }
        v->type = 4;
        v->data = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x >> 16),
                   static_cast<uint8_t>(x >> 24)};
        return true;
    }
    size_t pos;
    if (s.compare(0, 4, "hex:") == 0) {
        v->type = 3;
        pos = 4;
    } else if (s.compare(0, 4, "hex(") == 0) {
        const size_t close = s.find("):", 4);
        // The digits start at index 4, so a closing parenthesis at 12 or earlier leaves at most
        // eight. In "hex(7):61,00,00" it is at 5, the type is 7 and the bytes start at 7.
        if (close == std::string::npos || close == 4 || close > 12) return false;
        uint32_t t = 0;
        for (size_t i = 4; i < close; ++i) {
            if (HexDigit(s[i]) < 0) return false;
            t = t * 16 + static_cast<uint32_t>(HexDigit(s[i]));
        }
        v->type = t;
        pos = close + 2;
    } else {
        return false;
    }
    while (pos < s.size()) {
        if (pos + 2 > s.size() || HexDigit(s[pos]) < 0 || HexDigit(s[pos + 1]) < 0) return false;
        v->data.push_back(static_cast<uint8_t>(HexDigit(s[pos]) * 16 + HexDigit(s[pos + 1])));
        pos += 2;
        if (pos < s.size()) {
            // A comma must be followed by another byte, so "01,02," is refused. Nothing at all
            // after the colon is valid and means empty data.
            if (s[pos] != ',' || pos + 1 == s.size()) return false;
            ++pos;
        }
    }
    return true;
}

void FormatKey(const Key& key, const std::string& path, bool isRoot, std::string* out)
{
    // A root exists without being written, so it gets a section only when it has values. Other
    // keys always get one, or a key without values or subkeys would vanish on the next load.
    if (!isRoot || !key.values.empty()) {
        *out += "\n[" + path + "]\n";
        for (const Value& v : key.values) {
            *out += v.name.empty() ? std::string("@") : Quote(v.name);
            *out += "=" + FormatData(v) + "\n";
        }
    }
    for (const auto& sub : key.subkeys) FormatKey(*sub, path + "\\" + EncodeKeyName(sub->name), false, out);
}

}  // namespace

std::string FormatStore(const Store& store)
{
    std::string out = std::string(kHeader) + "\n";
    for (int i = 0; i < kRootCount; ++i)
        if (RootName(i)) FormatKey(store.roots[i], RootName(i), true, &out);
    return out;
}

// Reads one line at a time, with current as the key that value lines go into. A repeated key line
// returns to the existing key, and a repeated value name replaces the earlier data. Any failure
// empties the store, so a caller never sees half a tree.
bool ParseStore(const std::string& text, Store* store, std::string* error)
{
    store->Clear();
    Key* current = nullptr;
    size_t lineNo = 0;
    auto fail = [&](const char* what) {
        store->Clear();
        *error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The header the store writes may be left out of a store written by hand: its
        // lines are keys, values and comments all the same. Another version's is not read.
        if (lineNo == 1 && line != kHeader && line.compare(0, sizeof kHeaderStart - 1, kHeaderStart) == 0)
            return fail("a registry store of another version");
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line.back() != ']') return fail("a key line must end with ']'");
            const std::string path = line.substr(1, line.size() - 2);
            const size_t cut = path.find('\\');
            const int root = RootIndex(path.substr(0, cut));
            if (root < 0) return fail("a key path must begin with a root key name");
            current = &store->roots[root];
            size_t depth = 0;
            // A path without a backslash names just the root; starting at its end skips the loop
            // and leaves current on the root.
            size_t from = cut == std::string::npos ? path.size() : cut + 1;
            while (from < path.size()) {
                size_t to = path.find('\\', from);
                if (to == std::string::npos) to = path.size();
                std::string name;
                if (!DecodeKeyName(path.substr(from, to - from), &name)) return fail("bad key name");
                // The root is not counted, so 512 names may follow it, the same limit SplitPath
                // applies.
                if (++depth > kMaxDepth) return fail("keys nested too deeply");
                current = current->Obtain(name, nullptr);
                from = to + 1;
            }
            // The loop ends quietly after a trailing backslash, so that case needs its own test.
            // The path cannot be empty here, because an empty root name was refused above.
            if (path.back() == '\\') return fail("a key path must not end with '\\'");
            continue;
        }
        if (!current) return fail("a value before any key line");
        std::string name;
        size_t pos = 0;
        // "@" leaves name empty, which means the default value. A quoted empty name is refused, so
        // the default has one spelling.
        if (line[0] == '@') {
            pos = 1;
        } else if (!Unquote(line, &pos, &name) || name.empty() || name.size() > kMaxValueName) {
            return fail("bad value name");
        }
        if (pos >= line.size() || line[pos] != '=') return fail("'=' expected after the value name");
        Value v;
        if (!ParseData(line.substr(pos + 1), &v)) return fail("bad value data");
        current->SetValue(name, v.type, std::move(v.data));
    }
    return true;
}

namespace {

FileStamp StampOfStat(const struct stat& st)
{
    FileStamp s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = static_cast<unsigned long long>(st.st_size);
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    return s;
}

}  // namespace

FileStamp StampOf(const std::string& path)
{
    struct stat st;
    // Any failure of stat, not just a missing file, gives the stamp of a file that does not exist.
    if (stat(path.c_str(), &st) != 0) return FileStamp();
    return StampOfStat(st);
}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept
{
    // Without this test, assigning an object to itself would close the descriptor and lose it.
    // Clearing other.fd_ leaves a single owner, so the descriptor is closed once.
    if (this != &other) {
        Reset(other.fd_);
        other.fd_ = -1;
    }
    return *this;
}

void OpenFile::Reset(int fd)
{
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

// The outputs are reset first, so early returns leave no old data behind. Missing sets no error
// text. A file that was read but failed to parse still fills stamp and held, so the caller can
// notice when it is replaced.
LoadResult LoadFile(const std::string& path, Store* store, std::string* error, FileStamp* stamp, OpenFile* held)
{
    store->Clear();
    if (stamp) *stamp = FileStamp();
    if (held) held->Reset();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return LoadResult::Missing;
        *error = std::strerror(errno);
        return LoadResult::Unreadable;
    }
    struct stat st;
    // Taken from the open descriptor, not the path, so a rename in between cannot pair one file's
    // stamp with another's text.
    if (stamp && fstat(fd, &st) == 0) *stamp = StampOfStat(st);
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = std::strerror(errno);
            close(fd);
            return LoadResult::Unreadable;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > kMaxFileSize) {
            close(fd);
            *error = "larger than a registry store can be";
            return LoadResult::Damaged;
        }
    }
    if (held)
        held->Reset(fd);
    else
        close(fd);
    // An empty file counts as a store without entries.
    if (text.empty()) return LoadResult::Loaded;
    return ParseStore(text, store, error) ? LoadResult::Loaded : LoadResult::Damaged;
}

bool MakeParentFolders(const std::string& path)
{
    // Starting at 1 skips the leading slash of an absolute path. For "/a/b/store" this creates
    // "/a" and "/a/b"; the last part is the file and is left alone.
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        const std::string dir = path.substr(0, i);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool SaveFile(const std::string& path, const Store& store, std::string* error)
{
    static std::atomic<unsigned> serial{0};
    if (!MakeParentFolders(path)) {
        *error = std::string("cannot create its folder: ") + std::strerror(errno);
        return false;
    }
    // The process id separates processes and the serial separates calls within one. Staying in the
    // same folder keeps the rename within one file system, which it needs to replace the file in a
    // single step.
    const std::string temp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(serial++);
    const std::string text = FormatStore(store);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        // write may take only part of the text, so the loop continues from what was done.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Readers see the old file or the new one, never a part. The data is not forced to the
    // disk on every change (the platform's registry flushes lazily too); that would cost a
    // disk flush per value set.
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
    // The message is built before unlink, which could change errno.
    if (!ok) {
        *error = std::string("cannot write: ") + std::strerror(errno);
        unlink(temp.c_str());
    }
    return ok;
}

// Locks a separate file because SaveFile puts a new file under path each time, and a lock on the
// old one would not stop anybody opening the new one. The constructor waits until the lock is
// free. It creates no folders, so if the folder is missing the open fails and Held() is false.
FileLock::FileLock(const std::string& path)
{
    fd_ = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0) close(fd_);  // closing releases the lock
}

}  // namespace reg
