/*
 * Holds the colours, pen width and direction flag of a magnetic field, creates its play model and
 * exchanges the settings with the archive.
 */
#include "objects/physics/older/DTPhyMagField.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/older/PMPhyMagField.h"

const tagPhyTypeInfo CDTPhyMagField::Type = {"Zaventa.PhyMagField", 0xD6270408, "物理磁场"};

CDTPhyMagField::CDTPhyMagField()
    : CZVDPhysicsObj(Type),
      LineColor(0x000000),
      LineWidth(2),
      FieldColor(0x008000),
      bArrowOut(1)
{}

CDTPhyMagField::~CDTPhyMagField() = default;

CZVDPlayMObject* CDTPhyMagField::CreatePlayModel() { return NewPlayModel<CPMPhyMagField>(); }

void CDTPhyMagField::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FieldColor", FieldColor);
    // Key and type must match the WriteInt in SaveKeys, or the chosen direction is lost on
    // loading.
    ar.ReadInt("bArrowOut", bArrowOut);
}

void CDTPhyMagField::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FieldColor", FieldColor);
    ar.WriteInt("bArrowOut", bArrowOut);
}
