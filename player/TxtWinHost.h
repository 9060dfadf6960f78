// The windowless text host the control's input handling drives: its class and the record
// a play model that lets the user type hands out.
#pragma once

#include "objects/general/texthost/TxtWinHost.h"
