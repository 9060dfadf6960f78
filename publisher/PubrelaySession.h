// What the publishing dialog shares with its upload worker: the fields, the FTP
// connection, the upload log and the work document, with the settings file and the
// worker's upload steps. The dialog is this object's window.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "platform/ftp/connection.h"
#include "platform/ftp/library.h"
#include "platform/ftp/put.h"
#include "platform/mfc/CString.h"
#include "platform/xml/xmldom.h"

// Upload modes of the dialog's radio group.
enum { PUBRELAY_MODE_FILE = 0, PUBRELAY_MODE_DIRECTORY = 1 };

class CPubrelaySession {
public:
    CPubrelaySession();
    virtual ~CPubrelaySession();
    CPubrelaySession(const CPubrelaySession&) = delete;
    CPubrelaySession& operator=(const CPubrelaySession&) = delete;

    // Settings file "ftp.ini": TRUE when it could be opened / created.
    BOOL ReadSettings(const char* path);
    BOOL WriteSettings(const char* path);
    // The password the keyring keeps for host, port and user, into passwd; FALSE (passwd
    // unchanged) when none is kept or no keyring runs. Likewise for the proxy login.
    BOOL LoadKeptPassword();
    BOOL LoadKeptProxyPassword();

    // The dialog's steps that need no window.

    // When the dialog opens, after the settings file: the command line's values (only the
    // keys given; "port" as atol reads it), the directory mode when lfile names a folder,
    // and the kept password of the login unless the command line gave one.
    void ApplyCommandLine(const class CPubrelayCommandLineInfo& info);
    // Before an upload: "\" in rdir becomes "/"; the message to show when rdir is not
    // absolute or lfile is empty, else null.
    const char* CheckUploadFields();
    // The login into the connection record: host and port (port 0 becomes the client's
    // default port, in the field too), and user and password (for a server browse only
    // when they are not empty).
    void CopyLoginToConnection(BOOL forBrowse);
    // The percentage of the current file: (sent + start) x 100 / size; 100 for an empty
    // file, 0 while the size is not known.
    static int UploadPercent(int64_t sent, int64_t start, int64_t expected);

    // Opens the connection with the login the record holds; a connection that is open with
    // another host, port, user or password, or whose session the server ended, is closed
    // first, so the new login takes effect.
    // Returns 0, or the FTP client's code with the connection closed. It dials and waits for
    // the server: the window calls it only on a worker thread, whose wait the cancel flag ends.
    int OpenConnection();
    // The FTP client's code in the tool's words, for the log and the messages.
    static const char* UploadErrorText(int code);
    // The message for a connection that could not be opened: the server that cannot be
    // reached or does not answer in the tool's words, any other failure in the client's.
    CString ConnectFailureText(int code) const;

    // The upload worker's steps (they run on the worker thread).
    IXMLDOMDocument* LoadWorkDocument(const CString& path);
    int UploadMaterials();
    int UploadMaterial(const CString& path);
    // Forgets what the last run knew: the libraries and remote folders it sent to, and its
    // failed file. Called when a run starts.
    void BeginRun();
    // Put options of this run: its remote listings, and the local folder (when not empty)
    // outside which nothing is sent.
    ftp::PutOptions RunPutOptions(const CString& confineTo);
    // True for the codes that say the server cannot be reached at all: nothing more is tried.
    static bool ServerUnreachable(int code);
    // Changes to, or creates, the remote directory; a failure is logged: as the server that
    // cannot be reached, or as the directory that cannot be made.
    int EnterRemoteDir(const CString& dir);
    // Logs a put's failure: a line for each file that failed, naming it, its remote
    // directory and the server's reply (a file outside the work's folder: the line that
    // says so); without such files, one line with the put's local path and remote
    // directory. Each is noted as a file not sent, except, with missingIsFine, a local file
    // that does not exist.
    void LogPutFailure(int code, const CString& local, const CString& remoteDir,
                       const std::vector<ftp::PutFailure>& failures = std::vector<ftp::PutFailure>(),
                       bool missingIsFine = false);
    // Appends one line (already ending in "\r\n") to the upload log, when it is open. Control
    // characters in it (a name can hold them) are written escaped, so that each line is one.
    void LogLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Where UploadMaterial sends a material: the remote directory R and the local path L.
    // FALSE when the path leads outside the work's folder (through "..", or as an absolute
    // path elsewhere) and must not be sent; dirPart is then the path's directory part.
    BOOL MapMaterialPath(const CString& path, CString& remoteDir, CString& localPath, CString& dirPart) const;
    // TRUE when the local path, compared as real paths (links, "." and ".." resolved, each
    // name found as the path resolver finds it), lies inside the folder; rest: the folders
    // between, as the disk names them, from "/" to "/".
    static BOOL FolderHolds(const CString& folder, const CString& path, CString& rest);
    // The work a local work file is a link to, by its real path: the work's bytes and its
    // materials come from its own folder. Any other local path comes back as it is.
    // unnamable: set when lfile is a link to a work whose real path the system's text
    // cannot hold (it then comes back as it is, and must not be sent).
    static CString WorkBehindLink(const CString& lfile, bool* unnamable = nullptr);
    // The tool's code for such a link.
    enum { kErrUnnamableLink = -900 };
    // Logs that the work named is such a link and keeps it as the file not sent.
    void RefuseUnnamableLink(const CString& named);
    // The companion page of a local path as the user named it: the path with ".html" in
    // place of its extension; a folder's (a trailing separator or not) beside it, by the
    // folder's own name.
    static CString CompanionPage(const CString& named);
    // For a work named by a link (named, leading to the work real): the page goes under the
    // name the user gave (remoteName); its bytes come from the page beside the link when
    // there is one (which must lie inside the work's real folder), else from the real work's
    // own page, which the log says. Returns the local page to send.
    CString LinkedWorkPage(const CString& named, const CString& real, CString& remoteName);
    // Put options of the companion page of the local path: it goes from inside the work's
    // folder; a folder's page, beside the folder, as itself or as a link into the folder.
    ftp::PutOptions PageOptions(const CString& page, const CString& local, bool isDirectory);
    // A page that is not a regular file (a folder in its place) is refused: logged and kept
    // as the file not sent. TRUE when the page was refused.
    BOOL RefusePageThatIsAFolder(const CString& page);
    // The work of this run is a link (named) to the work real: the log says so, and the
    // window at the run's end.
    void NoteLinkedWork(const CString& named, const CString& real);
    // The real work a linked work's bytes came from in this run, as a path from the link's
    // folder; FALSE when the work was no link. Any thread.
    BOOL GetLinkedWork(CString& real) const;
    // The work's folder for a local work file or directory; "." for a file named without a
    // folder (it lies in the current directory).
    static CString WorkDirectory(const CString& lfile);
    // The folder that holds a local path as it is named ("." when it names none): every
    // file of a run is sent only from inside the real folder of the work, its page included.
    static CString FolderOf(const CString& path);
    // The last component of a local path.
    static CString LastName(const CString& path);
    // True when the local path (the system's, as the user or the work wrote it) names a
    // directory on the disk.
    static bool IsLocalDirectory(const CString& path);

