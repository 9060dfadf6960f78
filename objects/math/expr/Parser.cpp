/*
 * Turns expression text into a tree of nodes by recursive descent over ranges of one shared text.
 * Parse peels outer parentheses, splits the range at its weakest top-level operator and builds
 * that operator's node, whose constructor parses the remaining pieces in turn; a range without
 * such an operator becomes a function call, number, named constant or variable. Operator and
 * function ids index the tables below, which supply text, precedence and names. The same node
 * classes can also be built from finished subtrees, and constant subtrees can be folded into one
 * node. Failures are thrown as ParseErrorMsg, including an exhausted heap.
 */
#include "objects/math/expr/Parser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <typeinfo>
#include <vector>

#include "objects/math/expr/Constant.h"
#include "objects/math/expr/ExprNumbers.h"
#include "objects/math/expr/FunctionInterpreter.h"
#include "objects/math/expr/FunctionParser.h"
#include "objects/math/expr/OperationParser.h"
#include "objects/math/expr/Variable.h"
#include "platform/win/crtnumber.h"

using expr::IsAlnumChar;
using expr::IsBlankChar;
using expr::IsDigitChar;
using expr::ToUpperChar;

namespace {

// A row's position is its operator id, so inserting or moving a row changes what the ids after it
// mean.
struct OperatorRow {
    const char* text;
    // A smaller number binds more weakly and ends up nearer the root: a==b && c splits at && (4),
    // not at == (8).
    short precedence;
};

// By operator id; the row after id 23 closes the text table.
const OperatorRow kOperators[] = {
    {"??", 0}, {"+", 13}, {"-", 13}, {"+", 10}, {"-", 10}, {"*", 11}, {"/", 11},
    {"%", 11}, {"^", 14}, {"<", 9},  {">", 9},  {"==", 8}, {"!=", 8}, {"<=", 9},
    {">=", 9}, {"&&", 4}, {"||", 3}, {"!", 12}, {"&", 7},  {"|", 5},  {"!&", 6},
    {"~", 12}, {":", 2},  {"?", 1},  {"??", 0},
};
constexpr int kOperatorRows = sizeof kOperators / sizeof kOperators[0];

// By function id; names of at most 5 characters.
const char* const kFunctionNames[] = {
    "???",  "LN",   "LOG",  "EXP",  "ABS",  "SQRT", "NEG",  "RAND", "SIN",  "COS",
    "TAN",  "SEC",  "CSC",  "COT",  "ASIN", "ACOS", "ATAN", "ASEC", "ACSC", "ACOT",
    "SINH", "COSH", "TANH", "SECH", "CSCH", "COTH", "!",    "~",    "CEIL", "FLOOR",
};
// Taken from the table itself, so the bounds checks and the name search follow when a row is
// added.
constexpr int kFunctionRows = sizeof kFunctionNames / sizeof kFunctionNames[0];

struct NamedConstant {
    // Upper case and at most 5 characters, since ParseNamedConstant compares upper-cased text and
    // turns longer text away.
    const char* name;
    double value;
};

// E is computed once, as the exponential of 1.0.
const NamedConstant kNamedConstants[] = {
    {"PI", 3.141592653589793},
    {"E", std::exp(1.0)},
    {"TRUE", 1.0},
    {"FALSE", 0.0},
};

// The test of c matters because strchr also finds the terminating zero of the string.
bool IsOperatorChar(char c) { return c && std::strchr("!%&*+-/:<=>?^~|", c) != nullptr; }

// Characters after which a sign is unary; ":" and "?" are deliberately not among them.
bool IsSignContextChar(char c) { return c && std::strchr("(!%&*+-/<=>^~|", c) != nullptr; }

// Keeps the parse nesting of one interpreter within MAX_PARSE_NESTING.
class NestingGuard {
public:
    explicit NestingGuard(FunctionInterpreter* interpreter) : interpreter_(interpreter)
    {
        // Without an interpreter nothing is counted and no limit applies.
        if (interpreter_) ++interpreter_->nesting;
    }
    // Runs during unwinding too, so a parse that throws leaves the count as it found it.
    ~NestingGuard()
    {
        if (interpreter_) --interpreter_->nesting;
    }
    // Asked after the increment, so exactly MAX_PARSE_NESTING levels are accepted.
    bool TooDeep() const { return interpreter_ && interpreter_->nesting > MAX_PARSE_NESTING; }

private:
    FunctionInterpreter* interpreter_;
};

// Builds the node of a function-table row from an argument range or a subtree.
template <typename Argument>
Parser* BuildFunction(int id, Argument argument)
{
    switch (id) {
    case FN_LN: return new LnFunction(argument);
    case FN_LOG: return new LogFunction(argument);
    case FN_EXP: return new ExpFunction(argument);
    case FN_ABS: return new AbsFunction(argument);
    case FN_SQRT: return new SqrtFunction(argument);
    case FN_NEG: return new NegFunction(argument);
    case FN_RAND: return new RandomFunction(argument);
    case FN_SIN: return new SinFunction(argument);
    case FN_COS: return new CosFunction(argument);
    case FN_TAN: return new TanFunction(argument);
    case FN_SEC: return new SecFunction(argument);
    case FN_CSC: return new CscFunction(argument);
    case FN_COT: return new CotFunction(argument);
    case FN_ASIN: return new ArcSinFunction(argument);
    case FN_ACOS: return new ArcCosFunction(argument);
    case FN_ATAN: return new ArcTanFunction(argument);
    case FN_ASEC: return new ArcSecFunction(argument);
    case FN_ACSC: return new ArcCscFunction(argument);
    case FN_ACOT: return new ArcCotFunction(argument);
    case FN_SINH: return new HSinFunction(argument);
    case FN_COSH: return new HCosFunction(argument);
    case FN_TANH: return new HTanFunction(argument);
    case FN_SECH: return new HSecFunction(argument);
    case FN_CSCH: return new HCscFunction(argument);
    case FN_COTH: return new HCotFunction(argument);
    case FN_NOT: return new NotFunction(argument);
    case FN_COMPLEMENT: return new BitwiseCompliment(argument);
    case FN_CEIL: return new CeilingFunction(argument);
    case FN_FLOOR: return new FloorFunction(argument);
    // The argument is untouched here; a caller holding a subtree still has to free it.
    default: return nullptr;
    }
}

// The template arguments select the constructor: TextRange& parses both sides, Parser* adopts
// finished subtrees.
template <typename Left, typename Right>
Parser* BuildOperator(int id, Left left, Right right)
{
    switch (id) {
    case OP_PLUS: return new PlusOperator(left, right);
    case OP_MINUS: return new MinusOperator(left, right);
    case OP_MULTIPLY: return new MultiplyOperator(left, right);
    case OP_DIVIDE: return new DivideOperator(left, right);
    case OP_MODULUS: return new ModulusOperator(left, right);
    case OP_POWER: return new PowerOperator(left, right);
    case OP_LESS: return new IsLessThanOperator(left, right);
    case OP_GREATER: return new IsGreaterThanOperator(left, right);
    case OP_EQUAL: return new IsEqualToOperator(left, right);
    case OP_NOT_EQUAL: return new IsNotEqualToOperator(left, right);
    case OP_LESS_EQUAL: return new IsLessThanOrEqualToOperator(left, right);
    case OP_GREATER_EQUAL: return new IsGreaterThanOrEqualToOperator(left, right);
    case OP_AND: return new AndOperator(left, right);
    case OP_OR: return new OrOperator(left, right);
    case OP_BIT_AND: return new BitwiseAndOperator(left, right);
    case OP_BIT_OR: return new BitwiseInclusiveOrOperator(left, right);
    case OP_BIT_XOR: return new BitwiseExclusiveOrOperator(left, right);
    case OP_THEN_ELSE: return new ThenElseOperator(left, right);
    case OP_IF: return new IfOperator(left, right);
    // Unary operators have no case here; ParseOperator deals with them before it calls this.
    default: return nullptr;
    }
}

}  // namespace

