/*
 * Keeps the spring's settings and carries them through the archive; the play model made here is
 * CPMPhySpring. ExchangeColor is called the same way for loading and for saving, while the
 * integers need separate read and write calls.
 */
#include "objects/physics/older/DTPhySpring.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/older/PMPhySpring.h"

const tagPhyTypeInfo CDTPhySpring::Type = {"Zaventa.PhySping", 0xD6270406, "弹簧"};

CDTPhySpring::CDTPhySpring()
    : CZVDPhysicsObj(Type),
      LineWidth(2),
      Roll(20),
      LineColor(0x000000)
{}

CDTPhySpring::~CDTPhySpring() = default;

CZVDPlayMObject* CDTPhySpring::CreatePlayModel() { return NewPlayModel<CPMPhySpring>(); }

void CDTPhySpring::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadUInt("Roll", Roll);
    ExchangeColor(ar, "LineColor", LineColor);
}

void CDTPhySpring::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    // Roll is unsigned, so it goes through the UInt pair in both directions.
    ar.WriteUInt("Roll", Roll);
    ExchangeColor(ar, "LineColor", LineColor);
}
