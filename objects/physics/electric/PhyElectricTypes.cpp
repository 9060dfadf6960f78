/*
 * Builds one table that pairs each circuit and magnet type's stamp with its create function, then
 * hands it out or feeds it to the type registry. Both public functions go through Types(), so they
 * see the same rows.
 */
#include "objects/physics/electric/PhyElectricTypes.h"

#include <utility>
#include <vector>

#include "objects/physics/electric/ZVDMagPtr.h"
#include "objects/physics/electric/ZVDMeters.h"
#include "objects/physics/electric/ZVDRheostats.h"
#include "objects/physics/electric/ZVDSimplePhyObj.h"
#include "objects/physics/electric/ZVDTXMagnet.h"
#include "objects/physics/electric/ZVDUTube.h"

namespace {

// V has to be a compile-time constant because it is the template argument of Create<V>. The fold
// appends one row per variant, in ascending order.
template <int... V>
void AddSymbols(std::vector<tagPhyElectricType>& types, std::integer_sequence<int, V...>)
{
    (types.push_back({CZVDSimplePhyObj::Variant(V)->stamp, &CZVDSimplePhyObj::Create<V>}), ...);
}

const std::vector<tagPhyElectricType>& Types()
{
    // Built on the first call and never changed afterwards, so the pointer PhyElectricTypes
    // returns stays valid.
    static const std::vector<tagPhyElectricType> types = [] {
        std::vector<tagPhyElectricType> t = {
            {CZVDAmMeter::Type.stamp, &CZVDAmMeter::Create},
            {CZVDVMeter::Type.stamp, &CZVDVMeter::Create},
            {CZVDGMeter::Type.stamp, &CZVDGMeter::Create},
            {CZVDRheostatSym::Type.stamp, &CZVDRheostatSym::Create},
            {CZVDVaristor::Type.stamp, &CZVDVaristor::Create},
            {CZVDMagPtr::Type.stamp, &CZVDMagPtr::Create},
            {CZVDTXMagnet::Type.stamp, &CZVDTXMagnet::Create},
            {CZVDUMagBar::Type.stamp, &CZVDUMagBar::Create},
            {CZVDPressure::Type.stamp, &CZVDPressure::Create},
        };
        AddSymbols(t, std::make_integer_sequence<int, kSimplePhyVariants>());
        return t;
    }();
    return types;
}

}  // namespace

const tagPhyElectricType* PhyElectricTypes(int* count)
{
    if (count) *count = static_cast<int>(Types().size());
    return Types().data();
}

int ZVDRegisterPhyElectricTypes()
{
    int filled = 0;
    for (const tagPhyElectricType& t : Types()) filled += ZVDRegisterCreateFunction(t.stamp, t.create);
    return filled;
}
