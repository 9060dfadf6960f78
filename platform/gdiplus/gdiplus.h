// The GDI+ layer in one include: value types, colours, matrices, paths, pens, brushes,
// regions, images, fonts and string formats, graphics and start-up.
#pragma once

#include "platform/gdiplus/brush.h"
#include "platform/gdiplus/color.h"
#include "platform/gdiplus/font.h"
#include "platform/gdiplus/graphics.h"
#include "platform/gdiplus/image.h"
#include "platform/gdiplus/matrix.h"
#include "platform/gdiplus/path.h"
#include "platform/gdiplus/pen.h"
#include "platform/gdiplus/region.h"
#include "platform/gdiplus/startup.h"
#include "platform/gdiplus/types.h"
