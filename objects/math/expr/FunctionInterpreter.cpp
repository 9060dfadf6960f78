/*
 * Turns formula text into a simplified tree, then computes values through a compiled program that
 * is rebuilt on the next evaluation after a change. The interpreter owns the tree, the program and
 * the variable table, whose entries nodes address by index. Changing the tree's shape or growing
 * the table must be announced through NoteTreeChange, while setting a value needs no announcement.
 * Evaluation errors travel as exceptions, except through TryEvaluate, which hands back a code.
 */
#include "objects/math/expr/FunctionInterpreter.h"

#include <climits>
#include <cstring>
#include <new>

FunctionInterpreter::FunctionInterpreter(const char* text)
{
    if (!text) text = "";
    size_t length = std::strlen(text);
    if (length > static_cast<size_t>(INT_MAX) - 1) RaiseError(PE_EMPTY, 0, 0);
    // The last offset is inclusive: "=x+1" gives first 1 and last 3, and empty text gives last -1,
    // below first.
    TextRange range = {text, text[0] == '=' ? 1 : 0, static_cast<int>(length) - 1, this};
    try {
        Parse(range, root);
        root->parent = this;
        root->SetInterpreter(this);
        Simplify();
    } catch (...) {
        // The destructor does not run when a constructor throws, so a partly built tree and any
        // variables already added are freed here.
        FreeAll();
        throw;
    }
}

FunctionInterpreter::~FunctionInterpreter() { FreeAll(); }

void FunctionInterpreter::FreeAll()
{
    delete program;
    program = nullptr;
    delete root;
    root = nullptr;
    for (int i = 0; i < count; ++i) delete[] variables[i].name;
    delete[] variables;
    variables = nullptr;
    count = 0;
}

bool FunctionInterpreter::IsConstant() { return root ? root->IsConstant() : true; }

bool FunctionInterpreter::ReplaceChild(Parser* oldNode, Parser* newNode)
{
    // Without a root any oldNode is accepted, so a new root can be installed in an empty
    // interpreter.
    if (root && oldNode != root) return false;
    // Bound before the old root goes, so a failure changes nothing.
    if (newNode) newNode->SetInterpreter(this);
    expr::NoteTreeChange();
    delete root;
    root = newNode;
    if (newNode) newNode->parent = this;
    return true;
}

// ---- Evaluation -----------------------------------------------------------------------

void FunctionInterpreter::Recompile()
{
    delete program;
    program = root ? expr::Program::Compile(*this) : nullptr;
}

double FunctionInterpreter::EvaluateAfterChange()
{
    if (!root) RaiseError(PE_EMPTY, -1, -1);
    Recompile();
    if (!program) return ValueOf(root);  // an exhausted heap: the tree as it is
    const expr::Outcome outcome = program->Run();
    if (outcome.error != expr::kNoError) RaiseError(outcome.error, -1, -1);
    return outcome.value;
}

bool FunctionInterpreter::TryEvaluate(double& value, int& code)
{
    if (root && !(program && program->IsCurrentFor(root))) Recompile();
    // A program that still calls into the tree can meet a node that throws, so it goes through
    // Evaluate below, where the exception becomes a code.
    if (program && program->IsCurrentFor(root) && !program->UsesTree()) {
        const expr::Outcome outcome = program->Run();
        if (outcome.error != expr::kNoError) {
            code = outcome.error;
            return false;
        }
        value = outcome.value;
        return true;
    }
    try {
        value = Evaluate();
        return true;
    } catch (const ParseErrorMsg& error) {
        code = error.code;
        return false;
    }
}

// ---- Variable table -------------------------------------------------------------------

int FunctionInterpreter::GetVariableCount() { return count; }

int FunctionInterpreter::FindVariable(const char* name)
{
    if (!name) return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(variables[i].name, name) == 0) return i;
    return -1;
}

const char* FunctionInterpreter::GetVariableName(int index)
{
    return index >= 0 && index < count ? variables[index].name : nullptr;
}

double FunctionInterpreter::GetVariableValue(const char* name)
{
    int index = FindVariable(name);
    if (index < 0) RaiseError(PE_UNKNOWN_VARIABLE, -1, -1);
    return variables[index].value;
}

double FunctionInterpreter::GetVariableValue(int index)
{
    if (index < 0 || index >= count) RaiseError(PE_UNKNOWN_VARIABLE, -1, -1);
    return variables[index].value;
}

bool FunctionInterpreter::SetVariable(const char* name, double value)
{
    int index = FindVariable(name);
    if (index < 0) return false;
    variables[index].value = value;
    return true;
}

void FunctionInterpreter::AddVariable(const char* name)
{
    if (count == INT_MAX) RaiseError(PE_NO_MEMORY, 0, 0);
    // Both allocations succeed before the table is touched, so a failure leaves the existing
    // variables as they were.
    auto* grown = new (std::nothrow) VariableEntry[count + 1];
    if (!grown) RaiseError(PE_NO_MEMORY, 0, 0);
    char* copy;
    try {
        copy = CopyText(name ? name : "");
    } catch (...) {
        delete[] grown;
        throw;
    }
    // Entries are copied shallowly: the name strings pass to the new array, so only the old array
    // is deleted.
    for (int i = 0; i < count; ++i) grown[i] = variables[i];
    grown[count] = VariableEntry{copy, 0.0};
    delete[] variables;
    variables = grown;
    ++count;
    expr::NoteTreeChange();  // the compiled form points into the old table
}

// Finds the name or appends it. New entries go last, so existing indices stay valid: with two
// variables in the table, an unknown name returns 2.
int FunctionInterpreter::GetVariableIndex(const char* name)
{
    int index = FindVariable(name);
    if (index >= 0) return index;
    AddVariable(name);
    return count - 1;
}