const char* OperatorText(int id) { return id >= 0 && id < kOperatorRows ? kOperators[id].text : "??"; }

int OperatorPrecedence(int id) { return id >= 0 && id < kOperatorRows ? kOperators[id].precedence : 0; }

const char* FunctionName(int id) { return id >= 0 && id < kFunctionRows ? kFunctionNames[id] : "???"; }

void ThrowParseError(int code, int start, int end) { throw ParseErrorMsg{code, start, end}; }

// Length excludes the terminator, so 3 characters take 4 bytes. The caller owns the array and
// releases it with delete[].
char* NewText(size_t length)
{
    // The nothrow form lets exhaustion surface as PE_NO_MEMORY rather than std::bad_alloc, which
    // the handlers for ParseErrorMsg would not catch.
    char* text = new (std::nothrow) char[length + 1];
    if (!text) ThrowParseError(PE_NO_MEMORY, 0, 0);
    text[length] = '\0';
    return text;
}

char* CopyText(const char* text)
{
    // Null in gives null out, not an empty string.
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    char* copy = NewText(length);
    std::memcpy(copy, text, length);
    return copy;
}

// ---- Allocation -----------------------------------------------------------------------

void* Parser::operator new(size_t size)
{
    // Throws before the node's constructor runs, so a plain new expression for a node never yields
    // null.
    void* block = std::malloc(size);
    if (!block) ThrowParseError(PE_NO_MEMORY, 0, 0);
    return block;
}

