// The component categories manager over the registry store: category descriptions under
// "Component Categories", a class's categories under its class key. The system offers
// it by class id; here the module enters it into the built-in class table.
#pragma once

#include "platform/com/comcat.h"

// Makes CLSID_StdComponentCategoriesMgr creatable through CoCreateInstance (once is enough;
// calling again changes nothing).
void RegisterStdComponentCategoriesMgr();
