/*
 * Holds a path object's vertices, curve control points and mode, and moves them between memory and
 * the object's XML element. LoadXML and SaveXML let the base class go first, then handle PathMode
 * and the two point lists, which sit together under one VertexList element. The registered create
 * function makes an object with empty lists, and CreatePlayModel links a play model to this data,
 * through which it reads them.
 */
#include "player/ZVDAniPath.h"

#include "docmodel/ObjTypeRegistry.h"
#include "player/ZVDPlayMAniPath.h"

const CLSID CLSID_ZVDAniPath = {0xD627021F, 0xA8C7, 0x11D6, {0x85, 0xD4, 0x00, 0xAA, 0x00, 0x6C, 0xBF, 0xCC}};

namespace {

const char kTypeName[] = "Zaventa.AniPath";
const char kDisplayName[] = "路径动画";

void ReadPoints(CXMLArchive& ar, const char* name, CArray<POINT, POINT&>& points)
{
    points.RemoveAll();
    const int n = ar.SelectElements(name);
    for (int i = 0; i < n; ++i) {
        POINT p = {0, 0};
        // An element that fails to read is dropped and later points move up one index, which
        // matters for control points, as they are matched to segments by index.
        if (ar.ReadNextElement(&p, SerializePoint)) points.Add(p);
    }
}

void WritePoints(CXMLArchive& ar, const char* name, CArray<POINT, POINT&>& points)
{
    ar.RemoveElements(name);
    for (INT_PTR i = 0; i < points.GetSize(); ++i) ar.SerializeElement(name, &points[i], SerializePoint);
}

}  // namespace

CZVDAniPath::CZVDAniPath() : PathMode(0)
{
    name = kDisplayName;
    SimpleEventEnableMask = 0;
    SimpleEventDefinedMask = 0;
}

CZVDAniPath::~CZVDAniPath() = default;

CZVDObjData* CZVDAniPath::Create() { return new CZVDAniPath; }

CZVDPlayMObject* CZVDAniPath::CreatePlayModel()
{
    CZVDPlayMAniPath* model = new CZVDPlayMAniPath;
    model->m_pData = this;
    return model;
}

BOOL CZVDAniPath::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!node) return FALSE;
    CZVDObjData::LoadXML(node);
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.ReadUInt("PathMode", PathMode);
    // Cleared before the element is looked for, so that a node without VertexList leaves no points
    // from an earlier load.
    VertexList.RemoveAll();
    ControlPoints.RemoveAll();
    CString ignored;
    if (IXMLDOMElementPtr list = ar.ReadString("VertexList", ignored)) {
        CXMLArchive lar;
        lar.SetLoadingNode(list);
        ReadPoints(lar, "Vertex", VertexList);
        ReadPoints(lar, "ControlPoints", ControlPoints);
    }
    return TRUE;
}

BOOL CZVDAniPath::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!node) return FALSE;
    CZVDObjData::SaveXML(node);
    CXMLArchive ar;
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, kTypeName, CLSID_ZVDAniPath);
    ar.WriteUInt("PathMode", PathMode);
    if (IXMLDOMElementPtr list = ar.WriteString("VertexList", CString())) {
        CXMLArchive lar;
        lar.SetStoringNode(list);
        // The points of a list share one element name, so each has to be added beside the last.
        lar.SetAppendMode(TRUE);
        WritePoints(lar, "Vertex", VertexList);
        WritePoints(lar, "ControlPoints", ControlPoints);
    }
    return TRUE;
}

int ZVDRegisterPathTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVDAniPath::Create); }
