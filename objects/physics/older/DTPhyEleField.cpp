/*
 * Holds the plate and field-line settings of an electric field, creates its play model and keeps
 * the settings in the archive under the same keys for loading and saving.
 */
#include "objects/physics/older/DTPhyEleField.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/older/PMPhyEleField.h"

const tagPhyTypeInfo CDTPhyEleField::Type = {"Zaventa.PhyEleField", 0xD6270407, "物理电场"};

CDTPhyEleField::CDTPhyEleField()
    : CZVDPhysicsObj(Type),
      LineColor(0x000000),
      LineWidth(2),
      FieldColor(0x008000),
      bArrowUp(1)
{}

CDTPhyEleField::~CDTPhyEleField() = default;

CZVDPlayMObject* CDTPhyEleField::CreatePlayModel() { return NewPlayModel<CPMPhyEleField>(); }

void CDTPhyEleField::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FieldColor", FieldColor);
    // The direction is kept as an integer flag, so any non-zero value counts as up.
    ar.ReadInt("bArrowUp", bArrowUp);
}

void CDTPhyEleField::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FieldColor", FieldColor);
    ar.WriteInt("bArrowUp", bArrowUp);
}
