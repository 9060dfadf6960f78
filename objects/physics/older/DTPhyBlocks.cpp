/*
 * Holds the pulley radii, pen width, hook flag and colours of a pulley stack, with defaults for a
 * new one, and loads and saves them by key.
 */
#include "objects/physics/older/DTPhyBlocks.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/older/PMPhyBlocks.h"

const tagPhyTypeInfo CDTPhyBlocks::Type = {"Zaventa.PhyBlocks", 0xD6270404, "滑轮组"};

CDTPhyBlocks::CDTPhyBlocks()
    : CZVDPhysicsObj(Type),
      LineWidth(2),
      bClawed(1),
      LineColor(0x000000),
      BlockColor(0xC0C0C0)
{
    // The array needs its size before the elements can be assigned by index.
    Radius.SetSize(3);
    Radius[0] = 40;
    Radius[1] = 20;
    Radius[2] = 10;
}

CDTPhyBlocks::~CDTPhyBlocks() = default;

CZVDPlayMObject* CDTPhyBlocks::CreatePlayModel() { return NewPlayModel<CPMPhyBlocks>(); }

void CDTPhyBlocks::LoadKeys(CXMLArchive& ar)
{
    ar.ReadUIntArray("Radius", Radius);
    ar.ReadInt("LineWidth", LineWidth);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "BlockColor", BlockColor);
    ar.ReadInt("bClawed", bClawed);
}

void CDTPhyBlocks::SaveKeys(CXMLArchive& ar)
{
    // Earlier Radius elements go first, so an empty list leaves none behind and a shorter one no
    // leftovers.
    ar.RemoveElements("Radius");
    if (Radius.GetSize() > 0) ar.WriteUIntArray("Radius", Radius);
    ar.WriteInt("LineWidth", LineWidth);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "BlockColor", BlockColor);
    ar.WriteInt("bClawed", bClawed);
}
