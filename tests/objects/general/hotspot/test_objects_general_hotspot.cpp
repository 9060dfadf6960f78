// Hot areas: the data's defaults, registration and keys; pictures for the pointer states
// from a material library and from files, the redraws the pointer asks for, the polygon's
// hit testing and clip, bad vertex lists, and a page that loads both kinds and takes clicks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/MaterialBase.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/hotspot/ZVDHotspot.h"
#include "objects/general/hotspot/ZVDPlayMHotSpot.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace test_objects_general_hotspot {

// A bitmap file of w x h pixels of one colour (0xRRGGBB).
std::string SolidBmp(int w, int h, uint32_t rgb)
{
    std::string out;
    // Bytes go out low byte first whatever the host's own order, as a BMP file needs: 54 becomes
    // 36 00 here and 36 00 00 00 through u32, which sends the low half first.
    auto u16 = [&](uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // At 32 bits a pixel a row is already a multiple of four bytes, so no row padding is needed. A
    // 4 x 4 picture has 64 bytes of pixels.
    const uint32_t size = static_cast<uint32_t>(w * h * 4);
    out += "BM";
    // 54 is the 14-byte file header plus the 40-byte info header, so a 4 x 4 file is 118 bytes
    // long. The same 54 is written again below as the offset where the pixels start.
    u32(54 + size);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<uint32_t>(w));
    u32(static_cast<uint32_t>(h));
    u16(1);
    u16(32);
    u32(0);
    u32(size);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    // Written low byte first, 0xFF0000 becomes 00 00 FF 00, which is the blue, green, red, unused
    // order of a 32-bit BMP pixel. All pixels are alike, so the bottom-up row order does not
    // matter.
    for (int i = 0; i < w * h; ++i) u32(rgb);
    return out;
}

// The colours differ from each other and from kGround, so reading one pixel tells which picture
// was drawn there, or that none was.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr uint32_t kGround = 0x202020;  // the back buffer before drawing

void Fill(PLBmp* bmp, uint32_t rgb)
{
    // Pixels are made opaque here, while Rgb masks the alpha byte off, so the colour checks do not
    // depend on what drawing leaves in it.
    for (int y = 0; y < bmp->GetHeight(); ++y)
        for (int x = 0; x < bmp->GetWidth(); ++x) bmp->SetPixel(x, y, 0xFF000000u | rgb);
}

uint32_t Rgb(PLBmp* bmp, int x, int y) { return bmp->GetPixel(x, y) & 0xFFFFFFu; }

std::string LocationXml(RECT r)
{
    return "<Location Left=\"" + std::to_string(r.left) + "\" Top=\"" + std::to_string(r.top) + "\" Right=\"" +
           std::to_string(r.right) + "\" Bottom=\"" + std::to_string(r.bottom) + "\"/>";
}

TEST(HotspotData, DefaultsTablesAndRegistration)
{
    CZVDRectHotspot rect;
    CZVDPolyHotspot poly;
    CZVDObjData plain;
    // A plain object serves as the reference: both kinds must offer the same events and the common
    // action and property rows, with none of their own added.
    for (CZVDObjData* d : {static_cast<CZVDObjData*>(&rect), static_cast<CZVDObjData*>(&poly)}) {
        EXPECT_STREQ(d->name, "热区");
        EXPECT_EQ(d->GetSupportedEvents(), plain.GetSupportedEvents());
        ZVDActionRow* actions = nullptr;
        ZVDPropertyRow* properties = nullptr;
        int na = -1, np = -1;
        ASSERT_TRUE(d->GetActionTable(&actions, &na));
        ASSERT_TRUE(d->GetPropertyTable(&properties, &np));
        EXPECT_EQ(na, ZVD_COMMON_ACTION_COUNT);
        EXPECT_EQ(np, ZVD_COMMON_PROPERTY_COUNT);
        EXPECT_STREQ(actions[0].Name, "Show");
        EXPECT_STREQ(properties[np - 1].Name, "DragDropResult");
        // GetActionTable and GetPropertyTable hand over malloc blocks that the caller must free.
        free(actions);
        free(properties);
    }
    EXPECT_EQ(poly.VertexList.GetSize(), 0);

    EXPECT_EQ(ZVDRegisterHotspotTypes(), 2);
    // The stamps are spelled in other letters than the "Zaventa.RectHotspot" and
    // "Zaventa.PolyHotspot" that SaveXML writes, so the lookup has to ignore case.
    struct Case {
        const char* stamp;
        CLSID clsid;
        int code;
        bool polygonal;
    } cases[] = {{"zaventa.RECTHOTSPOT", CLSID_ZVDRectHotspot, 15, false},
                 {"Zaventa.polyhotspot", CLSID_ZVDPolyHotspot, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        std::unique_ptr<CZVDObjData> byName(CreateObjectByStamp(c.stamp));
        std::unique_ptr<CZVDObjData> byId(CreateObjectByCLSID(c.clsid));
        ASSERT_NE(byName, nullptr);
        ASSERT_NE(byId, nullptr);
        EXPECT_EQ(dynamic_cast<CZVDPolyHotspot*>(byName.get()) != nullptr, c.polygonal);
        EXPECT_EQ(dynamic_cast<CZVDPolyHotspot*>(byId.get()) != nullptr, c.polygonal);
        EXPECT_EQ(ZVDFindTypeByStamp(c.stamp)->TypeCode, c.code);
        std::unique_ptr<CZVDPlayMObject> model(byName->CreatePlayModel());
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->m_pData, byName.get());
        byName.release();  // the model owns it now
        EXPECT_EQ(dynamic_cast<CZVDPlayMPolyHotSpot*>(model.get()) != nullptr, c.polygonal);
        EXPECT_EQ(dynamic_cast<CZVDPlayMRectHotSpot*>(model.get()) != nullptr, !c.polygonal);
        // The pointer state must be normal straight from construction, since Init has not been
        // called on this model.
        EXPECT_EQ(static_cast<CZVDPlayMHotSpot*>(model.get())->m_nPointerState, ZVD_HOTSPOT_NORMAL);
    }
    // The registry is shared by the tests of the program, so both creators are set back to null
    // once this test is done with them.
    ZVDRegisterCreateFunction("Zaventa.RectHotspot", nullptr);
    ZVDRegisterCreateFunction("Zaventa.PolyHotspot", nullptr);
}

