// PLAnimGif: the animated-GIF decoder on giflib. The whole file is read at open to find
// damage, and read again an image at a time: each NextFrame reads the next image and draws
// it onto the canvas after the previous one's disposal, holding only that image's raster.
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

    GifFileType* m_pGif;  // read up to the image drawn last (its descriptor and raster kept)
    int m_nFrame;
    int m_nLastDisposal;  // of the frame drawn last; -1 none

private:
    void FillRect(int left, int top, int width, int height, DWORD colour);
    // The file opened again from its start (the old handle closed); null when it cannot be.
    GifFileType* Reopen();

    int m_nImages = 0;             // in the file
    std::vector<BYTE> m_previous;  // the canvas before an image to be restored from
    PLBudgetShare m_previousShare{m_share.Budget()};
};
