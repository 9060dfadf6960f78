#include "objects/general/animpic/PLAnimGif.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>

#include "platform/picture/plpicdec.h"

namespace {

// What a frame without a control extension gets: it stays a tenth of a second and has no
// transparent colour (the file gives neither).
constexpr DWORD kDefaultDelay = 100;
constexpr int kDisposeBackground = 2;
constexpr int kDisposePrevious = 3;

// giflib's reader: at most the bytes the data source still has. A short count makes giflib
// report a read error; nothing is thrown through its frames.
int ReadFromSource(GifFileType* gif, GifByteType* out, int n)
{
    auto* source = static_cast<PLDataSource*>(gif->UserData);
    if (!source || n <= 0) return 0;
    const int count = n < source->GetBytesLeft() ? n : source->GetBytesLeft();
    if (count <= 0) return 0;
    try {
        std::memcpy(out, source->ReadNBytes(count), static_cast<size_t>(count));
    } catch (...) {
        return 0;
    }
    return count;
}

DWORD MapColour(const ColorMapObject* map, int index)
{
    if (!map || !map->Colors || index < 0 || index >= map->ColorCount) return 0xFF000000u;
    const GifColorType& c = map->Colors[index];
    return 0xFF000000u | (static_cast<DWORD>(c.Red) << 16) | (static_cast<DWORD>(c.Green) << 8) | c.Blue;
}

// The extension's data blocks, kept for the next image as giflib's DGifSlurp keeps them.
int ReadExtension(GifFileType* gif)
{
    int function = 0;
    GifByteType* data = nullptr;
    if (DGifGetExtension(gif, &function, &data) == GIF_ERROR) return GIF_ERROR;
    // No first block: its end mark has been read already (an empty comment, say).
    if (!data) return GIF_OK;
    if (GifAddExtensionBlock(&gif->ExtensionBlockCount, &gif->ExtensionBlocks, function, data[0], &data[1]) ==
        GIF_ERROR)
        return GIF_ERROR;
    for (;;) {
        if (DGifGetExtensionNext(gif, &data) == GIF_ERROR) return GIF_ERROR;
        if (!data) return GIF_OK;
        if (GifAddExtensionBlock(&gif->ExtensionBlockCount, &gif->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, data[0],
                                 &data[1]) == GIF_ERROR)
            return GIF_ERROR;
    }
}

// One image's raster, interlaced rows put in their places, its bytes held by share (which
// holds no other).
int ReadImage(GifFileType* gif, long long& pixelsLeft, PLBudgetShare& share)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR) return GIF_ERROR;
    SavedImage& image = gif->SavedImages[gif->ImageCount - 1];
    const int w = image.ImageDesc.Width, h = image.ImageDesc.Height;
    if (!PLPicDecoder::SizeAllowed(w, h)) return GIF_ERROR;
    const long long size = static_cast<long long>(w) * h;
    if (size > pixelsLeft) return GIF_ERROR;
    pixelsLeft -= size;
    if (!share.Hold(size)) return GIF_ERROR;
    image.RasterBits = static_cast<GifByteType*>(std::malloc(static_cast<size_t>(size)));
    if (!image.RasterBits) return GIF_ERROR;
    if (image.ImageDesc.Interlace) {
        static const int kOffset[] = {0, 4, 2, 1};
        static const int kJump[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kOffset[pass]; y < h; y += kJump[pass])
                if (DGifGetLine(gif, image.RasterBits + static_cast<size_t>(y) * w, w) == GIF_ERROR) return GIF_ERROR;
    } else if (DGifGetLine(gif, image.RasterBits, static_cast<int>(size)) == GIF_ERROR) {
        return GIF_ERROR;
    }
    if (gif->ExtensionBlocks) {
        image.ExtensionBlocks = gif->ExtensionBlocks;
        image.ExtensionBlockCount = gif->ExtensionBlockCount;
        gif->ExtensionBlocks = nullptr;
        gif->ExtensionBlockCount = 0;
    }
    return GIF_OK;
}

// Reads records up to the next image (its raster read, its extension blocks its own) or to
// the end of the file (type TERMINATE_RECORD_TYPE). Each image is held to the still
// pictures' limit before its raster is allocated, and all of a pass together to the memory
// of the largest still picture.
int ReadToImage(GifFileType* gif, long long& pixelsLeft, PLBudgetShare& share, GifRecordType& type)
{
    do {
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return GIF_ERROR;
        if (type == IMAGE_DESC_RECORD_TYPE) return ReadImage(gif, pixelsLeft, share);
        if (type == EXTENSION_RECORD_TYPE && ReadExtension(gif) == GIF_ERROR) return GIF_ERROR;
    } while (type != TERMINATE_RECORD_TYPE);
    return GIF_OK;
}

// Frees the image's raster and gives its bytes back.
void DropRaster(SavedImage& image, PLBudgetShare& share)
{
    if (!image.RasterBits) return;
    std::free(image.RasterBits);
    image.RasterBits = nullptr;
    share.Hold(0);
}

