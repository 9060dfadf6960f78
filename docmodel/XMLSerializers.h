// The small records of the work file and their element callbacks: each callback
// exchanges one record with the element its archive is positioned on, in both
// directions, in one fixed key order (the order of the keys in the file).
#pragma once

#include "docmodel/XMLArchive.h"
#include "platform/gdi/font.h"
#include "platform/mfc/CString.h"
#include "platform/win/charformat.h"

// The stored parameters of an enter or exit transition.
struct tagEffectParam {
    char EffectName[256] = {};  // not part of the file
    UINT MainType = 0;
    UINT SubType = 0;
    UINT Speed = 0;
};

// One event script.
struct tagScriptInfo {
    CString Script;
    CString Description;
    CString VisualControl;
};

// One variable assignment: a variable name and the expression assigned to it.
struct tagVariableInfo {
    CString Name;
    CString Description;
    CString Express;
};

struct tagKeyEventInfo {
    UINT VisualKey = 0;  // virtual key code
    int Enable = 0;
    int Defined = 0;
    CString Description;
    tagScriptInfo Action;
};

// A condition trigger: VariableAction's expression is the condition, ScriptAction runs.
struct tagCustomEventInfo {
    ULONG Enable = 0;  // low 16 bits: armed; 0x10000: stays armed after firing
    int DefineAction = 0;
    int DefineEvent = 0;
    tagVariableInfo VariableAction;
    tagScriptInfo ScriptAction;
};

// One entry of a work's page list.
struct tagTreeNodeInfo {
    CString SceneName;
    int Level = 0;  // depth in the list, 0 at the top
};

// tagEffectParam: "MainType", "SubType", "Speed".
void SerializeTransition(CXMLArchive& ar, IXMLDOMElement* element, void* data);
// tagScriptInfo: "Description", "Script", "VisualControl".
void SerializeScript(CXMLArchive& ar, IXMLDOMElement* element, void* data);
// tagVariableInfo: "Name", "Express", "Description".
void SerializeVariable(CXMLArchive& ar, IXMLDOMElement* element, void* data);
// tagKeyEventInfo: "VisualKey", "Defined", "Enable", "Description", then "Action".
void SerializeKeyEvent(CXMLArchive& ar, IXMLDOMElement* element, void* data);
// tagCustomEventInfo: "Enable", "DefineEvent", "DefineAction", then both actions in one
// "Action" element (which therefore holds one "Description", the variable's).
void SerializeCustomEvent(CXMLArchive& ar, IXMLDOMElement* element, void* data);
// RECT as the attributes "Top", "Left", "Right", "Bottom"; normalised on loading.
void SerializeRect(CXMLArchive& ar, IXMLDOMElement* element, void* data);
// POINT as the attributes "X", "Y".
void SerializePoint(CXMLArchive& ar, IXMLDOMElement* element, void* data);
// SIZE as the attributes "Cx", "Cy".
void SerializeSize(CXMLArchive& ar, IXMLDOMElement* element, void* data);
// LOGFONT as child elements, "lfFaceName" first.
void SerializeLogFont(CXMLArchive& ar, IXMLDOMElement* element, void* data);
// A COLORREF with alpha in the top byte as the attributes "Red", "Green", "Blue", "Alpha".
void SerializeColor(CXMLArchive& ar, IXMLDOMElement* element, void* data);
// CHARFORMAT2 (ANSI) as child elements, "szFaceName" first; the colours as elements.
void SerializeCharFormat(CXMLArchive& ar, IXMLDOMElement* element, void* data);
