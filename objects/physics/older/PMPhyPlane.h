// CPMPhyPlane: the ground plane: a filled block over a strip of hatching.
#pragma once

#include "objects/physics/older/PMPhyFrame.h"

class CDTPhyPlane;

class CPMPhyPlane : public CPMPhyObj {
public:
    CPMPhyPlane();
    ~CPMPhyPlane() override;

    CDTPhyPlane* GetData() const;

protected:
    bool IsInset() const override { return true; }
    int GetLineWidth() const override;
    int DrawPicture(Gdiplus::Graphics& g, const RECT& work) override;
};
