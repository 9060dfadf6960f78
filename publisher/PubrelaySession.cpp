#include "publisher/PubrelaySession.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "platform/ftp/directory.h"
#include "platform/ftp/errors.h"
#include "platform/ftp/put.h"
#include "platform/text/codepage.h"
#include "platform/win/path.h"
#include "publisher/PubrelayCommandLineInfo.h"

const char* const kMsgRdirNotAbsolute = "服务器目录必须是绝对目录(以'/'开始)!";
const char* const kMsgNoLocalFile = "没有指定要上传的文件。";
const char* const kPubrelayDefaultUser = "anonymous";
const char* const kPubrelayDefaultPassword = "qrs@tuv";

namespace {

const char kLogDirFailed[] = "错误：目录创建失败! %s\r\n";
const char kLogOutsideWork[] = "错误：文件不在作品目录! %s\r\n";
const char kLogPutFailed[] = "错误：%s, 本地文件：%s 上传目录%s!\r\n";
const char kLogKitError[] = "%s\r\n";
const char kLogLinkLoop[] = "错误：链接循环，未上传! %s\r\n";
const char kLogPageIsFolder[] = "错误：网页是文件夹，未上传! %s\r\n";
const char kLogWorkIsLink[] = "说明：作品 %s 是链接，内容取自 %s\r\n";
const char kLogPageFrom[] = "说明：网页 %s 的内容取自 %s\r\n";
const char kLogLinkUnnamable[] = "错误：作品 %s 链接到的路径含有 GBK 没有的字符，未上传!\r\n";

// A connection that could not be opened, for the window.
const char kMsgHostUnknown[] = "找不到服务器 %s！";
const char kMsgCannotConnect[] = "无法连接服务器 %s（端口 %u）！";
const char kMsgNoAnswer[] = "服务器 %s（端口 %u）没有应答！";
const char kMsgHungUp[] = "服务器 %s（端口 %u）断开了连接！";
const char kMsgLoginRefused[] = "服务器 %s（端口 %u）拒绝了用户 %s 的登录！";

// How often the worker looks whether the window took the open's result.
const useconds_t kGoAheadPollUs = 5000;

const char kLibraryScheme[] = "OLEBase://";
const char kOwnLibrary[] = "*";

// Position of the last separator, '\' or '/': works mix them ("./img\b.png"), and the
// directory part must hold every component that could climb.
int LastSeparator(const CString& path)
{
    int k = path.ReverseFind('\\');
    int f = path.ReverseFind('/');
    return k > f ? k : f;
}

// A component that climbs out of its folder: "..", and the runs of dots and blanks that
// some servers read as "..".
bool IsClimbing(const CString& component)
{
    if (component.IsEmpty() || component == ".") return false;
    for (int i = 0; i < component.GetLength(); ++i) {
        if (component[i] != '.' && component[i] != ' ') return false;
    }
    return component.Find('.') >= 0;
}

// TRUE when no component of a '/'-separated relative path climbs out.
bool StaysInside(const CString& relative)
{
    int start = 0;
    while (start <= relative.GetLength()) {
        int end = relative.Find('/', start);
        if (end < 0) end = relative.GetLength();
        if (IsClimbing(relative.Mid(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

CString Slashes(CString path)
{
    path.Replace('\\', '/');
    return path;
}

// A material's remote path below the target as the player asks for it over http: the
// player lower-cases the letters of a network address (the names travel in UTF-8).
CString AsPlayerAsks(CString path)
{
    path.MakeLower();
    return path;
}

// The disk path of a local path (the system's) as it is opened, with every link, "." and
// ".." resolved; the names below the deepest folder that exists are kept as given. "" when
// it names nothing on the disk (a drive without a mapping) or a link loops.
std::string RealLocalPath(const CString& path)
{
    std::string disk = zvpath::Resolve(path.str());
    std::string below;
    while (!disk.empty()) {
        while (disk.size() > 1 && disk.back() == '/') disk.pop_back();
        char buf[PATH_MAX];
        if (realpath(disk.c_str(), buf)) {
            std::string real = buf;
            if (!below.empty()) real += (real == "/" ? "" : "/") + below;
            return real;
        }
        if ((errno != ENOENT && errno != ENOTDIR) || disk == "." || disk == "/") break;
        size_t slash = disk.rfind('/');
        std::string name = slash == std::string::npos ? disk : disk.substr(slash + 1);
        below = below.empty() ? name : name + "/" + below;
        disk = slash == std::string::npos ? "." : slash == 0 ? "/" : disk.substr(0, slash);
    }
    return std::string();
}

bool IsWorkFile(const CString& path)
{
    int dot = path.ReverseFind('.');
    return dot > LastSeparator(path) && path.Mid(dot + 1).CompareNoCase("XZV") == 0;
}

// The file name of the work's own library beside the work file: "_" + title + ".zvb",
// the title being the file name without its extension.
CString OwnLibraryName(const CString& lfile)
{
    int k = LastSeparator(lfile);
    CString name = lfile.Mid(k + 1);
    int dot = name.ReverseFind('.');
    CString title = dot > 0 ? name.Left(dot) : name;
    return "_" + title + ".zvb";
}

}  // namespace

CPubrelaySession::CPubrelaySession()
    : m_user(kPubrelayDefaultUser),
      m_passwd(kPubrelayDefaultPassword),
      m_rdir("/"),
      m_mode(PUBRELAY_MODE_FILE),
      m_port(21),
      m_log(nullptr)
{
}

CPubrelaySession::~CPubrelaySession()
{
    if (m_log) fclose(m_log);
}

BOOL CPubrelaySession::PostUploadProgress(int mode) { return FALSE; }

BOOL CPubrelaySession::PostRunEnded() { return FALSE; }

BOOL CPubrelaySession::PostConnectResult(int, int) { return FALSE; }

BOOL CPubrelaySession::WaitForGoAhead()
{
    while (m_goAhead.load() == kGoAheadPending && !m_conn.cancelRequested.load() && !m_stopRequested.load())
        usleep(kGoAheadPollUs);
    return m_goAhead.load() == kGoAhead && !m_conn.cancelRequested.load() && !m_stopRequested.load();
}

void CPubrelaySession::ApplyCommandLine(const CPubrelayCommandLineInfo& info)
{
    CString value;
    if (info.GetValue("host", value)) m_host = value;
    if (info.GetValue("port", value)) m_port = static_cast<int>(atol(value));
    if (info.GetValue("user", value)) m_user = value;
    BOOL givenPassword = info.GetValue("passwd", value);
    if (givenPassword) m_passwd = value;
    if (info.GetValue("rdir", value)) m_rdir = value;
    if (info.GetValue("lfile", value)) m_lfile = value;
    if (IsLocalDirectory(m_lfile)) m_mode = PUBRELAY_MODE_DIRECTORY;
    if (!givenPassword) LoadKeptPassword();
    LoadKeptProxyPassword();
}

const char* CPubrelaySession::CheckUploadFields()
{
    m_rdir.Replace('\\', '/');
    if (m_rdir.IsEmpty() || m_rdir[0] != '/') return kMsgRdirNotAbsolute;
    if (m_lfile.IsEmpty()) return kMsgNoLocalFile;
    return nullptr;
}

void CPubrelaySession::CopyLoginToConnection(BOOL forBrowse)
{
    if (!forBrowse || !m_user.IsEmpty()) m_conn.user = m_user;
    if (!forBrowse || !m_passwd.IsEmpty()) m_conn.pass = m_passwd;
    m_conn.host = m_host;
    // Port 0 asks for the client's default port: the field shows the port dialled, as the
    // messages name it. The browse, too, goes to the port the dialog shows.
    if (m_port == 0) m_port = static_cast<int>(m_lib.defaultPort);
    m_conn.port = static_cast<unsigned>(m_port);
}

int CPubrelaySession::UploadPercent(int64_t sent, int64_t start, int64_t expected)
{
    if (expected == 0) return 100;
    if (expected < 0) return 0;
    return static_cast<int>((sent + start) * 100 / expected);
}

int CPubrelaySession::OpenConnection()
{
    if (m_conn.connected && (ftp::LoginChanged(m_conn) || ftp::ClosedByServer(m_conn))) ftp::CloseHost(m_conn);
    if (m_conn.connected) return ftp::kNoErr;
    int code = ftp::OpenHost(m_conn);
    if (code != ftp::kNoErr) ftp::CloseHost(m_conn);
    return code;
}

const char* CPubrelaySession::UploadErrorText(int code)
{
    static const struct {
        int code;
        const char* text;
    } texts[] = {
        {ftp::kErrGeneric, "未知错误"},
        {ftp::kErrBadParameter, "参数错误"},
        {ftp::kErrNotConnected, "没有连接服务器"},
        {ftp::kErrHostUnknown, "找不到服务器的地址"},
        {ftp::kErrConnectFailed, "无法连接服务器"},
        {ftp::kErrLoginRefused, "服务器拒绝了登录"},
        {ftp::kErrProxyUnsupported, "不支持这种代理"},
        {ftp::kErrTimedOut, "服务器没有按时应答"},
        {ftp::kErrConnectionClosed, "服务器断开了连接"},
        {ftp::kErrBadHostName, "服务器地址无效"},
        {ftp::kErrChangeDir, "无法进入服务器目录"},
        {ftp::kErrCreateDir, "无法创建服务器目录"},
        {ftp::kErrBadRemoteName, "服务器不接受这个名字"},
        {ftp::kErrListFailed, "无法列出服务器目录"},
        {ftp::kErrListTooLarge, "服务器目录的列表太大"},
        {ftp::kErrLocalNotFound, "本地文件不存在"},
        {ftp::kErrLocalOpen, "无法打开本地文件"},
        {ftp::kErrLocalNotRegular, "本地路径既不是文件也不是目录"},
        {ftp::kErrLocalRead, "无法读取本地文件"},
        {ftp::kErrLocalDirRead, "无法读取本地目录"},
        {ftp::kErrOutsideFolder, "本地文件不在上传的目录里"},
        {ftp::kErrLinkLoop, "本地路径是指回自身的链接，未跟随"},
        {ftp::kErrDataConnection, "无法建立数据连接"},
        {ftp::kErrStoreRefused, "服务器拒绝保存文件"},
        {ftp::kErrTransferFailed, "数据传输失败"},
        {ftp::kErrSizeMismatch, "本地文件在上传时改变了大小"},
        {ftp::kErrOutOfMemory, "内存不足"},
        {ftp::kErrProtocol, "服务器的应答不合协议"},
        {ftp::kErrNetStartup, "无法启动网络"},
        {ftp::kErrAborted, "上传被用户取消"},
        {ftp::kErrUpToDate, "服务器上的文件已是最新，未上传"},
        {ftp::kErrNothingMatched, "没有相符的本地文件"},
        {ftp::kErrNothingToDo, "没有要上传的文件"},
        {kErrUnnamableLink, "作品链接到的路径含有 GBK 没有的字符"},
    };
    for (const auto& t : texts)
        if (t.code == code) return t.text;
    return "未知错误";
}

CString CPubrelaySession::ConnectFailureText(int code) const
{
    const char* format = nullptr;
    switch (code) {
    case ftp::kErrHostUnknown: format = kMsgHostUnknown; break;
    case ftp::kErrConnectFailed: format = kMsgCannotConnect; break;
    case ftp::kErrTimedOut: format = kMsgNoAnswer; break;
    case ftp::kErrConnectionClosed: format = kMsgHungUp; break;
    case ftp::kErrLoginRefused: format = kMsgLoginRefused; break;
    default: return UploadErrorText(code);
    }
    unsigned port = m_conn.port != 0 ? m_conn.port : m_lib.defaultPort;
    CString text;
    if (code == ftp::kErrLoginRefused)
        text.Format(format, m_conn.host.GetString(), port, m_conn.user.GetString());
    else
        text.Format(format, m_conn.host.GetString(), port);
    return text;
}

int CPubrelaySession::EnterRemoteDir(const CString& dir)
{
    // A folder this run entered exists: it is not asked for again.
    if (m_enteredDirs.count(dir)) return ftp::kNoErr;
    int code = ftp::ChangeDirOrCreate(m_conn, dir, true);
    if (code == ftp::kNoErr)
        m_enteredDirs.insert(dir);
    else if (ServerUnreachable(code))
        LogLine(kLogKitError, UploadErrorText(code));
    else if (code != ftp::kErrAborted)
        LogLine(kLogDirFailed, dir.GetString());
    return code;
}

void CPubrelaySession::BeginRun()
{
    m_sentLibraries.clear();
    m_enteredDirs.clear();
    m_listings = ftp::RemoteListings();
    ClearFailedFile();
    std::lock_guard<std::mutex> lock(m_failedMutex);
    m_linkedWork.Empty();
}

void CPubrelaySession::RefuseUnnamableLink(const CString& named)
{
    LogLine(kLogLinkUnnamable, named.GetString());
    NoteFailedFile(LastName(named), kNeverStarted, kErrUnnamableLink);
}

void CPubrelaySession::NoteLinkedWork(const CString& named, const CString& real)
{
    LogLine(kLogWorkIsLink, named.GetString(), real.GetString());
    // The window has room for little: the real work as a path from the link's folder.
    CString shown = real;
    const std::string from = RealLocalPath(FolderOf(named));
    const std::string to = text::GbkToUtf8(real.str());
    if (!from.empty() && !to.empty() && to[0] == '/') {
        auto components = [](const std::string& path) {
            std::vector<std::string> names;
            size_t start = 1;
            while (start < path.size()) {
                size_t end = path.find('/', start);
                if (end == std::string::npos) end = path.size();
                names.push_back(path.substr(start, end - start));
                start = end + 1;
            }
            return names;
        };
        const std::vector<std::string> here = components(from), there = components(to);
        size_t same = 0;
        while (same < here.size() && same + 1 < there.size() && here[same] == there[same]) ++same;
        std::string path;
        for (size_t i = same; i < here.size(); ++i) path += "../";
        for (size_t i = same; i < there.size(); ++i) path += there[i] + (i + 1 < there.size() ? "/" : "");
        shown = text::Utf8ToGbk(path).c_str();
    }
    std::lock_guard<std::mutex> lock(m_failedMutex);
    m_linkedWork = shown;
}

BOOL CPubrelaySession::GetLinkedWork(CString& real) const
{
    std::lock_guard<std::mutex> lock(m_failedMutex);
    if (m_linkedWork.IsEmpty()) return FALSE;
    real = m_linkedWork;
    return TRUE;
}

ftp::PutOptions CPubrelaySession::RunPutOptions(const CString& confineTo)
{
    ftp::PutOptions options;
    options.confineTo = confineTo;
    options.listings = &m_listings;
    return options;
}

void CPubrelaySession::LogPutFailure(int code, const CString& local, const CString& remoteDir,
                                     const std::vector<ftp::PutFailure>& failures, bool missingIsFine)
{
    auto note = [&](const CString& path, int why) {
        if (ftp::PutSucceeded(why)) return;
        // A link that loops inside a folder being sent holds nothing that is not sent anyway;
        // one named itself (a material) is a file that does not go.
        const bool named = path == local;
        if (why == ftp::kErrLinkLoop && !named) return;
        if (missingIsFine && (why == ftp::kErrLocalNotFound || why == ftp::kErrLinkLoop)) return;
        NoteFailedFile(LastName(path), kNeverStarted, why);
    };
    if (failures.empty()) {
        if (code >= 0) return;
        note(local, code);
        LogLine(kLogPutFailed, UploadErrorText(code), local.GetString(), remoteDir.GetString());
        return;
    }
    for (const ftp::PutFailure& f : failures) {
        note(f.localPath, f.code);
        if (f.code == ftp::kErrOutsideFolder || f.code == ftp::kErrLinkLoop) {
            LogLine(f.code == ftp::kErrLinkLoop ? kLogLinkLoop : kLogOutsideWork, f.localPath.GetString());
            continue;
        }
        CString why = UploadErrorText(f.code);
        if (!f.reply.IsEmpty()) why += " (" + f.reply + ")";
        LogLine(kLogPutFailed, why.GetString(), f.localPath.GetString(), f.remoteDir.GetString());
    }
}

void CPubrelaySession::LogLine(const char* format, ...)
{
    if (!m_log) return;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) vsnprintf(&line[0], line.size() + 1, format, again);
    va_end(again);
    const bool ends = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
    if (ends) line.resize(line.size() - 2);
    std::string out;
    for (char c : line) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) {
            out += c;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    if (ends) out += "\r\n";
    fwrite(out.data(), 1, out.size(), m_log);
    fflush(m_log);
}

bool CPubrelaySession::IsLocalDirectory(const CString& path)
{
    struct stat st;
    return !path.IsEmpty() && stat(zvpath::Resolve(path.str()).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CPubrelaySession::ServerUnreachable(int code)
{
    return code == ftp::kErrConnectFailed || code == ftp::kErrHostUnknown;
}

BOOL CPubrelaySession::GetFailedFile(CString& name, int& percent, int* code) const
{
    std::lock_guard<std::mutex> lock(m_failedMutex);
    if (m_failedFile.IsEmpty()) return FALSE;
    name = m_failedFile;
    percent = m_failedPercent;
    if (code) *code = m_failedCode;
    return TRUE;
}

void CPubrelaySession::NoteFailedFile(const CString& name, int percent, int code)
{
    std::lock_guard<std::mutex> lock(m_failedMutex);
    if (!m_failedFile.IsEmpty()) return;
    m_failedFile = name;
    m_failedPercent = percent;
    m_failedCode = code;
}

void CPubrelaySession::ClearFailedFile()
{
    std::lock_guard<std::mutex> lock(m_failedMutex);
    m_failedFile.Empty();
    m_failedPercent = 0;
    m_failedCode = 0;
}

CString CPubrelaySession::LastName(const CString& path)
{
    CString trimmed = path;
    while (trimmed.GetLength() > 1 && LastSeparator(trimmed) == trimmed.GetLength() - 1)
        trimmed = trimmed.Left(trimmed.GetLength() - 1);
    return trimmed.Mid(LastSeparator(trimmed) + 1);
}

CString CPubrelaySession::WorkDirectory(const CString& lfile)
{
    if (IsLocalDirectory(lfile)) {
        CString dir = lfile;
        while (dir.GetLength() > 1 && (dir[dir.GetLength() - 1] == '/' || dir[dir.GetLength() - 1] == '\\')) {
            dir = dir.Left(dir.GetLength() - 1);
        }
        return dir;
    }
    return FolderOf(lfile);
}

CString CPubrelaySession::FolderOf(const CString& path)
{
    int k = LastSeparator(path);
    if (k < 0) return ".";
    return path.Left(k > 0 ? k : 1);
}

BOOL CPubrelaySession::MapMaterialPath(const CString& path, CString& remoteDir, CString& localPath,
                                       CString& dirPart) const
{
    // 1. The work's folder W.
    CString work = WorkDirectory(m_uploadLfile);
    // 2. The directory part D, with '/' separators.
    int k = LastSeparator(path);
    dirPart = k >= 0 ? Slashes(path.Left(k + 1)) : CString();
    CString local = Slashes(path);
    // 3. R and L.
    remoteDir = m_uploadRdir;
    bool driveOrRoot = (dirPart.GetLength() > 1 && dirPart[1] == ':') || (!dirPart.IsEmpty() && dirPart[0] == '/');
    if (dirPart.Left(2) == "./") {
        // Work-relative ("./img/b.png").
        if (!StaysInside(dirPart.Mid(2))) return FALSE;
        remoteDir += AsPlayerAsks(dirPart.Mid(1));
        localPath = work + "/" + local;
        return TRUE;
    }
    if (driveOrRoot) {
        // An absolute path is sent only from inside the work's folder, compared as real
        // paths; below the work's folder as the work names it, it keeps the names it gave.
        CString inside = Slashes(work);
        if (inside.Right(1) != "/") inside += "/";
        CString rest;
        if (!work.IsEmpty() && dirPart.Left(inside.GetLength()) == inside)
            rest = dirPart.Mid(inside.GetLength() - 1);
        if (rest.IsEmpty() || !StaysInside(rest)) {
            if (!FolderHolds(work, dirPart, rest) || !StaysInside(rest)) return FALSE;
        }
        remoteDir += AsPlayerAsks(rest);
        localPath = local;
        return TRUE;
    }
    if (!StaysInside(dirPart)) return FALSE;
    if (remoteDir.IsEmpty() || remoteDir[remoteDir.GetLength() - 1] != '/') remoteDir += "/";
    remoteDir += AsPlayerAsks(dirPart);
    localPath = work + "/" + local;
    return TRUE;
}

BOOL CPubrelaySession::FolderHolds(const CString& folder, const CString& path, CString& rest)
{
    std::string root = RealLocalPath(folder);
    std::string real = RealLocalPath(path);
    if (root.empty() || real.empty()) return FALSE;
    if (root != "/") root += "/";
    if (real != "/") real += "/";
    if (real.compare(0, root.size(), root) != 0) return FALSE;
    // The folders below as the disk names them, back in the system's text.
    rest = text::Utf8ToGbk(real.substr(root.size() - 1)).c_str();
    return TRUE;
}

CString CPubrelaySession::WorkBehindLink(const CString& lfile, bool* unnamable)
{
    if (unnamable) *unnamable = false;
    if (!IsWorkFile(lfile)) return lfile;
    const std::string disk = zvpath::Resolve(lfile.str());
    struct stat st;
    if (disk.empty() || lstat(disk.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return lfile;
    char buf[PATH_MAX];
    if (!realpath(disk.c_str(), buf) || stat(buf, &st) != 0 || !S_ISREG(st.st_mode)) return lfile;
    // Only a work leads to its own folder: a link to any other file stays where it was
    // named, as does a path the system's text cannot hold.
    const std::string gbk = text::Utf8ToGbk(buf);
    if (text::GbkToUtf8(gbk) != buf) {
        // A work there cannot be named in the system's text: nothing of it can be sent.
        const std::string path = buf;
        const size_t dot = path.rfind('.');
        if (unnamable)
            *unnamable = dot != std::string::npos && dot > path.rfind('/') && strcasecmp(path.c_str() + dot, ".xzv") == 0;
        return lfile;
    }
    const CString real = gbk.c_str();
    if (!IsWorkFile(real) || zvpath::Resolve(real.str()) != buf) return lfile;
    return real;
}

CString CPubrelaySession::CompanionPage(const CString& named)
{
    CString path = named;
    // Trailing separators and "." components ("夹丙/.") name the folder itself.
    for (;;) {
        while (path.GetLength() > 1 && LastSeparator(path) == path.GetLength() - 1) path = path.Left(path.GetLength() - 1);
        if (path.GetLength() < 3 || path.Right(1) != "." || LastSeparator(path) != path.GetLength() - 2) break;
        path = path.Left(path.GetLength() - 1);
    }
    int dot = path.ReverseFind('.');
    return (dot > LastSeparator(path) ? path.Left(dot) : path) + ".html";
}

CString CPubrelaySession::LinkedWorkPage(const CString& named, const CString& real, CString& remoteName)
{
    const CString page = CompanionPage(named);
    remoteName = LastName(page);
    auto exists = [](const CString& path) {
        const std::string disk = zvpath::Resolve(path.str());
        struct stat st;
        return !disk.empty() && lstat(disk.c_str(), &st) == 0;
    };
    // A page beside the link is the user's: it goes, or is refused, as itself.
    if (exists(page)) return page;
    const CString own = CompanionPage(real);
    if (!exists(own)) return page;
    LogLine(kLogPageFrom, page.GetString(), own.GetString());
    return own;
}

BOOL CPubrelaySession::RefusePageThatIsAFolder(const CString& page)
{
    if (!IsLocalDirectory(page)) return FALSE;
    LogLine(kLogPageIsFolder, page.GetString());
    NoteFailedFile(LastName(page), kNeverStarted, ftp::kErrLocalNotRegular);
    return TRUE;
}

ftp::PutOptions CPubrelaySession::PageOptions(const CString& page, const CString& local, bool isDirectory)
{
    const CString folder = WorkDirectory(local);
    if (!isDirectory) return RunPutOptions(folder);
    // A folder's page lies beside it: it goes as itself, or as a link into the folder.
    const std::string disk = zvpath::Resolve(page.str());
    struct stat st;
    const bool link = !disk.empty() && lstat(disk.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    return RunPutOptions(link ? folder : FolderOf(page));
}

int CPubrelaySession::UploadMaterial(const CString& material)
{
    CString path = material;
    CString remoteName;
    // A material library item: the library file goes with the work, once.
    if (path.Left(static_cast<int>(sizeof kLibraryScheme) - 1).CompareNoCase(kLibraryScheme) == 0) {
        CString rest = path.Mid(static_cast<int>(sizeof kLibraryScheme) - 1);
        int semi = rest.Find(';');
        if (semi <= 0) return ftp::kNoErr;
        path = rest.Left(semi);
        if (path == kOwnLibrary) {
            path = OwnLibraryName(m_uploadLfile);
            // The work's own library goes by the name the work has on the server.
            if (!m_uploadNamed.IsEmpty()) remoteName = OwnLibraryName(m_uploadNamed);
        }
        if (m_sentLibraries.count(path)) return ftp::kNoErr;
        m_sentLibraries.insert(path);
    }

    const CString name = path.Mid(LastSeparator(path) + 1);
    if (remoteName.IsEmpty()) remoteName = name;
    CString remoteDir, localPath, dirPart;
    if (!MapMaterialPath(path, remoteDir, localPath, dirPart)) {
        NoteFailedFile(name, kNeverStarted, ftp::kErrOutsideFolder);
        LogLine(kLogOutsideWork, dirPart.GetString());
        return ftp::kErrGeneric;
    }
    // 5's options: only what lies inside the work's folder goes, under the name the player
    // asks for.
    ftp::PutOptions options = RunPutOptions(WorkDirectory(m_uploadLfile));
    options.remoteName = AsPlayerAsks(remoteName);
    std::vector<ftp::PutFailure> failures;
    // 4. Enter or create R, for a material that goes: one that does not leaves no folder.
    if (!ftp::PutWouldSend(m_conn, localPath, options)) {
        int refused = ftp::PutFiles(m_conn, localPath, remoteDir, options, &failures);
        LogPutFailure(refused, localPath, remoteDir, failures);
        return refused;
    }
    int code = EnterRemoteDir(remoteDir);
    if (code == ftp::kErrAborted || ServerUnreachable(code)) return code;
    if (code != ftp::kNoErr) {
        NoteFailedFile(name, kNeverStarted, code);
        return ftp::kErrGeneric;
    }
    // 5. Put L into R.
    code = ftp::PutFiles(m_conn, localPath, remoteDir, options, &failures);
    if (code != ftp::kErrAborted) LogPutFailure(code, localPath, remoteDir, failures);
    return code;
}
