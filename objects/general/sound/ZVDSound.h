// CZVDSound: the data of a sound object, an invisible object that plays one of its
// materials at a time, so many times as Loop says (0: without end).
#pragma once

#include "docmodel/ZVDObjData.h"

// {D6270214-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDSound;

class CZVDSound : public CZVDObjData {
public:
    CZVDSound();
    ~CZVDSound() override;

    DWORD GetSupportedEvents() override;
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    UINT Loop;
};

// Enters "Zaventa.Sound" and "Zaventa.Mp3" into the type registry; the entries filled.
int ZVDRegisterSoundTypes();
