// Every row of the type registry played on a page of a real control: the object made by
// its type name is saved, its element is the one object of a work's white page, and the
// control loads the work and plays it a few frames on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "docmodel/ObjTypeRegistry.h"
#include "platform/text/codepage.h"
#include "platform/win/guid.h"
#include "platform/xml/xmldom.h"
#include "player/ZVDPlayMObject.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayer.h"
#include "tests/player/pages_fixture.h"

namespace test_player_module_rows {

constexpr int kRowsPageWidth = 400, kRowsPageHeight = 300;

// Types the page leaves out when made bare: without a material (or, for the polygon hot
// spot, three vertices) their play model refuses to start.
const std::set<std::string>& LeftOutWithoutMaterial()
{
    static const std::set<std::string> types = {
        "Zaventa.RTFEdit", "Zaventa.Image", "Zaventa.MetaFile", "Zaventa.Carton",  "Zaventa.Flash",
        "Zaventa.Movie",   "Zaventa.Sound", "Zaventa.Mp3",      "Zaventa.QTMovie", "Zaventa.Animate",
        "Zaventa.Flic",    "Zaventa.Gif",   "Zaventa.OLE",      "Zaventa.PolyHotspot",
    };
    return types;
}

// Types that play on the page and draw nothing there: a hot spot only takes the mouse, a
// timer and a path have no picture, an empty transparent drawing board shows what is drawn
// on it later, and a quiz draws only the buttons it holds.
const std::set<std::string>& DrawNothing()
{
    static const std::set<std::string> types = {
        "Zaventa.RectHotspot", "Zaventa.Timer",    "Zaventa.AniPath",  "Zaventa.DrawPanel",
        "Zaventa.QFillIn",     "Zaventa.QChoice1", "Zaventa.QChoiceN",
    };
    return types;
}

// The own keys of the types whose figure is held in them (points in page coordinates, or
// sizes), all zero when made: a figure inside the rectangle 100,60 to 300,240.
const std::map<std::string, std::string>& FigureKeys()
{
    static const std::map<std::string, std::string> keys = [] {
        const std::string points = "<Point X=\"120\" Y=\"80\"/><Point X=\"280\" Y=\"80\"/><Point X=\"200\" Y=\"220\"/>";
        const std::string vertices =
            "<VertexList><Vertex X=\"120\" Y=\"80\"/><Vertex X=\"280\" Y=\"80\"/><Vertex X=\"200\" Y=\"220\"/>"
            "</VertexList>";
        const std::string corners =
            "<Vertex1 X=\"120\" Y=\"220\"/><Vertex2 X=\"280\" Y=\"220\"/><Vertex3 X=\"120\" Y=\"80\"/>";
        const std::string round =
            "<TopDot X=\"200\" Y=\"90\"/><DownDot X=\"200\" Y=\"210\"/><TopRadiiX>40</TopRadiiX>"
            "<TopRadiiY>10</TopRadiiY><DownRadiiX>50</DownRadiiX><DownRadiiY>15</DownRadiiY>";
        const std::string cube =
            "<CubeLength>80</CubeLength><CubeWidth>50</CubeWidth><CubeHeigth>60</CubeHeigth>"
            "<CengterPoint X=\"200\" Y=\"200\"/><FirstPointX>40</FirstPointX><FirstPointY>8</FirstPointY>";
        const std::string buret = "<BuretWidth>14</BuretWidth><BuretHeight>120</BuretHeight>";
        return std::map<std::string, std::string>{
            {"Zaventa.Line", "<BeginPoint X=\"120\" Y=\"150\"/><EndPoint X=\"280\" Y=\"150\"/>"},
            {"Zaventa.Polygon", vertices},
            {"Zaventa.Curve", vertices},
            {"Zaventa.Curve2", "<PointList>" + points + "</PointList>"},
            {"Zaventa.RubberTube2", "<PointList>" + points + "</PointList>"},
            {"Zaventa.Wire", "<PointList>" + points + "</PointList>"},
            {"Zaventa.Arc", "<CenterPoint X=\"200\" Y=\"150\"/>"},
            {"Zaventa.Angle", corners},
            {"Zaventa.AngleAngle", corners},
            {"Zaventa.Column", round},
            {"Zaventa.Taper", round},
            {"Zaventa.Tai", round},
            {"Zaventa.Cube", cube},
            {"Zaventa.CubeTaper", cube},
            {"Zaventa.CubeTai", cube},
            {"Zaventa.Parall",
             "<CenterPt X=\"200\" Y=\"150\"/><TopRight X=\"260\" Y=\"100\"/><BottomRight X=\"240\" Y=\"200\"/>"},
            {"Zaventa.ZPolygon", "<FirstPt X=\"260\" Y=\"150\"/>"},
            {"Zaventa.PhyTwoBevel",
             "<BeginPoint X=\"120\" Y=\"220\"/><InterPoint X=\"200\" Y=\"100\"/><EndPoint X=\"280\" Y=\"220\"/>"},
            {"Zaventa.TXMagnet", "<FirstPt X=\"120\" Y=\"150\"/><LastPt X=\"280\" Y=\"150\"/><Height>20</Height>"},
            {"Zaventa.WoodenBar", "<EndPos1 X=\"120\" Y=\"150\"/><EndPos2 X=\"280\" Y=\"150\"/>"},
            {"Zaventa.Pressure",
             "<BottleWidth>80</BottleWidth><BottleHeight>100</BottleHeight><InsideWidth>50</InsideWidth>"},
            {"Zaventa.Breaker", "<BreakerWidth>60</BreakerWidth><BreakerHeight>80</BreakerHeight>"},
            {"Zaventa.TestTube", "<TestTubeWidth>20</TestTubeWidth><TestTubeHeight>90</TestTubeHeight>"},
            {"Zaventa.Graduate", "<GraduateWidth>20</GraduateWidth><GraduateHeight>90</GraduateHeight>"},
            {"Zaventa.Flume", "<FlumeWidth>80</FlumeWidth><FlumeHeight>40</FlumeHeight>"},
            {"Zaventa.Flask", "<Radius>40</Radius><NeckWidth>16</NeckWidth><NeckHeight>40</NeckHeight>"},
            {"Zaventa.DistillFlask",
             "<Radius>40</Radius><NeckWidth>16</NeckWidth><NeckHeight>40</NeckHeight><MouthHeight>6</MouthHeight>"},
            {"Zaventa.ContentBottle",
             "<BottleRadius>40</BottleRadius><BottleWidth>14</BottleWidth><BottleHeight>60</BottleHeight>"},
            {"Zaventa.ConeBottle", "<BottleWidth>80</BottleWidth><BottleHeight>70</BottleHeight>"},
            {"Zaventa.ReagentBottle", "<BottleWidth>70</BottleWidth><BottleHeight>80</BottleHeight>"},
            {"Zaventa.UShapeBottle",
             "<BottleWidth>40</BottleWidth><InsideWidth>24</InsideWidth><BottleHeight>60</BottleHeight>"},
            {"Zaventa.GasBottle", "<BottleWidth>50</BottleWidth><BottleHeight>70</BottleHeight>"},
            {"Zaventa.AcidicBuret", buret},
            {"Zaventa.AlkalineBuret", buret},
            {"Zaventa.Burette", "<BuretteWidth>8</BuretteWidth>"},
            {"Zaventa.Funnel", "<FunnelWidth>10</FunnelWidth><FunnelHeight>60</FunnelHeight>"},
            {"Zaventa.LongFunnel", "<FunnelWidth>8</FunnelWidth><FunnelHeight>80</FunnelHeight>"},
            {"Zaventa.ApartFunnel", "<FunnelWidth>6</FunnelWidth><FunnelHeight>40</FunnelHeight>"},
            {"Zaventa.RoundFunnel", "<FunnelWidth>8</FunnelWidth><FunnelHeight>40</FunnelHeight>"},
            {"Zaventa.QiPu", "<QiPuWidth>6</QiPuWidth>"},
            {"Zaventa.Thermometer",
             "<ThermometerWidth>10</ThermometerWidth><ThermometerHeight>100</ThermometerHeight>"},
            {"Zaventa.BuretteStand", "<StandWidth>60</StandWidth><StandHeight>80</StandHeight><Height>40</Height>"},
            {"Zaventa.HobEstrade", "<PoleWidth>4</PoleWidth><PoleHeight>80</PoleHeight><BottomWidth>40</BottomWidth>"},
            {"Zaventa.TestTubeRack", "<StandWidth>60</StandWidth><StandHeight>80</StandHeight>"},
            {"Zaventa.GlassCanal", "<CanalHeight>10</CanalHeight><CanalWidth>60</CanalWidth>"},
            {"Zaventa.DryCanal",
             "<CanalHeight>3</CanalHeight><CanalLeftWidth>10</CanalLeftWidth><CanalRightWidth>10</CanalRightWidth>"},
            {"Zaventa.CondenseCanal", "<CanalHeight>3</CanalHeight><CanalWidth>10</CanalWidth>"},
            {"Zaventa.GlassPipe", "<PipeWidth>6</PipeWidth><DownHeight>40</DownHeight><RightHeight>40</RightHeight>"},
            {"Zaventa.RandGlassPipe", "<PipeWidth>6</PipeWidth><DownHeight>40</DownHeight><Angle>120</Angle>"},
            {"Zaventa.GlassStick", "<StickWidth>4</StickWidth><StickHeight>60</StickHeight>"},
            {"Zaventa.GlassPlug", "<PlugWidth>28</PlugWidth>"},
            {"Zaventa.Plug", "<PlugWidth>20</PlugWidth><PlugHeight>14</PlugHeight>"},
            {"Zaventa.BurnTbs", "<TbsWidth>2</TbsWidth><TbsHeight>40</TbsHeight>"},
            {"Zaventa.DrugTbs", "<TbsHeight>2</TbsHeight>"},
            {"Zaventa.Asbestos", "<AsbestosWidth>60</AsbestosWidth><AsbestosHeight>10</AsbestosHeight>"},
            {"Zaventa.EvaporatingDish", "<DishWidth>40</DishWidth>"},
            {"Zaventa.Blob", "<BlobWidth>10</BlobWidth><BlobHeight>14</BlobHeight>"},
            {"Zaventa.Flame", "<FlameWidth>20</FlameWidth><FlameHeight>40</FlameHeight>"},
            {"Zaventa.Tripod", "<TripodWidth>3</TripodWidth><TripodHeight>20</TripodHeight>"},
            {"Zaventa.Forceps", "<ForcepsWidth>4</ForcepsWidth><ForcepsHeight>20</ForcepsHeight>"},
            {"Zaventa.Poise", "<PoiseWidth>5</PoiseWidth>"},
        };
    }();
    return keys;
}

// The element's text with the attribute left out.
std::string WithoutAttribute(std::string element, const std::string& name)
{
    const size_t at = element.find(" " + name + "=\"");
    if (at != std::string::npos) element.erase(at, element.find('"', at + name.size() + 3) + 1 - at);
    return element;
}

class RegistryRowsTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ASSERT_TRUE(theApp.InitInstance());
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        theApp.ExitInstance();
    }

    // Closes one of the test's controls now.
    void Drop(pagestest::PagesCtrl* c)
    {
        controls_.erase(std::find(controls_.begin(), controls_.end(), c));
        c->Close(OLECLOSE_NOSAVE);
        c->Release();
        zvui::PumpMessages();
    }

    // Pixels of the last composed frame inside r (clipped to the page) that are not white.
    static int Inked(pagestest::PagesCtrl* c, RECT r)
    {
        int n = 0;
        for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, kRowsPageHeight); ++y)
            for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, kRowsPageWidth); ++x)
                if (BackPixel(c, static_cast<int>(x), static_cast<int>(y)) != 0xFFFFFFu) ++n;
        return n;
    }

    pagestest::TempFolder dir_;
};

