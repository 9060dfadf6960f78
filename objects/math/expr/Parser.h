// Base of every expression node and of the interpreter; it also carries the parse steps
// that turn a range of formula text into a tree of nodes.
#pragma once

#include <cstddef>

#include "objects/math/expr/ParseErrorMsg.h"

class FunctionInterpreter;
class Parser;

// One range of the formula text. Offsets count bytes from text; the range is empty
// when last < first. Parse steps narrow first and last in place.
struct TextRange {
    const char* text;
    int first;
    int last;
    FunctionInterpreter* interpreter;
};

// One scanned operator; id 0 means no operator here.
struct OperatorToken {
    int id;
    int position;
    int length;
    short precedence;
};

// Operator ids (the text form prints OperatorText(id)).
enum OperatorId {
    OP_NONE = 0,
    OP_UNARY_PLUS = 1,
    OP_UNARY_MINUS = 2,
    OP_PLUS = 3,
    OP_MINUS = 4,
    OP_MULTIPLY = 5,
    OP_DIVIDE = 6,
    OP_MODULUS = 7,
    OP_POWER = 8,
    OP_LESS = 9,
    OP_GREATER = 10,
    OP_EQUAL = 11,
    OP_NOT_EQUAL = 12,
    OP_LESS_EQUAL = 13,
    OP_GREATER_EQUAL = 14,
    OP_AND = 15,
    OP_OR = 16,
    OP_NOT = 17,
    OP_BIT_AND = 18,
    OP_BIT_OR = 19,
    OP_BIT_XOR = 20,
    OP_COMPLEMENT = 21,
    OP_THEN_ELSE = 22,
    OP_IF = 23,
};

// Rows of the function-name table; the row is the node's GetId.
enum FunctionId {
    FN_NONE = 0,
    FN_LN = 1,
    FN_LOG = 2,
    FN_EXP = 3,
    FN_ABS = 4,
    FN_SQRT = 5,
    FN_NEG = 6,
    FN_RAND = 7,
    FN_SIN = 8,
    FN_COS = 9,
    FN_TAN = 10,
    FN_SEC = 11,
    FN_CSC = 12,
    FN_COT = 13,
    FN_ASIN = 14,
    FN_ACOS = 15,
    FN_ATAN = 16,
    FN_ASEC = 17,
    FN_ACSC = 18,
    FN_ACOT = 19,
    FN_SINH = 20,
    FN_COSH = 21,
    FN_TANH = 22,
    FN_SECH = 23,
    FN_CSCH = 24,
    FN_COTH = 25,
    FN_NOT = 26,
    FN_COMPLEMENT = 27,
    FN_CEIL = 28,
    FN_FLOOR = 29,
    FN_NOT_IN_TABLE = 30,
};

// Text of an operator id; "??" for ids outside the table.
const char* OperatorText(int id);
// Precedence of an operator id; 0 for ids outside the table.
int OperatorPrecedence(int id);
// Name of a function-table row; "???" for rows outside the table.
const char* FunctionName(int id);

// Precedences of the node kinds that are not operators.
constexpr int PRECEDENCE_FUNCTION = 12;
constexpr int PRECEDENCE_LEAF = 15;

// Deepest nesting of ranges the parser follows; deeper formulas are refused with
// PE_EMPTY instead of exhausting the stack.
constexpr int MAX_PARSE_NESTING = 1000;

class Parser {
public:
    Parser() = default;
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Value of the subtree, computed in double precision.
    virtual double Evaluate();
    virtual bool IsConstantNode();
    virtual bool IsConstant();
    virtual int GetPrecedence();
    virtual bool ReplaceChild(Parser* oldNode, Parser* newNode);
    virtual void SetInterpreter(FunctionInterpreter* interpreter);
    virtual void Simplify();
    virtual char* ToString();
    virtual Parser* Derivative(const char* name);
    virtual Parser* Clone();
    virtual int NotEqual(Parser* node);
    virtual int Equal(Parser* node);
    virtual ~Parser();

    // Parse steps; no node class overrides them.
    virtual OperatorToken ScanOperator(TextRange& range, int position);
    virtual bool ParseNumber(TextRange& range, Parser*& node);
    virtual bool ParseNamedConstant(TextRange& range, Parser*& node);
    virtual void ParseFunctionCall(TextRange& range, int id, Parser*& node);
    // Builds a node over an existing subtree. Takes ownership of child in every case:
    // on failure it is deleted before the error leaves.
    virtual Parser* CreateFunction(int id, Parser* child);
    virtual void ParseOperator(TextRange& range, const OperatorToken& token, Parser*& node);
    // Builds an operator over existing subtrees, owning them as CreateFunction does.
    virtual Parser* CreateOperator(int id, Parser* left, Parser* right);
    virtual int ClassifySign(TextRange& range, int position);
    virtual void ParseOperand(TextRange& range, Parser*& node);
    virtual int FindFunctionName(TextRange& range);
    virtual OperatorToken FindSplitOperator(TextRange& range);
    virtual bool IsBlank(TextRange& range);
    virtual void Parse(TextRange& range, Parser*& node);
    virtual void TrimBlanks(TextRange& range);
    [[noreturn]] virtual void RaiseError(int code, int start, int end);
    virtual void StripParentheses(TextRange& range);

    // Nodes live on the C heap; an exhausted heap raises PE_NO_MEMORY (0, 0).
    static void* operator new(size_t size);
    static void operator delete(void* block);

    Parser* parent = nullptr;

protected:
    // Leaves and ":" say what they are, so that evaluation reads a leaf's value without a
    // virtual call and finds the branches of "?" without a cast (evaluation runs once per
    // sample point of a curve).
    enum NodeKind : unsigned char { OTHER_NODE, CONSTANT_NODE, VARIABLE_NODE, THEN_ELSE_NODE };
    NodeKind nodeKind = OTHER_NODE;
    // The node's value, as its Evaluate gives it.
    static double ValueOf(Parser* node);
    static bool IsThenElse(Parser* node) { return node->nodeKind == THEN_ELSE_NODE; }

    // Replaces a child that has become constant by a Constant node holding its value;
    // a domain error leaves; an exhausted heap leaves the child as it was.
    void FoldChild(Parser* child);
};

// Raises an engine error from code that has no node at hand.
[[noreturn]] void ThrowParseError(int code, int start = -1, int end = -1);

// Character arrays of the engine (names, texts); an exhausted heap raises PE_NO_MEMORY.
char* NewText(size_t length);
char* CopyText(const char* text);
