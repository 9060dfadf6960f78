#include <cctype>
#include <vector>

#include "platform/script/lua40.h"

namespace luacompat {
namespace {

enum class Kind { Space, Comment, String, Name, Number, Symbol };

struct Token {
    Kind kind;
    std::string text;
};

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits 4.0 source into tokens whose texts, joined, give the source back.
std::vector<Token> Tokenize(const char* s, size_t n)
{
    std::vector<Token> out;
    size_t i = 0;
    while (i < n) {
        size_t start = i;
        char c = s[i];
        Kind kind;
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            kind = Kind::Space;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
            kind = Kind::Comment;
        } else if (c == '"' || c == '\'') {
            ++i;
            while (i < n && s[i] != c && s[i] != '\n') {
                if (s[i] == '\\' && i + 1 < n) ++i;
                ++i;
            }
            if (i < n && s[i] == c) ++i;
            kind = Kind::String;
        } else if (c == '[' && i + 1 < n && s[i + 1] == '[') {
            // Long strings nest in 4.0.
            int depth = 0;
            while (i < n) {
                if (s[i] == '[' && i + 1 < n && s[i + 1] == '[') {
                    ++depth;
                    i += 2;
                } else if (s[i] == ']' && i + 1 < n && s[i + 1] == ']') {
                    i += 2;
                    if (--depth == 0) break;
                } else {
                    ++i;
                }
            }
            kind = Kind::String;
        } else if (IsNameStart(c)) {
            while (i < n && IsNameChar(s[i])) ++i;
            kind = Kind::Name;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n) {
                char d = s[i];
                if (std::isdigit(static_cast<unsigned char>(d)) || (d == '.' && !(i + 1 < n && s[i + 1] == '.'))) {
                    ++i;
                } else if ((d == 'e' || d == 'E')) {
                    ++i;
                    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
                } else {
                    break;
                }
            }
            kind = Kind::Number;
        } else {
            ++i;
            kind = Kind::Symbol;
        }
        out.push_back(Token{kind, std::string(s + start, i - start)});
    }
    return out;
}

bool Blank(const Token& t) { return t.kind == Kind::Space || t.kind == Kind::Comment; }

size_t NextSolid(const std::vector<Token>& t, size_t i)
{
    while (i < t.size() && Blank(t[i])) ++i;
    return i;
}

bool IsName(const std::vector<Token>& t, size_t i, const char* word = nullptr)
{
    return i < t.size() && t[i].kind == Kind::Name && (!word || t[i].text == word);
}

bool IsSymbol(const std::vector<Token>& t, size_t i, char c)
{
    return i < t.size() && t[i].kind == Kind::Symbol && t[i].text[0] == c;
}

// For "for NAME {, NAME} in", the index of the "in" token; 0 when the loop is not generic.
size_t GenericForIn(const std::vector<Token>& t, size_t forIndex)
{
    size_t i = NextSolid(t, forIndex + 1);
    if (!IsName(t, i)) return 0;
    for (;;) {
        i = NextSolid(t, i + 1);
        if (IsName(t, i, "in")) return i;
        if (!IsSymbol(t, i, ',')) return 0;
        i = NextSolid(t, i + 1);
        if (!IsName(t, i)) return 0;
    }
}

}  // namespace

std::string RewriteSource(const char* source, size_t size)
{
    std::vector<Token> t = Tokenize(source, size);
    std::vector<std::string> before(t.size() + 1);  // text inserted before token i
    std::vector<bool> drop(t.size(), false);

    for (size_t i = 0; i < t.size(); ++i) {
        // Long strings nest in 4.0; 5.1 takes nesting only inside a leveled bracket.
        if (t[i].kind == Kind::String && t[i].text.size() >= 4 && t[i].text.compare(0, 2, "[[") == 0 &&
            t[i].text.compare(t[i].text.size() - 2, 2, "]]") == 0) {
            std::string body = t[i].text.substr(2, t[i].text.size() - 4);
            std::string level = "=";
            while (body.find("]" + level + "]") != std::string::npos) level += "=";
            t[i].text = "[" + level + "[" + body + "]" + level + "]";
        }

        // A "--[[" in 4.0 is still a line comment; keep it one in 5.1.
        if (t[i].kind == Kind::Comment && t[i].text.size() > 2 && t[i].text[2] == '[') t[i].text.insert(2, " ");

        // "%name" reads the upvalue: the name itself.
        if (IsSymbol(t, i, '%') && IsName(t, NextSolid(t, i + 1))) drop[i] = true;

        // "for k, v in t do": iterate the table through a helper that also passes
        // 5.1-style iterator triples through unchanged.
        if (IsName(t, i, "for")) {
            size_t in = GenericForIn(t, i);
            if (!in) continue;
            int depth = 0;
            for (size_t j = in + 1; j < t.size(); ++j) {
                if (t[j].kind == Kind::Symbol) {
                    char c = t[j].text[0];
                    if (c == '(' || c == '[' || c == '{') ++depth;
                    if (c == ')' || c == ']' || c == '}') --depth;
                } else if (depth == 0 && IsName(t, j, "do")) {
                    before[in + 1] += " __zv_iter(";
                    before[j] += ") ";
                    break;
                }
            }
        }
    }

    std::string out;
    out.reserve(size + 64);
    for (size_t i = 0; i < t.size(); ++i) {
        out += before[i];
        if (!drop[i]) out += t[i].text;
    }
    out += before[t.size()];
    return out;
}

}  // namespace luacompat
