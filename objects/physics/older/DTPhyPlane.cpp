/*
 * Keeps the drawing settings of the ground plane and moves them to and from the document archive.
 * NewPlayModel ties the data to CPMPhyPlane, which reads the fields when it draws. Load and save
 * must use the same key names, or a saved value is not read back.
 */
#include "objects/physics/older/DTPhyPlane.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/older/PMPhyPlane.h"

const tagPhyTypeInfo CDTPhyPlane::Type = {"Zaventa.PhyPlane", 0xD6270400, "平面"};

CDTPhyPlane::CDTPhyPlane()
    : CZVDPhysicsObj(Type),
      LineWidth(3),
      LineColor(0x000000),
      FillColor(0xC0C0C0)
{}

CDTPhyPlane::~CDTPhyPlane() = default;

CZVDPlayMObject* CDTPhyPlane::CreatePlayModel() { return NewPlayModel<CPMPhyPlane>(); }

void CDTPhyPlane::LoadKeys(CXMLArchive& ar)
{
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
    ar.ReadInt("LineWidth", LineWidth);
}

void CDTPhyPlane::SaveKeys(CXMLArchive& ar)
{
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
    ar.WriteInt("LineWidth", LineWidth);
}
