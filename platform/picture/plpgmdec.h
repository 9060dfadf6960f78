// Netpbm grey maps (P2 text, P5 binary), 8 or 16 bits per sample.
#pragma once

#include "platform/picture/plpnm.h"

class PLPGMDecoder : public PLPNMDecoder {
public:
    PLPGMDecoder() : PLPNMDecoder('2', '5', 1) {}
};
