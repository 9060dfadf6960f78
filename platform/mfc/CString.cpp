#include "platform/mfc/CString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <vector>

#include "platform/text/codepage.h"

namespace {

// Index of each character start before 'limit' is visited through f(pos, len).
template <typename F>
void ForEachChar(const std::string& s, size_t from, F f)
{
    for (size_t i = 0; i < s.size();) {
        size_t n = text::CharLength(s.data(), i, s.size());
        if (i >= from && f(i, n)) return;
        i += n;
    }
}

bool InSet(const char* set, char c) { return set && c != '\0' && std::strchr(set, c) != nullptr; }

locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// "%I64d" and friends become "%lld"; everything else is passed through.
std::string TranslateFormat(const char* fmt)
{
    std::string out;
    for (const char* p = fmt; *p; ++p) {
        out += *p;
        if (*p != '%') continue;
        ++p;
        if (*p == '%') {
            out += '%';
            continue;
        }
        while (*p && std::strchr("-+ #0123456789.*", *p)) out += *p++;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            out += "ll";
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 3;
        }
        if (!*p) break;
        out += *p;
    }
    return out;
}

}  // namespace

std::string FormatString(const char* fmt, va_list args)
{
    if (!fmt) return std::string();
    std::string f = TranslateFormat(fmt);
    locale_t old = uselocale(CLocale());
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, f.c_str(), copy);
    va_end(copy);
    std::string out;
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else if (n >= 0) {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        va_copy(copy, args);
        std::vsnprintf(big.data(), big.size(), f.c_str(), copy);
        va_end(copy);
        out.assign(big.data(), static_cast<size_t>(n));
    }
    uselocale(old);
    return out;
}

char* CString::GetBuffer(int minLength)
{
    // The writable area is the string itself, padded with NULs up to minLength.
    if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength), '\0');
    return &s_[0];
}

char* CString::GetBufferSetLength(int length)
{
    s_.resize(static_cast<size_t>(std::max(length, 0)), '\0');
    return &s_[0];
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) newLength = static_cast<int>(std::strlen(s_.c_str()));
    s_.resize(std::min(static_cast<size_t>(newLength), s_.size()));
}

int CString::Compare(const char* s) const { return std::strcmp(s_.c_str(), s ? s : ""); }

int CString::CompareNoCase(const char* s) const
{
    if (!s) s = "";
    return text::CompareNoCase(s_.data(), s_.size(), s, std::strlen(s));
}

CString CString::Mid(int first) const { return Mid(first, GetLength() - first); }

CString CString::Mid(int first, int count) const
{
    int len = GetLength();
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first > len) return CString();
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
    size_t n = 0;
    while (n < s_.size() && InSet(set, s_[n])) ++n;
    return Left(static_cast<int>(n));
}

CString CString::SpanExcluding(const char* set) const
{
    size_t n = 0;
    while (n < s_.size() && !InSet(set, s_[n])) ++n;
    return Left(static_cast<int>(n));
}

CString CString::Tokenize(const char* tokens, int& start) const
{
    int len = GetLength();
    if (start < 0) return CString();
    if (!tokens || !*tokens) {
        if (start < len) {
            CString r = Mid(start);
            start = len + 1;
            return r;
        }
    } else if (start < len) {
        int p = start;
        while (p < len && InSet(tokens, s_[static_cast<size_t>(p)])) ++p;
        if (p < len) {
            int e = p;
            while (e < len && !InSet(tokens, s_[static_cast<size_t>(e)])) ++e;
            start = e + 1;
            return Mid(p, e - p);
        }
    }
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
    size_t n = 0;
    while (n < s_.size() && std::isspace(static_cast<unsigned char>(s_[n]))) ++n;
    s_.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(char target)
{
    size_t n = 0;
    while (n < s_.size() && s_[n] == target) ++n;
    s_.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(const char* targets)
{
    size_t n = 0;
    while (n < s_.size() && InSet(targets, s_[n])) ++n;
    s_.erase(0, n);
    return *this;
}

// Trailing bytes are trimmed by whole characters, so a trail byte is never cut alone.
namespace {
template <typename Pred>
void TrimRightBy(std::string& s, Pred pred)
{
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
    TrimRightBy(s_, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    return *this;
}

CString& CString::TrimRight(char target)
{
    TrimRightBy(s_, [target](char c) { return c == target; });
    return *this;
}

CString& CString::TrimRight(const char* targets)
{
    TrimRightBy(s_, [targets](char c) { return InSet(targets, c); });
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
        if (n == 1 && s_[i] == ch) found = static_cast<int>(i);
        return false;
    });
    return found;
}

int CString::FindOneOf(const char* set) const
{
    int found = -1;
    ForEachChar(s_, 0, [&](size_t i, size_t n) {
        if (n == 1 && InSet(set, s_[i])) {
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
