// One-argument function nodes (the rows of the function-name table) and RAND.
#pragma once

#include "objects/math/expr/Parser.h"

class FunctionParser : public Parser {
public:
    // Parses the argument range (parentheses included) into the child.
    explicit FunctionParser(TextRange& argument);
    // Takes an existing subtree as child; a null child raises PE_EMPTY.
    explicit FunctionParser(Parser* child);
    ~FunctionParser() override;

    bool IsConstant() override { return child->IsConstant(); }
    int GetPrecedence() override { return PRECEDENCE_FUNCTION; }
    bool ReplaceChild(Parser* oldNode, Parser* newNode) override;
    void SetInterpreter(FunctionInterpreter* interpreter) override;
    void Simplify() override;
    char* ToString() override;
    Parser* Clone() override;
    int NotEqual(Parser* node) override { return !Equal(node); }
    int Equal(Parser* node) override;

    virtual int GetId() { return FN_NONE; }

    Parser* child = nullptr;
};

#define EXPR_FUNCTION_NODE(Class, Id)                                   \
    class Class final : public FunctionParser {                         \
    public:                                                             \
        using FunctionParser::FunctionParser;                           \
        double Evaluate() override;                                     \
        Parser* Derivative(const char* name) override;                  \
        int GetId() override { return Id; }                             \
    }

// Kinds without a derivative keep the base's PE_NOT_SUPPORTED.
#define EXPR_FUNCTION_NODE_NO_DERIVATIVE(Class, Id)                     \
    class Class final : public FunctionParser {                         \
    public:                                                             \
        using FunctionParser::FunctionParser;                           \
        double Evaluate() override;                                     \
        int GetId() override { return Id; }                             \
    }

EXPR_FUNCTION_NODE(LnFunction, FN_LN);
EXPR_FUNCTION_NODE(LogFunction, FN_LOG);
EXPR_FUNCTION_NODE(ExpFunction, FN_EXP);
EXPR_FUNCTION_NODE_NO_DERIVATIVE(AbsFunction, FN_ABS);
EXPR_FUNCTION_NODE(SqrtFunction, FN_SQRT);
EXPR_FUNCTION_NODE(NegFunction, FN_NEG);
EXPR_FUNCTION_NODE(SinFunction, FN_SIN);
EXPR_FUNCTION_NODE(CosFunction, FN_COS);
EXPR_FUNCTION_NODE(TanFunction, FN_TAN);
EXPR_FUNCTION_NODE(SecFunction, FN_SEC);
EXPR_FUNCTION_NODE(CscFunction, FN_CSC);
EXPR_FUNCTION_NODE(CotFunction, FN_COT);
EXPR_FUNCTION_NODE(ArcSinFunction, FN_ASIN);
EXPR_FUNCTION_NODE(ArcCosFunction, FN_ACOS);
EXPR_FUNCTION_NODE(ArcTanFunction, FN_ATAN);
EXPR_FUNCTION_NODE(ArcSecFunction, FN_ASEC);
EXPR_FUNCTION_NODE(ArcCscFunction, FN_ACSC);
EXPR_FUNCTION_NODE(ArcCotFunction, FN_ACOT);
EXPR_FUNCTION_NODE(HSinFunction, FN_SINH);
EXPR_FUNCTION_NODE(HCosFunction, FN_COSH);
EXPR_FUNCTION_NODE(HTanFunction, FN_TANH);
EXPR_FUNCTION_NODE(HSecFunction, FN_SECH);
EXPR_FUNCTION_NODE(HCscFunction, FN_CSCH);
EXPR_FUNCTION_NODE(HCotFunction, FN_COTH);
EXPR_FUNCTION_NODE_NO_DERIVATIVE(NotFunction, FN_NOT);
EXPR_FUNCTION_NODE_NO_DERIVATIVE(BitwiseCompliment, FN_COMPLEMENT);
EXPR_FUNCTION_NODE_NO_DERIVATIVE(CeilingFunction, FN_CEIL);
EXPR_FUNCTION_NODE_NO_DERIVATIVE(FloorFunction, FN_FLOOR);

#undef EXPR_FUNCTION_NODE
#undef EXPR_FUNCTION_NODE_NO_DERIVATIVE

// RAND(a): the C run-time's rand() scaled to [0, a]. A constant argument is evaluated
// once at construction and kept in value; an empty one means 1.
class RandomFunction final : public Parser {
public:
    explicit RandomFunction(TextRange& argument);
    // Takes an existing subtree (or none) as argument, folding it when constant.
    explicit RandomFunction(Parser* child);
    ~RandomFunction() override;

    double Evaluate() override;
    bool IsConstant() override { return false; }
    int GetPrecedence() override { return PRECEDENCE_FUNCTION; }
    bool ReplaceChild(Parser* oldNode, Parser* newNode) override;
    void SetInterpreter(FunctionInterpreter* interpreter) override;
    char* ToString() override;
    Parser* Clone() override;
    // RAND is equal to nothing, itself included.
    int NotEqual(Parser* node) override { return 1; }
    int Equal(Parser* node) override { return 0; }

    Parser* child = nullptr;
    double value = 1.0;

private:
    void TakeArgument(Parser* argument);
};
