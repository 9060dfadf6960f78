#include "converter/objects/BoardObjects.h"

#include "converter/MaterialReference.h"
#include "converter/objects/ClassKeys.h"

namespace conv {

namespace {
const char kHotspotName[] = "热区";

BOOL WriteFunction(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    tagFunOption& f = *static_cast<tagFunOption*>(data);
    ar.SerializeElement("Color", &f.Color, SerializeColor<CXMLArchive>);
    ar.WriteInt("Style", f.Style);
    ar.WriteDouble("varMax", f.varMax);
    ar.WriteDouble("varMin", f.varMin);
    ar.WriteString("funExpress", f.funExpress);
    return TRUE;
}
}  // namespace

CZVDHotspotBase::CZVDHotspotBase() { Name = kHotspotName; }

void CZVDHotspotBase::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    struct Picture {
        int& kind;
        CString& path;
    } pictures[] = {{NormalSourceKind, NormalPicture},
                    {FocusedSourceKind, FocusedPicture},
                    {PressedSourceKind, PressedPicture}};
    for (int i = 0; i < 3; ++i) {
        Picture& p = pictures[i];
        if (Version >= 3) ar >> p.kind;
        ar >> p.path;
        CString ref;
        MakeMaterialReference(p.path, p.kind, ref);
        SetMaterialSource(ref, i);
        if (p.kind == 0) ResolveWorkRelativePath(p.path);
    }
    ReadPointList(ar, VertexList);
}

IMPLEMENT_SERIAL(CZVDPolyHotspot, CZVDObjData, VERSIONABLE_SCHEMA | 259)

void CZVDPolyHotspot::Serialize(CArchive& ar)
{
    if (!ar.IsStoring()) VertexList.clear();
    CZVDHotspotBase::Serialize(ar);
}

BOOL CZVDPolyHotspot::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginClassKeys(*this, pNode, ar, "Zaventa.PolyHotspot", "{D6270210-A8C7-11D6-85D4-00AA006CBFCC}"))
        return FALSE;
    WriteVertexList(ar, VertexList);
    return TRUE;
}

IMPLEMENT_SERIAL(CZVDRectHotspot, CZVDObjData, VERSIONABLE_SCHEMA | 259)

BOOL CZVDRectHotspot::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    return BeginClassKeys(*this, pNode, ar, "Zaventa.RectHotspot", nullptr);
}

IMPLEMENT_SERIAL(CZVDDrawPanel, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDDrawPanel::CZVDDrawPanel() { Name = "画板"; }

void CZVDDrawPanel::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> MouseDraw >> Transparent >> BkColor;
}

BOOL CZVDDrawPanel::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginClassKeys(*this, pNode, ar, "Zaventa.DrawPanel", "{D6270206-A8C7-11D6-85D4-00AA006CBFCC}"))
        return FALSE;
    ar.WriteInt("MouseDraw", MouseDraw);
    ar.WriteInt("Transparent", Transparent);
    ar.SerializeElement("BkColor", &BkColor, SerializeColor<CXMLArchive>);
    return TRUE;
}

IMPLEMENT_SERIAL(CZVDFuncGraphic, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDFuncGraphic::CZVDFuncGraphic() { Name = "函数图"; }

void CZVDFuncGraphic::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    CString text;
    ar >> text;
    if (!text.IsEmpty()) {
        FuctionList.clear();
        tagFunOption f;
        f.funExpress = CString("y=") + text;
        f.varMax = 3.14;
        f.varMin = -3.14;
        FuctionList.push_back(f);
    }
    int x = 0, y = 0;
    ar >> BackGroundColor >> Unnamed >> Coordinate >> ShowUnit >> CoordinateColor >> x >> y;
    Origin = {x, y};
    ar >> XUint >> YUint >> XMin >> XMax >> Transparent >> HaveNote >> DrawTime;
}

BOOL CZVDFuncGraphic::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginClassKeys(*this, pNode, ar, "Zaventa.FuncGraphic", "{D627021E-A8C7-11D6-85D4-00AA006CBFCC}"))
        return FALSE;
    ar.SerializeElement("BackGroundColor", &BackGroundColor, SerializeColor<CXMLArchive>);
    ar.WriteInt("Coordinate", Coordinate);
    ar.WriteInt("ShowUnit", ShowUnit);
    ar.SerializeElement("CoordinateColor", &CoordinateColor, SerializeColor<CXMLArchive>);
    ar.SerializeElement("Origin", &Origin, SerializePoint<CXMLArchive>);
    ar.WriteInt("XUint", XUint);
    ar.WriteInt("YUint", YUint);
    ar.WriteDouble("XMin", XMin);
    ar.WriteDouble("XMax", XMax);
    ar.WriteInt("Transparent", Transparent);
    ar.WriteInt("HaveNote", HaveNote);
    ar.WriteInt("DrawTime", DrawTime);
    ar.WriteDouble("YMin", YMin);
    ar.WriteDouble("YMax", YMax);
    ar.SerializeElement("LogicalOrigin", &LogicalOrigin, SerializePoint<CXMLArchive>);
    IXMLDOMElementPtr list = ar.WriteString("FuctionList", CString());
    if (list) {
        CXMLArchive la;
        la.SetNewStoringNode(list);
        la.RemoveElements("Function");
        la.SetAppendMode(TRUE);
        for (tagFunOption& f : FuctionList) la.SerializeElement("Function", &f, WriteFunction);
    }
    return TRUE;
}

}  // namespace conv
