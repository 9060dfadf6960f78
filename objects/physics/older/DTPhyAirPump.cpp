/*
 * Holds the sizes and colours of an air cylinder, gives a new one its defaults and moves them to
 * and from the archive; drawing is left to the play model.
 */
#include "objects/physics/older/DTPhyAirPump.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/older/PMPhyPhyAirPump.h"

const tagPhyTypeInfo CDTPhyAirPump::Type = {"Zaventa.PhyAirPump", 0xD6270405, "物理气缸"};

CDTPhyAirPump::CDTPhyAirPump()
    : CZVDPhysicsObj(Type),
      Heigth(80),
      AirLen(50),
      HandleLen(50),
      EdgeLen(100),
      LineWidth(5),
      LineColor(0x000000),
      AirColor(0x00FF00)
{
    // A new cylinder stands turned by one degree; loading always replaces the turn.
    Rotate = 1.0;
}

CDTPhyAirPump::~CDTPhyAirPump() = default;

CZVDPlayMObject* CDTPhyAirPump::CreatePlayModel() { return NewPlayModel<CPMPhyPhyAirPump>(); }

void CDTPhyAirPump::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadUInt("Heigth", Heigth);
    ar.ReadUInt("AirLen", AirLen);
    ar.ReadUInt("HandleLen", HandleLen);
    ar.ReadUInt("EdgeLen", EdgeLen);
    // SaveKeys makes the same call, so the direction of the exchange has to come from the archive.
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "AirColor", AirColor);
}

void CDTPhyAirPump::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteUInt("Heigth", Heigth);
    ar.WriteUInt("AirLen", AirLen);
    ar.WriteUInt("HandleLen", HandleLen);
    ar.WriteUInt("EdgeLen", EdgeLen);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "AirColor", AirColor);
}
