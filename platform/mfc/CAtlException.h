// The exception the time classes raise for an argument they cannot represent
// (an HRESULT, as the template library throws it).
#pragma once

#include "platform/win/hresult.h"

class CAtlException {
public:
    CAtlException() : m_hr(E_FAIL) {}
    explicit CAtlException(HRESULT hr) : m_hr(hr) {}
    operator HRESULT() const { return m_hr; }

    HRESULT m_hr;
};

[[noreturn]] inline void AtlThrow(HRESULT hr) { throw CAtlException(hr); }
