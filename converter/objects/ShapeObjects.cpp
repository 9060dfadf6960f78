/*
 * Turns line, rectangle and polygon objects of an old page into XML keys. In each class Serialize
 * lets the base read the common header and then takes its own fields in stream order. SaveXML
 * later opens the element through BeginClassKeys and writes the keys, so loading has to come first
 * or the defaults are saved. Rectangles and polygons each cover several shapes: a mode number from
 * the stream picks the stamp and class id from a table.
 */
#include "converter/objects/ShapeObjects.h"

#include "converter/objects/ClassKeys.h"

namespace conv {

namespace {
// The stamp and class id go to BeginClassKeys. Only the name of entry 0 is used, as the starting
// Name before the mode is known.
struct ShapeMode {
    const char* stamp;
    const char* clsid;
    const char* name;
};

// The index is the Shape number in the stream, so the order is fixed: Shape 3 gives
// "Zaventa.Circle".
const ShapeMode kRectModes[] = {
    {"Zaventa.Rect", "{D6270218-A8C7-11D6-85D4-00AA006CBFCC}", "方形"},
    {"Zaventa.RoundRect", "{D627021A-A8C7-11D6-85D4-00AA006CBFCC}", "圆角方形"},
    {"Zaventa.Ellipse", "{D627021B-A8C7-11D6-85D4-00AA006CBFCC}", "椭圆"},
    {"Zaventa.Circle", "{D627021C-A8C7-11D6-85D4-00AA006CBFCC}", "圆形"},
};

const ShapeMode kPolyModes[] = {
    {"Zaventa.Polygon", "{D6270217-A8C7-11D6-85D4-00AA006CBFCC}", "多边形"},
    {"Zaventa.Curve", "{D627021D-A8C7-11D6-85D4-00AA006CBFCC}", "曲线"},
};

// The mode's entry; an unknown mode is written as mode 0.
template <size_t N>
const ShapeMode& ModeOf(const ShapeMode (&modes)[N], UINT mode)
{
    // N is the table's own length, so a new entry needs no change here. With four entries 3 is the
    // last valid mode, and 4 falls back to entry 0.
    return mode < N ? modes[mode] : modes[0];
}

void WriteColor(CXMLArchive& ar, const char* key, COLORREF& color)
{
    ar.SerializeElement(key, &color, SerializeColor<CXMLArchive>);
}

void WritePoint(CXMLArchive& ar, const char* key, POINT& pt) { ar.SerializeElement(key, &pt, SerializePoint<CXMLArchive>); }
}  // namespace

// VERSIONABLE_SCHEMA makes MFC accept a stream with another schema number than 259; without it,
// loading such an object throws an archive exception.
IMPLEMENT_SERIAL(CZVDLine, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDLine::CZVDLine() { Name = "直线"; }

void CZVDLine::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ReadPoint(ar, BeginPoint);
    ReadPoint(ar, EndPoint);
    // The stream has the width before the mode, while SaveXML writes them the other way round.
    // This order must stay.
    ar >> LineColor >> LineWidth >> LineMode >> BegineMode >> EndMode;
}

BOOL CZVDLine::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    if (!BeginClassKeys(*this, pNode, ar, "Zaventa.Line", "{D6270216-A8C7-11D6-85D4-00AA006CBFCC}")) return FALSE;
    WritePoint(ar, "BeginPoint", BeginPoint);
    WritePoint(ar, "EndPoint", EndPoint);
    WriteColor(ar, "LineColor", LineColor);
    ar.WriteUInt("LineMode", LineMode);
    ar.WriteUInt("LineWidth", LineWidth);
    ar.WriteUInt("BegineMode", BegineMode);
    ar.WriteUInt("EndMode", EndMode);
    return TRUE;
}

IMPLEMENT_SERIAL(CZVDRect, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDRect::CZVDRect() : LogFont(DefaultShapeFont()) { Name = kRectModes[0].name; }

void CZVDRect::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> FillColor >> LineWidth >> LineMode >> LineColor >> Shape;
    // Read for each shape, rounded or not, because the layout doesn't depend on Shape.
    ReadPoint(ar, Roundness);
    ar >> Text >> TextColor;
    ReadLogFont(ar, LogFont);
    ar >> Transparent;
}

BOOL CZVDRect::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    const ShapeMode& mode = ModeOf(kRectModes, Shape);
    if (!BeginClassKeys(*this, pNode, ar, mode.stamp, mode.clsid)) return FALSE;
    WriteColor(ar, "FillColor", FillColor);
    ar.WriteUInt("LineWidth", LineWidth);
    ar.WriteUInt("LineMode", LineMode);
    WriteColor(ar, "LineColor", LineColor);
    ar.WriteUInt("Shape", Shape);
    ar.WriteInt("Transparent", Transparent);
    ar.WriteString("Text", Text);
    WriteColor(ar, "TextColor", TextColor);
    WritePoint(ar, "Roundness", Roundness);
    ar.SerializeElement("LogFont", &LogFont, SerializeLogFont<CXMLArchive>);
    return TRUE;
}

IMPLEMENT_SERIAL(CZVDPolygon, CZVDObjData, VERSIONABLE_SCHEMA | 259)

CZVDPolygon::CZVDPolygon() : LogFont(DefaultShapeFont()) { Name = kPolyModes[0].name; }

void CZVDPolygon::Serialize(CArchive& ar)
{
    CZVDObjData::Serialize(ar);
    if (ar.IsStoring()) return;
    // Unnamed gets no key in SaveXML, but it must be read: without it LineColor and all later
    // fields would start at the wrong byte.
    ar >> FillColor >> LineWidth >> LineMode >> Unnamed >> LineColor >> Close >> PolyMode >> Transparent;
    ar >> Text >> TextColor;
    ReadLogFont(ar, LogFont);
    // Drops any earlier points, so a second load can't mix two outlines.
    VertexList.clear();
    ReadPointList(ar, VertexList);
}

BOOL CZVDPolygon::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    const ShapeMode& mode = ModeOf(kPolyModes, PolyMode);
    if (!BeginClassKeys(*this, pNode, ar, mode.stamp, mode.clsid)) return FALSE;
    WriteColor(ar, "FillColor", FillColor);
    WriteColor(ar, "LineColor", LineColor);
    ar.WriteUInt("LineMode", LineMode);
    ar.WriteUInt("LineWidth", LineWidth);
    ar.WriteInt("Close", Close);
    ar.WriteUInt("PolyMode", PolyMode);
    ar.WriteInt("Transparent", Transparent);
    ar.WriteString("Text", Text);
    ar.WriteUInt("TranValue", TranValue);
    ar.SerializeElement("LogFont", &LogFont, SerializeLogFont<CXMLArchive>);
    WriteColor(ar, "TextColor", TextColor);
    WriteVertexList(ar, VertexList);
    return TRUE;
}

}  // namespace conv
