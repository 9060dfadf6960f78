// OLE objects: the data's defaults, rows and "Size"; client items built here (the archive's
// class header and item data around a compound file made with the storage layer and
// checked by olefile) draw their cached presentation of each kind on the object's
// rectangle, framed one pixel outside it (dotted for a link); damaged items are refused and
// draw nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "docmodel/MaterialBase.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/ole/ZVDOleObj.h"
#include "objects/general/ole/ZVDPlayMOle.h"
#include "platform/storage/docfile.h"
#include "platform/text/codepage.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/platform/metafile/metafile_writer.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace test_objects_general_ole {

using namespace mftest;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGround = 0x202020;

// Left half red, right half blue, w x h, in each presentation kind.
std::string HalvesWmf(int w, int h)
{
    Wmf m(0, 0, w, h);
    m.Rec(META_SETWINDOWORG, {0, 0}).Rec(META_SETWINDOWEXT, {h, w});
    SolidNoPen(m, 0x0000FF).Rec(META_RECTANGLE, {h, w / 2, 0, 0});
    m.Rec(META_CREATEBRUSHINDIRECT, Words({0}) + Longs({0xFF0000}) + Words({0})).Rec(META_SELECTOBJECT, {2});
    return m.Rec(META_RECTANGLE, {h, w, 0, w / 2}).Plain();
}

std::string HalvesEmf(int w, int h)
{
    Emf e(w, h);
    SolidNoPen(e, 0x0000FF).Rec(EMR_RECTANGLE, Longs({0, 0, w / 2, h}));
    e.Rec(EMR_CREATEBRUSHINDIRECT, Longs({2, 0, 0xFF0000, 0})).Rec(EMR_SELECTOBJECT, Longs({2}));
    return e.Rec(EMR_RECTANGLE, Longs({w / 2, 0, w, h})).Bytes();
}

std::string HalvesDib(int w, int h)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(x < w / 2 ? kRed : kBlue);
    return PackedDib(w, h, pixels);
}

