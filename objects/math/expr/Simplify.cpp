// Simplification: constant parts folded bottom-up, then each operator's rewrite rules.
// A rule that replaces a node deletes it; its Simplify returns at once and touches no
// member afterwards.

#include "objects/math/expr/Constant.h"
#include "objects/math/expr/ExprNumbers.h"
#include "objects/math/expr/FunctionInterpreter.h"
#include "objects/math/expr/FunctionParser.h"
#include "objects/math/expr/OperationParser.h"

// ---- Interpreter ----------------------------------------------------------------------

void FunctionInterpreter::Simplify()
{
    if (!root) return;
    // This may replace the root itself, so the lines below read root again instead of keeping a
    // pointer from before.
    root->Simplify();
    FoldChild(root);
    root->SetInterpreter(this);
}

// ---- Functions ------------------------------------------------------------------------

void FunctionParser::Simplify()
{
    // The child may replace itself through this node, so the field is read again for FoldChild.
    child->Simplify();
    FoldChild(child);
}

// ---- Operators ------------------------------------------------------------------------

void OperationParser::SimplifyOperands()
{
    // Operands go first, so the rules of a node see operands that are already reduced. Both must
    // be present. A rule has to read left and right after this call, since either may be a new
    // node.
    left->Simplify();
    FoldChild(left);
    right->Simplify();
    FoldChild(right);
}

void OperationParser::Simplify() { SimplifyOperands(); }

// Takes ownership of node in every case: it goes into the tree or is deleted. On true the caller
// must return without touching a member; on false this node stays in place unchanged.
bool OperationParser::ReplaceBy(Parser* node)
{
    Parser* owner = parent;
    bool replaced = false;
    try {
        replaced = owner && owner->ReplaceChild(this, node);
    } catch (...) {
        delete node;  // a parent that fails has not taken it
        throw;
    }
    if (!replaced) {
        delete node;
        return false;
    }
    return true;  // this node is gone
}

// A full heap gives false and leaves the expression unsimplified but still valid; other errors go
// on to the caller.
bool OperationParser::ReplaceByConstant(double value)
{
    Parser* constant;
    try {
        constant = new Constant(value);
    } catch (const ParseErrorMsg& error) {
        if (error.code == PE_NO_MEMORY) return false;
        throw;
    }
    return ReplaceBy(constant);
}

namespace {

// Builds a replacement node; an exhausted heap gives null (the rule is then skipped).
template <typename Build>
Parser* TryBuild(Build build)
{
    try {
        return build();
    } catch (const ParseErrorMsg& error) {
        if (error.code == PE_NO_MEMORY) return nullptr;
        throw;
    }
}

}  // namespace

// Owns constant from the start, so it is deleted if the clone fails; after that CreateOperator
// answers for both operands. The copy is needed because original still belongs to the node about
// to be replaced and is deleted with it.
Parser* OperationParser::BuildWithCopy(int id, Parser* constant, Parser* original, bool copyOnRight)
{
    Parser* copy;
    try {
        copy = original->Clone();
    } catch (...) {
        delete constant;
        throw;
    }
    return copyOnRight ? CreateOperator(id, constant, copy) : CreateOperator(id, copy, constant);
}

void PlusOperator::Simplify()
{
    SimplifyOperands();
    if (HasValue(left, 0)) {
        ReplaceWithChild(right);
        return;
    }
    if (HasValue(right, 0)) {
        ReplaceWithChild(left);
        return;
    }
    if (left->Equal(right)) {
        // x + x becomes 2 * x with the factor on the left, the order in which the compiled form
        // can join it with a power: x^3 + x^3 ends as one scaled-power step.
        Parser* twice = TryBuild([&] { return BuildWithCopy(OP_MULTIPLY, new Constant(2.0), left, true); });
        if (twice) ReplaceBy(twice);
        return;
    }
}

