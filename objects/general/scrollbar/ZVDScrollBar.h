// CZVDScrollBar: the data of a vertical scroll bar. Linked by name to a scrollable object
// it drives that object; unlinked it runs on the scroll settings of its own header.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D6270213-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDScrollBar;

class CZVDScrollBar : public CZVDObjData {
public:
    CZVDScrollBar();
    ~CZVDScrollBar() override;

    DWORD GetSupportedEvents() override;
    // Show, Hide, ReverseShow, OffsetX, OffsetY and MoveTo of the common rows.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The kept element is used when none is given; FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    int Style;  // kept for the file only
    int Delta;  // arrow step of an unlinked bar
    int Type;   // kept for the file only
};

// Enters the scroll bar's create function into the type registry; the entries filled.
int ZVDRegisterScrollBarTypes();