// The image's graphic control extension, or null.
const ExtensionBlock* ControlOf(const SavedImage& image)
{
    for (int i = 0; i < image.ExtensionBlockCount && image.ExtensionBlocks; ++i)
        if (image.ExtensionBlocks[i].Function == GRAPHICS_EXT_FUNC_CODE && image.ExtensionBlocks[i].ByteCount >= 4)
            return &image.ExtensionBlocks[i];
    return nullptr;
}

int DisposalOf(const ExtensionBlock* gce)
{
    return gce ? (gce->Bytes[0] >> 2) & 7 : -1;
}

// What a GIF's images hold once read, from their descriptors alone, their codes skipped:
// the bytes of all their pixels and of the largest, and whether one is to be undone (the
// canvas is kept for it then). Damaged data ends the count there; reading finds the damage.
struct Needs {
    long long images = 0;
    long long largest = 0;
    bool restores = false;
};

Needs Measure(const BYTE* d, long long n)
{
    Needs needs;
    if (!d || n < 13) return needs;
    long long at = 13 + ((d[10] & 0x80) ? 3LL << ((d[10] & 7) + 1) : 0);
    auto skipBlocks = [&] {
        while (at < n && d[at]) at += d[at] + 1;
        ++at;
    };
    while (at < n) {
        const BYTE record = d[at++];
        if (record == 0x21 && at + 1 < n) {
            if (d[at] == 0xF9 && d[at + 1] >= 1 && at + 2 < n && ((d[at + 2] >> 2) & 7) == kDisposePrevious)
                needs.restores = true;
            ++at;
            skipBlocks();
        } else if (record == 0x2C && at + 9 <= n) {
            const long long image = static_cast<long long>(d[at + 4] | d[at + 5] << 8) * (d[at + 6] | d[at + 7] << 8);
            needs.images += image;
            needs.largest = std::max(needs.largest, image);
            const BYTE flags = d[at + 8];
            at += 9 + ((flags & 0x80) ? 3LL << ((flags & 7) + 1) : 0) + 1;
            skipBlocks();
        } else {
            break;
        }
    }
    return needs;
}

}  // namespace

PLAnimGif::PLAnimGif() : m_pGif(nullptr), m_nFrame(0), m_nLastDisposal(-1) {}

PLAnimGif::~PLAnimGif()
{
    PLAnimGif::Close();
}

BOOL PLAnimGif::OpenSource(PLDataSource* source)
{
    Close();
    m_pDataSource = source;
    // 1.
    const long long size = source->GetBytesLeft();
    const Needs needs = size > 0 && size <= 0x7FFFFFFF ? Measure(source->GetBufferPtr(static_cast<int>(size)), size) : Needs{};
    m_pGif = Reopen();
    // What the file will hold is known before any image is decoded: one the work's budget
    // has no room for decodes nothing. One image is held at a time.
    const long long canvas = m_pGif ? static_cast<long long>(m_pGif->SWidth) * m_pGif->SHeight * 4 : 0;
    const std::shared_ptr<PLPictureBudget>& budget = m_share.Budget();
    if (budget && !PLPictureBudget::Take(budget, 0, canvas + needs.largest + (needs.restores ? canvas : 0))) {
        Close();
        return FALSE;
    }
    if (!m_pGif || !CreateFrameBitmap(m_pGif->SWidth, m_pGif->SHeight, 32, TRUE, FALSE, 0)) {
        Close();
        return FALSE;
    }
    // The whole file is read once, each image dropped as the next is read, so that a
    // damaged file does not open; frames read it again, an image at a time.
    long long pixelsLeft = PLPicDecoder::kMaxPixels * 4;
    bool restores = false;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (ReadToImage(m_pGif, pixelsLeft, m_share, type) != GIF_OK) {
            Close();
            return FALSE;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            SavedImage& image = m_pGif->SavedImages[m_pGif->ImageCount - 1];
            restores = restores || DisposalOf(ControlOf(image)) == kDisposePrevious;
            DropRaster(image, m_share);
        }
    } while (type != TERMINATE_RECORD_TYPE);
    m_nImages = m_pGif->ImageCount;
    m_pGif = Reopen();
    if (m_nImages <= 0 || !m_pGif) {
        Close();
        return FALSE;
    }
    // An image to be undone needs the canvas kept from before it.
    if (restores && !m_previousShare.Hold(static_cast<long long>(m_nWidth) * m_nHeight * 4)) {
        Close();
        return FALSE;
    }
    m_nFrame = 0;
    m_nLastDisposal = -1;
    m_previous.clear();
    m_bOpened = 1;
    return TRUE;
}

GifFileType* PLAnimGif::Reopen()
{
    if (m_pGif) {
        int error = 0;
        DGifCloseFile(m_pGif, &error);
        m_pGif = nullptr;
    }
    m_share.Hold(0);
    if (!m_pDataSource) return nullptr;
    try {
        m_pDataSource->Seek(0, 0);
    } catch (...) {
        return nullptr;
    }
    int error = 0;
    return DGifOpen(m_pDataSource, ReadFromSource, &error);
}

