// The media-player pane's player: the recorded video opened as a multimedia stream, its
// position following the replaceable clock while it plays.
#pragma once

#include <memory>

#include "player/ZVOCXPlayerPanes.h"

std::unique_ptr<CVideoBackend> CreateStreamVideoBackend();
