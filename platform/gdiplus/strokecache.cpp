#include "platform/gdiplus/strokecache.h"

#include "platform/gdiplus/keptcache.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Gdiplus {
namespace detail {
namespace {

// What the cache holds at most, pixels and keys; the least recently drawn go first.
constexpr size_t kMostBytes = size_t{16} << 20;
// Strokes remembered as drawn once; forgotten all together when there are more.
constexpr size_t kMostSeen = 16384;

// The premultiplied colour a stroke laid on its pixels, row by row.
struct Kept {
    struct Run {
        int y, x, n;
        size_t at;  // into pixels
    };
    std::vector<Run> runs;
    std::vector<uint32_t> pixels;
    size_t Bytes(size_t keyBytes) const { return keyBytes + runs.size() * sizeof(Run) + pixels.size() * 4 + 64; }
};

struct Store {
    KeptCache<std::shared_ptr<const Kept>> kept{kMostBytes};
    std::mutex mutex;  // of seen
    std::unordered_set<size_t> seen;
};

Store& TheStore()
{
    static Store* store = new Store;  // lives as long as the process: strokes may be drawn at its exit
    return *store;
}

template <class T>
void Put(std::string& key, T v)
{
    key.append(reinterpret_cast<const char*>(&v), sizeof(v));
}

// Everything the stroke's pixels follow from: the image's size, the transform, the
// anti-aliasing, the pen and the path.
std::string KeyOf(const QPainter& painter, const Pixels& image, const QPainterPath& path, const QPen& pen)
{
    std::string key;
    key.reserve(160 + static_cast<size_t>(path.elementCount()) * 20);
    Put(key, image.width);
    Put(key, image.height);
    const QTransform t = painter.transform();
    for (qreal v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()}) Put(key, v);
    Put(key, static_cast<int>(painter.renderHints()));
    Put(key, pen.widthF());
    Put(key, pen.miterLimit());
    Put(key, static_cast<int>(pen.capStyle()));
    Put(key, static_cast<int>(pen.joinStyle()));
    Put(key, pen.color().rgba64());
    Put(key, static_cast<int>(path.fillRule()));
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        Put(key, static_cast<char>(e.type));
        Put(key, e.x);
        Put(key, e.y);
    }
    return key;
}

// Qt's product of a premultiplied pixel's four channels and a (0 to 255), rounded.
inline uint32_t ByteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

// Lays the kept pixels on the image within rect (image pixels), source over.
void Lay(const Kept& kept, const Pixels& image, const QRect& rect)
{
    const auto first = std::lower_bound(kept.runs.begin(), kept.runs.end(), rect.top(),
                                        [](const Kept::Run& r, int y) { return r.y < y; });
    for (auto run = first; run != kept.runs.end() && run->y <= rect.bottom(); ++run) {
        const int from = std::max(run->x, rect.left()), to = std::min(run->x + run->n, rect.right() + 1);
        if (from >= to) continue;
        uint32_t* line = reinterpret_cast<uint32_t*>(image.bits + static_cast<size_t>(run->y) * image.stride);
        const uint32_t* colour = kept.pixels.data() + run->at + (from - run->x);
        for (int x = from; x < to; ++x, ++colour) {
            const uint32_t c = *colour;
            const uint32_t alpha = c >> 24;
            line[x] = alpha == 255 ? c : c + ByteMul(line[x], 255 - alpha);
        }
    }
}

// A premultiplied image, clear, of the size asked, for the strokes of this thread to be
// drawn on alone; what is drawn on it is cleared again after.
QImage& Scratch(int width, int height)
{
    thread_local std::unique_ptr<QImage> scratch;
    if (!scratch || scratch->width() != width || scratch->height() != height) {
        scratch = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
        scratch->fill(0u);
    }
    return *scratch;
}

// The stroke drawn alone, its pixels read back within reach; null when it reached past
// reach (its edge rows and columns are left clear to tell).
std::shared_ptr<Kept> Draw(const QPainter& painter, const Pixels& image, const QPainterPath& path, const QPen& pen,
                           const QRect& reach)
{
    QImage& scratch = Scratch(image.width, image.height);
    const QRect area = reach.adjusted(-1, -1, 1, 1).intersected(scratch.rect());
    if (area.isEmpty()) return nullptr;
    {
        QPainter p(&scratch);
        p.setRenderHints(painter.renderHints());
        p.setClipRect(area);  // in image pixels, before the transform
        p.setTransform(painter.transform());
        p.strokePath(path, pen);
    }
    auto kept = std::make_shared<Kept>();
    bool inside = true;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uint32_t* line = reinterpret_cast<uint32_t*>(scratch.scanLine(y));
        const bool edgeRow = y == area.top() || y == area.bottom();
        for (int x = area.left(); x <= area.right();) {
            if (!line[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x <= area.right() && line[x]) ++x;
            if (edgeRow || start == area.left() || x > area.right()) inside = false;
            kept->runs.push_back(Kept::Run{y, start, x - start, kept->pixels.size()});
            kept->pixels.insert(kept->pixels.end(), line + start, line + x);
        }
        std::fill(line + area.left(), line + area.right() + 1, 0u);
    }
    if (!inside) return nullptr;
    return kept;
}

}  // namespace

bool CachedStroke(QPainter& painter, const Pixels& image, const QRegion& clip, const QPainterPath& path,
                  const QPen& pen, const QRect& reach)
{
    // A solid colour laid source over by one fill of the stroke's outline; a pen Qt draws
    // as thin lines (a pixel wide or less) lays some pixels twice, and is left to Qt.
    const QTransform t = painter.transform();
    const qreal scale = std::sqrt(std::max(t.m11() * t.m11() + t.m21() * t.m21(), t.m12() * t.m12() + t.m22() * t.m22()));
    if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || pen.isCosmetic() ||
        !(pen.widthF() * scale > 1.5) || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1.0 || !t.isAffine() || path.isEmpty() || !painter.testRenderHint(QPainter::Antialiasing))
        return false;
    // Kept and laid whole, where the clip lets all of it through (with a pixel to spare).
    if (!(QRegion(reach.adjusted(-3, -3, 3, 3)) - clip).isEmpty()) return false;
    std::string key = KeyOf(painter, image, path, pen);
    Store& store = TheStore();
    std::shared_ptr<const Kept> kept;
    if (!store.kept.Find(key, &kept)) {
        {
            std::lock_guard<std::mutex> lock(store.mutex);
            if (store.seen.insert(std::hash<std::string>{}(key)).second) {
                if (store.seen.size() > kMostSeen) store.seen.clear();
                return false;
            }
        }
        std::shared_ptr<Kept> drawn = Draw(painter, image, path, pen, reach);
        if (!drawn) return false;
        const size_t bytes = drawn->Bytes(key.size());
        store.kept.Keep(std::move(key), drawn, bytes);
        kept = std::move(drawn);
    }
    Lay(*kept, image, QRect(0, 0, image.width, image.height));
    return true;
}

size_t KeptStrokes() { return TheStore().kept.Count(); }

void ForgetCachedStrokes()
{
    Store& store = TheStore();
    store.kept.Clear();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.seen.clear();
}

}  // namespace detail
}  // namespace Gdiplus
