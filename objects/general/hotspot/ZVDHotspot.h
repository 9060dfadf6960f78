// CZVDRectHotspot and CZVDPolyHotspot: the data of hot areas, clickable parts of a page,
// rectangular or polygonal. Their first three materials are the pictures shown in the
// normal, hovered and pressed states; without them a hot area is invisible.
#pragma once

#include "docmodel/ZVDObjData.h"
#include "platform/mfc/CArray.h"

// {D6270212-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDRectHotspot;
// {D6270210-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDPolyHotspot;

// Material entries of a hot area's pictures.
enum {
    ZVD_HOTSPOT_MT_NORMAL = 0,
    ZVD_HOTSPOT_MT_HOVER = 1,
    ZVD_HOTSPOT_MT_PRESSED = 2,
};

class CZVDRectHotspot : public CZVDObjData {
public:
    CZVDRectHotspot();
    ~CZVDRectHotspot() override;

    // Heap copies of the common rows; the type has none of its own.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The common header and "Stamp" (no "CLSID"); the kept element is used when none is
    // given, FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();
};

class CZVDPolyHotspot : public CZVDObjData {
public:
    CZVDPolyHotspot();
    ~CZVDPolyHotspot() override;

    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The common header, then "VertexList" with one "Vertex" point per corner.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    // The corners in work coordinates, for the object at its Location.
    CArray<POINT, POINT&> VertexList;
};

// Enters the create functions of both hot-area types into the type registry; the
// entries filled.
int ZVDRegisterHotspotTypes();
