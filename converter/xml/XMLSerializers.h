// The converter's records and element callbacks: the same keys in the same order as
// the player's, each callback reporting TRUE, and rectangles kept as they are.
#pragma once

#include "converter/xml/XMLArchive.h"
#include "platform/gdi/font.h"
#include "platform/mfc/CString.h"
#include "platform/win/charformat.h"

namespace conv {

// The stored parameters of an enter or exit transition.
struct tagEffectParam {
    char EffectName[256] = {};  // not part of the file
    int MainType = 0;
    int SubType = 0;
    int Speed = 0;
};

struct tagScriptInfo {
    CString Script;
    CString Description;
    CString VisualControl;
};

struct tagVariableInfo {
    CString Name;
    CString Description;
    CString Express;
};

struct tagKeyEventInfo {
    UINT VisualKey = 0;
    int Enable = 0;
    int Defined = 0;
    CString Description;
    tagScriptInfo Action;
};

struct tagCustomEventInfo {
    ULONG Enable = 0;
    int DefineAction = 0;
    int DefineEvent = 0;
    tagVariableInfo VariableAction;
    tagScriptInfo ScriptAction;
};

struct tagTreeNodeInfo {
    CString SceneName;
    int Level = 0;
};

BOOL SerializeTransition(CXMLArchive& ar, IXMLDOMElement* element, void* data);
BOOL SerializeScript(CXMLArchive& ar, IXMLDOMElement* element, void* data);
BOOL SerializeVariable(CXMLArchive& ar, IXMLDOMElement* element, void* data);
BOOL SerializeKeyEvent(CXMLArchive& ar, IXMLDOMElement* element, void* data);
BOOL SerializeCustomEvent(CXMLArchive& ar, IXMLDOMElement* element, void* data);
// Loading keeps the members as they come, without ordering them.
BOOL SerializeRect(CXMLArchive& ar, IXMLDOMElement* element, void* data);
BOOL SerializePoint(CXMLArchive& ar, IXMLDOMElement* element, void* data);
BOOL SerializeSize(CXMLArchive& ar, IXMLDOMElement* element, void* data);
BOOL SerializeLogFont(CXMLArchive& ar, IXMLDOMElement* element, void* data);
BOOL SerializeColor(CXMLArchive& ar, IXMLDOMElement* element, void* data);
BOOL SerializeCharFormat(CXMLArchive& ar, IXMLDOMElement* element, void* data);

}  // namespace conv
