#include "publisher/UploadThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/com/objbase.h"
#include "platform/ftp/directory.h"
#include "platform/ftp/errors.h"
#include "platform/ftp/put.h"
#include "platform/win/path.h"
#include "publisher/PubrelaySession.h"

tagUploadParam g_uploadParam;
const char* const kUploadLogName = "UpLoad.log";

namespace {

const char kLogDirFailed[] = "错误：目录创建失败! %s\r\n";
const char kLogKitError[] = "%s\r\n";

// The local path on the disk (separators, letter case, drives).
CString OnDisk(const CString& path)
{
    std::string resolved = zvpath::Resolve(path.str());
    return resolved.empty() ? path : CString(resolved);
}

bool IsDirectory(const CString& path)
{
    struct stat st;
    return !path.IsEmpty() && stat(OnDisk(path), &st) == 0 && S_ISDIR(st.st_mode);
}

FILE* CreateLog(const char* name)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
}

// The local path with ".html" in place of its extension (or added when it has none).
CString CompanionPage(const CString& local)
{
    int dot = local.ReverseFind('.');
    int slash = local.ReverseFind('\\');
    int fwd = local.ReverseFind('/');
    if (fwd > slash) slash = fwd;
    return (dot > slash ? local.Left(dot) : local) + ".html";
}

}  // namespace

int UploadProgressProc(ftp::ConnectionInfo* conn, int mode)
{
    CPubrelaySession* session = static_cast<CPubrelaySession*>(conn->userData);
    return session ? session->PostUploadProgress(mode) : FALSE;
}

unsigned int UploadThreadProc(void* param)
{
    tagUploadParam* block = static_cast<tagUploadParam*>(param);
    CPubrelaySession* dlg = block->dialog;
    // 1.
    CoInitialize(nullptr);
    // 2. The worker's own copies.
    CString local = block->localPath;
    CString remote = block->remoteDir;
    dlg->m_uploadLfile = local;
    dlg->m_uploadRdir = remote;
    dlg->m_sentLibraries.clear();
    // 3. The log, truncated for this upload.
    dlg->m_log = CreateLog(kUploadLogName);

    ftp::PutOptions options;
    do {
        // 4. Directory or work file.
        bool isDirectory = IsDirectory(local);
        int dot = local.ReverseFind('.');
        CString ext = dot >= 0 ? local.Mid(dot + 1) : CString();
        // 5. A work file first sends what it names.
        if (!isDirectory && dot >= 0 && ext.CompareNoCase("XZV") == 0) {
            dlg->LoadWorkDocument(local);
            if (dlg->UploadMaterials() == ftp::kErrAborted) break;
        }
        // 6. The remote directory.
        if (ftp::ChangeDirOrCreate(dlg->m_conn, remote, true) != ftp::kNoErr) {
            dlg->LogLine(kLogDirFailed, remote.GetString());
            break;
        }
        // 7, 8. The file, or everything in the directory.
        CString pattern = local;
        if (isDirectory) {
            char last = local[local.GetLength() - 1];
            pattern += (last == '/' || last == '\\') ? "*.*" : "/*.*";
        }
        int code = ftp::PutFiles(dlg->m_conn, OnDisk(pattern), remote, options);
        if (code < 0) dlg->LogLine(kLogKitError, ftp::ErrorText(code));
        // 9. The companion page.
        code = ftp::PutFiles(dlg->m_conn, OnDisk(CompanionPage(local)), remote, options);
        if (code < 0) dlg->LogLine(kLogKitError, ftp::ErrorText(code));
    } while (false);

    // 10.
    if (dlg->m_log) {
        fclose(dlg->m_log);
        dlg->m_log = nullptr;
    }
    CoUninitialize();
    return 0;
}
