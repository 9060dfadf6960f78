// CZVDImage: the data of a picture object, one still picture taken from the object's
// first material, drawn stretched or at its natural size with an optional key colour,
// entering and leaving through transitions.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D627020A-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDImage;

class CZVDImage : public CZVDObjData {
public:
    CZVDImage();
    ~CZVDImage() override;

    // Heap copies of the common rows; the type has none of its own.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The kept element is used when none is given; FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    DWORD KeyColor;    // pixel value, blue in the low byte; 0xFFFFFFFF: the top-left pixel
    BOOL Transparent;  // key-colour transparency on
    POINT CutPoint;    // kept with the object; the player does not act on it
    UINT SizeStyle;    // 0 natural size, else stretched to Location
    BOOL EnterEffect;
    BOOL ExitEffect;
    tagEffectParam EnterEffectParam;
    tagEffectParam ExitEffectParam;
};

// Enters the picture object's create function into the type registry; the entries filled.
int ZVDRegisterImageTypes();
