// The math figures' entry into the type registry.
#pragma once

// Enters the create functions of the line and the point; the entries filled.
int ZVDRegisterMathShapeTypes();