// Has to match the malloc above. The language also calls it when a node's constructor throws,
// which releases the block of a half-built node.
void Parser::operator delete(void* block) { std::free(block); }

// ---- What the base class does ---------------------------------------------------------

Parser::~Parser() = default;

double Parser::Evaluate() { return 0.0; }

bool Parser::IsConstantNode() { return false; }

// True by default, so a node whose value can vary must override this or FoldChild would freeze it.
// IsConstantNode is the narrower question whether the node needs no further folding.
bool Parser::IsConstant() { return true; }

int Parser::GetPrecedence() { return 0; }

// False means nothing was taken: the caller still owns newNode.
bool Parser::ReplaceChild(Parser* oldNode, Parser* newNode) { return false; }

void Parser::SetInterpreter(FunctionInterpreter* interpreter) {}

void Parser::Simplify() {}

// A fresh copy even for fixed text, so that the caller can release the result like that of other
// nodes.
char* Parser::ToString() { return CopyText("NULL PARSER"); }

Parser* Parser::Derivative(const char* name) { ThrowParseError(PE_NOT_SUPPORTED); }

Parser* Parser::Clone() { ThrowParseError(PE_NOT_SUPPORTED); }

int Parser::NotEqual(Parser* node) { return !Equal(node); }

// Compares exact dynamic types and nothing else; nodes with operands or values need an override.
// Null is unequal.
int Parser::Equal(Parser* node) { return node && typeid(*node) == typeid(*this); }

void Parser::RaiseError(int code, int start, int end) { ThrowParseError(code, start, end); }

void Parser::FoldChild(Parser* child)
{
    // A node that is already a constant is left alone, as replacing it would gain nothing.
    if (!child->IsConstant() || child->IsConstantNode()) return;
    // Outside the try block, so an error of the calculation itself, such as a division by zero,
    // reaches the caller.
    double value = child->Evaluate();
    Parser* folded;
    try {
        folded = new Constant(value);
    } catch (const ParseErrorMsg& error) {
        // Folding is optional: the unfolded subtree still has the same value, so a full heap is no
        // reason to fail.
        if (error.code == PE_NO_MEMORY) return;
        throw;
    }
    // On refusal the new node has no owner and the old child remains in place.
    if (!ReplaceChild(child, folded)) delete folded;
}

