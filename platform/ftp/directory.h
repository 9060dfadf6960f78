// The current remote directory: change to an absolute remote path, creating missing levels.
#pragma once

#include "platform/ftp/connection.h"

namespace ftp {

// Makes the absolute remote path the current remote directory; with create set, missing
// levels are created first. Returns 0, kErrChangeDir or kErrCreateDir (or a connection
// error); kErrNotConnected before OpenHost; kErrAborted when the cancel flag (cleared when
// it starts) is set meanwhile.
int ChangeDirOrCreate(ConnectionInfo& conn, const CString& path, bool create);

// The current remote directory ("/" after login).
CString CurrentDir(const ConnectionInfo& conn);

}  // namespace ftp
