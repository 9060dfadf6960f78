// CZVD3DText: the data of a 3D text, its text drawn as extruded, lit glyphs with OpenGL,
// optionally textured with its first material, animated by steps added each frame in a
// cycle of 80 frames.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D6270200-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVD3DText;

class CZVD3DText : public CZVDObjData {
public:
    CZVD3DText();
    ~CZVD3DText() override;

    // The common rows, then "SetText" / "Text".
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The kept element is used when none is given; FALSE with neither. Every own key is
    // written, defaults included.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    // Text and LogFont are the common header's. Vectors are X, Y, Z (, W); colours red,
    // green, blue, alpha from 0 to 1; angles in degrees. Delta* are added each frame.
    UINT TextMode;  // non-zero: filled glyphs; 0: outlines
    float Extent;   // extrusion depth
    float InitPosition[4];
    float DeltaPosition[4];
    float InitScale[3];
    float DeltaScale[3];
    float InitRotation[3];
    float DeltaRotation[3];
    BOOL Transparent;  // black pixels of the rendering are not copied
    float BGColor[4];  // clear colour when not transparent
    int AniTexture;    // kept with the object; playing does not read it
    float InitMatEmission[4];
    float DeltaMatEmission[4];
    float MatShininess;
    float Light0InitColor[4];
    float Light0DeltaColor[4];      // not in the file
    float Light0InitPosition[4];    // not in the file
    float Light0DeltaPosition[4];
    BOOL EnableLight1;
    float Light1InitColor[4];
    float Light1DeltaColor[4];
    float Light1Cutoff;             // not in the file
    float Light1InitPosition[4];    // not in the file
    float Light1DeltaPosition[4];   // not in the file
    float Light1InitDirection[4];
    float Light1DeltaDirection[4];
    float Ambient[4];  // of light 0 and of the light model

private:
    void ExchangeOwnKeys(CXMLArchive& ar);
};

// Enters the 3D text's create function into the type registry; the entries filled.
int ZVDRegister3DTextTypes();
