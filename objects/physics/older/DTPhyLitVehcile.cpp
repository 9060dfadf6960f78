/*
 * Holds the pen width and two colours of a trolley, hands them to its play model for drawing and
 * loads and saves them by key; the trolley's shape has no settings here.
 */
#include "objects/physics/older/DTPhyLitVehcile.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/older/PMPhyLitVehicle.h"

const tagPhyTypeInfo CDTPhyLitVehcile::Type = {"Zaventa.PhyLitVehcile", 0xD6270403, "物理小车"};

CDTPhyLitVehcile::CDTPhyLitVehcile()
    : CZVDPhysicsObj(Type),
      LineWidth(2),
      LineColor(0x000000),
      FillColor(0xC0C0C0)
{}

CDTPhyLitVehcile::~CDTPhyLitVehcile() = default;

CZVDPlayMObject* CDTPhyLitVehcile::CreatePlayModel() { return NewPlayModel<CPMPhyLitVehicle>(); }

void CDTPhyLitVehcile::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
}

void CDTPhyLitVehcile::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
}
