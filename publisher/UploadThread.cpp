#include "publisher/UploadThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/com/objbase.h"
#include "platform/ftp/connection.h"
#include "platform/ftp/errors.h"
#include "platform/ftp/put.h"
#include "publisher/PubrelaySession.h"

tagUploadParam g_uploadParam;
const char* const kUploadLogName = "UpLoad.log";

namespace {

FILE* CreateLog(const char* name)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
}

}  // namespace

int UploadProgressProc(ftp::ConnectionInfo* conn, int mode)
{
    CPubrelaySession* session = static_cast<CPubrelaySession*>(conn->userData);
    if (!session) return FALSE;
    // Kept now: the record moves on to the next file before the window reads it. What was
    // sent is not what arrived: a file that did not arrive whole never shows 100.
    if (mode == ftp::kProgressFailed) {
        int sent = CPubrelaySession::UploadPercent(conn->bytesTransferred, conn->startPoint, conn->expectedSize);
        session->NoteFailedFile(conn->RemoteName(), std::min(sent, 99), conn->failureCode);
    }
    return session->PostUploadProgress(mode);
}

unsigned int UploadThreadProc(void* param)
{
    tagUploadParam* block = static_cast<tagUploadParam*>(param);
    CPubrelaySession* dlg = block->dialog;
    // 1.
    CoInitialize(nullptr);
    // 2. The worker's own copies. A work named by a link goes from the real work's folder,
    // under the names the user gave.
    const CString named = block->localPath;
    bool unnamable = false;
    CString local = CPubrelaySession::WorkBehindLink(named, &unnamable);
    const bool linked = local != named;
    CString remote = block->remoteDir;
    // The connection is opened here, never on the window's thread: a server that does not
    // answer keeps only the worker waiting, and the cancel flag ends that wait.
    int opened = dlg->OpenConnection();
    dlg->PostConnectResult(CPubrelaySession::kConnectToUpload, opened);
    if (opened != ftp::kNoErr) {
        CoUninitialize();
        return 0;
    }
    // Nothing goes before the window took the result: a question open meanwhile is answered
    // first. Told to stop, the worker closes the connection it opened.
    if (!dlg->WaitForGoAhead()) {
        ftp::CloseHost(dlg->m_conn);
        CoUninitialize();
        return 0;
    }
    dlg->m_uploadLfile = local;
    dlg->m_uploadNamed = named;
    dlg->m_uploadRdir = remote;
    dlg->BeginRun();
    // 3. The log, truncated for this upload.
    dlg->m_log = CreateLog(kUploadLogName);
    if (linked) dlg->NoteLinkedWork(named, local);
    if (unnamable) dlg->RefuseUnnamableLink(named);

    do {
        if (unnamable) break;
        // 4. Directory or work file.
        bool isDirectory = CPubrelaySession::IsLocalDirectory(local);
        int dot = local.ReverseFind('.');
        CString ext = dot >= 0 ? local.Mid(dot + 1) : CString();
        // 5. A work file first sends what it names.
        if (!isDirectory && dot >= 0 && ext.CompareNoCase("XZV") == 0) {
            dlg->LoadWorkDocument(local);
            int code = dlg->UploadMaterials();
            if (code == ftp::kErrAborted || CPubrelaySession::ServerUnreachable(code)) {
                dlg->NoteFailedFile(CPubrelaySession::LastName(local), CPubrelaySession::kNeverStarted, code);
                break;
            }
        }
        // 7. The file, or everything in the directory. Every file goes only from inside the
        // work's real folder: the folder sent, or the one that holds the work.
        CString pattern = local;
        if (isDirectory) {
            char last = local[local.GetLength() - 1];
            pattern += (last == '/' || last == '\\') ? "*.*" : "/*.*";
        }
        ftp::PutOptions options = dlg->RunPutOptions(CPubrelaySession::WorkDirectory(local));
        CString page = CPubrelaySession::CompanionPage(named);
        CString pageName;
        if (linked) {
            options.remoteName = CPubrelaySession::LastName(named);
            page = dlg->LinkedWorkPage(named, local, pageName);
        }
        // A page is a file: a folder in its place is not sent.
        const bool pageRefused = dlg->RefusePageThatIsAFolder(page);
        ftp::PutOptions pageOptions = dlg->PageOptions(page, local, isDirectory);
        pageOptions.remoteName = pageName;
        // 6. The remote directory, when anything goes into it.
        int code = ftp::kNoErr;
        if (ftp::PutWouldSend(dlg->m_conn, pattern, options) ||
            (!pageRefused && ftp::PutWouldSend(dlg->m_conn, page, pageOptions)))
            code = dlg->EnterRemoteDir(remote);
        if (code == ftp::kErrAborted) dlg->LogPutFailure(code, local, remote);
        if (code != ftp::kNoErr) {
            dlg->NoteFailedFile(CPubrelaySession::LastName(local), CPubrelaySession::kNeverStarted, code);
            break;
        }
        // Stopped between two steps: the step that did not start is the one cancelled.
        if (dlg->m_stopRequested.load()) {
            dlg->LogPutFailure(ftp::kErrAborted, local, remote);
            break;
        }
        // 8. Each failure names its file, a cancel too.
        std::vector<ftp::PutFailure> failures;
        code = ftp::PutFiles(dlg->m_conn, pattern, remote, options, &failures);
        dlg->LogPutFailure(code, pattern, remote, failures);
        if (CPubrelaySession::ServerUnreachable(code)) {
            dlg->NoteFailedFile(CPubrelaySession::LastName(local), CPubrelaySession::kNeverStarted, code);
            break;
        }
        // 9. The companion page; a file or folder without one is still sent whole.
        if (pageRefused || dlg->m_stopRequested.load()) break;
        failures.clear();
        code = ftp::PutFiles(dlg->m_conn, page, remote, pageOptions, &failures);
        dlg->LogPutFailure(code, page, remote, failures, true);
    } while (false);

    // The window shows last whether every file went, whatever it showed before.
    dlg->PostRunEnded();

    // 10.
    if (dlg->m_log) {
        fclose(dlg->m_log);
        dlg->m_log = nullptr;
    }
    CoUninitialize();
    return 0;
}
