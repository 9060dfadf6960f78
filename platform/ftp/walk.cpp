#include "platform/ftp/walk.h"

#include "platform/ftp/control.h"
#include "platform/ftp/errors.h"

namespace ftp {
namespace {

// Deeper trees are not walked: a hostile server can nest without end.
const int kMaxWalkDepth = 64;

int WalkLevel(ConnectionInfo& conn, WalkInfo& info, const std::vector<std::string>& dir, int depth, WalkProc proc)
{
    std::vector<ListEntry> entries;
    int code = ListDirLocked(conn, dir, entries);
    if (code != kNoErr) return code;
    std::string base = JoinRemotePath(dir);
    for (int pass = 0; pass < 2; ++pass) {
        for (const ListEntry& e : entries) {
            bool isDir = e.type == 'd';
            if ((pass == 0) == isDir) continue;  // files first, then directories
            info.name = FromWire(e.name).str();
            info.path = FromWire(base == "/" ? "/" + e.name : base + "/" + e.name).str();
            info.type = e.type;
            info.size = e.size;
            info.mtime = e.mtime;
            info.hasTime = e.hasTime;
            info.depth = depth;
            int r = proc(&info);
            if (r < 0) return kErrAborted;
            if (r > 0 && isDir && depth < kMaxWalkDepth) {
                std::vector<std::string> sub = dir;
                sub.push_back(e.name);
                code = WalkLevel(conn, info, sub, depth + 1, proc);
                if (code == kErrAborted) return code;
            }
        }
    }
    return kNoErr;
}

}  // namespace

void InitWalk(WalkInfo& info) { info = WalkInfo(); }

void ReleaseWalk(WalkInfo& info)
{
    info.name.clear();
    info.path.clear();
}

int WalkRemote(ConnectionInfo& conn, WalkInfo& info, const CString& dir, WalkProc proc)
{
    if (!proc) return kErrBadParameter;
    std::lock_guard<std::mutex> lock(conn.impl->opMutex);
    conn.cancelRequested = 0;
    if (!conn.connected || !conn.impl->curl) return kErrNotConnected;
    std::vector<std::string> parts;
    if (!SplitRemotePath(dir, parts)) return kErrBadRemoteName;
    info.name = FromWire(JoinRemotePath(parts)).str();
    info.path = info.name;
    info.type = 'd';
    info.size = -1;
    info.mtime = 0;
    info.hasTime = false;
    info.depth = 0;
    if (proc(&info) < 0) return kErrAborted;
    return WalkLevel(conn, info, parts, 1, proc);
}

}  // namespace ftp
