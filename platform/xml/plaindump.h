// An element written as XML text in UTF-8 straight into a string, as libxml2's
// xmlNodeDump(buffer, doc, node, 0, 0) writes it, for the elements most documents are made
// of: elements and attributes without namespaces, text and attribute values in well-formed
// UTF-8. libxml2 writes through a buffer a few bytes at a time, which made writing the
// objects of a work's pages as text a quarter of opening it. Internal to platform/xml.
#pragma once

#include <string>

#include <libxml/tree.h>

namespace xmldom {

// Appends the element to out and returns true; returns false, out as it was, for anything
// else in it (comments, CDATA, entity references, namespaces, processing instructions,
// bytes that are not UTF-8), which the caller then writes through xmlNodeDump.
bool AppendPlainXml(const xmlDoc* doc, const xmlNode* element, std::string& out);

}  // namespace xmldom
