// CZVDButton: the data of a push button, a rectangle drawn like a system button with an
// optional face picture (the first material) and a centred one-line caption.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D6270202-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDButton;

class CZVDButton : public CZVDObjData {
public:
    // Caption and name "按钮", black text in the button's own font.
    CZVDButton();
    ~CZVDButton() override;

    // Heap copies of the common rows followed by the button's own.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The kept element is used when none is given; FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    // The font every new button starts with.
    static LOGFONT DefaultButtonFont();
};

// Enters the push button's create function into the type registry; the entries filled.
int ZVDRegisterButtonTypes();
