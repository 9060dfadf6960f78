/*
 * Holds and draws nineteen symbols and pieces of apparatus through one data class and one play
 * model. A variant number picks the rows of kVariants and kDesignSizes at construction, is kept as
 * ObjType, and later selects the case in DrawPicture, so both tables and the switch must stay in
 * the same order. The plainer symbols are tables of line segments; the others add circles,
 * letters, curves or filled shapes. Coordinates are fixed design units, and the black pens' widths
 * derive from LineWidth.
 */
#include "objects/physics/electric/ZVDSimplePhyObj.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/electric/ElectricDraw.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// The row number is also the value saved as ObjType, so inserting or moving a row changes which
// picture an already saved object shows.
const tagPhyTypeInfo kVariants[kSimplePhyVariants] = {
    {"Zaventa.Battery", 0xD6270424, "电池"},
    {"Zaventa.Batteries", 0xD6270425, "电池组"},
    {"Zaventa.Capacitance", 0xD6270427, "电阻容"},
    {"Zaventa.Resistance", 0xD627041C, "电阻示意图"},
    {"Zaventa.SwitchSym", 0xD6270428, "开关示意图"},
    {"Zaventa.BiSwitchSym", 0xD6270429, "双向开关"},
    {"Zaventa.AmMeterSym", 0xD627042A, "电流表示意图"},
    {"Zaventa.VMeterSym", 0xD627042B, "电压表示意图"},
    {"Zaventa.DCMotorSym", 0xD627042C, "直流电机示意图"},
    {"Zaventa.ACMotorSym", 0xD627042D, "交流电机示意图"},
    {"Zaventa.BobSym", 0xD627042E, "电灯示意图"},
    {"Zaventa.Eathing", 0xD627042F, "接地"},
    {"Zaventa.Speaker", 0xD6270430, "喇叭"},
    {"Zaventa.Electron", 0xD6270431, "电子"},
    {"Zaventa.Proton", 0xD6270432, "质子"},
    {"Zaventa.ConvexSym", 0xD6270433, "凸透镜示意图"},
    {"Zaventa.ConcaveSym", 0xD6270434, "凹透镜示意图"},
    {"Zaventa.Bob", 0xD6270435, "电灯"},
    {"Zaventa.Switch", 0xD6270436, "开关"},
};

// Width and height in design units, per variant.
const POINT kDesignSizes[kSimplePhyVariants] = {
    {100, 30}, {100, 30}, {100, 30}, {100, 30}, {100, 30}, {100, 30}, {40, 40}, {40, 40}, {40, 40}, {40, 40},
    {100, 30}, {40, 60}, {60, 60}, {40, 40}, {40, 40}, {20, 80}, {20, 80}, {80, 65}, {100, 85},
};

// Opaque ARGB colour of the base plates under the lamp and the knife switch.
constexpr DWORD kBrass = 0xFFE0B200u;

using Gdiplus::PointF;

// Holds references, so the pens must outlive it; DrawPicture keeps them as locals for the length
// of one call. With LineWidth 1 the three are 1, 2 and 4 wide.
struct tagPens {
    Gdiplus::Pen& p1;
    Gdiplus::Pen& p2;
    Gdiplus::Pen& p4;
};

void Line(Gdiplus::Graphics& g, const Gdiplus::Pen& pen, float x1, float y1, float x2, float y2)
{
    g.DrawLine(&pen, x1, y1, x2, y2);
}

// A line drawn with pen P1, P2 or P4.
struct tagSegment {
    // Chooses the pen by number: 1 for p1, 2 for p2, and any other value for p4.
    int pen;
    float x1, y1, x2, y2;
};

// N is deduced from the array, so a segment can be added to a table without changing a count.
template <size_t N>
void DrawSegments(Gdiplus::Graphics& g, const tagPens& p, const tagSegment (&segs)[N])
{
    for (const tagSegment& s : segs) {
        const Gdiplus::Pen& pen = s.pen == 1 ? p.p1 : s.pen == 2 ? p.p2 : p.p4;
        g.DrawLine(&pen, s.x1, s.y1, s.x2, s.y2);
    }
}

// The cell.
const tagSegment kLines0[] = {
    {1, 5, 10, 45, 10},
    {4, 45, 6, 45, 15},
    {2, 55, 2, 55, 18},
    {1, 55, 10, 105, 10},
};

