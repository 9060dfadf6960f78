/*
 * Holds the document data of rectangular and polygonal hot areas and ties each kind to its XML
 * form, its type name and its play model. ZVDRegisterHotspotTypes enters the two Create functions
 * under their type names, and saving puts the same names into the element. CreatePlayModel then
 * makes the run-time object, which works on this data through a pointer. Both kinds take their
 * actions and properties from the common tables; the polygon adds a corner list, which one
 * callback both reads and writes.
 */
#include "objects/general/hotspot/ZVDHotspot.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/hotspot/ZVDPlayMHotSpot.h"

const CLSID CLSID_ZVDRectHotspot = ZVDClassId(0xD6270212);
const CLSID CLSID_ZVDPolyHotspot = ZVDClassId(0xD6270210);

namespace {

// These names serve both as registry keys and as the saved stamp, so changing one cuts off
// documents saved under the old name.
const char kRectTypeName[] = "Zaventa.RectHotspot";
const char kPolyTypeName[] = "Zaventa.PolyHotspot";
const char kObjectName[] = "热区";

// The "VertexList" element both ways: its own text is left alone, its "Vertex" children
// are the corners in order.
void ExchangeVertexList(CXMLArchive& ar, IXMLDOMElement* /*element*/, void* data)
{
    CArray<POINT, POINT&>& vertices = *static_cast<CArray<POINT, POINT&>*>(data);
    if (ar.IsStoring()) {
        // Earlier corners are removed first, because the loop appends: a triangle saved twice into
        // the same element keeps three corners instead of six.
        ar.RemoveElements("Vertex");
        ar.SetAppendMode(TRUE);
        for (INT_PTR i = 0; i < vertices.GetSize(); ++i) ar.SerializeElement("Vertex", &vertices[i], SerializePoint);
        return;
    }
    const int count = ar.SelectElements("Vertex");
    for (int i = 0; i < count; ++i) {
        POINT p = {0, 0};
        // The first corner that cannot be read ends the list, and those before it are kept. If the
        // third of five fails, two remain, and the polygon's play model refuses to start with
        // fewer than three.
        if (!ar.ReadNextElement(&p, SerializePoint)) break;
        vertices.Add(p);
    }
}

// The model receives a bare pointer to the data, so the data must live as long as the model uses
// it. It is set before Init, which reads the picture paths through it. Null when memory runs out.
template <class Model>
CZVDPlayMObject* NewModel(CZVDObjData* data)
{
    Model* model = new (std::nothrow) Model;
    if (model) model->m_pData = data;
    return model;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Rectangular.

CZVDRectHotspot::CZVDRectHotspot() { name = kObjectName; }

CZVDRectHotspot::~CZVDRectHotspot() = default;

CZVDObjData* CZVDRectHotspot::Create() { return new CZVDRectHotspot; }

BOOL CZVDRectHotspot::GetActionTable(ZVDActionRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonActions, rows, count);
}

const ZVDActionRow* CZVDRectHotspot::GetFixedActionTable(int* count)
{
    return FixedTableRows(g_ZVDCommonActions, count);
}

BOOL CZVDRectHotspot::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDRectHotspot::CreatePlayModel() { return NewModel<CZVDPlayMRectHotSpot>(this); }

BOOL CZVDRectHotspot::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!node) return FALSE;
    return CZVDObjData::LoadXML(node);
}

BOOL CZVDRectHotspot::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    // The type is known by its name alone.
    CXMLArchive ar;
    ar.SetStoringNode(node);
    ar.WriteString("Stamp", kRectTypeName, TRUE);
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Polygonal.

CZVDPolyHotspot::CZVDPolyHotspot() { name = kObjectName; }

CZVDPolyHotspot::~CZVDPolyHotspot() = default;

CZVDObjData* CZVDPolyHotspot::Create() { return new CZVDPolyHotspot; }

BOOL CZVDPolyHotspot::GetActionTable(ZVDActionRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonActions, rows, count);
}

const ZVDActionRow* CZVDPolyHotspot::GetFixedActionTable(int* count)
{
    return FixedTableRows(g_ZVDCommonActions, count);
}

BOOL CZVDPolyHotspot::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDPolyHotspot::CreatePlayModel() { return NewModel<CZVDPlayMPolyHotSpot>(this); }

BOOL CZVDPolyHotspot::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    // The callback only adds corners, so loading a square again without this would leave eight. It
    // comes after the common part has loaded, so a failure there leaves the old corners in place.
    VertexList.RemoveAll();
    ar.SerializeElement("VertexList", &VertexList, ExchangeVertexList);
    return TRUE;
}

BOOL CZVDPolyHotspot::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, kPolyTypeName, CLSID_ZVDPolyHotspot);
    // The same callback as in LoadXML; the storing node set above makes it take its writing
    // branch.
    ar.SerializeElement("VertexList", &VertexList, ExchangeVertexList);
    return TRUE;
}

int ZVDRegisterHotspotTypes()
{
    // Both registrations run whatever the first one answers, and their results are added up.
    return ZVDRegisterCreateFunction(kRectTypeName, &CZVDRectHotspot::Create) +
           ZVDRegisterCreateFunction(kPolyTypeName, &CZVDPolyHotspot::Create);
}
