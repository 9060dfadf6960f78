// Sending local files to a remote directory in image (binary) mode.
#pragma once

#include "platform/ftp/connection.h"

namespace ftp {

struct PutOptions {
    bool recursive = true;         // directories are sent with everything below them
    bool expandWildcards = true;   // '*' and '?' in the last component of the local path
    bool resume = true;            // the resume rules below apply
    // The name the one file or directory sent gets on the server, in place of its local
    // name; empty keeps the local name. Not used when a pattern expands.
    CString remoteName;
};

// Sends the local file, directory or pattern into the absolute remote directory, keeping
// the local names; directories below it are created remotely. The local path is the
// system's (GBK, found on the disk through the path resolver); the remote directory and
// names are GBK too and travel in UTF-8. A pattern's expansion and the files below a
// directory keep their disk names, which are UTF-8 already.
//
// With resume on, a remote file that is not older than the local one is left alone when its
// size is equal and completed from its end when it is shorter; any other remote file is
// replaced. The cancel flag is cleared when each file starts; once set, it ends the current
// file with kErrAborted and nothing more is sent.
//
// Returns 0, kErrAborted, or the last error met (other files are still tried); the outcomes
// kErrUpToDate, kErrNothingMatched and kErrNothingToDo count as success.
int PutFiles(ConnectionInfo& conn, const CString& localPattern, const CString& remoteDir, const PutOptions& options);

}  // namespace ftp