TEST(HotspotData, RectangularKeepsItsTypeThroughTheStampAlone)
{
    CZVDRectHotspot d;
    d.name = "area";
    d.Location = RECT{1, 2, 30, 40};
    d.MaterialSource.Add(".\\a.bmp");
    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    EXPECT_FALSE(d.SaveXML(nullptr));
    ASSERT_TRUE(d.SaveXML(root));
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.RectHotspot");
    // The rectangular kind writes no class id, so its stamp is the one thing that can bring the
    // right type back on loading.
    EXPECT_EQ(xmltest::Xml(root).find("CLSID"), std::string::npos) << xmltest::Xml(root);

    ZVDRegisterHotspotTypes();
    std::unique_ptr<CZVDObjData> back(CreateObjectByStamp(xmltest::Attr(root, "Stamp").c_str()));
    // The creators are cleared before the ASSERT below, because a failing ASSERT leaves the test
    // at once and would skip this.
    ZVDRegisterCreateFunction("Zaventa.RectHotspot", nullptr);
    ZVDRegisterCreateFunction("Zaventa.PolyHotspot", nullptr);
    ASSERT_NE(dynamic_cast<CZVDRectHotspot*>(back.get()), nullptr);
    // A null argument means the object's own XmlNode: loading fails while that is unset and
    // succeeds once it points at root.
    EXPECT_FALSE(back->LoadXML(nullptr));
    back->XmlNode = root;
    ASSERT_TRUE(back->LoadXML(nullptr));
    EXPECT_STREQ(back->name, "area");
    EXPECT_EQ(back->Location.right, 30);
    ASSERT_EQ(back->MaterialSource.GetSize(), 1);
    EXPECT_STREQ(back->MaterialSource[0], ".\\a.bmp");
}

