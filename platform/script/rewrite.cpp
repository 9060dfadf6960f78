#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/script/lua40.h"

namespace luacompat {
namespace {

enum class Kind { Space, Comment, String, Name, Number, Symbol, End };

// A piece of the source, by its offsets: tokens are read where they stand, never kept.
struct Token {
    Kind kind;
    size_t begin;
    size_t end;
};

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)); }
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)); }

// 4.0 source read token by token; the tokens' texts, joined, give the source back.
class Source {
public:
    Source(const char* s, size_t n) : s_(s), n_(n) {}

    // The token that starts at i; an End token at the end.
    Token At(size_t i) const
    {
        if (i >= n_) return Token{Kind::End, n_, n_};
        const size_t start = i;
        const char c = s_[i];
        Kind kind;
        if (IsSpace(c)) {
            while (i < n_ && IsSpace(s_[i])) ++i;
            kind = Kind::Space;
        } else if (c == '-' && i + 1 < n_ && s_[i + 1] == '-') {
            while (i < n_ && s_[i] != '\n') ++i;
            kind = Kind::Comment;
        } else if (c == '"' || c == '\'') {
            ++i;
            while (i < n_ && s_[i] != c && s_[i] != '\n') {
                if (s_[i] == '\\' && i + 1 < n_) ++i;
                ++i;
            }
            if (i < n_ && s_[i] == c) ++i;
            kind = Kind::String;
        } else if (c == '[' && i + 1 < n_ && s_[i + 1] == '[') {
            // Long strings nest in 4.0.
            int depth = 0;
            while (i < n_) {
                if (s_[i] == '[' && i + 1 < n_ && s_[i + 1] == '[') {
                    ++depth;
                    i += 2;
                } else if (s_[i] == ']' && i + 1 < n_ && s_[i + 1] == ']') {
                    i += 2;
                    if (--depth == 0) break;
                } else {
                    ++i;
                }
            }
            kind = Kind::String;
        } else if (IsNameStart(c)) {
            while (i < n_ && IsNameChar(s_[i])) ++i;
            kind = Kind::Name;
        } else if (IsDigit(c) || (c == '.' && i + 1 < n_ && IsDigit(s_[i + 1]))) {
            while (i < n_) {
                const char d = s_[i];
                if (IsDigit(d) || (d == '.' && !(i + 1 < n_ && s_[i + 1] == '.'))) {
                    ++i;
                } else if (d == 'e' || d == 'E') {
                    ++i;
                    if (i < n_ && (s_[i] == '+' || s_[i] == '-')) ++i;
                } else {
                    break;
                }
            }
            kind = Kind::Number;
        } else {
            ++i;
            kind = Kind::Symbol;
        }
        return Token{kind, start, i};
    }

    // The first token from i on that is neither space nor comment.
    Token NextSolid(size_t i) const
    {
        for (;;) {
            const Token t = At(i);
            if (t.kind != Kind::Space && t.kind != Kind::Comment) return t;
            i = t.end;
        }
    }

    bool IsName(const Token& t, const char* word = nullptr) const
    {
        if (t.kind != Kind::Name) return false;
        if (!word) return true;
        const size_t n = std::strlen(word);
        return t.end - t.begin == n && std::memcmp(s_ + t.begin, word, n) == 0;
    }

    bool IsSymbol(const Token& t, char c) const { return t.kind == Kind::Symbol && s_[t.begin] == c; }

    const char* Text(const Token& t) const { return s_ + t.begin; }

private:
    const char* s_;
    size_t n_;
};

// For "for NAME {, NAME} in", where the "in" token ends; 0 when the loop is not generic.
size_t GenericForIn(const Source& src, const Token& forToken)
{
    Token t = src.NextSolid(forToken.end);
    if (!src.IsName(t)) return 0;
    for (;;) {
        t = src.NextSolid(t.end);
        if (src.IsName(t, "in")) return t.end;
        if (!src.IsSymbol(t, ',')) return 0;
        t = src.NextSolid(t.end);
        if (!src.IsName(t)) return 0;
    }
}

// The level of '=' that a 5.1 long bracket around body needs: the least that neither a
// closing bracket inside body nor one the body's end makes with the closer matches.
size_t LongBracketLevel(const char* body, size_t n)
{
    // Levels in use are distinct run lengths summing to at most n: the least free one is
    // below sqrt(2n) + 2, and only lengths under that need marking.
    size_t bound = 2;
    while (bound * bound < 2 * n + 4) ++bound;
    std::vector<bool> used(bound + 1, false);
    for (size_t i = 0; i < n; ++i) {
        if (body[i] != ']') continue;
        size_t j = i + 1;
        while (j < n && body[j] == '=') ++j;
        if ((j == n || body[j] == ']') && j - i - 1 <= bound) used[j - i - 1] = true;
    }
    size_t level = 1;
    while (used[level]) ++level;
    return level;
}

const char kIterOpen[] = " __zv_iter(";
constexpr size_t kIterOpenSize = sizeof(kIterOpen) - 1;

// Refusal of room, thrown from the growth that asked and caught where the rewrite started.
struct NoRoom {};

