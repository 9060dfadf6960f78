/*
 * Holds a force and its two components as one common tail and three heads, and keeps them in the
 * archive with pen width and colours. Each head is stored by itself; nothing here works out the
 * main force from its components.
 */
#include "objects/physics/older/DTPhyForce.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/older/PMPhyForce.h"

const tagPhyTypeInfo CDTPhyForce::Type = {"Zaventa.PhyForce", 0xD6270409, "力"};

CDTPhyForce::CDTPhyForce()
    : CZVDPhysicsObj(Type),
      PartColor(0x000000),
      MainColor(0x000000),
      LineWidth(2),
      OrgPoint{200, 200},
      MainPoint{200, 100},
      Part1Point{124, 150},
      Part2Point{286, 150},
      ForceType(0)
{}

CDTPhyForce::~CDTPhyForce() = default;

CZVDPlayMObject* CDTPhyForce::CreatePlayModel() { return NewPlayModel<CPMPhyForce>(); }

void CDTPhyForce::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    // Read and written back although it is not drawn, so that a work keeps its value when saved
    // again.
    ar.ReadInt("ForceType", ForceType);
    ExchangePoint(ar, "OrgPoint", OrgPoint);
    ExchangePoint(ar, "MainPoint", MainPoint);
    ExchangePoint(ar, "Part1Point", Part1Point);
    ExchangePoint(ar, "Part2Point", Part2Point);
    ExchangeColor(ar, "MainColor", MainColor);
    ExchangeColor(ar, "PartColor", PartColor);
}

void CDTPhyForce::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteInt("ForceType", ForceType);
    ExchangePoint(ar, "OrgPoint", OrgPoint);
    ExchangePoint(ar, "MainPoint", MainPoint);
    ExchangePoint(ar, "Part1Point", Part1Point);
    ExchangePoint(ar, "Part2Point", Part2Point);
    ExchangeColor(ar, "MainColor", MainColor);
    ExchangeColor(ar, "PartColor", PartColor);
}
