// 3D text frames: the object's pixels equal a rendering made here with the same OpenGL
// calls written out directly, at chosen steps of the animation, filled and outlined, with
// and without texture, opaque and with black transparent, after the warm-up and after the
// texts were made ready ahead of their page; the 80-frame
// cycle; the bitmap and glyph-list sizes; "SetText" and "Text"; texture sizes; a texture
// that cannot be had; a system without OSMesa.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>

#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "docmodel/MaterialBase.h"
#include "objects/general/text3d/ZVD3DText.h"
#include "objects/general/text3d/ZVDPlayM3DText.h"
#include "platform/gl/fontoutlines.h"
#include "platform/gl/glproc.h"
#include "platform/gl/openahead.h"
#include "platform/win/clock.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/platform/gl/gl_support.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace test_objects_general_text3d_frames {

constexpr uint32_t kGround = 0xFF203040;
const char kTextureItem[] = "图片\\纹理.png";

// A 300 x 100 picture: red top half, blue bottom half, a green band on the right.
std::string TexturePng()
{
    QImage img(300, 100, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 0));
    for (int y = 50; y < 100; ++y)
        for (int x = 0; x < 300; ++x) img.setPixel(x, y, qRgb(0, 0, 255));
    for (int y = 0; y < 100; ++y)
        for (int x = 270; x < 300; ++x) img.setPixel(x, y, qRgb(0, 255, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The texture the object should make of that picture: RGB, the bottom line first (the
// picture kit's memory order), scaled to 256 x 128.
std::vector<uint8_t> ExpectedTexture()
{
    QImage img = QImage::fromData(QByteArray::fromStdString(TexturePng())).convertToFormat(QImage::Format_RGB32);
    std::vector<uint8_t> rgb;
    for (int y = img.height() - 1; y >= 0; --y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            rgb.insert(rgb.end(), {static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)),
                                   static_cast<uint8_t>(qBlue(p))});
        }
    std::vector<uint8_t> scaled(256 * 128 * 3);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gluScaleImage(GL_RGB, 300, 100, GL_UNSIGNED_BYTE, rgb.data(), 256, 128, GL_UNSIGNED_BYTE, scaled.data());
    return scaled;
}

struct Vec4 {
    float v[4];
};

// init + steps * delta in X, Y and Z.
Vec4 At(const float* init, const float* delta, int steps, int n = 4)
{
    Vec4 r{};
    for (int i = 0; i < n; ++i) r.v[i] = init[i] + (i < 3 ? static_cast<float>(steps) * delta[i] : 0);
    return r;
}

// The frame the object should give at animation step k, rendered here directly: a w x h
// picture, 0xAARRGGBB.
std::vector<uint32_t> Reference(const CZVD3DText& d, const char* text, int k, int w, int h, bool textured)
{
    const int bw = 2 * std::max(w, 10), bh = 2 * std::max(h, 10);
    gltest::GlDC g(bw, bh);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    const Vec4 l0c = At(d.Light0InitColor, d.Light0DeltaColor, k), l0p = At(d.Light0InitPosition, d.Light0DeltaPosition, k);
    const Vec4 l1c = At(d.Light1InitColor, d.Light1DeltaColor, k), l1p = At(d.Light1InitPosition, d.Light1DeltaPosition, k);
    const Vec4 l1d = At(d.Light1InitDirection, d.Light1DeltaDirection, k);
    const Vec4 em = At(d.InitMatEmission, d.DeltaMatEmission, k);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, l0c.v);
    glLightfv(GL_LIGHT0, GL_SPECULAR, l0c.v);
    glLightfv(GL_LIGHT0, GL_POSITION, l0p.v);
    glLightfv(GL_LIGHT0, GL_AMBIENT, d.Ambient);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, d.Ambient);
    glEnable(GL_LIGHT0);
    if (d.EnableLight1) {
        glLightfv(GL_LIGHT1, GL_POSITION, l1p.v);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, l1c.v);
        glLightfv(GL_LIGHT1, GL_SPECULAR, l1c.v);
        glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 10);
        glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, d.Light1Cutoff);
        glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, l1d.v);
        glEnable(GL_LIGHT1);
    }
    const float white[4] = {1, 1, 1, 1};
    glEnable(GL_LIGHTING);
    glMaterialf(GL_FRONT, GL_SHININESS, d.MatShininess);
    glMaterialfv(GL_FRONT, GL_SPECULAR, white);
    glMaterialfv(GL_FRONT, GL_EMISSION, em.v);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);

    GLuint texture = 0;
    if (textured) {
        const std::vector<uint8_t> pixels = ExpectedTexture();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, 256, 128, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        const float s[4] = {1, 0, 0, 0}, t[4] = {0, 1, 0, 0};
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_2D);
    }

    HFONT font = CreateFontIndirect(&d.LogFont);
    HGDIOBJ old = SelectObject(g, font);
    GLuint lists = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, ++lists) {
        DWORD code = *p;
        if ((code & 0x80) && p[1]) code = code << 8 | *++p;
        wglUseFontOutlinesA(g, code, 1, 1000 + lists, 0, d.Extent, d.TextMode ? WGL_FONT_POLYGONS : WGL_FONT_LINES,
                            nullptr);
    }
    SelectObject(g, old);
    DeleteObject(font);

    glViewport(0, bh - h, w, h);
    if (d.Transparent)
        glClearColor(0, 0, 0, 0);
    else
        glClearColor(d.BGColor[0], d.BGColor[1], d.BGColor[2], d.BGColor[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Vec4 pos = At(d.InitPosition, d.DeltaPosition, k);
    const Vec4 rot = At(d.InitRotation, d.DeltaRotation, k, 3), scale = At(d.InitScale, d.DeltaScale, k, 3);
    glLoadIdentity();
    glTranslatef(pos.v[0], pos.v[1], pos.v[2]);
    glRotatef(rot.v[0], 1, 0, 0);
    glRotatef(rot.v[1], 0, 1, 0);
    glRotatef(rot.v[2], 0, 0, 1);
    glScalef(scale.v[0], scale.v[1], scale.v[2]);
    for (GLuint i = 0; i < lists; ++i) glCallList(1000 + i);
    glFlush();
    if (texture) glDeleteTextures(1, &texture);

    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(g.At(x, y));
    return out;
}

class Text3DTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureGuiApp();
        s_dir = new pagestest::TempFolder;
        s_library = s_dir->Path() + "/纹理库.zvb";
        ASSERT_TRUE(mattest::WriteLibrary(s_library, {{kTextureItem, TexturePng()}}));
    }
    static void TearDownTestSuite()
    {
        CloseMaterialLibraries(GetMaterialLibraryList());
        delete s_dir;
        s_dir = nullptr;
    }

    Text3DTest() { PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString&) -> BOOL { return 0; }; }

    void ClearBack()
    {
        PLBmp* back = ctrl.GetBackBuffer();
        for (int y = 0; y < back->GetHeight(); ++y)
            for (int x = 0; x < back->GetWidth(); ++x) back->SetPixel(x, y, kGround);
    }

    // A model of data (taken over), Location as given, shown: waiting, entering, shown.
    std::unique_ptr<CZVDPlayM3DText> Make(CZVD3DText* data, RECT loc = RECT{20, 30, 180, 110})
    {
        ClearBack();
        data->Location = loc;
        std::unique_ptr<CZVDPlayM3DText> model(static_cast<CZVDPlayM3DText*>(data->CreatePlayModel()));
        EXPECT_TRUE(model->Init(&ctrl));
        EXPECT_EQ(model->m_nEffectState, ZVD_EFFECT_WAITING);
        Enter(*model);
        return model;
    }
    static void Enter(CZVDPlayMObject& m)
    {
        m.Reset();
        m.Tick(0);
        m.Tick(0);
    }
    uint32_t Back(int x, int y) { return ctrl.GetBackBuffer()->GetPixel(x, y); }

    // The object's drawn area against the direct rendering: differing pixels, and the
    // pixels the text lit. steps: of the animation since the object last entered (the
    // step counter, which entering does not reset, unless given).
    std::pair<int, int> Compare(const CZVDPlayM3DText& m, const char* text, bool textured, int steps = -1)
    {
        const CZVD3DText& d = *static_cast<const CZVD3DText*>(m.m_pData);
        const RECT& r = m.m_rcCurrent;
        const int w = r.right - r.left, h = r.bottom - r.top;
        const std::vector<uint32_t> ref = Reference(d, text, steps < 0 ? m.m_nStep : steps, w, h, textured);
        int differ = 0, lit = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t rendered = ref[static_cast<size_t>(y * w + x)];
                uint32_t expected = rendered;
                if (d.Transparent) expected = (rendered & 0xFFFFFFu) ? rendered | 0xFF000000u : kGround;
                differ += Back(r.left + x, r.top + y) != expected;
                lit += (rendered & 0xFFFFFFu) != 0;
            }
        return {differ, lit};
    }

    static inline pagestest::TempFolder* s_dir = nullptr;
    static inline std::string s_library;

    pmtest::TestCtrl ctrl{200, 150};
    pmtest::ScopedLink link;
};