// A presentation stream: standard clipboard format, no target device, content aspect.
std::string Presentation(uint32_t format, const std::string& data, uint32_t sizeField = 0xFFFFFFFF)
{
    return Longs({0xFFFFFFFF, format, 4, 1, -1, 0, 0, 2000, 1000,
                  sizeField == 0xFFFFFFFF ? static_cast<long long>(data.size()) : sizeField}) +
           data;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A compound file with the given streams, written through the storage layer to a file of a
// Chinese name; its bytes.
std::string CompoundFile(const std::string& dir, const std::vector<std::pair<std::u16string, std::string>>& streams)
{
    const std::string path = dir + u8"/对象存储.bin";
    const std::u16string wide = text::Utf8ToUtf16(path);
    IStorage* root = nullptr;
    EXPECT_EQ(StgCreateDocfile(reinterpret_cast<const OLECHAR*>(wide.c_str()),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root),
              S_OK);
    if (!root) return {};
    for (const auto& s : streams) {
        IStream* stream = nullptr;
        EXPECT_EQ(root->CreateStream(reinterpret_cast<const OLECHAR*>(s.first.c_str()),
                                     STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream),
                  S_OK);
        if (!stream) continue;
        ULONG written = 0;
        stream->Write(s.second.data(), static_cast<ULONG>(s.second.size()), &written);
        stream->Release();
    }
    root->Commit(STGC_DEFAULT);
    root->Release();
    return Slurp(path);
}

// What olefile makes of the file: the size of the stream named, -1 when it cannot say.
long OlefileStreamSize(const std::string& bytes, const std::string& dir, const char* streamName)
{
    const std::string path = dir + "/check.bin", out = dir + "/olefile.txt";
    std::ofstream(path, std::ios::binary) << bytes;
    // Debian's own interpreter, which has olefile.
    const std::string cmd = "/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                            "print(o.get_size(sys.argv[2].replace('^B', chr(2))))\" '" +
                            path + "' '" + streamName + "' > '" + out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return -1;
    return std::stol("0" + Slurp(out));
}

// The client item's archive: the class header of a first object, the item's own fields,
// then its storage with its length.
std::string ItemArchive(const std::string& storage, const char* className = "CZVDOleItem")
{
    const std::string name(className);
    return Words({0xFFFF, 0x0103, static_cast<int>(name.size())}) + name + Longs({1}) + Words({1}) +
           Longs({static_cast<long long>(storage.size())}) + storage;
}

class OleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new pagestest::TempFolder;
        const std::string& d = s_dir->Path();
        const std::u16string pres = u"\x0002OlePres000", pres1 = u"\x0002OlePres001";
        const std::string wmf = CompoundFile(d, {{pres, Presentation(3, HalvesWmf(40, 20))}});
        const std::string emf = CompoundFile(d, {{u"\x0001Ole", std::string(20, '\0')},
                                                 {pres, Presentation(14, HalvesEmf(100, 20))}});
        // The first presentation is of a kind not drawn; the next one is used.
        const std::string dib = CompoundFile(d, {{pres, Presentation(2, "x")}, {pres1, Presentation(8, HalvesDib(8, 4))}});
        // The object stream of a link: version, flags with the link bit, update option, reserved.
        const std::string linked = CompoundFile(d, {{u"\x0001Ole", Longs({0x02000001, 1, 1, 0, 0})},
                                                    {pres, Presentation(14, HalvesEmf(100, 20))}});
        s_cfbBytes = emf.size();
        ASSERT_EQ(OlefileStreamSize(emf, d, "^BOlePres000"), static_cast<long>(Presentation(14, HalvesEmf(100, 20)).size()));
        ASSERT_EQ(OlefileStreamSize(dib, d, "^BOlePres001"), static_cast<long>(Presentation(8, HalvesDib(8, 4)).size()));

        const std::string none = CompoundFile(d, {{u"Contents", "abc"}});
        const std::string unknown = CompoundFile(d, {{pres, Presentation(2, "bitmap handle")}});
        const std::string past = CompoundFile(d, {{pres, Presentation(14, HalvesEmf(10, 10), 100000)}});
        const std::string named = CompoundFile(d, {{pres, Longs({5}) + "Embed" + Longs({4, 1, -1, 0, 0, 1, 1, 1}) + "x"}});
        const std::string brokenEmf = CompoundFile(d, {{pres, Presentation(14, "not a metafile")}});
        ASSERT_TRUE(mattest::WriteLibrary(
            s_library = d + "/文档.zvb",
            {{"对象\\图表.ole", ItemArchive(wmf)},
             {"对象\\公式.ole", ItemArchive(emf)},
             {"对象\\位图.ole", ItemArchive(dib)},
             {"对象\\链接.ole", ItemArchive(linked)},
             {"坏\\text", "not an archive at all"},
             {"坏\\class", ItemArchive(emf, "CZVDOtherItem")},
             {"坏\\header", Words({0xFFFF, 0x0103})},
             {"坏\\nostorage", ItemArchive("no compound file here")},
             {"坏\\truncated", ItemArchive(emf.substr(0, 700))},
             {"坏\\nopres", ItemArchive(none)},
             {"坏\\unknown", ItemArchive(unknown)},
             {"坏\\past", ItemArchive(past)},
             {"坏\\named", ItemArchive(named)},
             {"坏\\emf", ItemArchive(brokenEmf)},
             {"坏\\empty", ""}}));
    }
    static void TearDownTestSuite()
    {
        CloseMaterialLibraries(GetMaterialLibraryList());
        delete s_dir;
        s_dir = nullptr;
    }

    OleTest() { PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString&) -> BOOL { return 0; }; }

    // A model on a cleared back buffer.
    std::unique_ptr<CZVDPlayMOle> Make(const std::string& item, RECT loc = RECT{20, 20, 60, 60})
    {
        PLBmp* back = ctrl.GetBackBuffer();
        for (int y = 0; y < back->GetHeight(); ++y)
            for (int x = 0; x < back->GetWidth(); ++x) back->SetPixel(x, y, 0xFF000000u | kGround);
        auto* data = new CZVDOleObj;
        if (!item.empty()) data->MaterialSource.Add(("OLEBase://" + s_library + ";" + item).c_str());
        data->Location = loc;
        std::unique_ptr<CZVDPlayMOle> model(static_cast<CZVDPlayMOle*>(data->CreatePlayModel()));
        initResult = model->Init(&ctrl);
        model->Reset();
        model->Tick(0);
        model->Tick(0);
        return model;
    }
    uint32_t Rgb(int x, int y) { return ctrl.GetBackBuffer()->GetPixel(x, y) & 0xFFFFFFu; }
    // The pixels on the edge of r (right and bottom exclusive): black ones, ground ones and others.
    struct Ring {
        int black = 0, ground = 0, other = 0;
    };
    Ring RingOf(const RECT& r)
    {
        Ring ring;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                if (x != r.left && x != r.right - 1 && y != r.top && y != r.bottom - 1) continue;
                const uint32_t v = Rgb(x, y);
                (v == 0 ? ring.black : v == kGround ? ring.ground : ring.other) += 1;
            }
        return ring;
    }

    static inline pagestest::TempFolder* s_dir = nullptr;
    static inline std::string s_library;
    static inline size_t s_cfbBytes = 0;

    pmtest::TestCtrl ctrl;
    pmtest::ScopedLink link;
    BOOL initResult = -1;
};

