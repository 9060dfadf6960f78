// The Flash control and the interfaces between it and a windowless host: the control's
// own (IShockwaveFlash, drawing, windowless messages, quick activation) and the site's
// that the control calls (windowless in-place site, bind host, service provider, timer
// service), and the events it raises. Only the calls a host here makes or answers are
// declared. The control plays movies with the SWF player of this folder; it fetches its
// movie through the host's bind host and moves on only when the host calls its timer sink.
#pragma once

#include <functional>
#include <memory>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/oleidl.h"
#include "platform/com/variant.h"
#include "platform/gdi/gdiobj.h"
#include "platform/net/bindctx.h"
#include "platform/net/bindstatuscallback.h"
#include "platform/net/moniker.h"
#include "platform/script/frameshare.h"

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
inline const CLSID CLSID_ShockwaveFlash = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6C-AE6D-11CF-96B8-444553540000}
inline const IID IID_IShockwaveFlash = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6D-AE6D-11CF-96B8-444553540000}
inline const IID DIID_ShockwaveFlashEvents = {0xD27CDB6D, 0xAE6D, 0x11CF,
                                             {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline const IID IID_IViewObjectEx = {0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};
inline const IID IID_IOleInPlaceObjectWindowless = {0x1C2056CC, 0x5EF4, 0x101B,
                                                    {0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29}};
inline const IID IID_IOleInPlaceSiteWindowless = {0x922EADA0, 0x3424, 0x11CF,
                                                  {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
inline const IID IID_IQuickActivate = {0xCF51ED10, 0x62FE, 0x11CF, {0xBF, 0x86, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0x36}};
inline const IID IID_IServiceProvider = {0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
inline const IID IID_IBindHost = {0xFC4801A1, 0x2BA9, 0x11CF, {0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52}};
inline const IID IID_ITimerService = {0x3050F35F, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline const IID IID_ITimer = {0x3050F360, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline const IID IID_ITimerSink = {0x3050F361, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

#define DVASPECT_CONTENT 1

class PLPictureBudget;

// {56F1900B-DD76-4039-8764-A549B3205AD8}
inline const IID IID_IFlashWorkHost = {0x56F1900B, 0xDD76, 0x4039, {0x87, 0x64, 0xA5, 0x49, 0xB3, 0x20, 0x5A, 0xD8}};

// What the container's service provider gives the control of the work the movie plays in:
// the work's memory budget, from which the movie's bitmaps, decoded sounds, loaded movies
// and load bodies take their shares, and the opening of the addresses its GetURL actions
// name, which the work's rules allow or refuse. Without it a movie opens nothing.
struct IFlashWorkHost : IUnknown {
    virtual std::shared_ptr<PLPictureBudget> MemoryBudget() = 0;
    // url in the system's code page; S_FALSE when the work did not open it.
    virtual HRESULT OpenAddress(const char* url) = 0;
    // The movie loaded by the movie whose scripts ask for what follows (the monikers and
    // bindings of a load, an address to open) until told again, by the address its load
    // named, in the system's code page; "" (or null) for the movie itself. What it reaches
    // is what its own address reaches, within the movie's.
    virtual void SetAskingMovie(const char* address) = 0;
    // The share of the container's frame the movie's scripts spend from, with the scripts
    // of everything else on the page (none: a whole frame's budget every frame). A movie
    // that finds it spent waits for the next frame.
    virtual scriptshare::FrameShare* ScriptShare() = 0;
    // A run of the movie's that a bound stopped, or its reading that failed after it was
    // put, in a line of UTF-8 that names it.
    virtual void ScriptStopped(const char* text) = 0;
    // Work that makes ready what the movie's first frames will take, for the container to
    // run on the frame's thread in what its frames leave: called with a test of whether to
    // stop, it works in steps until told to stop or done, and says whether it is done. The
    // container may drop it.
    using AheadWork = std::function<bool(const std::function<bool()>& stop)>;
    virtual void WorkAhead(AheadWork work) = 0;
};

struct ITimerSink : IUnknown {
    virtual HRESULT OnTimer(VARIANT vtimeAdvise) = 0;
};

struct ITimer : IUnknown {
    virtual HRESULT Advise(VARIANT vtimeMin, VARIANT vtimeMax, VARIANT vtimeInterval, DWORD dwFlags,
                           ITimerSink* pTimerSink, DWORD* pdwCookie) = 0;
    virtual HRESULT Unadvise(DWORD dwCookie) = 0;
    virtual HRESULT Freeze(BOOL fFreeze) = 0;
    virtual HRESULT GetTime(VARIANT* pvtime) = 0;
};

struct ITimerService : IUnknown {
    virtual HRESULT CreateTimer(ITimer* pReferenceTimer, ITimer** ppNewTimer) = 0;
    virtual HRESULT GetNamedTimer(REFGUID rguidName, ITimer** ppTimer) = 0;
    virtual HRESULT SetNamedTimerReference(REFGUID rguidName, ITimer* pReferenceTimer) = 0;
};

struct IServiceProvider : IUnknown {
    virtual HRESULT QueryService(REFGUID guidService, REFIID riid, void** ppvObject) = 0;
};

struct IBindHost : IUnknown {
    virtual HRESULT CreateMoniker(LPOLESTR szName, IBindCtx* pBC, IMoniker** ppmk, DWORD dwReserved) = 0;
    virtual HRESULT MonikerBindToStorage(IMoniker* pMk, IBindCtx* pBC, IBindStatusCallback* pBSC, REFIID riid,
                                         void** ppvObj) = 0;
    virtual HRESULT MonikerBindToObject(IMoniker* pMk, IBindCtx* pBC, IBindStatusCallback* pBSC, REFIID riid,
                                        void** ppvObj) = 0;
};

// The site of a control drawn into its container's surface, with no window of its own.
struct IOleInPlaceSiteWindowless : IUnknown {
    virtual HRESULT OnPosRectChange(LPCRECT lprcPosRect) = 0;
    virtual HRESULT OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) = 0;
    virtual HRESULT CanWindowlessActivate() = 0;
    virtual HRESULT GetCapture() = 0;
    virtual HRESULT SetCapture(BOOL fCapture) = 0;
    virtual HRESULT GetFocus() = 0;
    virtual HRESULT SetFocus(BOOL fFocus) = 0;
    virtual HRESULT GetDC(LPCRECT pRect, DWORD grfFlags, HDC* phDC) = 0;
    virtual HRESULT ReleaseDC(HDC hDC) = 0;
    virtual HRESULT InvalidateRect(LPCRECT pRect, BOOL fErase) = 0;
    virtual HRESULT OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) = 0;
};

struct IShockwaveFlash : IUnknown {
    virtual HRESULT get_ReadyState(long* state) = 0;
    virtual HRESULT get_TotalFrames(long* count) = 0;
    virtual HRESULT get_Playing(VARIANT_BOOL* playing) = 0;
    virtual HRESULT put_Playing(VARIANT_BOOL playing) = 0;
    virtual HRESULT get_WMode(BSTR* mode) = 0;
    virtual HRESULT put_WMode(BSTR mode) = 0;
    virtual HRESULT get_Movie(BSTR* url) = 0;
    virtual HRESULT put_Movie(BSTR url) = 0;
    virtual HRESULT get_FrameNum(long* frame) = 0;
    virtual HRESULT put_FrameNum(long frame) = 0;
    virtual HRESULT get_Loop(VARIANT_BOOL* loop) = 0;
    virtual HRESULT put_Loop(VARIANT_BOOL loop) = 0;
    virtual HRESULT Play() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Back() = 0;
    virtual HRESULT Forward() = 0;
    virtual HRESULT Rewind() = 0;
    virtual HRESULT StopPlay() = 0;
    virtual HRESULT GotoFrame(long frame) = 0;
    virtual HRESULT CurrentFrame(long* frame) = 0;
    virtual HRESULT IsPlaying(VARIANT_BOOL* playing) = 0;
    // 0 low, 1 high, 2 starting low, 3 starting high.
    virtual HRESULT get_Quality(long* quality) = 0;
    virtual HRESULT put_Quality(long quality) = 0;
    // "Low", "Medium", "High", "Best", "AutoLow", "AutoHigh".
    virtual HRESULT get_Quality2(BSTR* quality) = 0;
    virtual HRESULT put_Quality2(BSTR quality) = 0;
};

// The control's events, raised on the sink a container gives at quick activation.
struct ShockwaveFlashEvents : IDispatch {
    // A movie's FSCommand: the command and its arguments.
    virtual HRESULT FSCommand(BSTR command, BSTR args) = 0;
};

struct IViewObjectEx : IUnknown {
    // Draws at lprcBounds; aspect data, target device and the continue callback are not used.
    virtual HRESULT Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect, void* ptd, HDC hdcTargetDev, HDC hdcDraw,
                         LPCRECT lprcBounds, LPCRECT lprcWBounds, void* pfnContinue, ULONG_PTR dwContinue) = 0;
};

struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
    virtual HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) = 0;
};

struct IPropertyNotifySink : IUnknown {
    virtual HRESULT OnChanged(LONG dispID) = 0;
    virtual HRESULT OnRequestEdit(LONG dispID) = 0;
};

struct QACONTAINER {
    ULONG cbSize;
    IOleClientSite* pClientSite;
    IUnknown* pAdviseSink;
    IPropertyNotifySink* pPropertyNotifySink;
    IUnknown* pUnkEventSink;
    DWORD dwAmbientFlags;
    ULONG colorFore, colorBack;
    void* hFont;
    IUnknown* pUndoMgr;
    DWORD dwAppearance;
    LONG lcid;
    void* hpal;
    IBindHost* pBindHost;
    IUnknown* pOleControlSite;
    IServiceProvider* pServiceProvider;
};

struct QACONTROL {
    ULONG cbSize;
    DWORD dwMiscStatus, dwViewStatus, dwEventCookie, dwPropNotifyCookie, dwPointerActivationPolicy;
};

struct IQuickActivate : IUnknown {
    virtual HRESULT QuickActivate(QACONTAINER* pQaContainer, QACONTROL* pQaControl) = 0;
};

ZV_DEFINE_UUIDOF(IFlashWorkHost, IID_IFlashWorkHost)
ZV_DEFINE_UUIDOF(ITimerSink, IID_ITimerSink)
ZV_DEFINE_UUIDOF(ITimer, IID_ITimer)
ZV_DEFINE_UUIDOF(ITimerService, IID_ITimerService)
ZV_DEFINE_UUIDOF(IServiceProvider, IID_IServiceProvider)
ZV_DEFINE_UUIDOF(IBindHost, IID_IBindHost)
ZV_DEFINE_UUIDOF(IOleInPlaceSiteWindowless, IID_IOleInPlaceSiteWindowless)
ZV_DEFINE_UUIDOF(IShockwaveFlash, IID_IShockwaveFlash)
ZV_DEFINE_UUIDOF(ShockwaveFlashEvents, DIID_ShockwaveFlashEvents)
ZV_DEFINE_UUIDOF(IViewObjectEx, IID_IViewObjectEx)
ZV_DEFINE_UUIDOF(IOleInPlaceObjectWindowless, IID_IOleInPlaceObjectWindowless)
ZV_DEFINE_UUIDOF(IQuickActivate, IID_IQuickActivate)

namespace flash {

// Registers the control's class so that CoCreateInstance makes it. Idempotent.
void RegisterFlashControl();

}  // namespace flash
