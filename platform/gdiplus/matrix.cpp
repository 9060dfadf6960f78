/*
 * Composes, inverts and applies affine maps held as six REAL numbers. The operations build an
 * operand in double, and Combine multiplies it in on the side the order names and narrows the
 * result back to REAL. A method that reports InvalidParameter leaves the coefficients as they were
 * and also stores the status, which later successes do not clear. The point methods add the offset
 * and the vector methods leave it out; the integer versions of both share one rounding helper.
 */
#include "platform/gdiplus/matrix.h"

#include <cmath>

#include <QTransform>

namespace Gdiplus {

namespace {

const double kMatrixPi = 3.14159265358979323846;

// c = a * b for row-vector affine matrices held as m11 m12 m21 m22 dx dy.
void Product(const double a[6], const double b[6], double c[6])
{
    // All six results are computed before c is written, so c may be the same array as a or b.
    // Order matters: scaling by 2 and then moving by 10 gives dx = 0 * 1 + 0 * 0 + 10 = 10, the
    // other way round 10 * 2 + 0 * 0 + 0 = 20.
    const double r0 = a[0] * b[0] + a[1] * b[2];
    const double r1 = a[0] * b[1] + a[1] * b[3];
    const double r2 = a[2] * b[0] + a[3] * b[2];
    const double r3 = a[2] * b[1] + a[3] * b[3];
    const double r4 = a[4] * b[0] + a[5] * b[2] + b[4];
    const double r5 = a[4] * b[1] + a[5] * b[3] + b[5];
    c[0] = r0;
    c[1] = r1;
    c[2] = r2;
    c[3] = r3;
    c[4] = r4;
    c[5] = r5;
}

// Ties go towards positive infinity: 2.5 gives 3 and -2.5 gives -2. Casting NaN or an out-of-range
// double to an integer is undefined, so NaN becomes 0 and the rest stops at the limits.
INT RoundHalfUp(double v)
{
    const double r = std::floor(v + 0.5);
    if (std::isnan(r)) return 0;
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<INT>(r);
}

}  // namespace

Matrix::Matrix() : m_{1, 0, 0, 1, 0, 0} {}

Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : m_{m11, m12, m21, m22, dx, dy} {}

Matrix::Matrix(const RectF& rect, const PointF* dstplg) : m_{1, 0, 0, 1, 0, 0}
{
    // A zero side would divide by zero below. The matrix then stays the identity and only the
    // status tells of the failure.
    if (!dstplg || rect.Width == 0 || rect.Height == 0) {
        last_ = InvalidParameter;
        return;
    }
    // Unit square to the parallelogram, after the rectangle to the unit square.
    const double sx = (dstplg[1].X - dstplg[0].X) / rect.Width, sy = (dstplg[1].Y - dstplg[0].Y) / rect.Width;
    const double tx = (dstplg[2].X - dstplg[0].X) / rect.Height, ty = (dstplg[2].Y - dstplg[0].Y) / rect.Height;
    m_[0] = static_cast<REAL>(sx);
    m_[1] = static_cast<REAL>(sy);
    m_[2] = static_cast<REAL>(tx);
    m_[3] = static_cast<REAL>(ty);
    // The offset is what brings the rectangle's own corner onto dstplg[0]. For the rectangle (10,
    // 20, 100, 50) and the points (0,0), (200,0), (0,50), sx is 2 and ty is 1, so the offset is
    // (-20, -20) and (10, 20) lands on (0, 0).
    m_[4] = static_cast<REAL>(dstplg[0].X - rect.X * sx - rect.Y * tx);
    m_[5] = static_cast<REAL>(dstplg[0].Y - rect.X * sy - rect.Y * ty);
}

Matrix::Matrix(const Rect& rect, const Point* dstplg) : m_{1, 0, 0, 1, 0, 0}
{
    if (!dstplg) {
        last_ = InvalidParameter;
        return;
    }
    // Exactly three points are read. The assignment below copies the status too, so a rectangle
    // with a zero side is reported here as well.
    const PointF f[3] = {PointF(dstplg[0]), PointF(dstplg[1]), PointF(dstplg[2])};
    *this = Matrix(RectF(rect), f);
}

Status Matrix::GetElements(REAL* m) const
{
    if (!m) return Fail(InvalidParameter);
    for (int i = 0; i < 6; ++i) m[i] = m_[i];
    return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
{
    m_[0] = m11;
    m_[1] = m12;
    m_[2] = m21;
    m_[3] = m22;
    m_[4] = dx;
    m_[5] = dy;
    return Ok;
}

Status Matrix::Reset() { return SetElements(1, 0, 0, 1, 0, 0); }

// Any order other than MatrixOrderAppend counts as prepend.
void Matrix::Combine(const double o[6], MatrixOrder order)
{
    const double m[6] = {m_[0], m_[1], m_[2], m_[3], m_[4], m_[5]};
    double r[6];
    if (order == MatrixOrderAppend)
        Product(m, o, r);
    else
        Product(o, m, r);
    for (int i = 0; i < 6; ++i) m_[i] = static_cast<REAL>(r[i]);
}

Status Matrix::Multiply(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix) return Fail(InvalidParameter);
    // Copied first, so a matrix can be multiplied by itself.
    const double o[6] = {matrix->m_[0], matrix->m_[1], matrix->m_[2], matrix->m_[3], matrix->m_[4], matrix->m_[5]};
    Combine(o, order);
    return Ok;
}

Status Matrix::Translate(REAL offsetX, REAL offsetY, MatrixOrder order)
{
    const double o[6] = {1, 0, 0, 1, offsetX, offsetY};
    Combine(o, order);
    return Ok;
}

Status Matrix::Scale(REAL scaleX, REAL scaleY, MatrixOrder order)
{
    const double o[6] = {scaleX, 0, 0, scaleY, 0, 0};
    Combine(o, order);
    return Ok;
}

Status Matrix::Rotate(REAL angle, MatrixOrder order)
{
    const double a = static_cast<double>(angle) * kMatrixPi / 180.0;
    double c = std::cos(a), s = std::sin(a);
    // Quarter turns are exact: a cosine of 1e-16 instead of 0 would tip edges that lie on
    // pixel centres to one side or the other along their length.
    const double quarters = static_cast<double>(angle) / 90.0;
    // Infinity equals its own floor, so it must be kept out before the cast to int.
    if (std::isfinite(quarters) && quarters == std::floor(quarters)) {
        static const double kCos[4] = {1, 0, -1, 0};
        // Adding 4 lifts negative remainders: -90 degrees gives -1 + 4 = 3, so c = kCos[3] = 0 and
        // s = kCos[2] = -1.
        const int q = static_cast<int>(std::fmod(quarters, 4.0) + 4) % 4;
        c = kCos[q];
        s = kCos[(q + 3) % 4];
    }
    const double o[6] = {c, s, -s, c, 0, 0};
    Combine(o, order);
    return Ok;
}

Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order)
{
    // Around the centre: move it to the origin, turn, move it back.
    Matrix r;
    // Each step is appended so that they act in the order written; the caller's order applies only
    // to the finished rotation.
    r.Translate(-center.X, -center.Y, MatrixOrderAppend);
    r.Rotate(angle, MatrixOrderAppend);
    r.Translate(center.X, center.Y, MatrixOrderAppend);
    return Multiply(&r, order);
}

