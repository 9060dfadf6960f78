// The upload worker thread: a work file with its materials, or a file or directory, then
// the companion web page, sent by FTP on the dialog's connection; problems go to the
// upload log "UpLoad.log".
#pragma once

#include "platform/ftp/connection.h"
#include "platform/mfc/CString.h"

class CPubrelaySession;

// Progress message of the worker to the dialog: wParam 0, lParam the progress mode.
#define WM_UPLOAD_PROGRESS (0x0400 + 1000)

struct tagUploadParam {
    CPubrelaySession* dialog = nullptr;
    CString localPath;   // lfile
    CString remoteDir;   // rdir, with "/" separators
};

// The one parameter block, filled by the dialog just before it starts a worker.
extern tagUploadParam g_uploadParam;

// The thread function; returns 0.
unsigned int UploadThreadProc(void* param);

// The FTP client's progress callback: hands the mode to the session in the connection
// record's user field.
int UploadProgressProc(ftp::ConnectionInfo* conn, int mode);

// The log file the worker writes, in the current directory.
extern const char* const kUploadLogName;
