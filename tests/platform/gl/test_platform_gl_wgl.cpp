// Pixel formats and contexts: only bitmap RGBA formats are offered, a current context
// draws into the selected bitmap's own memory in either line order, and contexts keep
// their own state, and a kept context goes first to a surface of its last size.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gl/openahead.h"
#include "tests/platform/gl/gl_support.h"

namespace test_platform_gl_wgl {

using gltest::BitmapFormat;
using gltest::GlDC;

TEST(GlPixelFormat, OnlyBitmapRgbaFormatsAreOffered)
{
    MemDC mem(4, 4);
    struct Case {
        const char* what;
        DWORD flags;
        BYTE colorBits;
        BYTE type;
        int expected;
    } cases[] = {
        {"bitmap, OpenGL", PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL, 32, PFD_TYPE_RGBA, 1},
        {"no OpenGL", PFD_DRAW_TO_BITMAP, 32, PFD_TYPE_RGBA, 0},
        {"window", PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL, 32, PFD_TYPE_RGBA, 0},
        {"double buffered", PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER, 32, PFD_TYPE_RGBA, 0},
        {"24 bits", PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL, 24, PFD_TYPE_RGBA, 0},
        {"colour index", PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL, 32, PFD_TYPE_COLORINDEX, 0},
    };
    for (const Case& c : cases) {
        PIXELFORMATDESCRIPTOR pfd = BitmapFormat();
        pfd.dwFlags = c.flags;
        pfd.cColorBits = c.colorBits;
        pfd.iPixelType = c.type;
        EXPECT_EQ(ChoosePixelFormat(mem, &pfd), c.expected) << c.what;
    }
    const PIXELFORMATDESCRIPTOR pfd = BitmapFormat();
    EXPECT_EQ(ChoosePixelFormat(nullptr, &pfd), 0);
    EXPECT_EQ(GetPixelFormat(mem), 0);
    EXPECT_EQ(wglCreateContext(mem), nullptr);  // no format yet
    EXPECT_FALSE(SetPixelFormat(mem, 2, &pfd));
    ASSERT_TRUE(SetPixelFormat(mem, 1, &pfd));
    EXPECT_EQ(GetPixelFormat(mem), 1);
}

// A format ends with its device context: new ones (often at a deleted one's address) start
// without one.
TEST(GlPixelFormat, ANewDeviceContextHasNoFormat)
{
    const PIXELFORMATDESCRIPTOR pfd = BitmapFormat();
    for (int i = 0; i < 8; ++i) {
        HDC dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetPixelFormat(dc), 0) << i;
        EXPECT_EQ(wglCreateContext(dc), nullptr) << i;
        ASSERT_TRUE(SetPixelFormat(dc, 1, &pfd));
        EXPECT_EQ(GetPixelFormat(dc), 1);
        ASSERT_TRUE(DeleteDC(dc));
        EXPECT_EQ(GetPixelFormat(dc), 0);
    }
}

// A white square over the top-left quarter of the viewport's (0, H - h, w, h), drawn
// with the viewport the way a picture at the top-left of a taller bitmap is drawn.
static void DrawTopLeftQuarter(int width, int height, int w, int h)
{
    glViewport(0, height - h, w, h);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glVertex3f(0, 0.5f, 0), glVertex3f(0.5f, 0.5f, 0), glVertex3f(0.5f, 1, 0), glVertex3f(0, 1, 0);
    glEnd();
    glFlush();
    (void)width;
}

TEST(GlContext, DrawsIntoTheBitmapTopLineFirstInEitherLineOrder)
{
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        GlDC g(40, 30, bottomUp);
        ASSERT_NE(g.rc, nullptr);
        EXPECT_EQ(wglGetCurrentContext(), g.rc);
        EXPECT_EQ(wglGetCurrentDC(), g.dc);
        DrawTopLeftQuarter(40, 30, 20, 20);
        // The drawn area is the top-left 20 x 20; its top-left quarter is white.
        EXPECT_EQ(g.At(0, 0), 0xFFFFFFFFu);
        EXPECT_EQ(g.At(9, 9), 0xFFFFFFFFu);
        EXPECT_EQ(g.At(10, 9), 0xFF0000FFu);
        EXPECT_EQ(g.At(9, 10), 0xFF0000FFu);
        EXPECT_EQ(g.At(39, 29), 0xFF0000FFu);  // glClear covers the whole bitmap
    }
}

