// CPMPhyTwoBevel: the two-slope profile: two hatched slopes and the angle between them, moved with the object.
#pragma once

#include "objects/physics/older/PMPhyFrame.h"

class CDTPhyTwoBevel;

class CPMPhyTwoBevel : public CPMPhyObj {
public:
    CPMPhyTwoBevel();
    ~CPMPhyTwoBevel() override;

    CDTPhyTwoBevel* GetData() const;

protected:
    int GetLineWidth() const override;
    int DrawPicture(Gdiplus::Graphics& g, const RECT& work) override;
};
