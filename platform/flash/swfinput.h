// Typing into an input text field: characters, line breaks and the editing keys, within
// the field's character limit and restrict rule.
#pragma once

#include <string>

#include "platform/flash/swf.h"

namespace flash {

// A field's selection in UTF-16 units; the caret stands at end.
struct FieldCaret {
    int begin = 0, end = 0;
};

// Whether a field's restrict rule lets c in: the characters listed, "a-z" ranges, "^"
// turning the characters after it into ones refused, "\" taking the next one as it is.
bool RestrictAllows(const std::u16string& rule, char16_t c);

// A typed character replaces the selection ("\r" a line break, only in a multiline field),
// in the field's typing format when it has one, else in the format before it. True when
// the text changed.
bool TypeChar(EditText& edit, FieldCaret& caret, char16_t c);

// Backspace, Delete, Left, Right, Home and End (virtual key codes). True when the key is
// one of them (the text or the caret may have changed); *changed when the text did.
bool TypeKey(EditText& edit, FieldCaret& caret, int vk, bool* changed);

}  // namespace flash
