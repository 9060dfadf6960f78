// Inside the FTP client: the control connection over one libcurl handle, remote URLs and
// the mapping of libcurl's results to the client's codes. Not for use outside platform/ftp.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ftp/connection.h"
#include "platform/ftp/listing.h"

namespace ftp {

struct ConnectionImpl {
    std::mutex opMutex;  // one operation at a time on a connection
    mutable std::mutex nameMutex;
    CString remoteName;

    CURL* curl = nullptr;
    CURLM* multi = nullptr;  // drives curl and keeps its connection between requests
    // What the open connection logged in with.
    CString openedHost;
    CString openedUser;
    CString openedPass;
    unsigned openedPort = 0;

    // The control connection's socket while libcurl keeps it, else CURL_SOCKET_BAD.
    curl_socket_t controlFd = CURL_SOCKET_BAD;
    // The record's cancel flag, for the waits that only see this part.
    const std::atomic<int>* cancel = nullptr;

    CString currentDir;  // GBK
    bool activeFallback = false;  // the server refused passive mode once
    int mlsd = -1;                // -1 not tried, 0 refused, 1 works
    int callbackAbort = 0;        // why a callback ended the last transfer (a code), 0 none
    // The server has just told where to connect for data (227 or 229): libcurl makes that
    // connection at its next turn but asks for no wake-up, so the turn is taken at once.
    bool dataAddressGiven = false;

    // While a file is stored: the server's last reply line (UTF-8), also one read from the
    // control connection as it closes after a failed transfer, waiting up to replyWaitMs.
    bool storing = false;
    std::string lastReply;
    int replyWaitMs = 0;
};

// What an operation was doing when libcurl failed; picks the code for ambiguous results.
enum OpContext { kOpLogin, kOpChangeDir, kOpCreateDir, kOpList, kOpStat, kOpStore };

// A remote name must be non-empty, hold no '/' and no control characters.
bool IsValidRemoteName(const std::string& name);

// Remote names travel in UTF-8. The client's callers name remote paths in GBK, as the
// system does; the names cross here, once each way.

// Splits an absolute remote directory (GBK) into its components in UTF-8 ("" and "."
// dropped). Returns false when a component holds a control character.
bool SplitRemotePath(const CString& path, std::vector<std::string>& parts);

// Joins components into "/a/b" ("/" for none), in UTF-8.
std::string JoinRemotePath(const std::vector<std::string>& parts);

// A remote name or path as the client's callers see it (GBK).
CString FromWire(const std::string& utf8);

// ftp://host:port/ followed by the absolute path of the directory (components escaped,
// first CWD to "/") and a trailing "/", or by the escaped file name when one is given.
std::string RemoteUrl(const ConnectionInfo& conn, const std::vector<std::string>& dir, const std::string* file);

// Resets the handle and sets what every request needs: login, time-outs, data port mode,
// and the socket close that keeps a failed store's late reply.
void SetCommonOptions(ConnectionInfo& conn);

// Runs the prepared request once, on a new control connection when the server has closed
// the one kept (an idle session it timed out). The cancel flag ends it within a poll's
// time (callbackAbort kErrAborted, result CURLE_ABORTED_BY_CALLBACK); a flag set before
// it starts ends it at once.
CURLcode PerformOnce(ConnectionInfo& conn);

// Performs the prepared request. When the session ends under it before any of its data
// went (the control connection cannot be made, is reset while it logs in, or the server
// closes it, saying 421 or nothing), it is dialled again like OpenHost dials, in the same
// data port mode. A data connection the server refuses in passive mode is tried once more
// in active mode (and active mode kept) when the record allows it. Before a retry, rewind
// (when given) restores the request's source or sink. It starts once the hold flag is clear
// (the login of OpenHost does not wait for it).
CURLcode Perform(ConnectionInfo& conn, bool usesDataConnection, void (*rewind)(void*) = nullptr, void* rewindArg = nullptr);

// Returns once the hold flag is clear or the cancel flag is set.
void WaitWhileHeld(const ConnectionInfo& conn);

// Waits the record's redial delay; false, at once, when the cancel flag is set meanwhile.
bool WaitBeforeRedial(const ConnectionInfo& conn);

// The client's code for a libcurl result.
int MapResult(ConnectionInfo& conn, CURLcode rc, OpContext context);

// Keeps the server's reply lines of the prepared request in lastReply.
void KeepReplies(ConnectionInfo& conn);
// The reply's code (100 to 599) at the start of a reply line, else 0.
int ReplyCode(const std::string& line);

void SetRemoteName(ConnectionInfo& conn, const CString& name);

// The operations below expect the caller to hold the connection's operation lock.

// ChangeDirOrCreate, with the path's components in UTF-8.
int ChangeDirLocked(ConnectionInfo& conn, const std::vector<std::string>& parts, bool create);

// Lists one remote directory (MLSD where the server has it, LIST otherwise).
int ListDirLocked(ConnectionInfo& conn, const std::vector<std::string>& dir, std::vector<ListEntry>& entries);

}  // namespace ftp