TEST(HotspotData, VerticesAreWrittenInOrderAndReadBack)
{
    CZVDPolyHotspot d;
    // The negative value checks that the sign survives, and the corner at the origin that zeros
    // are written out rather than left off.
    POINT pts[] = {{10, 20}, {-5, 7}, {30, 40}, {0, 0}};
    for (POINT& p : pts) d.VertexList.Add(p);

    // The list's own text stays; the old corners go.
    IXMLDOMDocumentPtr doc = xmltest::Parse(
        "<ZaventaObj><VertexList>kept<Vertex X=\"9\" Y=\"9\"/><Other/><Vertex X=\"8\" Y=\"8\"/></VertexList>"
        "</ZaventaObj>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    ASSERT_TRUE(d.SaveXML(root));
    ASSERT_TRUE(d.SaveXML(root));  // a second save leaves no second copy
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.PolyHotspot");
    EXPECT_EQ(xmltest::Attr(root, "CLSID"), "{D6270210-A8C7-11D6-85D4-00AA006CBFCC}");
    const std::string xml = xmltest::Xml(root);
    // The old Vertex elements are removed and the new ones appended after whatever else the list
    // holds, which is why Other now stands before the first corner.
    EXPECT_NE(xml.find("<VertexList>kept<Other/><Vertex X=\"10\" Y=\"20\"/><Vertex X=\"-5\" Y=\"7\"/>"
                       "<Vertex X=\"30\" Y=\"40\"/><Vertex X=\"0\" Y=\"0\"/></VertexList>"),
              std::string::npos)
        << xml;

    CZVDPolyHotspot back;
    back.VertexList.Add(pts[0]);  // emptied before reading
    ASSERT_TRUE(back.LoadXML(root));
    // Five here would mean that the corner added before loading had survived.
    ASSERT_EQ(back.VertexList.GetSize(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.VertexList[i].x, pts[i].x) << i;
        EXPECT_EQ(back.VertexList[i].y, pts[i].y) << i;
    }

    // A new list element when there was none; no list reads as no corners.
    CZVDPolyHotspot empty;
    IXMLDOMDocumentPtr doc2 = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(empty.SaveXML(xmltest::Root(doc2)));
    EXPECT_NE(xmltest::Xml(xmltest::Root(doc2)).find("<VertexList/>"), std::string::npos);
    IXMLDOMDocumentPtr doc3 = xmltest::Parse("<ZaventaObj><VertexList>junk<Vertex Y=\"3\"/></VertexList></ZaventaObj>");
    ASSERT_TRUE(back.LoadXML(xmltest::Root(doc3)));
    // The loose text is not taken for a corner, and the Vertex without an X counts as one whose x
    // is 0.
    ASSERT_EQ(back.VertexList.GetSize(), 1);
    EXPECT_EQ(back.VertexList[0].x, 0);
    EXPECT_EQ(back.VertexList[0].y, 3);
    IXMLDOMDocumentPtr doc4 = xmltest::Parse("<ZaventaObj/>");
    // One corner is still held from the load before, so a count of 0 proves that an element
    // without a list empties it.
    ASSERT_TRUE(back.LoadXML(xmltest::Root(doc4)));
    EXPECT_EQ(back.VertexList.GetSize(), 0);
    EXPECT_FALSE(back.LoadXML(nullptr));
}

// Hot areas on a 100 x 80 back buffer whose pictures come from one material library:
// normal red, hover green, pressed blue, each 4 x 4 and of one colour.
class HotspotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new pagestest::TempFolder;
        s_library = s_dir->Path() + "/Areas.zvb";
        // The library is written once for the whole suite. Broken is in it but holds no picture
        // data, while Missing, which a test below asks for, is left out, so both ways of failing
        // are covered.
        ASSERT_TRUE(mattest::WriteLibrary(s_library, {{"Pic\\Red.bmp", SolidBmp(4, 4, kRed)},
                                                      {"Pic\\Green.bmp", SolidBmp(4, 4, kGreen)},
                                                      {"Pic\\Blue.bmp", SolidBmp(4, 4, kBlue)},
                                                      {"Pic\\Broken.bmp", "no picture"}}));
    }
    static void TearDownTestSuite()
    {
        // The libraries are closed before the folder object is deleted, so that none still has its
        // file there open at that point.
        CloseMaterialLibraries(GetMaterialLibraryList());
        delete s_dir;
        s_dir = nullptr;
    }

    HotspotTest()
    {
        // The stub answers 0 and leaves the string alone, so it never rewrites a material path.
        // The link is shared state that the fixture's ctrl and link members have already set up,
        // as members are built before this body runs.
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString&) -> BOOL { return 0; };
        Fill(Back(), kGround);
    }

    // Item("green") gives the library's path, a semicolon and Pic\green.bmp. The library stores
    // that entry as Pic\Green.bmp, so tests can also use this to check that case is ignored.
    static std::string Item(const char* name) { return "OLEBase://" + s_library + ";Pic\\" + name + ".bmp"; }

    PLBmp* Back() { return ctrl.GetBackBuffer(); }

    // A hot area at loc with those materials, initialised (initResult tells how that went).
    template <class Data, class Model>
    std::unique_ptr<Model> Make(const std::vector<std::string>& materials, RECT loc,
                                const std::function<void(Data&)>& setup = {})
    {
        // The data is not deleted here, since the model created from it takes ownership.
        auto* data = new Data;
        for (const std::string& m : materials) data->MaterialSource.Add(m.c_str());
        data->Location = loc;
        // The mask has one bit for each event number, here the click's alone. The script starts
        // from 0 when clicks is still nil, so a test can read the number of clicks straight from
        // Lua.
        data->SimpleEventEnableMask = 1u << ZVD_EVENT_CLICK;
        data->SimpleEvents[ZVD_EVENT_CLICK].Script = "clicks = (clicks or 0) + 1";
        // The caller's changes come before the model is made and initialised, because Init judges
        // the data as it then stands, such as the number of corners.
        if (setup) setup(*data);
        // The cast is unchecked, so Data and Model must be a matching pair, as they are in Rect
        // and Poly.
        std::unique_ptr<Model> model(static_cast<Model*>(data->CreatePlayModel()));
        // The answer is stored rather than asserted, because some tests expect Init to fail and
        // still use the model afterwards.
        initResult = model->Init(&ctrl);
        return model;
    }
    // The default area is 4 x 4, the size of the library's pictures, so they are drawn unstretched
    // unless a test passes another rectangle.
    std::unique_ptr<CZVDPlayMRectHotSpot> Rect(const std::vector<std::string>& materials, RECT loc = {10, 20, 14, 24})
    {
        return Make<CZVDRectHotspot, CZVDPlayMRectHotSpot>(materials, loc);
    }
    std::unique_ptr<CZVDPlayMPolyHotSpot> Poly(const std::vector<POINT>& vertices,
                                               const std::vector<std::string>& materials = {},
                                               RECT loc = {10, 10, 30, 30})
    {
        return Make<CZVDPolyHotspot, CZVDPlayMPolyHotSpot>(materials, loc, [&](CZVDPolyHotspot& d) {
            for (POINT p : vertices) d.VertexList.Add(p);
        });
    }

    // The pending redraw request, taken.
    static DWORD TakeRedraw(CZVDPlayMObject& m)
    {
        // All pending flags are cleared, not just the redraw bit, so the next call reports only
        // what was asked for in between.
        const DWORD f = m.m_dwPendingFlags;
        m.m_dwPendingFlags = 0;
        return f & ZVD_DRAW_DIRTY;
    }
    // What the area shows at (x, y) after a tick: its Draw when the tick lets it draw.
    uint32_t Shown(CZVDPlayMObject& m, int x, int y, DWORD t = 100)
    {
        // The ground is painted first, so a hidden area reads as kGround and not as the picture of
        // an earlier call. Drawing depends on the hidden flag alone and happens even when no
        // redraw was asked for.
        Fill(Back(), kGround);
        if (!(m.Tick(t) & ZVD_DRAW_HIDDEN)) m.Draw(t, 0);
        return Rgb(Back(), x, y);
    }

    static inline pagestest::TempFolder* s_dir = nullptr;
    static inline std::string s_library;

    // Models are locals of the tests and were given this object's address in Init, so they must go
    // first, which they do because the fixture outlives the test body.
    pmtest::TestCtrl ctrl;
    pmtest::ScopedLink link;
    // -1 is neither of Init's answers, so a check made without a preceding Make fails.
    BOOL initResult = -1;
};

