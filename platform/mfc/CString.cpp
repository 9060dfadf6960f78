/*
 * Implements the text operations over one std::string, with all positions and counts in bytes.
 * Searching, trimming and reversing walk the text through ForEachChar, which steps by whole
 * characters, so a trail byte is not taken for a character of its own. Extraction, insertion and
 * deletion cut at the byte positions they are given, so callers should pass positions that lie on
 * character starts. Editing methods change the string in place and return either the object for
 * chaining or a count or length.
 */
#include "platform/mfc/CString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/win/crtnumber.h"

namespace {

// Index of each character start before 'limit' is visited through f(pos, len).
template <typename F>
void ForEachChar(const std::string& s, size_t from, F f)
{
    // The walk starts at 0 even when from is larger, because only the bytes before a position tell
    // whether it is a lead or a trail byte. If from falls on the trail byte of a pair at 0 and 1,
    // the first visit is at 2. The callback returns true to stop.
    for (size_t i = 0; i < s.size();) {
        size_t n = text::CharLength(s.data(), i, s.size());
        if (i >= from && f(i, n)) return;
        i += n;
    }
}

// A single-byte character in a set of single-byte characters; a double-byte character
// (n == 2) never matches, so a trail byte cannot pass for '\\' or a letter.
bool InSet(const char* set, const std::string& s, size_t i, size_t n)
{
    // The NUL test is needed because strchr also finds the terminator of the set, so an embedded
    // NUL would otherwise match every set.
    return n == 1 && set && s[i] != '\0' && std::strchr(set, s[i]) != nullptr;
}

// The blanks of the C locale, whatever the process locale says.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the leading run of whole characters that satisfy pred(i, n).
template <typename Pred>
size_t LeadingRun(const std::string& s, Pred pred)
{
    // Stays 0 when the first character already fails or the text is empty.
    size_t end = 0;
    ForEachChar(s, 0, [&](size_t i, size_t n) {
        if (!pred(i, n)) return true;
        end = i + n;
        return false;
    });
    return end;
}

}  // namespace

std::string FormatString(const char* fmt, va_list args) { return CrtFormatV(fmt, args); }

// The padding counts in GetLength until ReleaseBuffer cuts it off, so call that before using the
// string again. The pointer lasts until the string is next resized or reassigned.
char* CString::GetBuffer(int minLength)
{
    // The writable area is the string itself, padded with NULs up to minLength.
    if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength), '\0');
    return &s_[0];
}

char* CString::GetBufferSetLength(int length)
{
    // Unlike GetBuffer, this also shortens the string when length is below the current size.
    s_.resize(static_cast<size_t>(std::max(length, 0)), '\0');
    return &s_[0];
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) newLength = static_cast<int>(std::strlen(s_.c_str()));
    // The length can shrink here but not grow, so a too large newLength leaves the string as it
    // is.
    s_.resize(std::min(static_cast<size_t>(newLength), s_.size()));
}

// Null compares as empty text. strcmp stops at the first NUL, whereas operator== on two CStrings
// compares all bytes.
int CString::Compare(const char* s) const { return std::strcmp(s_.c_str(), s ? s : ""); }

int CString::CompareNoCase(const char* s) const
{
    if (!s) s = "";
    return text::CompareNoCase(s_.data(), s_.size(), s, std::strlen(s));
}

