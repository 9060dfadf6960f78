// CZVDAnimate: the data of an animated picture, which plays the GIF, MNG or FLI/FLC file
// of its first material stretched to its rectangle. Three type names share it.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D6270221-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDAnimate;

class CZVDAnimate : public CZVDObjData {
public:
    CZVDAnimate();
    ~CZVDAnimate() override;

    // Heap copies of the common rows (and, for actions, the animation's own).
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // Keys equal to their defaults are removed rather than written.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    UINT Loop;         // kept with the object; playing does not use it
    UINT SizeStyle;    // kept with the object; frames are always stretched
    BOOL Transparent;  // the key is each frame's top-left pixel
};

// Enters the animated picture's create function under its three type names; 1 when all
// were entered.
int ZVDRegisterAnimPicTypes();