// ---- Building from subtrees -----------------------------------------------------------

Parser* Parser::CreateFunction(int id, Parser* child)
{
    // The child belongs to this method from the call on: it ends up inside the returned node or is
    // deleted before the error leaves.
    Parser* node = nullptr;
    try {
        node = BuildFunction<Parser*>(id, child);
    } catch (...) {
        delete child;
        throw;
    }
    if (!node) {
        delete child;
        RaiseError(PE_UNKNOWN_FUNCTION, -1, -1);
    }
    return node;
}

// Takes over both subtrees even on failure. This relies on node constructors that throw without
// having freed their operands, otherwise the deletes below would free them twice.
Parser* Parser::CreateOperator(int id, Parser* left, Parser* right)
{
    Parser* node = nullptr;
    try {
        node = BuildOperator<Parser*, Parser*>(id, left, right);
    } catch (...) {
        delete left;
        delete right;
        throw;
    }
    // Null means that the id names no two-operand class, so no constructor has adopted the
    // subtrees.
    if (!node) {
        delete left;
        delete right;
        RaiseError(PE_BAD_OPERATOR, -1, -1);
    }
    return node;
}

// ---- Parse steps ----------------------------------------------------------------------

void Parser::Parse(TextRange& range, Parser*& node)
{
    // Kept because StripParentheses narrows the range, while an error should cover the text as
    // given: " ( ) " is reported as 0 to 4.
    int first = range.first;
    int last = range.last;
    NestingGuard nesting(range.interpreter);
    // Node constructors call back into Parse, so this bounds the recursion on the stack. Excess
    // depth shares the code for an empty range.
    if (nesting.TooDeep()) RaiseError(PE_EMPTY, first, last);

    StripParentheses(range);
    if (range.last < range.first) RaiseError(PE_EMPTY, first, last);

    // Operators go first because FindFunctionName accepts a single parenthesised group:
    // SIN(1)+COS(2) must be split before it looks, or the second group would be an error.
    OperatorToken token = FindSplitOperator(range);
    if (token.id != OP_NONE) {
        ParseOperator(range, token, node);
        return;
    }
    int id = FindFunctionName(range);
    if (id != FN_NONE) {
        ParseFunctionCall(range, id, node);
        return;
    }
    ParseOperand(range, node);
}

void Parser::TrimBlanks(TextRange& range)
{
    while (range.first <= range.last && IsBlankChar(range.text[range.first])) ++range.first;
    while (range.last >= range.first && IsBlankChar(range.text[range.last])) --range.last;
}

// An empty range counts as blank, which is what the text left of a leading "!" amounts to.
bool Parser::IsBlank(TextRange& range)
{
    for (int p = range.first; p <= range.last; ++p)
        if (!IsBlankChar(range.text[p])) return false;
    return true;
}

// Peels just the pairs that enclose the whole range. In "((1)+2)" the leading parentheses close at
// 6 and 3; the first pair goes, leaving 1 to 5, and since 3 is not 5 the result is "(1)+2".
void Parser::StripParentheses(TextRange& range)
{
    TrimBlanks(range);
    if (range.last < range.first || range.text[range.first] != '(') return;
    // One walk finds where each of the leading "(" closes, so that peeling many layers
    // stays linear: the i-th leading "(" closes where the depth falls back to i.
    std::vector<int> closes;
    int depth = 0;
    bool leading = true;
    for (int p = range.first; p <= range.last; ++p) {
        char c = range.text[p];
        if (c == '(') {
            // -1 marks a parenthesis not closed yet; it can't equal range.last, so an unclosed one
            // is not peeled.
            if (leading) closes.push_back(-1);
            ++depth;
        } else if (c == ')') {
            leading = false;
            // A surplus ")" stays in the range, and FindSplitOperator raises the error for it.
            if (--depth < 0) break;
            // The first return to a depth is the one that counts. In "(1)+(2)" depth 0 comes at 2
            // and again at 6; recording 6 would strip parentheses that are not a pair.
            if (depth < static_cast<int>(closes.size()) && closes[depth] < 0) closes[depth] = p;
        } else if (!IsBlankChar(c)) {
            leading = false;
        }
    }
    for (int close : closes) {
        // The range begins with this "(" here; drop the pair when it closes at the end.
        if (close != range.last) return;
        ++range.first;
        --range.last;
        // Blanks between layers must go before the next comparison: in "( (1) )" the inner pair
        // closes at 4, and last moves from 5 to 4 here.
        TrimBlanks(range);
        if (range.last < range.first || range.text[range.first] != '(') return;
    }
}

