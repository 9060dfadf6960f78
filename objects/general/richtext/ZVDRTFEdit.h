// CZVDRTFEdit: the data of a rich-text box, which shows one of its text materials (rich
// or plain text) and scrolls it by itself, by a linked scroll bar or by keys.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D6270211-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDRTFEdit;

class CZVDRTFEdit : public CZVDObjData {
public:
    // Named "文本": transparent, read-only, word-wrapped, not scrolling.
    CZVDRTFEdit();
    ~CZVDRTFEdit() override;

    // Heap copies of the common rows followed by the box's own.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The common header, the type stamp and every own key; the kept element is used when
    // none is given, FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    COLORREF BackColor;   // fill when not transparent
    UINT Style;           // kept for the file; playing does not read it
    int Transparent;      // 1: nothing painted behind the text
    int RuntimeEditable;  // 1: a click inside the text takes the keyboard
    int AutoHeight;       // kept for the file; playing does not read it
    int WordWrap;         // not in the file
    int Scroll;           // 1: the text scrolls by itself
    int ScrollAtEnter;    // 1: that scrolling starts when the box enters
    int LoopScroll;       // 1: each pass starts again from the top
    ULONG ScrollTime;     // milliseconds of one pass

private:
    void ExchangeOwnKeys(CXMLArchive& ar);
};

// Enters the rich-text box's create function into the type registry; the entries filled.
int ZVDRegisterRichTextTypes();
