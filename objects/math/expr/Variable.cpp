/*
 * Ties a variable leaf to a slot in the interpreter's variable table by name, and reads the value
 * through the stored index on evaluation.
 */
#include "objects/math/expr/Variable.h"

#include <cstring>

#include "objects/math/expr/FunctionInterpreter.h"

Variable::Variable(TextRange& range) : interpreter(range.interpreter)
{
    nodeKind = VARIABLE_NODE;
    // Both ends of the range are included: first 2 and last 4 give 3 characters.
    size_t length = range.last >= range.first ? static_cast<size_t>(range.last - range.first + 1) : 0;
    name = NewText(length);
    std::memcpy(name, range.text + range.first, length);
    if (interpreter) {
        try {
            index = interpreter->GetVariableIndex(name);
        } catch (...) {
            // The destructor does not run when a constructor throws, so the name is freed here.
            delete[] name;
            throw;
        }
    }
}

Variable::Variable(const char* name) : name(CopyText(name)) { nodeKind = VARIABLE_NODE; }

Variable::~Variable() { delete[] name; }

double Variable::Evaluate()
{
    // A tree copied or derived is unbound until SetInterpreter.
    if (!interpreter || index < 0 || index >= interpreter->count) RaiseError(PE_UNKNOWN_VARIABLE, -1, -1);
    return interpreter->variables[index].value;
}

void Variable::SetInterpreter(FunctionInterpreter* interpreter)
{
    expr::NoteTreeChange();
    this->interpreter = interpreter;
    if (interpreter) index = name ? interpreter->GetVariableIndex(name) : -1;
}
