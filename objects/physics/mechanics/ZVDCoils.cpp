#include "objects/physics/mechanics/ZVDCoils.h"

#include <algorithm>
#include <cmath>

#include "docmodel/XMLArchive.h"
#include "platform/gdiplus/gdiplus.h"

using mech::F;

const tagPhyTypeInfo CZVDIronCore::Type = {"Zaventa.IronCore", 0xD6270419, "铁芯"};
const tagPhyTypeInfo CZVDPhyLoop::Type = {"Zaventa.PhyLoop", 0xD627041A, "线圈A"};
const tagPhyTypeInfo CZVDPhyLoopA::Type = {"Zaventa.PhyLoopA", 0xD627041B, "线圈"};

CZVDIronCore::CZVDIronCore()
    : CZVDPhysicsObj(Type), WidthInner(80), HeightInner(30), WidthOuter(120), HeightOuter(50), LineWidth(1)
{}

CZVDPlayMObject* CZVDIronCore::CreatePlayModel() { return NewPlayModel<CZVDPlayMIronCore>(); }

void CZVDIronCore::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("WidthOuter", WidthOuter);
    ar.ReadInt("HeightOuter", HeightOuter);
    ar.ReadInt("WidthInner", WidthInner);
    ar.ReadInt("HeightInner", HeightInner);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDIronCore::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("WidthOuter", WidthOuter);
    ar.WriteInt("HeightOuter", HeightOuter);
    ar.WriteInt("WidthInner", WidthInner);
    ar.WriteInt("HeightInner", HeightInner);
    ar.WriteInt("LineWidth", LineWidth);
}

CZVDPhyLoop::CZVDPhyLoop() : CZVDPhysicsObj(Type), Height(60), LineWidth(1) {}

CZVDPlayMObject* CZVDPhyLoop::CreatePlayModel() { return NewPlayModel<CZVDPlayMPhyLoop>(); }

void CZVDPhyLoop::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("Height", Height);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDPhyLoop::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("Height", Height);
    ar.WriteInt("LineWidth", LineWidth);
}

CZVDPhyLoopA::CZVDPhyLoopA() : CZVDPhysicsObj(Type), Height(60), Width(80), LineWidth(1) {}

CZVDPlayMObject* CZVDPhyLoopA::CreatePlayModel() { return NewPlayModel<CZVDPlayMPhyLoopA>(); }

void CZVDPhyLoopA::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("Width", Width);
    ar.ReadInt("Height", Height);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDPhyLoopA::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("Width", Width);
    ar.WriteInt("Height", Height);
    ar.WriteInt("LineWidth", LineWidth);
}

void CZVDPlayMIronCore::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDIronCore& d = *GetData();
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
    path.AddRectangle(Gdiplus::RectF(5, 5, F(d.WidthOuter), F(d.HeightOuter)));
    path.AddRectangle(Gdiplus::RectF(F((d.WidthOuter - d.WidthInner) / 2 + 5), F((d.HeightOuter - d.HeightInner) / 2 + 5),
                                     F(d.WidthInner), F(d.HeightInner)));
    path.CloseFigure();
    mech::FillAndOutline(g, path, pen);
}

void CZVDPlayMPhyLoop::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDPhyLoop& d = *GetData();
    const int H = d.Height;
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    const double k = H * 0.07692307692307693;
    const double A = std::atan2(k * 0.033333335, 1) * 57.29577951308232;
    g.DrawLine(&pen, 5.0f, 7.0f, 45.0f, 7.0f);
    g.DrawLine(&pen, 45.0f, 7.0f, 55.0f, 10.0f);
    double y = 5;
    g.DrawArc(&pen, 25.0f, F(y), 30.0f, F(2 * k), 0.0f, F(180 - A));
    for (int i = 0; i < 10; ++i) {
        y += k;
        g.DrawArc(&pen, 25.0f, F(y), 30.0f, F(2 * k), F(A - 180), F(360 - 2 * A));
    }
    y += k;
    g.DrawArc(&pen, 25.0f, F(y), 30.0f, F(2 * k), F(A - 180), F(180 - A));
    g.DrawLine(&pen, 55.0f, F(H), 45.0f, F(H + 5.0));
    g.DrawLine(&pen, 5.0f, F(H + 5.0), 45.0f, F(H + 5.0));
}

void CZVDPlayMPhyLoopA::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDPhyLoopA& d = *GetData();
    const double W = d.Width, H = d.Height;
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    Gdiplus::SolidBrush white{Gdiplus::Color(0xFFFFFFFFu)};
    g.FillRectangle(&white, 5.0f, 5.0f, F(W), F(H));
    g.DrawRectangle(&pen, 5.0f, 5.0f, F(W), F(H));
    // A turn every ten units from i = 5 while i < W - 15; the leads follow the last i.
    const long long turns = d.Width > 20 ? (static_cast<long long>(d.Width) - 20 + 9) / 10 : 0;
    for (long long n = 0; n < std::min(turns, mech::kMaxMarks); ++n) {
        const double x = 5 + 10.0 * static_cast<double>(n);
        g.DrawLine(&pen, F(x + 5), 4.0f, F(x + 15), F(H + 6));
    }
    const double i = 5 + 10.0 * static_cast<double>(turns);
    const double t = i + 10;
    g.DrawLine(&pen, F(t), 4.0f, F(t), F(H + 30));
    g.DrawLine(&pen, F(i + 7), F(H + 17), F(t), F(H + 20));
    g.DrawLine(&pen, F(i + 13), F(H + 17), F(t), F(H + 20));
    g.DrawLine(&pen, 10.0f, F(H + 5), 10.0f, F(H + 30));
    g.DrawLine(&pen, 7.0f, F(H + 23), 10.0f, F(H + 20));
    g.DrawLine(&pen, 13.0f, F(H + 23), 10.0f, F(H + 20));
}
