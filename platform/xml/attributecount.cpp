/*
 * Follows XML markup one character at a time and counts the '=' signs of each start tag.
 * Everything it knows lies in members, so a tag, quoted value or closing mark may be split between
 * two Feed calls. Feed skips characters that cannot change the state and gives the rest to Step,
 * which leaves tags to Tag and declarations to Decl. Once refused_ is set it stays set, so a
 * counter serves one document.
 */
#include "platform/xml/attributecount.h"

#include <cstring>

namespace xmldom {
namespace {

const char kCommentStart[] = "--";
const char kCDataStart[] = "[CDATA[";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True while part could still grow into whole; a part longer than whole does not match.
bool StartsWith(const char* whole, const std::string& part) { return std::strncmp(whole, part.c_str(), part.size()) == 0; }

}  // namespace

bool AttributeCounter::Feed(const char* text, size_t size)
{
    const char* at = text;
    const char* const end = text + size;
    while (at < end && !refused_) {
        // Text, a value and an end tag end only at one character: the rest is passed over.
        char stop = 0;
        // Inside the internal subset ']' matters as well as '<', so there each character goes
        // through Step.
        if (state_ == State::kText && !subset_)
            stop = '<';
        else if (state_ == State::kValue || state_ == State::kDeclQuoted)
            stop = quote_;
        else if (state_ == State::kEndTag)
            stop = '>';
        if (stop) {
            const void* found = std::memchr(at, stop, static_cast<size_t>(end - at));
            // The run goes on past this piece; the state is kept and the next Feed resumes in it.
            if (!found) break;
            at = static_cast<const char*>(found);
        } else if (state_ == State::kTag) {
            // Inside a tag only its end and an attribute's '=' count.
            while (at < end && *at != '>' && *at != '=') ++at;
            if (at == end) break;
        }
        Step(*at++);
    }
    return !refused_;
}

// Compares and also records c, so it must see every character of the section exactly once. The
// mark must have two or three characters.
bool AttributeCounter::EndsWith(char c, const char* end)
{
    const size_t n = std::strlen(end);
    const bool ends = c == end[n - 1] && last_[1] == end[n - 2] && (n < 3 || last_[0] == end[n - 3]);
    last_[0] = last_[1];
    last_[1] = c;
    return ends;
}

void AttributeCounter::Step(char c)
{
    switch (state_) {
    case State::kText:
        if (c == '<') {
            state_ = State::kOpen;
        } else if (subset_ && c == ']') {
            // The rest of the document type, up to its '>'.
            subset_ = false;
            state_ = State::kDecl;
        }
        return;
    case State::kOpen:
        // Clearing the history keeps the opening from counting towards the close: in "<!-->" the
        // dashes were never recorded, so the comment stays open.
        last_[0] = last_[1] = 0;
        if (c == '/') {
            state_ = State::kEndTag;
        } else if (c == '?') {
            state_ = State::kPi;
        } else if (c == '!') {
            bang_.clear();
            state_ = State::kBang;
        } else {
            count_ = 0;
            state_ = State::kTag;
            Tag(c);
        }
        return;
    case State::kBang:
        bang_ += c;
        if (bang_ == kCommentStart) {
            state_ = State::kComment;
        } else if (bang_ == kCDataStart) {
            // While bang_ is still a prefix of either opening, nothing is decided and the next
            // character is awaited.
            state_ = State::kCData;
        } else if (!StartsWith(kCommentStart, bang_) && !StartsWith(kCDataStart, bang_)) {
            state_ = State::kDecl;
            const std::string seen = bang_;
            // The characters held back are replayed, so the '>' of "<!>" still ends the
            // declaration.
            for (char d : seen) Decl(d);
        }
        return;
    case State::kComment:
        if (EndsWith(c, "-->")) state_ = State::kText;
        return;
    case State::kCData:
        if (EndsWith(c, "]]>")) state_ = State::kText;
        return;
    case State::kPi:
        if (EndsWith(c, "?>")) state_ = State::kText;
        return;
    case State::kDecl:
        Decl(c);
        return;
    case State::kDeclQuoted:
        if (c == quote_) state_ = State::kDecl;
        return;
    case State::kEndTag:
        if (c == '>') state_ = State::kText;
        return;
    case State::kTag:
        Tag(c);
        return;
    case State::kAfterEquals:
        if (c == '"' || c == '\'') {
            quote_ = c;
            state_ = State::kValue;
        } else if (!IsSpace(c)) {
            // An unquoted character goes back to Tag, so a '>' here still closes the tag and
            // another '=' is still counted.
            state_ = State::kTag;
            Tag(c);
        }
        return;
    case State::kValue:
        // Only the same quote closes the value, so a="x=1>2" counts as one attribute.
        if (c == quote_) state_ = State::kTag;
        return;
    }
}

void AttributeCounter::Tag(char c)
{
    if (c == '>') {
        state_ = State::kText;
    } else if (c == '=') {
        // Each attribute has one '=' outside its value.
        if (++count_ > limit_) refused_ = true;
        state_ = State::kAfterEquals;
    }
}

void AttributeCounter::Decl(char c)
{
    if (c == '"' || c == '\'') {
        quote_ = c;
        state_ = State::kDeclQuoted;
    } else if (c == '[' && !subset_) {
        // The internal subset holds declarations, comments and instructions of its own.
        subset_ = true;
        state_ = State::kText;
    } else if (c == '>') {
        // For a declaration inside the subset, subset_ is still set, so text here means the subset
        // again, until its ']'.
        state_ = State::kText;
    }
}

}  // namespace xmldom
