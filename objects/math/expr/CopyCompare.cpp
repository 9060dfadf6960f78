// Copies of subtrees and their structural comparison.

#include <cstring>
#include <memory>
#include <typeinfo>

#include "objects/math/expr/Constant.h"
#include "objects/math/expr/FunctionInterpreter.h"
#include "objects/math/expr/FunctionParser.h"
#include "objects/math/expr/OperationParser.h"
#include "objects/math/expr/Variable.h"

namespace {

// Compares the exact run-time classes, so the static_casts after it are valid. A null b gives
// false; a must not be null.
bool SameClass(Parser* a, Parser* b) { return b && typeid(*a) == typeid(*b); }

}  // namespace

// ---- Clone: copies are unbound (no interpreter, no parent) ----------------------------

Parser* Constant::Clone() { return new Constant(value); }

Parser* Variable::Clone() { return new Variable(name); }

// One body serves the various function classes: GetId tells CreateFunction which one to build.
Parser* FunctionParser::Clone() { return CreateFunction(GetId(), child->Clone()); }

Parser* OperationParser::Clone()
{
    // Holds the left copy while the right one is made, so an exception there frees it.
    std::unique_ptr<Parser> leftCopy(left->Clone());
    Parser* rightCopy = right->Clone();
    return CreateOperator(GetId(), leftCopy.release(), rightCopy);
}

Parser* RandomFunction::Clone()
{
    // A node that folded its constant argument has no child left, so the argument is rebuilt from
    // value.
    std::unique_ptr<Parser> argument(child ? child->Clone() : new Constant(value));
    // The new node owns the argument from here (a constant one it folds and frees).
    Parser* node = new RandomFunction(argument.get());
    argument.release();
    return node;
}

Parser* FunctionInterpreter::CloneTree()
{
    if (!root) RaiseError(PE_EMPTY, -1, -1);
    return root->Clone();
}

// ---- Equal ------------------------------------------------------------------------------

int Constant::Equal(Parser* node)
{
    // Exact comparison without tolerance; a NaN is not even equal to itself.
    return SameClass(this, node) && static_cast<Constant*>(node)->value == value;
}

int Variable::Equal(Parser* node)
{
    if (!SameClass(this, node)) return 0;
    const char* other = static_cast<Variable*>(node)->name;
    if (!name || !other) return !name && !other;
    return std::strcmp(name, other) == 0;
}

int FunctionParser::Equal(Parser* node)
{
    if (!SameClass(this, node)) return 0;
    auto* other = static_cast<FunctionParser*>(node);
    bool mine = IsConstant();
    bool theirs = other->IsConstant();
    // Constant subtrees match by value, whatever their shape: sin(2) equals sin(1+1).
    if (mine && theirs) return Evaluate() == other->Evaluate();
    if (mine != theirs) return 0;
    return child->Equal(other->child);
}

namespace {

int EqualOrBothMissing(Parser* a, Parser* b)
{
    if (!a || !b) return !a && !b;
    return a->Equal(b);
}

}  // namespace

int OperationParser::Equal(Parser* node)
{
    if (!SameClass(this, node)) return 0;
    auto* other = static_cast<OperationParser*>(node);
    if (IsConstant() && other->IsConstant()) return Evaluate() == other->Evaluate();
    // Operands are compared in order, so x+1 and 1+x differ. Unlike in FunctionParser::Equal, a
    // constant and a non-constant operation still get here.
    return EqualOrBothMissing(left, other->left) && EqualOrBothMissing(right, other->right);
}

// An empty interpreter equals no node, not even a null one, yet the overload below treats two
// empty interpreters as equal.
int FunctionInterpreter::Equal(Parser* node) { return root ? root->Equal(node) : 0; }

int FunctionInterpreter::Equal(FunctionInterpreter* other)
{
    if (!other) return 0;
    if (!root || !other->root) return !root && !other->root;
    return root->Equal(other->root);
}
