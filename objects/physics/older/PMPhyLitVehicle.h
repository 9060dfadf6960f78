// CPMPhyLitVehicle: the trolley: a body with two wheels below it.
#pragma once

#include "objects/physics/older/PMPhyFrame.h"

class CDTPhyLitVehcile;

class CPMPhyLitVehicle : public CPMPhyObj {
public:
    CPMPhyLitVehicle();
    ~CPMPhyLitVehicle() override;

    CDTPhyLitVehcile* GetData() const;

protected:
    bool IsInset() const override { return true; }
    int GetLineWidth() const override;
    int DrawPicture(Gdiplus::Graphics& g, const RECT& work) override;
};
