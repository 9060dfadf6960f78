#include "platform/ftp/put.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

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

struct PutContext {
    ConnectionInfo& conn;
    const PutOptions& options;
    RemoteListings& listings;
    std::vector<PutFailure>* failures;
    std::string root;  // the real path of the folder puts are confined to, or empty
    // Real paths of the folders being sent, outermost first: a link back to one of them
    // (or to a folder above one) would send without end.
    std::vector<std::string> walking;
    // A dry run only finds out whether anything would go; it touches no server.
    bool dryRun = false;
    bool wouldSend = false;
};

// The path with every link, "." and ".." resolved, or "" when it does not exist.
std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool IsInside(const std::string& root, const std::string& real)
{
    if (root == "/") return !real.empty();
    return real.compare(0, root.size(), root) == 0 && (real.size() == root.size() || real[root.size()] == '/');
}

// An item as the caller's failures name it: the local path and the remote directory as the
// caller wrote them, followed by the names below them (GBK).
struct Shown {
    std::string local;
    CString remoteDir;
};

// Notes the item's failure for the caller; returns the code.
int Failed(PutContext& ctx, int code, const Shown& shown, const std::string& reply = std::string())
{
    if (ctx.failures) {
        PutFailure f;
        f.code = code;
        f.localPath = shown.local.c_str();
        f.remoteDir = shown.remoteDir;
        f.reply = FromWire(reply);
        ctx.failures->push_back(f);
    }
    return code;
}

// An item inside a directory (named by shown), called name on the server.
Shown Inside(const Shown& directory, const std::string& directoryName, const std::string& name)
{
    Shown inside;
    inside.local = directory.local + "/" + FromWire(name).str();
    CString& remote = inside.remoteDir;
    remote = directory.remoteDir;
    if (remote.IsEmpty() || remote[remote.GetLength() - 1] != '/') remote += "/";
    remote += FromWire(directoryName);
    return inside;
}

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
    // Nothing more of the file goes while the user is asked whether to stop.
    WaitWhileHeld(*src->conn);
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
    src->conn->impl->lastReply.clear();
}

struct TailSink {
    std::string bytes;
    size_t wanted;
    bool overflow;
};

size_t CollectTail(char* data, size_t size, size_t count, void* user)
{
    TailSink* sink = static_cast<TailSink*>(user);
    size_t n = size * count;
    if (sink->bytes.size() + n > sink->wanted) {
        // The remote file grew since it was listed.
        sink->overflow = true;
        return 0;
    }
    sink->bytes.append(data, n);
    return n;
}

void ResetTail(void* user)
{
    TailSink* sink = static_cast<TailSink*>(user);
    sink->bytes.clear();
    sink->overflow = false;
}