// The battery of cells.
const tagSegment kLines1[] = {
    {1, 5, 15, 35, 15},
    {4, 35, 9, 35, 21},
    {2, 40, 5, 40, 25},
    {1, 40, 15, 45, 15},
    {1, 50, 15, 55, 15},
    {1, 60, 15, 65, 15},
    {4, 65, 10, 65, 20},
    {2, 70, 7, 70, 25},
    {1, 70, 15, 105, 15},
};

// The capacitor.
const tagSegment kLines2[] = {
    {1, 5, 15, 30, 15},
    {2, 30, 5, 30, 25},
    {2, 40, 5, 40, 25},
    {1, 40, 15, 65, 15},
};

// The switch.
const tagSegment kLines4[] = {
    {2, 5, 35, 35, 35},
    {2, 35, 35, 65, 5},
    {2, 65, 35, 105, 35},
};

// The two-way switch.
const tagSegment kLines5[] = {
    {2, 65, 5, 105, 5},
    {2, 5, 20, 35, 20},
    {2, 35, 20, 65, 5},
    {2, 65, 35, 105, 35},
};

// Earthing.
const tagSegment kLines11[] = {
    {2, 25, 5, 25, 35},
    {2, 10, 35, 40, 35},
    {2, 15, 45, 35, 45},
    {2, 20, 55, 30, 55},
};

// The convex lens symbol, arrow heads outwards.
const tagSegment kLines15[] = {
    {2, 15, 5, 15, 85},
    {2, 5, 15, 15, 5},
    {2, 25, 15, 15, 5},
    {2, 5, 75, 15, 85},
    {2, 25, 75, 15, 85},
};

// The concave lens symbol, arrow heads inwards.
const tagSegment kLines16[] = {
    {2, 5, 5, 15, 15},
    {2, 25, 5, 15, 15},
    {2, 15, 15, 15, 75},
    {2, 5, 85, 15, 75},
    {2, 25, 85, 15, 75},
};

// A meter or motor symbol: a circle with a letter.
void DrawCircleLetter(Gdiplus::Graphics& g, const Gdiplus::Pen& p2, const char16_t* letter,
                      const Gdiplus::Brush& red)
{
    // The circle spans 5 to 45 both ways: the 40 by 40 design size, moved in by a margin of 5.
    g.DrawEllipse(&p2, 5.0f, 5.0f, 40.0f, 40.0f);
    phyelectric::DrawBoldText(g, letter, 36, 10, 5, red);
}

void FillThenOutline(Gdiplus::Graphics& g, const Gdiplus::Brush& fill, const Gdiplus::Pen& pen, float x, float y,
                     float w, float h)
{
    // The outline comes second because the fill would otherwise hide its inner half.
    g.FillRectangle(&fill, x, y, w, h);
    g.DrawRectangle(&pen, x, y, w, h);
}

// Builds the lamp from bulb, cap, base plate and filament. The order matters where shapes overlap,
// since later ones cover earlier ones.
void DrawLamp(Gdiplus::Graphics& g, const tagPens& p, const Gdiplus::Brush& grey, const Gdiplus::Brush& black)
{
    // The arc starts at -250 degrees, the same as 110, and sweeps 320 to end at 70. That leaves a
    // 40 degree gap at the bottom, whose ends near (38, 44) and (52, 44) are where the neck lines
    // begin.
    g.DrawArc(&p.p2, 25.0f, 5.0f, 40.0f, 40.0f, -250.0f, 320.0f);
    Line(g, p.p2, 38, 44, 39, 48);
    Line(g, p.p2, 52, 44, 51, 48);
    Gdiplus::GraphicsPath cap;
    cap.AddLine(39.0f, 48.0f, 42.0f, 60.0f);
    const PointF bottom[] = {{42, 60}, {45, 61}, {48, 60}};
    // The middle point is 1 unit lower than the ends, which rounds the bottom of the cap.
    cap.AddCurve(bottom, 3);
    cap.AddLine(48.0f, 60.0f, 51.0f, 48.0f);
    cap.AddLine(51.0f, 48.0f, 39.0f, 48.0f);
    cap.CloseFigure();
    g.FillPath(&grey, &cap);
    g.DrawPath(&p.p2, &cap);
    // Two slightly sagging curves across the cap stand for its screw thread.
    const PointF thread1[] = {{40, 52}, {45, 53}, {50, 52}};
    const PointF thread2[] = {{41, 56}, {45, 57}, {49, 56}};
    g.DrawCurve(&p.p2, thread1, 3);
    g.DrawCurve(&p.p2, thread2, 3);
    Gdiplus::SolidBrush brass{Gdiplus::Color(kBrass)};
    FillThenOutline(g, brass, p.p2, 5, 61, 80, 10);
    // The black blocks reach y 62, 1 unit into the plate that starts at 61, so they have to follow
    // it.
    g.FillRectangle(&black, 12.0f, 56.0f, 10.0f, 6.0f);
    g.FillRectangle(&black, 68.0f, 56.0f, 10.0f, 6.0f);
    const PointF filament[] = {{36, 22}, {40, 28}, {44, 23}, {48, 28}, {52, 22}};
    g.DrawCurve(&p.p2, filament, 5);
}

