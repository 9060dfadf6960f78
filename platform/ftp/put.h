// Sending local files to a remote directory in image (binary) mode.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ftp/connection.h"
#include "platform/ftp/listing.h"

namespace ftp {

// What one run of puts knows of the remote folders it sends to: each is listed once, and
// the files the run sent are known without listing again. Empty for a new run.
struct RemoteListings {
    struct Folder {
        bool listed = false;
        std::map<std::string, ListEntry> entries;  // by name (UTF-8)
    };
    std::map<std::string, Folder> folders;  // by absolute remote path (UTF-8)
};

struct PutOptions {
    bool recursive = true;         // directories are sent with everything below them
    bool expandWildcards = true;   // '*' and '?' in the last component of the local path
    bool resume = true;            // the resume rules below apply
    // The name the one file or directory sent gets on the server, in place of its local
    // name; empty keeps the local name. Not used when a pattern expands.
    CString remoteName;
    // When not empty, a local folder (the system's path): only what lies inside it, with
    // links, "..", and letter case resolved, is sent; anything else fails with
    // kErrOutsideFolder, and folders outside it are not read.
    CString confineTo;
    // The run's remote listings, kept by the caller across puts; null lists anew per put.
    RemoteListings* listings = nullptr;
};

// How much of a shorter remote file's end is compared with the local file before the
// file is completed.
const int64_t kResumeCheckBytes = 64 * 1024;

// A file or directory that was not sent whole.
struct PutFailure {
    int code = 0;
    // The local path and the remote directory as the caller named them, followed by the
    // names below them (GBK).
    CString localPath;
    CString remoteDir;
    // The server's reply that ended the file ("451 ..."), empty when there was none.
    CString reply;
};

// Sends the local file, directory or pattern into the absolute remote directory, keeping
// the local names; directories below it are created remotely. The local path is the
// system's (GBK, found on the disk through the path resolver); the remote directory and
// names are GBK too and travel in UTF-8. A pattern's expansion and the files below a
// directory keep their disk names, which are UTF-8 already.
//
// With resume on, a remote file that is not older than the local one is left alone when its
// size is equal (its bytes are not read: that would cost a retrieve for every unchanged
// file). A shorter one is completed from its end when its last bytes (up to
// kResumeCheckBytes) equal the local file's bytes at the same offsets; when they differ,
// or cannot be read, the whole file is sent. Any other remote file is replaced.
//
// The cancel flag is cleared when the put starts; once set, it ends the current file (or
// the step in progress) with kErrAborted and nothing more is sent.
//
// A file the server refuses (a negative reply to the store or at its end) fails with
// kErrStoreRefused; when the file did not exist on the server before (known with resume
// on), what the refused store left there is deleted.
//
// Returns 0, kErrAborted, or the last error met (other files are still tried); the outcomes
// kErrUpToDate, kErrNothingMatched and kErrNothingToDo count as success. Each file or
// directory that could not be sent goes into failures, when given.
//
// Links are followed: to a file, and to a folder unless that folder is, or holds, one of
// the folders being sent, which would send without end; such a link, and links that lead
// to one another without end, fail with kErrLinkLoop. A folder is made on the server when
// it is empty or something in it is sent.
int PutFiles(ConnectionInfo& conn, const CString& localPattern, const CString& remoteDir, const PutOptions& options,
             std::vector<PutFailure>* failures = nullptr);

// True when PutFiles with these options would send anything of the local path or pattern:
// a file or folder that passes its local checks (it exists, is a regular file or a folder,
// lies inside confineTo, has a name the server takes). Reads only the local disk.
bool PutWouldSend(ConnectionInfo& conn, const CString& localPattern, const PutOptions& options);

}  // namespace ftp
