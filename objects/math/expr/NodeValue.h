// Reading a node's value with leaves taken directly (for the evaluation code only).
#pragma once

#include "objects/math/expr/Constant.h"
#include "objects/math/expr/FunctionInterpreter.h"
#include "objects/math/expr/Variable.h"

inline double Parser::ValueOf(Parser* node)
{
    if (node->leafKind == CONSTANT_LEAF) return static_cast<Constant*>(node)->value;
    if (node->leafKind == VARIABLE_LEAF) {
        auto* variable = static_cast<Variable*>(node);
        FunctionInterpreter* table = variable->interpreter;
        if (table && variable->index >= 0 && variable->index < table->count) return table->variables[variable->index].value;
    }
    return node->Evaluate();
}
