// Result codes of the FTP client and their texts: 0 success, negative codes for errors.
#pragma once

namespace ftp {

enum : int {
    kNoErr = 0,
    kErrGeneric = -1,

    kErrBadParameter = -101,
    kErrNotConnected = -102,
    kErrHostUnknown = -103,
    kErrConnectFailed = -104,
    kErrLoginRefused = -105,
    kErrProxyUnsupported = -106,
    kErrTimedOut = -107,
    kErrConnectionClosed = -108,
    kErrBadHostName = -109,
    kErrChangeDir = -110,
    kErrCreateDir = -111,
    kErrBadRemoteName = -112,
    kErrListFailed = -115,
    kErrListTooLarge = -116,
    kErrLocalNotFound = -120,
    kErrLocalOpen = -121,
    kErrLocalNotRegular = -122,
    kErrLocalRead = -123,
    kErrLocalDirRead = -124,
    kErrOutsideFolder = -125,
    kErrLinkLoop = -126,
    kErrDataConnection = -130,
    kErrStoreRefused = -131,
    kErrTransferFailed = -132,
    kErrSizeMismatch = -133,
    kErrOutOfMemory = -140,
    kErrProtocol = -141,
    kErrNetStartup = -150,

    kErrAborted = -169,

    // Outcomes of a put that send nothing and still count as success.
    kErrUpToDate = -176,
    kErrNothingMatched = -177,
    kErrNothingToDo = -178,
};

// The text for a code: "miscellaneous error" for -1, "no error" for 0, the table's text
// for -100 to -195, "unrecognized error number" for anything else.
const char* ErrorText(int code);

// True for 0 and the put outcomes that count as success.
inline bool PutSucceeded(int code)
{
    return code == kNoErr || code == kErrUpToDate || code == kErrNothingMatched || code == kErrNothingToDo;
}

}  // namespace ftp
