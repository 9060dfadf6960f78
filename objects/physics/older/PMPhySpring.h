// CPMPhySpring: the spring: a coil of arcs between two stems with hooks.
#pragma once

#include "objects/physics/older/PMPhyFrame.h"

class CDTPhySpring;

class CPMPhySpring : public CPMPhyObj {
public:
    CPMPhySpring();
    ~CPMPhySpring() override;

    CDTPhySpring* GetData() const;

protected:
    bool IsInset() const override { return true; }
    int GetLineWidth() const override;
    int DrawPicture(Gdiplus::Graphics& g, const RECT& work) override;
};