// Walks the range once and picks the operator outside parentheses that is to be applied last.
// Everything inside parentheses waits for a deeper Parse.
OperatorToken Parser::FindSplitOperator(TextRange& range)
{
    // 15 lies above the highest precedence in the table, 14, so the first operator found replaces
    // this start value.
    OperatorToken best = {OP_NONE, -1, 0, 15};
    int depth = 0;
    int lastOpen = -1;
    for (int p = range.first; p <= range.last && range.text[p]; ++p) {
        char c = range.text[p];
        if (c == '(') {
            // Set just for top-level parentheses, so if the walk ends inside a group this is the
            // one left open.
            if (depth == 0) lastOpen = p;
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) RaiseError(PE_PARENTHESES, p, p);
        } else if (depth == 0 && IsOperatorChar(c)) {
            OperatorToken token = ScanOperator(range, p);
            // On a tie the later operator wins, which groups from the left: 8-3-2 splits at the
            // second minus and gives (8-3)-2 = 3. Signs that are not operators come back as
            // OP_NONE and must not compete.
            if (token.id != OP_NONE && best.precedence >= token.precedence) best = token;
            // Skips the second character, which would otherwise be scanned alone: the second "="
            // of a==b would raise PE_BAD_OPERATOR.
            if (token.length == 2) ++p;
        }
    }
    if (depth > 0) RaiseError(PE_PARENTHESES, lastOpen, lastOpen);
    return best;
}

OperatorToken Parser::ScanOperator(TextRange& range, int position)
{
    const char* t = range.text;
    char c = t[position];
    // A zero at the end of the range keeps a character beyond it from being joined into a
    // two-character operator.
    char next = position < range.last ? t[position + 1] : '\0';
    int id = OP_NONE;
    int length = 1;
    switch (c) {
    // A plus that is not binary yields no token and stays in the operand's text, where the number
    // conversion accepts it, as in "+5" or "1E+5".
    case '+': id = ClassifySign(range, position) == 0 ? OP_PLUS : OP_NONE; break;
    case '-': {
        int kind = ClassifySign(range, position);
        id = kind == 0 ? OP_MINUS : kind == 1 ? OP_UNARY_MINUS : OP_NONE;
        break;
    }
    case '*': id = OP_MULTIPLY; break;
    case '/': id = OP_DIVIDE; break;
    case '%': id = OP_MODULUS; break;
    case '^': id = OP_POWER; break;
    case ':': id = OP_THEN_ELSE; break;
    case '?': id = OP_IF; break;
    case '~': id = OP_COMPLEMENT; break;
    case '<':
        if (next == '=') id = OP_LESS_EQUAL, length = 2;
        else id = OP_LESS;
        break;
    case '>':
        if (next == '=') id = OP_GREATER_EQUAL, length = 2;
        else id = OP_GREATER;
        break;
    case '!':
        if (next == '=') id = OP_NOT_EQUAL, length = 2;
        else if (next == '&') id = OP_BIT_XOR, length = 2;
        else id = OP_NOT;
        break;
    case '&':
        if (next == '&') id = OP_AND, length = 2;
        else id = OP_BIT_AND;
        break;
    case '|':
        if (next == '|') id = OP_OR, length = 2;
        else id = OP_BIT_OR;
        break;
    case '=':
        // A single "=" is no operator of this language, so it is raised at once, whatever else the
        // range holds.
        if (next != '=') RaiseError(PE_BAD_OPERATOR, position, position);
        id = OP_EQUAL, length = 2;
        break;
    default: break;
    }
    return OperatorToken{id, position, length, static_cast<short>(OperatorPrecedence(id))};
}

