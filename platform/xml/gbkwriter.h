// The indented GB2312-labelled text of a plain document (elements, attributes and texts,
// no namespaces), written from the tree in one pass: the same bytes as libxml2's indented
// save through the GB2312 handler, without its UTF-8 buffer, conversion buffer and copies.
// Internal to platform/xml.
#pragma once

#include <string>

#include <libxml/tree.h>

namespace xmldom {

// Appends the document's text to out (declaring encoding, one of the names of the
// GB2312 handler). False, with out as it was, when the tree holds anything else: the
// caller then saves through libxml2.
bool WriteIndentedGbk(xmlDocPtr doc, const std::string& encoding, std::string& out);

}  // namespace xmldom
