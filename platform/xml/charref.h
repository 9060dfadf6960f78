// The references the XML writers put for the characters they escape.
#pragma once

namespace xmldom {

// The reference of one of < > & " and carriage return, line feed and tab; null for any other
// character.
inline const char* CharReference(unsigned char c)
{
    switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '\r': return "&#13;";
    case '"': return "&quot;";
    case '\n': return "&#10;";
    case '\t': return "&#9;";
    default: return nullptr;
    }
}

}  // namespace xmldom