// Tells what a "+" or "-" is from its surroundings: 0 for a two-operand operator, 1 for a unary
// sign, 2 for the sign of an exponent.
int Parser::ClassifySign(TextRange& range, int position)
{
    const char* t = range.text;
    // The next non-blank character after the sign must start an operand.
    auto operandFollows = [&]() {
        int q = position + 1;
        while (q <= range.last && IsBlankChar(t[q])) ++q;
        return q <= range.last && (IsAlnumChar(t[q]) || t[q] == '.');
    };

    if (position == range.first) {
        if (!operandFollows()) RaiseError(PE_BAD_SIGN_OR_TEXT, position, position);
        return 1;
    }
    int before = position - 1;
    while (before >= range.first && IsBlankChar(t[before])) --before;
    if (before < range.first) return 0;
    char c = t[before];
    // Right after an opening parenthesis or another operator there is no left operand, as for the
    // minus in 2*-3.
    if (IsSignContextChar(c)) return 1;
    // In 1E-5 a digit stands before the E, so the minus belongs to the number. In E-1 the E opens
    // the range, and the minus subtracts from the constant.
    if ((c == 'E' || c == 'e') && before > range.first) {
        int beforeE = before - 1;
        while (beforeE >= range.first && IsBlankChar(t[beforeE])) --beforeE;
        if (beforeE >= range.first && IsDigitChar(t[beforeE])) {
            if (!operandFollows()) RaiseError(PE_BAD_SIGN_OR_TEXT, position, position);
            return 2;
        }
    }
    return 0;
}

void Parser::ParseOperator(TextRange& range, const OperatorToken& token, Parser*& node)
{
    // Empty when the operator opens the range; for a two-operand operator such as the one in "*3",
    // Parse then raises PE_EMPTY.
    TextRange left = {range.text, range.first, token.position - 1, range.interpreter};
    TextRange right = {range.text, token.position + token.length, range.last, range.interpreter};
    switch (token.id) {
    case OP_UNARY_MINUS:
        // The text left of a unary minus is not part of the result: "2^-1" is -1.
        node = new NegFunction(right);
        return;
    case OP_NOT:
    case OP_COMPLEMENT:
        // In contrast to the minus above, text before "!" or "~" is an error, reported without its
        // outer blanks and parentheses.
        if (!IsBlank(left)) {
            StripParentheses(left);
            RaiseError(PE_BAD_SIGN_OR_TEXT, left.first, left.last);
        }
        if (token.id == OP_NOT) node = new NotFunction(right);
        else node = new BitwiseCompliment(right);
        return;
    default: break;
    }
    node = BuildOperator<TextRange&, TextRange&>(token.id, left, right);
    if (!node) RaiseError(PE_BAD_OPERATOR, token.position, token.position);
}

