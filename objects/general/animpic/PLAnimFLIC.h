// PLAnimFLIC: our own decoder of FLI and FLC animations (256-colour frames, full and
// delta-compressed chunks), frame by frame into the decoder's 32-bpp bitmap.
#pragma once

#include <vector>

#include "objects/general/animpic/PLAnimBmp.h"

// The 128-byte file header, the fields the decoder uses.
struct tagFlicHeader {
    DWORD size;
    WORD magic;  // 0xAF11 FLI, 0xAF12 FLC
    WORD frames;
    WORD width;
    WORD height;
    WORD depth;
    WORD flags;
    WORD speed;  // FLI 1/70 s, FLC ms; kept in ms after OpenSource
    WORD reserved1;
    WORD reserved2;
};

struct tagFlicChunk {
    DWORD size;
    WORD type;
    WORD subChunks;
    WORD delay;
    WORD reserved;
    WORD width;
    WORD height;
};

enum {
    FLIC_RUNNING = 0,
    FLIC_ENDED = -1,
    FLIC_ERROR = -2,
    FLIC_CLOSED = -3,
};

class PLAnimFLIC : public PLAnimBmp {
public:
    PLAnimFLIC();
    ~PLAnimFLIC() override;

    BOOL OpenSource(PLDataSource* source) override;
    void Close() override;
    // The status: 0 while running.
    int NextFrame(int unused) override;

    tagFlicHeader m_header;
    tagFlicChunk m_chunk;
    DWORD m_palette[256];  // blue, green, red from the low byte up
    int m_nFrame;
    int m_nStatus;

private:
    void DecodeFrame();
    void DecodeSubChunks(const BYTE* data, DWORD size);
    void SubChunk(WORD type, const BYTE* data, DWORD size);
    // Draws every pixel again in the current colours.
    void Recolour();

    std::vector<BYTE> m_indices;  // the frame's colour indexes, line by line from the top
};