TEST_F(Text3DTest, FramesMatchTheDirectRendering)
{
    struct Case {
        const char* what;
        const char* text;
        UINT mode;
        BOOL transparent;
        bool animated;
        int steps;  // frames after entering
        bool light1;
    } cases[] = {
        {"filled, entering", "Zv3D", 1, 1, false, 0, false},
        {"filled, animated, step 30", "Zv3D", 1, 1, true, 29, false},
        {"filled, animated, step 79", "Zv3D", 1, 1, true, 78, true},
        {"outlines, opaque", "Zv3D", 0, 0, false, 0, false},
        {"Chinese, opaque, spot light", "立体文字", 1, 0, true, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* d = new CZVD3DText;
        d->Text = c.text;
        d->TextMode = c.mode;
        d->Transparent = c.transparent;
        d->BGColor[0] = 0.25f;
        d->BGColor[2] = 0.5f;
        d->InitPosition[0] = -1.25f;
        d->InitPosition[1] = -0.25f;
        if (c.animated) {
            d->DeltaRotation[1] = 0.5f;
            d->DeltaRotation[0] = 0.25f;
            d->DeltaPosition[2] = -0.015625f;
            d->DeltaScale[0] = 0.0078125f;
            d->DeltaMatEmission[0] = 0.0078125f;
            d->Light0DeltaPosition[0] = 0.03125f;
        }
        if (c.light1) {
            d->EnableLight1 = 1;
            d->Light1InitColor[0] = 1;
            d->Light1InitColor[3] = 1;
            d->Light1DeltaColor[1] = 0.0078125f;
            d->Light1DeltaDirection[0] = 0.0078125f;
        }
        auto m = Make(d);
        for (int i = 0; i < c.steps; ++i) m->Tick(30 * (i + 1));
        EXPECT_EQ(m->Draw(0, 0), 2);
        ASSERT_NE(m->m_hGLRC, nullptr);
        EXPECT_EQ(m->m_nStep, c.animated ? c.steps + 1 : 0);
        const auto [differ, lit] = Compare(*m, c.text, false);
        EXPECT_EQ(differ, 0);
        EXPECT_GT(lit, 150);
        // Outside the object the back buffer is untouched.
        EXPECT_EQ(Back(19, 60), kGround);
        EXPECT_EQ(Back(180, 60), kGround);
        EXPECT_EQ(Back(100, 110), kGround);
        // A smaller rectangle of odd size gets a mask of its own.
        ClearBack();
        m->m_rcCurrent = RECT{25, 33, 146, 96};
        m->Draw(0, 0);
        EXPECT_EQ(Compare(*m, c.text, false).first, 0);
        EXPECT_EQ(Back(146, 60), kGround);
    }
}

// The warm-up's bitmaps and contexts (which drew outlines and a spot light at the texts'
// own size) come to the next models of that size with a new context's state.
TEST_F(Text3DTest, AfterTheWarmUpFramesStillMatchTheDirectRendering)
{
    const std::string object = u8R"(<ZaventaObj Stamp="Zaventa.3DText" CLSID="{D6270200-A8C7-11D6-85D4-00AA006CBFCC}")"
                               u8R"( name="立体"><Location Left="20" Top="30" Right="180" Bottom="110"/>)";
    CZVDPlayM3DText::WarmUp({
        u8R"(<ZaventaScene name="封面"><SceneInfo><SceneName>封面</SceneName></SceneInfo></ZaventaScene>)",
        u8R"(<ZaventaScene name="文字"><SceneInfo><SceneName>文字</SceneName></SceneInfo>)" + object +
            "<Text>Zv3D</Text></ZaventaObj>" + object + u8"<Text>立体文字</Text><TextMode>0</TextMode></ZaventaObj>" +
            "</ZaventaScene>",
    });
    struct Case {
        const char* what;
        const char* text;
        UINT mode;
        BOOL transparent;
    } cases[] = {
        {"filled", "Zv3D", 1, 1},
        {"Chinese outlines, opaque", "立体文字", 0, 0},
    };
    std::vector<std::unique_ptr<CZVDPlayM3DText>> models;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* d = new CZVD3DText;
        d->Text = c.text;
        d->TextMode = c.mode;
        d->Transparent = c.transparent;
        d->InitPosition[0] = -1.25f;
        d->InitPosition[1] = -0.25f;
        models.push_back(Make(d));
        CZVDPlayM3DText& m = *models.back();
        EXPECT_EQ(m.Draw(0, 0), 2);
        ASSERT_NE(m.m_hGLRC, nullptr);
        const auto [differ, lit] = Compare(m, c.text, false);
        EXPECT_EQ(differ, 0);
        EXPECT_GT(lit, 150);
    }
    EXPECT_NE(models[0]->m_hGLRC, models[1]->m_hGLRC);
}

