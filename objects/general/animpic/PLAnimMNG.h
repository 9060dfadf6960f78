// PLAnimMNG: the MNG decoder on libmng. libmng reads the stream, draws each frame through
// canvas lines of the frame bitmap and asks for the wait before the next one.
#pragma once

#include <vector>

#include "objects/general/animpic/PLAnimBmp.h"

class PLAnimMNG : public PLAnimBmp {
public:
    PLAnimMNG();
    ~PLAnimMNG() override;

    // Reads the stream and shows the first frame.
    BOOL OpenSource(PLDataSource* source) override;
    void Close() override;
    // One step of libmng's display; 1.
    int NextFrame(int unused) override;

    void* m_hMNG;  // the libmng handle

    // libmng reported an error: the animation stays on its last frame.
    BOOL m_bFailed;
    // libmng waits for its timer: only then may the display be resumed.
    BOOL m_bWaiting;
    std::vector<BYTE> m_scratchLine;  // a canvas line libmng asks for outside the bitmap
};
