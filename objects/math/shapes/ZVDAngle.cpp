/*
 * Holds the data side of the triangle and the angle: their defaults, their keys in the XML archive
 * and the play models they create. Both keep their corners in a tagMathVertices, which reads and
 * writes its own keys after those of the owner. Loading and saving name the same keys in the same
 * order, so a key added to one belongs in the other too.
 */
#include "objects/math/shapes/ZVDAngle.h"

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/ZVDPlayMAngle.h"

const CLSID CLSID_ZVDAngle = ZVDClassId(0xD6270241);
const CLSID CLSID_ZVDAngleAngle = ZVDClassId(0xD6270248);
// MathShapeTypes registers the create function under this name, and SaveStamp writes it with the
// class id. A changed name or id would no longer match files already saved.
const char g_szZVDAngleType[] = "Zaventa.Angle";
const char g_szZVDAngleAngleType[] = "Zaventa.AngleAngle";

namespace {

// Both action queries of the angle read this table, so a row added here shows up in each.
const ZVDActionRow kAngleAngleActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    ZVD_DUMMY_ACTION_ROW,
};

// The position in these arrays is the index of the vertex and its label, so Vertex2 is Vertex[1],
// the corner where the angle's arms meet.
const char* const kVertexKeys[3] = {"Vertex1", "Vertex2", "Vertex3"};
const char* const kLabelKeys[3] = {"Label1", "Label2", "Label3"};

}  // namespace

void tagMathVertices::Load(CXMLArchive& ar)
{
    // All the vertices come before the first label, as in Save.
    for (int i = 0; i < 3; ++i) ar.ReadPoint(kVertexKeys[i], Vertex[i]);
    for (int i = 0; i < 3; ++i) ar.ReadString(kLabelKeys[i], Label[i]);
    ar.ReadUInt("FontSize", FontSize);
}

void tagMathVertices::Save(CXMLArchive& ar)
{
    for (int i = 0; i < 3; ++i) ar.WritePoint(kVertexKeys[i], Vertex[i]);
    for (int i = 0; i < 3; ++i) ar.WriteString(kLabelKeys[i], Label[i]);
    ar.WriteUInt("FontSize", FontSize);
}

// ---------------------------------------------------------------------------------------
// Triangle.

CZVDAngle::CZVDAngle()
    : CZVDMathFigure(RGB(0, 0, 255)), AngleMode(ZVD_ANGLE_MODE_GENERAL), HaveDegree(0), HaveLabel(0), HaveLength(0)
{
    name = "三角形";
}

CZVDAngle::~CZVDAngle() = default;

CZVDObjData* CZVDAngle::Create() { return new CZVDAngle; }

CZVDPlayMObject* CZVDAngle::CreatePlayModel() { return NewPlayModel<CZVDPlayMAngle>(); }

void CZVDAngle::SaveStamp(CXMLArchive& ar) { WriteTypeStamp(ar, g_szZVDAngleType, CLSID_ZVDAngle); }

// The keys shared by the figures with a fill come first, through the base class, then the
// triangle's own, and the vertices last. SaveKeys follows the same order.
void CZVDAngle::LoadKeys(CXMLArchive& ar)
{
    LoadFigureKeys(ar);
    ar.ReadUInt("AngleMode", AngleMode);
    ar.ReadInt("HaveDegree", HaveDegree);
    ar.ReadInt("HaveLabel", HaveLabel);
    ar.ReadInt("HaveLength", HaveLength);
    Vertices.Load(ar);
}

void CZVDAngle::SaveKeys(CXMLArchive& ar)
{
    SaveFigureKeys(ar);
    ar.WriteUInt("AngleMode", AngleMode);
    ar.WriteInt("HaveDegree", HaveDegree);
    ar.WriteInt("HaveLabel", HaveLabel);
    ar.WriteInt("HaveLength", HaveLength);
    Vertices.Save(ar);
}

// ---------------------------------------------------------------------------------------
// Angle.

CZVDAngleAngle::CZVDAngleAngle() : LineWidth(1), LineMode(0), LineColor(RGB(0, 0, 255)), HaveDegree(0), HaveLabel(0)
{
    name = "角";
}

CZVDAngleAngle::~CZVDAngleAngle() = default;

CZVDObjData* CZVDAngleAngle::Create() { return new CZVDAngleAngle; }

BOOL CZVDAngleAngle::GetActionTable(ZVDActionRow** rows, int* count)
{
    return CopyTableRows(kAngleAngleActions, rows, count);
}

const ZVDActionRow* CZVDAngleAngle::GetFixedActionTable(int* count)
{
    return FixedTableRows(kAngleAngleActions, count);
}

BOOL CZVDAngleAngle::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDAngleAngle::CreatePlayModel() { return NewPlayModel<CZVDPlayMAngleAngle>(); }

void CZVDAngleAngle::SaveStamp(CXMLArchive& ar) { WriteTypeStamp(ar, g_szZVDAngleAngleType, CLSID_ZVDAngleAngle); }

// The angle derives from CZVDMathObj, not from CZVDMathFigure, so it reads its line keys itself
// instead of calling LoadFigureKeys.
void CZVDAngleAngle::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadUInt("LineMode", LineMode);
    // SaveKeys makes the very same call: no direction is passed, so it has to come from the
    // archive.
    ExchangeColor(ar, "LineColor", LineColor);
    ar.ReadInt("HaveDegree", HaveDegree);
    ar.ReadInt("HaveLabel", HaveLabel);
    Vertices.Load(ar);
}

void CZVDAngleAngle::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteUInt("LineMode", LineMode);
    ExchangeColor(ar, "LineColor", LineColor);
    ar.WriteInt("HaveDegree", HaveDegree);
    ar.WriteInt("HaveLabel", HaveLabel);
    Vertices.Save(ar);
}
