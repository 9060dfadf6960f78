// The GDI layer in one include: objects, regions, bitmaps, brushes, pens, fonts, device
// contexts, clipping, fills, blits, lines, shapes, paths and text.
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/clip.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdiobj.h"
#include "platform/gdi/hatch.h"
#include "platform/gdi/line.h"
#include "platform/gdi/path.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/region.h"
#include "platform/gdi/shape.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/syscolor.h"
#include "platform/gdi/text.h"
