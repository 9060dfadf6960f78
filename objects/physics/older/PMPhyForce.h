// CPMPhyForce: the force: the main arrow and its two components from a common tail, moved with the object.
#pragma once

#include "objects/physics/older/PMPhyFrame.h"

class CDTPhyForce;

class CPMPhyForce : public CPMPhyObj {
public:
    CPMPhyForce();
    ~CPMPhyForce() override;

    CDTPhyForce* GetData() const;

protected:
    int GetLineWidth() const override;
    int DrawPicture(Gdiplus::Graphics& g, const RECT& work) override;
};
