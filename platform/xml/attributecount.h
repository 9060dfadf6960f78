// Counts the attributes of each start tag of XML text in UTF-8, fed in pieces, so that a
// tag with too many is refused before libxml2 reads it (its check for repeated attribute
// names takes time in the square of their number). The text is followed as a well-formed
// document; the parse stops at its first fatal error, so what follows one is never read.
// Internal to platform/xml.
#pragma once

#include <cstddef>
#include <string>

namespace xmldom {

class AttributeCounter {
public:
    explicit AttributeCounter(int limit) : limit_(limit) {}

    // The next piece of the text; false once a start tag has more attributes than the limit.
    bool Feed(const char* text, size_t size);

private:
    enum class State {
        kText,         // character data, or the document type's internal subset
        kOpen,         // after '<'
        kBang,         // after "<!": a comment, a CDATA section or a declaration
        kComment,      // until "-->"
        kCData,        // until "]]>"
        kPi,           // until "?>"
        kDecl,         // a declaration, until its '>' outside quotes
        kDeclQuoted,   // a quoted string inside a declaration
        kEndTag,       // until '>'
        kTag,          // inside a start tag, outside values
        kAfterEquals,  // before an attribute's value
        kValue,        // inside an attribute's quoted value
    };

    void Step(char c);
    void Tag(char c);
    void Decl(char c);
    bool EndsWith(char c, const char* end);

    const int limit_;
    State state_ = State::kText;
    int count_ = 0;
    char quote_ = 0;
    std::string bang_;  // what follows "<!" while it is told apart
    char last_[2] = {0, 0};  // the two characters before, for "-->", "]]>" and "?>"
    bool subset_ = false;  // inside the document type's '[' ... ']'
    bool refused_ = false;
};

}  // namespace xmldom
