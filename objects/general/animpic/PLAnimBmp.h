// PLAnimBmp: the base of the animation decoders. A decoder reads an animation file from
// the picture kit's data source and keeps the current frame in one 32-bpp bitmap
// (bottom-up rows, bytes blue, green, red, unused) that the animated picture draws. The
// frame bitmap and whatever a format keeps of the file decoded take their memory from the
// work's budget (m_share, the work playing when the decoder was made); an animation that
// does not fit does not open.
#pragma once

#include <vector>

#include "platform/com/objidl.h"
#include "platform/picture/plbmp.h"
#include "platform/picture/plbudget.h"
#include "platform/picture/pldatasrc.h"

class PLAnimBmp : public PLObject {
public:
    PLAnimBmp();
    ~PLAnimBmp() override;
    PLAnimBmp(const PLAnimBmp&) = delete;
    PLAnimBmp& operator=(const PLAnimBmp&) = delete;

    // Reads the stream through a data source named name; TRUE when the animation can be
    // played (a frame bitmap exists).
    virtual BOOL Open(IStream* stream, const char* name);
    virtual BOOL OpenFile(const char* path);
    // Reads bytes it keeps, named name (any thread: nothing but the decoder is touched).
    BOOL OpenBytes(std::vector<BYTE> bytes, const char* name);
    // Reads the format's header and makes the frame bitmap; takes the source over.
    virtual BOOL OpenSource(PLDataSource* source) = 0;
    // Frees the source, the frame bitmap and the format's own state.
    virtual void Close();
    // Decodes the next frame into the frame bitmap.
    virtual int NextFrame(int unused) = 0;

    // Remembers the size and makes the frame bitmap; FALSE when it cannot be made or the
    // budget has no room for it.
    BOOL CreateFrameBitmap(int width, int height, int bitsPerPixel, BOOL alpha, BOOL greyscale, int resolution);

    PLDIBSection* GetFrameBitmap() const { return m_pFrameBmp; }
    DWORD GetFrameDelay() const { return m_dwFrameDelay; }
    // The budget what it decodes is taken from.
    const std::shared_ptr<PLPictureBudget>& Budget() const { return m_share.Budget(); }

    // Members in the order of the decoder's description.
    DWORD m_dwFrameDelay;  // ms the current frame stays
    int m_nWidth;
    int m_nHeight;
    PLDIBSection* m_pFrameBmp;
    int m_bLoop;
    int m_bOpened;
    int m_bTransparent;
    int m_nTransColor;
    PLDataSource* m_pDataSource;

protected:
    // What the format keeps decoded besides the frame bitmap (resized before its buffers).
    PLBudgetShare m_share;
    // The next n bytes of the source, or null when fewer are left (nothing is consumed then).
    const BYTE* Take(int n);
    // Memory row of image line y (counted from the top) of the frame bitmap.
    BYTE* FrameLine(int y) const;

private:
    std::vector<BYTE> m_fileData;  // what the memory source of OpenFile and OpenBytes reads
    PLBudgetShare m_frameShare{m_share.Budget()};
};
