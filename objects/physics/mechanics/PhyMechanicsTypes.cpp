#include "objects/physics/mechanics/PhyMechanicsTypes.h"

#include <iterator>

#include "objects/physics/mechanics/ZVDBlocks.h"
#include "objects/physics/mechanics/ZVDCoils.h"
#include "objects/physics/mechanics/ZVDLenses.h"
#include "objects/physics/mechanics/ZVDRulers.h"
#include "objects/physics/mechanics/ZVDSlopes.h"

namespace {

template <class D>
constexpr tagPhyMechanicsType Row()
{
    return {&D::Type, &D::Create};
}

}  // namespace

const tagPhyMechanicsType* PhyMechanicsTypes(int* count)
{
    static const tagPhyMechanicsType types[] = {
        Row<CZVDIronCore>(),   Row<CZVDPhyLoop>(),      Row<CZVDPhyLoopA>(),     Row<CZVDConcave>(),
        Row<CZVDConvex>(),     Row<CZVDHalfConcave>(),  Row<CZVDHalfConvex>(),   Row<CZVDCandle>(),
        Row<CZVDArcSlope>(),   Row<CZVDConcaveTube>(),  Row<CZVDRoundTube>(),    Row<CZVDConveyor>(),
        Row<CZVDBlock>(),      Row<CZVDWoodenBar>(),    Row<CZVDLever>(),        Row<CZVDHookWeight>(),
        Row<CZVDSmallBall>(),  Row<CZVDRuler>(),        Row<CZVDSpringScale>(),
    };
    if (count) *count = static_cast<int>(std::size(types));
    return types;
}

int ZVDRegisterPhyMechanicsTypes()
{
    int n = 0;
    const tagPhyMechanicsType* types = PhyMechanicsTypes(&n);
    int filled = 0;
    for (int i = 0; i < n; ++i) filled += ZVDRegisterCreateFunction(types[i].type->stamp, types[i].create);
    return filled;
}
