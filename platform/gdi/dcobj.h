// The device context object behind a handle (HDC), for the platform's own drawing code:
// its surface, clip region, recording and DcPainter. The shape and GDI+ layers build on it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRegion>
#include <QTransform>

#include "platform/gdi/dc.h"
#include "platform/gdi/surface.h"

namespace gdi {

class Bitmap;
class Brush;
class Pen;
class Font;

// One drawing call as a recording device context keeps it.
struct DrawCall {
    std::string op;          // the call's name ("FillRect", "TextOut", ...)
    std::vector<long> args;  // its numbers, device coordinates, in the call's order
    std::string text;        // its text (GBK; UTF-8 for GDI+ strings), if any
    // The outline of a shape or GDI+ call: points with GDI+ point types (0 starts a figure,
    // 1 line, 3 Bezier, 0x80 closes the figure); device coordinates for GDI calls, world
    // coordinates for GDI+ calls with the world-to-device transform beside them.
    std::vector<QPointF> points;
    std::vector<uint8_t> types;
    QTransform transform;
    // Further facts by name: "pen.argb", "pen.width", "pen.dash", "brush.argb", ...
    std::vector<std::pair<std::string, double>> values;

    bool Has(const std::string& name) const;
    double Value(const std::string& name, double otherwise = 0) const;
    // The points through the transform.
    std::vector<QPointF> DevicePoints() const;
};

class Recorder {
public:
    virtual ~Recorder() = default;
    virtual void Record(const DrawCall& call) = 0;
};

class DeviceContext : public Object {
public:
    // Memory context (OBJ_MEMDC) holding the default bitmap, or a context over a fixed
    // surface such as a window's (OBJ_DC).
    DeviceContext();
    explicit DeviceContext(std::shared_ptr<Surface> surface);
    ~DeviceContext() override;

    struct State {
        HGDIOBJ bitmap = nullptr;
        HGDIOBJ brush = nullptr;
        HGDIOBJ pen = nullptr;
        HGDIOBJ font = nullptr;
        COLORREF textColor = RGB(0, 0, 0);
        COLORREF bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        int stretchMode = BLACKONWHITE;
        UINT textAlign = TA_LEFT | TA_TOP;
        POINT viewportOrg{0, 0};
        POINT brushOrg{0, 0};
        POINT position{0, 0};  // current position (logical), for MoveToEx and LineTo
        int polyFillMode = 1;  // ALTERNATE
        int arcDirection = 1;  // AD_COUNTERCLOCKWISE
        bool hasClip = false;
        QRegion clip;  // device coordinates
    };

    State& Current() { return state_; }
    const State& Current() const { return state_; }

    // The surface drawn into; null for a context without one (recording only).
    Surface* Target() const;
    std::shared_ptr<Surface> TargetRef() const;

    Brush* SelectedBrush() const;
    Pen* SelectedPen() const;
    Font* SelectedFont() const;
    // The selected bitmap has one bit per pixel.
    bool Monochrome() const;

    // The path of BeginPath and EndPath, in device coordinates with pixels as whole
    // numbers (as the shapes are drawn); while it is open, lines, shapes and text add to
    // it instead of drawing.
    struct PathState {
        bool open = false;  // between BeginPath and EndPath
        bool done = false;  // ended and not yet used up
        QPainterPath path;
    };
    PathState& Path() { return path_; }
    bool InPath() const { return path_.open; }

    HGDIOBJ Select(Object* object);
    int Save();
    bool Restore(int level);

    // Clip region set by the application (device coordinates); none removes it.
    void SetClip(const QRegion* rgn);
    // Region the window system allows (the paint area of a window), device coordinates.
    void SetSystemClip(const QRegion* rgn);
    // What drawing may touch: surface bounds, system clip and clip region together.
    const QRegion& Clip() const;

    QPoint ToDevice(int x, int y) const
    {
        return QPoint(x + state_.viewportOrg.x, y + state_.viewportOrg.y);
    }
    QRect ToDevice(const RECT& rc) const;

    // Depth bits of the OpenGL pixel format set on it (platform/gl), -1 when none: it
    // ends with the context, so a new one never inherits it.
    int pixelFormatDepth = -1;

    // Recording: calls are kept as data; a context without a surface only records.
    void SetRecorder(Recorder* recorder) { recorder_ = recorder; }
    bool Recording() const { return recorder_ != nullptr; }
    void Record(const char* op, std::initializer_list<long> args, std::string text = std::string()) const;
    void Record(DrawCall call) const;

private:
    void Hold(HGDIOBJ h);
    void Release(HGDIOBJ h);
    void HoldState(const State& s);
    void ReleaseState(const State& s);

    std::shared_ptr<Surface> fixedSurface_;
    State state_;
    std::vector<State> saved_;
    bool hasSystemClip_ = false;
    QRegion systemClip_;
    mutable bool clipDirty_ = true;
    mutable QRegion clip_;
    Recorder* recorder_ = nullptr;
    PathState path_;
};

// The context behind a handle (memory or not), or null.
DeviceContext* DcOf(HDC dc);

// A context over a fixed surface (a window's); DeleteDC ends it.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface);
// A context with no surface that only hands its drawing calls to recorder.
HDC CreateRecordingDC(Recorder* recorder);
// Limits a context to the region the window system allows (none: the whole surface).
void SetSystemClip(HDC dc, const QRegion* rgn);

// A QPainter on a context's surface, mapping logical coordinates to the surface and
// limited to the context's clip. Inactive when the context has no surface. Qt's own
// states (pen, brush, antialiasing, composition) are the caller's to set.
class DcPainter {
public:
    explicit DcPainter(DeviceContext& dc);
    ~DcPainter();
    DcPainter(const DcPainter&) = delete;
    DcPainter& operator=(const DcPainter&) = delete;

    bool Active() const { return painter_.isActive(); }
    QPainter& operator*() { return painter_; }
    QPainter* operator->() { return &painter_; }

private:
    std::shared_ptr<Surface> surface_;
    QImage image_;
    QPainter painter_;
};

}  // namespace gdi
