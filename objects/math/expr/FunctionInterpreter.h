// Entry point of the expression engine: parses a formula, owns its tree and the table of
// its variables, evaluates, prints and differentiates it.
#pragma once

#include "objects/math/expr/Parser.h"

class Variable;

struct VariableEntry {
    char* name;
    double value;
};

class FunctionInterpreter final : public Parser {
public:
    // Parses and simplifies the text (one leading "=" is skipped; error offsets still
    // count from the start of text). Throws ParseErrorMsg on any parse error and on
    // domain errors of constant parts.
    explicit FunctionInterpreter(const char* text);
    ~FunctionInterpreter() override;

    // The root's value (PE_EMPTY without a root). Inline: it runs once per sample point.
    double Evaluate() override;
    bool IsConstant() override;
    bool ReplaceChild(Parser* oldNode, Parser* newNode) override;
    void Simplify() override;
    char* ToString() override;
    // The root's derivative as a new unbound tree owned by the caller; a Constant 0
    // without a root.
    Parser* Derivative(const char* name) override;
    int NotEqual(Parser* node) override { return !Equal(node); }
    int Equal(Parser* node) override;

    virtual Parser* CloneTree();
    virtual int GetVariableCount();
    virtual int FindVariable(const char* name);
    virtual const char* GetVariableName(int index);
    virtual double GetVariableValue(const char* name);
    virtual double GetVariableValue(int index);
    virtual Parser* DerivativeBy(Variable* variable);
    virtual Parser* DerivativeBy(int index);
    virtual bool SetVariable(const char* name, double value);
    virtual bool SetVariable(int index, double value)
    {
        if (index < 0 || index >= count) return false;
        variables[index].value = value;
        return true;
    }
    virtual int NotEqual(FunctionInterpreter* other) { return !Equal(other); }
    virtual int Equal(FunctionInterpreter* other);
    virtual void AddVariable(const char* name);
    virtual int GetVariableIndex(const char* name);

    Parser* root = nullptr;
    VariableEntry* variables = nullptr;
    int count = 0;
    // Nesting of the parse steps now running, bounded by MAX_PARSE_NESTING.
    int nesting = 0;

private:
    void FreeAll();
};

#include "objects/math/expr/NodeValue.h"

inline double FunctionInterpreter::Evaluate()
{
    if (!root) RaiseError(PE_EMPTY, -1, -1);
    return ValueOf(root);
}