void PLAnimGif::Close()
{
    if (m_pGif) {
        int error = 0;
        DGifCloseFile(m_pGif, &error);
        m_pGif = nullptr;
    }
    std::vector<BYTE>().swap(m_previous);
    m_previousShare.Hold(0);
    m_nImages = 0;
    PLAnimBmp::Close();
}

void PLAnimGif::FillRect(int left, int top, int width, int height, DWORD colour)
{
    for (int y = top < 0 ? 0 : top; y < top + height && y < m_nHeight; ++y)
        for (int x = left < 0 ? 0 : left; x < left + width && x < m_nWidth; ++x)
            std::memcpy(FrameLine(y) + static_cast<size_t>(x) * 4, &colour, 4);
}

int PLAnimGif::NextFrame(int /*unused*/)
{
    if (!m_bOpened || !m_pGif) return 0;
    // 2a. The next image, read from the file; past the last one the file is read again (a
    // file of one image keeps it).
    const bool kept = m_nImages == 1 && m_pGif && m_pGif->ImageCount == 1 && m_pGif->SavedImages[0].RasterBits;
    if (m_nFrame >= m_nImages && !kept) {
        m_pGif = Reopen();
        m_nFrame = 0;
    } else if (kept) {
        m_nFrame = 0;
    }
    if (!kept) {
        long long pixelsLeft = PLPicDecoder::kMaxPixels * 4;
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (m_pGif && m_pGif->ImageCount > 0) DropRaster(m_pGif->SavedImages[m_pGif->ImageCount - 1], m_share);
        // The file was read whole at the opening; what fails now (the budget) holds the
        // frame, and the next call starts the file again.
        if (!m_pGif || ReadToImage(m_pGif, pixelsLeft, m_share, type) != GIF_OK || type != IMAGE_DESC_RECORD_TYPE ||
            m_pGif->ImageCount != m_nFrame + 1) {
            m_nFrame = m_nImages;
            return 1;
        }
    }
    const SavedImage& cur = m_pGif->SavedImages[m_nFrame];
    const SavedImage& prev = m_pGif->SavedImages[m_nFrame ? m_nFrame - 1 : 0];
    const bool first = m_nFrame == 0;
    ++m_nFrame;

    // 2b.
    const ExtensionBlock* gce = ControlOf(cur);
    if (gce) {
        m_dwFrameDelay = 10u * (gce->Bytes[1] | (gce->Bytes[2] << 8));
        m_bTransparent = gce->Bytes[0] & 1;
        m_nTransColor = gce->Bytes[3];
    } else {
        m_dwFrameDelay = kDefaultDelay;
        m_bTransparent = 0;
        m_nTransColor = -1;
    }

    // 2c.
    if (first || m_nLastDisposal == kDisposeBackground) {
        const GifImageDesc& area = first ? cur.ImageDesc : prev.ImageDesc;
        const ColorMapObject* map = prev.ImageDesc.ColorMap ? prev.ImageDesc.ColorMap : m_pGif->SColorMap;
        FillRect(area.Left, area.Top, area.Width, area.Height, MapColour(map, m_pGif->SBackGroundColor));
    } else if (m_nLastDisposal == kDisposePrevious && !m_previous.empty()) {
        // The canvas as it was before the previous image was drawn.
        const size_t line = static_cast<size_t>(m_nWidth) * 4;
        for (int y = 0; y < m_nHeight; ++y)
            std::memcpy(FrameLine(y), m_previous.data() + static_cast<size_t>(y) * line, line);
    }
    const int disposal = DisposalOf(gce);
    if (disposal == kDisposePrevious) {
        // Its bytes were taken at the opening (m_previousShare).
        const size_t line = static_cast<size_t>(m_nWidth) * 4;
        m_previous.resize(line * static_cast<size_t>(m_nHeight));
        for (int y = 0; y < m_nHeight; ++y)
            std::memcpy(m_previous.data() + static_cast<size_t>(y) * line, FrameLine(y), line);
    }

    // 2d. ReadImage has already put interlaced rows in their places. Pixels
    // outside the canvas are dropped.
    const GifImageDesc& d = cur.ImageDesc;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : m_pGif->SColorMap;
    if (cur.RasterBits && map) {
        for (int row = 0; row < d.Height; ++row) {
            const int y = d.Top + row;
            if (y < 0 || y >= m_nHeight) continue;
            const GifByteType* src = cur.RasterBits + static_cast<size_t>(row) * d.Width;
            BYTE* line = FrameLine(y);
            for (int col = 0; col < d.Width; ++col) {
                const int x = d.Left + col;
                if (x < 0 || x >= m_nWidth) continue;
                if (m_bTransparent && src[col] == m_nTransColor) continue;
                const DWORD c = MapColour(map, src[col]);
                std::memcpy(line + static_cast<size_t>(x) * 4, &c, 4);
            }
        }
    }

    // 2e.
    m_nLastDisposal = disposal;
    return 1;
}
