// CZVDEdit: the data of an edit box, a plain text in one font that the user may type into
// at run time when the work allows it.
#pragma once

#include "docmodel/ZVDObjData.h"
#include "platform/win/charformat.h"

// {D6270219-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDEdit;

class CZVDEdit : public CZVDObjData {
public:
    // Text and name "编辑框", 12-point "宋体" in black on white, transparent, read-only,
    // several lines.
    CZVDEdit();
    ~CZVDEdit() override;

    // Heap copies of the common rows followed by the edit box's own.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The kept element is used when none is given; FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    // The format every new edit box starts with.
    static CHARFORMAT2 DefaultCharFormat();

    CHARFORMAT2 CharFormat;
    UINT Style;            // kept for the file; playing does not read it
    int Transparent;       // 0: the box is filled with CharFormat's back colour
    int RuntimeEditable;   // 1: takes the keyboard when clicked and cannot be dragged
    int IsSingleLine;      // 1: one line scrolling sideways; 0: word-wrapped lines

private:
    void ExchangeOwnKeys(CXMLArchive& ar);
};

// Enters the edit box's create function into the type registry; the entries filled.
int ZVDRegisterEditTypes();
