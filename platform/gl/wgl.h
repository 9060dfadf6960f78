// Pixel formats and rendering contexts of device contexts (the WGL calls): a context
// made current on a memory device context draws, through OSMesa, straight into the
// 32-bit bitmap selected into it. Depth buffers are kept per context.
#pragma once

#include "platform/gdi/gdiobj.h"

struct HGLRC__;
typedef HGLRC__* HGLRC;

#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0
#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the 40-byte record");

// The one format offered: RGBA drawn to a 32-bit bitmap with OpenGL, depth bits up to 32.
// Its number (1), or 0 when the request asks for anything else (a window, double
// buffering, colour indexes, another colour depth).
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
// Gives the device context that format; the depth bits come from pfd.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
// The format set on the device context, 0 when none.
int GetPixelFormat(HDC dc);

// A context for a device context that has a pixel format; null otherwise, and null when
// OSMesa or GLU cannot be opened (they are opened by the first call). A context
// deleted before may be handed out again, one last current on a surface of the size of the
// bitmap now selected first: it then has the state of a new context.
HGLRC wglCreateContext(HDC dc);
// Ends the context (made not current first when it is). Its display lists and textures
// are deleted; a few contexts are kept for the next requests, since making one is slow,
// with their buffers at the size of their last surface while those are small.
BOOL wglDeleteContext(HGLRC rc);
// Binds the context to the bitmap now selected into the device context (its whole
// surface is the drawing buffer); null arguments release the current context. Fails for
// a context of no surface.
BOOL wglMakeCurrent(HDC dc, HGLRC rc);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
