// CZVDQTMovie: the data of a QuickTime movie object, which plays its first material (a
// local QuickTime file) on the page, starting again after its end as Loop allows.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D6270220-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDQTMovie;

class CZVDQTMovie : public CZVDObjData {
public:
    CZVDQTMovie();
    ~CZVDQTMovie() override;

    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    UINT Loop;       // restarts after the end; 0 endless
    UINT SizeStyle;  // 0 natural size cut to the object, else stretched onto it
};

// Enters "Zaventa.QTMovie" into the type registry; the entries filled.
int ZVDRegisterQTMovieTypes();
