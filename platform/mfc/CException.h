// The exceptions archives and files raise: a cause code each, thrown by pointer-free
// value (catch by reference).
#pragma once

#include "platform/win/types.h"

// Lets archive and file code report failures as typed exceptions under one polymorphic base, so a
// handler may catch the base or a concrete type, and the throwing helpers are noreturn, so no code
// after such a call runs.
class CException {
public:
    virtual ~CException() = default;
};

class CMemoryException : public CException {};

class CFileException : public CException {
public:
    // Values follow position, so endOfFile is 14 here but 3 in CArchiveException; a cause number
    // means nothing without its exception type.
    enum { none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied, invalidFile,
           removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation, lockViolation, diskFull,
           endOfFile };
    explicit CFileException(int cause = none, LONG osError = -1) : m_cause(cause), m_lOsError(osError) {}
    int m_cause;
    LONG m_lOsError;
};

class CArchiveException : public CException {
public:
    enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(int cause = none) : m_cause(cause) {}
    int m_cause;
};

[[noreturn]] void AfxThrowArchiveException(int cause);
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1);
[[noreturn]] void AfxThrowMemoryException();
