// OSMesa and GLU are opened by the first context, not when the program starts; without
// them no context is made, the gl* calls do nothing and the tessellator gives nothing.
// Each case runs in a fresh process of its own (a library once opened stays open).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gl/fontoutlines.h"
#include "platform/gl/glproc.h"
#include "platform/gl/tessellate.h"
#include "tests/platform/gl/gl_support.h"

namespace test_platform_gl_libraries {

// Whether a library whose file name contains name is mapped into this process.
bool Mapped(const char* name)
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str().find(name) != std::string::npos;
}

const std::vector<std::vector<gl::Point2>> kSquare = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

TEST(GlLibraries, AreOpenedByTheFirstContext)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (Mapped("libOSMesa") || Mapped("libGLU")) std::_Exit(1);
            gltest::GlDC gl(8, 8);
            if (!gl.rc || !Mapped("libOSMesa") || !Mapped("libGLU")) std::_Exit(2);
            glClearColor(1, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
            if (gl.At(3, 3) != 0xFFFF0000u || gl::Tessellate(kSquare).size() != 6) std::_Exit(3);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GlLibraries, WithoutThemNoContextIsMadeAndNothingFails)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        const char* osmesa;
        const char* glu;
    } cases[] = {
        {"no OSMesa", "libZvNoSuchOSMesa.so.8", nullptr},
        {"no GLU", nullptr, "libZvNoSuchGLU.so.1"},
        {"a library without the entry points", "libz.so.1", "libz.so.1"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                gl::UseLibraries(c.osmesa, c.glu);
                gltest::GlDC gl(8, 8);
                if (gl.rc || GetPixelFormat(gl.dc) != 1 || wglGetCurrentContext()) std::_Exit(1);
                if (!wglMakeCurrent(nullptr, nullptr)) std::_Exit(2);
                // The calls a 3D text makes after a failed context do nothing.
                glClear(GL_COLOR_BUFFER_BIT);
                GLuint texture = 7;
                glGenTextures(1, &texture);
                if (glGetError() != GL_NO_ERROR || glIsList(1000) || texture != 7 || gl.Lit() != 0) std::_Exit(3);
                if (wglUseFontOutlines(gl.dc, 'A', 1, 1000, 0, 0.1f, WGL_FONT_POLYGONS, nullptr)) std::_Exit(4);
                if (c.glu && !gl::Tessellate(kSquare).empty())
                    std::_Exit(5);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "3D text is not drawn")
            << c.what;
    }
}

}  // namespace test_platform_gl_libraries