// The rewrite's working memory: each container grows only after room agreed to the
// bytes it adds.
class Held {
public:
    explicit Held(const RewriteRoom* room) : room_(room) {}

    template <class Container>
    void Fit(Container& c, size_t more)
    {
        if (c.size() + more <= c.capacity()) return;
        const size_t want = std::max(c.capacity() * 2, c.size() + more);
        if (room_ && !(*room_)((want - c.capacity()) * sizeof(typename Container::value_type))) throw NoRoom();
        c.reserve(want);
    }

private:
    const RewriteRoom* room_;
};

// A generic loop whose "__zv_iter(" is written and whose "do" is still ahead.
struct OpenLoop {
    size_t opener;  // where its "__zv_iter(" starts in the result
    long long depth;
};

void Rewrite(const char* source, size_t size, std::string& out, Held& held)
{
    const Source src(source, size);
    std::vector<OpenLoop> loops;  // depths never falling from the first to the last
    std::vector<size_t> unopened;  // openers of loops that found no "do", taken out at the end
    std::vector<size_t> ins;       // ends of "in" tokens ahead whose loops open after them
    size_t nextIn = 0;
    long long depth = 0;

    auto append = [&](const char* text, size_t n) {
        held.Fit(out, n);
        out.append(text, n);
    };
    // Loops deeper than the brackets now open cannot close any more.
    auto abandon = [&]() {
        while (!loops.empty() && loops.back().depth > depth) {
            held.Fit(unopened, 1);
            unopened.push_back(loops.back().opener);
            loops.pop_back();
        }
    };

    held.Fit(out, size + size / 16 + 16);
    for (Token t = src.At(0); t.kind != Kind::End; t = src.At(t.end)) {
        const char* text = src.Text(t);
        const size_t n = t.end - t.begin;

        if (t.kind == Kind::String && n >= 4 && text[0] == '[' && text[1] == '[' && text[n - 2] == ']' &&
            text[n - 1] == ']') {
            // Long strings nest in 4.0; 5.1 takes nesting only inside a leveled bracket.
            const std::string level(LongBracketLevel(text + 2, n - 4), '=');
            append("[", 1);
            append(level.data(), level.size());
            append("[", 1);
            append(text + 2, n - 4);
            append("]", 1);
            append(level.data(), level.size());
            append("]", 1);
        } else if (t.kind == Kind::Comment && n > 2 && text[2] == '[') {
            // A "--[[" in 4.0 is still a line comment; keep it one in 5.1.
            append("-- ", 3);
            append(text + 2, n - 2);
        } else if (src.IsSymbol(t, '%') && src.IsName(src.NextSolid(t.end))) {
            // "%name" reads the upvalue: the name itself.
        } else {
            // "for k, v in t do": the "do" at the depth of the "in" ends the loop's list.
            if (src.IsName(t, "do"))
                for (; !loops.empty() && loops.back().depth == depth; loops.pop_back()) append(") ", 2);
            append(text, n);
        }

        if (t.kind == Kind::Symbol) {
            const char c = text[0];
            if (c == '(' || c == '[' || c == '{') ++depth;
            if (c == ')' || c == ']' || c == '}') {
                --depth;
                abandon();
            }
        } else if (src.IsName(t, "for")) {
            // The table is iterated through a helper that also passes 5.1-style iterator
            // triples through unchanged.
            if (const size_t in = GenericForIn(src, t)) {
                held.Fit(ins, 1);
                ins.push_back(in);
            }
        }
        for (; nextIn < ins.size() && ins[nextIn] == t.end; ++nextIn) {
            held.Fit(loops, 1);
            loops.push_back(OpenLoop{out.size(), depth});
            append(kIterOpen, kIterOpenSize);
        }
        if (nextIn == ins.size()) {
            ins.clear();
            nextIn = 0;
        }
    }
    depth = std::numeric_limits<long long>::min();
    abandon();

    // Loops without a "do" are left as they were written.
    if (unopened.empty()) return;
    std::sort(unopened.begin(), unopened.end());
    size_t to = unopened[0];
    for (size_t k = 0; k < unopened.size(); ++k) {
        const size_t from = unopened[k] + kIterOpenSize;
        const size_t until = k + 1 < unopened.size() ? unopened[k + 1] : out.size();
        std::copy(out.begin() + static_cast<std::ptrdiff_t>(from), out.begin() + static_cast<std::ptrdiff_t>(until),
                  out.begin() + static_cast<std::ptrdiff_t>(to));
        to += until - from;
    }
    out.resize(to);
}

}  // namespace

bool RewriteSource(const char* source, size_t size, std::string& out, const RewriteRoom& room)
{
    Held held(&room);
    out.clear();
    try {
        Rewrite(source, size, out, held);
    } catch (const NoRoom&) {
        std::string().swap(out);
        return false;
    }
    return true;
}

std::string RewriteSource(const char* source, size_t size)
{
    Held held(nullptr);
    std::string out;
    Rewrite(source, size, out, held);
    return out;
}

}  // namespace luacompat