TEST(OleData, DefaultsTablesSizeAndRegistration)
{
    CZVDOleObj d;
    EXPECT_STREQ(d.name, "OLE对象");
    EXPECT_EQ(d.Size.cx, 0);
    EXPECT_EQ(d.Size.cy, 0);
    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* properties = nullptr;
    int na = -1, np = -1;
    ASSERT_TRUE(d.GetActionTable(&actions, &na));
    ASSERT_TRUE(d.GetPropertyTable(&properties, &np));
    EXPECT_EQ(na, ZVD_COMMON_ACTION_COUNT);
    EXPECT_EQ(np, ZVD_COMMON_PROPERTY_COUNT);
    free(actions);
    free(properties);

    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj><Size Cx=\"2540\" Cy=\"-1270\"/></ZaventaObj>");
    EXPECT_FALSE(d.LoadXML(nullptr));
    ASSERT_TRUE(d.LoadXML(xmltest::Root(doc)));
    EXPECT_EQ(d.Size.cx, 2540);
    EXPECT_EQ(d.Size.cy, -1270);
    CZVDOleObj bare;
    ASSERT_TRUE(bare.LoadXML(xmltest::Root(xmltest::Parse("<ZaventaObj/>"))));
    EXPECT_EQ(bare.Size.cx, 0);
    // Saving writes the common header only.
    IXMLDOMDocumentPtr out = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(d.SaveXML(xmltest::Root(out)));
    EXPECT_EQ(xmltest::Xml(xmltest::Root(out)).find("<Size"), std::string::npos);

    EXPECT_EQ(ZVDRegisterOleTypes(), 1);
    std::unique_ptr<CZVDObjData> byName(CreateObjectByStamp("zaventa.ole"));
    std::unique_ptr<CZVDObjData> byId(CreateObjectByCLSID(CLSID_ZVDOleObj));
    EXPECT_NE(dynamic_cast<CZVDOleObj*>(byName.get()), nullptr);
    EXPECT_NE(dynamic_cast<CZVDOleObj*>(byId.get()), nullptr);
    ASSERT_NE(ZVDFindTypeByStamp("Zaventa.OLE"), nullptr);
    EXPECT_EQ(ZVDFindTypeByStamp("Zaventa.OLE")->TypeCode, 7);
    ZVDRegisterCreateFunction("Zaventa.OLE", nullptr);
}

