// Identities of the player control's type library: the control and property-page classes,
// the library, and the dispatch interface with the properties SRC and PlayMode. Hosts
// include this to drive the control.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/bstr.h"

typedef LONG DISPID;

inline const CLSID CLSID_ZVOCXPlayer = {0xD6270030, 0xA8C7, 0x11D6, {0x85, 0xD4, 0x00, 0xAA, 0x00, 0x6C, 0xBF, 0xCC}};
inline const CLSID CLSID_ZVOCXPlayerPropPage = {0xD6270103, 0xA8C7, 0x11D6,
                                                {0x85, 0xD4, 0x00, 0xAA, 0x00, 0x6C, 0xBF, 0xCC}};
inline const GUID LIBID_ZVOCXPLAYERLib = {0xD6270300, 0xA8C7, 0x11D6, {0x85, 0xD4, 0x00, 0xAA, 0x00, 0x6C, 0xBF, 0xCC}};
inline const IID DIID__DZVOCXPlayer = {0xD6270301, 0xA8C7, 0x11D6, {0x85, 0xD4, 0x00, 0xAA, 0x00, 0x6C, 0xBF, 0xCC}};
inline const IID DIID__DZVOCXPlayerEvents = {0xD6270302, 0xA8C7, 0x11D6,
                                             {0x85, 0xD4, 0x00, 0xAA, 0x00, 0x6C, 0xBF, 0xCC}};

constexpr WORD ZVOCXPLAYER_LIB_MAJOR = 1;
constexpr WORD ZVOCXPLAYER_LIB_MINOR = 0;

constexpr DISPID DISPID_SRC = 1;
constexpr DISPID DISPID_PLAYMODE = 2;

// The control's properties. Getters hand out a new BSTR that the caller frees.
struct _DZVOCXPlayer : public IDispatch {
    virtual HRESULT get_SRC(BSTR* pVal) = 0;
    virtual HRESULT put_SRC(BSTR newVal) = 0;
    virtual HRESULT get_PlayMode(BSTR* pVal) = 0;
    virtual HRESULT put_PlayMode(BSTR newVal) = 0;
};

// The control's event interface; the control raises no events.
struct _DZVOCXPlayerEvents : public IDispatch {
};

ZV_DEFINE_UUIDOF(_DZVOCXPlayer, DIID__DZVOCXPlayer)
ZV_DEFINE_UUIDOF(_DZVOCXPlayerEvents, DIID__DZVOCXPlayerEvents)
