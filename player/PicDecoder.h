// The player's one picture decoder: every picture of a work is decoded by it, from a COM
// stream into a 32-bit bitmap (PLPicDecoder::MakeBmpFromStream, defined with it).
#pragma once

#include "platform/picture/planydec.h"

// The module-wide any-format decoder (user-interface thread only).
PLAnyPicDecoder& GetPicDecoder();
