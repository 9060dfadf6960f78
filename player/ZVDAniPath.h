// CZVDAniPath: the data of a path object, an invisible polyline or chain of cubic Beziers
// that other objects follow. Its play model only hands out points.
#pragma once

#include "docmodel/ZVDObjData.h"
#include "platform/mfc/CArray.h"

// {D627021F-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDAniPath;

class CZVDAniPath : public CZVDObjData {
public:
    CZVDAniPath();
    ~CZVDAniPath() override;

    // The kept element is used when none is given; FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    // Vertices V0..V(n-1) in work coordinates.
    CArray<POINT, POINT&> VertexList;
    // Two per curve segment: C(2i-2), C(2i-1) for the segment V(i-1) -> V(i).
    CArray<POINT, POINT&> ControlPoints;
    UINT PathMode;  // kept with the object; the player does not act on it
};

// Enters the path object's create function into the type registry; the entries filled.
int ZVDRegisterPathTypes();
