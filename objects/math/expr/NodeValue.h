// Reading a node's value with leaves taken directly, without a virtual call.
#pragma once

#include "objects/math/expr/Constant.h"
#include "objects/math/expr/FunctionInterpreter.h"
#include "objects/math/expr/Variable.h"

// Takes constants from the node itself and bound variables from their interpreter's table; other
// nodes, and variables without a valid table entry, go through the virtual Evaluate.
inline double Parser::ValueOf(Parser* node)
{
    if (node->nodeKind == CONSTANT_NODE) return static_cast<Constant*>(node)->value;
    if (node->nodeKind == VARIABLE_NODE) {
        auto* variable = static_cast<Variable*>(node);
        FunctionInterpreter* table = variable->interpreter;
        // As unsigned, an index of -1 becomes 4294967295 and fails the comparison.
        if (table && static_cast<unsigned>(variable->index) < static_cast<unsigned>(table->count))
            return table->variables[variable->index].value;
    }
    return node->Evaluate();
}
