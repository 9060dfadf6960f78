/*
 * Keeps the three points and the line style of the crossing slopes and passes them through the
 * archive; the play model is CPMPhyTwoBevel. Both points and colours use Exchange helpers that
 * serve loading and saving alike.
 */
#include "objects/physics/older/DTPhyTwoBevel.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/older/PMPhyTwoBevel.h"

const tagPhyTypeInfo CDTPhyTwoBevel::Type = {"Zaventa.PhyTwoBevel", 0xD6270402, "交差斜面"};

// A new object has its three points at (0, 0) until they are loaded or set. Colours are COLORREF
// values with red in the low byte, so 0x0000FF is pure red.
CDTPhyTwoBevel::CDTPhyTwoBevel()
    : CZVDPhysicsObj(Type),
      LineWidth(2),
      BeginPoint{0, 0},
      InterPoint{0, 0},
      EndPoint{0, 0},
      LineColor(0x000000),
      LabelColor(0x0000FF)
{}

CDTPhyTwoBevel::~CDTPhyTwoBevel() = default;

CZVDPlayMObject* CDTPhyTwoBevel::CreatePlayModel() { return NewPlayModel<CPMPhyTwoBevel>(); }

void CDTPhyTwoBevel::LoadKeys(CXMLArchive& ar)
{
    ExchangePoint(ar, "BeginPoint", BeginPoint);
    ExchangePoint(ar, "InterPoint", InterPoint);
    ExchangePoint(ar, "EndPoint", EndPoint);
    ar.ReadInt("LineWidth", LineWidth);
    ExchangeColor(ar, "LineColor", LineColor);
}

void CDTPhyTwoBevel::SaveKeys(CXMLArchive& ar)
{
    ExchangePoint(ar, "BeginPoint", BeginPoint);
    ExchangePoint(ar, "InterPoint", InterPoint);
    ExchangePoint(ar, "EndPoint", EndPoint);
    ar.WriteInt("LineWidth", LineWidth);
    ExchangeColor(ar, "LineColor", LineColor);
}
