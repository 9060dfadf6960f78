// CZVDFlash: the data of a Flash object, a Flash movie (the object's first material)
// played inside the page, run so many times as Loop says (0: without end).
#pragma once

#include "docmodel/ZVDObjData.h"

// {D6270207-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDFlash;

class CZVDFlash : public CZVDObjData {
public:
    CZVDFlash();
    ~CZVDFlash() override;

    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    UINT Loop;         // runs of the movie; 0 endless
    UINT SizeStyle;    // kept with the object, not used while playing
    BOOL Transparent;  // the control draws in "Transparent" window mode
};

// Enters "Zaventa.Flash" into the type registry; the entries filled.
int ZVDRegisterFlashTypes();