// A page about to show has its texts drawn once on OpenGL's opening thread; the page's
// models then draw what a model draws in a context of its own. On a manual clock a model
// drawn while that thread still works waits for it: its frame is the same however soon it
// comes.
TEST_F(Text3DTest, TextsMadeReadyAheadOfTheirPageDrawAsNew)
{
    zvclock::ScopedManualClock clock(0);
    const std::string head = u8R"(<ZaventaObj Stamp="Zaventa.3DText" CLSID="{D6270200-A8C7-11D6-85D4-00AA006CBFCC}")"
                             u8R"( name="立体"><Location Left="20" Top="30" Right="180" Bottom="110"/>)"
                             u8R"(<InitPosition X="-1.25" Y="-0.25" Z="-1.5" W="1"/>)";
    struct Case {
        const char* what;
        const char* text;
        std::string object;
    } cases[] = {
        {"filled, transparent", "Zv3D", head + "<Text>Zv3D</Text></ZaventaObj>"},
        {"Chinese outlines, opaque, spot light", "立体文字",
         head + u8"<Text>立体文字</Text><TextMode>0</TextMode><Transparent>0</Transparent><EnableLight1>1</EnableLight1>"
                u8R"(<Light1InitColor Red="1" Green="0.5" Blue="0" Alpha="1"/></ZaventaObj>)"},
    };
    std::string page = u8R"(<ZaventaScene name="文字"><SceneInfo><SceneName>文字</SceneName></SceneInfo>)";
    for (const Case& c : cases) page += c.object;
    CZVDPlayM3DText::OpenAheadFor(page + "</ZaventaScene>");

    std::vector<std::unique_ptr<CZVDPlayM3DText>> models;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IXMLDOMDocumentPtr doc = xmltest::Parse(c.object.c_str());
        auto* d = new CZVD3DText;
        ASSERT_TRUE(d->LoadXML(xmltest::Root(doc)));
        models.push_back(Make(d));
        CZVDPlayM3DText& m = *models.back();
        EXPECT_EQ(m.Draw(0, 0), 2);
        EXPECT_TRUE(gl::OpenedInBackground());
        ASSERT_NE(m.m_hGLRC, nullptr);
        const auto [differ, lit] = Compare(m, c.text, false);
        EXPECT_EQ(differ, 0);
        EXPECT_GT(lit, 150);
    }
}

