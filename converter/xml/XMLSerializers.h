// The converter's records and element callbacks: the player's, over the older revision
// of the archive, so that each callback reports TRUE and rectangles stay as loaded. Only
// the transition record differs: it holds its numbers as int.
#pragma once

#include "converter/xml/XMLArchive.h"
#include "docmodel/XMLSerializers.h"

namespace conv {

typedef XMLCallbackRevision<CXMLArchive>::EffectParam tagEffectParam;
using ::tagCustomEventInfo;
using ::tagKeyEventInfo;
using ::tagScriptInfo;
using ::tagTreeNodeInfo;
using ::tagVariableInfo;

using ::SerializeCharFormat;
using ::SerializeColor;
using ::SerializeCustomEvent;
using ::SerializeKeyEvent;
using ::SerializeLogFont;
using ::SerializePoint;
using ::SerializeRect;
using ::SerializeScript;
using ::SerializeSize;
using ::SerializeTransition;
using ::SerializeVariable;

}  // namespace conv
