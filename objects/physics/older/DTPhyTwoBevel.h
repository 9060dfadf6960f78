// CDTPhyTwoBevel: the data of two slopes meeting at a vertex, hatched, with the angle
// between them printed; the points are page coordinates at the saved Location.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"

class CDTPhyTwoBevel : public CZVDPhysicsObj {
public:
    CDTPhyTwoBevel();
    ~CDTPhyTwoBevel() override;

    CZVDPlayMObject* CreatePlayModel() override;

    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CDTPhyTwoBevel; }

    int LineWidth;
    POINT BeginPoint;
    POINT InterPoint;  // the vertex where the slopes meet
    POINT EndPoint;
    DWORD LineColor;   // slopes and hatching
    DWORD LabelColor;  // the angle label; never saved, so always red

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