TEST_F(Text3DTest, TexturedFramesMatchTheDirectRendering)
{
    auto* d = new CZVD3DText;
    d->Text = "Zv3D";
    d->InitPosition[0] = -1.25f;
    d->DeltaRotation[1] = 2;
    d->MaterialSource.Add(("OLEBase://" + s_library + ";" + kTextureItem).c_str());
    auto m = Make(d);
    // The first frame makes the context and fetches the picture; the object then enters
    // anew with its glyphs.
    m->Draw(0, 0);
    ASSERT_NE(m->m_pMoniker, nullptr);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);
    EXPECT_EQ(m->m_texture.width, 256);
    EXPECT_EQ(m->m_texture.height, 128);
    EXPECT_EQ(m->m_texture.components, 3);
    EXPECT_NE(m->m_texture.name, 0u);
    EXPECT_EQ(m->m_texture.pixels, ExpectedTexture());
    EXPECT_EQ(m->m_nGlyphCount, 4);
    m->Tick(30);
    m->Tick(60);
    ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    for (int i = 0; i < 10; ++i) m->Tick(90 + 30 * i);
    ClearBack();
    m->Draw(0, 0);
    // Entered anew at the second of those ticks: 11 steps since.
    EXPECT_EQ(m->m_nStep, 12);
    EXPECT_FLOAT_EQ(m->m_rotation[1], 22);
    const auto [differ, lit] = Compare(*m, "Zv3D", true, 11);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(lit, 300);
    // The texture shows: some lit pixels are reddish, some bluish.
    int red = 0, blue = 0;
    for (int y = 30; y < 110; ++y)
        for (int x = 20; x < 180; ++x) {
            const uint32_t p = Back(x, y);
            if (p == kGround) continue;
            red += ((p >> 16) & 0xFF) > (p & 0xFF) + 20;
            blue += (p & 0xFF) > ((p >> 16) & 0xFF) + 20;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
}

