// The function graph's entry into the type registry.
#pragma once

// Enters the create function of the function graph; the entries filled.
int ZVDRegisterFuncGraphType();
