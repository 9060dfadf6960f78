#include "docmodel/XMLSerializers.h"

#include "docmodel/XMLRecordExchange.h"

void SerializeTransition(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::Transition(ar, *static_cast<tagEffectParam*>(data));
}

void SerializeScript(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::ScriptKeys(ar, *static_cast<tagScriptInfo*>(data));
}

void SerializeVariable(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::VariableKeys(ar, *static_cast<tagVariableInfo*>(data));
}

void SerializeKeyEvent(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::KeyEventKeys(ar, *static_cast<tagKeyEventInfo*>(data), SerializeScript);
}

void SerializeCustomEvent(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::CustomEventKeys(ar, *static_cast<tagCustomEventInfo*>(data), SerializeScript, SerializeVariable);
}

void SerializeRect(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::RectKeys(ar, *static_cast<RECT*>(data), true);
}

void SerializePoint(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::PointKeys(ar, *static_cast<POINT*>(data));
}

void SerializeSize(CXMLArchive& ar, IXMLDOMElement*, void* data) { xmlrecords::SizeKeys(ar, *static_cast<SIZE*>(data)); }

void SerializeLogFont(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::LogFontKeys(ar, *static_cast<LOGFONT*>(data));
}

void SerializeColor(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::ColorKeys(ar, *static_cast<COLORREF*>(data));
}

void SerializeCharFormat(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    xmlrecords::CharFormatKeys(ar, *static_cast<CHARFORMAT2*>(data), SerializeColor);
}
