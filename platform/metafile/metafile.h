// Windows metafiles (placeable or plain WMF) and enhanced metafiles (EMF) as works hold
// them: the file checked record by record and kept with its frame, played into a
// destination rectangle the way a GDI+ metafile image draws (the frame stretched onto it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QRectF>
#include <QSize>
#include <QTransform>

#include "platform/gdi/gdiobj.h"
#include "platform/win/types.h"

class QPainter;
struct IStream;

namespace metafile {

enum class Kind { Wmf, Emf };

// One record: its type and where its parameters lie in the file (after the record header).
struct Record {
    uint32_t type;
    size_t offset;  // of the parameters
    size_t size;    // of the parameters, within the file
};

class Metafile {
public:
    // Largest file read (outside input; works hold small pictures).
    static const size_t kMaxBytes = 64u << 20;

    // Null, with the reason in error, when the bytes are no metafile or a record is damaged
    // (a size of 0, below its header or past the end).
    static std::unique_ptr<Metafile> FromBytes(const uint8_t* data, size_t size, std::string* error = nullptr);
    // The whole stream from its start.
    static std::unique_ptr<Metafile> FromStream(IStream* stream, std::string* error = nullptr);

    Kind GetKind() const { return kind_; }
    // The picture's own rectangle, in the coordinates its records draw in before any
    // mapping of their own (WMF: the placeable bounds or the first window; EMF: the frame
    // in reference-device pixels); it is what a destination rectangle receives.
    const QRectF& Frame() const { return frame_; }
    // Size at 96 dots per inch, for drawing at natural size; at least 1 x 1.
    QSize NaturalSize() const { return natural_; }
    // A plain WMF without a window: its records map as in the text mode (logical units are
    // pixels, the window origin their offset).
    bool Windowless() const { return windowless_; }
    // Handle table size the header asks for.
    unsigned HandleCount() const { return handles_; }
    // EMF reference device pixels per millimetre (x, y), for metric mapping modes.
    double PixelsPerMmX() const { return pxPerMmX_; }
    double PixelsPerMmY() const { return pxPerMmY_; }

    const std::vector<Record>& Records() const { return records_; }
    const uint8_t* Data() const { return data_.data(); }
    size_t DataSize() const { return data_.size(); }

private:
    Metafile() = default;
    bool ParseWmf(std::string* error);
    bool ParseEmf(std::string* error);
    // The rectangle a WMF's drawing records reach, in logical units; empty for none.
    QRectF DrawnBounds() const;

    Kind kind_ = Kind::Wmf;
    std::vector<uint8_t> data_;
    std::vector<Record> records_;
    QRectF frame_;
    QSize natural_;
    unsigned handles_ = 0;
    bool windowless_ = false;
    double pxPerMmX_ = 96 / 25.4;
    double pxPerMmY_ = 96 / 25.4;
};

// Plays the records into dest. The painter's transform maps dest's coordinates to its
// device and its clip is the outer clip; both are as before afterwards. Damaged records
// inside a checked file are passed over.
void Play(QPainter& painter, const Metafile& mf, const QRectF& dest);

// Plays onto a device context's surface within its clip, dest turned by world (dest's
// coordinates to the context's logical ones). FALSE without a surface to draw on.
BOOL PlayMetafile(HDC dc, const Metafile& mf, const QRectF& dest, const QTransform& world = QTransform());

}  // namespace metafile
