/*
 * Maps each apparatus kind to the function that creates its data object and feeds those pairs to
 * the type registry. One constant table holds the pairs. ZVDRegisterChemTypes walks it, asks
 * ChemTypeName for the name of each row and enters name and function together, while ChemTypes
 * hands the same rows out for reading. Names come from the index kept with the apparatus frame
 * unless a row carries its own, so one kind can be registered under more than one name.
 */
#include "objects/chemistry/ChemTypes.h"

#include <iterator>

#include "objects/chemistry/ZVDBalance.h"
#include "objects/chemistry/ZVDBurets.h"
#include "objects/chemistry/ZVDClampTripod.h"
#include "objects/chemistry/ZVDCondensers.h"
#include "objects/chemistry/ZVDFlasks.h"
#include "objects/chemistry/ZVDFormulaMarks.h"
#include "objects/chemistry/ZVDFunnels.h"
#include "objects/chemistry/ZVDGasBottles.h"
#include "objects/chemistry/ZVDGlassTubes.h"
#include "objects/chemistry/ZVDHeating.h"
#include "objects/chemistry/ZVDQiPu.h"
#include "objects/chemistry/ZVDRubberTube.h"
#include "objects/chemistry/ZVDSmallThings.h"
#include "objects/chemistry/ZVDStands.h"
#include "objects/chemistry/ZVDStoppers.h"
#include "objects/chemistry/ZVDStraightVessels.h"
#include "objects/chemistry/ZVDTools.h"

