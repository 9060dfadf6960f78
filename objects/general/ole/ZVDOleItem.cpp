/*
 * Rebuilds an embedded or linked OLE item from its serialized bytes, far enough to show its stored
 * picture. Load checks the class header, finds the compound file behind it and opens that as a
 * storage; from there ReadPresentation takes the first drawable presentation and ReadObjectFlags
 * learns whether the item is a link. The result holds either a metafile or a decoded bitmap. Draw
 * scales that picture into the given rectangle and puts a frame around it, dotted for a link.
 */
#include "objects/general/ole/ZVDOleItem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "objects/general/ole/ZVDOleObj.h"
#include "platform/com/objidl.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/shape.h"
#include "platform/metafile/metafile.h"
#include "platform/picture/plbmp.h"
#include "platform/storage/docfile.h"
#include "platform/storage/memstream.h"
#include "player/PicDecoder.h"
#include "player/ZVDPlayMObjectInternal.h"

const char CZVDOleItem::kClassName[] = "CZVDOleItem";

namespace {

constexpr WORD kNewClassTag = 0xFFFF;
const uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// The leading control character is part of the stream's name; the escape ends at the O, which is
// no hex digit.
const char16_t kPresentationPrefix[] = u"\x0002OlePres";
// Clipboard-format fields: a standard format follows these markers; 0 is none; any other
// value is the length of a registered format's name.
constexpr DWORD kStandardFormat = 0xFFFFFFFF;
constexpr DWORD kStandardFormatMac = 0xFFFFFFFE;
constexpr DWORD kNoTargetDevice = 4;
// The storage's object stream: its version, then flags whose lowest bit marks a link.
const char16_t kObjectStreamName[] = u"\x0001Ole";
constexpr DWORD kObjectStreamVersion = 0x02000001;
constexpr DWORD kLinkedFlag = 0x00000001;
// 64 MiB; ReadStream gives back nothing for a longer stream, not a cut one.
constexpr size_t kMaxStreamBytes = 64u << 20;

// Little-endian reads that fail past the end.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool Word(WORD& v)
    {
        // The position moves only after a successful check, so it never passes the end, and a
        // failed read leaves both it and the output unchanged.
        if (n_ - at_ < 2 || at_ > n_) return false;
        v = static_cast<WORD>(p_[at_] | p_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool DWord(DWORD& v)
    {
        if (at_ > n_ || n_ - at_ < 4) return false;
        v = static_cast<DWORD>(p_[at_]) | static_cast<DWORD>(p_[at_ + 1]) << 8 | static_cast<DWORD>(p_[at_ + 2]) << 16 |
            static_cast<DWORD>(p_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    bool Skip(size_t k)
    {
        if (at_ > n_ || n_ - at_ < k) return false;
        at_ += k;
        return true;
    }
    const uint8_t* Here() const { return p_ + at_; }
    size_t Left() const { return at_ <= n_ ? n_ - at_ : 0; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
};

// The bytes of the storage's stream of that name; empty when it cannot be read.
std::vector<uint8_t> ReadStream(IStorage* storage, const char16_t* name)
{
    IStream* stream = nullptr;
    // Compound file streams have to be opened with exclusive sharing; other share modes are
    // refused.
    if (FAILED(storage->OpenStream(reinterpret_cast<const OLECHAR*>(name), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                   0, &stream)) ||
        !stream)
        return {};
    std::vector<uint8_t> out;
    uint8_t buffer[4096];
    for (;;) {
        ULONG got = 0;
        // A read error ends the loop like the end of the stream, keeping the bytes gathered so
        // far.
        if (FAILED(stream->Read(buffer, sizeof buffer, &got)) || got == 0) break;
        if (out.size() + got > kMaxStreamBytes) {
            out.clear();
            break;
        }
        out.insert(out.end(), buffer, buffer + got);
    }
    stream->Release();
    return out;
}

// A BMP file of a packed DIB (header, colour table, bits), or empty when the header is
// no bitmap header.
std::string BmpFileOf(const uint8_t* dib, size_t size)
{
    Reader r(dib, size);
    DWORD headerSize = 0, compression = 0, used = 0;
    WORD planes = 0, bits = 0;
    // The skips pass over width and height (8 bytes), then image size and the two resolutions (12
    // bytes), which puts the last read on the colours-used field at offset 32. Headers shorter
    // than 40 bytes have another layout and are turned down.
    if (!r.DWord(headerSize) || headerSize < 40 || headerSize > size || !r.Skip(8) || !r.Word(planes) ||
        !r.Word(bits) || !r.DWord(compression) || !r.Skip(12) || !r.DWord(used))
        return {};
    size_t table = 0;
    // A stated colour count wins, capped at 256 entries of 4 bytes; without one, up to 8 bits per
    // pixel means a full table, so 4 bits give 16 entries or 64 bytes.
    if (used)
        table = static_cast<size_t>(std::min<DWORD>(used, 256)) * 4;
    else if (bits <= 8)
        table = (size_t{1} << bits) * 4;
    // Only the 40-byte header keeps its masks outside itself; longer headers include them.
    if (headerSize == 40 && compression == 3) table += 12;  // the three masks
    // The file header is 14 bytes: the two letters and three 32-bit fields. An 8-bit image with a
    // 40-byte header and no stated count has its pixels at 14 + 40 + 1024 = 1078.
    const size_t offset = 14 + headerSize + table;
    std::string out = "BM";
    auto put32 = [&out](size_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    put32(14 + size);
    put32(0);
    put32(offset);
    out.append(reinterpret_cast<const char*>(dib), size);
    return out;
}

}  // namespace

CZVDOleItem::CZVDOleItem() : m_pOleObj(nullptr), m_dwFormat(0), m_bLinked(false) {}

CZVDOleItem::~CZVDOleItem() = default;

std::unique_ptr<CZVDOleItem> CZVDOleItem::Load(const uint8_t* data, size_t size)
{
    // The object's class, as a first object of its class is written: the new-class tag,
    // the schema and the class name.
    Reader r(data, size);
    WORD tag = 0, schema = 0, length = 0;
    // Null means the bytes are not such an object, whereas an item returned without a picture
    // means the class matched but nothing drawable was found.
    if (!data || !r.Word(tag) || tag != kNewClassTag || !r.Word(schema) || !r.Word(length)) return nullptr;
    // The length must match before the comparison, so a longer name that merely starts with the
    // class name is refused.
    if (length != std::strlen(kClassName) || r.Left() < length || std::memcmp(r.Here(), kClassName, length) != 0)
        return nullptr;
    r.Skip(length);
    std::unique_ptr<CZVDOleItem> item(new CZVDOleItem);
    // The client item's data ends with its storage, a compound file.
    const uint8_t* at = std::search(r.Here(), r.Here() + r.Left(), kCompoundSignature,
                                    kCompoundSignature + sizeof kCompoundSignature);
    const uint8_t* end = r.Here() + r.Left();
    // An item without a storage is still valid; it just has no picture and does not count as a
    // link.
    if (at == end) return item;
    IStorage* storage = nullptr;
    if (SUCCEEDED(cfb::OpenDocfileOnBytes(at, static_cast<size_t>(end - at), &storage)) && storage) {
        item->ReadPresentation(storage);
        item->ReadObjectFlags(storage);
        storage->Release();
    }
    return item;
}

void CZVDOleItem::ReadPresentation(IStorage* storage)
{
    // The presentation streams in name order; the first one that can be drawn.
    std::vector<std::u16string> names;
    IEnumSTATSTG* list = nullptr;
    if (FAILED(storage->EnumElements(0, nullptr, 0, &list)) || !list) return;
    STATSTG st{};
    const size_t prefix = std::char_traits<char16_t>::length(kPresentationPrefix);
    while (list->Next(1, &st, nullptr) == S_OK) {
        if (st.pwcsName) {
            // The name is copied before its buffer, which the enumerator allocated for the caller,
            // is freed.
            const std::u16string name(reinterpret_cast<const char16_t*>(st.pwcsName));
            if (st.type == STGTY_STREAM && name.compare(0, prefix, kPresentationPrefix) == 0) names.push_back(name);
            CoTaskMemFree(st.pwcsName);
        }
    }
    list->Release();
    // Enumeration order is not relied on; sorting puts a name ending in 000 ahead of one ending in
    // 001.
    std::sort(names.begin(), names.end());
    for (const std::u16string& name : names) {
        const std::vector<uint8_t> bytes = ReadStream(storage, name.c_str());
        // Clipboard format, target device, aspect, index, advise flags, a reserved field,
        // width, height, then the data with its size.
        Reader r(bytes.data(), bytes.size());
        DWORD marker = 0, format = 0, device = 0, dataSize = 0;
        // Formats registered by name are passed over, and so is an empty one; a stream that fails
        // any check just gives way to the next.
        if (!r.DWord(marker) || (marker != kStandardFormat && marker != kStandardFormatMac) || !r.DWord(format))
            continue;
        // The device size counts its own 4 bytes: 4 means no device data follows, 52 means 48
        // bytes to skip. Values below 4 are refused first, as the unsigned subtraction would wrap.
        if (!r.DWord(device) || device < kNoTargetDevice || !r.Skip(device - kNoTargetDevice)) continue;
        // The 24 bytes are the six 32-bit fields from aspect to height. The data size is checked
        // against what is left, so UsePresentation never gets a length past the buffer.
        if (!r.Skip(24) || !r.DWord(dataSize) || dataSize > r.Left()) continue;
        if (UsePresentation(format, r.Here(), dataSize)) return;
    }
}

void CZVDOleItem::ReadObjectFlags(IStorage* storage)
{
    const std::vector<uint8_t> bytes = ReadStream(storage, kObjectStreamName);
    Reader r(bytes.data(), bytes.size());
    DWORD version = 0, flags = 0;
    // The link flag changes only when the version matches and the flags could be read; otherwise
    // the item stays an embedded one.
    if (r.DWord(version) && version == kObjectStreamVersion && r.DWord(flags)) m_bLinked = (flags & kLinkedFlag) != 0;
}

bool CZVDOleItem::UsePresentation(DWORD format, const uint8_t* data, size_t size)
{
    switch (format) {
    case kMetafilePict:
    case kEnhMetafile: {
        std::unique_ptr<metafile::Metafile> mf = metafile::Metafile::FromBytes(data, size);
        const bool emf = mf && mf->GetKind() == metafile::Kind::Emf;
        // The parsed kind has to agree with the declared format: an enhanced metafile under the
        // plain format is refused, and the reverse too.
        if (!mf || emf != (format == kEnhMetafile)) return false;
        m_pMetafile = std::move(mf);
        break;
    }
    case kDib: {
        const std::string file = BmpFileOf(data, size);
        if (file.empty()) return false;
        IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(file.data()), static_cast<UINT>(file.size()));
        if (!stream) return false;
        auto picture = std::make_unique<PLDIBSection>();
        try {
            GetPicDecoder().MakeBmpFromStream(stream, "presentation.bmp", picture.get(), 32, nullptr);
        } catch (...) {
            // A decoder exception is turned into an empty picture, so the stream is still released
            // and the caller can try the next presentation.
            picture->Empty();
        }
        stream->Release();
        if (picture->IsEmpty()) return false;
        m_pPicture = std::move(picture);
        break;
    }
    default: return false;
    }
    // Reached only on success, so a refused presentation leaves the item as it was.
    m_dwFormat = format;
    return true;
}

bool CZVDOleItem::Draw(HDC dc, const RECT& rc) const
{
    if (!HasPicture()) return false;
    // The picture is the Location with the frame one pixel around it; the Location's part
    // of the rectangle, at the picture's scale.
    const RECT loc = m_pOleObj ? m_pOleObj->Location : RECT{0, 0, 0, 0};
    auto inner = [](LONG from, LONG to, long long locSize) {
        // The rectangle spans the Location plus one pixel on each side. For a Location 98 wide
        // drawn from 0 to 200, a pixel is 200 / 100 = 2 and the inner part runs from 2 to 198. The
        // divisor is at least 2, since a negative size is raised to 0 by the callers.
        const double pixel = static_cast<double>(static_cast<long long>(to) - from) / static_cast<double>(locSize + 2);
        return std::pair<LONG, LONG>(playm::Saturate(playm::Round(from + pixel)),
                                     playm::Saturate(playm::Round(to - pixel)));
    };
    const auto [left, right] = inner(rc.left, rc.right, std::max(0LL, static_cast<long long>(loc.right) - loc.left));
    const auto [top, bottom] = inner(rc.top, rc.bottom, std::max(0LL, static_cast<long long>(loc.bottom) - loc.top));
    DrawPresentation(dc, RECT{left, top, right, bottom});

    // The frame: one pixel wide at the picture's edge, black dots with the gaps left as they are.
    const int saved = SaveDC(dc);
    // Width 0 gives a pen one device pixel wide at any scale, and the dotted style needs such a
    // thin pen.
    HPEN pen = CreatePen(m_bLinked ? PS_DOT : PS_SOLID, 0, RGB(0, 0, 0));
    SelectObject(dc, pen);
    // The empty brush keeps Rectangle from painting over the picture just drawn.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
    // Restoring takes the pen out of the DC, which has to happen before it is deleted.
    RestoreDC(dc, saved);
    DeleteObject(pen);
    return true;
}

bool CZVDOleItem::DrawPresentation(HDC dc, const RECT& rc) const
{
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // A metafile is replayed at the target size, so it needs no intermediate bitmap.
    if (m_pMetafile) return metafile::PlayMetafile(dc, *m_pMetafile, QRectF(rc.left, rc.top, w, h)) != FALSE;
    if (!m_pPicture) return false;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, m_pPicture->GetHandle());
    // HALFTONE averages pixels when shrinking; the caller's stretch mode is put back afterwards.
    const int oldMode = SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, rc.left, rc.top, w, h, source, 0, 0, m_pPicture->GetWidth(), m_pPicture->GetHeight(), SRCCOPY);
    SetStretchBltMode(dc, oldMode);
    // The picture's bitmap is taken out before the DC goes, leaving it free to be selected again
    // at the next drawing.
    SelectObject(source, old);
    DeleteDC(source);
    return true;
}
