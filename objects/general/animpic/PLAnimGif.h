// PLAnimGif: the animated-GIF decoder on giflib. The whole file is read at open; each
// NextFrame draws the next image onto the canvas after the previous one's disposal.
#pragma once

#include <vector>

#include "objects/general/animpic/PLAnimBmp.h"

struct GifFileType;

class PLAnimGif : public PLAnimBmp {
public:
    PLAnimGif();
    ~PLAnimGif() override;

    BOOL OpenSource(PLDataSource* source) override;
    void Close() override;
    // 1 once opened, else 0.
    int NextFrame(int unused) override;

    GifFileType* m_pGif;  // all images read
    int m_nFrame;
    int m_nLastDisposal;  // of the frame drawn last; -1 none

private:
    void FillRect(int left, int top, int width, int height, DWORD colour);

    std::vector<BYTE> m_previous;  // the canvas before an image to be restored from
};
