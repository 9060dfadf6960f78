// Monikers: names of objects that bind to the object they name or to its storage (a
// stream), and the result codes of the moniker calls.
#pragma once

#include "platform/com/objidl.h"

struct IBindCtx;
struct IMoniker;

// Result codes of the moniker calls not among the common ones.
constexpr HRESULT MK_S_REDUCED_TO_SELF = static_cast<HRESULT>(0x000401E2u);
// This and the next two are answers of CommonPrefixWith: this moniker is the prefix, the other one
// is, or the two are equal. All pass SUCCEEDED, so a caller must compare the code itself.
constexpr HRESULT MK_S_ME = static_cast<HRESULT>(0x000401E4u);
constexpr HRESULT MK_S_HIM = static_cast<HRESULT>(0x000401E5u);
constexpr HRESULT MK_S_US = static_cast<HRESULT>(0x000401E6u);
// The top bit marks failure and makes the value negative as an HRESULT. Only that bit differs from
// MK_S_REDUCED_TO_SELF: 0x800401E2 against 0x000401E2.
constexpr HRESULT MK_E_NEEDGENERIC = static_cast<HRESULT>(0x800401E2u);
constexpr HRESULT MK_E_UNAVAILABLE = static_cast<HRESULT>(0x800401E3u);
constexpr HRESULT MK_E_NOOBJECT = static_cast<HRESULT>(0x800401E5u);
constexpr HRESULT MK_E_NOTBINDABLE = static_cast<HRESULT>(0x800401E8u);
constexpr HRESULT MK_E_NOTBOUND = static_cast<HRESULT>(0x800401E9u);
constexpr HRESULT MK_E_CANTOPENFILE = static_cast<HRESULT>(0x800401EAu);
constexpr HRESULT MK_E_NOINVERSE = static_cast<HRESULT>(0x800401ECu);
constexpr HRESULT MK_E_NOSTORAGE = static_cast<HRESULT>(0x800401EDu);
constexpr HRESULT MK_E_NOPREFIX = static_cast<HRESULT>(0x800401EEu);

// IsSystemMoniker kinds.
constexpr DWORD MKSYS_NONE = 0;
constexpr DWORD MKSYS_URLMONIKER = 6;

// Reduce depths.
constexpr DWORD MKRREDUCE_ONE = 3u << 16;
// Depths are compared whole, not tested as bits: 3 << 16 is 0x30000, which contains both 0x20000
// and 0x10000. A smaller value asks for more reduction, down to 0 for all of it.
constexpr DWORD MKRREDUCE_TOUSER = 2u << 16;
constexpr DWORD MKRREDUCE_THROUGHUSER = 1u << 16;
constexpr DWORD MKRREDUCE_ALL = 0;

extern const IID IID_IPersist;
extern const IID IID_IPersistStream;
extern const IID IID_IMoniker;
extern const IID IID_IEnumMoniker;

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* pClassID) = 0;
};

struct IPersistStream : IPersist {
    // S_OK means changed since the last save and S_FALSE unchanged; both are success codes, so
    // SUCCEEDED cannot tell them apart.
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* pStm) = 0;
    virtual HRESULT Save(IStream* pStm, BOOL fClearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* pcbSize) = 0;
};

struct IEnumMoniker : IUnknown {
    // When fewer than celt are left the result is S_FALSE, with the number handed out in
    // pceltFetched; the caller releases each moniker it receives.
    virtual HRESULT Next(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMoniker** ppenum) = 0;
};

struct IMoniker : IPersistStream {
    // pmkToLeft is the part before this one in a composite, null when there is none.
    virtual HRESULT BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult, void** ppvResult) = 0;
    // Binds to the named object's storage; riid is the interface wanted (IStream here).
    virtual HRESULT BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) = 0;
    virtual HRESULT Reduce(IBindCtx* pbc, DWORD dwReduceHowFar, IMoniker** ppmkToLeft, IMoniker** ppmkReduced) = 0;
    virtual HRESULT ComposeWith(IMoniker* pmkRight, BOOL fOnlyIfNotGeneric, IMoniker** ppmkComposite) = 0;
    virtual HRESULT Enum(BOOL fForward, IEnumMoniker** ppenumMoniker) = 0;
    // Answers with S_OK or S_FALSE, as IsDirty does.
    virtual HRESULT IsEqual(IMoniker* pmkOtherMoniker) = 0;
    virtual HRESULT Hash(DWORD* pdwHash) = 0;
    virtual HRESULT IsRunning(IBindCtx* pbc, IMoniker* pmkToLeft, IMoniker* pmkNewlyRunning) = 0;
    virtual HRESULT GetTimeOfLastChange(IBindCtx* pbc, IMoniker* pmkToLeft, FILETIME* pFileTime) = 0;
    virtual HRESULT Inverse(IMoniker** ppmk) = 0;
    virtual HRESULT CommonPrefixWith(IMoniker* pmkOther, IMoniker** ppmkPrefix) = 0;
    virtual HRESULT RelativePathTo(IMoniker* pmkOther, IMoniker** ppmkRelPath) = 0;
    // The name is CoTaskMemAlloc'ed; the caller frees it.
    virtual HRESULT GetDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) = 0;
    // pchEaten receives how many characters of the name were parsed, so that a caller can go on
    // with the rest.
    virtual HRESULT ParseDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR pszDisplayName, ULONG* pchEaten,
                                     IMoniker** ppmkOut) = 0;
    // S_OK for a system moniker, with its MKSYS_ kind in pdwMksys; S_FALSE otherwise.
    virtual HRESULT IsSystemMoniker(DWORD* pdwMksys) = 0;
};
typedef IMoniker* LPMONIKER;

ZV_DEFINE_UUIDOF(IPersist, IID_IPersist)
ZV_DEFINE_UUIDOF(IPersistStream, IID_IPersistStream)
ZV_DEFINE_UUIDOF(IMoniker, IID_IMoniker)
ZV_DEFINE_UUIDOF(IEnumMoniker, IID_IEnumMoniker)
