// A variable leaf: reads its value from the interpreter's variable table.
#pragma once

#include "objects/math/expr/Parser.h"

class Variable final : public Parser {
public:
    // From formula text: the name is the range as written; registers it at once in the
    // range's interpreter.
    explicit Variable(TextRange& range);
    // An unbound copy of a name (index -1, no interpreter).
    explicit Variable(const char* name);
    ~Variable() override;

    double Evaluate() override;
    bool IsConstant() override { return false; }
    int GetPrecedence() override { return PRECEDENCE_LEAF; }
    void SetInterpreter(FunctionInterpreter* interpreter) override;
    char* ToString() override;
    Parser* Derivative(const char* name) override;
    Parser* Clone() override;
    int NotEqual(Parser* node) override { return !Equal(node); }
    int Equal(Parser* node) override;

    virtual const char* GetName() { return name; }
    virtual int GetIndex() { return index; }

    FunctionInterpreter* interpreter = nullptr;
    int index = -1;
    char* name = nullptr;
};