TEST(GlContext, ContextsKeepTheirOwnStateAndRelease)
{
    GlDC a(8, 8), b(8, 8);
    ASSERT_TRUE(wglMakeCurrent(a.dc, a.rc));
    glClearColor(1, 0, 0, 1);
    ASSERT_TRUE(wglMakeCurrent(b.dc, b.rc));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    ASSERT_TRUE(wglMakeCurrent(a.dc, a.rc));
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    EXPECT_EQ(a.At(3, 3), 0xFFFF0000u);
    EXPECT_EQ(b.At(3, 3), 0xFF00FF00u);

    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // Calls without a current context change nothing.
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    EXPECT_EQ(a.At(3, 3), 0xFFFF0000u);

    // A monochrome bitmap cannot be drawn into; a deleted context is no longer current.
    MemDC mono(8, 8);
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mono, bits);
    EXPECT_FALSE(wglMakeCurrent(mono, a.rc));
    SelectObject(mono, old);
    DeleteObject(bits);
    ASSERT_TRUE(wglMakeCurrent(b.dc, b.rc));
    EXPECT_FALSE(wglDeleteContext(nullptr));
}

TEST(GlContext, ADeletedContextIsKeptAndHandedOutAgainAsNew)
{
    constexpr GLenum kColorClearValue = 0x0C22, kProjectionMatrix = 0x0BA7, kGlProjection = 0x1701;
    // A context that drew, changed its state and made a list and a texture.
    HGLRC first = nullptr;
    {
        GlDC a(8, 8);
        first = a.rc;
        glEnable(GL_LIGHTING);
        glEnable(GL_CULL_FACE);
        glClearColor(1, 0, 0, 1);
        glMatrixMode(kGlProjection);
        glFrustum(-1, 1, -1, 1, 1, 20);
        glNewList(7, GL_COMPILE);
        glEndList();
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        EXPECT_TRUE(glIsList(7));
    }
    // The next context asked for with the same depth is that one, with the state of a new
    // context: nothing enabled, the default clear colour, identity matrices, no lists, and
    // the new surface as its viewport.
    GlDC b(16, 12);
    EXPECT_EQ(b.rc, first);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsList(7));
    GLfloat clear[4] = {9, 9, 9, 9};
    glGetFloatv(kColorClearValue, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
    GLfloat projection[16] = {};
    glGetFloatv(kProjectionMatrix, projection);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(projection[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16);
    EXPECT_EQ(viewport[3], 12);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    EXPECT_EQ(b.At(15, 11), 0xFF0000FFu);

    // Two contexts at once are two; a context deleted twice is kept once.
    GlDC c(8, 8);
    EXPECT_NE(c.rc, b.rc);
    const PIXELFORMATDESCRIPTOR pfd = BitmapFormat();
    MemDC d(8, 8);
    SetPixelFormat(d.dc, ChoosePixelFormat(d.dc, &pfd), &pfd);
    HGLRC once = wglCreateContext(d.dc);
    EXPECT_TRUE(wglDeleteContext(once));
    EXPECT_FALSE(wglDeleteContext(once));
    HGLRC again = wglCreateContext(d.dc), other = wglCreateContext(d.dc);
    EXPECT_EQ(again, once);
    EXPECT_NE(other, again);
    wglDeleteContext(again);
    wglDeleteContext(other);
}

// A kept context goes first to a surface of the size it last drew on, though kept
// earlier than another, and draws all of that surface, not the memory it was parked on.
TEST(GlContext, AKeptContextGoesFirstToASurfaceOfItsLastSize)
{
    // Contexts held while the test runs take those kept by earlier tests.
    GlDC held[] = {{4, 4}, {4, 4}, {4, 4}, {4, 4}};
    auto a = std::make_unique<GlDC>(64, 24);
    auto b = std::make_unique<GlDC>(8, 8);
    const HGLRC wide = a->rc, small = b->rc;
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    a.reset();
    b.reset();
    // b went back last; a 64 x 24 surface still gets a's context, and an 8 x 8 one b's.
    GlDC c(64, 24, true), d(8, 8);
    EXPECT_EQ(c.rc, wide);
    EXPECT_EQ(d.rc, small);
    for (GlDC* g : {&c, &d}) {
        ASSERT_TRUE(wglMakeCurrent(g->dc, g->rc));
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glFlush();
        EXPECT_EQ(g->Lit(), g->Surface().Width() * g->Surface().Height());
        EXPECT_EQ(g->At(0, 0), 0xFF00FF00u);
        EXPECT_EQ(g->At(g->Surface().Width() - 1, g->Surface().Height() - 1), 0xFF00FF00u);
    }
}

// A lit, depth-tested, culled triangle in perspective over a grey clear, as 3D text draws.
static std::vector<uint32_t> DrawLitTriangle(gltest::GlDC& g, int w, int h)
{
    constexpr GLenum kGlProjection = 0x1701, kGlModelView = 0x1700;
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(kGlProjection);
    glFrustum(-1, 1, -1, 1, 1, 20);
    glMatrixMode(kGlModelView);
    glTranslatef(0, 0, -2);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glBegin(GL_TRIANGLES);
    glNormal3f(0.3f, 0.2f, 1);
    glVertex3f(-1, -1, 0), glVertex3f(1, -1, 0.5f), glVertex3f(0, 1, 0);
    glEnd();
    glFlush();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(g.At(x, y));
    return pixels;
}

// A context made ready on a thread of its own is handed out once, with the state of a new
// context, and draws what a new one draws.
TEST(GlContext, AContextMadeReadyAheadIsNewAndDrawsAsANewOne)
{
    // A depth no other test asks for: no kept context of it exists.
    constexpr BYTE kDepth = 24;
    const PIXELFORMATDESCRIPTOR pfd = gltest::BitmapFormat(kDepth);
    auto makeCurrent = [&](gltest::GlDC& g) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(g.rc);
        SetPixelFormat(g.dc, ChoosePixelFormat(g.dc, &pfd), &pfd);
        g.rc = wglCreateContext(g.dc);
        return wglMakeCurrent(g.dc, g.rc);
    };
    gltest::GlDC fresh(48, 36);
    ASSERT_TRUE(makeCurrent(fresh));
    const std::vector<uint32_t> expected = DrawLitTriangle(fresh, 48, 36);
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [&](uint32_t p) { return p != expected.front(); }), 200);

    gl::OpenInBackground(1, kDepth);
    for (int i = 0; i < 6000 && gl::ReadyContexts(kDepth) < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(gl::ReadyContexts(kDepth), 1);
    gltest::GlDC ready(48, 36);
    ASSERT_TRUE(makeCurrent(ready));
    EXPECT_NE(ready.rc, fresh.rc);
    EXPECT_EQ(gl::ReadyContexts(kDepth), 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 48);
    EXPECT_EQ(viewport[3], 36);
    EXPECT_EQ(DrawLitTriangle(ready, 48, 36), expected);
}

// A program that ends while contexts are still being made ready ends cleanly: in a process
// of its own, which has not used OpenGL before, the making starts and the program ends at
// once, several times over.
TEST(GlContext, AProgramEndingWhileContextsAreMadeReadyEndsCleanly)
{
    if (std::getenv("ZV_TEST_END_WHILE_READYING")) {
        gl::OpenInBackground(2, 16);
        std::exit(0);
    }
    for (int run = 0; run < 3; ++run) {
        std::string filter = "--gtest_filter=GlContext.AProgramEndingWhileContextsAreMadeReadyEndsCleanly";
        char* argv[] = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};
        std::vector<std::string> env{"ZV_TEST_END_WHILE_READYING=1"};
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(0, posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()));
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(0, WEXITSTATUS(status));
        }
    }
}

}  // namespace test_platform_gl_wgl
