// Point helpers shared by the play models that draw lines, arrows, polygons and
// apparatus. Angles are degrees, positive clockwise on the screen; rounding is
// floor(v + 0.5), so every model that uses them draws the same pixels.
#pragma once

#include "platform/win/types.h"

// The two points at distance d from A on either side of the line A->B; A twice when A = B.
void GetPerpendicularPoints(POINT a, POINT b, POINT* out1, POINT* out2, int d);
// P in the frame with origin A and x axis along A->B: (distance along, signed distance
// across, positive on the right-hand side as seen on the screen). P itself when A = B.
POINT ToSegmentFrame(POINT a, POINT b, POINT p);
// 1 when the path names a Windows Media file (".asf", ".wma", ".wmv" anywhere in its first
// 259 bytes, without regard to case), else 0.
int IsWindowsMediaFile(const char* path);
// Rotates the points in place about (cx, cy); returns n.
int RotatePoints(POINT* points, int n, int cx, int cy, double degrees);
// Scales the points in place about (cx, cy).
void ScalePoints(POINT* points, int n, int cx, int cy, double sx, double sy);
