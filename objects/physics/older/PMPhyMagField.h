// CPMPhyMagField: the magnetic field: a boundary and a grid of circles (out of the page) or crosses (into it).
#pragma once

#include "objects/physics/older/PMPhyFrame.h"

class CDTPhyMagField;

class CPMPhyMagField : public CPMPhyObj {
public:
    CPMPhyMagField();
    ~CPMPhyMagField() override;

    CDTPhyMagField* GetData() const;

protected:
    bool IsInset() const override { return true; }
    int GetLineWidth() const override;
    int DrawPicture(Gdiplus::Graphics& g, const RECT& work) override;
};
