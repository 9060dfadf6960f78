/*
 * Holds and draws two resistors with a sliding contact. Both data classes take Pos and LineWidth,
 * and the keys for them, from CZVDSliderObj, and both play models read the data through that base.
 * The pictures use fixed design coordinates; Pos is added just to the slider's x, and neither
 * loading nor drawing clamps it.
 */
#include "objects/physics/electric/ZVDRheostats.h"

#include <iterator>

#include "docmodel/XMLArchive.h"
#include "objects/physics/electric/ElectricDraw.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// The sliding rheostat's bar on two posts with feet and terminal tabs, drawn at (15, 5).
const Gdiplus::PointF kFrame[] = {
    {8, 8},     {14, 8},    {14, 11},   {20, 11},   {20, 1},    {30, 1},    {30, 11},   {266, 11},
    {266, 1},   {276, 1},   {276, 11},  {282, 11},  {282, 8},   {288, 8},   {288, 18},  {282, 18},
    {282, 15},  {276, 15},  {276, 50},  {282, 50},  {282, 46},  {288, 46},  {288, 56},  {282, 56},
    {282, 53},  {276, 53},  {276, 64},  {273, 64},  {273, 80},  {280, 80},  {280, 83},  {262, 83},
    {262, 80},  {269, 80},  {269, 64},  {266, 64},  {266, 15},  {30, 15},   {30, 64},   {27, 64},
    {27, 80},   {35, 80},   {35, 83},   {15, 83},   {15, 80},   {23, 80},   {23, 64},   {20, 64},
    {20, 54},   {14, 54},   {14, 57},   {8, 57},    {8, 46},    {14, 46},   {14, 49},   {20, 49},
    {20, 15},   {15, 15},   {15, 18},   {8, 18},
};

// The slider's clamp with its contact reaching down onto the coil, drawn at (53 + Pos, 11).
const Gdiplus::PointF kSlider[] = {
    {0, 0},  {2, 0},  {2, 2},  {12, 2}, {12, 0}, {14, 0}, {14, 12}, {12, 12},
    {12, 10}, {8, 10}, {8, 40}, {6, 40}, {6, 10}, {2, 10}, {2, 12},  {0, 12},
};

// A closed polygon moved by (dx, dy), filled, then outlined.
void FillAndOutline(Gdiplus::Graphics& g, const Gdiplus::PointF* points, int count, float dx, float dy,
                    const Gdiplus::Brush& fill, const Gdiplus::Pen& pen)
{
    // The move is applied to the path's own copy of the points, so the constant arrays stay at
    // their local origin and g's transform is untouched.
    Gdiplus::GraphicsPath path;
    path.AddLines(points, count);
    path.CloseFigure();
    Gdiplus::Matrix move;
    move.Translate(dx, dy);
    // For the slider with Pos 20, dx is 73 and dy 11, so its contact corner (6, 40) lands at (79,
    // 51).
    path.Transform(&move);
    // Filling first keeps the inner half of the outline visible.
    g.FillPath(&fill, &path);
    g.DrawPath(&pen, &path);
}

}  // namespace

const tagPhyTypeInfo CZVDRheostatSym::Type = {"Zaventa.RheostatSym", 0xD627041D, "变阻器示意图"};
const tagPhyTypeInfo CZVDVaristor::Type = {"Zaventa.Varistor", 0xD627041E, "没动变阻器"};

CZVDSliderObj::CZVDSliderObj(const tagPhyTypeInfo& type) : CZVDPhysicsObj(type), Pos(0), LineWidth(1) {}

CZVDSliderObj::~CZVDSliderObj() = default;

void CZVDSliderObj::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("Pos", Pos);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDSliderObj::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("Pos", Pos);
    ar.WriteInt("LineWidth", LineWidth);
}

CZVDRheostatSym::CZVDRheostatSym() : CZVDSliderObj(Type) {}
CZVDPlayMObject* CZVDRheostatSym::CreatePlayModel() { return NewPlayModel<CZVDPlayMRheostatSym>(); }
CZVDVaristor::CZVDVaristor() : CZVDSliderObj(Type) {}
CZVDPlayMObject* CZVDVaristor::CreatePlayModel() { return NewPlayModel<CZVDPlayMVaristor>(); }

