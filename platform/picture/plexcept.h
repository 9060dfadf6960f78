// The picture kit's error: raised by decoders on damaged, truncated or unsupported data.
#pragma once

#include <stdexcept>
#include <string>

// The values are written out, so inserting or reordering names does not change what GetCode()
// returns.
enum PLErrorCode {
    PL_ERRWRONG_SIGNATURE = 1,
    PL_ERRFORMAT_UNKNOWN = 2,
    PL_ERRPATH_NOT_FOUND = 3,
    PL_ERRFILE_NOT_FOUND = 4,
    PL_ERRACCESS_DENIED = 5,
    PL_ERRFORMAT_NOT_SUPPORTED = 6,
    PL_ERRINTERNAL = 7,
    PL_ERRUNKNOWN_FILE_TYPE = 8,
    PL_ERRDIB_TOO_LARGE = 9,
    PL_ERRNO_MEMORY = 10,
    PL_ERREND_OF_FILE = 11,
    PL_ERRFORMAT_NOT_COMPILED = 12,
    PL_ERRNO_CONVERSION_DEFINED = 13,
};

// The message is available through what(), also to handlers that catch std::exception; the code
// lets callers tell the kinds of failure apart.
class PLTextException : public std::runtime_error {
public:
    PLTextException(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int GetCode() const { return code_; }

private:
    int code_;
};
