// The FTP connection record: login, proxy, progress and cancel, transfer counters, and the
// operations that open and close the control connection.
//
// One thread at a time does FTP work on a record (the operations serialise on it); any
// thread may set the cancel flag and read the transfer counters and the remote name.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ftp/library.h"
#include "platform/mfc/CString.h"

namespace ftp {

struct ConnectionInfo;

// Progress modes handed to the progress callback.
// kProgressFailed: a file that started ended without arriving whole (a failure or a
// cancel); the counters tell how far it got.
enum ProgressMode { kProgressStart = 1, kProgressUpdate = 2, kProgressEnd = 3, kProgressFailed = 4 };

// Called on the thread doing the transfer; its result is ignored.
typedef int (*ProgressProc)(ConnectionInfo* conn, int mode);

// How data connections are made.
enum DataPortMode {
    kPassiveThenActive = 0,  // passive, falling back to active when the server refuses it
    kPassiveOnly = 1,
    kActiveOnly = 2,
};

struct ConnectionImpl;

struct ConnectionInfo {
    ConnectionInfo();
    ~ConnectionInfo();
    ConnectionInfo(const ConnectionInfo&) = delete;
    ConnectionInfo& operator=(const ConnectionInfo&) = delete;

    // Login.
    CString host;
    CString user;
    CString pass;
    unsigned port = 21;

    // Proxy (firewall). Only type 0, no proxy, is supported; another type fails the open.
    int proxyType = 0;
    CString proxyHost;
    CString proxyUser;
    CString proxyPass;
    unsigned proxyPort = 21;

    // Progress: called with kProgressStart when a file starts, kProgressUpdate at most once
    // a second and when all its bytes went, kProgressEnd once the server accepted it.
    ProgressProc progress = nullptr;
    void* userData = nullptr;

    // Set by any thread to end the current step within a poll's time; cleared when an
    // operation (change directory, walk, put) starts. An open leaves it as it is.
    std::atomic<int> cancelRequested{0};
    // Set by any thread while it asks the user whether to stop: no request of an operation
    // goes (an open's login does) and no byte of a file is sent until it is cleared or the
    // cancel flag is set. No operation clears it.
    std::atomic<int> holdRequested{0};
    // 1 once OpenHost logged in, 0 after CloseHost.
    int connected = 0;

    // The current file: bytes sent in this transfer, the offset it started at (non-zero when
    // a shorter remote file is completed), and the whole size (-1 when not known).
    std::atomic<int64_t> bytesTransferred{0};
    std::atomic<int64_t> startPoint{0};
    std::atomic<int64_t> expectedSize{-1};
    // Why the current file failed (a code), set before kProgressFailed is reported.
    std::atomic<int> failureCode{0};
    // The remote name of the current file (GBK), safe to read from any thread.
    CString RemoteName() const;

    // Dialling and time-outs (seconds unless named otherwise).
    int maxDials = 3;
    int redialDelayMs = 20000;
    int xferTimeout = 600;
    int connTimeout = 30;
    int ctrlTimeout = 135;
    int abortTimeout = 10;
    int dataPortMode = kPassiveThenActive;
    size_t bufSize = 32768;

    LibraryInfo* lib = nullptr;
    std::unique_ptr<ConnectionImpl> impl;
};

// Sets the record's defaults (user "anonymous", the library's port, 3 dials 20 s apart,
// time-outs of 600, 30, 135 and 10 s, passive falling back to active, no proxy) with the
// given transfer buffer size. Returns 0, or kErrBadParameter for a library not set up.
int InitConnection(LibraryInfo& lib, ConnectionInfo& conn, size_t bufSize);

// Connects to host:port and logs in with user and pass, dialling up to maxDials times
// redialDelayMs apart when the host cannot be reached. Returns 0 with the connected flag
// set, or a negative code (a refused login is not dialled again). The cancel flag ends
// every wait of it within a poll's time (kErrAborted); it is not cleared here, so a caller
// that clears it before handing the open to another thread loses no cancel given meanwhile.
int OpenHost(ConnectionInfo& conn);

// Says goodbye ("QUIT") when connected, waiting at most a second for the answer, and
// releases the connection; also releases what a failed OpenHost left. Returns 0.
int CloseHost(ConnectionInfo& conn);

// True when the server has ended the open connection's session (it said goodbye or closed
// it, as after its idle time-out): the next request would dial again. Waits for nothing:
// false while another thread uses the connection.
bool ClosedByServer(ConnectionInfo& conn);

// Closes whatever sockets remain.
void ShutdownHost(ConnectionInfo& conn);

// True when the open connection was made with other host, port, user or password than
// the record now holds.
bool LoginChanged(const ConnectionInfo& conn);

}  // namespace ftp
