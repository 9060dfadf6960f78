// CZVDPlayMAngle and CZVDPlayMAngleAngle: the play models of the triangle and the angle.
// Both draw from their three vertices moved with the object (never turned or stretched),
// with numbers in Arial at the vertices or the sides' mid-points.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

class CZVDAngle;
class CZVDAngleAngle;
struct tagMathVertices;

// The interior angle at v between the rays to x and to y, in whole degrees (0 to 180): an
// acute angle's fraction is dropped, an obtuse one is rounded up.
double MathInteriorAngle(POINT x, POINT v, POINT y);
// The angle on the screen counter-clockwise from the ray p2-p3 to the ray p2-p1, in whole
// degrees (0 to 359); 0 when p3 is p2.
double MathTurningAngle(POINT p1, POINT p2, POINT p3);

class CZVDPlayMThreeVertices : public CZVDPlayMMathObj {
public:
    // 0 when hidden, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;
    // The three vertices moved with the object.
    void GetVertices(POINT out[3]) const;
    // A number drawn in black Arial of the size in pixels, its top-left at the point.
    static void DrawNumber(Gdiplus::Graphics& g, const CString& text, POINT at, UINT size);

protected:
    virtual const tagMathVertices* GetVertexKeys() const = 0;
    virtual void DrawFigure(Gdiplus::Graphics& g, const POINT p[3]) = 0;
};

class CZVDPlayMAngle : public CZVDPlayMThreeVertices {
public:
    CZVDPlayMAngle();
    ~CZVDPlayMAngle() override;

    CZVDAngle* GetAngleData() const;
    // The values shown at the three vertices for the "AngleMode"; false for a mode that
    // shows none.
    static bool DegreeValues(UINT angleMode, const POINT p[3], double out[3]);

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;
    const tagMathVertices* GetVertexKeys() const override;
    // The sides, then the fill over their inner half, then the numbers.
    void DrawFigure(Gdiplus::Graphics& g, const POINT p[3]) override;
};

class CZVDPlayMAngleAngle : public CZVDPlayMThreeVertices {
public:
    CZVDPlayMAngleAngle();
    ~CZVDPlayMAngleAngle() override;

    CZVDAngleAngle* GetAngleAngleData() const;

protected:
    const tagMathVertices* GetVertexKeys() const override;
    // The arms; with "HaveDegree" the size at the vertex and a red arc of radius at most
    // 20 running clockwise from the first arm to the second.
    void DrawFigure(Gdiplus::Graphics& g, const POINT p[3]) override;
};
