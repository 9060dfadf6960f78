#include "platform/ftp/put.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/ftp/control.h"
#include "platform/ftp/errors.h"
#include "platform/ftp/wildcard.h"
#include "platform/text/codepage.h"
#include "platform/win/clock.h"
#include "platform/win/path.h"

namespace ftp {
namespace {

// Local trees deeper than this are not sent.
const int kMaxLocalDepth = 64;
const DWORD kUpdateIntervalMs = 1000;

struct RemoteDirState {
    bool listed = false;
    std::map<std::string, ListEntry> entries;
};

struct PutContext {
    ConnectionInfo& conn;
    const PutOptions& options;
    std::map<std::string, RemoteDirState> remoteDirs;  // by remote path
};

struct UploadSource {
    ConnectionInfo* conn;
    int fd;
    int64_t start;
    int64_t length;
    int64_t remaining;
    DWORD lastUpdate;
};

size_t ReadSource(char* buffer, size_t size, size_t count, void* user)
{
    UploadSource* src = static_cast<UploadSource*>(user);
    ConnectionImpl& impl = *src->conn->impl;
    if (src->conn->cancelRequested.load()) {
        impl.callbackAbort = kErrAborted;
        return CURL_READFUNC_ABORT;
    }
    size_t want = size * count;
    if (static_cast<int64_t>(want) > src->remaining) want = static_cast<size_t>(src->remaining);
    if (want == 0) return 0;
    ssize_t got;
    do {
        got = read(src->fd, buffer, want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        impl.callbackAbort = kErrLocalRead;
        return CURL_READFUNC_ABORT;
    }
    src->remaining -= got;
    return static_cast<size_t>(got);
}

int TransferProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    UploadSource* src = static_cast<UploadSource*>(user);
    ConnectionInfo& conn = *src->conn;
    conn.bytesTransferred = static_cast<int64_t>(ulnow);
    if (conn.cancelRequested.load()) {
        conn.impl->callbackAbort = kErrAborted;
        return 1;
    }
    DWORD now = GetTickCount();
    if (conn.progress && now - src->lastUpdate >= kUpdateIntervalMs) {
        src->lastUpdate = now;
        conn.progress(&conn, kProgressUpdate);
    }
    return 0;
}

void RewindSource(void* user)
{
    UploadSource* src = static_cast<UploadSource*>(user);
    lseek(src->fd, static_cast<off_t>(src->start), SEEK_SET);
    src->remaining = src->length;
    src->conn->bytesTransferred = 0;
}

std::string BaseName(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The remote file's size and time from the directory's listing, or by asking for the file
// when the directory cannot be listed.
void FindRemoteFile(PutContext& ctx, const std::vector<std::string>& dir, const std::string& name, bool& exists,
                    int64_t& size, int64_t& mtime, bool& hasTime)
{
    ConnectionInfo& conn = ctx.conn;
    exists = false;
    size = -1;
    hasTime = false;
    mtime = 0;
    RemoteDirState& state = ctx.remoteDirs[JoinRemotePath(dir)];
    bool needStat = true;
    if (!state.listed) {
        std::vector<ListEntry> entries;
        if (ListDirLocked(conn, dir, entries) == kNoErr) {
            state.listed = true;
            for (const ListEntry& e : entries) state.entries[e.name] = e;
        }
    }
    if (state.listed) {
        auto it = state.entries.find(name);
        if (it == state.entries.end()) return;
        exists = true;
        size = it->second.size;
        if (it->second.exactTime) {
            mtime = it->second.mtime;
            hasTime = it->second.hasTime;
            needStat = false;
        }
    }
    if (!needStat) return;
    // A LIST line gives the time to the minute at best: ask for the exact one.
    SetCommonOptions(conn);
    CURL* c = conn.impl->curl;
    curl_easy_setopt(c, CURLOPT_URL, RemoteUrl(conn, dir, &name).c_str());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    if (PerformOnce(conn) != CURLE_OK) return;
    exists = true;
    curl_off_t length = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    size = length >= 0 ? static_cast<int64_t>(length) : size;
    curl_off_t when = -1;
    curl_easy_getinfo(c, CURLINFO_FILETIME_T, &when);
    if (when >= 0) {
        mtime = static_cast<int64_t>(when);
        hasTime = true;
    }
}

int PutFile(PutContext& ctx, const std::string& localPath, const std::vector<std::string>& dir,
            const std::string& name)
{
    ConnectionInfo& conn = ctx.conn;
    if (!IsValidRemoteName(name)) return kErrBadRemoteName;
    // Non-blocking so that a FIFO cannot stall the open.
    int fd = open(localPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? kErrLocalNotFound : kErrLocalOpen;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return kErrLocalNotRegular;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int64_t localSize = static_cast<int64_t>(st.st_size);
    int64_t localTime = static_cast<int64_t>(st.st_mtime);

    conn.cancelRequested = 0;
    int64_t start = 0;
    if (ctx.options.resume) {
        bool exists, hasTime;
        int64_t remoteSize, remoteTime;
        FindRemoteFile(ctx, dir, name, exists, remoteSize, remoteTime, hasTime);
        if (exists && remoteSize >= 0) {
            bool older = !hasTime || remoteTime < localTime;
            if (!older && remoteSize == localSize) {
                close(fd);
                return kErrUpToDate;
            }
            if (!older && remoteSize < localSize) start = remoteSize;
        }
    }

    conn.bytesTransferred = 0;
    conn.startPoint = start;
    conn.expectedSize = localSize;
    SetRemoteName(conn, FromWire(name));
    if (conn.progress) conn.progress(&conn, kProgressStart);
    // A file that started and did not arrive whole says so.
    auto failed = [&](int code) {
        close(fd);
        if (conn.progress) conn.progress(&conn, kProgressFailed);
        return code;
    };
    if (conn.cancelRequested.load()) return failed(kErrAborted);
    if (lseek(fd, static_cast<off_t>(start), SEEK_SET) < 0) return failed(kErrLocalRead);

    UploadSource src{&conn, fd, start, localSize - start, localSize - start, GetTickCount()};
    SetCommonOptions(conn);
    CURL* c = conn.impl->curl;
    curl_easy_setopt(c, CURLOPT_URL, RemoteUrl(conn, dir, &name).c_str());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(localSize - start));
    if (start > 0) curl_easy_setopt(c, CURLOPT_APPEND, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadSource);
    curl_easy_setopt(c, CURLOPT_READDATA, &src);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, TransferProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &src);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(std::max<size_t>(conn.bufSize, 16384)));
    CURLcode rc = Perform(conn, true, RewindSource, &src);
    int code = MapResult(conn, rc, kOpStore);
    if (code != kNoErr) return failed(code);
    close(fd);

