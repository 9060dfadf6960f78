// What the control asks of the page that hosts it through its client site: the service
// provider, and from it the browser window the control lives in, which it may close, and
// the host's report of a work that cannot be played, for hosts that offer one.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknwn.h"

inline const IID IID_IServiceProvider = {0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
// The HTML window serves as its own service id.
inline const IID IID_IHTMLWindow2 = {0x332C4427, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
inline const GUID SID_SHTMLWindow = IID_IHTMLWindow2;

struct IServiceProvider : public IUnknown {
    virtual HRESULT QueryService(REFGUID guidService, REFIID riid, void** ppvObject) = 0;
};

// The hosting browser's window; only closing it is asked for.
struct IHTMLWindow2 : public IUnknown {
    virtual HRESULT close() = 0;
};

// A host that reports failures (zvxhost) hears here, once per work, that the work could
// not be fetched or read, with the text the control shows; it serves as its own service id.
inline const IID IID_IZVPlayerHostReport = {0x6B0C2E51, 0x3F1A, 0x4C8E, {0x9D, 0x27, 0x51, 0xA4, 0x0E, 0x7C, 0x33, 0xB2}};
inline const GUID SID_ZVPlayerHostReport = IID_IZVPlayerHostReport;

struct IZVPlayerHostReport : public IUnknown {
    virtual HRESULT OnWorkFailed(LPCOLESTR source, LPCOLESTR message) = 0;
};

ZV_DEFINE_UUIDOF(IServiceProvider, IID_IServiceProvider)
ZV_DEFINE_UUIDOF(IHTMLWindow2, IID_IHTMLWindow2)
ZV_DEFINE_UUIDOF(IZVPlayerHostReport, IID_IZVPlayerHostReport)
