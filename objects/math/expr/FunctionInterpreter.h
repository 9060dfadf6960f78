// Entry point of the expression engine: parses a formula, owns its tree and the table of
// its variables, evaluates, prints and differentiates it.
#pragma once

#include "objects/math/expr/Parser.h"
#include "objects/math/expr/Program.h"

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
    // The tree is compiled when first evaluated after a change of its shape.
    double Evaluate() override;
    // As Evaluate, but a value outside a domain (any error Evaluate raises) gives false
    // and the error's code instead of an exception.
    bool TryEvaluate(double& value, int& code);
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
        // Read in place by the compiled form: nothing to recompile.
        // One unsigned comparison: a negative index is out of range as well.
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(count)) return false;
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
    void Recompile();
    // Evaluate when the compiled form is missing or stale.
    double EvaluateAfterChange();

    expr::Program* program = nullptr;
};

#include "objects/math/expr/NodeValue.h"

inline double FunctionInterpreter::Evaluate()
{
    if (program && program->IsCurrentFor(root)) {
        const expr::Outcome outcome = program->Run();
        if (outcome.error == expr::kNoError) return outcome.value;
        RaiseError(outcome.error, -1, -1);
    }
    return EvaluateAfterChange();
}
