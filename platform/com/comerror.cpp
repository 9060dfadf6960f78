/*
 * Carries a failed HRESULT, with optional text from the raiser, as a C++ exception. The system
 * message is looked up only when asked for, while the raiser's text is stored at construction and
 * converted to a BSTR on each request.
 */
#include "platform/com/comerror.h"

#include <cstdio>

#include "platform/com/bstr_t.h"

// A null description becomes an empty string, since std::string must not be built from null.
_com_error::_com_error(HRESULT hr, const char* description) : hr_(hr), description_(description ? description : "") {}

const char* _com_error::ErrorMessage() const
{
    // The text is kept in the object, so the returned pointer remains valid after this call.
    if (!message_.empty()) return message_.c_str();
    struct Known {
        HRESULT hr;
        const char* text;
    };
    static const Known kKnown[] = {
        {S_OK, "No error"},
        {E_UNEXPECTED, "Catastrophic failure"},
        {E_NOTIMPL, "Not implemented"},
        {E_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
        {E_INVALIDARG, "The parameter is incorrect."},
        {E_NOINTERFACE, "No such interface supported"},
        {E_POINTER, "Invalid pointer"},
        {E_HANDLE, "The handle is invalid."},
        {E_ABORT, "Operation aborted"},
        {E_FAIL, "Unspecified error"},
        {E_ACCESSDENIED, "Access is denied."},
        {DISP_E_TYPEMISMATCH, "Type mismatch."},
        {DISP_E_OVERFLOW, "Out of present range."},
        {DISP_E_BADVARTYPE, "Bad variable type."},
        {REGDB_E_CLASSNOTREG, "Class not registered"},
    };
    for (const Known& k : kKnown) {
        if (k.hr == hr_) {
            message_ = k.text;
            return message_.c_str();
        }
    }
    char buf[40];
    // The longest result takes 25 bytes with its NUL. A code absent from the table, such as
    // 0x80020009, gives "Unknown error 0x80020009".
    std::snprintf(buf, sizeof buf, "Unknown error 0x%08X", static_cast<unsigned>(hr_));
    message_ = buf;
    return message_.c_str();
}

_bstr_t _com_error::Description() const { return _bstr_t(description_.c_str()); }

void _com_issue_error(HRESULT hr) { throw _com_error(hr); }

void _com_issue_errorex(HRESULT hr, const char* description) { throw _com_error(hr, description); }
