// CPMPhyBlocks: the pulley stack: pulleys top to bottom on a bar, with hooks.
#pragma once

#include "objects/physics/older/PMPhyFrame.h"

class CDTPhyBlocks;

class CPMPhyBlocks : public CPMPhyObj {
public:
    CPMPhyBlocks();
    ~CPMPhyBlocks() override;

    CDTPhyBlocks* GetData() const;

protected:
    int GetLineWidth() const override;
    int DrawPicture(Gdiplus::Graphics& g, const RECT& work) override;
};