namespace {

// The rows need not follow the order of the enum, because each one names its kind.
// ZVD_CHEM_RUBBER_TUBE stands here twice: the first row registers under the index's name,
// Zaventa.RubberTube2, the second under Zaventa.Wire with a create function of its own. Without
// its third field the second row would claim the first one's name.
const tagChemType kTypes[] = {
    {ZVD_CHEM_BREAKER, &CZVDChemObj::Create<CZVDBreaker>},
    {ZVD_CHEM_TEST_TUBE, &CZVDChemObj::Create<CZVDTestTube>},
    {ZVD_CHEM_GRADUATE, &CZVDChemObj::Create<CZVDGraduate>},
    {ZVD_CHEM_FLUME, &CZVDChemObj::Create<CZVDFlume>},
    {ZVD_CHEM_FLASK, &CZVDChemObj::Create<CZVDFlask>},
    {ZVD_CHEM_DISTILL_FLASK, &CZVDChemObj::Create<CZVDDistillFlask>},
    {ZVD_CHEM_CONTENT_BOTTLE, &CZVDChemObj::Create<CZVDContentBottle>},
    {ZVD_CHEM_CONE_BOTTLE, &CZVDChemObj::Create<CZVDConeBottle>},
    {ZVD_CHEM_REAGENT_BOTTLE, &CZVDChemObj::Create<CZVDReagentBottle>},
    {ZVD_CHEM_ACIDIC_BURET, &CZVDChemObj::Create<CZVDAcidicBuret>},
    {ZVD_CHEM_ALKALINE_BURET, &CZVDChemObj::Create<CZVDAlkalineBuret>},
    {ZVD_CHEM_BURETTE, &CZVDChemObj::Create<CZVDBurette>},
    {ZVD_CHEM_FUNNEL, &CZVDChemObj::Create<CZVDFunnel>},
    {ZVD_CHEM_LONG_FUNNEL, &CZVDChemObj::Create<CZVDLongFunnel>},
    {ZVD_CHEM_APART_FUNNEL, &CZVDChemObj::Create<CZVDApartFunnel>},
    {ZVD_CHEM_ROUND_FUNNEL, &CZVDChemObj::Create<CZVDRoundFunnel>},
    {ZVD_CHEM_QIPU, &CZVDChemObj::Create<CZVDQiPu>},
    {ZVD_CHEM_RUBBER_TUBE, &CZVDChemObj::Create<CZVDRubberTube>},
    {ZVD_CHEM_RUBBER_TUBE, &CZVDRubberTube::CreateWire, "Zaventa.Wire"},
    {ZVD_CHEM_BURETTE_STAND, &CZVDChemObj::Create<CZVDBuretteStand>},
    {ZVD_CHEM_HOB_ESTRADE, &CZVDChemObj::Create<CZVDHobEstrade>},
    {ZVD_CHEM_TEST_TUBE_RACK, &CZVDChemObj::Create<CZVDTestTubeRack>},
    {ZVD_CHEM_GLASS_CANAL, &CZVDChemObj::Create<CZVDGlassCanal>},
    {ZVD_CHEM_GLASS_PIPE, &CZVDChemObj::Create<CZVDGlassPipe>},
    {ZVD_CHEM_RAND_GLASS_PIPE, &CZVDChemObj::Create<CZVDRandGlassPipe>},
    {ZVD_CHEM_STREAM_CANAL, &CZVDChemObj::Create<CZVDStreamCanal>},
    {ZVD_CHEM_GLASS_STICK, &CZVDChemObj::Create<CZVDGlassStick>},
    {ZVD_CHEM_GLASS_PLUG, &CZVDChemObj::Create<CZVDGlassPlug>},
    {ZVD_CHEM_PLUG, &CZVDChemObj::Create<CZVDPlug>},
    {ZVD_CHEM_GAS_BOTTLE, &CZVDChemObj::Create<CZVDGasBottle>},
    {ZVD_CHEM_USHAPE_BOTTLE, &CZVDChemObj::Create<CZVDUShapeBottle>},
    {ZVD_CHEM_CLAMP, &CZVDChemObj::Create<CZVDClamp>},
    {ZVD_CHEM_TRIPOD, &CZVDChemObj::Create<CZVDTripod>},
    {ZVD_CHEM_CONDENSE_CANAL, &CZVDChemObj::Create<CZVDCondenseCanal>},
    {ZVD_CHEM_DRY_CANAL, &CZVDChemObj::Create<CZVDDryCanal>},
    {ZVD_CHEM_FORCEPS, &CZVDChemObj::Create<CZVDForceps>},
    {ZVD_CHEM_DRUG_TBS, &CZVDChemObj::Create<CZVDDrugTbs>},
    {ZVD_CHEM_BURN_TBS, &CZVDChemObj::Create<CZVDBurnTbs>},
    {ZVD_CHEM_EVAPORATING_DISH, &CZVDChemObj::Create<CZVDEvaporatingDish>},
    {ZVD_CHEM_BALANCE, &CZVDChemObj::Create<CZVDBalance>},
    {ZVD_CHEM_POISE, &CZVDChemObj::Create<CZVDPoise>},
    {ZVD_CHEM_ATOM, &CZVDChemObj::Create<CZVDAtom>},
    {ZVD_CHEM_BENZENE, &CZVDChemObj::Create<CZVDBenzene>},
    {ZVD_CHEM_KEY, &CZVDChemObj::Create<CZVDKey>},
    {ZVD_CHEM_BRIDGE, &CZVDChemObj::Create<CZVDBridge>},
    {ZVD_CHEM_BLEB, &CZVDChemObj::Create<CZVDBleb>},
    {ZVD_CHEM_BLOB, &CZVDChemObj::Create<CZVDBlob>},
    {ZVD_CHEM_SOLID, &CZVDChemObj::Create<CZVDSolid>},
    {ZVD_CHEM_ASBESTOS, &CZVDChemObj::Create<CZVDAsbestos>},
    {ZVD_CHEM_FLAME, &CZVDChemObj::Create<CZVDFlame>},
    {ZVD_CHEM_SPIRIT_LAMP, &CZVDChemObj::Create<CZVDSpiritLamp>},
    {ZVD_CHEM_THERMOMETER, &CZVDChemObj::Create<CZVDThermometer>},
};

}  // namespace

const tagChemType* ChemTypes(int* count)
{
    // A null count is accepted for callers that want just the rows. The table has static storage,
    // so the pointer stays valid and must not be freed.
    if (count) *count = static_cast<int>(std::size(kTypes));
    return kTypes;
}

// A row's own name wins over the index's. A row that leaves the third field out has a null
// otherName from the member's default and falls through to the lookup by kind.
const char* ChemTypeName(const tagChemType& type)
{
    return type.otherName ? type.otherName : ZVDChemIndex(type.kind).typeName;
}

int ZVDRegisterChemTypes()
{
    int filled = 0;
    // The total adds up what the registry returns for each row, not the number of rows, so
    // comparing it with the count from ChemTypes shows whether some entries were not filled.
    for (const tagChemType& t : kTypes) filled += ZVDRegisterCreateFunction(ChemTypeName(t), t.create);
    return filled;
}
