// CPMPhyPhyAirPump: the air cylinder: walls, piston, rod and the half-transparent air,
// laid out from the rectangle's top-left corner.
#pragma once

#include "objects/physics/older/PMPhyFrame.h"

class CDTPhyAirPump;

class CPMPhyPhyAirPump : public CPMPhyObj {
public:
    CPMPhyPhyAirPump();
    ~CPMPhyPhyAirPump() override;

    CDTPhyAirPump* GetData() const;

protected:
    int GetLineWidth() const override;
    int DrawPicture(Gdiplus::Graphics& g, const RECT& work) override;
};
