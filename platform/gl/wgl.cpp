#include "platform/gl/wgl.h"

#include <GL/osmesa.h>

#include <map>
#include <memory>

#include "platform/gdi/dc.h"
#include "platform/gl/glproc.h"

struct HGLRC__ {
    OSMesaContext context = nullptr;
};

namespace {

constexpr int kFormat = 1;
constexpr BYTE kColorBits = 32;
constexpr BYTE kMaxDepthBits = 32;

// Depth bits of each device context that was given the format.
std::map<HDC, BYTE>& Formats()
{
    static std::map<HDC, BYTE> formats;
    return formats;
}

HGLRC g_current = nullptr;
HDC g_currentDc = nullptr;

}  // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd)
{
    if (!gdi::DcOf(dc) || !pfd) return 0;
    const DWORD needed = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
    if ((pfd->dwFlags & needed) != needed || (pfd->dwFlags & (PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER))) return 0;
    if (pfd->iPixelType != PFD_TYPE_RGBA || pfd->cColorBits != kColorBits || pfd->cDepthBits > kMaxDepthBits)
        return 0;
    return kFormat;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd)
{
    if (format != kFormat || !ChoosePixelFormat(dc, pfd)) return FALSE;
    Formats()[dc] = pfd->cDepthBits;
    return TRUE;
}

int GetPixelFormat(HDC dc)
{
    return gdi::DcOf(dc) && Formats().count(dc) ? kFormat : 0;
}

HGLRC wglCreateContext(HDC dc)
{
    if (!GetPixelFormat(dc)) return nullptr;
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, Formats()[dc], 0, 0, nullptr);
    if (!context) return nullptr;
    HGLRC rc = new HGLRC__;
    rc->context = context;
    return rc;
}

BOOL wglDeleteContext(HGLRC rc)
{
    if (!rc) return FALSE;
    if (rc == g_current) wglMakeCurrent(nullptr, nullptr);
    OSMesaDestroyContext(rc->context);
    delete rc;
    return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc)
{
    if (!rc) {
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        g_current = nullptr;
        g_currentDc = nullptr;
        return TRUE;
    }
    gdi::DeviceContext* d = gdi::DcOf(dc);
    gdi::Surface* surface = d ? d->Target() : nullptr;
    if (!surface || d->Monochrome()) return FALSE;
    if (!OSMesaMakeCurrent(rc->context, surface->Bits(), GL_UNSIGNED_BYTE, surface->Width(), surface->Height()))
        return FALSE;
    // OpenGL counts lines from the bottom: memory row 0 is the bottom line only on a
    // bottom-up surface.
    OSMesaPixelStore(OSMESA_Y_UP, surface->BottomUp() ? 1 : 0);
    g_current = rc;
    g_currentDc = dc;
    return TRUE;
}

HGLRC wglGetCurrentContext() { return g_current; }
HDC wglGetCurrentDC() { return g_currentDc; }

namespace gl {

void* ProcAddress(const char* name) { return reinterpret_cast<void*>(OSMesaGetProcAddress(name)); }

}  // namespace gl
