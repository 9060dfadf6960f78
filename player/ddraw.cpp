/*
 * Provides the small part of DirectDraw the control needs on top of ordinary window calls.
 * DirectDrawCreate makes the object, SetCooperativeLevel gives it a window, and CreateSurface,
 * which needs that window first, makes a surface whose size and device context come straight from
 * it. An armed test failure lives in one shared slot and is used up by the creation call it names.
 */
#include "player/ddraw.h"

#include <atomic>

#include "platform/ui/paint.h"
#include "platform/ui/window.h"

namespace zvddraw {

namespace {

std::atomic<Failure> g_nextFailure{Failure::None};

// Compares and clears in one atomic step, so an armed failure hits a single call. A failure of the
// other kind stays armed.
bool TakeFailure(Failure kind)
{
    Failure expected = kind;
    return g_nextFailure.compare_exchange_strong(expected, Failure::None);
}

// The count starts at 1 for the creator, who therefore owes one Release. The last Release deletes
// the object, which must be made with new.
template <class Base>
class RefCounted : public Base {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // Kept in a local because the members are gone after the delete.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    std::atomic<ULONG> refs_{1};
};

class PrimarySurface : public RefCounted<IDirectDrawSurface> {
public:
    explicit PrimarySurface(HWND hwnd) : hwnd_(hwnd) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown) return E_NOINTERFACE;
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override
    {
        if (!desc) return DDERR_INVALIDPARAMS;
        // Measured at each call, so the size follows the window when it is resized.
        RECT rc{};
        if (!::GetClientRect(hwnd_, &rc)) return DDERR_GENERIC;
        desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc->dwWidth = static_cast<DWORD>(rc.right - rc.left);
        desc->dwHeight = static_cast<DWORD>(rc.bottom - rc.top);
        desc->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        return DD_OK;
    }

    HRESULT GetDC(HDC* phdc) override
    {
        if (!phdc) return DDERR_INVALIDPARAMS;
        *phdc = ::GetDC(hwnd_);
        return *phdc ? DD_OK : DDERR_GENERIC;
    }

    HRESULT ReleaseDC(HDC hdc) override { return ::ReleaseDC(hwnd_, hdc) ? DD_OK : DDERR_GENERIC; }

private:
    HWND hwnd_;
};

class DirectDraw : public RefCounted<IDirectDraw> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown) return E_NOINTERFACE;
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) override
    {
        // The window is stored only when the call is valid; a refused call leaves the earlier one
        // bound.
        if (!(dwFlags & DDSCL_NORMAL) || !::IsWindow(hWnd)) return DDERR_INVALIDPARAMS;
        hwnd_ = hWnd;
        return DD_OK;
    }

    HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** surface, IUnknown* outer) override
    {
        if (!surface) return DDERR_INVALIDPARAMS;
        *surface = nullptr;
        if (!desc || outer) return DDERR_INVALIDPARAMS;
        if (!(desc->dwFlags & DDSD_CAPS) || !(desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE))
            return DDERR_INVALIDPARAMS;
        if (!hwnd_) return DDERR_NOCOOPERATIVELEVELSET;
        // The arguments are checked first, so an invalid call does not use up an armed failure.
        // The window is tested again because it may have been destroyed since it was bound.
        if (TakeFailure(Failure::PrimarySurface) || !::IsWindow(hwnd_)) return DDERR_GENERIC;
        *surface = new PrimarySurface(hwnd_);
        return DD_OK;
    }

private:
    HWND hwnd_ = nullptr;
};

}  // namespace

// Replaces a failure still waiting; Failure::None disarms it.
void FailNext(Failure failure) { g_nextFailure = failure; }

}  // namespace zvddraw

HRESULT DirectDrawCreate(GUID* lpGUID, IDirectDraw** lplpDD, IUnknown* pUnkOuter)
{
    if (!lplpDD) return DDERR_INVALIDPARAMS;
    *lplpDD = nullptr;
    // Checked before the armed failure is taken, which thus stays for the next valid call.
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    if (zvddraw::TakeFailure(zvddraw::Failure::Create)) return DDERR_NODIRECTDRAWHW;
    *lplpDD = new zvddraw::DirectDraw;
    return DD_OK;
}
