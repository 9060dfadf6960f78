// CZVDOleObj: the data of an OLE object, an embedded or linked document shown as a still
// picture. Its first material holds the serialized client item.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D627020F-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDOleObj;

class CZVDOleObj : public CZVDObjData {
public:
    CZVDOleObj();
    ~CZVDOleObj() override;

    // The common rows and the common properties.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The common header, then "Size"; the kept element is used when none is given.
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    CString m_strUnused;  // kept with the object; playing does not read it
    SIZE Size;            // the item's extent, HIMETRIC
};

// Enters the OLE object's create function into the type registry; the entries filled.
int ZVDRegisterOleTypes();