CString CString::Mid(int first) const
{
    return Mid(first < 0 ? 0 : first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    int len = GetLength();
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first > len) return CString();
    // Comparing with len - first avoids the overflow that first + count could cause. With length
    // 5, first 3 and count 10, the count becomes 2.
    if (count > len - first) count = len - first;
    return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const
{
    if (count < 0) count = 0;
    return CString(s_.substr(0, std::min(static_cast<size_t>(count), s_.size())));
}

CString CString::Right(int count) const
{
    if (count < 0) count = 0;
    size_t n = std::min(static_cast<size_t>(count), s_.size());
    return CString(s_.substr(s_.size() - n));
}

CString CString::SpanIncluding(const char* set) const
{
    // The run is measured in bytes, which is what Left expects. A null set matches nothing, so the
    // result is empty here and the whole text in SpanExcluding.
    return Left(static_cast<int>(LeadingRun(s_, [&](size_t i, size_t n) { return InSet(set, s_, i, n); })));
}

CString CString::SpanExcluding(const char* set) const
{
    return Left(static_cast<int>(LeadingRun(s_, [&](size_t i, size_t n) { return !InSet(set, s_, i, n); })));
}

// The caller's start carries the state between calls: begin with 0 and go on until it is -1. For
// "a,,b" with "," the first call returns "a" and sets 2, the second skips the empty field, returns
// "b" and sets 5, and the third returns an empty string and sets -1.
CString CString::Tokenize(const char* tokens, int& start) const
{
    int len = GetLength();
    if (start < 0) return CString();
    if (!tokens || !*tokens) {
        // The platform returns the rest without moving start; moving past the end keeps
        // a loop that calls again from spinning forever.
        if (start < len) {
            CString r = Mid(start);
            start = len + 1;
            return r;
        }
    } else if (start < len) {
        // Token boundaries are found by whole characters from start.
        size_t first = std::string::npos, last = s_.size();
        ForEachChar(s_, static_cast<size_t>(start), [&](size_t i, size_t n) {
            bool delimiter = InSet(tokens, s_, i, n);
            if (first == std::string::npos) {
                if (!delimiter) first = i;
                return false;
            }
            if (delimiter) {
                last = i;
                return true;
            }
            return false;
        });
        if (first != std::string::npos) {
            start = static_cast<int>(last) + 1;
            return Mid(static_cast<int>(first), static_cast<int>(last - first));
        }
    }
    // Reached when start is at or past the end, or when only delimiters are left. The -1, not the
    // empty string, marks the end.
    start = -1;
    return CString();
}

CString& CString::MakeUpper()
{
    text::MakeUpper(s_);
    return *this;
}

CString& CString::MakeLower()
{
    text::MakeLower(s_);
    return *this;
}

CString& CString::MakeReverse()
{
    // Reverse characters, keeping each double-byte pair in order.
    std::string r;
    r.reserve(s_.size());
    // Character bounds can be found only from the front, so they are collected first and then read
    // backwards.
    std::vector<std::pair<size_t, size_t>> chars;
    ForEachChar(s_, 0, [&](size_t i, size_t n) {
        chars.emplace_back(i, n);
        return false;
    });
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) r.append(s_, it->first, it->second);
    s_.swap(r);
    return *this;
}

int CString::Replace(char oldCh, char newCh)
{
    int count = 0;
    if (oldCh == newCh) return 0;
    ForEachChar(s_, 0, [&](size_t i, size_t n) {
        if (n == 1 && s_[i] == oldCh) {
            // The walk has already taken this character's length, so overwriting the byte does not
            // upset the step to the next one.
            s_[i] = newCh;
            ++count;
        }
        return false;
    });
    return count;
}

int CString::Replace(const char* oldText, const char* newText)
{
    if (!oldText || !*oldText) return 0;
    if (!newText) newText = "";
    size_t oldLen = std::strlen(oldText);
    std::string out;
    int count = 0;
    size_t i = 0;
    while (i < s_.size()) {
        // Matches are tried at character starts only, so none can begin on a trail byte. Near the
        // end compare sees a shorter piece, which cannot equal oldText. Inserted text is not
        // searched again: replacing "aa" with "a" in "aaaa" gives "aa" and a count of 2.
        if (s_.compare(i, oldLen, oldText) == 0) {
            out += newText;
            i += oldLen;
            ++count;
        } else {
            size_t n = text::CharLength(s_.data(), i, s_.size());
            out.append(s_, i, n);
            i += n;
        }
    }
    // Without a match the string keeps its buffer.
    if (count) s_.swap(out);
    return count;
}

int CString::Remove(char ch)
{
    std::string out;
    int count = 0;
    ForEachChar(s_, 0, [&](size_t i, size_t n) {
        if (n == 1 && s_[i] == ch)
            ++count;
        else
            out.append(s_, i, n);
        return false;
    });
    if (count) s_.swap(out);
    return count;
}