    // The first file of the current upload that was not sent whole (or not at all), with the
    // percentage it reached and the FTP client's code for why; FALSE when there is none.
    // Any thread.
    BOOL GetFailedFile(CString& name, int& percent, int* code = nullptr) const;
    // Kept by the worker when a file did not arrive whole; cleared when an upload starts.
    // percent: what it reached, or kNeverStarted for a file of which nothing went.
    enum { kNeverStarted = -1 };
    void NoteFailedFile(const CString& name, int percent, int code);
    void ClearFailedFile();

    // A progress mode of the FTP client for the window (the dialog posts it to itself as
    // WM_UPLOAD_PROGRESS). Called on the worker thread.
    virtual BOOL PostUploadProgress(int mode);
    // Tells the window that the worker's run ended (called on the worker thread).
    virtual BOOL PostRunEnded();
    // Tells the window how the worker's opening of the connection ended: 0, or the FTP
    // client's code (called on the worker thread). purpose: what the connection is for;
    // kDropConnection is a worker that only closes it.
    enum ConnectPurpose { kConnectToUpload = 0, kConnectToBrowse = 1, kDropConnection = 2 };
    virtual BOOL PostConnectResult(int purpose, int code);

    // Whether the upload may go on once the connection is open. A window that must take
    // the open's result first (it may be asking whether to stop) sets kGoAheadPending before
    // the worker starts, and kGoAhead or kStopBeforeSending once it took the result.
    enum GoAhead { kGoAhead = 0, kGoAheadPending = 1, kStopBeforeSending = 2 };
    std::atomic<int> m_goAhead{kGoAhead};
    // Set when the user said stop: the worker starts nothing more (the FTP client clears its
    // cancel flag whenever an operation starts).
    std::atomic<bool> m_stopRequested{false};
    // On the worker: waits for the go-ahead; FALSE when the upload is to stop instead.
    BOOL WaitForGoAhead();

    // The fields of the dialog.
    CString m_host;
    CString m_user;
    CString m_passwd;
    CString m_lfile;
    CString m_rdir;
    int m_mode;
    CString m_currentFile;
    int m_port;

    // The FTP library and connection records (the connection refers to the library).
    ftp::LibraryInfo m_lib;
    ftp::ConnectionInfo m_conn;

    // The upload log while a worker runs.
    FILE* m_log;
    // The work the worker loaded; released when the dialog closes.
    IXMLDOMDocumentPtr m_workDoc;

    // The worker's own copies of lfile and rdir, taken once when it starts, so that the
    // fields may change on the user-interface thread meanwhile. m_uploadLfile is the real
    // work behind a link; m_uploadNamed the path as the user named it, whose names the
    // server keeps.
    CString m_uploadLfile;
    CString m_uploadNamed;
    CString m_uploadRdir;
    // The passwords the settings file held, written back as they stood while no keyring
    // keeps them.
    CString m_filePasswd;
    CString m_fileProxyPasswd;
    // Material libraries already sent by this upload.
    std::set<CString> m_sentLibraries;
    // Remote folders this upload entered, and what it knows of their files.
    std::set<CString> m_enteredDirs;
    ftp::RemoteListings m_listings;

private:
    mutable std::mutex m_failedMutex;
    CString m_failedFile;
    int m_failedPercent = 0;
    int m_failedCode = 0;
    CString m_linkedWork;
};

// Messages of the dialog's checks.
extern const char* const kMsgRdirNotAbsolute;  // "服务器目录必须是绝对目录(以'/'开始)!"
extern const char* const kMsgNoLocalFile;      // "没有指定要上传的文件。"

// The dialog's defaults.
extern const char* const kPubrelayDefaultUser;      // "anonymous"
extern const char* const kPubrelayDefaultPassword;  // "qrs@tuv"
