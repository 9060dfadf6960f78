#include "converter/objects/ClassKeys.h"

#include <cstring>

#include "converter/MaterialReference.h"
#include "platform/gdi/font.h"

namespace conv {

BOOL BeginClassKeys(CZVDObjData& obj, IXMLDOMNode* pNode, CXMLArchive& ar, const char* stamp, const char* clsid)
{
    IXMLDOMNode* node = pNode ? pNode : obj.KeptElement.GetInterfacePtr();
    if (!obj.SaveCommonKeys(node, ar)) return FALSE;
    ar.WriteString("Stamp", stamp, TRUE);
    if (clsid) ar.WriteString("CLSID", clsid, TRUE);
    return TRUE;
}

void WriteVertexList(CXMLArchive& ar, std::vector<POINT>& vertices)
{
    IXMLDOMElementPtr list = ar.WriteString("VertexList", CString());
    if (!list) return;
    CXMLArchive la;
    la.SetNewStoringNode(list);
    la.RemoveElements("Vertex");
    la.SetAppendMode(TRUE);
    for (POINT& pt : vertices) la.SerializeElement("Vertex", &pt, SerializePoint<CXMLArchive>);
}

void ReadPoint(CArchive& ar, POINT& pt)
{
    int x = 0, y = 0;
    ar >> x >> y;
    pt.x = x;
    pt.y = y;
}

void ReadPointList(CArchive& ar, std::vector<POINT>& points)
{
    DWORD_PTR count = ar.ReadCount();
    ar.CheckCount(count, 8);
    for (DWORD_PTR i = 0; i < count; ++i) {
        POINT pt{};
        ReadPoint(ar, pt);
        points.push_back(pt);
    }
}

void ReadLogFont(CArchive& ar, LOGFONT& lf)
{
    int height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    ar >> height >> width >> escapement >> orientation >> weight;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    ar >> lf.lfItalic >> lf.lfUnderline >> lf.lfStrikeOut >> lf.lfCharSet >> lf.lfOutPrecision >>
        lf.lfClipPrecision >> lf.lfQuality >> lf.lfPitchAndFamily;
    ar.EnsureRead(lf.lfFaceName, LF_FACESIZE);
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
}

LOGFONT DefaultShapeFont()
{
    LOGFONT lf{};
    lf.lfHeight = -27;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = 1;
    std::strcpy(lf.lfFaceName, "宋体");
    return lf;
}

void AddOldMaterial(CZVDObjData& obj, const CString& fileName, int materialType, bool replaceList)
{
    if (replaceList) obj.OldMaterialRefs.clear();
    obj.OldMaterialRefs.push_back({fileName, materialType});
    for (const tagOldMaterialRef& ref : obj.OldMaterialRefs) {
        CString newRef;
        MakeMaterialReference(ref.Path, ref.SourceKind, newRef);
        obj.MaterialSource.Add(newRef);
    }
    obj.DefaultMtNum = 1;
}

}  // namespace conv