int CString::Insert(int index, char ch)
{
    // An index below 0 inserts at the front and one past the end appends.
    index = std::clamp(index, 0, GetLength());
    s_.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* s)
{
    index = std::clamp(index, 0, GetLength());
    if (s) s_.insert(static_cast<size_t>(index), s);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0) index = 0;
    if (count > 0 && index < GetLength()) {
        // Limits the count to the bytes after index, so a huge count deletes to the end.
        count = std::min(count, GetLength() - index);
        s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    }
    return GetLength();
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(const char* targets) { return TrimRight(targets).TrimLeft(targets); }

CString& CString::TrimLeft()
{
    s_.erase(0, LeadingRun(s_, [&](size_t i, size_t n) { return n == 1 && IsBlank(s_[i]); }));
    return *this;
}

CString& CString::TrimLeft(char target)
{
    s_.erase(0, LeadingRun(s_, [&](size_t i, size_t n) { return n == 1 && s_[i] == target; }));
    return *this;
}

CString& CString::TrimLeft(const char* targets)
{
    s_.erase(0, LeadingRun(s_, [&](size_t i, size_t n) { return InSet(targets, s_, i, n); }));
    return *this;
}

// Trailing bytes are trimmed by whole characters, so a trail byte is never cut alone.
namespace {
template <typename Pred>
void TrimRightBy(std::string& s, Pred pred)
{
    // Holds the end of the last character that must stay. The scan runs forward because a trail
    // byte cannot be recognised from behind: "  a  " leaves keep at 3, and text made up of trimmed
    // characters leaves it at 0.
    size_t keep = 0;
    ForEachChar(s, 0, [&](size_t i, size_t n) {
        if (!(n == 1 && pred(s[i]))) keep = i + n;
        return false;
    });
    s.resize(keep);
}
}  // namespace

CString& CString::TrimRight()
{
    TrimRightBy(s_, IsBlank);
    return *this;
}

CString& CString::TrimRight(char target)
{
    TrimRightBy(s_, [target](char c) { return c == target; });
    return *this;
}

CString& CString::TrimRight(const char* targets)
{
    // A null set trims nothing, and NUL is excluded because strchr would find the set's
    // terminator.
    TrimRightBy(s_, [targets](char c) { return c != '\0' && targets && std::strchr(targets, c); });
    return *this;
}

int CString::Find(char ch, int start) const
{
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    int found = -1;
    ForEachChar(s_, static_cast<size_t>(start), [&](size_t i, size_t n) {
        if (n == 1 && s_[i] == ch) {
            found = static_cast<int>(i);
            return true;
        }
        return false;
    });
    return found;
}

int CString::Find(const char* sub, int start) const
{
    if (start < 0) start = 0;
    // A start equal to the length is allowed here, unlike in the character search, so an empty sub
    // is found at the very end.
    if (start > GetLength() || !sub) return -1;
    size_t subLen = std::strlen(sub);
    if (subLen == 0) return start;
    int found = -1;
    ForEachChar(s_, static_cast<size_t>(start), [&](size_t i, size_t) {
        if (s_.compare(i, subLen, sub) == 0) {
            found = static_cast<int>(i);
            return true;
        }
        return false;
    });
    return found;
}

int CString::ReverseFind(char ch) const
{
    int found = -1;
    ForEachChar(s_, 0, [&](size_t i, size_t n) {
        // The walk does not stop at a match; later ones overwrite found, which leaves the last.
        if (n == 1 && s_[i] == ch) found = static_cast<int>(i);
        return false;
    });
    return found;
}

int CString::FindOneOf(const char* set) const
{
    int found = -1;
    ForEachChar(s_, 0, [&](size_t i, size_t n) {
        if (InSet(set, s_, i, n)) {
            found = static_cast<int>(i);
            return true;
        }
        return false;
    });
    return found;
}

void CString::Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The text is built completely before s_ is replaced, so an argument may point into this
    // string's own buffer.
    s_ = FormatString(fmt, args);
    va_end(args);
}

void CString::FormatV(const char* fmt, va_list args) { s_ = FormatString(fmt, args); }

void CString::AppendFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    s_ += FormatString(fmt, args);
    va_end(args);
}
