#include "platform/ftp/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/ftp/control.h"
#include "platform/ftp/errors.h"
#include "platform/text/codepage.h"

namespace ftp {
namespace {

const int kPollMs = 5;
// Waits that the cancel flag ends look at it this often.
const int kCancelSliceMs = 50;
// How long a closing connection waits for the answer to its QUIT.
const int kGoodbyeWaitMs = 1000;

unsigned EffectivePort(const ConnectionInfo& conn)
{
    if (conn.port != 0) return conn.port;
    return conn.lib ? conn.lib->defaultPort : 21;
}

// Host names and address literals only: anything that could change what the URL means
// (user info, path, query, blanks, control bytes) is refused.
bool IsValidHost(const CString& host)
{
    if (host.IsEmpty() || host.GetLength() > 255) return false;
    for (int i = 0; i < host.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(host[i]);
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

std::string UrlHost(const CString& host)
{
    std::string h = host.str();
    if (h.find(':') != std::string::npos && h.front() != '[') return "[" + h + "]";
    return h;
}

// A connection that failed to connect was the data connection when the server had just
// told where to make it (227 to PASV, 229 to EPSV); otherwise it was the control connection,
// made again because the server went away.
bool DataConnectFailed(ConnectionInfo& conn, CURLcode rc)
{
    if (rc != CURLE_COULDNT_CONNECT) return false;
    long reply = 0;
    curl_easy_getinfo(conn.impl->curl, CURLINFO_RESPONSE_CODE, &reply);
    return reply == 227 || reply == 229;
}

bool IsPassiveRefusal(ConnectionInfo& conn, CURLcode rc)
{
    switch (rc) {
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
        return true;
    default:
        return DataConnectFailed(conn, rc);
    }
}

bool IsServerUnreachable(ConnectionInfo& conn, CURLcode rc)
{
    return rc == CURLE_COULDNT_RESOLVE_HOST || (rc == CURLE_COULDNT_CONNECT && !DataConnectFailed(conn, rc));
}

const size_t kMaxReplyBytes = 8192;
const size_t kMaxReplyLine = 512;

unsigned PortOf(const sockaddr* address)
{
    if (address->sa_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    if (address->sa_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    return 0;
}

bool IsControlSocket(const ConnectionImpl& impl, curl_socket_t fd)
{
    if (fd == impl.controlFd) return true;
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return false;
    return PortOf(reinterpret_cast<const sockaddr*>(&peer)) == impl.openedPort;
}

bool Cancelled(const ConnectionImpl& impl) { return impl.cancel && impl.cancel->load() != 0; }

// Notes the control connection's socket as libcurl makes it (data connections go to other
// ports).
curl_socket_t OpenSocket(void* user, curlsocktype, struct curl_sockaddr* address)
{
    ConnectionImpl& impl = *static_cast<ConnectionImpl*>(user);
    curl_socket_t fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd >= 0 && PortOf(&address->addr) == impl.openedPort) impl.controlFd = fd;
    return fd < 0 ? CURL_SOCKET_BAD : fd;
}

// A kept control connection has nothing to say between requests: anything to read now is
// the server's goodbye (421 after its idle time-out) or its close.
bool ControlClosedByServer(const ConnectionImpl& impl)
{
    if (impl.controlFd == CURL_SOCKET_BAD) return false;
    struct pollfd p = {impl.controlFd, POLLIN | POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0;
}

// Ends the kept control connection for libcurl's clean-up, which would otherwise say QUIT
// and wait for the answer as long as for any reply: a server that no longer answers would
// hold the caller for minutes. With sayGoodbye, QUIT is sent here and its answer awaited
// briefly.
void EndControlConnection(ConnectionImpl& impl, bool sayGoodbye)
{
    if (impl.controlFd == CURL_SOCKET_BAD) return;
    if (sayGoodbye && send(impl.controlFd, "QUIT\r\n", 6, MSG_NOSIGNAL | MSG_DONTWAIT) == 6) {
        struct pollfd p = {impl.controlFd, POLLIN, 0};
        poll(&p, 1, kGoodbyeWaitMs);
    }
    shutdown(impl.controlFd, SHUT_RDWR);
}

// Lets go of the kept connections; the next request dials anew.
void DropConnections(ConnectionImpl& impl)
{
    EndControlConnection(impl, false);
    if (impl.multi) curl_multi_cleanup(impl.multi);
    impl.multi = curl_multi_init();
    impl.controlFd = CURL_SOCKET_BAD;
}

// Keeps a line that ends a reply ("451 text", not "451-text"), bounded and without control
// characters: it comes from the server and goes into logs.
void KeepIfFinal(ConnectionImpl& impl, std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!ReplyCode(line) || (line.size() > 3 && line[3] != ' ')) return;
    if (line.size() > kMaxReplyLine) line.resize(kMaxReplyLine);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    impl.lastReply = line;
}

// A server may answer a store it cannot finish by closing the data connection and then
// replying on the control connection; libcurl fails on the data connection and closes the
// control one without reading that reply. It is read here, before the close.
int CloseSocket(void* user, curl_socket_t fd)
{
    ConnectionImpl& impl = *static_cast<ConnectionImpl*>(user);
    const bool control = IsControlSocket(impl, fd);
    if (impl.storing && impl.callbackAbort == 0 && control) {
        std::string text;
        struct pollfd p = {fd, POLLIN, 0};
        int waited = 0;
        while (text.size() < kMaxReplyBytes && !Cancelled(impl)) {
            const bool wholeLines = !text.empty() && text.back() == '\n';
            const int slice = wholeLines ? 0 : std::min(kCancelSliceMs, impl.replyWaitMs - waited);
            int ready = slice < 0 ? 0 : poll(&p, 1, slice);
            if (ready < 0) break;
            if (ready == 0) {
                waited += slice;
                if (wholeLines || waited >= impl.replyWaitMs) break;
                continue;
            }
            char buf[1024];
            ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            KeepIfFinal(impl, text.substr(start, end - start));
    }
    if (fd == impl.controlFd) impl.controlFd = CURL_SOCKET_BAD;
    return close(fd);
}

size_t KeepReplyLine(char* data, size_t size, size_t count, void* user)
{
    ConnectionImpl& impl = *static_cast<ConnectionImpl*>(user);
    const size_t n = size * count;
    if (n >= 4 && (std::memcmp(data, "227 ", 4) == 0 || std::memcmp(data, "229 ", 4) == 0))
        impl.dataAddressGiven = true;
    KeepIfFinal(impl, std::string(data, n));
    return n;
}

void ReleaseHandle(ConnectionInfo& conn)
{
    ConnectionImpl& impl = *conn.impl;
    // The connection lives in the multi handle's cache.
    EndControlConnection(impl, true);
    if (impl.multi) {
        curl_multi_cleanup(impl.multi);
        impl.multi = nullptr;
    }
    if (impl.curl) {
        curl_easy_cleanup(impl.curl);
        impl.curl = nullptr;
    }
    impl.controlFd = CURL_SOCKET_BAD;
    conn.connected = 0;
    conn.impl->currentDir.Empty();
}

}  // namespace

ConnectionInfo::ConnectionInfo() : impl(new ConnectionImpl) { impl->cancel = &cancelRequested; }

ConnectionInfo::~ConnectionInfo()
{
    if (impl) ReleaseHandle(*this);
}

CString ConnectionInfo::RemoteName() const
{
    std::lock_guard<std::mutex> lock(impl->nameMutex);
    return impl->remoteName;
}

void SetRemoteName(ConnectionInfo& conn, const CString& name)
{
    std::lock_guard<std::mutex> lock(conn.impl->nameMutex);
    conn.impl->remoteName = name;
}

int InitConnection(LibraryInfo& lib, ConnectionInfo& conn, size_t bufSize)
{
    if (!lib.initialized) return kErrBadParameter;
    conn.lib = &lib;
    conn.host.Empty();
    conn.user = "anonymous";
    conn.pass.Empty();
    conn.port = lib.defaultPort;
    conn.proxyType = 0;
    conn.proxyHost.Empty();
    conn.proxyUser.Empty();
    conn.proxyPass.Empty();
    conn.proxyPort = lib.defaultPort;
    conn.progress = nullptr;
    conn.userData = nullptr;
    conn.cancelRequested = 0;
    conn.connected = 0;
    conn.bytesTransferred = 0;
    conn.startPoint = 0;
    conn.expectedSize = -1;
    conn.failureCode = 0;
    conn.maxDials = 3;
    conn.redialDelayMs = 20000;
    conn.xferTimeout = 600;
    conn.connTimeout = 30;
    conn.ctrlTimeout = 135;
    conn.abortTimeout = 10;
    conn.dataPortMode = kPassiveThenActive;
    conn.bufSize = bufSize;
    return kNoErr;
}

bool IsValidRemoteName(const std::string& name)
{
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/') return false;
    }
    return true;
}

bool SplitRemotePath(const CString& gbk, std::vector<std::string>& parts)
{
    const std::string path = text::GbkToUtf8(gbk.str());
    parts.clear();
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (!part.empty() && part != ".") {
            if (!IsValidRemoteName(part)) return false;
            parts.push_back(part);
        }
        i = j + 1;
    }
    return true;
}

std::string JoinRemotePath(const std::vector<std::string>& parts)
{
    if (parts.empty()) return "/";
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out;
}

CString FromWire(const std::string& utf8) { return CString(text::Utf8ToGbk(utf8)); }

std::string RemoteUrl(const ConnectionInfo& conn, const std::vector<std::string>& dir, const std::string* file)
{
    const ConnectionImpl& impl = *conn.impl;
    std::string url = "ftp://" + UrlHost(impl.openedHost) + ":" + std::to_string(impl.openedPort) + "/%2F";
    CURL* c = impl.curl;
    auto escape = [c](const std::string& s) {
        char* e = curl_easy_escape(c, s.data(), static_cast<int>(s.size()));
        std::string r = e ? e : "";
        curl_free(e);
        return r;
    };
    for (size_t i = 0; i < dir.size(); ++i) {
        if (i > 0) url += "/";
        url += escape(dir[i]);
    }
    if (file) {
        if (!dir.empty()) url += "/";
        url += escape(*file);
    } else if (!dir.empty()) {
        url += "/";
    }
    return url;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void SetCommonOptions(ConnectionInfo& conn)
{
    ConnectionImpl& impl = *conn.impl;
    CURL* c = impl.curl;
    curl_easy_reset(c);  // keeps the live connection
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // The login travels in UTF-8 like every other name.
    curl_easy_setopt(c, CURLOPT_USERNAME, text::GbkToUtf8(impl.openedUser.str()).c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, text::GbkToUtf8(impl.openedPass.str()).c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(conn.connTimeout));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(conn.ctrlTimeout));
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(conn.connTimeout) * 1000L);
    // A transfer that moves nothing for the transfer time-out is given up.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(conn.xferTimeout));
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
    // A connection keeps the close function of the request that made it: every request sets it.
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, &impl);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &impl);
    // Every request keeps its last reply: a 421 says the server closed the session.
    KeepReplies(conn);
    if (getenv("ZV_DEBUG_CURL")) curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // header lines of size and time queries
    if (conn.dataPortMode == kActiveOnly || (conn.dataPortMode == kPassiveThenActive && impl.activeFallback)) {
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    }
    impl.callbackAbort = 0;
}

