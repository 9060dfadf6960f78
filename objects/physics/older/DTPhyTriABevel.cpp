/*
 * Keeps the settings of the triangular slope and passes them through the archive, with
 * CPMPhyTriABevel as the play model that goes with them. A new slope starts black-edged, filled
 * grey and facing left, and keys read from a document replace those values.
 */
#include "objects/physics/older/DTPhyTriABevel.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/older/PMPhyTriABevel.h"

const tagPhyTypeInfo CDTPhyTriABevel::Type = {"Zaventa.PhyTriABevel", 0xD6270401, "三角斜面"};

CDTPhyTriABevel::CDTPhyTriABevel()
    : CZVDPhysicsObj(Type),
      LineWidth(2),
      LineColor(0x000000),
      FillColor(0xC0C0C0),
      bLeft(1)
{}

CDTPhyTriABevel::~CDTPhyTriABevel() = default;

CZVDPlayMObject* CDTPhyTriABevel::CreatePlayModel() { return NewPlayModel<CPMPhyTriABevel>(); }

void CDTPhyTriABevel::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
    ar.ReadInt("bLeft", bLeft);
}

void CDTPhyTriABevel::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
    // The side flag travels as a plain integer, so a non-zero value other than 1 is written back
    // unchanged.
    ar.WriteInt("bLeft", bLeft);
}
