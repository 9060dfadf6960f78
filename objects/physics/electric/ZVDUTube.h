// The U-shaped apparatus: the U-shaped magnet, its arms coloured by pole, and the pressure
// gauge, a U-tube with liquid standing at two stored levels. Both are sized by their
// dimension keys and drawn straight into page pixels.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/frame/ZVDPlayMApparatus.h"

namespace Gdiplus {
class GraphicsPath;
class Region;
}  // namespace Gdiplus

class CZVDUMagBar : public CZVDPhysicsObj {
public:
    CZVDUMagBar();
    ~CZVDUMagBar() override;
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDUMagBar; }

    int LineWidth;     // outline pen
    int BottleHeight;  // length of the arms, design units
    int BottleWidth;   // outer width of the U
    int InsideWidth;   // gap between the arms

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDPressure : public CZVDPhysicsObj {
public:
    CZVDPressure();
    ~CZVDPressure() override;
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDPressure; }

    DWORD LineColor;     // tube outline, COLORREF
    DWORD ReagentColor;  // liquid, COLORREF
    int LineWidth;
    int ReagentTrans;    // liquid alpha, lowest byte
    int ReagentHeightL;  // liquid levels in the arms
    int ReagentHeightR;
    int BottleHeight;
    int BottleWidth;
    int InsideWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

// The tube's dimensions in design units.
struct tagUTubeSize {
    int width, height, inside;
};

class CZVDPlayMUTube : public CZVDPlayMApparatus {
public:
    ~CZVDPlayMUTube() override;
    // The base Init, then the geometry and the current rectangle's size from Location
    // scaled; waiting to enter.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // The base's: the current rectangle turned and boxed.
    RECT* GetBoundingRect(RECT* out) override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // p0 to p7: the inner and outer tops and bottoms of the arms, design units.
    POINT m_pt[8] = {};

protected:
    CZVDPlayMUTube();
    virtual tagUTubeSize GetSize() const = 0;
    virtual int GetLineWidth() const = 0;
    virtual DWORD GetLineArgb() const = 0;
    // Whether Init takes the angle from Rotate.
    virtual bool TurnsOnInit() const = 0;
    // The arms' fills, drawn in page pixels before the outline, and anything after it.
    virtual void FillArms(Gdiplus::Graphics& g, const Gdiplus::Region& left, const Gdiplus::Region& right) = 0;
    virtual void DrawOver(Gdiplus::Graphics& g, const Gdiplus::Matrix& world);
    void DrawPicture(Gdiplus::Graphics& g) override;

private:
    void ComputeGeometry();
};

class CZVDPlayMUMagBar : public CZVDPlayMUTube {
protected:
    tagUTubeSize GetSize() const override;
    int GetLineWidth() const override;
    DWORD GetLineArgb() const override { return 0xFF000000u; }
    bool TurnsOnInit() const override { return false; }
    void FillArms(Gdiplus::Graphics& g, const Gdiplus::Region& left, const Gdiplus::Region& right) override;
    void DrawOver(Gdiplus::Graphics& g, const Gdiplus::Matrix& world) override;
};

class CZVDPlayMPressure : public CZVDPlayMUTube {
protected:
    tagUTubeSize GetSize() const override;
    int GetLineWidth() const override;
    DWORD GetLineArgb() const override;
    bool TurnsOnInit() const override { return true; }
    void FillArms(Gdiplus::Graphics& g, const Gdiplus::Region& left, const Gdiplus::Region& right) override;
};