TEST_F(HotspotTest, EachPointerStateShowsItsPicture)
{
    auto m = Rect({Item("Red"), Item("green"), Item("BLUE")});
    ASSERT_EQ(initResult, 1);
    ASSERT_NE(m->m_pNormal, nullptr);  // a library item arrives inside Init
    // Init fetches the normal picture alone. The other two stay null until a pointer event needs
    // them, as the checks after the steps confirm.
    EXPECT_EQ(m->m_pHover, nullptr);
    EXPECT_EQ(m->m_pPressed, nullptr);
    EXPECT_NE(m->m_pMoniker, nullptr);
    pmtest::Show(*m, &ctrl);
    ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    // The area covers x 10 to 13 and y 20 to 23, since right and bottom are exclusive: (13, 23) is
    // its last pixel, and 14 or 24 already lies outside.
    EXPECT_EQ(Shown(*m, 10, 20), kRed);
    EXPECT_EQ(Rgb(Back(), 13, 23), kRed);
    EXPECT_EQ(Rgb(Back(), 14, 23), kGround);
    EXPECT_EQ(Rgb(Back(), 13, 24), kGround);

    struct Step {
        int kind;
        int state;
        uint32_t colour;
    } steps[] = {{ZVD_EVENT_MOUSE_ENTER, ZVD_HOTSPOT_HOVER, kGreen},
                 {ZVD_INPUT_LBUTTONDOWN, ZVD_HOTSPOT_PRESSED, kBlue},
                 {ZVD_INPUT_LBUTTONUP, ZVD_HOTSPOT_HOVER, kGreen},
                 {ZVD_EVENT_MOUSE_LEAVE, ZVD_HOTSPOT_NORMAL, kRed}};
    // Each step starts from the state the one before left, so their order matters. Releasing the
    // button goes back to hover and not to normal, because the pointer is still over the area.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.kind);
        // Earlier requests are dropped here, so the redraw read below can only come from this
        // step's event.
        TakeRedraw(*m);
        EXPECT_EQ(m->OnMouse(s.kind, nullptr), 1);
        EXPECT_EQ(m->m_nPointerState, s.state);
        EXPECT_EQ(TakeRedraw(*m), static_cast<DWORD>(ZVD_DRAW_DIRTY));
        EXPECT_EQ(Shown(*m, 12, 22), s.colour);
    }
    EXPECT_NE(m->m_pHover, nullptr);
    EXPECT_NE(m->m_pPressed, nullptr);
    // Kinds the area does not react to are answered 0, in contrast to the 1 given for the four
    // above.
    for (int kind : {0, 1, 4, 10, 21, 21 | (1 << 16)}) EXPECT_EQ(m->OnMouse(kind, nullptr), 0) << kind;

    // DrawAt puts the picture anywhere, at Location's size; not while invisible.
    Fill(Back(), kGround);
    EXPECT_EQ(m->DrawAt(50, 60), 2);
    EXPECT_EQ(Rgb(Back(), 50, 60), kRed);
    EXPECT_EQ(Rgb(Back(), 53, 63), kRed);
    EXPECT_EQ(Rgb(Back(), 54, 63), kGround);
    EXPECT_EQ(Rgb(Back(), 10, 20), kGround);
    m->m_bVisible = 0;
    Fill(Back(), kGround);
    EXPECT_EQ(m->DrawAt(50, 60), 0);
    // Draw answers 2 even while invisible, though it paints nothing; DrawAt answers 0 in that
    // case.
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_EQ(Rgb(Back(), 50, 60), kGround);
    EXPECT_EQ(Rgb(Back(), 10, 20), kGround);
}

TEST_F(HotspotTest, PicturesAreStretchedToTheAreaWithinTheClip)
{
    // The 4 x 4 picture has to fill 20 x 8 pixels here.
    auto m = Rect({Item("Red")}, RECT{10, 20, 30, 28});
    pmtest::Show(*m, &ctrl);
    HRGN clip = CreateRectRgn(0, 0, 25, 80);
    SelectClipRgn(ctrl.GetBackDC(), clip);
    // SelectClipRgn works with a copy of the region, so the handle can be deleted at once.
    DeleteObject(clip);
    EXPECT_EQ(Shown(*m, 10, 20), kRed);
    SelectClipRgn(ctrl.GetBackDC(), nullptr);
    // The clip ends at x = 25, so column 24 is painted and column 25 is not, although the area
    // itself runs to column 29.
    EXPECT_EQ(Rgb(Back(), 24, 27), kRed);
    EXPECT_EQ(Rgb(Back(), 25, 27), kGround);
    EXPECT_EQ(Rgb(Back(), 9, 20), kGround);
    EXPECT_EQ(Rgb(Back(), 10, 28), kGround);

    // Moved by a script: the picture goes along.
    void* args[1];
    double dx = 40;
    // Action arguments are passed as an array of pointers, with numbers as doubles, so dx must
    // stay alive during the call.
    args[0] = &dx;
    EXPECT_TRUE(m->ExecuteMethod("OffsetX", args));
    EXPECT_NE(m->Tick(200) & ZVD_DRAW_MOVED, 0u);
    // The left edge moves from 10 to 10 + 40 = 50 and the last column from 29 to 69, while column
    // 49 stays ground.
    EXPECT_EQ(Shown(*m, 50, 20), kRed);
    EXPECT_EQ(Rgb(Back(), 69, 27), kRed);
    EXPECT_EQ(Rgb(Back(), 49, 20), kGround);
}

