// Differential test of the engine against a reference written here from the grammar's
// description, with a different algorithm: a depth-0 tokenizer and a precedence-climbing
// parser instead of splitting ranges at their weakest operator. A seeded generator makes
// valid and nearly-valid formula texts; engine and reference must agree on whether
// building and evaluating fails, and on the values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "objects/math/expr/FunctionInterpreter.h"

namespace test_objects_math_expr_differential {

// ======================================================================================
// Reference
// ======================================================================================
namespace ref {

// Any failure; only its presence is compared.
struct Failure {};
[[noreturn]] void Fail() { throw Failure{}; }

// strchr also finds the terminating zero of its list, so without the second test a zero character
// would count as a blank. IsOp guards against the same.
bool IsSpace(char c) { return std::strchr(" \t\n\r\v\f", c) != nullptr && c != '\0'; }
bool IsNum(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Neither a sign nor "(" is in this set. That is why the reader refuses "--x" and "-(x)" but takes
// "-x" and "-.5".
bool StartsOperand(char c) { return IsNum(c) || IsAlpha(c) || c == '.'; }
bool IsOp(char c) { return c != '\0' && std::strchr("!%&*+-/:<=>?^~|", c) != nullptr; }

// Function rows by name; the unary operators share the rows of NEG, "!" and "~".
const char* const kNames[] = {"",     "LN",   "LOG",  "EXP",  "ABS",  "SQRT", "NEG",  "RAND",
                              "SIN",  "COS",  "TAN",  "SEC",  "CSC",  "COT",  "ASIN", "ACOS",
                              "ATAN", "ASEC", "ACSC", "ACOT", "SINH", "COSH", "TANH", "SECH",
                              "CSCH", "COTH", "!",    "~",    "CEIL", "FLOOR"};
// These are indices into kNames. The bare case numbers in EvaluateFunction are indices into it
// too, so inserting or moving a row there changes what every later number evaluates.
constexpr int kNeg = 6, kRand = 7, kNot = 26, kCompl = 27;

// The kind decides which fields count. A Function keeps its operand in a, which is null for RAND
// with empty parentheses. A Binary uses a and b; a "?" holds the condition in a and a ":" node in
// b, whose own a and b are the two branches.
struct Node {
    enum Kind { Number, Name, Function, Binary };
    explicit Node(Kind kind) : kind(kind) {}
    Kind kind;
    double number = 0;
    std::string text;  // a name, or an operator
    int function = 0;
    std::unique_ptr<Node> a, b;
};
using NodeP = std::unique_ptr<Node>;

NodeP MakeNumber(double v)
{
    NodeP n(new Node(Node::Number));
    n->number = v;
    return n;
}

NodeP MakeFunction(int id, NodeP child)
{
    NodeP n(new Node(Node::Function));
    n->function = id;
    n->a = std::move(child);
    return n;
}

NodeP MakeBinary(const std::string& op, NodeP l, NodeP r)
{
    NodeP n(new Node(Node::Binary));
    n->text = op;
    n->a = std::move(l);
    n->b = std::move(r);
    return n;
}

// A higher number binds tighter. The generator uses the free values 12 and 13 for "!" or "~" and
// for unary minus, so its parentheses depend on this table as well. An operator that isn't listed
// makes at() throw std::out_of_range, which no handler for Failure catches.
int Precedence(const std::string& op)
{
    static const std::map<std::string, int> table = {
        {"?", 1},  {":", 2},  {"||", 3}, {"&&", 4}, {"|", 5},  {"!&", 6}, {"&", 7},  {"==", 8}, {"!=", 8},
        {"<", 9},  {">", 9},  {"<=", 9}, {">=", 9}, {"+", 10}, {"-", 10}, {"*", 11}, {"/", 11}, {"%", 11},
        {"^", 14}};
    return table.at(op);
}

// Reads a text by ranges of character positions, both ends included. Range cuts its span into
// tokens and hands them to a Climber, which builds the tree and calls Atom for the operands. Atom
// goes back to Range for what stands in parentheses, so the recursion follows the nesting of the
// text. Any error leaves as Failure.
class Reader {
public:
    explicit Reader(const std::string& s) : s_(s) {}

    NodeP Formula()
    {
        // Only a "=" at the very start is skipped. After a blank it reaches Tokenize, where a
        // single "=" fails.
        int first = !s_.empty() && s_[0] == '=' ? 1 : 0;
        return Range(first, static_cast<int>(s_.size()) - 1);
    }

private:
    struct Token {
        enum Kind { Atom, Op, Minus, Bang, Tilde } kind;
        int first, last;  // atom span, or the operator's position
        std::string op;
    };

    char At(int p) const { return p >= 0 && p < static_cast<int>(s_.size()) ? s_[p] : '\0'; }

    void Trim(int& first, int& last) const
    {
        while (first <= last && IsSpace(s_[first])) ++first;
        while (last >= first && IsSpace(s_[last])) --last;
    }

    // Drops blanks and pairs of parentheses that enclose the whole range.
    void Unwrap(int& first, int& last) const
    {
        // In "((x))" the first "(" closes at the last character, so a pair is taken off and the
        // loop looks again. In "(a)+(b)" it closes early and the range stays whole. An unclosed
        // "(" leaves match at -1, which also ends the loop, and Tokenize then fails on the depth.
        for (Trim(first, last); first <= last && s_[first] == '('; Trim(first, last)) {
            int depth = 0, match = -1;
            for (int p = first; p <= last && match < 0; ++p) {
                if (s_[p] == '(') ++depth;
                if (s_[p] == ')' && --depth == 0) match = p;
            }
            if (match != last) return;
            ++first;
            --last;
        }
    }

    bool OperandAfter(int p, int last) const
    {
        ++p;
        while (p <= last && IsSpace(s_[p])) ++p;
        return p <= last && StartsOperand(s_[p]);
    }

    NodeP Range(int first, int last)
    {
        Unwrap(first, last);
        if (first > last) Fail();
        std::vector<Token> tokens = Tokenize(first, last);
        // A lone atom must not go through the Climber, because Chain would only call Atom on it
        // again. Atom makes the same test after unwrapping and returns here just when it finds
        // operators, so the two can't call each other forever on one span.
        if (tokens.size() == 1 && tokens[0].kind == Token::Atom) return Atom(first, last);
        Climber climber{this, tokens, 0};
        NodeP result = climber.Expression(1);
        if (climber.i != tokens.size()) Fail();
        return result;
    }

    // Splits the range at its depth-0 operators; blanks-only spans between them vanish.
    std::vector<Token> Tokenize(int first, int last)
    {
        std::vector<Token> tokens;
        int depth = 0, atomFirst = first;
        // Ends the operand that began at atomFirst. A blank span leaves no token, so in "x+*y" the
        // two operators stand side by side, and Chain fails because it finds no operand between
        // them.
        auto closeAtom = [&](int end) {
            int a = atomFirst, b = end;
            Trim(a, b);
            if (a <= b) tokens.push_back({Token::Atom, a, b, ""});
        };
        for (int p = first; p <= last; ++p) {
            char c = s_[p];
            if (c == '(') {
                ++depth;
                continue;
            }
            if (c == ')') {
                if (--depth < 0) Fail();
                continue;
            }
            // Operators inside parentheses are passed over; they are read later, when Atom unwraps
            // or enters that part.
            if (depth > 0 || !IsOp(c)) continue;
            std::string op(1, c);
            char next = p < last ? s_[p + 1] : '\0';
            if (c == '+' || c == '-') {
                // Whether a sign is unary depends on the nearest character to its left that isn't
                // blank. With none the sign opens the range, after an operator it is unary as
                // well, and after anything else, such as ")" or a name, it subtracts or adds.
                int q = p - 1;
                while (q >= first && IsSpace(s_[q])) --q;
                bool unary;
                if (q < first) {
                    if (!OperandAfter(p, last)) Fail();
                    unary = true;
                } else if (std::strchr("(!%&*+-/<=>^~|:?", s_[q])) {
                    unary = true;  // after ":" or "?" the sign starts the branch's own range
                } else if ((s_[q] == 'e' || s_[q] == 'E') && q > first) {
                    int d = q - 1;
                    while (d >= first && IsSpace(s_[d])) --d;
                    if (d >= first && IsNum(s_[d])) {
                        if (!OperandAfter(p, last)) Fail();
                        continue;  // part of a number
                    }
                    unary = false;
                } else {
                    unary = false;
                }
                // Without a token of its own the plus becomes part of the atom's text.
                // IsNumberText accepts it, so "2*+3" gives 6, while "+x" becomes a name that
                // includes the sign and is not the variable x.
                if (unary && c == '+') continue;  // stays in the operand
                closeAtom(p - 1);
                if (unary) {
                    tokens.push_back({Token::Minus, p, p, "-"});
                } else {
                    tokens.push_back({Token::Op, p, p, op});
                }
                atomFirst = p + 1;
                continue;
            }
            int length = 1;
            Token::Kind kind = Token::Op;
            switch (c) {
            case '=':
                // There is no assignment inside a formula, so "x=2" and "x=<y" both end here.
                if (next != '=') Fail();
                op = "==", length = 2;
                break;
            case '<':
            case '>':
                if (next == '=') op += "=", length = 2;
                break;
            case '&':
                if (next == '&') op = "&&", length = 2;
                break;
            case '|':
                if (next == '|') op = "||", length = 2;
                break;
            case '!':
                // The two-character forms go first, so "x!&y" is one binary operator and never a
                // "!" followed by "&". A plain "!" becomes a Bang, which Prefix accepts only at
                // the start of an operand.
                if (next == '=') op = "!=", length = 2;
                else if (next == '&') op = "!&", length = 2;
                else kind = Token::Bang;
                break;
            case '~': kind = Token::Tilde; break;
            default: break;
            }
            closeAtom(p - 1);
            tokens.push_back({kind, p, p + length - 1, op});
            // The loop itself adds one more, so this steps over just the second character of a
            // two-character operator.
            p += length - 1;
            atomFirst = p + 1;
        }
        if (depth > 0) Fail();
        closeAtom(last);
        return tokens;
    }

    // Precedence climbing over the tokens of one range, with i as the next unread token. It keeps
    // a reference to the vector in Range and must not outlive that call. Expression handles the
    // binary operators except "^", which Chain reads together with unary minus.
    struct Climber {
        Reader* reader;
        const std::vector<Token>& tokens;
        size_t i;

        bool AtBinary() const { return i < tokens.size() && tokens[i].kind == Token::Op && tokens[i].op != "^"; }

        NodeP Expression(int minimum)
        {
            NodeP left = Prefix();
            while (AtBinary() && Precedence(tokens[i].op) >= minimum) {
                std::string op = tokens[i++].op;
                // Asking for one level more on the right makes equal operators group from the
                // left, so "7-2-1" is (7-2)-1. The same holds for "?": in "0?1:2?3:4" the part
                // "0?1:2" becomes the condition of the second "?", which gives 2 and then 3.
                NodeP right = Expression(Precedence(op) + 1);
                // This guarantees that a "?" node has a ":" node in b, and Evaluate, IsConstant
                // and RuleAppliesHere reach through it unchecked. The reverse case, a ":" without
                // "?", passes here and is refused by Construct.
                if (op == "?" && !(right->kind == Node::Binary && right->text == ":")) Fail();
                left = MakeBinary(op, std::move(left), std::move(right));
            }
            return left;
        }

        // "!" and "~" take the power chain that follows them.
        NodeP Prefix()
        {
            if (i < tokens.size() && (tokens[i].kind == Token::Bang || tokens[i].kind == Token::Tilde)) {
                int id = tokens[i++].kind == Token::Bang ? kNot : kCompl;
                // Calling Chain and not Prefix means a second "!" or "~" is met inside Chain,
                // where it fails. So "!!x" is refused while "!(!x)" is read.
                return MakeFunction(id, Chain());
            }
            return Chain();
        }

        // A run of operands, "^" and unary minus. Its first sign must start an operand;
        // the last unary minus takes the rest and everything before it is dropped unread.
        NodeP Chain()
        {
            size_t begin = i;
            while (i < tokens.size()) {
                const Token& t = tokens[i];
                if (t.kind == Token::Bang || t.kind == Token::Tilde) Fail();  // text on their left
                if (t.kind == Token::Op && t.op != "^") break;
                ++i;
            }
            if (begin == i) Fail();
            int start = tokens[begin].first;
            char c = reader->At(start);
            // Just the sign at the head of the chain is tested. "x*-(y)" fails, since its right
            // operand starts with the sign, but "x^-(y)" passes because that chain starts with x.
            if ((c == '+' || c == '-') && !reader->OperandAfter(start, static_cast<int>(reader->s_.size()) - 1)) Fail();
            size_t from = begin;
            bool negated = false;
            // The loop keeps overwriting from, so the last minus wins. In "2^-1" it leaves only
            // the 1, and the result is -1, not 0.5.
            for (size_t k = begin; k < i; ++k) {
                if (tokens[k].kind == Token::Minus) {
                    from = k + 1;
                    negated = true;
                }
            }
            // ATOM ( ^ ATOM )*
            if (from >= i || tokens[from].kind != Token::Atom) Fail();
            NodeP value = reader->Atom(tokens[from].first, tokens[from].last);
            // Operators and operands must alternate, hence the step of two. Each power takes the
            // value so far as its base, so "2^3^2" is (2^3)^2 = 64. The minus is put on after the
            // loop, which makes "-3^2" equal to -9.
            for (size_t k = from + 1; k < i; k += 2) {
                if (tokens[k].op != "^" || k + 1 >= i || tokens[k + 1].kind != Token::Atom) Fail();
                value = MakeBinary("^", std::move(value), reader->Atom(tokens[k + 1].first, tokens[k + 1].last));
            }
            return negated ? MakeFunction(kNeg, std::move(value)) : std::move(value);
        }
    };

    // Takes an optional sign, digits with at most one point, and an exponent after e or d. At
    // least one digit must stand before the exponent, so "." is no number. An exponent letter
    // without digits isn't consumed, the end of the text isn't reached, and "1e" falls through to
    // the names in Atom.
    static bool IsNumberText(const std::string& t)
    {
        size_t p = 0, digits = 0;
        if (p < t.size() && (t[p] == '+' || t[p] == '-')) ++p;
        while (p < t.size() && IsNum(t[p])) ++p, ++digits;
        if (p < t.size() && t[p] == '.') {
            ++p;
            while (p < t.size() && IsNum(t[p])) ++p, ++digits;
        }
        if (!digits) return false;
        if (p < t.size() && std::strchr("eEdD", t[p])) {
            size_t q = p + 1;
            if (q < t.size() && (t[q] == '+' || t[q] == '-')) ++q;
            if (q < t.size() && IsNum(t[q])) {
                while (q < t.size() && IsNum(t[q])) ++q;
                p = q;
            }
        }
        return p == t.size();
    }

    // A range without operators at depth 0: a call, a number, a constant or a name.
    NodeP Atom(int first, int last)
    {
        Unwrap(first, last);
        if (first > last) Fail();
        {
            // it may hold operators once its parentheses are gone
            std::vector<Token> tokens = Tokenize(first, last);
            if (!(tokens.size() == 1 && tokens[0].kind == Token::Atom)) return Range(first, last);
        }
        int depth = 0, groups = 0, open = -1, close = -1;
        for (int p = first; p <= last; ++p) {
            if (s_[p] == '(') {
                // A second group at depth 0 is refused here, as in "sin(x)(y)"; text after the
                // only group is refused below, as in "sin(x)y".
                if (depth == 0 && groups > 0) Fail();
                if (open < 0) open = p;
                ++depth;
            } else if (s_[p] == ')') {
                if (--depth == 0) ++groups, close = p;
            }
        }
        if (groups > 0) {
            if (close != last) Fail();
            std::string name;
            // The longest function name has five letters. Reading up to six lets a longer name
            // such as "floorx" miss the table and not match by its first five. A blank ends the
            // name, so "sin (x)" works.
            for (int p = first; p <= last && name.size() < 6 && s_[p] != '(' && !IsSpace(s_[p]); ++p)
                name += static_cast<char>(std::toupper(static_cast<unsigned char>(s_[p])));
            int id = 0;
            for (int k = 1; k < 30; ++k)
                if (name == kNames[k] && k != kNot && k != kCompl) id = k;
            if (!id) Fail();
            // RAND alone may have empty parentheses, which give a node without a child. For the
            // other functions Range finds nothing left after unwrapping and fails, so "sin()" is
            // refused.
            if (id == kRand) {
                int a = open, b = last;
                Unwrap(a, b);
                return MakeFunction(kRand, a > b ? nullptr : Range(a, b));
            }
            return MakeFunction(id, Range(open, last));
        }
        std::string text = s_.substr(first, last - first + 1);
        for (char c : text)
            if (IsSpace(c)) Fail();
        // The text is checked before strtod sees it, because strtod would also accept "inf", "nan"
        // and hexadecimal forms, which must stay names here. It doesn't know "d" as an exponent
        // letter, so "2d1" is changed to "2e1" and gives 20.
        if (IsNumberText(text)) {
            std::string copy = text;
            for (char& c : copy)
                if (c == 'd' || c == 'D') c = 'e';
            return MakeNumber(std::strtod(copy.c_str(), nullptr));
        }
        std::string upper;
        for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The constants are matched without regard to case, but a name keeps its spelling, so x
        // and X are two variables while "e" and "E" are the same number.
        if (text.size() <= 5) {
            if (upper == "PI") return MakeNumber(3.141592653589793);
            if (upper == "E") return MakeNumber(std::exp(1.0));
            if (upper == "TRUE") return MakeNumber(1);
            if (upper == "FALSE") return MakeNumber(0);
        }
        NodeP n(new Node(Node::Name));
        n->text = text;
        return n;
    }

    const std::string s_;
};

// ---- values -----------------------------------------------------------------------

using Values = std::map<std::string, double>;

// Truncation to 64 bits, low 32 bits kept; NaN and out-of-range values give 0.
int32_t Low32(double v)
{
    // The range test comes first and also takes the infinities. Below it the value is reduced
    // modulo 2^32 and moved into the signed range: 3000000000 becomes -1294967296, and 4294967295
    // becomes -1.
    if (std::isnan(v) || std::fabs(v) >= 9223372036854775808.0) return 0;
    double m = std::fmod(std::trunc(v), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    if (m >= 2147483648.0) m -= 4294967296.0;
    return static_cast<int32_t>(m);
}

double Evaluate(const Node& n, const Values& values);

// The form of each test decides what NaN does. "!(a > 0)" refuses it for the logarithms, while "a
// < 0" and the range tests let it through, so the square root or arc sine of NaN is NaN and no
// failure. RAND has no case and ends in the default.
double EvaluateFunction(int id, double a)
{
    switch (id) {
    case 1: if (!(a > 0)) Fail(); return std::log(a);
    case 2: if (!(a > 0)) Fail(); return std::log10(a);
    case 3: return std::exp(a);
    case 4: return std::fabs(a);
    case 5: if (a < 0) Fail(); return std::sqrt(a);
    case kNeg: return -a;
    case 8: return std::sin(a);
    case 9: return std::cos(a);
    case 10: if (std::cos(a) == 0) Fail(); return std::tan(a);
    case 11: if (std::cos(a) == 0) Fail(); return 1 / std::cos(a);
    case 12: if (std::sin(a) == 0) Fail(); return 1 / std::sin(a);
    case 13: if (std::sin(a) == 0) Fail(); return 1 / std::tan(a);
    case 14: if (a > 1 || a < -1) Fail(); return std::asin(a);
    case 15: if (a > 1 || a < -1) Fail(); return std::acos(a);
    case 16: return std::atan(a);
    case 17: if (a >= -1 && a <= 1) Fail(); return std::acos(1 / a);
    case 18: if (a >= -1 && a <= 1) Fail(); return std::asin(1 / a);
    case 19: if (a == 0) Fail(); return std::atan(1 / a);
    case 20: return std::sinh(a);
    case 21: return std::cosh(a);
    case 22: if (std::cosh(a) == 0) Fail(); return std::tanh(a);
    case 23: if (std::cosh(a) == 0) Fail(); return 1 / std::cosh(a);
    case 24: if (std::sinh(a) == 0) Fail(); return 1 / std::sinh(a);
    case 25: if (std::tanh(a) == 0) Fail(); return 1 / std::tanh(a);
    case kNot: return a == 0 ? 1 : 0;
    case kCompl: return ~Low32(a);
    case 28: return std::ceil(a);
    case 29: return std::floor(a);
    default: Fail();
    }
}

double Evaluate(const Node& n, const Values& values)
{
    switch (n.kind) {
    case Node::Number: return n.number;
    case Node::Name: {
        auto it = values.find(n.text);
        // A name without a value counts as 0. This covers names that a changed text brings in, and
        // constant subtrees, which are evaluated with an empty map.
        return it == values.end() ? 0.0 : it->second;
    }
    // The child is used unchecked. A RAND without argument has none, so a tree with RAND must not
    // get here; Compare drops those first.
    case Node::Function: return EvaluateFunction(n.function, Evaluate(*n.a, values));
    case Node::Binary: break;
    }
    const std::string& op = n.text;
    if (op == ":") Fail();
    if (op == "?") {
        double c = Evaluate(*n.a, values);
        // The condition is rounded before the test: 0.25 rounds to 0 and picks the second branch,
        // though "&&" below takes the same 0.25 as true. NaN picks the first branch. Only the
        // chosen branch is evaluated, so an error in the other one doesn't show.
        bool chosen = std::isnan(c) || std::nearbyint(c) != 0;
        return Evaluate(chosen ? *n.b->a : *n.b->b, values);
    }
    // The right side is left unread once the left decides, so "0 && 1/0" gives 0 here; Construct
    // is what makes the constant 1/0 fail. The results are 0 or 1, never an operand's value.
    if (op == "&&") return Evaluate(*n.a, values) == 0 ? 0 : (Evaluate(*n.b, values) != 0 ? 1 : 0);
    if (op == "||") return Evaluate(*n.a, values) != 0 ? 1 : (Evaluate(*n.b, values) != 0 ? 1 : 0);
    double l = Evaluate(*n.a, values), r = Evaluate(*n.b, values);
    if (op == "+") return l + r;
    if (op == "-") return l - r;
    if (op == "*") return l * r;
    if (op == "/") {
        if (r == 0) Fail();
        return l / r;
    }
    if (op == "%") {
        // The remainder works on the truncated 32-bit values, so 7.9%3.9 is 7%3 = 1. A divisor
        // such as 0.5 truncates to 0 and has to fail as well. The smallest integer by -1 overflows
        // in C++, so it must be caught before the division.
        int32_t a = Low32(l), b = Low32(r);
        if (r == 0 || b == 0 || (a == INT32_MIN && b == -1)) Fail();
        return a % b;
    }
    if (op == "^") {
        // This comes before the other cases, so a zero base gives 0 for every exponent, including
        // 0 and negative ones, where pow would return 1 or an infinity.
        if (l == 0) return 0;
        if (r == 2) return l * l;
        // whole exponents 3 to 64 of a positive base: repeated squaring in long double,
        // rounded once at the end
        if (l > 0 && r >= 3 && r <= 64 && r == std::floor(r)) {
            long double product = 1, power = l;
            for (unsigned e = static_cast<unsigned>(r); e; e >>= 1, power *= power)
                if (e & 1) product *= power;
            return static_cast<double>(product);
        }
        // Positive bases and NaN go to pow; only negative bases are left after this line.
        if (!(l < 0)) return std::pow(l, r);
        // repeated squaring over the bits of the truncated exponent, low bits first
        int64_t n = Low32(r);
        uint64_t e = static_cast<uint64_t>(n < 0 ? -n : n);
        double product = 1, power = l;
        for (int bit = 0; bit < 32; ++bit, power *= power)
            if (e >> bit & 1) product *= power;
        return n < 0 ? 1 / product : product;
    }
    if (op == "<") return l < r;
    if (op == ">") return l > r;
    if (op == "<=") return l <= r;
    if (op == ">=") return l >= r;
    if (op == "==") return l == r;
    if (op == "!=") return l != r;
    if (op == "&") return Low32(l) & Low32(r);
    if (op == "|") return Low32(l) | Low32(r);
    if (op == "!&") return Low32(l) ^ Low32(r);
    Fail();
}

// ---- what happens at construction ------------------------------------------------------

bool HasRand(const Node& n)
{
    if (n.kind == Node::Function && n.function == kRand) return true;
    return (n.a && HasRand(*n.a)) || (n.b && HasRand(*n.b));
}

// Whether the engine treats the subtree as a constant (and folds it). A "?" with a
// constant condition is replaced by its chosen branch.
bool IsConstant(const Node& n)
{
    switch (n.kind) {
    case Node::Number: return true;
    case Node::Name: return false;
    case Node::Function: return IsConstant(*n.a);
    case Node::Binary: break;
    }
    if (n.text == ":") return false;
    if (n.text == "?") {
        if (!IsConstant(*n.a)) return false;
        double c = Evaluate(*n.a, {});
        bool chosen = std::isnan(c) || std::nearbyint(c) != 0;
        return IsConstant(chosen ? *n.b->a : *n.b->b);
    }
    return IsConstant(*n.a) && IsConstant(*n.b);
}

// ":" only under "?"; every constant part evaluated.
void Construct(const Node& n, const Node* parent)
{
    if (n.kind == Node::Binary && n.text == ":" && !(parent && parent->kind == Node::Binary && parent->text == "?"))
        Fail();
    if (n.a) Construct(*n.a, &n);
    if (n.b) Construct(*n.b, &n);
    if (!(n.kind == Node::Binary && (n.text == ":" || n.text == "?")) && IsConstant(n)) Evaluate(n, {});
}

// Equality as the simplifier sees it.
bool Same(const Node& x, const Node& y)
{
    bool cx = IsConstant(x), cy = IsConstant(y);
    if (cx && cy) {
        try {
            return Evaluate(x, {}) == Evaluate(y, {});
        } catch (const Failure&) {
            return false;
        }
    }
    if (x.kind != y.kind) return false;
    switch (x.kind) {
    case Node::Name: return x.text == y.text;
    case Node::Function: return x.function == y.function && cx == cy && Same(*x.a, *y.a);
    case Node::Binary: return x.text == y.text && Same(*x.a, *y.a) && Same(*x.b, *y.b);
    default: return false;
    }
}

// Shapes where a rewrite rule of the simplifier changes values or drops an operand's
// error (the rules have their own tests): constant operands 0, 1 or -1, constant
// operands of "&&" and "||", equal operands, constant conditions. Looked for bottom-up,
// as the simplifier works; a constant that fails here fails construction anyway.
bool RuleAppliesHere(const Node& n)
{
    if (n.kind != Node::Binary) return false;
    try {
        if (n.text == "?") {
            if (IsConstant(*n.a)) return true;
        } else if (n.text != ":") {
            for (const Node* side : {n.a.get(), n.b.get()}) {
                if (!IsConstant(*side)) continue;
                if (n.text == "&&" || n.text == "||") return true;
                double v = Evaluate(*side, {});
                if (v == 0 || v == 1 || v == -1) return true;
            }
        }
        // For a ":" node this compares the two branches, which covers "x?y:y".
        return Same(*n.a, *n.b);
    } catch (const Failure&) {
        // No rule is reported for a constant that fails, so the text isn't skipped and Construct
        // gets to predict the refusal.
        return false;
    }
}

bool RulesMayApply(const Node& n)
{
    if (n.a && RulesMayApply(*n.a)) return true;
    if (n.b && RulesMayApply(*n.b)) return true;
    return RuleAppliesHere(n);
}

}  // namespace ref

// ======================================================================================
// Generator
// ======================================================================================

class TextGenerator {
public:
    explicit TextGenerator(uint32_t seed) : random_(seed) {}

    std::string Valid() { return Render(Depth()); }

    std::string NearlyValid()
    {
        static const char* const kNearMisses[] = {
            "--x", "!!x", "x y", "sin(x)(y)", "f(2)", "a:b", "a?b", "-(x)", "2e-", "x=2", "(x", "x)", "sin()",
            "()", "", "x^-", "x+*y", "!x!y", "x<=>y", "x=<y", "x?:y", "?x:y", "x?y:", "(x+)", "sin x", "x(y)",
            "1e", "x e-1", "2 3", "+", "-", "x--(y)", "x^-(y)", "x*-(y)", ".", "x..y", "x~y", "~~x", "!(x)!",
        };
        // One text in eight comes from the list; the rest are valid texts with one or two edits.
        // An edit can leave a text valid, which is why the test counts both built and refused
        // ones.
        if (Pick(8) == 0) return kNearMisses[Pick(sizeof kNearMisses / sizeof kNearMisses[0])];
        std::string text = Valid();
        int edits = 1 + Pick(2);
        for (int k = 0; k < edits; ++k) Mutate(text);
        return text;
    }

    std::vector<ref::Values> Assignments(int count)
    {
        static const double kValues[] = {-3, -2.5, -1, -0.5, 0, 0.25, 0.5, 1, 1.5, 2, 3, 7, 0.7, -0.3};
        std::vector<ref::Values> out(count);
        for (auto& values : out)
            for (const char* name : kVariables) values[name] = kValues[Pick(sizeof kValues / sizeof kValues[0])];
        return out;
    }

    // x and X differ only in case, to check that names keep it. None of these may spell a constant
    // such as "e" or "pi", because the reader would turn it into a number.
    static constexpr const char* kVariables[] = {"x", "y", "t", "X", "ab", "x1", "T2"};

private:
    // The distribution includes both of its ends, hence n - 1. n must be at least 1, so callers
    // with an empty text have to avoid the call.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    int Depth() { return 1 + Pick(5); }

    std::string Blank() { return Pick(4) == 0 ? std::string(1 + Pick(2), ' ') : ""; }

    // Text of a random tree with its own precedence; parentheses where the grammar needs
    // them, and sometimes where it does not.
    struct Piece {
        std::string text;
        int precedence;   // 15 for operands and calls
        bool tight;       // starts with a letter, digit or "." and holds only "^" chains
    };

    std::string Render(int depth) { return Make(depth).text; }

    Piece Wrap(Piece p)
    {
        // Not tight, because a unary minus can't stand directly before "(". The precedence of 15
        // lets the result go under any operator without more parentheses.
        return {"(" + Blank() + p.text + Blank() + ")", 15, false};
    }

    Piece Operand()
    {
        static const char* const kLiterals[] = {"2", "3", "0.5", ".5", "2.", "1.5", "2.5e-1", "1E1", "7", "10",
                                                "0.25", "2d1", "pi", "PI", "e", "E", "true", "4"};
        if (Pick(3) == 0) return {kLiterals[Pick(sizeof kLiterals / sizeof kLiterals[0])], 15, true};
        return {kVariables[Pick(sizeof kVariables / sizeof kVariables[0])], 15, true};
    }

    Piece Make(int depth)
    {
        Piece p = MakeBare(depth);
        if (Pick(12) == 0) p = Wrap(p);
        return p;
    }

    // Puts a child under an operator of precedence `precedence`; `right` for the right
    // operand (equal precedence then needs parentheses: everything groups from the left).
    std::string Place(Piece child, int precedence, bool right)
    {
        // On the right an equal precedence needs parentheses too: a-b under another "-" becomes
        // "x-(a-b)" on the right but stays "a-b-x" on the left.
        if (child.precedence < precedence || (right && child.precedence == precedence)) child = Wrap(child);
        return child.text;
    }

    Piece MakeBare(int depth)
    {
        if (depth <= 0) return Operand();
        switch (Pick(10)) {
        case 0: return Operand();
        case 1:
        case 2: {
            static const char* const kFunctions[] = {"ln", "log", "exp", "abs", "sqrt", "neg", "sin", "cos",
                                                     "tan", "sec", "csc", "cot", "asin", "acos", "atan", "asec",
                                                     "acsc", "acot", "sinh", "cosh", "tanh", "sech", "csch",
                                                     "coth", "ceil", "floor"};
            std::string name = kFunctions[Pick(sizeof kFunctions / sizeof kFunctions[0])];
            if (Pick(3) == 0)
                for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::string gap = Pick(8) == 0 ? " " : "";
            return {name + gap + "(" + Blank() + Make(depth - 1).text + Blank() + ")", 15, true};
        }
        case 3: {
            // unary minus over an operand or a "^" chain
            Piece child = Make(depth - 1);
            // A child that is not tight could give "-(x)" or "--x", which the grammar refuses, so
            // a plain operand takes its place. A chain such as "x^2" is kept, and the minus then
            // covers all of it.
            if (!child.tight || child.text[0] == '+') child = Operand();
            return {"-" + Blank() + child.text, 13, false};
        }
        case 4: {
            Piece child = Make(depth - 1);
            std::string sign = Pick(2) ? "!" : "~";
            // With 13 and the right side, only operands, calls and "^" chains stay bare; a unary
            // minus or another "!" gets parentheses, which avoids "!!x". The result's 12 lies
            // above "*", so "!x*y" needs none, but below "^", so as a base it does.
            return {sign + Blank() + Place(child, 13, true), 12, false};
        }
        case 5: {
            // the text left of "^-" is dropped
            Piece left = Make(depth - 1);
            // The precedence is that of a unary minus, 13, since the reader makes the whole chain
            // the negated operand. Under another "^" it therefore gets parentheses.
            return {Place(left, 14, false) + "^-" + Operand().text, 13, false};
        }
        case 6: {
            Piece condition = Make(depth - 1), yes = Make(depth - 1), no = Make(depth - 1);
            // The first branch may hold a bare ":" level only inside parentheses or below it,
            // while a "?" is wrapped in either branch. The condition may be a bare "?", because
            // these group from the left.
            std::string branches = Place(yes, 2, false) + Blank() + ":" + Blank() + Place(no, 2, true);
            return {Place(condition, 1, false) + Blank() + "?" + Blank() + branches, 1, false};
        }
        default: {
            static const char* const kOperators[] = {"+", "-", "*", "/", "%", "^",  "<",  ">",  "<=",
                                                     ">=", "==", "!=", "&&", "||", "&", "|", "!&"};
            std::string op = kOperators[Pick(sizeof kOperators / sizeof kOperators[0])];
            int precedence = ref::Precedence(op);
            Piece left = Make(depth - 1), right = Make(depth - 1);
            std::string text = Place(left, precedence, false) + Blank() + op + Blank() + Place(right, precedence, true);
            bool tight = op == "^" && left.tight && left.precedence >= 14;
            return {text, precedence, tight};
        }
        }
    }

    void Mutate(std::string& text)
    {
        static const char kChars[] = " ()+-!~=^?:,.e*|&<2x";
        // The -1 leaves out the terminating zero of the array.
        char c = kChars[Pick(sizeof kChars - 1)];
        int size = static_cast<int>(text.size());
        int p = size ? Pick(size) : 0;
        switch (Pick(6)) {
        case 0:
            if (size) text.erase(p, 1);
            break;
        case 1: text.insert(text.begin() + p, c); break;
        case 2:
            if (size) text[p] = c;
            break;
        case 3:
            if (size > 1 && p + 1 < size) std::swap(text[p], text[p + 1]);
            break;
        case 4: {
            // Doubles the first operator character, so "x+y" becomes "x++y", which stays readable,
            // and "x*y" becomes "x**y", which doesn't.
            size_t at = text.find_first_of("+-!^*/<>&|");
            if (at != std::string::npos) text.insert(at, 1, text[at]);
            break;
        }
        default: text.insert(p, Pick(2) ? "(y)" : "foo("); break;
        }
    }

    std::mt19937 random_;
};

// ======================================================================================
// Comparison
// ======================================================================================

struct Result {
    bool ok;
    double value;
};

std::string Describe(const Result& r)
{
    if (!r.ok) return "failure";
    std::ostringstream out;
    out.precision(17);
    out << r.value;
    return out.str();
}

bool Agree(const Result& a, const Result& b)
{
    if (a.ok != b.ok) return false;
    if (!a.ok) return true;
    // NaN is unequal to itself, so it needs its own rule. Other values must be equal without a
    // tolerance, which works only while the reference computes with the same operations and
    // rounding as the engine; 0 and -0 count as equal.
    if (std::isnan(a.value) || std::isnan(b.value)) return std::isnan(a.value) && std::isnan(b.value);
    return a.value == b.value;
}

struct Tally {
    int texts = 0, built = 0, refused = 0, compared = 0, skipped = 0, mismatches = 0;
};

// Takes one text through the reference and then the engine. First both must agree on whether it
// can be built, then on the result for each assignment. The steps depend on their order: the RAND
// and rule checks come before Construct, and a skipped text never reaches the engine.
void Compare(const std::string& text, const std::vector<ref::Values>& assignments, uint32_t seed, Tally& tally)
{
    ++tally.texts;
    // reference: read, then what construction does; a tree where a rewrite rule may
    // apply is left to the rule tests
    ref::NodeP tree;
    bool refOk = true;
    try {
        ref::Reader reader(text);
        tree = reader.Formula();
    } catch (const ref::Failure&) {
        refOk = false;
    }
    if (tree) {
        bool rules = false;
        try {
            // HasRand must stay on the left: when it is true, RulesMayApply isn't called, and that
            // one would follow the null child of "rand()".
            rules = ref::HasRand(*tree) || ref::RulesMayApply(*tree);
        } catch (const ref::Failure&) {
            // a constant condition that fails: construction fails below
        }
        if (rules) {
            ++tally.skipped;
            return;
        }
        try {
            ref::Construct(*tree, nullptr);
        } catch (const ref::Failure&) {
            refOk = false;
        }
    }
    // engine
    std::unique_ptr<FunctionInterpreter> engine;
    int code = -1;
    try {
        engine.reset(new FunctionInterpreter(text.c_str()));
    } catch (const ParseErrorMsg& error) {
        code = error.code;
    }
    // After this both sides agree, so an engine that exists implies refOk and a tree that isn't
    // null. The evaluation loop below relies on that.
    if ((engine != nullptr) != refOk) {
        ++tally.mismatches;
        ADD_FAILURE() << "seed " << seed << ": building \"" << text << "\": engine "
                      << (engine ? "succeeds" : "fails with " + std::to_string(code)) << ", reference "
                      << (refOk ? "succeeds" : "fails");
        return;
    }
    if (!engine) {
        ++tally.refused;
        return;
    }
    ++tally.built;
    ++tally.compared;
    for (const ref::Values& values : assignments) {
        // Each assignment sets the same full list of names, used by the text or not, so no value
        // is left over from the one before.
        for (const auto& v : values) engine->SetVariable(v.first.c_str(), v.second);
        Result mine{true, 0}, theirs{true, 0};
        try {
            mine.value = engine->Evaluate();
        } catch (const ParseErrorMsg&) {
            mine.ok = false;
        }
        try {
            theirs.value = ref::Evaluate(*tree, values);
        } catch (const ref::Failure&) {
            theirs.ok = false;
        }
        if (!Agree(mine, theirs)) {
            ++tally.mismatches;
            std::ostringstream assignment;
            for (const auto& v : values) assignment << v.first << "=" << v.second << " ";
            ADD_FAILURE() << "seed " << seed << ": \"" << text << "\" with " << assignment.str() << ": engine "
                          << Describe(mine) << ", reference " << Describe(theirs);
            // One difference per text is enough; it keeps a single bad formula from using up the
            // limit of 20 mismatches that stops the test.
            return;
        }
    }
}

TEST(ExprDifferential, EngineAndReferenceAgree)
{
    const uint32_t seed = 0x5eed2024;
    TextGenerator generator(seed);
    Tally valid, nearly;
    for (int i = 0; i < 6000 && valid.mismatches + nearly.mismatches < 20; ++i) {
        Compare(generator.Valid(), generator.Assignments(5), seed, valid);
        Compare(generator.NearlyValid(), generator.Assignments(5), seed, nearly);
    }
    std::printf("valid texts: %d built, %d refused, %d compared, %d skipped\n", valid.built, valid.refused,
                valid.compared, valid.skipped);
    std::printf("nearly valid texts: %d built, %d refused, %d compared, %d skipped\n", nearly.built,
                nearly.refused, nearly.compared, nearly.skipped);
    // the generator has to exercise both sides of the comparison
    EXPECT_GT(valid.compared, 3000);
    // Without these minimums a generator whose texts were nearly all skipped or refused would pass
    // with hardly anything compared.
    EXPECT_GT(nearly.refused, 2000);
    EXPECT_GT(nearly.compared, 500);
}

TEST(ExprDifferential, ReferenceReadsTheDocumentedExamples)
{
    // The reference itself, on examples whose values the grammar fixes.
    struct Case {
        const char* text;
        double value;
    };
    // With the folding at construction left out, these check Reader and Evaluate alone. In "-7%3"
    // the minus belongs to the 7, and the remainder keeps the sign of the left side, so it is -1;
    // "5!&3" is 101 xor 011 = 110, or 6.
    const Case cases[] = {{"2^3^2", 64}, {"2^-1", -1}, {"-3^2", -9}, {"2*-3", -6}, {"7%3", 1}, {"-7%3", -1},
                          {"(-8)^(1/3)", 1}, {"0?1:2?3:4", 3}, {"5!&3", 6}, {"~0", -1}, {"2e-3", 0.002}};
    for (const Case& c : cases) {
        ref::Reader reader(c.text);
        ref::NodeP tree = reader.Formula();
        EXPECT_EQ(ref::Evaluate(*tree, {}), c.value) << c.text;
    }
    // Each of these has to fail while being read. "a:b" would not belong here, since Formula
    // accepts it and only Construct refuses it.
    for (const char* text : {"--x", "!!x", "x y", "sin(x)(y)", "sin(x)y", "x(2)", "a?b", "-(x+1)", "x=2", "(x"}) {
        bool failed = false;
        try {
            ref::Reader reader(text);
            reader.Formula();
        } catch (const ref::Failure&) {
            failed = true;
        }
        EXPECT_TRUE(failed) << text;
    }
}

}  // namespace test_objects_math_expr_differential
