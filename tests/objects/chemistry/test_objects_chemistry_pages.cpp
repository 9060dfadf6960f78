// A work whose page holds one of every apparatus type built, loaded and played on a
// control.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/objects/chemistry/chem_fixture.h"

namespace test_objects_chemistry_pages {

using namespace chemtest;

std::string Element(const char* type, const std::string& name, int left, int top, const std::string& keys)
{
    return std::string("<ZaventaObj Stamp=\"") + type + "\" name=\"" + name + "\"><Location Left=\"" +
           std::to_string(left) + "\" Top=\"" + std::to_string(top) + "\" Right=\"" + std::to_string(left + 10) +
           "\" Bottom=\"" + std::to_string(top + 10) + "\"/><ReagentTrans>255</ReagentTrans>" + keys + "</ZaventaObj>";
}

TEST_F(ChemPagesTest, PageLoadsEveryTypeBuilt)
{
    const struct {
        ZVDChemKind kind;
        const char* keys;
    } types[] = {
        {ZVD_CHEM_BREAKER, "<BreakerWidth>60</BreakerWidth><BreakerHeight>80</BreakerHeight>"},
        {ZVD_CHEM_TEST_TUBE, "<TestTubeWidth>20</TestTubeWidth><TestTubeHeight>90</TestTubeHeight>"},
        {ZVD_CHEM_GRADUATE, "<GraduateWidth>20</GraduateWidth><GraduateHeight>90</GraduateHeight>"},
        {ZVD_CHEM_FLUME, "<FlumeWidth>80</FlumeWidth><FlumeHeight>40</FlumeHeight>"},
        {ZVD_CHEM_FLASK, "<Radius>40</Radius><NeckWidth>16</NeckWidth><NeckHeight>40</NeckHeight>"},
        {ZVD_CHEM_DISTILL_FLASK,
         "<Radius>40</Radius><NeckWidth>16</NeckWidth><NeckHeight>40</NeckHeight><MouthHeight>6</MouthHeight>"},
        {ZVD_CHEM_CONTENT_BOTTLE, "<BottleRadius>40</BottleRadius><BottleWidth>14</BottleWidth><BottleHeight>60</BottleHeight>"},
        {ZVD_CHEM_CONE_BOTTLE, "<BottleWidth>80</BottleWidth><BottleHeight>70</BottleHeight>"},
        {ZVD_CHEM_REAGENT_BOTTLE, "<BottleWidth>70</BottleWidth><BottleHeight>80</BottleHeight>"},
        {ZVD_CHEM_ACIDIC_BURET, "<BuretWidth>14</BuretWidth><BuretHeight>120</BuretHeight>"},
        {ZVD_CHEM_ALKALINE_BURET, "<BuretWidth>14</BuretWidth><BuretHeight>120</BuretHeight>"},
        {ZVD_CHEM_BURETTE, "<BuretteWidth>8</BuretteWidth>"},
        {ZVD_CHEM_FUNNEL, "<FunnelWidth>10</FunnelWidth><FunnelHeight>60</FunnelHeight>"},
        {ZVD_CHEM_LONG_FUNNEL, "<FunnelWidth>8</FunnelWidth><FunnelHeight>80</FunnelHeight>"},
        {ZVD_CHEM_APART_FUNNEL, "<FunnelWidth>6</FunnelWidth><FunnelHeight>40</FunnelHeight>"},
        {ZVD_CHEM_ROUND_FUNNEL, "<FunnelWidth>8</FunnelWidth><FunnelHeight>40</FunnelHeight>"},
        {ZVD_CHEM_QIPU, "<QiPuWidth>6</QiPuWidth>"},
        {ZVD_CHEM_BURETTE_STAND, "<StandWidth>60</StandWidth><StandHeight>80</StandHeight><Height>40</Height>"},
        {ZVD_CHEM_HOB_ESTRADE, "<PoleWidth>4</PoleWidth><PoleHeight>80</PoleHeight><BottomWidth>40</BottomWidth>"},
        {ZVD_CHEM_TEST_TUBE_RACK, "<StandWidth>60</StandWidth><StandHeight>80</StandHeight>"},
        {ZVD_CHEM_GLASS_CANAL, "<CanalHeight>10</CanalHeight><CanalWidth>60</CanalWidth>"},
        {ZVD_CHEM_GLASS_PIPE, "<PipeWidth>6</PipeWidth><DownHeight>40</DownHeight><RightHeight>40</RightHeight>"},
        {ZVD_CHEM_RAND_GLASS_PIPE, "<PipeWidth>6</PipeWidth><DownHeight>40</DownHeight><Angle>120</Angle>"},
        {ZVD_CHEM_STREAM_CANAL, "<CanalWidth>8</CanalWidth>"},
        {ZVD_CHEM_GLASS_STICK, "<StickWidth>4</StickWidth><StickHeight>60</StickHeight>"},
        {ZVD_CHEM_GLASS_PLUG, "<PlugWidth>28</PlugWidth>"},
        {ZVD_CHEM_PLUG, "<PlugWidth>20</PlugWidth><PlugHeight>14</PlugHeight>"},
        {ZVD_CHEM_GAS_BOTTLE, "<BottleWidth>50</BottleWidth><BottleHeight>70</BottleHeight>"},
        {ZVD_CHEM_USHAPE_BOTTLE,
         "<BottleWidth>40</BottleWidth><InsideWidth>24</InsideWidth><BottleHeight>60</BottleHeight>"
         "<ReagentHeight>30</ReagentHeight>"},
        {ZVD_CHEM_CLAMP, "<ClampHeight>6</ClampHeight><ClampWidth>20</ClampWidth>"},
        {ZVD_CHEM_TRIPOD, "<TripodWidth>3</TripodWidth><TripodHeight>20</TripodHeight>"},
        {ZVD_CHEM_CONDENSE_CANAL, "<CanalHeight>3</CanalHeight><CanalWidth>10</CanalWidth>"},
        {ZVD_CHEM_DRY_CANAL, "<CanalHeight>3</CanalHeight><CanalLeftWidth>10</CanalLeftWidth><CanalRightWidth>10</CanalRightWidth>"},
        {ZVD_CHEM_FORCEPS, "<ForcepsWidth>4</ForcepsWidth><ForcepsHeight>20</ForcepsHeight>"},
        {ZVD_CHEM_DRUG_TBS, "<TbsHeight>2</TbsHeight>"},
        {ZVD_CHEM_BURN_TBS, "<TbsWidth>2</TbsWidth><TbsHeight>40</TbsHeight>"},
        {ZVD_CHEM_EVAPORATING_DISH, "<DishWidth>40</DishWidth>"},
        {ZVD_CHEM_BALANCE, "<ScaleX>0.2</ScaleX><ScaleY>0.2</ScaleY><BarAngle>5</BarAngle>"},
        {ZVD_CHEM_POISE, "<PoiseWidth>5</PoiseWidth>"},
    };
    std::string objects;
    int i = 0;
    for (const auto& t : types) {
        // The beaker alone on the left, the others overlapping on the right.
        const int left = i ? 100 + 50 * (i % 6) : 10, top = i ? 10 + 90 * (i / 6) : 10;
        objects += Element(ZVDChemIndex(t.kind).typeName, "仪器" + std::to_string(i), left, top, t.keys);
        ++i;
    }
    pagestest::PagesCtrl* c = PlayPage(objects);
    i = 0;
    for (const auto& t : types) {
        CZVDPlayMObject* m = c->FindObject(("仪器" + std::to_string(i++)).c_str());
        ASSERT_NE(m, nullptr) << ZVDChemIndex(t.kind).typeName;
        auto* data = dynamic_cast<CZVDChemObj*>(m->m_pData);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->Kind(), t.kind);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN) << ZVDChemIndex(t.kind).typeName;
        EXPECT_EQ(m->GetDrawFlags() & ZVD_DRAW_NEEDS_BENEATH, ZVD_DRAW_NEEDS_BENEATH);
    }
    // The empty beaker's outline on the page: its bottom at 10 + 6 + 6 + 80 + 6 = 108, the
    // rectangle's bottom edge, which clips the stroke's lower half.
    EXPECT_NE(BackPixel(c, 40, 107), 0xFFFFFFu);
    EXPECT_EQ(BackPixel(c, 40, 109), 0xFFFFFFu);
    EXPECT_EQ(BackPixel(c, 40, 60), 0xFFFFFFu);
}