// Draws the switch from the base plate upwards, with the blade raised; each later part covers what
// it overlaps.
void DrawKnifeSwitch(Gdiplus::Graphics& g, const tagPens& p, const Gdiplus::Brush& black)
{
    Gdiplus::SolidBrush brass{Gdiplus::Color(kBrass)};
    Gdiplus::SolidBrush white{Gdiplus::Color(0xFFFFFFFFu)};
    FillThenOutline(g, brass, p.p2, 5, 75, 100, 10);
    g.FillRectangle(&black, 12.0f, 69.0f, 10.0f, 6.0f);
    g.FillRectangle(&black, 88.0f, 69.0f, 10.0f, 6.0f);
    const PointF blade[] = {{24, 63}, {70, 15}, {74, 20}, {29, 67}};
    g.FillPolygon(&white, blade, 4, Gdiplus::FillModeAlternate);
    g.DrawPolygon(&p.p2, blade, 4);
    // The posts stand on the plate's top edge at y 75. The left one is painted after the blade and
    // hides the stretch that crosses it, and the black pivot dot then goes on top of the post.
    FillThenOutline(g, white, p.p2, 30, 50, 10, 25);
    FillThenOutline(g, white, p.p2, 70, 50, 10, 25);
    g.FillEllipse(&black, 32.0f, 55.0f, 5.0f, 5.0f);
    // The handle sits at the blade's free end, near (70, 15).
    const PointF handle[] = {{76, 7}, {83, 13}, {76, 19}, {70, 14}};
    g.FillPolygon(&black, handle, 4);
    g.DrawPolygon(&p.p2, handle, 4);
}

}  // namespace

// variant must lie from 0 to kSimplePhyVariants - 1, because Variant's result is dereferenced and
// kDesignSizes is indexed without a further test. Variant 17, for example, gets a design size of
// 80 by 65.
CZVDSimplePhyObj::CZVDSimplePhyObj(int variant)
    : CZVDPhysicsObj(*Variant(variant)),
      DesignHeight(kDesignSizes[variant].y),
      DesignWidth(kDesignSizes[variant].x),
      LineWidth(1),
      ObjType(variant)
{}

CZVDSimplePhyObj::~CZVDSimplePhyObj() = default;

// Returns null for a number outside the table; otherwise the pointer refers to static data that
// the caller must not free.
const tagPhyTypeInfo* CZVDSimplePhyObj::Variant(int variant)
{
    return variant >= 0 && variant < kSimplePhyVariants ? &kVariants[variant] : nullptr;
}

CZVDPlayMObject* CZVDSimplePhyObj::CreatePlayModel() { return NewPlayModel<CZVDPlayMSimplePhyObj>(); }

void CZVDSimplePhyObj::LoadKeys(CXMLArchive& ar)
{
    // Replaces the variant set by the constructor but leaves DesignWidth and DesignHeight as they
    // were.
    ar.ReadInt("ObjType", ObjType);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDSimplePhyObj::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("ObjType", ObjType);
    ar.WriteInt("LineWidth", LineWidth);
}