// Each row's object, saved as made (with a figure when its own keys hold it), is loaded
// with its page by its type name and, the stamp left out, by its class id; it enters the
// page and plays five frames. It is on the page's list under its name and inks its
// rectangle, unless its type is left out without a material or draws nothing: those leave
// the page white.
TEST_F(RegistryRowsTest, EveryRowPlaysOnAPage)
{
    const ZVDTypeEntry* table = ZVDGetTypeTable();
    for (int i = 1; i <= ZVD_TYPE_ENTRY_COUNT; ++i) {
        const ZVDTypeEntry& row = table[i];
        const std::string type = row.TypeName;
        SCOPED_TRACE(std::to_string(i) + " " + type);

        std::unique_ptr<CZVDObjData> made(CreateObjectByStamp(row.TypeName));
        ASSERT_NE(made, nullptr);
        made->name = "物体";
        made->Location = RECT{100, 60, 300, 240};
        const auto figure = FigureKeys().find(type);
        if (figure != FigureKeys().end()) {
            // Loading resets the header keys the element lacks: the scale and place again.
            IXMLDOMDocumentPtr keys(CLSID_DOMDocument);
            const std::string scaled =
                "<ZaventaObj><ScaleX>1</ScaleX><ScaleY>1</ScaleY>" + figure->second + "</ZaventaObj>";
            ASSERT_EQ(keys->loadXML(_bstr_t(scaled.c_str())), VARIANT_TRUE);
            made->LoadXML(keys->GetdocumentElement());
            made->name = "物体";
            made->Location = RECT{100, 60, 300, 240};
        }
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        ASSERT_EQ(doc->loadXML(_bstr_t("<ZaventaObj/>")), VARIANT_TRUE);
        ASSERT_TRUE(made->SaveXML(doc->GetdocumentElement()));
        const std::string saved(static_cast<const char*>(doc->GetdocumentElement()->Getxml()));
        for (const bool byClassId : {false, true}) {
            SCOPED_TRACE(byClassId ? "by class id" : "by type name");
            // Without a "Stamp" the page makes the object from the row's class id (a type
            // that saves no class id is given it).
            std::string element = saved;
            if (byClassId) {
                char clsid[39];
                GuidToString(row.ClassId, clsid);
                element = "<ZaventaObj CLSID=\"" + std::string(clsid) + "\"" +
                          WithoutAttribute(WithoutAttribute(element, "CLSID"), "Stamp").substr(11);
            }

            // A Chinese file name: UTF-8 on disk, GBK to the control.
            const std::string path = text::Utf8ToGbk(dir_.WriteWork(
                u8"页" + std::to_string(i) + (byClassId ? "c" : "s") + ".xzv",
                pagestest::WorkXml({{"页", pagestest::SolidBackground(255, 255, 255), element}}, "",
                                   " ScreenWidth=\"400\" ScreenHeight=\"300\"")));
            pagestest::PagesCtrl* c = NewControl(RECT{0, 0, kRowsPageWidth, kRowsPageHeight});
            Open(c, path);
            Steps(5);

            CZVDPlaySceneDoc* page = c->GetCurrentSceneDoc();
            ASSERT_NE(page, nullptr);
            CZVDPlayMObject* m = c->FindObject("物体");
            const RECT whole{0, 0, kRowsPageWidth, kRowsPageHeight};
            if (LeftOutWithoutMaterial().count(type)) {
                EXPECT_EQ(m, nullptr);
                EXPECT_TRUE(page->GetObjectList().IsEmpty());
                EXPECT_EQ(Inked(c, whole), 0);
            } else {
                ASSERT_NE(m, nullptr);
                EXPECT_TRUE(typeid(*m->m_pData) == typeid(*made));
                CObList& list = type == "Zaventa.AniPath" ? page->GetPathObjectList() : page->GetObjectList();
                EXPECT_NE(list.Find(m), nullptr);
                if (DrawNothing().count(type)) {
                    EXPECT_EQ(Inked(c, whole), 0);
                } else {
                    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
                    const RECT r = m->m_rcCurrent;
                    EXPECT_GT(Inked(c, r), 0) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
                }
            }
            EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());
            Drop(c);
        }
    }
}

// A type that shows its action rows in place shows exactly the rows its GetActionTable
// hands out, so scripts find the same actions either way; subclasses included.
TEST_F(RegistryRowsTest, FixedActionTablesAreTheRowsHandedOut)
{
    const ZVDTypeEntry* table = ZVDGetTypeTable();
    for (int i = 1; i <= ZVD_TYPE_ENTRY_COUNT; ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + table[i].TypeName);
        std::unique_ptr<CZVDObjData> made(CreateObjectByStamp(table[i].TypeName));
        ASSERT_NE(made, nullptr);
        int fixedCount = -1;
        const ZVDActionRow* fixed = made->GetFixedActionTable(&fixedCount);
        if (!fixed) continue;
        ZVDActionRow* copied = nullptr;
        int copiedCount = -1;
        ASSERT_TRUE(made->GetActionTable(&copied, &copiedCount));
        std::unique_ptr<ZVDActionRow, void (*)(void*)> owned(copied, std::free);
        ASSERT_EQ(fixedCount, copiedCount);
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(std::memcmp(fixed, copied, sizeof(ZVDActionRow) * static_cast<size_t>(fixedCount)), 0);
    }
}

}  // namespace test_player_module_rows
