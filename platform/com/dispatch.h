// IDispatch: automation interface. Only its identity is needed so far (VT_DISPATCH
// values); its methods are added when an automation caller needs them.
#pragma once

#include "platform/com/unknwn.h"

extern const IID IID_IDispatch;

struct IDispatch : public IUnknown {
};
typedef IDispatch* LPDISPATCH;

ZV_DEFINE_UUIDOF(IDispatch, IID_IDispatch)