Status Matrix::Shear(REAL shearX, REAL shearY, MatrixOrder order)
{
    // This gives x' = x + shearX * y and y' = shearY * x + y, so two factors whose product is 1
    // make the matrix singular.
    const double o[6] = {1, shearY, shearX, 1, 0, 0};
    Combine(o, order);
    return Ok;
}

Status Matrix::Invert()
{
    const double det = static_cast<double>(m_[0]) * m_[3] - static_cast<double>(m_[1]) * m_[2];
    // Only an exact zero or a non-finite determinant is refused; a nearly singular matrix is still
    // inverted.
    if (det == 0 || !std::isfinite(det)) return Fail(InvalidParameter);
    const double i0 = m_[3] / det, i1 = -m_[1] / det, i2 = -m_[2] / det, i3 = m_[0] / det;
    // The old offset goes through the inverted linear part and is negated: a scale of 2 with dx 10
    // inverts to a scale of 0.5 with dx -5.
    const double i4 = -(m_[4] * i0 + m_[5] * i2), i5 = -(m_[4] * i1 + m_[5] * i3);
    SetElements(static_cast<REAL>(i0), static_cast<REAL>(i1), static_cast<REAL>(i2), static_cast<REAL>(i3),
                static_cast<REAL>(i4), static_cast<REAL>(i5));
    return Ok;
}

