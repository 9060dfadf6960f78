#include "objects/physics/mechanics/ZVDLenses.h"

#include "docmodel/XMLArchive.h"
#include "platform/gdiplus/gdiplus.h"

using mech::F;

const tagPhyTypeInfo CZVDConcave::Type = {"Zaventa.Concave", 0xD6270421, "凹透镜"};
const tagPhyTypeInfo CZVDConvex::Type = {"Zaventa.Convex", 0xD6270423, "凸透镜"};
const tagPhyTypeInfo CZVDHalfConcave::Type = {"Zaventa.HalfConcave", 0xD6270420, "半凹透镜"};
const tagPhyTypeInfo CZVDHalfConvex::Type = {"Zaventa.HalfConvex", 0xD6270422, "半凸透镜"};
const tagPhyTypeInfo CZVDCandle::Type = {"Zaventa.Candle", 0xD6270437, "蜡烛"};

CZVDLensData::CZVDLensData(const tagPhyTypeInfo& type, int height, int width)
    : CZVDPhysicsObj(type), Height(height), Width(width), Thickness(25), LineWidth(1)
{}

void CZVDLensData::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("Thickness", Thickness);
    ar.ReadInt("Width", Width);
    ar.ReadInt("Height", Height);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDLensData::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("Thickness", Thickness);
    ar.WriteInt("Width", Width);
    ar.WriteInt("Height", Height);
    ar.WriteInt("LineWidth", LineWidth);
}

CZVDConcave::CZVDConcave() : CZVDLensData(Type, 60, 50) {}
CZVDConvex::CZVDConvex() : CZVDLensData(Type, 100, 0) {}
CZVDHalfConcave::CZVDHalfConcave() : CZVDLensData(Type, 60, 50) {}
CZVDHalfConvex::CZVDHalfConvex() : CZVDLensData(Type, 60, 0) {}

CZVDPlayMObject* CZVDConcave::CreatePlayModel() { return NewPlayModel<CZVDPlayMConcave>(); }
CZVDPlayMObject* CZVDConvex::CreatePlayModel() { return NewPlayModel<CZVDPlayMConvex>(); }
CZVDPlayMObject* CZVDHalfConcave::CreatePlayModel() { return NewPlayModel<CZVDPlayMHalfConcave>(); }
CZVDPlayMObject* CZVDHalfConvex::CreatePlayModel() { return NewPlayModel<CZVDPlayMHalfConvex>(); }

namespace {

void DrawLens(Gdiplus::Graphics& g, const CZVDLensData& d, const Gdiplus::GraphicsPath& path)
{
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    mech::FillAndOutline(g, path, pen);
}

}  // namespace

void CZVDPlayMConcave::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDLensData& d = *GetData();
    const int W = d.Width, H = d.Height, T = d.Thickness;
    Gdiplus::GraphicsPath path;
    path.AddLine(5.0f, 5.0f, F(W + 5.0), 5.0f);
    path.AddArc(F((W + T) / 2 + 5), 5.0f, F(W - T), F(H), 270.0f, -180.0f);
    path.AddLine(F(W + 5.0), F(H + 5.0), 5.0f, F(H + 5.0));
    path.AddArc(F(5 - (W - T) / 2), 5.0f, F(W - T), F(H), 90.0f, -180.0f);
    path.CloseFigure();
    DrawLens(g, d, path);
}

void CZVDPlayMConvex::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDLensData& d = *GetData();
    Gdiplus::GraphicsPath path;
    path.AddEllipse(5.0f, 5.0f, F(d.Thickness), F(d.Height));
    DrawLens(g, d, path);
}

void CZVDPlayMHalfConcave::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDLensData& d = *GetData();
    const double W = d.Width, H = d.Height, T = d.Thickness;
    Gdiplus::GraphicsPath path;
    path.AddLine(5.0f, 5.0f, F(W + 5), 5.0f);
    path.AddArc(F(T + 5), 5.0f, F(2 * (W - T)), F(H), 270.0f, -180.0f);
    path.AddLine(F(W + 5), F(H + 5), 5.0f, F(H + 5));
    path.AddLine(5.0f, F(H + 5), 5.0f, 5.0f);
    path.CloseFigure();
    DrawLens(g, d, path);
}

void CZVDPlayMHalfConvex::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDLensData& d = *GetData();
    const double H = d.Height, T = d.Thickness;
    Gdiplus::GraphicsPath path;
    path.AddArc(F(5 - T), 5.0f, F(2 * T), F(H), -90.0f, 180.0f);
    path.AddLine(5.0f, F(H), 5.0f, 5.0f);
    path.CloseFigure();
    DrawLens(g, d, path);
}

CZVDCandle::CZVDCandle() : CZVDPhysicsObj(Type), Height(60), LineWidth(1) {}

CZVDPlayMObject* CZVDCandle::CreatePlayModel() { return NewPlayModel<CZVDPlayMCandle>(); }

void CZVDCandle::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("Height", Height);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDCandle::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("Height", Height);
    ar.WriteInt("LineWidth", LineWidth);
}

void CZVDPlayMCandle::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDCandle& d = *GetData();
    const double H = d.Height;
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    Gdiplus::Pen wickPen(Gdiplus::Color(mech::kBlack), F(d.LineWidth + 1.0));
    Gdiplus::GraphicsPath body;
    body.AddLine(5.0f, 20.0f, 5.0f, F(H + 15));
    body.AddArc(5.0f, F(H + 10), 15.0f, 10.0f, 180.0f, -180.0f);
    body.AddLine(20.0f, F(H + 15), 20.0f, 20.0f);
    body.AddLine(20.0f, 20.0f, 5.0f, 20.0f);
    mech::FillAndOutline(g, body, pen, 0xFFFFFFFFu);
    Gdiplus::SolidBrush grey{Gdiplus::Color(0xFF808080u)};
    g.FillEllipse(&grey, 5.0f, 15.0f, 15.0f, 10.0f);
    g.DrawEllipse(&pen, 5.0f, 15.0f, 15.0f, 10.0f);
    const Gdiplus::PointF wick[] = {{14, 10}, {13, 12}, {12, 20}};
    g.DrawCurve(&wickPen, wick, 3);
}
