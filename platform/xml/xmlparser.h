// Safe parsing of outside XML into a libxml2 tree (internal to platform/xml): no
// network, no DTD loading, no entity expansion, entity declarations and external DTDs
// refused, input size and nesting depth limited, errors collected instead of printed.
#pragma once

#include <string>

#include <libxml/tree.h>

#include "platform/win/hresult.h"
#include "platform/xml/domdocument.h"

namespace xmldom {

struct ParseOutcome {
    xmlDocPtr doc = nullptr;  // owned by the caller; null on failure
    HRESULT code = S_OK;      // XML_E_* on failure
    std::string reason;
    long line = 0;
    long column = 0;
    std::string encoding;  // the declared encoding, empty when none
};

// Told of each element that closes at a depth up to maxDepth (the root element is at depth 1)
// while the parse builds the tree, with the element still in its parent. From the first call
// on the hook owns doc (the document being built): the parse no longer frees it, and a failed
// parse leaves it to the hook.
class ElementHook {
public:
    virtual ~ElementHook() = default;
    virtual void Closed(xmlDocPtr doc, xmlNodePtr element, int depth) = 0;
    int maxDepth = 0;
};

// Bytes of a file: the declared (or detected) encoding is honoured. The parse reads the
// bytes where they are; input over maxBytes (kXmlMaxLocalInputBytes at most) is refused.
ParseOutcome ParseBytes(const char* data, size_t size, ElementHook* hook = nullptr,
                        size_t maxBytes = kXmlMaxInputBytes);
// Unicode text already in UTF-8: any declared encoding is ignored.
ParseOutcome ParseUtf8Text(const char* data, size_t size, ElementHook* hook = nullptr,
                           size_t maxBytes = kXmlMaxInputBytes);
// The refusal of input over maxBytes.
ParseOutcome TooLarge(size_t maxBytes);
// A failure without parsing (size, unreadable source).
ParseOutcome ParseFailure(HRESULT code, const std::string& reason);

}  // namespace xmldom
