// Helpers of the object classes that write their keys after the common header.
#pragma once

#include <vector>

#include "converter/ZVDObjData.h"
#include "converter/xml/XMLArchive.h"

namespace conv {

// Writes the common header into the node (the kept element when it is null) and sets the
// archive on it with "Stamp" and, when given, "CLSID"; FALSE without an element.
BOOL BeginClassKeys(CZVDObjData& obj, IXMLDOMNode* pNode, CXMLArchive& ar, const char* stamp, const char* clsid);

// A child "VertexList" with one "Vertex" point element per point, old ones removed.
void WriteVertexList(CXMLArchive& ar, std::vector<POINT>& vertices);

// A count and that many points of 8 bytes, appended.
void ReadPointList(CArchive& ar, std::vector<POINT>& points);
void ReadPoint(CArchive& ar, POINT& pt);

// The old-format LOGFONT: 60 raw bytes with a 32-byte face name.
void ReadLogFont(CArchive& ar, LOGFONT& lf);
LOGFONT DefaultShapeFont();

// A media file of an old object before the common header carried its material list: the
// file becomes the only old reference, every old reference a new one, and DefaultMtNum 1.
void AddOldMaterial(CZVDObjData& obj, const CString& fileName, int materialType, bool replaceList);

}  // namespace conv