TEST_F(HotspotTest, AStateWithoutAPictureIsNotDrawnButStillHit)
{
    // No materials at all: invisible, nothing downloaded, clicks still run the script.
    auto none = Rect({});
    EXPECT_EQ(initResult, 1);
    EXPECT_EQ(none->m_pMoniker, nullptr);
    pmtest::Show(*none, &ctrl);
    for (int kind : {int{ZVD_EVENT_MOUSE_ENTER}, int{ZVD_INPUT_LBUTTONDOWN}, int{ZVD_EVENT_MOUSE_LEAVE}}) {
        none->OnMouse(kind, nullptr);
        EXPECT_NE(none->Tick(100) & ZVD_DRAW_HIDDEN, 0u) << kind;
    }
    // Hit testing goes by the area's rectangle and not by what is drawn, so a hidden area still
    // takes the pointer.
    EXPECT_TRUE(none->HitTest(12, 22));
    EXPECT_TRUE(none->OnEvent(ZVD_EVENT_CLICK, nullptr));
    EXPECT_EQ(ctrl.Number("clicks"), 1);

    // Only the normal picture: gone while the pointer is over it or pressed, back after.
    auto only = Rect({Item("Red")});
    pmtest::Show(*only, &ctrl);
    EXPECT_EQ(Shown(*only, 11, 21), kRed);
    only->OnMouse(ZVD_EVENT_MOUSE_ENTER, nullptr);
    EXPECT_EQ(only->m_pHover, nullptr);
    // The dirty flag comes along with the hidden one: the normal picture is still on the screen
    // and has to be painted over when its area stops showing.
    EXPECT_EQ(only->Tick(100), static_cast<DWORD>(ZVD_DRAW_VISIBLE | ZVD_DRAW_DIRTY | ZVD_DRAW_HIDDEN));
    only->OnMouse(ZVD_INPUT_LBUTTONDOWN, nullptr);
    EXPECT_EQ(only->Tick(100), static_cast<DWORD>(ZVD_DRAW_VISIBLE | ZVD_DRAW_HIDDEN));  // both empty: alike
    EXPECT_TRUE(only->HitTest(11, 21));
    only->OnMouse(ZVD_EVENT_MOUSE_LEAVE, nullptr);
    EXPECT_EQ(only->Tick(100), static_cast<DWORD>(ZVD_DRAW_VISIBLE | ZVD_DRAW_DIRTY));
    EXPECT_EQ(Shown(*only, 11, 21), kRed);

    // Pictures that cannot be had leave their state undrawn rather than showing the last.
    auto broken = Rect({Item("Red"), Item("Broken"), Item("Missing")});
    EXPECT_EQ(initResult, 1);
    pmtest::Show(*broken, &ctrl);
    broken->OnMouse(ZVD_EVENT_MOUSE_ENTER, nullptr);
    EXPECT_EQ(broken->m_pHover, nullptr);
    EXPECT_EQ(broken->Tick(100) & (ZVD_DRAW_DIRTY | ZVD_DRAW_HIDDEN),
              static_cast<DWORD>(ZVD_DRAW_DIRTY | ZVD_DRAW_HIDDEN));
    broken->OnMouse(ZVD_INPUT_LBUTTONDOWN, nullptr);
    EXPECT_EQ(broken->m_pPressed, nullptr);
    EXPECT_NE(broken->Tick(100) & ZVD_DRAW_HIDDEN, 0u);
    // A failed fetch has to end its loading flag too, or the state would look as if its picture
    // were still on the way.
    EXPECT_FALSE(broken->m_bLoading[ZVD_HOTSPOT_LOAD_HOVER] || broken->m_bLoading[ZVD_HOTSPOT_LOAD_PRESSED]);
    broken->OnMouse(ZVD_EVENT_MOUSE_LEAVE, nullptr);
    EXPECT_EQ(Shown(*broken, 11, 21), kRed);

    // A normal picture that is no picture: the area never shows, still takes clicks.
    auto bad = Rect({Item("Broken")});
    // A normal picture that cannot be decoded does not make Init fail, so the area stays on the
    // page.
    EXPECT_EQ(initResult, 1);
    EXPECT_EQ(bad->m_pNormal, nullptr);
    pmtest::Show(*bad, &ctrl);
    EXPECT_NE(bad->Tick(100) & ZVD_DRAW_HIDDEN, 0u);
    EXPECT_TRUE(bad->HitTest(11, 21));
}

