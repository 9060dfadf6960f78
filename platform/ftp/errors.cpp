#include "platform/ftp/errors.h"

namespace ftp {
namespace {

struct ErrorRow {
    int code;
    const char* text;
};

const ErrorRow kErrors[] = {
    {kErrBadParameter, "bad parameter"},
    {kErrNotConnected, "not connected to a remote host"},
    {kErrHostUnknown, "could not find the remote host's address"},
    {kErrConnectFailed, "could not connect to the remote host"},
    {kErrLoginRefused, "the remote host refused the login"},
    {kErrProxyUnsupported, "this proxy type is not supported"},
    {kErrTimedOut, "the remote host did not answer in time"},
    {kErrConnectionClosed, "the remote host closed the connection"},
    {kErrBadHostName, "the remote host name is not valid"},
    {kErrChangeDir, "could not change to the remote directory"},
    {kErrCreateDir, "could not create the remote directory"},
    {kErrBadRemoteName, "the remote name is not allowed"},
    {kErrListFailed, "could not list the remote directory"},
    {kErrListTooLarge, "the remote directory listing is too large"},
    {kErrLocalNotFound, "the local file does not exist"},
    {kErrLocalOpen, "could not open the local file"},
    {kErrLocalNotRegular, "the local path is neither a file nor a directory"},
    {kErrLocalRead, "could not read the local file"},
    {kErrLocalDirRead, "could not read the local directory"},
    {kErrOutsideFolder, "the local file lies outside the folder it is sent from"},
    {kErrLinkLoop, "the local path is a link that leads back into itself, not followed"},
    {kErrDataConnection, "could not open the data connection"},
    {kErrStoreRefused, "the remote host refused to store the file"},
    {kErrTransferFailed, "the data transfer failed"},
    {kErrSizeMismatch, "the local file changed size while it was sent"},
    {kErrOutOfMemory, "out of memory"},
    {kErrProtocol, "unexpected reply from the remote host"},
    {kErrNetStartup, "could not start the network library"},
    {kErrAborted, "data transfer aborted by local user"},
    {kErrUpToDate, "the remote file is up to date and was not sent"},
    {kErrNothingMatched, "no local file matches the pattern"},
    {kErrNothingToDo, "nothing to send"},
};

}  // namespace

const char* ErrorText(int code)
{
    if (code == kErrGeneric) return "miscellaneous error";
    if (code == kNoErr) return "no error";
    if (code <= -100 && code >= -195) {
        for (const ErrorRow& row : kErrors) {
            if (row.code == code) return row.text;
        }
        return "miscellaneous error";
    }
    return "unrecognized error number";
}

}  // namespace ftp
