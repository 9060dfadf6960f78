// DirectDraw as the control uses it: a DirectDraw object bound to the control window at the
// normal cooperative level, and its primary surface, which here is that window's picture.
// Tests can make the next creation fail, as a machine without a usable display would.
#pragma once

#include "platform/com/unknwn.h"
#include "platform/gdi/gdiobj.h"

#define DDSCL_NORMAL 0x00000008u

#define DDSD_CAPS 0x00000001u
#define DDSD_HEIGHT 0x00000002u
#define DDSD_WIDTH 0x00000004u

#define DDSCAPS_PRIMARYSURFACE 0x00000200u

constexpr HRESULT DD_OK = S_OK;
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = static_cast<HRESULT>(0x887600D4u);
constexpr HRESULT DDERR_NODIRECTDRAWHW = static_cast<HRESULT>(0x88760235u);

struct DDSCAPS {
    DWORD dwCaps;
};

struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    DDSCAPS ddsCaps;
};
typedef DDSURFACEDESC* LPDDSURFACEDESC;

struct IDirectDrawSurface : public IUnknown {
    // Width and height of the surface (the window's client area for the primary one).
    virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC lpDDSurfaceDesc) = 0;
    // A device context over the surface's pixels, given back with ReleaseDC.
    virtual HRESULT GetDC(HDC* phdc) = 0;
    virtual HRESULT ReleaseDC(HDC hdc) = 0;
};
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;

struct IDirectDraw : public IUnknown {
    virtual HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) = 0;
    // Only the primary surface (DDSD_CAPS with DDSCAPS_PRIMARYSURFACE) is offered.
    virtual HRESULT CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc, IDirectDrawSurface** lplpDDSurface,
                                  IUnknown* pUnkOuter) = 0;
};
typedef IDirectDraw* LPDIRECTDRAW;

HRESULT DirectDrawCreate(GUID* lpGUID, IDirectDraw** lplpDD, IUnknown* pUnkOuter);

namespace zvddraw {

enum class Failure {
    None,
    Create,          // DirectDrawCreate fails
    PrimarySurface,  // CreateSurface of the primary surface fails
};

// The next call of that kind fails once (tests).
void FailNext(Failure failure);

}  // namespace zvddraw
