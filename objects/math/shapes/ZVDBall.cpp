/*
 * Holds the data of a sphere with optional top and bottom cuts, and loads and saves it as XML
 * keys. The base class drives LoadKeys, SaveStamp and SaveKeys on an archive already set to the
 * object's element. The two fill colours are stored separately.
 */
#include "objects/math/shapes/ZVDBall.h"

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/ZVDPlayMBall.h"

const CLSID CLSID_ZVDBall = ZVDClassId(0xD6270249);
const char g_szZVDBallType[] = "Zaventa.Ball";

CZVDBall::CZVDBall()
    : CZVDMathFigure(RGB(0, 0, 255)),
      BallRadii(120),
      ToTop(0),
      ToDown(0),
      EllispeScale(0.3),
      FillColor2(RGB(255, 255, 0)),
      CenterPoint{0, 0}
{
    name = "球体";
    // Replaces the white fill set by the CZVDMathFigure constructor.
    FillColor = RGB(0, 0, 255);
}

CZVDBall::~CZVDBall() = default;

CZVDObjData* CZVDBall::Create() { return new CZVDBall; }

CZVDPlayMObject* CZVDBall::CreatePlayModel() { return NewPlayModel<CZVDPlayMBall>(); }

void CZVDBall::SaveStamp(CXMLArchive& ar) { WriteTypeStamp(ar, g_szZVDBallType, CLSID_ZVDBall); }

void CZVDBall::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadUInt("LineMode", LineMode);
    ar.ReadInt("IsTransparent", IsTransparent);
    ar.ReadUInt("TransValue", TransValue);
    ar.ReadUInt("BallRadii", BallRadii);
    ar.ReadUInt("ToTop", ToTop);
    ar.ReadUInt("ToDown", ToDown);
    // The spelling of this key is part of the stored format and must match SaveKeys.
    ar.ReadDouble("EllispeScale", EllispeScale);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
    ExchangeColor(ar, "FillColor2", FillColor2);
    ar.ReadPoint("CenterPoint", CenterPoint);
}

void CZVDBall::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteUInt("LineMode", LineMode);
    ar.WriteInt("IsTransparent", IsTransparent);
    ar.WriteUInt("TransValue", TransValue);
    ar.WriteUInt("BallRadii", BallRadii);
    ar.WriteUInt("ToTop", ToTop);
    ar.WriteUInt("ToDown", ToDown);
    ar.WriteDouble("EllispeScale", EllispeScale);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
    ExchangeColor(ar, "FillColor2", FillColor2);
    ar.WritePoint("CenterPoint", CenterPoint);
}