    conn.bytesTransferred = localSize - start;
    if (conn.progress) {
        conn.progress(&conn, kProgressUpdate);
        conn.progress(&conn, kProgressEnd);
    }
    return kNoErr;
}

int PutItem(PutContext& ctx, const std::string& localPath, const std::vector<std::string>& dir, int depth,
            const std::string& remoteName);

int PutDirectory(PutContext& ctx, const std::string& localPath, const std::vector<std::string>& dir,
                 const std::string& name, int depth)
{
    if (!IsValidRemoteName(name) || name == "..") return kErrBadRemoteName;
    std::vector<std::string> sub = dir;
    sub.push_back(name);
    int code = ChangeDirLocked(ctx.conn, sub, true);
    if (code != kNoErr) return code;
    DIR* d = opendir(localPath.c_str());
    if (!d) return kErrLocalDirRead;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    int last = kNoErr;
    for (const std::string& n : names) {
        code = PutItem(ctx, localPath + "/" + n, sub, depth + 1, n);
        if (code == kErrAborted) return code;
        if (!PutSucceeded(code)) last = code;
    }
    return last;
}

// name: the item's name on the server (UTF-8).
int PutItem(PutContext& ctx, const std::string& localPath, const std::vector<std::string>& dir, int depth,
            const std::string& name)
{
    struct stat st;
    if (lstat(localPath.c_str(), &st) != 0) return errno == ENOENT ? kErrLocalNotFound : kErrLocalOpen;
    if (S_ISLNK(st.st_mode)) {
        // Links to files are followed; links to directories are not, so no tree loops.
        if (stat(localPath.c_str(), &st) != 0) return kErrLocalNotFound;
        if (S_ISDIR(st.st_mode) && depth > 0) return kErrLocalNotRegular;
    }
    if (S_ISDIR(st.st_mode)) {
        if (!ctx.options.recursive || depth >= kMaxLocalDepth) return kErrLocalNotRegular;
        return PutDirectory(ctx, localPath, dir, name, depth);
    }
    return PutFile(ctx, localPath, dir, name);
}

}  // namespace

int PutFiles(ConnectionInfo& conn, const CString& localPattern, const CString& remoteDir, const PutOptions& options)
{
    std::lock_guard<std::mutex> lock(conn.impl->opMutex);
    if (!conn.connected || !conn.impl->curl) return kErrNotConnected;
    std::vector<std::string> dir;
    if (!SplitRemotePath(remoteDir, dir)) return kErrBadRemoteName;
    if (localPattern.IsEmpty()) return kErrLocalNotFound;
    // The local names cross onto the disk here.
    std::string pattern = zvpath::Resolve(localPattern.str());
    if (pattern.empty()) return kErrLocalNotFound;

    PutContext ctx{conn, options, {}};
    std::vector<std::string> items;
    size_t slash = pattern.rfind('/');
    std::string base = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    const bool expands = options.expandWildcards && HasWildcards(base);
    if (expands) {
        std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash));
        DIR* d = opendir(folder.c_str());
        if (!d) return kErrLocalDirRead;
        std::vector<std::string> names;
        while (struct dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != ".." && WildcardMatch(base, n)) names.push_back(n);
        }
        closedir(d);
        if (names.empty()) return kErrNothingMatched;
        std::sort(names.begin(), names.end());
        std::string prefix = folder == "/" ? "/" : folder + "/";
        for (const std::string& n : names) items.push_back(prefix + n);
    } else {
        items.push_back(pattern);
    }

    std::string onlyName;
    if (!expands && !options.remoteName.IsEmpty()) onlyName = text::GbkToUtf8(options.remoteName.str());
    int last = kNoErr;
    for (const std::string& item : items) {
        int code = PutItem(ctx, item, dir, 0, onlyName.empty() ? BaseName(item) : onlyName);
        if (code == kErrAborted) return code;
        if (!PutSucceeded(code)) last = code;
    }
    return last;
}

}  // namespace ftp