void MinusOperator::Simplify()
{
    SimplifyOperands();
    if (HasValue(left, 0)) {
        Parser* owner = parent;
        if (!owner) return;
        // 0 - x becomes NEG(x), and the operand is moved rather than copied. If the allocation
        // fails, the constructor has not run and right is untouched.
        auto* negated = static_cast<NegFunction*>(TryBuild([&] { return new NegFunction(right); }));
        if (!negated) return;
        // From here the new node owns the operand; left in place, the pointer would let this
        // node's destruction delete it as well.
        right = nullptr;
        // Undoes the move when the parent refuses or fails. The child is cleared before the
        // delete, so the operand survives its temporary owner.
        auto takeBack = [&] {
            right = negated->child;
            negated->child = nullptr;
            right->parent = this;
            delete negated;
        };
        try {
            if (!owner->ReplaceChild(this, negated)) takeBack();
        } catch (...) {
            takeBack();
            throw;
        }
        return;  // this node is gone, unless it took its operand back
    }
    if (HasValue(right, 0)) {
        ReplaceWithChild(left);
        return;
    }
    if (right->Equal(left)) {
        ReplaceByConstant(0.0);
        return;
    }
}

void MultiplyOperator::Simplify()
{
    SimplifyOperands();
    if (left->IsConstant()) {
        double l = left->Evaluate();
        if (l == 0) {
            ReplaceByConstant(0.0);
            return;
        }
        if (l == 1) {
            ReplaceWithChild(right);
            return;
        }
    }
    if (right->IsConstant()) {
        double r = right->Evaluate();
        if (r == 0) {
            ReplaceByConstant(0.0);
            return;
        }
        if (r == 1) {
            ReplaceWithChild(left);
            return;
        }
    }
    if (left->Equal(right)) {
        // x * x becomes x^2 with the exponent on the right, which Program::Run squares directly
        // when it is the whole formula.
        Parser* square = TryBuild([&] { return BuildWithCopy(OP_POWER, new Constant(2.0), left, false); });
        if (square) ReplaceBy(square);
        return;
    }
}

void DivideOperator::Simplify()
{
    SimplifyOperands();
    if (HasValue(left, 0)) {
        ReplaceByConstant(0.0);
        return;
    }
    if (left->Equal(right)) {
        ReplaceByConstant(1.0);
        return;
    }
}

// Comparisons and "%": equal operands give a fixed answer.
#define EXPR_SIMPLIFY_EQUAL_OPERANDS(Class, Result) \
    void Class::Simplify()                          \
    {                                               \
        SimplifyOperands();                         \
        if (left->Equal(right)) ReplaceByConstant(Result); \
    }

// Equality here is that of the subtrees, not of their current values: x < x becomes 0, while x < y
// stays even if both hold the same number.
EXPR_SIMPLIFY_EQUAL_OPERANDS(ModulusOperator, 0.0)
EXPR_SIMPLIFY_EQUAL_OPERANDS(IsLessThanOperator, 0.0)
EXPR_SIMPLIFY_EQUAL_OPERANDS(IsGreaterThanOperator, 0.0)
EXPR_SIMPLIFY_EQUAL_OPERANDS(IsNotEqualToOperator, 0.0)
EXPR_SIMPLIFY_EQUAL_OPERANDS(IsEqualToOperator, 1.0)
EXPR_SIMPLIFY_EQUAL_OPERANDS(IsLessThanOrEqualToOperator, 1.0)
EXPR_SIMPLIFY_EQUAL_OPERANDS(IsGreaterThanOrEqualToOperator, 1.0)

#undef EXPR_SIMPLIFY_EQUAL_OPERANDS

void PowerOperator::Simplify()
{
    SimplifyOperands();
    if (left->IsConstant()) {
        double base = left->Evaluate();
        // The base is tested before the exponent, so 0^0 becomes 0 and not 1. A pair such as 2^3
        // matches no rule and is left for the parent's FoldChild to turn into 8.
        if (base == 1 || base == 0) {
            ReplaceByConstant(base);
            return;
        }
    }
    if (right->IsConstant()) {
        double exponent = right->Evaluate();
        if (exponent == 0) {
            ReplaceByConstant(1.0);
            return;
        }
        if (exponent == 1) {
            ReplaceWithChild(left);
            return;
        }
    }
}

