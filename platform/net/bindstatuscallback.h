// Binding status callbacks: how an asynchronous binding reports to the one who started it
// (start, progress, the data as a storage medium, the end), and the records they pass.
#pragma once

#include "platform/net/bindctx.h"
#include "platform/win/handle.h"

struct IEnumFORMATETC;  // not provided: format negotiation is not done

// Storage-medium types.
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_FILE = 2;
constexpr DWORD TYMED_ISTREAM = 4;
constexpr DWORD TYMED_ISTORAGE = 8;

// Bind flags (GetBindInfo).
constexpr DWORD BINDF_ASYNCHRONOUS = 0x00000001;
constexpr DWORD BINDF_ASYNCSTORAGE = 0x00000002;

// Bind verbs (BINDINFO::dwBindVerb). A POST's bytes come as stgmedData: a stream
// (TYMED_ISTREAM) read from where it stands, cbstgmedData bytes; the binding releases it.
constexpr DWORD BINDVERB_GET = 0;
constexpr DWORD BINDVERB_POST = 1;

// Data notification flags (OnDataAvailable).
constexpr DWORD BSCF_FIRSTDATANOTIFICATION = 0x01;
constexpr DWORD BSCF_INTERMEDIATEDATANOTIFICATION = 0x02;
constexpr DWORD BSCF_LASTDATANOTIFICATION = 0x04;
constexpr DWORD BSCF_DATAFULLYAVAILABLE = 0x08;

// Progress status codes (OnProgress).
constexpr ULONG BINDSTATUS_FINDINGRESOURCE = 1;
constexpr ULONG BINDSTATUS_CONNECTING = 2;
constexpr ULONG BINDSTATUS_REDIRECTING = 3;
constexpr ULONG BINDSTATUS_BEGINDOWNLOADDATA = 4;
constexpr ULONG BINDSTATUS_DOWNLOADINGDATA = 5;
constexpr ULONG BINDSTATUS_ENDDOWNLOADDATA = 6;

// Data aspects.
constexpr DWORD DVASPECT_CONTENT = 1;

typedef WORD CLIPFORMAT;
struct DVTARGETDEVICE;

struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

struct STGMEDIUM {
    DWORD tymed;
    union {
        HANDLE hBitmap;
        HANDLE hMetaFilePict;
        HANDLE hEnhMetaFile;
        HANDLE hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    // Who releases the medium's data; null: the receiver of the medium's own reference.
    IUnknown* pUnkForRelease;
};

struct BINDINFO {
    ULONG cbSize;
    LPWSTR szExtraInfo;
    STGMEDIUM stgmedData;
    DWORD grfBindInfoF;
    DWORD dwBindVerb;
    LPWSTR szCustomVerb;
    DWORD cbstgmedData;
    DWORD dwOptions;
    DWORD dwOptionsFlags;
    DWORD dwCodePage;
    SECURITY_ATTRIBUTES securityAttributes;
    IID iid;
    IUnknown* pUnk;
    DWORD dwReserved;
};

extern const IID IID_IBinding;
extern const IID IID_IBindStatusCallback;

struct IBinding : IUnknown {
    virtual HRESULT Abort() = 0;
    virtual HRESULT Suspend() = 0;
    virtual HRESULT Resume() = 0;
    virtual HRESULT SetPriority(LONG nPriority) = 0;
    virtual HRESULT GetPriority(LONG* pnPriority) = 0;
    virtual HRESULT GetBindResult(CLSID* pclsidProtocol, DWORD* pdwResult, LPOLESTR* pszResult,
                                  DWORD* pdwReserved) = 0;
};

struct IBindStatusCallback : IUnknown {
    // pib is null here: this layer's bindings are stopped through their cancel token.
    virtual HRESULT OnStartBinding(DWORD dwReserved, IBinding* pib) = 0;
    virtual HRESULT GetPriority(LONG* pnPriority) = 0;
    virtual HRESULT OnLowResource(DWORD reserved) = 0;
    virtual HRESULT OnProgress(ULONG ulProgress, ULONG ulProgressMax, ULONG ulStatusCode, LPCWSTR szStatusText) = 0;
    virtual HRESULT OnStopBinding(HRESULT hresult, LPCWSTR szError) = 0;
    virtual HRESULT GetBindInfo(DWORD* grfBINDF, BINDINFO* pbindinfo) = 0;
    // The medium stays the caller's: a receiver that keeps its stream takes a reference.
    virtual HRESULT OnDataAvailable(DWORD grfBSCF, DWORD dwSize, FORMATETC* pformatetc, STGMEDIUM* pstgmed) = 0;
    virtual HRESULT OnObjectAvailable(REFIID riid, IUnknown* punk) = 0;
};
typedef IBindStatusCallback* LPBINDSTATUSCALLBACK;

ZV_DEFINE_UUIDOF(IBinding, IID_IBinding)
ZV_DEFINE_UUIDOF(IBindStatusCallback, IID_IBindStatusCallback)

// A bind context that makes bindings asynchronous and reports them to pbsc: the callback
// is kept (counted) under the object parameter "_BSCB_Holder_", behind a holder object
// that answers for IBindStatusCallback whatever the callback itself answers.
HRESULT CreateAsyncBindCtx(DWORD reserved, IBindStatusCallback* pbsc, IEnumFORMATETC* penumfmtetc,
                           IBindCtx** ppbc);

// Registers pbsc on the bind context as CreateAsyncBindCtx does; the callback it replaces
// goes to ppbscPrevious (counted) when asked for.
HRESULT RegisterBindStatusCallback(IBindCtx* pbc, IBindStatusCallback* pbsc,
                                   IBindStatusCallback** ppbscPrevious, DWORD reserved);

namespace zvnet {

// The status callback registered on the bind context (counted), or null.
IBindStatusCallback* RegisteredCallback(IBindCtx* pbc);

}  // namespace zvnet
