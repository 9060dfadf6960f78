// The device-context state a metafile's records act on while it plays (objects, colours,
// modes, mapping, clip, path, saved states) and the drawing they ask for, done with Qt in
// the picture's own coordinates mapped onto the destination. Shared by the WMF and EMF
// record players.
#pragma once

#include <cstdint>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTransform>

#include "platform/gdi/font.h"
#include "platform/metafile/metafile.h"
#include "platform/picture/plreader.h"

namespace metafile {
namespace detail {

// Parameters of one record; reading past them raises the picture kit's end-of-data error,
// which passes the record over.
class Params : public PLReader {
public:
    using PLReader::PLReader;
    int16_t S16() { return static_cast<int16_t>(U16LE()); }
    int32_t S32() { return static_cast<int32_t>(U32LE()); }
    float F32();
    // A font record's numbers and flags, up to the face name (32-bit numbers when wide).
    void LogFont(LOGFONT& f, bool wide);
    // A rectangle given as four values in the order the record holds them.
    QRectF RectLTRB(double l, double t, double r, double b) const { return QRectF(QPointF(l, t), QPointF(r, b)); }
};

QColor ColorOf(uint32_t colorref);

// Text bytes in the code page of the font's character set (GBK for the Chinese and the
// default sets) as characters, each with the advances of its bytes summed; no advances
// when dx has fewer than one per byte.
void AnsiText(const LOGFONT& font, const char* bytes, size_t n, const std::vector<double>& dx, QString& chars,
              std::vector<double>& adv);

struct PenSpec {
    uint32_t style = 0;  // PS_*
    double width = 0;    // logical units; 0 is one pixel
    QColor color = Qt::black;
};

struct BrushSpec {
    uint32_t style = 0;  // BS_*
    QColor color = Qt::white;
    uint32_t hatch = 0;
    QImage pattern;
};

struct GdiObject {
    enum Type { None, Pen, Brush, Font, Other } type = None;
    PenSpec pen;
    BrushSpec brush;
    LOGFONT font{};
};

struct DcState {
    PenSpec pen;
    BrushSpec brush;
    LOGFONT font{};
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    int bkMode = 2;    // OPAQUE
    int fillMode = 1;  // ALTERNATE
    int rop2 = 13;     // R2_COPYPEN
    uint32_t textAlign = 0;
    int mapMode = 1;   // MM_TEXT
    QPointF windowOrg, windowExt{1, 1}, viewportOrg, viewportExt{1, 1};
    QTransform world;  // EMF world transform
    QPointF position;
    bool hasClip = false;
    QPainterPath clip;  // picture space
};

class Player {
public:
    Player(QPainter& painter, const Metafile& mf, const QRectF& dest);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    DcState& S() { return state_; }
    const Metafile& File() const { return mf_; }

    // Objects. WMF takes the lowest free slot; EMF names its slot. Stock objects by number.
    void AddObject(const GdiObject& object);
    void SetObject(uint32_t index, const GdiObject& object);
    void SelectObject(uint32_t index);
    void SelectStock(uint32_t stock);
    void DeleteObject(uint32_t index);

    // Logical coordinates to the picture's own, through world transform and mapping.
    QTransform LogicalToPicture() const;
    void MapModeChanged();

    // The pens' and brushes' binary raster operation (R2_BLACK .. R2_WHITE; others are ignored).
    void SetRop2(uint32_t rop2);

    void Save();
    void Restore(int level);

    // Clips given in logical coordinates, or in picture coordinates for regions.
    void IntersectClip(const QRectF& logical);
    void ExcludeClip(const QRectF& logical);
    void CombineClip(const QPainterPath& picture, int mode);  // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY
    void ResetClip();

    // Drawing in logical coordinates (added to the path while one is open).
    void Shape(const QPainterPath& path, bool fill, bool stroke);
    void Polyline(const QPolygonF& points);
    void PolylineTo(const QPolygonF& points);
    void MoveTo(const QPointF& p);
    void Polygon(const std::vector<QPolygonF>& polygons);
    void Bezier(const QPolygonF& points, bool fromPosition);
    void LineTo(const QPointF& p);
    void Rectangle(const QRectF& r);
    void RoundRect(const QRectF& r, double w, double h);
    void Ellipse(const QRectF& r);
    // kind: 0 arc, 1 chord, 2 pie.
    void Arc(const QRectF& r, const QPointF& start, const QPointF& end, int kind);
    void SetPixel(const QPointF& p, const QColor& c);
    // Text: chars with their advances (logical; empty for the font's own).
    void Text(QPointF ref, const QString& chars, const std::vector<double>& advances, uint32_t options,
              const QRectF* rect);
    // Bitmaps and pattern fills; rop is the ternary raster operation.
    void Blit(const QRectF& dest, const QImage& image, const QRectF& source, uint32_t rop);
    void PatBlt(const QRectF& dest, uint32_t rop);

    // Paths.
    void BeginPath();
    void EndPath() { inPath_ = false; }
    void CloseFigure();
    void AbortPath();
    void FillPath(bool stroke, bool fill);
    void SelectClipPath(int mode);

private:
    QTransform DeviceTransform() const { return LogicalToPicture() * pictureToDevice_; }
    QPen QtPen() const;
    QBrush QtBrush() const;
    bool Fill(const QPainterPath& path);
    // Fills and strokes path (in the painter's present coordinates) with the binary raster operation.
    void FillAndStroke(const QPainterPath& path, bool fill, const QPen* stroke);
    void ApplyClip();
    // Inside a path, the figure the current position ends is continued by points (logical).
    void ContinueFigure(const QPolygonF& points, bool bezier);

    QPainter& painter_;
    const Metafile& mf_;
    QTransform pictureToDest_;    // the frame onto the destination
    QTransform pictureToDevice_;  // and on through the painter's transform
    DcState state_;
    std::vector<DcState> saved_;
    std::vector<GdiObject> objects_;
    bool inPath_ = false;
    bool figureOpen_ = false;  // the path's last figure ends at the current position
    QPainterPath path_;        // picture space
};

// Plays each record up to the end record; a record shorter than its parameters is passed over.
void PlayRecords(Player& player, uint32_t eof, void (*play)(Player&, const Record&));
// The record players.
void PlayWmf(Player& player);
void PlayEmf(Player& player);

// A device-independent bitmap (header and colours, then the pixels) as an opaque Qt image;
// null when it is damaged or of a kind that is not read.
QImage DibImage(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize);

}  // namespace detail
}  // namespace metafile