void AndOperator::Simplify()
{
    SimplifyOperands();
    if (left->IsConstant()) {
        if (left->Evaluate() == 0) {
            ReplaceByConstant(0.0);
            return;
        }
        if (right->IsConstant()) {
            ReplaceByConstant(Evaluate());
            return;
        }
        // A true constant on the left cannot simply be dropped: 1 and x is 1 for x = 5, so
        // replacing it by x would give 5.
        return;
    }
    if (HasValue(right, 0)) ReplaceByConstant(0.0);
}

void OrOperator::Simplify()
{
    SimplifyOperands();
    if (left->IsConstant()) {
        if (left->Evaluate() != 0) {
            ReplaceByConstant(1.0);
            return;
        }
        if (right->IsConstant()) {
            ReplaceByConstant(right->Evaluate() != 0 ? 1.0 : 0.0);
            return;
        }
        // As with AND, 0 or x is kept, because its value is 0 or 1 and not x.
        return;
    }
    if (right->IsConstant() && right->Evaluate() != 0) ReplaceByConstant(1.0);
}

void BitwiseInclusiveOrOperator::Simplify()
{
    SimplifyOperands();
    // -1 has all bits set in two's complement, so OR with it gives -1 whatever the other operand
    // is.
    if (HasValue(left, -1) || HasValue(right, -1)) {
        ReplaceByConstant(-1.0);
        return;
    }
    if (HasValue(left, 0)) {
        ReplaceWithChild(right);
        return;
    }
    if (HasValue(right, 0)) {
        ReplaceWithChild(left);
        return;
    }
}

void BitwiseExclusiveOrOperator::Simplify()
{
    SimplifyOperands();
    if (HasValue(left, 0)) {
        ReplaceWithChild(right);
        return;
    }
    if (HasValue(right, 0)) {
        ReplaceWithChild(left);
        return;
    }
}

void BitwiseAndOperator::Simplify()
{
    SimplifyOperands();
    if (left->Equal(right)) {
        ReplaceWithChild(right);
        return;
    }
    if (HasValue(left, 0) || HasValue(right, 0)) {
        ReplaceByConstant(0.0);
        return;
    }
    // All bits set keep the other operand as it is, the reverse of the rule for OR.
    if (HasValue(left, -1)) {
        ReplaceWithChild(right);
        return;
    }
    if (HasValue(right, -1)) {
        ReplaceWithChild(left);
        return;
    }
}

void IfOperator::Simplify()
{
    SimplifyOperands();
    auto* branches = dynamic_cast<ThenElseOperator*>(right);
    if (!branches) return;
    if (left->IsConstant()) {
        // Rounds as I_IF does in the compiled form, so folding chooses the branch that evaluation
        // would have chosen.
        bool flag = expr::RoundToInt64(left->Evaluate()) != 0;
        branches->Collapse(parent, flag);
        return;  // this node may be gone
    }
    // With equal branches the condition no longer matters, and the left one stands for both.
    if (branches->BranchesEqual()) branches->Collapse(parent, true);
}

void ThenElseOperator::Simplify()
{
    SimplifyOperands();
    // Checked after the operands, so an error inside a branch is reported before a misplaced ":".
    if (!dynamic_cast<IfOperator*>(parent)) RaiseError(PE_THEN_ELSE_ALONE, -1, -1);
}

// Puts one branch in the place of the "?" node, which is why newParent is the parent of that node
// and not of this one. Without either parent nothing changes.
void ThenElseOperator::Collapse(Parser* newParent, bool flag)
{
    Parser* ifNode = parent;
    if (!newParent || !ifNode) return;
    // The slot is emptied before the replacement because deleting the "?" node deletes this node
    // and the branches it still holds. On failure the branch goes back, and an engine error counts
    // as a failure.
    Parser** slot = flag ? &left : &right;
    Parser* branch = *slot;
    *slot = nullptr;
    bool replaced;
    try {
        replaced = newParent->ReplaceChild(ifNode, branch);
    } catch (const ParseErrorMsg&) {
        replaced = false;
    }
    // Once replaced, the "?" node and this node are gone.
    if (!replaced) *slot = branch;
}