void CZVDPlayMSimplePhyObj::DrawPicture(Gdiplus::Graphics& g)
{
    const auto& d = static_cast<const CZVDSimplePhyObj&>(*m_pData);
    const Gdiplus::Color black(0xFF000000u);
    Gdiplus::Pen p1(black, static_cast<float>(d.LineWidth));
    Gdiplus::Pen p2(black, static_cast<float>(d.LineWidth + 1.0));
    Gdiplus::Pen p4(black, static_cast<float>(d.LineWidth + 3.0));
    Gdiplus::SolidBrush grey{Gdiplus::Color(0x80808080u)};
    Gdiplus::SolidBrush red{Gdiplus::Color(0xFFFF0000u)};
    Gdiplus::SolidBrush dark{black};
    const tagPens pens{p1, p2, p4};
    // ObjType can come from a document and hold any int; a number without a case draws nothing.
    switch (d.ObjType) {
    case 0:
        DrawSegments(g, pens, kLines0);
        phyelectric::DrawBoldText(g, u"1.5V", 12, 35, 20, red);
        break;
    case 1:
        DrawSegments(g, pens, kLines1);
        break;
    case 2:
        DrawSegments(g, pens, kLines2);
        break;
    case 3:
        FillThenOutline(g, grey, p1, 35, 5, 40, 20);
        // The leads meet the body's left and right edges, x 35 and 75, at half its height.
        Line(g, p1, 5, 15, 35, 15);
        Line(g, p1, 75, 15, 105, 15);
        phyelectric::DrawBoldText(g, u"\u03A9", 18, 45, 5, red);
        break;
    case 4:
        DrawSegments(g, pens, kLines4);
        // The ring of 8 is centred on (35, 35), where the arm meets the left lead.
        g.DrawEllipse(&p2, 31.0f, 31.0f, 8.0f, 8.0f);
        break;
    case 5:
        DrawSegments(g, pens, kLines5);
        // Centred on (35, 20), the joint of the lead and the arm.
        g.DrawEllipse(&p2, 31.0f, 16.0f, 8.0f, 8.0f);
        break;
    case 6:
        DrawCircleLetter(g, p2, u"A", red);
        break;
    case 7:
        DrawCircleLetter(g, p2, u"V", red);
        break;
    case 8:
        DrawCircleLetter(g, p2, u"M", red);
        // The straight bar under the letter marks direct current; the next case draws a wave there
        // for alternating current.
        Line(g, p2, 15, 38, 35, 38);
        break;
    case 9: {
        DrawCircleLetter(g, p2, u"M", red);
        const PointF wave[] = {{15, 40}, {20, 36}, {30, 40}, {35, 36}};
        g.DrawCurve(&p2, wave, 4);
        break;
    }
    case 10: {
        g.DrawEllipse(&p2, 40.0f, 5.0f, 30.0f, 30.0f);
        // Starts as the circle's level and upright diameters, which the matrix turns into a
        // diagonal cross.
        PointF cross[] = {{40, 20}, {70, 20}, {55, 5}, {55, 35}};
        Gdiplus::Matrix turn;
        // Matrix calls prepend by default, so the last one acts first: points move by (-55, -20),
        // turn 45 degrees about the origin and move back. (70, 20) ends near (65.6, 30.6), still
        // on the circle.
        turn.Translate(55, 20);
        turn.Rotate(45);
        turn.Translate(-55, -20);
        turn.TransformPoints(cross, 4);
        g.DrawLine(&p2, cross[0], cross[1]);
        g.DrawLine(&p2, cross[2], cross[3]);
        Line(g, p2, 5, 20, 40, 20);
        Line(g, p2, 70, 20, 105, 20);
        break;
    }
    case 11:
        DrawSegments(g, pens, kLines11);
        break;
    case 12: {
        const PointF horn[] = {{5, 25}, {25, 25}, {65, 5}, {65, 60}, {25, 45}, {5, 45}};
        g.DrawPolygon(&p2, horn, 6);
        // The narrow ellipse is centred on x 25, where the box part of the outline widens into the
        // cone.
        g.FillEllipse(&dark, 23.0f, 20.0f, 4.0f, 30.0f);
        break;
    }
    case 13:
        g.DrawEllipse(&p2, 5.0f, 5.0f, 40.0f, 40.0f);
        phyelectric::DrawBoldText(g, u"-", 36, 10, 10, dark);
        break;
    case 14:
        g.DrawEllipse(&p2, 5.0f, 5.0f, 40.0f, 40.0f);
        phyelectric::DrawBoldText(g, u"+", 36, 10, 5, red);
        break;
    case 15:
        DrawSegments(g, pens, kLines15);
        break;
    case 16:
        DrawSegments(g, pens, kLines16);
        break;
    case 17:
        DrawLamp(g, pens, grey, dark);
        break;
    case 18:
        DrawKnifeSwitch(g, pens, dark);
        break;
    default:
        break;  // no such symbol
    }
}
