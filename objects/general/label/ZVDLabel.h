// CZVDLabel: the data of a label, one text on the page in its font and colours, drawn as
// recorded text, as a relief outline or filled with a tiled picture, entering and leaving
// with its own zoom and slide effects.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D627020B-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDLabel;

// Draw modes.
enum : UINT {
    ZVD_LABEL_TEXT = 0,
    ZVD_LABEL_RELIEF = 1,
    ZVD_LABEL_PICTURE_FILL = 2,
};

// Background modes.
enum : int {
    ZVD_LABEL_BACK_TRANSPARENT = 1,
    ZVD_LABEL_BACK_OPAQUE = 2,
};

// Main types of the label's own effects.
enum : UINT {
    ZVD_LABEL_EFFECT_ZOOM = 0,
    ZVD_LABEL_EFFECT_SLIDE = 1,
};

class CZVDLabel : public CZVDObjData {
public:
    CZVDLabel();
    ~CZVDLabel() override;

    // The common rows, then "SetText" and "SetTextColor" / "Text".
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The kept element is used when none is given; FALSE with neither. Every own key is
    // written, defaults included.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    // Text, TextColor and LogFont are the common header's.
    COLORREF TextBkColor;  // background of the opaque background mode
    UINT DrawMode;
    int BackMode;
    UINT Align;   // kept with the object; playing does not read it
    UINT Format;  // DrawText format flags
    COLORREF HighLightColor;  // light edge of the relief
    int EnterEffect;
    int ExitEffect;
    tagEffectParam EnterEffectParam;  // MainType: 0 zoom, 1 slide; Speed: 30 ms steps
    tagEffectParam ExitEffectParam;

private:
    void ExchangeOwnKeys(CXMLArchive& ar);
};

// Enters the label's create function into the type registry; the entries filled.
int ZVDRegisterLabelTypes();
