/*
 * Builds, loads and saves the data of a parallelogram: a flag and three points on top of the
 * shared figure keys, with a blue default colour, and creates the play model that draws it.
 */
#include "objects/math/shapes/ZVDParall.h"

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/ZVDPlayMParall.h"

const CLSID CLSID_ZVDParall = ZVDClassId(0xD6270280);
const char g_szZVDParallType[] = "Zaventa.Parall";

// The point keys have no defaults of their own; a work carries them.
CZVDParall::CZVDParall() : CZVDMathFigure(RGB(0, 0, 255)), IsLingxing(0), CenterPt{0, 0}, TopRight{0, 0}, BottomRight{0, 0}
{
    name = "平行四边形";
}

CZVDParall::~CZVDParall() = default;

CZVDObjData* CZVDParall::Create() { return new CZVDParall; }

CZVDPlayMObject* CZVDParall::CreatePlayModel() { return NewPlayModel<CZVDPlayMParall>(); }

void CZVDParall::SaveStamp(CXMLArchive& ar) { WriteTypeStamp(ar, g_szZVDParallType, CLSID_ZVDParall); }

// SaveKeys writes the same keys in the same order, so a key added here needs its partner there or
// its value is lost between saving and loading.
void CZVDParall::LoadKeys(CXMLArchive& ar)
{
    LoadFigureKeys(ar);
    ar.ReadInt("IsLingxing", IsLingxing);
    ar.ReadPoint("CenterPt", CenterPt);
    ar.ReadPoint("TopRight", TopRight);
    ar.ReadPoint("BottomRight", BottomRight);
}

void CZVDParall::SaveKeys(CXMLArchive& ar)
{
    SaveFigureKeys(ar);
    ar.WriteInt("IsLingxing", IsLingxing);
    ar.WritePoint("CenterPt", CenterPt);
    ar.WritePoint("TopRight", TopRight);
    ar.WritePoint("BottomRight", BottomRight);
}
