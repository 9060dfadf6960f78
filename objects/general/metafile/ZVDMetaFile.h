// CZVDMetaFile: the data of a metafile object, a WMF or EMF picture taken from the
// object's first material, drawn stretched to the object's rectangle and turned by its
// Rotate angle.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D627020C-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDMetaFile;

class CZVDMetaFile : public CZVDObjData {
public:
    CZVDMetaFile();
    ~CZVDMetaFile() override;

    // Heap copies: the common rows and "Rotate"; the common properties.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The common header only (with the type stamp when saving); the kept element is used
    // when none is given, FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();
};

// Enters the metafile object's create function into the type registry and lets the
// module's picture decoder play metafiles; the entries filled.
int ZVDRegisterMetafileTypes();
