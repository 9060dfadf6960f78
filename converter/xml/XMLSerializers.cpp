/*
 * Callbacks that exchange one record each between an element and memory, called by the archive's
 * SerializeElement and ReadNextElement. Each casts the untyped pointer to its record and leaves
 * the keys to xmlrecords; the cast is not checked, so the caller must pair callback and data type
 * correctly.
 */
#include "converter/xml/XMLSerializers.h"

#include "docmodel/XMLRecordExchange.h"

namespace conv {

BOOL SerializeTransition(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::Transition(ar, *static_cast<tagEffectParam*>(data));
    // ReadNextElement passes this result on, where FALSE would look like the end of the list.
    return TRUE;
}

BOOL SerializeScript(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::ScriptKeys(ar, *static_cast<tagScriptInfo*>(data));
    return TRUE;
}

BOOL SerializeVariable(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::VariableKeys(ar, *static_cast<tagVariableInfo*>(data));
    return TRUE;
}

BOOL SerializeKeyEvent(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    // A key event contains scripts, so the script callback goes along for the nested records.
    xmlrecords::KeyEventKeys(ar, *static_cast<tagKeyEventInfo*>(data), SerializeScript);
    return TRUE;
}

BOOL SerializeCustomEvent(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::CustomEventKeys(ar, *static_cast<tagCustomEventInfo*>(data), SerializeScript, SerializeVariable);
    return TRUE;
}

BOOL SerializeRect(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::RectKeys(ar, *static_cast<RECT*>(data), false);
    return TRUE;
}

BOOL SerializePoint(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::PointKeys(ar, *static_cast<POINT*>(data));
    return TRUE;
}

BOOL SerializeSize(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::SizeKeys(ar, *static_cast<SIZE*>(data));
    return TRUE;
}

BOOL SerializeLogFont(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::LogFontKeys(ar, *static_cast<LOGFONT*>(data));
    return TRUE;
}

BOOL SerializeColor(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::ColorKeys(ar, *static_cast<COLORREF*>(data));
    return TRUE;
}

BOOL SerializeCharFormat(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    // The colour callback is handed in so that colours inside a format are exchanged just as
    // SerializeColor does it.
    xmlrecords::CharFormatKeys(ar, *static_cast<CHARFORMAT2*>(data), SerializeColor);
    return TRUE;
}

}  // namespace conv