TEST_F(Text3DTest, AnimationCycleOfEightyFrames)
{
    auto* d = new CZVD3DText;
    d->DeltaRotation[1] = 3;
    auto m = Make(d);
    EXPECT_TRUE(m->NeedsRepaint(4));
    // The frame that shows the object is the first step.
    ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_EQ(m->m_nStep, 1);
    for (int i = 2; i <= 79; ++i) EXPECT_TRUE(m->Tick(30 * i) & ZVD_DRAW_DIRTY);
    EXPECT_EQ(m->m_nStep, 79);
    EXPECT_FLOAT_EQ(m->m_rotation[1], 237);
    m->Tick(30 * 80);
    EXPECT_EQ(m->m_nStep, 0);
    EXPECT_FLOAT_EQ(m->m_rotation[1], 0);
    m->Tick(30 * 81);
    EXPECT_FLOAT_EQ(m->m_rotation[1], 3);
    // Paused, nothing moves.
    m->TogglePause();
    m->Tick(30 * 82);
    EXPECT_FLOAT_EQ(m->m_rotation[1], 3);

    // Steps only in W or alpha animate nothing.
    auto* still = new CZVD3DText;
    still->DeltaPosition[3] = 1;
    still->DeltaMatEmission[3] = 1;
    still->Transparent = 0;
    auto s = Make(still);
    s->Tick(30);
    EXPECT_FALSE(s->Tick(60) & ZVD_DRAW_DIRTY);
    EXPECT_FALSE(s->NeedsRepaint(4));
    EXPECT_FALSE(s->GetDrawFlags() & ZVD_DRAW_NEEDS_BENEATH);
    EXPECT_TRUE(m->GetDrawFlags() & ZVD_DRAW_NEEDS_BENEATH);
    EXPECT_EQ(s->m_nStep, 0);
    EXPECT_FLOAT_EQ(s->m_position[3], 1);
}

TEST_F(Text3DTest, BitmapSizesGlyphListsAndSetText)
{
    struct Case {
        RECT loc;
        WORD w, h;
    } cases[] = {{{0, 0, 5, 5}, 20, 20}, {{10, 10, 110, 50}, 200, 80}};
    for (const Case& c : cases) {
        auto m = Make(new CZVD3DText, c.loc);
        m->Draw(0, 0);
        EXPECT_EQ(m->m_nBmpWidth, c.w);
        EXPECT_EQ(m->m_nBmpHeight, c.h);
    }

    auto* d = new CZVD3DText;
    d->Text = "文字";
    auto m = Make(d);
    m->Draw(0, 0);
    EXPECT_EQ(m->m_nGlyphCount, 2);
    EXPECT_EQ(Compare(*m, "文字", false).first, 0);

    // "SetText" changes what is drawn, not the "Text" property; names are exact.
    char text[] = "新的内容";
    void* args[] = {text};
    EXPECT_FALSE(m->ExecuteMethod("settext", args));
    m->m_dwPendingFlags = 0;
    EXPECT_TRUE(m->ExecuteMethod("SetText", args));
    EXPECT_TRUE(m->m_dwPendingFlags & ZVD_DRAW_DIRTY);
    EXPECT_EQ(m->m_nGlyphCount, 4);
    ClearBack();
    m->Draw(0, 0);
    EXPECT_EQ(Compare(*m, "新的内容", false).first, 0);
    double* out = nullptr;
    EXPECT_FALSE(m->GetProperty("text", &out));
    ASSERT_TRUE(m->GetProperty("Text", &out));
    EXPECT_STREQ(reinterpret_cast<const char*>(out), "文字");
    free(out);
}

