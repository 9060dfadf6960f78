#include "objects/general/GeneralTypes.h"

#include "objects/general/timer/ZVDTimer.h"

void ZVDRegisterGeneralTypes()
{
    ZVDRegisterTimerTypes();
}