// Expects a range already free of top-level operators, so what may remain is a name with one
// group. Without parentheses the answer is FN_NONE; an unknown name before a group gives
// FN_NOT_IN_TABLE, which ParseFunctionCall rejects.
int Parser::FindFunctionName(TextRange& range)
{
    const char* t = range.text;
    int depth = 0;
    int groups = 0;
    int firstOpen = -1;
    int lastClose = -1;
    for (int p = range.first; p <= range.last; ++p) {
        char c = t[p];
        if (c == '(') {
            if (depth == 0) {
                // Two groups side by side lack an operator: SIN(1)(2) is reported from 5, the
                // first close, to 6.
                if (groups > 0) RaiseError(PE_BLANK_OR_GROUP, lastClose, p);
                if (firstOpen < 0) firstOpen = p;
            }
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) RaiseError(PE_PARENTHESES, p, p);
            if (depth == 0) {
                ++groups;
                lastClose = p;
            }
        }
    }
    if (depth > 0) RaiseError(PE_PARENTHESES, firstOpen, firstOpen);
    if (groups == 0) return FN_NONE;
    // The group has to end the range, so SIN(1)x is an error from 5 to 6.
    if (lastClose != range.last) RaiseError(PE_BAD_SIGN_OR_TEXT, lastClose, range.last);

    // Room for 6 characters although table names have at most 5: the sixth keeps FLOORX from being
    // cut down to FLOOR and matched.
    char name[7] = {};
    int length = 0;
    for (int p = range.first; p <= range.last && length < 6; ++p) {
        char c = t[p];
        if (c == '(' || IsBlankChar(c)) break;
        name[length++] = ToUpperChar(c);
    }
    // Starts at 1 because row 0 is a placeholder, not a name that can be called.
    for (int id = 1; id < kFunctionRows; ++id)
        if (std::strcmp(name, kFunctionNames[id]) == 0) return id;
    return FN_NOT_IN_TABLE;
}

void Parser::ParseFunctionCall(TextRange& range, int id, Parser*& node)
{
    int open = range.first;
    while (open <= range.last && range.text[open] != '(') ++open;
    // The rows "!" and "~" are left out, since the parser reads these as operators rather than as
    // function names.
    if ((id >= FN_LN && id <= FN_COTH) || id == FN_CEIL || id == FN_FLOOR) {
        // The argument range keeps its own parentheses.
        TextRange argument = {range.text, open, range.last, range.interpreter};
        node = BuildFunction<TextRange&>(id, argument);
        return;
    }
    RaiseError(PE_UNKNOWN_FUNCTION, range.first, open);
}

void Parser::ParseOperand(TextRange& range, Parser*& node)
{
    const char* t = range.text;
    for (int p = range.first; p <= range.last; ++p) {
        // A blank inside an operand means two operands with no operator between them: "2 3" is
        // reported at 1.
        if (!IsBlankChar(t[p])) continue;
        int end = p;
        while (end + 1 <= range.last && IsBlankChar(t[end + 1])) ++end;
        RaiseError(PE_BLANK_OR_GROUP, p, end);
    }
    // The order decides what a name means: PI in any letter case is the constant before it can be
    // a variable, and whatever is left over becomes a variable.
    if (ParseNumber(range, node)) return;
    if (ParseNamedConstant(range, node)) return;
    node = new Variable(range);
}

bool Parser::ParseNumber(TextRange& range, Parser*& node)
{
    size_t length = static_cast<size_t>(range.last - range.first + 1);
    // The conversion needs terminated text, while the range may end in the middle of a longer
    // expression; the copy stops it at the range's end.
    char* copy = NewText(length);
    std::memcpy(copy, range.text + range.first, length);
    char* end = nullptr;
    double value = CrtStrtod(copy, &end);
    // A number has to use up the whole text: for "12ab" the conversion stops after 2 characters,
    // and the text is tried as a name instead.
    bool whole = end == copy + length && length > 0;
    // Freed after the comparison, since end points into it, and before the node is built, since
    // that allocation can throw.
    delete[] copy;
    if (!whole) return false;
    node = new Constant(value);
    return true;
}

bool Parser::ParseNamedConstant(TextRange& range, Parser*& node)
{
    int length = range.last - range.first + 1;
    // Also protects the buffer below, which holds 5 characters and the terminator, just enough for
    // FALSE.
    if (length > 5) return false;
    char name[6] = {};
    for (int i = 0; i < length; ++i) name[i] = ToUpperChar(range.text[range.first + i]);
    for (const NamedConstant& constant : kNamedConstants) {
        if (std::strcmp(name, constant.name) == 0) {
            node = new Constant(constant.value);
            return true;
        }
    }
    return false;
}
