// Walking a remote directory tree: a callback for the directory and for each entry.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ftp/connection.h"

namespace ftp {

// What the callback is told about one entry.
struct WalkInfo {
    void* userData = nullptr;
    std::string name;    // the entry's name without path (the directory's path at depth 0), GBK
    std::string path;    // absolute remote path of the entry, GBK
    char type = 'd';     // 'd' directory, '-' file, 'l' link
    int64_t size = -1;   // -1 when not known
    int64_t mtime = 0;   // seconds since 1970-01-01 UTC; valid when hasTime
    bool hasTime = false;
    int depth = 0;       // 0 for the walked directory, 1 for its entries, ...
};

// A negative result stops the walk, 0 goes on without descending into the entry, a
// positive one descends into a directory entry.
typedef int (*WalkProc)(const WalkInfo* info);

void InitWalk(WalkInfo& info);
void ReleaseWalk(WalkInfo& info);

// Calls proc for the absolute remote directory (depth 0), then for each of its entries
// (depth 1), files before directories, descending where proc asks. Returns 0, the listing's
// error, or kErrAborted when proc stopped the walk or the cancel flag (cleared when the
// walk starts) was set.
int WalkRemote(ConnectionInfo& conn, WalkInfo& info, const CString& dir, WalkProc proc);

}  // namespace ftp
