// CZVDDrawPanel: the data of a drawing board, a rectangle of the page on which scripts
// draw vector shapes and the user may draw strokes with the mouse.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D6270206-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDDrawPanel;

class CZVDDrawPanel : public CZVDObjData {
public:
    CZVDDrawPanel();
    ~CZVDDrawPanel() override;

    // The 18 common actions and the board's own; the 7 common properties.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The kept element is used when none is given; FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    BOOL MouseDraw;    // the user may draw strokes with the mouse
    BOOL Transparent;  // no background fill
    DWORD BkColor;     // COLORREF; its alpha byte is not used
};

// Enters the drawing board's create function into the type registry; the entries filled.
int ZVDRegisterDrawBoardTypes();
