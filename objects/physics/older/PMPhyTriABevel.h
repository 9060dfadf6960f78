// CPMPhyTriABevel: the triangle slope: a filled right triangle and its angle.
#pragma once

#include "objects/physics/older/PMPhyFrame.h"

class CDTPhyTriABevel;

class CPMPhyTriABevel : public CPMPhyObj {
public:
    CPMPhyTriABevel();
    ~CPMPhyTriABevel() override;

    CDTPhyTriABevel* GetData() const;

protected:
    int GetLineWidth() const override;
    int DrawPicture(Gdiplus::Graphics& g, const RECT& work) override;
};
