/*
 * Pairs the type record of each data class in the family with its create function and enters the
 * pairs in the type registry. Both functions work from the same table, so a new row reaches the
 * callers of PhyOlderTypes and the registration alike.
 */
#include "objects/physics/older/PhyOlderTypes.h"

#include <iterator>

#include "objects/physics/older/DTPhyAirPump.h"
#include "objects/physics/older/DTPhyBlocks.h"
#include "objects/physics/older/DTPhyEleField.h"
#include "objects/physics/older/DTPhyForce.h"
#include "objects/physics/older/DTPhyLitVehcile.h"
#include "objects/physics/older/DTPhyMagField.h"
#include "objects/physics/older/DTPhyPlane.h"
#include "objects/physics/older/DTPhySpring.h"
#include "objects/physics/older/DTPhyTriABevel.h"
#include "objects/physics/older/DTPhyTwoBevel.h"

namespace {

const tagPhyOlderType kTypes[] = {
    {&CDTPhyPlane::Type, &CDTPhyPlane::Create},         {&CDTPhyTriABevel::Type, &CDTPhyTriABevel::Create},
    {&CDTPhyTwoBevel::Type, &CDTPhyTwoBevel::Create},   {&CDTPhyLitVehcile::Type, &CDTPhyLitVehcile::Create},
    {&CDTPhyBlocks::Type, &CDTPhyBlocks::Create},       {&CDTPhyAirPump::Type, &CDTPhyAirPump::Create},
    {&CDTPhySpring::Type, &CDTPhySpring::Create},       {&CDTPhyEleField::Type, &CDTPhyEleField::Create},
    {&CDTPhyMagField::Type, &CDTPhyMagField::Create},   {&CDTPhyForce::Type, &CDTPhyForce::Create},
};

}  // namespace

const tagPhyOlderType* PhyOlderTypes(int* count)
{
    // A caller that needs only the table may pass null. The table is static and is not the
    // caller's to free.
    if (count) *count = static_cast<int>(std::size(kTypes));
    return kTypes;
}

int ZVDRegisterPhyOlderTypes()
{
    int filled = 0;
    // A type's result is added without being tested, so the types after it are still entered.
    for (const tagPhyOlderType& t : kTypes) filled += ZVDRegisterCreateFunction(t.type->stamp, t.create);
    return filled;
}
