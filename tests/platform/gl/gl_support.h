// Test support for OpenGL drawing into memory device contexts: a context made current on
// a MemDC for the scope of a test, and pixel comparisons.
#pragma once

#include <cstdint>

#include "platform/gl/gl.h"
#include "platform/gl/wgl.h"
#include "tests/platform/gdi/support.h"

namespace gltest {

inline PIXELFORMATDESCRIPTOR BitmapFormat(BYTE depthBits = 16)
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = depthBits;
    return pfd;
}

// A w x h memory DC with a context current on it while the object lives.
struct GlDC : MemDC {
    HGLRC rc = nullptr;
    GlDC(int w, int h, bool bottomUp = false) : MemDC(w, h, bottomUp)
    {
        const PIXELFORMATDESCRIPTOR pfd = BitmapFormat();
        SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
        rc = wglCreateContext(dc);
        wglMakeCurrent(dc, rc);
    }
    ~GlDC()
    {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(rc);
    }
    // Pixels whose colour bytes are not black.
    int Lit() const
    {
        int n = 0;
        for (int y = 0; y < Surface().Height(); ++y)
            for (int x = 0; x < Surface().Width(); ++x) n += (At(x, y) & 0xFFFFFFu) != 0;
        return n;
    }
};

}  // namespace gltest
