#include "objects/general/GeneralTypes.h"

#include "objects/general/button/ZVDButton.h"
#include "objects/general/drawboard/ZVDDrawPanel.h"
#include "objects/general/frameanim/ZVDCarton.h"
#include "objects/general/group/ZVDPlayMGroup.h"
#include "objects/general/hotspot/ZVDHotspot.h"
#include "objects/general/image/ZVDImage.h"
#include "objects/general/label/ZVDLabel.h"
#include "objects/general/timer/ZVDTimer.h"

void ZVDRegisterGeneralTypes()
{
    ZVDRegisterLabelTypes();
    ZVDRegisterButtonTypes();
    ZVDRegisterImageTypes();
    ZVDRegisterFrameAnimTypes();
    ZVDRegisterHotspotTypes();
    ZVDRegisterTimerTypes();
    ZVDRegisterDrawBoardTypes();
    // Objects with a group number gather into run-time groups.
    ZVDRegisterGroupTypes();
}
