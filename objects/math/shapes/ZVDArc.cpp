/*
 * Holds the data of an arc, sector or segment and moves it between an XML element and the fields.
 * The base class's LoadXML and SaveXML position the archive, then call LoadKeys, or SaveStamp
 * followed by SaveKeys. Create makes the data object, and CreatePlayModel makes the object that
 * plays it.
 */
#include "objects/math/shapes/ZVDArc.h"

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/ZVDPlayMArc.h"

const CLSID CLSID_ZVDArc = ZVDClassId(0xD6270240);
const char g_szZVDArcType[] = "Zaventa.Arc";

namespace {

// A missing angle reads 0.0, as doubles do.
void ReadAngle(CXMLArchive& ar, const char* key, float& angle)
{
    // The archive reads doubles, so the float field passes through a local and is narrowed
    // afterwards.
    double value = angle;
    ar.ReadDouble(key, value);
    angle = static_cast<float>(value);
}

}  // namespace

// Starts as a sector of radius 50. Angles run clockwise from the right, so 45 to 135 is a quarter
// turn centred on 90, straight down.
CZVDArc::CZVDArc()
    : CZVDMathFigure(RGB(0, 0, 255)),
      ArcMode(ZVD_ARC_MODE_SECTOR),
      ArcRadii(50),
      ArcBeginAngle(45.0f),
      ArcEndAngle(135.0f),
      CenterPoint{0, 0}
{
    name = "扇形";
}

CZVDArc::~CZVDArc() = default;

CZVDObjData* CZVDArc::Create() { return new CZVDArc; }

CZVDPlayMObject* CZVDArc::CreatePlayModel() { return NewPlayModel<CZVDPlayMArc>(); }

void CZVDArc::SaveStamp(CXMLArchive& ar) { WriteTypeStamp(ar, g_szZVDArcType, CLSID_ZVDArc); }

void CZVDArc::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadUInt("LineMode", LineMode);
    ar.ReadInt("IsTransparent", IsTransparent);
    ar.ReadUInt("TransValue", TransValue);
    ar.ReadUInt("ArcMode", ArcMode);
    ar.ReadUInt("ArcRadii", ArcRadii);
    ReadAngle(ar, "ArcBeginAngle", ArcBeginAngle);
    ReadAngle(ar, "ArcEndAngle", ArcEndAngle);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
    ar.ReadPoint("CenterPoint", CenterPoint);
}

// Key names must stay equal to those in LoadKeys, or a saved value is not found again.
void CZVDArc::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteUInt("LineMode", LineMode);
    ar.WriteInt("IsTransparent", IsTransparent);
    ar.WriteUInt("TransValue", TransValue);
    ar.WriteUInt("ArcMode", ArcMode);
    ar.WriteUInt("ArcRadii", ArcRadii);
    ar.WriteDouble("ArcBeginAngle", ArcBeginAngle);
    ar.WriteDouble("ArcEndAngle", ArcEndAngle);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
    ar.WritePoint("CenterPoint", CenterPoint);
}