TEST_F(ChemPagesTest, ATurnedBottlesLiquidHasALevelSurface)
{
    // A reagent bottle at twice the usual size, turned by a quarter, a half and three
    // quarters: the surface is one straight row across the liquid, without a step.
    for (const int turn : {90, 180, 270, -90}) {
        SCOPED_TRACE(turn);
        pagestest::PagesCtrl* c = PlayPage(
            Element("Zaventa.ReagentBottle", "试剂瓶", 100, 20,
                    "<Rotate>" + std::to_string(turn) + "</Rotate><ReagentHeight>100</ReagentHeight>"
                    "<BottleWidth>140</BottleWidth><BottleHeight>160</BottleHeight>"));
        // The first row of full liquid colour from the top, for every column the liquid fills.
        std::vector<int> tops;
        for (int x = 0; x < 400; ++x)
            for (int y = 0; y < 300; ++y)
                if (BackPixel(c, x, y) == 0x0000FFu) {
                    tops.push_back(y);
                    break;
                }
        ASSERT_GT(tops.size(), 100u);
        EXPECT_EQ(*std::min_element(tops.begin(), tops.end()), *std::max_element(tops.begin(), tops.end()));
    }
}

TEST_F(ChemPagesTest, FlameZonesHaveSmoothEdgesAndTips)
{
    // The inner flame and the core, within the outer flame: their edges blend into the
    // colour around them, and no tip ends in a column one pixel wide.
    pagestest::PagesCtrl* c =
        PlayPage(Element("Zaventa.Flame", "火焰", 300, 20, "<FlameWidth>40</FlameWidth><FlameHeight>100</FlameHeight>"));
    const uint32_t outer = BackPixel(c, 307, 100), zone = BackPixel(c, 313, 100), core = BackPixel(c, 320, 112);
    ASSERT_NE(outer, zone);
    ASSERT_NE(zone, core);
    ASSERT_NE(outer, 0xFFFFFFu);
    // Across the inner flame's right edge, from the zone into the outer flame.
    int blends = 0;
    for (int y = 90; y < 110; ++y) {
        bool in = false;
        for (int x = 311; x < 340; ++x) {
            const uint32_t p = BackPixel(c, x, y);
            if (p == zone) in = true;
            if (in && p == outer) break;
            blends += in && p != zone && p != core;
        }
    }
    EXPECT_GE(blends, 15);
    // A zone's pixel between two pixels of the plain colours around it, neither blended:
    // the one-pixel spike a tip of whole pixels ends in.
    const uint32_t plain[] = {outer, zone, core};
    auto isPlain = [&](uint32_t p) { return std::find(std::begin(plain), std::end(plain), p) != std::end(plain); };
    int spikes = 0;
    for (int y = 20; y < 200; ++y)
        for (int x = 301; x < 379; ++x) {
            const uint32_t p = BackPixel(c, x, y), left = BackPixel(c, x - 1, y), right = BackPixel(c, x + 1, y);
            spikes += (p == zone || p == core) && left != p && right != p && isPlain(left) && isPlain(right);
        }
    EXPECT_EQ(spikes, 0);
}

}  // namespace test_objects_chemistry_pages