bool ReadLocal(int fd, int64_t offset, std::string& out)
{
    size_t done = 0;
    while (done < out.size()) {
        ssize_t got = pread(fd, &out[done], out.size() - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// True when the remote file's last bytes, up to kResumeCheckBytes ending at remoteSize, are
// the local file's bytes at the same offsets: the remote file is the local one's beginning.
// They are fetched by a retrieve from their offset to the file's end, which keeps the
// control connection (an aborted retrieve would cost a new login).
bool RemoteTailMatches(ConnectionInfo& conn, const std::vector<std::string>& dir, const std::string& name, int fd,
                       int64_t remoteSize)
{
    const int64_t n = std::min(remoteSize, kResumeCheckBytes);
    if (n <= 0) return true;
    const int64_t offset = remoteSize - n;
    std::string local(static_cast<size_t>(n), '\0');
    if (!ReadLocal(fd, offset, local)) return false;
    TailSink sink{std::string(), static_cast<size_t>(n), false};
    SetCommonOptions(conn);
    CURL* c = conn.impl->curl;
    curl_easy_setopt(c, CURLOPT_URL, RemoteUrl(conn, dir, &name).c_str());
    if (offset > 0) curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, CollectTail);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    CURLcode rc = Perform(conn, true, ResetTail, &sink);
    return rc == CURLE_OK && !sink.overflow && sink.bytes == local;
}

// Deletes a remote file; what the server answers changes nothing.
void DeleteRemoteFile(ConnectionInfo& conn, const std::vector<std::string>& dir, const std::string& name)
{
    std::vector<std::string> path = dir;
    path.push_back(name);
    std::vector<std::string> root;
    SetCommonOptions(conn);
    CURL* c = conn.impl->curl;
    curl_easy_setopt(c, CURLOPT_URL, RemoteUrl(conn, root, nullptr).c_str());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    struct curl_slist* commands = curl_slist_append(nullptr, ("DELE " + JoinRemotePath(path)).c_str());
    curl_easy_setopt(c, CURLOPT_QUOTE, commands);
    Perform(conn, false);
    curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(commands);
}

RemoteListings::Folder& FolderOf(PutContext& ctx, const std::vector<std::string>& dir)
{
    return ctx.listings.folders[JoinRemotePath(dir)];
}

// Notes what a put did to a remote file in a listed folder: sent whole (as new as the local
// file), or left in a state not known.
void NoteSent(PutContext& ctx, const std::vector<std::string>& dir, const std::string& name, int64_t size,
              int64_t mtime)
{
    RemoteListings::Folder& folder = FolderOf(ctx, dir);
    if (!folder.listed) return;
    ListEntry& e = folder.entries[name];
    e.name = name;
    e.type = '-';
    e.size = size;
    e.mtime = mtime;
    e.hasTime = true;
    e.exactTime = true;
}

// A failed store leaves the remote file in a state this run cannot know: a later put of
// it sends it whole.
void NoteUnknown(PutContext& ctx, const std::vector<std::string>& dir, const std::string& name)
{
    FolderOf(ctx, dir).entries.erase(name);
}

// A failed store that the server ended with a negative reply: the server refused the file.
bool RefusedByServer(CURLcode rc, const std::string& reply)
{
    switch (rc) {
    case CURLE_UPLOAD_FAILED:
    case CURLE_PARTIAL_FILE:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return ReplyCode(reply) >= 400;
    default:
        return false;
    }
}

std::string BaseName(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The remote file's size and time from the directory's listing, or by asking for the file
// when the directory cannot be listed. False when neither answered, so that whether the
// file exists is not known.
bool FindRemoteFile(PutContext& ctx, const std::vector<std::string>& dir, const std::string& name, bool& exists,
                    int64_t& size, int64_t& mtime, bool& hasTime)
{
    ConnectionInfo& conn = ctx.conn;
    exists = false;
    size = -1;
    hasTime = false;
    mtime = 0;
    RemoteListings::Folder& state = FolderOf(ctx, dir);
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
        if (it == state.entries.end()) return true;
        exists = true;
        size = it->second.size;
        if (it->second.exactTime) {
            mtime = it->second.mtime;
            hasTime = it->second.hasTime;
            needStat = false;
        }
    }
    if (!needStat) return true;
    // A LIST line gives the time to the minute at best: ask for the exact one.
    SetCommonOptions(conn);
    CURL* c = conn.impl->curl;
    curl_easy_setopt(c, CURLOPT_URL, RemoteUrl(conn, dir, &name).c_str());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    WaitWhileHeld(conn);
    if (PerformOnce(conn) != CURLE_OK) return state.listed;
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
    return true;
}

int PutFile(PutContext& ctx, const std::string& localPath, const std::vector<std::string>& dir,
            const std::string& name, const Shown& shown)
{
    ConnectionInfo& conn = ctx.conn;
    if (!IsValidRemoteName(name)) return Failed(ctx, kErrBadRemoteName, shown);
    // Non-blocking so that a FIFO cannot stall the open.
    int fd = open(localPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Failed(ctx, errno == ENOENT ? kErrLocalNotFound : kErrLocalOpen, shown);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Failed(ctx, kErrLocalNotRegular, shown);
    }
    if (ctx.dryRun) {
        close(fd);
        ctx.wouldSend = true;
        return kNoErr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int64_t localSize = static_cast<int64_t>(st.st_size);
    int64_t localTime = static_cast<int64_t>(st.st_mtime);

    int64_t start = 0;
    bool createsFile = false;  // known only when the remote file was looked up
    if (ctx.options.resume) {
        bool exists, hasTime;
        int64_t remoteSize, remoteTime;
        bool known = FindRemoteFile(ctx, dir, name, exists, remoteSize, remoteTime, hasTime);
        createsFile = known && !exists;
        if (exists && remoteSize >= 0) {
            bool older = !hasTime || remoteTime < localTime;
            if (!older && remoteSize == localSize) {
                close(fd);
                return kErrUpToDate;
            }
            // A shorter file that is not the local one's beginning is sent again whole, whatever
            // its time says.
            if (!older && remoteSize < localSize && RemoteTailMatches(conn, dir, name, fd, remoteSize))
                start = remoteSize;
        }
    }

    conn.bytesTransferred = 0;
    conn.startPoint = start;
    conn.expectedSize = localSize;
    SetRemoteName(conn, FromWire(name));
    if (conn.progress) conn.progress(&conn, kProgressStart);
    // A file that started and did not arrive whole says so.
    auto failed = [&](int code, const std::string& reply) {
        close(fd);
        conn.failureCode = code;
        if (conn.progress) conn.progress(&conn, kProgressFailed);
        return Failed(ctx, code, shown, reply);
    };
    if (conn.cancelRequested.load()) return failed(kErrAborted, std::string());
    if (lseek(fd, static_cast<off_t>(start), SEEK_SET) < 0) return failed(kErrLocalRead, std::string());

    ConnectionImpl& impl = *conn.impl;
    UploadSource src{&conn, fd, start, localSize - start, localSize - start, GetTickCount()};
    SetCommonOptions(conn);
    CURL* c = impl.curl;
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
    impl.replyWaitMs = std::max(conn.abortTimeout, 0) * 1000;
    impl.storing = true;
    CURLcode rc = Perform(conn, true, RewindSource, &src);
    impl.storing = false;
    int code = MapResult(conn, rc, kOpStore);
    if (code != kNoErr) {
        std::string reply = code == kErrAborted ? std::string() : impl.lastReply;
        if (code != kErrAborted && RefusedByServer(rc, reply)) {
            code = kErrStoreRefused;
            // What the refused store left of a file this put made is no file of the user's.
            if (createsFile) DeleteRemoteFile(conn, dir, name);
        }
        NoteUnknown(ctx, dir, name);
        return failed(code, ReplyCode(reply) >= 400 ? reply : std::string());
    }
    close(fd);
    NoteSent(ctx, dir, name, localSize, localTime);

    conn.bytesTransferred = localSize - start;
    if (conn.progress) {
        conn.progress(&conn, kProgressUpdate);
        conn.progress(&conn, kProgressEnd);
    }
    return kNoErr;
}

int PutItem(PutContext& ctx, const std::string& localPath, const std::vector<std::string>& dir, int depth,
            const std::string& remoteName, const Shown& shown);

// True when anything among the folder's entries would go: a dry run over them.
bool AnyWouldGo(PutContext& ctx, const std::string& localPath, const std::vector<std::string>& sub,
                const std::vector<std::string>& names, int depth, const Shown& shown, const std::string& name)
{
    PutContext probe{ctx.conn, ctx.options, ctx.listings, nullptr, ctx.root, ctx.walking, true, false};
    for (const std::string& n : names) {
        PutItem(probe, localPath + "/" + n, sub, depth + 1, n, Inside(shown, name, n));
        if (probe.wouldSend) return true;
    }
    return false;
}

// A folder is made on the server when it is empty or something in it goes: one whose
// entries are all refused leaves no empty folder behind.
int PutDirectory(PutContext& ctx, const std::string& localPath, const std::vector<std::string>& dir,
                 const std::string& name, int depth, const Shown& shown)
{
    if (!IsValidRemoteName(name) || name == "..") return Failed(ctx, kErrBadRemoteName, shown);
    DIR* d = opendir(localPath.c_str());
    if (!d) return Failed(ctx, kErrLocalDirRead, shown);
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    std::vector<std::string> sub = dir;
    sub.push_back(name);
    ctx.walking.push_back(RealPath(localPath));
    const bool makes = names.empty() || AnyWouldGo(ctx, localPath, sub, names, depth, shown, name);
    if (ctx.dryRun) {
        ctx.wouldSend = ctx.wouldSend || makes;
        ctx.walking.pop_back();
        return kNoErr;
    }
    int code = kNoErr;
    if (makes) code = ChangeDirLocked(ctx.conn, sub, true);
    if (code != kNoErr) {
        ctx.walking.pop_back();
        return Failed(ctx, code, shown);
    }
    // Without a folder on the server, each entry only meets the check that refuses it.
    int last = kNoErr;
    for (const std::string& n : names) {
        code = PutItem(ctx, localPath + "/" + n, sub, depth + 1, n, Inside(shown, name, n));
        if (code == kErrAborted) break;
        if (!PutSucceeded(code)) last = code;
    }
    ctx.walking.pop_back();
    return code == kErrAborted ? code : last;
}

// True when the folder (a real path) holds, or is, a folder being sent.
bool LinksBack(const PutContext& ctx, const std::string& real)
{
    for (const std::string& folder : ctx.walking)
        if (IsInside(real, folder)) return true;
    return false;
}

// name: the item's name on the server (UTF-8).
int PutItem(PutContext& ctx, const std::string& givenPath, const std::vector<std::string>& dir, int depth,
            const std::string& name, const Shown& shown)
{
    std::string localPath = givenPath;
    const std::string real = RealPath(givenPath);
    // Links that lead to one another without end are a loop, not a missing file.
    const int unresolved = real.empty() && errno == ELOOP ? kErrLinkLoop : kErrLocalNotFound;
    if (!ctx.root.empty()) {
        // What is checked is what is opened: the real path.
        if (real.empty()) return Failed(ctx, unresolved, shown);
        if (!IsInside(ctx.root, real)) return Failed(ctx, kErrOutsideFolder, shown);
        localPath = real;
    }
    struct stat st;
    if (lstat(givenPath.c_str(), &st) != 0)
        return Failed(ctx, errno == ENOENT ? kErrLocalNotFound : errno == ELOOP ? kErrLinkLoop : kErrLocalOpen, shown);
    if (S_ISLNK(st.st_mode)) {
        // Links are followed, once each: a link to a folder that holds it would loop.
        if (stat(givenPath.c_str(), &st) != 0) return Failed(ctx, unresolved, shown);
        if (S_ISDIR(st.st_mode) && !real.empty() && LinksBack(ctx, real)) return Failed(ctx, kErrLinkLoop, shown);
    }
    if (S_ISDIR(st.st_mode)) {
        if (!ctx.options.recursive || depth >= kMaxLocalDepth) return Failed(ctx, kErrLocalNotRegular, shown);
        return PutDirectory(ctx, localPath, dir, name, depth, shown);
    }
    return PutFile(ctx, localPath, dir, name, shown);
}

// PutFiles once the connection is checked; in a dry run, without it.
int PutPattern(PutContext& ctx, const CString& localPattern, const CString& remoteDir)
{
    const PutOptions& options = ctx.options;
    std::vector<std::string> dir;
    if (!SplitRemotePath(remoteDir, dir)) return kErrBadRemoteName;
    if (localPattern.IsEmpty()) return kErrLocalNotFound;
    // The local names cross onto the disk here.
    std::string pattern = zvpath::Resolve(localPattern.str());
    if (pattern.empty()) return kErrLocalNotFound;

    if (!options.confineTo.IsEmpty()) {
        const std::string root = zvpath::Resolve(options.confineTo.str());
        ctx.root = root.empty() ? std::string() : RealPath(root);
        if (ctx.root.empty()) return kErrLocalNotFound;
    }
    std::vector<std::string> items;
    size_t slash = pattern.rfind('/');
    std::string base = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    const bool expands = options.expandWildcards && HasWildcards(base);
    if (expands) {
        std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash));
        if (!ctx.root.empty()) {
            // A folder outside is not even listed.
            std::string real = RealPath(folder);
            if (real.empty()) return kErrLocalDirRead;
            if (!IsInside(ctx.root, real)) {
                int cut = std::max(localPattern.ReverseFind('/'), localPattern.ReverseFind('\\'));
                Shown shown{cut < 0 ? std::string(".") : localPattern.Left(cut).str(), remoteDir};
                return Failed(ctx, kErrOutsideFolder, shown);
            }
            folder = real;
        }
        // A link among the matches back to their folder is a loop too.
        ctx.walking.push_back(RealPath(folder));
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
    // Failures name the caller's path, or for a pattern its folder as the caller wrote it.
    Shown caller{localPattern.str(), remoteDir};
    if (expands) {
        int cut = std::max(localPattern.ReverseFind('/'), localPattern.ReverseFind('\\'));
        caller.local = cut < 0 ? std::string(".") : localPattern.Left(cut).str();
    }
    int last = kNoErr;
    for (const std::string& item : items) {
        Shown shown = caller;
        if (expands) shown.local = caller.local + "/" + FromWire(BaseName(item)).str();
        int code = PutItem(ctx, item, dir, 0, onlyName.empty() ? BaseName(item) : onlyName, shown);
        if (code == kErrAborted) return code;
        if (!PutSucceeded(code)) last = code;
        // A dry run asks only whether anything goes: the first item that would answers it.
        if (ctx.dryRun && ctx.wouldSend) break;
    }
    return last;
}

}  // namespace

int PutFiles(ConnectionInfo& conn, const CString& localPattern, const CString& remoteDir, const PutOptions& options,
             std::vector<PutFailure>* failures)
{
    std::lock_guard<std::mutex> lock(conn.impl->opMutex);
    conn.cancelRequested = 0;
    if (!conn.connected || !conn.impl->curl) return kErrNotConnected;
    RemoteListings ownListings;
    RemoteListings& listings = options.listings ? *options.listings : ownListings;
    PutContext ctx{conn, options, listings, failures, std::string(), {}, false, false};
    return PutPattern(ctx, localPattern, remoteDir);
}

bool PutWouldSend(ConnectionInfo& conn, const CString& localPattern, const PutOptions& options)
{
    RemoteListings none;
    PutContext ctx{conn, options, none, nullptr, std::string(), {}, true, false};
    PutPattern(ctx, localPattern, "/");
    return ctx.wouldSend;
}

}  // namespace ftp
