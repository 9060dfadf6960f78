// A number leaf of an expression tree.
#pragma once

#include "objects/math/expr/Parser.h"

// A leaf that evaluates to its stored number without any binding, so copies and derivatives work
// as they are. NotEqual negates Equal, so a null node or one of another class counts as different.
class Constant final : public Parser {
public:
    explicit Constant(double value) : value(value) { nodeKind = CONSTANT_NODE; }

    double Evaluate() override { return value; }
    bool IsConstantNode() override { return true; }
    bool IsConstant() override { return true; }
    int GetPrecedence() override { return PRECEDENCE_LEAF; }
    char* ToString() override;
    Parser* Derivative(const char* name) override;
    Parser* Clone() override;
    int NotEqual(Parser* node) override { return !Equal(node); }
    int Equal(Parser* node) override;

    double value;
};