TEST_F(HotspotTest, RedrawsAreAskedOnlyWhenTheLookChanges)
{
    // Normal and hover the same file in other letters: leaving asks for no redraw.
    auto same = Rect({Item("Red"), Item("RED")});
    pmtest::Show(*same, &ctrl);
    same->OnMouse(ZVD_EVENT_MOUSE_ENTER, nullptr);
    EXPECT_EQ(TakeRedraw(*same), static_cast<DWORD>(ZVD_DRAW_DIRTY));  // entering always asks
    same->OnMouse(ZVD_EVENT_MOUSE_LEAVE, nullptr);
    // Material names are compared without regard to case, so Red and RED count as the same
    // picture.
    EXPECT_EQ(TakeRedraw(*same), 0u);
    EXPECT_EQ(Shown(*same, 11, 21), kRed);

    // Hover and pressed alike: pressing asks for none.
    auto alike = Rect({Item("Red"), Item("green"), Item("Green")});
    pmtest::Show(*alike, &ctrl);
    alike->OnMouse(ZVD_EVENT_MOUSE_ENTER, nullptr);
    // The request made by entering is taken away, so that the 0 below speaks for the button press
    // alone.
    TakeRedraw(*alike);
    alike->OnMouse(ZVD_INPUT_LBUTTONDOWN, nullptr);
    EXPECT_EQ(TakeRedraw(*alike), 0u);
    EXPECT_EQ(Shown(*alike, 11, 21), kGreen);

    // Leaving while pressed: the pressed picture is replaced by the normal one even though
    // normal and hover are alike.
    auto pressedOut = Rect({Item("Red"), Item("Red"), Item("Blue")});
    pmtest::Show(*pressedOut, &ctrl);
    pressedOut->OnMouse(ZVD_EVENT_MOUSE_ENTER, nullptr);
    pressedOut->OnMouse(ZVD_INPUT_LBUTTONDOWN, nullptr);
    EXPECT_EQ(Shown(*pressedOut, 11, 21), kBlue);
    TakeRedraw(*pressedOut);
    pressedOut->OnMouse(ZVD_EVENT_MOUSE_LEAVE, nullptr);
    EXPECT_EQ(TakeRedraw(*pressedOut), static_cast<DWORD>(ZVD_DRAW_DIRTY));
    EXPECT_EQ(Shown(*pressedOut, 11, 21), kRed);
}

TEST_F(HotspotTest, FilePicturesArriveLaterOnceEachAndAreDrawnWhenTheyDo)
{
    pagestest::App();
    pagestest::TempFolder dir;
    const std::string red = dir.WriteBytes("red.bmp", SolidBmp(4, 4, kRed));
    const std::string green = dir.WriteBytes("green.bmp", SolidBmp(4, 4, kGreen));
    auto m = Rect({red, green});
    ASSERT_EQ(initResult, 1);
    // Unlike a library item, a file is still on its way when Init returns; it arrives once
    // messages are pumped.
    EXPECT_EQ(m->m_pNormal, nullptr);
    EXPECT_TRUE(m->m_bLoading[ZVD_HOTSPOT_LOAD_NORMAL]);
    pmtest::Show(*m, &ctrl);
    EXPECT_NE(m->Tick(100) & ZVD_DRAW_HIDDEN, 0u);  // not yet there: nothing is drawn

    ASSERT_TRUE(pagestest::PumpUntil([&] { return m->m_pNormal != nullptr; }));
    EXPECT_FALSE(m->m_bLoading[ZVD_HOTSPOT_LOAD_NORMAL]);
    // The normal picture makes the area enter again, with it.
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);
    m->Tick(200);
    m->Tick(200);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_EQ(Shown(*m, 11, 21, 230), kRed);

    // Two pointer events while the hover picture is on its way start one download.
    m->OnMouse(ZVD_EVENT_MOUSE_ENTER, nullptr);
    // The moniker is kept for comparison: an unchanged pointer after the next event shows that no
    // second download replaced the first.
    IMoniker* first = m->m_pMoniker;
    EXPECT_TRUE(m->m_bLoading[ZVD_HOTSPOT_LOAD_HOVER]);
    // Releasing the button leads to the hover state as well, so this event needs the very picture
    // that is already being fetched.
    m->OnMouse(ZVD_INPUT_LBUTTONUP, nullptr);
    EXPECT_EQ(m->m_pMoniker, first);
    // Requests from the two events are dropped, so the one read below must come from the picture's
    // arrival.
    TakeRedraw(*m);
    ASSERT_TRUE(pagestest::PumpUntil([&] { return m->m_pHover != nullptr; }));
    EXPECT_EQ(TakeRedraw(*m), static_cast<DWORD>(ZVD_DRAW_DIRTY));  // shown as it arrives
    // In contrast to the normal picture, a hover picture arriving does not make the area enter
    // again.
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_EQ(Shown(*m, 11, 21, 260), kGreen);

    // An area that goes away before its picture arrives hears nothing of it.
    auto gone = Rect({red});
    EXPECT_TRUE(gone->m_bLoading[ZVD_HOTSPOT_LOAD_NORMAL]);
    gone.reset();
    // Whatever the download still has to deliver is handled now, after the model is gone; a
    // callback still aimed at it would strike here.
    zvui::PumpMessages();
}

