// Two-operand operator nodes, one class per operator id.
#pragma once

#include "objects/math/expr/Parser.h"

class OperationParser : public Parser {
public:
    // Parses the left range, then the right one.
    OperationParser(TextRange& leftRange, TextRange& rightRange);
    // Takes existing subtrees; a missing one raises PE_EMPTY. A constructor that throws
    // has not taken ownership of the subtrees.
    OperationParser(Parser* left, Parser* right);
    ~OperationParser() override;

    bool IsConstant() override { return left->IsConstant() && right->IsConstant(); }
    int GetPrecedence() override { return OperatorPrecedence(GetId()); }
    bool ReplaceChild(Parser* oldNode, Parser* newNode) override;
    void SetInterpreter(FunctionInterpreter* interpreter) override;
    void Simplify() override;
    char* ToString() override;
    Parser* Clone() override;
    int NotEqual(Parser* node) override { return !Equal(node); }
    int Equal(Parser* node) override;

    virtual int GetId() { return OP_NONE; }
    // Asks the parent to put node in this node's place. A child of this node given as
    // node survives; this node is deleted. False (nothing changed) without a parent.
    virtual bool ReplaceWithChild(Parser* node);

    Parser* left = nullptr;
    Parser* right = nullptr;

protected:
    // The generic step of simplification: each operand simplified, then folded.
    void SimplifyOperands();
    // Puts a new node in this node's place (this node is deleted); without a parent the
    // new node is deleted and false returned.
    bool ReplaceBy(Parser* node);
    // Replaces this node by a Constant node; an exhausted heap leaves it as it was.
    bool ReplaceByConstant(double value);
    // The operand is constant and has this value.
    static bool HasValue(Parser* operand, double value);
    // An operator of id over a new constant and a copy of original, the copy on the
    // right or on the left; nothing is left allocated when it fails.
    Parser* BuildWithCopy(int id, Parser* constant, Parser* original, bool copyOnRight);
};

#define EXPR_OPERATOR_NODE_COMMON(Class, Id)                            \
public:                                                                 \
    using OperationParser::OperationParser;                             \
    double Evaluate() override;                                         \
    int GetId() override { return Id; }

class PlusOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(PlusOperator, OP_PLUS)
    void Simplify() override;
    Parser* Derivative(const char* name) override;
};

class MinusOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(MinusOperator, OP_MINUS)
    void Simplify() override;
    Parser* Derivative(const char* name) override;
};

class MultiplyOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(MultiplyOperator, OP_MULTIPLY)
    bool IsConstant() override;
    void Simplify() override;
    Parser* Derivative(const char* name) override;
};

class DivideOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(DivideOperator, OP_DIVIDE)
    bool IsConstant() override;
    void Simplify() override;
    Parser* Derivative(const char* name) override;
};

class ModulusOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(ModulusOperator, OP_MODULUS)
    void Simplify() override;
};

class PowerOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(PowerOperator, OP_POWER)
    bool IsConstant() override;
    void Simplify() override;
    Parser* Derivative(const char* name) override;
};

class IsLessThanOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(IsLessThanOperator, OP_LESS)
    void Simplify() override;
};

class IsGreaterThanOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(IsGreaterThanOperator, OP_GREATER)
    void Simplify() override;
};

class IsEqualToOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(IsEqualToOperator, OP_EQUAL)
    void Simplify() override;
};

class IsNotEqualToOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(IsNotEqualToOperator, OP_NOT_EQUAL)
    void Simplify() override;
};

class IsLessThanOrEqualToOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(IsLessThanOrEqualToOperator, OP_LESS_EQUAL)
    void Simplify() override;
};

class IsGreaterThanOrEqualToOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(IsGreaterThanOrEqualToOperator, OP_GREATER_EQUAL)
    void Simplify() override;
};

class AndOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(AndOperator, OP_AND)
    bool IsConstant() override;
    void Simplify() override;
};

class OrOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(OrOperator, OP_OR)
    bool IsConstant() override;
    void Simplify() override;
};

class BitwiseAndOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(BitwiseAndOperator, OP_BIT_AND)
    bool IsConstant() override;
    void Simplify() override;
};

class BitwiseInclusiveOrOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(BitwiseInclusiveOrOperator, OP_BIT_OR)
    bool IsConstant() override;
    void Simplify() override;
};

class BitwiseExclusiveOrOperator final : public OperationParser {
    EXPR_OPERATOR_NODE_COMMON(BitwiseExclusiveOrOperator, OP_BIT_XOR)
    void Simplify() override;
};

// "?": left is the condition, right must be a ThenElseOperator.
class IfOperator final : public OperationParser {
public:
    // A right operand that is not a ":" node raises PE_IF_WITHOUT_ELSE.
    IfOperator(TextRange& leftRange, TextRange& rightRange);
    IfOperator(Parser* left, Parser* right);

    double Evaluate() override;
    bool IsConstant() override { return false; }
    void Simplify() override;
    Parser* Derivative(const char* name) override;
    int GetId() override { return OP_IF; }
};

// ":": the two branches of a "?" node; left is taken when the condition holds.
class ThenElseOperator final : public OperationParser {
public:
    ThenElseOperator(TextRange& leftRange, TextRange& rightRange) : OperationParser(leftRange, rightRange)
    {
        nodeKind = THEN_ELSE_NODE;
    }
    ThenElseOperator(Parser* left, Parser* right) : OperationParser(left, right) { nodeKind = THEN_ELSE_NODE; }

    double Evaluate() override;
    int GetId() override { return OP_THEN_ELSE; }
    bool IsConstant() override { return false; }
    void Simplify() override;
    Parser* Derivative(const char* name) override;

    // Value of the first branch when flag is set, else of the second.
    virtual double Select(bool flag);
    // Puts the chosen branch in the place of the "?" node (this node's parent) in
    // newParent; on failure the branch stays and nothing changes.
    virtual void Collapse(Parser* newParent, bool flag);
    virtual bool BranchesEqual();
};

#undef EXPR_OPERATOR_NODE_COMMON