void WaitWhileHeld(const ConnectionInfo& conn)
{
    while (conn.holdRequested.load() && !conn.cancelRequested.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
}

CURLcode PerformOnce(ConnectionInfo& conn)
{
    ConnectionImpl& impl = *conn.impl;
    impl.lastReply.clear();
    if (conn.cancelRequested.load()) {
        impl.callbackAbort = kErrAborted;
        return CURLE_ABORTED_BY_CALLBACK;
    }
    // A session the server closed is never used again.
    if (ControlClosedByServer(impl)) DropConnections(impl);
    if (!impl.multi || curl_multi_add_handle(impl.multi, impl.curl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode rc = CURLE_OK;
    int running = 1;
    impl.dataAddressGiven = false;
    while (running) {
        if (curl_multi_perform(impl.multi, &running) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
        if (running && conn.cancelRequested.load()) {
            // Taken out half-way, the request's connection is closed.
            impl.callbackAbort = kErrAborted;
            curl_multi_remove_handle(impl.multi, impl.curl);
            return CURLE_ABORTED_BY_CALLBACK;
        }
        if (running && impl.dataAddressGiven) {
            impl.dataAddressGiven = false;
            continue;
        }
        // libcurl can leave an FTP data connection waiting for the next wake-up without
        // asking for one; a short poll keeps small files from stalling up to a second.
        if (running) curl_multi_poll(impl.multi, nullptr, 0, kPollMs, nullptr);
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl.multi, &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == impl.curl) rc = msg->data.result;
    }
    curl_multi_remove_handle(impl.multi, impl.curl);
    return rc;
}

namespace {

// The session ended under the request before any of its data went: the control connection
// could not be made, was reset while it logged in, or the server closed it (saying 421, or
// nothing). Dialling again repeats nothing.
bool SessionLost(ConnectionInfo& conn, CURLcode rc)
{
    if (IsServerUnreachable(conn, rc)) return true;
    curl_off_t sent = 0;
    curl_easy_getinfo(conn.impl->curl, CURLINFO_SIZE_UPLOAD_T, &sent);
    if (sent > 0) return false;
    switch (rc) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return true;
    default:
        return ReplyCode(conn.impl->lastReply) == 421;
    }
}

}  // namespace

bool WaitBeforeRedial(const ConnectionInfo& conn)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(conn.redialDelayMs, 0));
    for (;;) {
        if (conn.cancelRequested.load()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - now, std::chrono::milliseconds(kCancelSliceMs)));
    }
}

