// CPMPhyEleField: the electric field: two plates and arrowed field lines between them.
#pragma once

#include "objects/physics/older/PMPhyFrame.h"

class CDTPhyEleField;

class CPMPhyEleField : public CPMPhyObj {
public:
    CPMPhyEleField();
    ~CPMPhyEleField() override;

    CDTPhyEleField* GetData() const;

protected:
    bool IsInset() const override { return true; }
    int GetLineWidth() const override;
    int DrawPicture(Gdiplus::Graphics& g, const RECT& work) override;
};
