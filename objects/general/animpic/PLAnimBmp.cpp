/*
 * Holds what the animation formats share: the data source, the frame bitmap and the memory taken
 * for them. Open, OpenFile and OpenBytes wrap their input in a data source and end in the format's
 * OpenSource, which takes the source over and calls CreateFrameBitmap. After that a format can
 * read with Take and draw through FrameLine, which needs the frame bitmap to exist.
 */
#include "objects/general/animpic/PLAnimBmp.h"

#include <fstream>
#include <iterator>

#include "platform/picture/plexcept.h"
#include "platform/picture/plpicdec.h"
#include "player/PLStreamSource.h"

PLAnimBmp::PLAnimBmp()
    : m_dwFrameDelay(0),
      m_nWidth(0),
      m_nHeight(0),
      m_pFrameBmp(nullptr),
      m_bLoop(1),
      m_bOpened(0),
      m_bTransparent(0),
      m_nTransColor(0),
      m_pDataSource(nullptr)
{
}

// Derived destructors close first: Close is virtual and frees their own state.
PLAnimBmp::~PLAnimBmp()
{
    PLAnimBmp::Close();
}

BOOL PLAnimBmp::Open(IStream* stream, const char* name)
{
    if (!stream) return FALSE;
    auto* source = new PLStreamSource;
    if (source->Open(stream, name) != 0) {
        delete source;
        return FALSE;
    }
    // From here the source belongs to the decoder, even when OpenSource fails, so it is not
    // deleted here.
    return OpenSource(source);
}

BOOL PLAnimBmp::OpenFile(const char* path)
{
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in) return FALSE;
    return OpenBytes(std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), path);
}

BOOL PLAnimBmp::OpenBytes(std::vector<BYTE> bytes, const char* name)
{
    if (bytes.size() > 0x7FFFFFFFu) return FALSE;
    // The old source may still point into m_fileData, so it goes before the bytes are swapped.
    // Close leaves m_fileData itself alone, so a Close inside OpenSource does not pull the bytes
    // from under the new source.
    Close();
    m_fileData.swap(bytes);
    auto* source = new PLMemSource;
    source->Open(m_fileData.data(), static_cast<int>(m_fileData.size()), name);
    return OpenSource(source);
}

void PLAnimBmp::Close()
{
    if (m_pDataSource) {
        m_pDataSource->Close();
        delete m_pDataSource;
        m_pDataSource = nullptr;
    }
    delete m_pFrameBmp;
    m_pFrameBmp = nullptr;
    m_frameShare.Hold(0);
    m_share.Hold(0);
    m_bOpened = 0;
}

// The memory is charged before the bitmap is made, at four bytes a pixel whatever bitsPerPixel
// says: 320 by 200 takes 256000 bytes. On failure m_pFrameBmp is null.
BOOL PLAnimBmp::CreateFrameBitmap(int width, int height, int bitsPerPixel, BOOL alpha, BOOL /*greyscale*/,
                                  int /*resolution*/)
{
    m_nWidth = width;
    m_nHeight = height;
    delete m_pFrameBmp;
    m_pFrameBmp = nullptr;
    m_frameShare.Hold(0);
    // Frames are held to the still pictures' limit, and to what the work has left.
    if (!PLPicDecoder::SizeAllowed(width, height) || !m_frameShare.Hold(static_cast<long long>(width) * height * 4))
        return FALSE;
    m_pFrameBmp = new PLDIBSection;
    try {
        m_pFrameBmp->Create(width, height, bitsPerPixel, alpha != 0);
    } catch (const PLTextException&) {
        delete m_pFrameBmp;
        m_pFrameBmp = nullptr;
        m_frameShare.Hold(0);
        return FALSE;
    }
    return TRUE;
}

const BYTE* PLAnimBmp::Take(int n)
{
    if (!m_pDataSource || n < 0 || n > m_pDataSource->GetBytesLeft()) return nullptr;
    try {
        return m_pDataSource->ReadNBytes(n);
    } catch (const PLTextException&) {
        return nullptr;
    }
}

BYTE* PLAnimBmp::FrameLine(int y) const
{
    return m_pFrameBmp->GetLineArray()[m_nHeight - 1 - y];
}