TEST_F(OleTest, PresentationsOfEachKindDrawFramedOnePixelLarger)
{
    struct Case {
        const char* item;
        DWORD format;
        bool linked;
    } cases[] = {{"对象\\图表.ole", 3, false},
                 {"对象\\公式.ole", 14, false},
                 {"对象\\位图.ole", 8, false},
                 {"对象\\链接.ole", 14, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto m = Make(c.item);
        ASSERT_TRUE(initResult);
        EXPECT_NE(m->m_pMoniker, nullptr);
        ASSERT_TRUE(m->m_pItem);
        EXPECT_EQ(m->m_pItem->m_dwFormat, c.format);
        EXPECT_EQ(m->m_pItem->m_bLinked, c.linked);
        EXPECT_EQ(m->m_pItem->m_pOleObj, m->m_pData);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        EXPECT_TRUE(m->GetDrawFlags() & ZVD_DRAW_NEEDS_BENEATH);
        EXPECT_EQ(m->Draw(0, 0), 2);
        // The picture covers (19, 19) to (60, 60), one pixel more on every side: the
        // presentation on the object's rectangle, the frame on the pixel around it.
        EXPECT_EQ(Rgb(20, 40), kRed);
        EXPECT_EQ(Rgb(30, 20), kRed);
        EXPECT_EQ(Rgb(38, 40), kRed);
        EXPECT_EQ(Rgb(42, 40), kBlue);
        EXPECT_EQ(Rgb(59, 59), kBlue);
        const Ring frame = RingOf(RECT{19, 19, 61, 61});
        EXPECT_EQ(frame.other, 0);
        if (c.linked) {
            // Dotted: about half the pixels black, the gaps showing what lies beneath.
            EXPECT_GT(frame.black, 60);
            EXPECT_GT(frame.ground, 60);
        } else {
            EXPECT_EQ(frame.ground, 0);
        }
        EXPECT_EQ(Rgb(18, 40), kGround);
        EXPECT_EQ(Rgb(61, 40), kGround);
        EXPECT_EQ(Rgb(40, 61), kGround);
    }
    // A rectangle larger than the Location scales the picture, the frame staying one
    // pixel wide at its edge.
    auto m = Make("对象\\位图.ole");
    m->m_rcCurrent = RECT{10, 5, 90, 75};
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_EQ(RingOf(RECT{9, 4, 91, 76}).black, 2 * 82 + 2 * 72 - 4);
    EXPECT_EQ(RingOf(RECT{10, 5, 90, 75}).black, 0);
    EXPECT_EQ(Rgb(12, 40), kRed);
    EXPECT_EQ(Rgb(87, 40), kBlue);
}

TEST_F(OleTest, DamagedItemsAreRefusedAndDrawNothing)
{
    // No material: Init fails.
    auto none = Make("");
    EXPECT_FALSE(initResult);
    CZVDPlayMOle bare;
    EXPECT_FALSE(bare.Init(&ctrl));

    struct Case {
        const char* item;
        bool itemRead;  // an item of the class was found
    } cases[] = {
        {"坏\\text", false},      {"坏\\class", false},    {"坏\\header", false},  {"坏\\empty", false},
        {"坏\\nostorage", true}, {"坏\\truncated", true}, {"坏\\nopres", true},   {"坏\\unknown", true},
        {"坏\\past", true},      {"坏\\named", true},     {"坏\\emf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto m = Make(c.item);
        EXPECT_TRUE(initResult);
        EXPECT_EQ(static_cast<bool>(m->m_pItem), c.itemRead);
        if (m->m_pItem) {
            EXPECT_FALSE(m->m_pItem->HasPicture());
        }
        // The object takes part in the page all the same.
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        EXPECT_EQ(m->Draw(0, 0), 2);
        EXPECT_EQ(Rgb(40, 40), kGround);
        EXPECT_EQ(Rgb(19, 19), kGround);
    }
    EXPECT_GT(s_cfbBytes, 700u);

    // An item the library does not hold gives no moniker: Init fails as without material.
    auto missing = Make("坏\\missing");
    EXPECT_FALSE(initResult);
}

}  // namespace test_objects_general_ole