Status Matrix::TransformPoints(PointF* pts, INT count) const
{
    if (!pts || count <= 0) return Fail(InvalidParameter);
    for (INT i = 0; i < count; ++i) {
        // Both coordinates are read before X is overwritten, because the new Y needs the old X.
        const double x = pts[i].X, y = pts[i].Y;
        pts[i].X = static_cast<REAL>(x * m_[0] + y * m_[2] + m_[4]);
        pts[i].Y = static_cast<REAL>(x * m_[1] + y * m_[3] + m_[5]);
    }
    return Ok;
}

Status Matrix::TransformPoints(Point* pts, INT count) const
{
    if (!pts || count <= 0) return Fail(InvalidParameter);
    for (INT i = 0; i < count; ++i) {
        const double x = pts[i].X, y = pts[i].Y;
        // The offset is added before rounding, so fractions of the point and of the offset are
        // rounded once, together.
        pts[i].X = (RoundHalfUp(x * m_[0] + y * m_[2] + m_[4]));
        pts[i].Y = (RoundHalfUp(x * m_[1] + y * m_[3] + m_[5]));
    }
    return Ok;
}

Status Matrix::TransformVectors(PointF* pts, INT count) const
{
    if (!pts || count <= 0) return Fail(InvalidParameter);
    for (INT i = 0; i < count; ++i) {
        const double x = pts[i].X, y = pts[i].Y;
        pts[i].X = static_cast<REAL>(x * m_[0] + y * m_[2]);
        pts[i].Y = static_cast<REAL>(x * m_[1] + y * m_[3]);
    }
    return Ok;
}

Status Matrix::TransformVectors(Point* pts, INT count) const
{
    if (!pts || count <= 0) return Fail(InvalidParameter);
    for (INT i = 0; i < count; ++i) {
        const double x = pts[i].X, y = pts[i].Y;
        pts[i].X = (RoundHalfUp(x * m_[0] + y * m_[2]));
        pts[i].Y = (RoundHalfUp(x * m_[1] + y * m_[3]));
    }
    return Ok;
}

BOOL Matrix::IsInvertible() const
{
    // The same test as in Invert, so TRUE here means Invert will not refuse the matrix.
    const double det = static_cast<double>(m_[0]) * m_[3] - static_cast<double>(m_[1]) * m_[2];
    return det != 0 && std::isfinite(det) ? TRUE : FALSE;
}

BOOL Matrix::IsIdentity() const
{
    // Exact comparison: a product that should cancel out but is off by rounding is not the
    // identity.
    return m_[0] == 1 && m_[1] == 0 && m_[2] == 0 && m_[3] == 1 && m_[4] == 0 && m_[5] == 0 ? TRUE : FALSE;
}

BOOL Matrix::Equals(const Matrix* matrix) const
{
    if (!matrix) return FALSE;
    // A NaN coefficient makes a matrix unequal even to itself.
    for (int i = 0; i < 6; ++i)
        if (m_[i] != matrix->m_[i]) return FALSE;
    return TRUE;
}

QTransform Matrix::ToQt() const { return QTransform(m_[0], m_[1], m_[2], m_[3], m_[4], m_[5]); }

Matrix Matrix::FromQt(const QTransform& t)
{
    // Only the affine part is taken over; the projective terms of a Qt transform are dropped.
    return Matrix(static_cast<REAL>(t.m11()), static_cast<REAL>(t.m12()), static_cast<REAL>(t.m21()),
                  static_cast<REAL>(t.m22()), static_cast<REAL>(t.dx()), static_cast<REAL>(t.dy()));
}

}  // namespace Gdiplus