TEST_F(HotspotTest, APolygonHitsAndClipsInsideItsCorners)
{
    // A right triangle in the upper-left half of (10, 10)-(30, 30).
    auto m = Poly({{10, 10}, {30, 10}, {10, 30}}, {Item("Red")});
    ASSERT_EQ(initResult, 1);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);
    ASSERT_NE(m->m_pNormal, nullptr);
    pmtest::Show(*m, &ctrl);
    // The slanted edge is the line x + y = 40. (12, 12) and (15, 20) add up to 24 and 35 and lie
    // inside, while (28, 28) gives 56.
    EXPECT_TRUE(m->HitTest(12, 12));
    EXPECT_TRUE(m->HitTest(15, 20));
    EXPECT_FALSE(m->HitTest(28, 28));  // inside the rectangle, outside the triangle
    EXPECT_FALSE(m->HitTest(5, 5));

    // The region follows the object when it moves.
    void* args[2];
    // MoveTo places the centre of the 20 x 20 area at (60, 40), so its top-left becomes (50, 30).
    // The corners shift by (40, 20) with it, and the slanted edge becomes x + y = 100.
    double x = 60, y = 40;
    args[0] = &x;
    args[1] = &y;
    EXPECT_TRUE(m->ExecuteMethod("MoveTo", args));  // top-left (50, 30)
    m->Tick(100);
    HRGN rgn = m->GetClipRegion(0);
    EXPECT_TRUE(pmtest::Same(pmtest::Box(rgn), RECT{50, 30, 70, 50})) << pmtest::Str(pmtest::Box(rgn));
    EXPECT_TRUE(PtInRegion(rgn, 52, 32));
    EXPECT_FALSE(PtInRegion(rgn, 68, 48));
    EXPECT_FALSE(PtInRegion(rgn, 12, 12));

    // Drawn through its region, the picture covers the triangle alone.
    Fill(Back(), kGround);
    SelectClipRgn(ctrl.GetBackDC(), rgn);
    DeleteObject(rgn);
    EXPECT_EQ(m->Draw(100, 0), 2);
    SelectClipRgn(ctrl.GetBackDC(), nullptr);
    // With the edge at x + y = 100, (68, 31) adds up to 99 and is just inside, while (68, 48) and
    // (60, 49) give 116 and 109 and keep the ground colour.
    EXPECT_EQ(Rgb(Back(), 51, 31), kRed);
    EXPECT_EQ(Rgb(Back(), 68, 31), kRed);
    EXPECT_EQ(Rgb(Back(), 68, 48), kGround);
    EXPECT_EQ(Rgb(Back(), 60, 49), kGround);

    // Corners beyond the object's rectangle: only the part within it counts.
    auto wide = Poly({{10, 10}, {50, 10}, {10, 50}});
    // This triangle's edge is x + y = 60, so it covers the whole of the 20 x 20 rectangle, and
    // cutting it to that rectangle leaves exactly the rectangle's box.
    rgn = wide->GetClipRegion(0);
    EXPECT_TRUE(pmtest::Same(pmtest::Box(rgn), RECT{10, 10, 30, 30})) << pmtest::Str(pmtest::Box(rgn));
    DeleteObject(rgn);
}

TEST_F(HotspotTest, BadVertexListsNeverCrash)
{
    // Fewer than three corners: Init fails and the page drops the object.
    for (size_t n : {0u, 1u, 2u}) {
        std::vector<POINT> v(n, POINT{5, 5});
        auto m = Poly(v, {Item("Red")});
        EXPECT_EQ(initResult, 0) << n;
        // After a failed Init, Draw answers -1 instead of 2.
        EXPECT_EQ(m->Draw(0, 0), -1);
        HRGN rgn = m->GetClipRegion(0);
        RECT box;
        // NULLREGION stands for an existing but empty region; a null handle would give an error
        // instead. GetClipRegion therefore has to return a region even without a usable polygon,
        // and the caller deletes it.
        EXPECT_EQ(GetRgnBox(rgn, &box), NULLREGION);
        DeleteObject(rgn);
    }

    // Corners at the ends of the int range, a flat polygon and many corners: a region
    // comes back and hit testing answers.
    const std::vector<std::vector<POINT>> odd = {
        {{-2147483647 - 1, -2147483647 - 1}, {2147483647, -2147483647 - 1}, {2147483647, 2147483647}},
        {{10, 10}, {20, 10}, {30, 10}},
        [] {
            std::vector<POINT> star;
            // The corners all fall within 10 to 29 and jump about, from (10, 10) to (29, 19) to
            // (28, 28), so the outline crosses itself many times. The largest product is 4999 x
            // 104729 = 523540271, which still fits in an int.
            for (int i = 0; i < 5000; ++i) star.push_back(POINT{10 + (i * 7919) % 20, 10 + (i * 104729) % 20});
            return star;
        }()};
    for (const auto& v : odd) {
        auto m = Poly(v);
        EXPECT_EQ(initResult, 1);
        pmtest::Show(*m, &ctrl);
        // The answer is left unchecked on purpose: for these shapes the test asks only that the
        // call returns.
        m->HitTest(15, 15);
        // With the position close to the int limits, shifting corners that are themselves at those
        // limits goes beyond 32 bits. The hit test below uses a point 10 right of and 10 below
        // this position.
        m->m_ptPosition = POINT{2147483600, -2147483600};
        m->Tick(100);
        DeleteObject(m->GetClipRegion(0));
        m->HitTest(2147483610, -2147483590);
    }
    auto flat = Poly({{10, 10}, {20, 10}, {30, 10}});
    pmtest::Show(*flat, &ctrl);
    // A polygon squeezed into a line has no interior, so even a point on that line is not hit.
    EXPECT_FALSE(flat->HitTest(15, 10));
}

// Hot areas of a work, their pictures files beside it.
class HotspotPageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterHotspotTypes();
    }
    void TearDown() override
    {
        // The base class is torn down while both types are still registered, the reverse of the
        // order in SetUp.
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.RectHotspot", nullptr);
        ZVDRegisterCreateFunction("Zaventa.PolyHotspot", nullptr);
    }
    void Mouse(UINT message, int x, int y, WPARAM keys = 0)
    {
        // The message is sent, not posted, so the control has handled it by the time this returns
        // and results can be checked without pumping.
        SendMessage(hwnd_, message, keys, MAKELPARAM(x, y));
    }

    // Null until the test gets the window from the playing control; Mouse must not be used before
    // then.
    HWND hwnd_ = nullptr;
};