void CZVDPlayMRheostatSym::DrawPicture(Gdiplus::Graphics& g)
{
    const auto& d = static_cast<const CZVDSliderObj&>(*m_pData);
    // The body spans x 25 to 55, so Pos 0 puts the arrow on its left edge and Pos 30 on its right;
    // other values below or above carry it off the body.
    const float p = static_cast<float>(d.Pos);
    Gdiplus::Pen pen(Gdiplus::Color(0xFF000000u), static_cast<float>(d.LineWidth));
    Gdiplus::SolidBrush grey{Gdiplus::Color(0x80808080u)};
    Gdiplus::SolidBrush red{Gdiplus::Color(0xFFFF0000u)};
    g.FillRectangle(&grey, 25.0f, 15.0f, 30.0f, 10.0f);
    g.DrawRectangle(&pen, 25.0f, 15.0f, 30.0f, 10.0f);
    // The leads meet the body's two ends at y 20, half its height.
    g.DrawLine(&pen, 5.0f, 20.0f, 25.0f, 20.0f);
    g.DrawLine(&pen, 55.0f, 20.0f, 75.0f, 20.0f);
    // The slider: a bar, a stem and an arrow head touching the body at x 25 + Pos.
    g.DrawLine(&pen, 25 + p, 5.0f, 45 + p, 5.0f);
    g.DrawLine(&pen, 25 + p, 5.0f, 25 + p, 15.0f);
    g.DrawLine(&pen, 22 + p, 12.0f, 25 + p, 15.0f);
    g.DrawLine(&pen, 28 + p, 12.0f, 25 + p, 15.0f);
    phyelectric::DrawBoldText(g, u"\u03A9", 12, 32, 15, red);
}

void CZVDPlayMVaristor::DrawPicture(Gdiplus::Graphics& g)
{
    const auto& d = static_cast<const CZVDSliderObj&>(*m_pData);
    Gdiplus::Pen thin(Gdiplus::Color(0xFF000000u), static_cast<float>(d.LineWidth));
    // This pen keeps a width of 4 whatever LineWidth is; just the thin pen follows the data.
    Gdiplus::Pen heavy(Gdiplus::Color(0xFF000000u), 4.0f);
    Gdiplus::SolidBrush grey{Gdiplus::Color(0x80808080u)};
    Gdiplus::SolidBrush black{Gdiplus::Color(0xFF000000u)};
    Gdiplus::SolidBrush white{Gdiplus::Color(0xFFFFFFFFu)};

    // The frame goes first because the coil and the slider are painted over it. Its crossbar, y 11
    // to 15 in the table, ends up at 16 to 20.
    FillAndOutline(g, kFrame, static_cast<int>(std::size(kFrame)), 15, 5, grey, thin);
    // Each stub starts at the frame's outer edge after the shift, 8 + 15 = 23 on the left and 288
    // + 15 = 303 on the right, and reaches 10 units outwards.
    g.DrawLine(&heavy, 13.0f, 18.0f, 23.0f, 18.0f);
    g.DrawLine(&heavy, 13.0f, 56.0f, 23.0f, 56.0f);
    g.DrawLine(&heavy, 303.0f, 18.0f, 313.0f, 18.0f);
    g.DrawLine(&heavy, 303.0f, 56.0f, 313.0f, 56.0f);
    // The coil: a white body wound with 55 turns, capped at both ends.
    g.FillRectangle(&white, 44.0f, 31.0f, 238.0f, 32.0f);
    g.DrawRectangle(&thin, 44.0f, 31.0f, 238.0f, 32.0f);
    // x runs 54, 58 and so on to 270. Each turn sticks out 1 unit above and below the white body,
    // which spans y 31 to 63.
    for (int x = 54; x < 272; x += 4)
        g.DrawLine(&thin, static_cast<float>(x), 30.0f, static_cast<float>(x), 64.0f);
    g.DrawLine(&heavy, 53.0f, 29.0f, 58.0f, 29.0f);
    g.DrawLine(&heavy, 53.0f, 65.0f, 58.0f, 65.0f);
    g.DrawLine(&heavy, 266.0f, 29.0f, 271.0f, 29.0f);
    g.DrawLine(&heavy, 266.0f, 65.0f, 271.0f, 65.0f);
    // Drawn last so that the contact lies over the coil. The clamp spans y 11 to 23 around the
    // crossbar, and the contact ends at y 51, between x 59 + Pos and 61 + Pos.
    FillAndOutline(g, kSlider, static_cast<int>(std::size(kSlider)), static_cast<float>(53.0 + d.Pos), 11, black,
                   thin);
}