CURLcode Perform(ConnectionInfo& conn, bool usesDataConnection, void (*rewind)(void*), void* rewindArg)
{
    ConnectionImpl& impl = *conn.impl;
    WaitWhileHeld(conn);
    CURLcode rc = PerformOnce(conn);
    for (int dial = 1; dial < conn.maxDials && rc != CURLE_OK && impl.callbackAbort == 0 && SessionLost(conn, rc);
         ++dial) {
        if (!WaitBeforeRedial(conn)) {
            impl.callbackAbort = kErrAborted;
            return CURLE_ABORTED_BY_CALLBACK;
        }
        if (rewind) rewind(rewindArg);
        impl.callbackAbort = 0;
        rc = PerformOnce(conn);
    }
    if (usesDataConnection && conn.dataPortMode == kPassiveThenActive && !impl.activeFallback &&
        IsPassiveRefusal(conn, rc)) {
        impl.activeFallback = true;
        curl_easy_setopt(impl.curl, CURLOPT_FTPPORT, "-");
        if (rewind) rewind(rewindArg);
        impl.callbackAbort = 0;
        rc = PerformOnce(conn);
    }
    return rc;
}

int MapResult(ConnectionInfo& conn, CURLcode rc, OpContext context)
{
    switch (rc) {
    case CURLE_OK:
        return kNoErr;
    case CURLE_COULDNT_RESOLVE_HOST:
        return kErrHostUnknown;
    case CURLE_COULDNT_CONNECT:
        return context != kOpLogin && DataConnectFailed(conn, rc) ? kErrDataConnection : kErrConnectFailed;
    case CURLE_LOGIN_DENIED:
        return kErrLoginRefused;
    case CURLE_OPERATION_TIMEDOUT:
        return kErrTimedOut;
    case CURLE_REMOTE_ACCESS_DENIED:
        switch (context) {
        case kOpCreateDir: return kErrCreateDir;
        case kOpList: return kErrListFailed;
        case kOpLogin: return kErrLoginRefused;
        default: return kErrChangeDir;
        }
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return context == kOpList ? kErrListFailed : kErrChangeDir;
    case CURLE_UPLOAD_FAILED:
        return kErrStoreRefused;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return kErrConnectionClosed;
    case CURLE_PARTIAL_FILE:
        return kErrTransferFailed;
    case CURLE_REMOTE_DISK_FULL:
        return kErrStoreRefused;
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
        return kErrDataConnection;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
        if (conn.impl->callbackAbort) return conn.impl->callbackAbort;
        return rc == CURLE_ABORTED_BY_CALLBACK ? kErrAborted : (rc == CURLE_READ_ERROR ? kErrLocalRead : kErrTransferFailed);
    case CURLE_URL_MALFORMAT:
        return kErrBadRemoteName;
    case CURLE_OUT_OF_MEMORY:
        return kErrOutOfMemory;
    default:
        return context == kOpStore ? kErrTransferFailed : kErrProtocol;
    }
}

