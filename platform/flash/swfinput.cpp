/*
 * Edits a field's UTF-16 text one typed character or editing key at a time. Both entry points
 * first pull the caller's selection back inside the text, then settle whether the input applies
 * before they touch anything. Text goes in and out through InsertFieldText and EraseFieldText, and
 * the caret is moved here to match. After an accepted character or a handled key the selection is
 * collapsed, unless Delete found nothing to remove, when it was collapsed already.
 */
#include "platform/flash/swfinput.h"

#include <algorithm>

#include "platform/flash/swffield.h"

namespace flash {

namespace {

// Characters a field holds at most, whatever its own limit.
constexpr size_t kMaxTypedChars = 1u << 20;

// The caret is kept apart from the text, so it can lie beyond the end once the text has become
// shorter; the indexes used below rely on 0 <= begin, end <= size.
void Clamp(const EditText& edit, FieldCaret& caret)
{
    const int size = static_cast<int>(edit.text.size());
    caret.begin = std::max(0, std::min(caret.begin, size));
    caret.end = std::max(0, std::min(caret.end, size));
}

// Takes the selection out of the text; the caret where it began.
bool EraseSelection(EditText& edit, FieldCaret& caret)
{
    int from = std::min(caret.begin, caret.end), to = std::max(caret.begin, caret.end);
    caret.begin = caret.end = from;
    if (from == to) return false;
    EraseFieldText(edit, static_cast<size_t>(from), static_cast<size_t>(to - from));
    return true;
}

}  // namespace

bool RestrictAllows(const std::u16string& rule, char16_t c)
{
    // A rule that starts by refusing lets in whatever it does not name.
    bool allowed = !rule.empty() && rule[0] == u'^';
    bool refusing = false;
    // The last part of the rule that names c decides. With "a-z^m", "m" is let in by the range and
    // then refused, while "n" stays allowed. An empty rule lets nothing in.
    for (size_t i = 0; i < rule.size(); ++i) {
        char16_t from = rule[i];
        if (from == u'^') {
            refusing = !refusing;
            continue;
        }
        if (from == u'\\' && i + 1 < rule.size()) from = rule[++i];
        char16_t to = from;
        // A range needs a character after the "-", so in "a-" the dash stands for itself.
        if (i + 2 < rule.size() && rule[i + 1] == u'-') {
            i += 2;
            to = rule[i];
            if (to == u'\\' && i + 1 < rule.size()) to = rule[++i];
        }
        if (c >= from && c <= to) allowed = !refusing;
    }
    return allowed;
}

bool TypeChar(EditText& edit, FieldCaret& caret, char16_t c)
{
    Clamp(edit, caret);
    if (c == u'\r' || c == u'\n') {
        if (!edit.multiline) return false;
        // Both line breaks are stored as one form, and neither is held to the restrict rule.
        c = u'\r';
    } else if (c < 0x20 || c == 0x7F) {
        return false;
    } else if (edit.hasRestrict && !RestrictAllows(edit.restrict, c)) {
        return false;
    }
    int from = std::min(caret.begin, caret.end), to = std::max(caret.begin, caret.end);
    // The length once the selection is replaced: 10 characters with 3 selected give 8, so a full
    // field still takes a character over a selection. Tested before erasing, so a refused
    // character leaves the selection whole. A maxLength of 0 sets no limit.
    size_t after = edit.text.size() - static_cast<size_t>(to - from) + 1;
    if ((edit.maxLength && after > edit.maxLength) || after > kMaxTypedChars) return false;
    EraseSelection(edit, caret);
    InsertFieldText(edit, static_cast<size_t>(caret.end), std::u16string(1, c),
                    edit.hasTypingFormat ? &edit.typingFormat : nullptr);
    caret.begin = ++caret.end;
    return true;
}

bool TypeKey(EditText& edit, FieldCaret& caret, int vk, bool* changed)
{
    Clamp(edit, caret);
    *changed = false;
    const int size = static_cast<int>(edit.text.size());
    switch (vk) {
    case 8:  // Backspace
    case 46:  // Delete
        if (caret.begin != caret.end) {
            *changed = EraseSelection(edit, caret);
        } else if (vk == 8 && caret.end > 0) {
            EraseFieldText(edit, static_cast<size_t>(--caret.end), 1);
            caret.begin = caret.end;
            *changed = true;
        } else if (vk == 46 && caret.end < size) {
            EraseFieldText(edit, static_cast<size_t>(caret.end), 1);
            *changed = true;
        }
        return true;
    case 37:  // Left
        // With a selection, Left only collapses it to its lower end; the caret steps back by one
        // only when nothing is selected. Right mirrors this at the upper end.
        caret.end = caret.begin != caret.end ? std::min(caret.begin, caret.end) : std::max(0, caret.end - 1);
        caret.begin = caret.end;
        return true;
    case 39:  // Right
        caret.end = caret.begin != caret.end ? std::max(caret.begin, caret.end) : std::min(size, caret.end + 1);
        caret.begin = caret.end;
        return true;
    case 36:  // Home
        caret.begin = caret.end = 0;
        return true;
    case 35:  // End
        caret.begin = caret.end = size;
        return true;
    default:
        return false;
    }
}

}  // namespace flash
