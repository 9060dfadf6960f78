// GDI+ affine matrices. Points are row vectors: p' = p * M with
// M = | m11 m12 | m21 m22 | dx dy |. Prepending an operation applies it before the matrix,
// appending applies it after. A positive rotation turns clockwise on the screen (y down).
#pragma once

#include "platform/gdiplus/types.h"

class QTransform;

namespace Gdiplus {

class Matrix {
public:
    Matrix();
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    // The matrix that maps rect onto the parallelogram of three points (top-left, top-right,
    // bottom-left).
    Matrix(const RectF& rect, const PointF* dstplg);
    Matrix(const Rect& rect, const Point* dstplg);

    Matrix* Clone() const { return new Matrix(*this); }

    Status GetElements(REAL* m) const;
    Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    REAL OffsetX() const { return m_[4]; }
    REAL OffsetY() const { return m_[5]; }

    Status Reset();
    Status Multiply(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status Translate(REAL offsetX, REAL offsetY, MatrixOrder order = MatrixOrderPrepend);
    Status Scale(REAL scaleX, REAL scaleY, MatrixOrder order = MatrixOrderPrepend);
    Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
    Status Shear(REAL shearX, REAL shearY, MatrixOrder order = MatrixOrderPrepend);
    Status Invert();

    Status TransformPoints(PointF* pts, INT count = 1) const;
    // Integer points are rounded to the nearest whole number, halves upward (floor(v + 0.5)).
    Status TransformPoints(Point* pts, INT count = 1) const;
    Status TransformVectors(PointF* pts, INT count = 1) const;
    Status TransformVectors(Point* pts, INT count = 1) const;

    BOOL IsInvertible() const;
    BOOL IsIdentity() const;
    BOOL Equals(const Matrix* matrix) const;
    Status GetLastStatus() const
    {
        Status s = last_;
        last_ = Ok;
        return s;
    }

    // The same mapping as a Qt transform (both use row vectors).
    QTransform ToQt() const;
    static Matrix FromQt(const QTransform& t);

private:
    void Combine(const double o[6], MatrixOrder order);
    Status Fail(Status s) const
    {
        last_ = s;
        return s;
    }

    REAL m_[6];
    mutable Status last_ = Ok;
};

}  // namespace Gdiplus