std::string Click(const char* mark)
{
    // Seq 0 is the click event. Each click appends its object's mark, so the Lua variable order
    // shows both which objects were hit and in what sequence.
    return std::string("<SimpleEvent Seq=\"0\"><Script>order = (order or '') .. '") + mark +
           "'</Script></SimpleEvent>";
}

TEST_F(HotspotPageTest, APageLoadsBothKindsDrawsThemAndTakesClicksInside)
{
    pagestest::TempFolder dir;
    dir.WriteBytes("red.bmp", SolidBmp(4, 4, kRed));
    dir.WriteBytes("green.bmp", SolidBmp(4, 4, kGreen));
    // The four objects differ in how they are found and what they lack: r goes by its stamp and
    // names its hover file in other letters than on disk, t has a class id and no stamp, line has
    // too few corners, and bare has no pictures.
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.RectHotspot\" name=\"r\">" + LocationXml(RECT{10, 10, 30, 30}) +
        "<MaterialSource><ELEMENT0>.\\red.bmp</ELEMENT0><ELEMENT1>.\\GREEN.bmp</ELEMENT1></MaterialSource>" +
        Click("r") + "</ZaventaObj>" +
        "<ZaventaObj CLSID=\"{D6270210-A8C7-11D6-85D4-00AA006CBFCC}\" name=\"t\">" +
        LocationXml(RECT{100, 100, 140, 140}) +
        "<MaterialSource><ELEMENT0>.\\red.bmp</ELEMENT0></MaterialSource>" + Click("t") +
        "<VertexList><Vertex X=\"100\" Y=\"100\"/><Vertex X=\"140\" Y=\"100\"/><Vertex X=\"100\" Y=\"140\"/>"
        "</VertexList></ZaventaObj>" +
        "<ZaventaObj Stamp=\"Zaventa.PolyHotspot\" name=\"line\">" + LocationXml(RECT{200, 200, 210, 210}) +
        "<VertexList><Vertex X=\"200\" Y=\"200\"/><Vertex X=\"210\" Y=\"210\"/></VertexList></ZaventaObj>" +
        "<ZaventaObj Stamp=\"Zaventa.RectHotspot\" name=\"bare\">" + LocationXml(RECT{300, 300, 320, 320}) +
        Click("b") + "</ZaventaObj>";
    pagestest::PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0, 0, 128), objects}})));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "P");
    CZVDPlaySceneDoc* page = c->GetCurrentSceneDoc();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(dynamic_cast<CZVDPlayMRectHotSpot*>(page->FindObject("r")), nullptr);
    EXPECT_NE(dynamic_cast<CZVDPlayMPolyHotSpot*>(page->FindObject("t")), nullptr);
    EXPECT_NE(dynamic_cast<CZVDPlayMRectHotSpot*>(page->FindObject("bare")), nullptr);
    EXPECT_EQ(page->FindObject("line"), nullptr);  // two corners: dropped

    // While the pixel is not yet red, the comma expression plays one more frame and yields false,
    // so pumping goes on until the picture has both arrived and been drawn.
    ASSERT_TRUE(pagestest::PumpUntil([&] { return BackPixel(c, 110, 110) == kRed || (Step(), false); }));
    EXPECT_EQ(BackPixel(c, 10, 10), kRed);
    EXPECT_EQ(BackPixel(c, 29, 29), kRed);
    EXPECT_EQ(BackPixel(c, 30, 30), 0x000080u);
    // The slanted edge is x + y = 240: (110, 110) adds up to 220 and shows the picture, while
    // (138, 138) gives 276 and shows the background.
    EXPECT_EQ(BackPixel(c, 138, 138), 0x000080u);  // outside the triangle
    EXPECT_EQ(BackPixel(c, 310, 310), 0x000080u);  // no picture: nothing drawn

    ASSERT_EQ(c->GetWindow(&hwnd_), S_OK);
    // The third point is in t's rectangle but beyond its edge, 135 + 135 being more than 240, so
    // it leaves no mark. The last one hits bare, which takes clicks although it shows nothing.
    // That makes the result rtb.
    for (POINT p : {POINT{20, 20}, POINT{105, 105}, POINT{135, 135}, POINT{310, 310}}) {
        Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, p.x, p.y);
    }
    EXPECT_EQ(c->LuaGlobal("order"), "rtb");

    // The pointer over the rectangle: its hover picture arrives and is drawn; leaving
    // brings the normal one back.
    Mouse(WM_MOUSEMOVE, 500, 500);
    Step();
    // The pointer was first put at (500, 500), away from all the areas, so this move counts as
    // entering r.
    Mouse(WM_MOUSEMOVE, 15, 15);
    ASSERT_TRUE(pagestest::PumpUntil([&] { return BackPixel(c, 15, 15) == kGreen || (Step(), false); }));
    Mouse(WM_MOUSEMOVE, 500, 500);
    // One frame is enough here without waiting, since the normal picture is already loaded.
    Step();
    EXPECT_EQ(BackPixel(c, 15, 15), kRed);
}

}  // namespace test_objects_general_hotspot
