#include "objects/physics/electric/PhyElectricTypes.h"

#include <iterator>

#include "objects/physics/electric/ZVDMagPtr.h"
#include "objects/physics/electric/ZVDMeters.h"
#include "objects/physics/electric/ZVDRheostats.h"

namespace {

const tagPhyElectricType kTypes[] = {
    {"Zaventa.AmMeter", &CZVDAmMeter::Create},
    {"Zaventa.VMeter", &CZVDVMeter::Create},
    {"Zaventa.GMeter", &CZVDGMeter::Create},
    {"Zaventa.RheostatSym", &CZVDRheostatSym::Create},
    {"Zaventa.Varistor", &CZVDVaristor::Create},
    {"Zaventa.MagPtr", &CZVDMagPtr::Create},
};

}  // namespace

const tagPhyElectricType* PhyElectricTypes(int* count)
{
    if (count) *count = static_cast<int>(std::size(kTypes));
    return kTypes;
}

int ZVDRegisterPhyElectricTypes()
{
    int filled = 0;
    for (const tagPhyElectricType& t : kTypes) filled += ZVDRegisterCreateFunction(t.stamp, t.create);
    return filled;
}
