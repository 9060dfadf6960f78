// The general object families of the module.
#pragma once

// Enters the create functions of every general object type into the type registry.
void ZVDRegisterGeneralTypes();
