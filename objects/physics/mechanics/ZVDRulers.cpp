/*
 * Keeps the measurements of a ruler and a spring balance under named archive keys and draws both
 * from them. Each data class creates its own play model, whose DrawPicture reads the data through
 * an unchecked cast, so the pairing in CreatePlayModel has to hold. Both pictures are inset by 5
 * units and paint the body before the marks, which would otherwise lie under the half transparent
 * grey.
 */
#include "objects/physics/mechanics/ZVDRulers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "docmodel/XMLArchive.h"
#include "platform/gdiplus/gdiplus.h"

using mech::F;

const tagPhyTypeInfo CZVDRuler::Type = {"Zaventa.Ruler", 0xD627041F, "直尺"};
const tagPhyTypeInfo CZVDSpringScale::Type = {"Zaventa.SpringScale", 0xD6270417, "弹簧秤"};

CZVDRuler::CZVDRuler() : CZVDPhysicsObj(Type), Height(40), Width(80), LineWidth(1) {}

CZVDPlayMObject* CZVDRuler::CreatePlayModel() { return NewPlayModel<CZVDPlayMRuler>(); }

void CZVDRuler::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("Width", Width);
    ar.ReadInt("Height", Height);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDRuler::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("Width", Width);
    ar.WriteInt("Height", Height);
    ar.WriteInt("LineWidth", LineWidth);
}

CZVDSpringScale::CZVDSpringScale() : CZVDPhysicsObj(Type), Height(0), LineWidth(1) {}

CZVDPlayMObject* CZVDSpringScale::CreatePlayModel() { return NewPlayModel<CZVDPlayMSpringScale>(); }

void CZVDSpringScale::LoadKeys(CXMLArchive& ar)
{
    // Height is the extension here, not the size of the picture; SaveKeys must use the same key.
    ar.ReadInt("Height", Height);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDSpringScale::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("Height", Height);
    ar.WriteInt("LineWidth", LineWidth);
}

void CZVDPlayMRuler::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDRuler& d = *GetData();
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    Gdiplus::GraphicsPath body;
    body.AddRectangle(Gdiplus::RectF(5, 5, F(d.Width), F(d.Height)));
    mech::FillAndOutline(g, body, pen);
    // A mark at i = 0, 2, 4, ... while i <= Width - 10.
    const long long last = static_cast<long long>(d.Width) - 10;
    // Without this return a Width of 9 would still get a mark, since -1 / 2 + 1 is 1 in integer
    // division.
    if (last < 0) return;
    // Width 80 gives last = 70 and 36 marks, so x runs from 15 to 85, the body's right edge. The
    // cap takes effect from Width 20010.
    const long long marks = std::min(last / 2 + 1, mech::kMaxMarks);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::SolidBrush red{Gdiplus::Color(0xFFFF0000u)};
    static const WCHAR kFace[] = {0x5B8B, 0x4F53, 0};  // 宋体
    for (long long n = 0; n < marks; ++n) {
        const long long i = 2 * n;
        const float x = F(15.0 + static_cast<double>(i));
        // i = 0, 20, 40 give the long marks numbered 0, 1, 2; i = 10, 30, 50 give middle ones.
        if (i % 20 == 0) {
            g.DrawLine(&pen, x, 10.0f, x, 35.0f);
            char number[24];
            std::snprintf(number, sizeof number, "%lld", i / 20);
            std::u16string text(number, number + std::strlen(number));
            Gdiplus::Font font(kFace, 12, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
            g.DrawString(reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<INT>(text.size()), &font,
                         Gdiplus::PointF(x - 5, 35), &red);
        } else {
            g.DrawLine(&pen, x, 10.0f, x, i % 10 == 0 ? 30.0f : 25.0f);
        }
    }
}

void CZVDPlayMSpringScale::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDSpringScale& d = *GetData();
    const double E = d.Height;
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    Gdiplus::Pen hookPen(Gdiplus::Color(mech::kBlack), F(d.LineWidth + 1.0));
    g.DrawEllipse(&pen, 7.0f, 5.0f, 20.0f, 20.0f);
    g.DrawEllipse(&pen, 10.0f, 8.0f, 14.0f, 14.0f);
    // Laid out from the origin, then shifted by 5 as a whole; the lowest points land on y = 189,
    // where the rod begins.
    Gdiplus::PointF caseOutline[] = {{6, 20},   {18, 20},  {21, 25}, {25, 25}, {25, 180}, {20, 180}, {15, 184},
                                     {10, 184}, {5, 180},  {0, 180}, {0, 25},  {0, 25},   {4, 24}};
    for (Gdiplus::PointF& p : caseOutline) {
        p.X += 5;
        p.Y += 5;
    }
    Gdiplus::GraphicsPath body;
    body.AddPolygon(caseOutline, 13);
    mech::FillAndOutline(g, body, pen);
    // The scale spans extensions 0 to 120, its zero at y = 40.
    for (int y = 40; y <= 160; y += 2) {
        const int k = y - 40;
        const float fy = F(y);
        if (k % 20 == 0)
            g.DrawLine(&pen, 10.0f, fy, 27.0f, fy);
        else if (k % 10 == 0)
            g.DrawLine(&pen, 12.0f, fy, 24.0f, fy);
        else
            g.DrawLine(&pen, 14.0f, fy, 22.0f, fy);
    }
    Gdiplus::Pen pointer(Gdiplus::Color(0xFFFF0000u), 1.0f);
    // An extension of 30 puts the pointer at y = 70, on a middle mark; beyond 120 it leaves the
    // scale.
    g.DrawLine(&pointer, 14.0f, F(E + 40), 22.0f, F(E + 40));
    // The top stays at y = 189 while the bottom follows E, so the rod grows from 4 units at E = 0.
    const Gdiplus::PointF rodOutline[] = {{16, 189}, {19, 189}, {19, F(E + 193)}, {16, F(E + 193)}};
    Gdiplus::GraphicsPath rod(Gdiplus::FillModeAlternate);
    rod.AddPolygon(rodOutline, 4);
    mech::FillAndOutline(g, rod, pen);
    // Starts one unit above the rod's end, so the two overlap.
    const Gdiplus::PointF hookLine[] = {
        {15, F(E + 192)}, {20, F(E + 192)}, {20, F(E + 195)}, {18, F(E + 195)}, {18, F(E + 201)}};
    g.DrawLines(&hookPen, hookLine, 5);
    // Begins at the last point of hookLine; the two must move together or the hook breaks apart.
    const Gdiplus::PointF hookCurve[] = {{18, F(E + 201)}, {21, F(E + 201)}, {25, F(E + 205)}, {25, F(E + 209)},
                                         {21, F(E + 212)}, {16, F(E + 212)}, {12, F(E + 207)}};
    g.DrawCurve(&hookPen, hookCurve, 7);
}
