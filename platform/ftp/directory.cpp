#include "platform/ftp/directory.h"

#include "platform/ftp/control.h"
#include "platform/ftp/errors.h"

namespace ftp {

// Locked by the caller.
int ChangeDirLocked(ConnectionInfo& conn, const std::vector<std::string>& parts, bool create)
{
    ConnectionImpl& impl = *conn.impl;
    if (!conn.connected || !impl.curl) return kErrNotConnected;
    SetCommonOptions(conn);
    curl_easy_setopt(impl.curl, CURLOPT_URL, RemoteUrl(conn, parts, nullptr).c_str());
    curl_easy_setopt(impl.curl, CURLOPT_NOBODY, 1L);
    if (create) {
        curl_easy_setopt(impl.curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
    }
    CURLcode rc = Perform(conn, false);
    int code = MapResult(conn, rc, create ? kOpCreateDir : kOpChangeDir);
    if (code == kNoErr) impl.currentDir = FromWire(JoinRemotePath(parts));
    return code;
}

int ChangeDirOrCreate(ConnectionInfo& conn, const CString& path, bool create)
{
    std::lock_guard<std::mutex> lock(conn.impl->opMutex);
    conn.cancelRequested = 0;
    if (!conn.connected || !conn.impl->curl) return kErrNotConnected;
    std::vector<std::string> parts;
    if (!SplitRemotePath(path, parts)) return kErrBadRemoteName;
    return ChangeDirLocked(conn, parts, create);
}

CString CurrentDir(const ConnectionInfo& conn)
{
    std::lock_guard<std::mutex> lock(conn.impl->opMutex);
    return conn.impl->currentDir;
}

}  // namespace ftp

namespace ftp {
namespace {

const size_t kMaxListingBytes = 16u << 20;

struct ListingSink {
    std::string text;
    bool tooLarge = false;
};

size_t CollectListing(char* data, size_t size, size_t count, void* user)
{
    ListingSink* sink = static_cast<ListingSink*>(user);
    size_t n = size * count;
    if (sink->text.size() + n > kMaxListingBytes) {
        sink->tooLarge = true;
        return 0;
    }
    sink->text.append(data, n);
    return n;
}

void ResetListing(void* user)
{
    ListingSink* sink = static_cast<ListingSink*>(user);
    sink->text.clear();
    sink->tooLarge = false;
}

CURLcode FetchListing(ConnectionInfo& conn, const std::vector<std::string>& dir, const char* command,
                      ListingSink& sink)
{
    ConnectionImpl& impl = *conn.impl;
    SetCommonOptions(conn);
    curl_easy_setopt(impl.curl, CURLOPT_URL, RemoteUrl(conn, dir, nullptr).c_str());
    if (command) curl_easy_setopt(impl.curl, CURLOPT_CUSTOMREQUEST, command);
    curl_easy_setopt(impl.curl, CURLOPT_WRITEFUNCTION, CollectListing);
    curl_easy_setopt(impl.curl, CURLOPT_WRITEDATA, &sink);
    sink.text.clear();
    sink.tooLarge = false;
    return Perform(conn, true, ResetListing, &sink);
}

}  // namespace

int ListDirLocked(ConnectionInfo& conn, const std::vector<std::string>& dir, std::vector<ListEntry>& entries)
{
    ConnectionImpl& impl = *conn.impl;
    entries.clear();
    if (!conn.connected || !impl.curl) return kErrNotConnected;
    ListingSink sink;
    bool mlsd = false;
    CURLcode rc = CURLE_OK;
    if (impl.mlsd != 0) {
        rc = FetchListing(conn, dir, "MLSD", sink);
        if (rc == CURLE_OK) {
            impl.mlsd = 1;
            mlsd = true;
        } else if (sink.tooLarge) {
            return kErrListTooLarge;
        }
    }
    if (!mlsd) {
        rc = FetchListing(conn, dir, nullptr, sink);
        if (sink.tooLarge) return kErrListTooLarge;
        if (rc != CURLE_OK) return MapResult(conn, rc, kOpList);
        // The directory lists, so the earlier failure was the command itself.
        if (impl.mlsd < 0) impl.mlsd = 0;
    }
    ParseListing(sink.text, mlsd, time(nullptr), entries);
    return kNoErr;
}

}  // namespace ftp
