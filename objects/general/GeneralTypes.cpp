#include "objects/general/GeneralTypes.h"

#include "docmodel/ZVDObjData.h"
#include "objects/general/animpic/ZVDAnimate.h"
#include "objects/general/button/ZVDButton.h"
#include "objects/general/checkradio/ZVDButtonCheckRadio.h"
#include "objects/general/drawboard/ZVDDrawPanel.h"
#include "objects/general/edit/ZVDEdit.h"
#include "objects/general/flash/ZVDFlash.h"
#include "objects/general/frameanim/ZVDCarton.h"
#include "objects/general/group/ZVDPlayMGroup.h"
#include "objects/general/hotspot/ZVDHotspot.h"
#include "objects/general/image/ZVDImage.h"
#include "objects/general/label/ZVDLabel.h"
#include "objects/general/metafile/ZVDMetaFile.h"
#include "objects/general/ole/ZVDOleObj.h"
#include "objects/general/quiz/ZVDQuiz.h"
#include "objects/general/richtext/ZVDRTFEdit.h"
#include "objects/general/movie/ZVDMovie.h"
#include "objects/general/movie/ZVDQTMovie.h"
#include "objects/general/scrollbar/ZVDScrollBar.h"
#include "objects/general/sound/ZVDSound.h"
#include "objects/general/text3d/ZVD3DText.h"
#include "objects/general/timer/ZVDTimer.h"
#include "platform/gdi/font.h"

void ZVDRegisterGeneralTypes()
{
    // The font objects draw with unless a work says otherwise is made ready with the font
    // database, before a page draws its first text (a button's, when a page shows one).
    gdi::AddFontToWarm(CZVDObjData::DefaultLogFont());
    ZVDRegisterLabelTypes();
    ZVDRegisterButtonTypes();
    ZVDRegisterEditTypes();
    ZVDRegisterCheckRadioTypes();
    ZVDRegisterQuizTypes();
    ZVDRegisterImageTypes();
    ZVDRegisterFrameAnimTypes();
    ZVDRegisterHotspotTypes();
    ZVDRegisterTimerTypes();
    ZVDRegisterDrawBoardTypes();
    ZVDRegisterAnimPicTypes();
    ZVDRegisterMetafileTypes();
    ZVDRegisterOleTypes();
    ZVDRegisterScrollBarTypes();
    ZVDRegisterRichTextTypes();
    ZVDRegisterSoundTypes();
    ZVDRegister3DTextTypes();
    ZVDRegisterFlashTypes();
    ZVDRegisterMovieTypes();
    ZVDRegisterQTMovieTypes();
    // Objects with a group number gather into run-time groups.
    ZVDRegisterGroupTypes();
}