void KeepReplies(ConnectionInfo& conn)
{
    curl_easy_setopt(conn.impl->curl, CURLOPT_HEADERFUNCTION, KeepReplyLine);
    curl_easy_setopt(conn.impl->curl, CURLOPT_HEADERDATA, conn.impl.get());
}

int ReplyCode(const std::string& line)
{
    if (line.size() < 3 || line[0] < '1' || line[0] > '5') return 0;
    for (int i = 1; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9') return 0;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

int OpenHost(ConnectionInfo& conn)
{
    ConnectionImpl& impl = *conn.impl;
    std::lock_guard<std::mutex> lock(impl.opMutex);
    if (conn.proxyType != 0) return kErrProxyUnsupported;
    if (!IsValidHost(conn.host)) return kErrBadHostName;
    unsigned port = EffectivePort(conn);
    if (port == 0 || port > 65535) return kErrBadParameter;

    ReleaseHandle(conn);
    impl.curl = curl_easy_init();
    impl.multi = curl_multi_init();
    if (!impl.curl || !impl.multi) return kErrOutOfMemory;
    impl.openedHost = conn.host;
    impl.openedUser = conn.user;
    impl.openedPass = conn.pass;
    impl.openedPort = port;
    impl.activeFallback = false;
    impl.mlsd = -1;

    int dials = conn.maxDials > 0 ? conn.maxDials : 1;
    int code = kErrConnectFailed;
    for (int dial = 0; dial < dials; ++dial) {
        SetCommonOptions(conn);
        std::vector<std::string> root;
        curl_easy_setopt(impl.curl, CURLOPT_URL, RemoteUrl(conn, root, nullptr).c_str());
        curl_easy_setopt(impl.curl, CURLOPT_NOBODY, 1L);
        CURLcode rc = PerformOnce(conn);
        if (rc == CURLE_OK) {
            conn.connected = 1;
            impl.currentDir = "/";
            return kNoErr;
        }
        code = MapResult(conn, rc, kOpLogin);
        bool unreachable = code == kErrConnectFailed || code == kErrTimedOut || code == kErrConnectionClosed;
        if (!unreachable || dial + 1 >= dials) break;
        if (!WaitBeforeRedial(conn)) return kErrAborted;
    }
    return code;
}

int CloseHost(ConnectionInfo& conn)
{
    std::lock_guard<std::mutex> lock(conn.impl->opMutex);
    ReleaseHandle(conn);
    return kNoErr;
}

bool ClosedByServer(ConnectionInfo& conn)
{
    std::unique_lock<std::mutex> lock(conn.impl->opMutex, std::try_to_lock);
    return lock.owns_lock() && conn.connected && ControlClosedByServer(*conn.impl);
}

void ShutdownHost(ConnectionInfo& conn)
{
    std::lock_guard<std::mutex> lock(conn.impl->opMutex);
    ReleaseHandle(conn);
}

bool LoginChanged(const ConnectionInfo& conn)
{
    const ConnectionImpl& impl = *conn.impl;
    return impl.openedHost != conn.host || impl.openedUser != conn.user || impl.openedPass != conn.pass ||
           impl.openedPort != EffectivePort(conn);
}

}  // namespace ftp
