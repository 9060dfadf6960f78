/*
 * Holds the data of a point object: its defaults, the tables of actions and properties it offers,
 * and the loading and saving of its own keys. CreatePlayModel pairs it with the play model that
 * draws it.
 */
#include "objects/math/shapes/ZVDPoint.h"

#include "objects/math/shapes/ZVDPlayMPoint.h"

const CLSID CLSID_ZVDPoint = {0xD627023E, 0xA8C7, 0x11D6, {0x85, 0xD4, 0x00, 0xAA, 0x00, 0x6C, 0xBF, 0xCC}};
const char g_szZVDPointType[] = "Zaventa.Point";

namespace {

const ZVDActionRow kPointActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    ZVD_MATH_SETTEXT_ROW,
    ZVD_MATH_SETFILLCOLOR_ROW,
    ZVD_DUMMY_ACTION_ROW,
};

}  // namespace

// A new point is a black dot with the label "A" switched on.
CZVDPoint::CZVDPoint() : HaveLabel(1), Color(0)
{
    name = "点";
    Text = "A";
}

CZVDPoint::~CZVDPoint() = default;

CZVDObjData* CZVDPoint::Create() { return new CZVDPoint; }

BOOL CZVDPoint::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kPointActions, rows, count); }

const ZVDActionRow* CZVDPoint::GetFixedActionTable(int* count) { return FixedTableRows(kPointActions, count); }

BOOL CZVDPoint::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDPoint::CreatePlayModel() { return NewPlayModel<CZVDPlayMPoint>(); }

void CZVDPoint::SaveStamp(CXMLArchive& ar) { WriteTypeStamp(ar, g_szZVDPointType, CLSID_ZVDPoint); }

// Reads the same two keys that SaveKeys writes; a key renamed in one has to be renamed in the
// other, or saved values are no longer found.
void CZVDPoint::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("HaveLabel", HaveLabel);
    ar.ReadULong("Color", Color);
}

void CZVDPoint::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("HaveLabel", HaveLabel);
    ar.WriteULong("Color", Color);
}
