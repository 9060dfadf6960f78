// Netpbm colour pixmaps (P3 text, P6 binary), 8 or 16 bits per sample.
#pragma once

#include "platform/picture/plpnm.h"

class PLPPMDecoder : public PLPNMDecoder {
public:
    PLPPMDecoder() : PLPNMDecoder('3', '6', 3) {}
};
