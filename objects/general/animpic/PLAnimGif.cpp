#include "objects/general/animpic/PLAnimGif.h"

#include <cstring>

#include <gif_lib.h>

namespace {

// What a frame without a control extension gets: it stays a tenth of a second and has no
// transparent colour (the file gives neither).
constexpr DWORD kDefaultDelay = 100;
constexpr int kDisposeBackground = 2;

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
    int error = 0;
    m_pGif = DGifOpen(source, ReadFromSource, &error);
    if (!m_pGif || DGifSlurp(m_pGif) != GIF_OK || m_pGif->ImageCount <= 0 || !m_pGif->SavedImages ||
        !CreateFrameBitmap(m_pGif->SWidth, m_pGif->SHeight, 32, TRUE, FALSE, 0)) {
        Close();
        return FALSE;
    }
    m_nFrame = 0;
    m_nLastDisposal = -1;
    m_bOpened = 1;
    return TRUE;
}

void PLAnimGif::Close()
{
    if (m_pGif) {
        int error = 0;
        DGifCloseFile(m_pGif, &error);
        m_pGif = nullptr;
    }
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
    // 2a.
    if (m_nFrame >= m_pGif->ImageCount) m_nFrame = 0;
    const SavedImage& cur = m_pGif->SavedImages[m_nFrame];
    const SavedImage& prev = m_pGif->SavedImages[m_nFrame ? m_nFrame - 1 : 0];
    const bool first = m_nFrame == 0;
    ++m_nFrame;

    // 2b.
    const ExtensionBlock* gce = nullptr;
    for (int i = 0; i < cur.ExtensionBlockCount && cur.ExtensionBlocks; ++i)
        if (cur.ExtensionBlocks[i].Function == GRAPHICS_EXT_FUNC_CODE && cur.ExtensionBlocks[i].ByteCount >= 4) {
            gce = &cur.ExtensionBlocks[i];
            break;
        }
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
    }

    // 2d. giflib's DGifSlurp has already put interlaced rows in their places. Pixels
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
    m_nLastDisposal = gce ? (gce->Bytes[0] >> 2) & 7 : -1;
    return 1;
}
