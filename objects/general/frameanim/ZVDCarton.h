// CZVDCarton: the data of a frame animation, which shows the pictures of its material list
// one after another, each for a fixed delay, forward or backward, looping or not.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D6270205-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDCarton;

class CZVDCarton : public CZVDObjData {
public:
    CZVDCarton();
    ~CZVDCarton() override;

    // Heap copies of the common rows followed by the animation's own.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The kept element is used when none is given; FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    UINT Speed;      // ms each frame stays
    UINT LoopCount;  // passes before the animation stops; 0 endless (the model's Init makes it 2147483647)
    UINT SizeType;   // 0 natural size, else stretched to Location
    BOOL Transparent;  // the key is each frame's top-left pixel
    BOOL AutoRun;      // play from the first frame at once; else show DefaultMtNum
    BOOL Clipped;      // kept with the object; the player does not act on it
};

// Enters the frame animation's create function into the type registry; the entries filled.
int ZVDRegisterFrameAnimTypes();