// The off-screen bitmap (twice the object's size) and its depth buffer take their room from
// the work's budget before they are made: a text without room draws nothing and the others
// draw; letting one go gives its room back.
TEST_F(Text3DTest, BitmapsTakeTheirRoomFromTheWorksBudget)
{
    const long long one = 320LL * 160 * (4 + 2);  // a Location of 160 x 80
    ctrl.SetPictureBudget(one + one / 2);
    auto* d = new CZVD3DText;
    d->Text = "立体";
    auto first = Make(d, RECT{20, 30, 180, 110});
    first->Draw(0, 0);
    EXPECT_EQ(Compare(*first, "立体", false).first, 0);
    EXPECT_EQ(ctrl.GetPictureBudget()->Left(), one / 2);

    auto* e = new CZVD3DText;
    e->Text = "文字";
    auto second = Make(e, RECT{20, 30, 180, 110});
    second->Draw(0, 0);
    for (int y = 30; y < 110; ++y)
        for (int x = 20; x < 180; ++x) ASSERT_EQ(Back(x, y), kGround) << x << ',' << y;
    EXPECT_EQ(ctrl.GetPictureBudget()->Left(), one / 2);

    first.reset();
    EXPECT_EQ(ctrl.GetPictureBudget()->Left(), one + one / 2);
    ClearBack();
    second->Draw(0, 0);
    EXPECT_EQ(Compare(*second, "文字", false).first, 0);
    EXPECT_EQ(ctrl.GetPictureBudget()->Left(), one / 2);
}

TEST_F(Text3DTest, TexturesThatCannotBeHad)
{
    // A material that gives no moniker: the area stays empty, nothing is built.
    auto* none = new CZVD3DText;
    none->MaterialSource.Add("OLEBase://");
    auto n = Make(none);
    EXPECT_EQ(n->Draw(0, 0), 2);
    EXPECT_EQ(n->m_nGlyphCount, 0);
    EXPECT_EQ(Back(100, 70), kGround);

    // A picture that does not decode: glyphs without texture.
    auto* broken = new CZVD3DText;
    broken->Text = "Zv";
    broken->MaterialSource.Add(("OLEBase://" + s_library + ";Missing\\none.png").c_str());
    auto b = Make(broken);
    b->Draw(0, 0);
    EXPECT_EQ(b->m_texture.name, 0u);

    // Without a data object nothing draws and nothing fails.
    CZVDPlayM3DText bare;
    EXPECT_FALSE(bare.Init(&ctrl));
    EXPECT_EQ(bare.Draw(0, 0), 2);
}

// Without OSMesa (opened by the first context) the warm-up warms nothing and a 3D text
// draws an empty area, textured or not, its script actions still answering; the process
// goes on. In a fresh process: a library once opened stays open; that process made its own
// folder for the suite and removes it before it leaves.
TEST_F(Text3DTest, WithoutOSMesaATextDrawsNothingAndNothingFails)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const auto leave = [](int code) {
                std::error_code ignored;
                std::filesystem::remove_all(s_dir->Path(), ignored);
                std::_Exit(code);
            };
            gl::UseLibraries("libZvNoSuchOSMesa.so.8", nullptr);
            const std::string object =
                u8R"(<ZaventaScene name="页"><SceneInfo><SceneName>页</SceneName></SceneInfo><ZaventaObj )"
                u8R"(Stamp="Zaventa.3DText" name="立体"><Location Left="20" Top="30" Right="180" Bottom="110"/>)"
                u8R"(<Text>立体</Text></ZaventaObj></ZaventaScene>)";
            CZVDPlayM3DText::WarmUp({object});
            auto* plain = new CZVD3DText;
            plain->Text = "立体文字";
            auto* textured = new CZVD3DText;
            textured->MaterialSource.Add(("OLEBase://" + s_library + ";" + kTextureItem).c_str());
            for (CZVD3DText* d : {plain, textured}) {
                auto m = Make(d);
                if (m->Draw(0, 0) != 2 || m->m_hGLRC || m->m_nGlyphCount != 0) leave(1);
                char text[] = "新的内容";
                void* args[] = {text};
                if (!m->ExecuteMethod("SetText", args) || m->Draw(0, 0) != 2) leave(2);
                for (int y = 0; y < 150; ++y)
                    for (int x = 0; x < 200; ++x)
                        if (Back(x, y) != kGround) leave(3);
            }
            leave(0);
        },
        ::testing::ExitedWithCode(0), "3D text is not drawn");
}

}  // namespace test_objects_general_text3d_frames
