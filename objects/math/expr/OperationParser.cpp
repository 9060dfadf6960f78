/*
 * Builds, edits and evaluates the two-operand nodes of an expression tree. A node owns its left
 * and right subtrees: construction parses them from text or takes them ready-made, ReplaceChild
 * frees the one it displaces, and the destructor frees what remains. Evaluation recurses through
 * ValueOf, and failures leave as thrown errors. IsConstant tells the folding step when a subtree's
 * value is settled, even if a variable occurs in it. A "?" node holds both branches under its
 * right operand, a ":" node that evaluates one of them on request.
 */
#include "objects/math/expr/OperationParser.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "objects/math/expr/NodeMath.h"
#include "objects/math/expr/NodeValue.h"

// ---- The base of two-operand operators ------------------------------------------------

OperationParser::OperationParser(TextRange& leftRange, TextRange& rightRange)
{
    Parse(leftRange, left);
    left->parent = this;
    try {
        Parse(rightRange, right);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the left subtree
        // already parsed has to be freed here.
        delete left;
        left = nullptr;
        throw;
    }
    right->parent = this;
}

OperationParser::OperationParser(Parser* left, Parser* right)
{
    // Checked before the members are set, so the caller still owns both subtrees and can delete
    // them, as CreateOperator does.
    if (!left || !right) RaiseError(PE_EMPTY, -1, -1);
    this->left = left;
    this->right = right;
    left->parent = this;
    right->parent = this;
}

OperationParser::~OperationParser()
{
    delete left;
    delete right;
}

bool OperationParser::ReplaceChild(Parser* oldNode, Parser* newNode)
{
    if (!oldNode) return false;
    Parser** slot = oldNode == left ? &left : oldNode == right ? &right : nullptr;
    // A node that is not a child here has no slot; newNode then stays with the caller.
    if (!slot) return false;
    expr::NoteTreeChange();
    delete *slot;
    *slot = newNode;
    if (newNode) newNode->parent = this;
    return true;
}

void OperationParser::SetInterpreter(FunctionInterpreter* interpreter)
{
    if (left) left->SetInterpreter(interpreter);
    if (right) right->SetInterpreter(interpreter);
}

bool OperationParser::ReplaceWithChild(Parser* node)
{
    Parser* owner = parent;
    if (!owner) return false;
    Parser** slot = node == left ? &left : node == right ? &right : nullptr;
    // Emptied first because a successful replacement deletes this node, and its destructor would
    // free the promoted child too. When x is promoted out of x+0, just the 0 goes with the plus
    // node.
    if (slot) *slot = nullptr;
    if (!owner->ReplaceChild(this, node)) {
        if (slot) *slot = node;
        return false;
    }
    return true;  // this node is gone
}

bool OperationParser::HasValue(Parser* operand, double value)
{
    // Asking IsConstant first keeps an operand that depends on a variable from being evaluated.
    return operand->IsConstant() && operand->Evaluate() == value;
}

// ---- Values (the order in which operands are evaluated is part of the behaviour) -----

// Operands in the order of the operator, and the divisor checked before the dividend is
// evaluated.
#define EXPR_OPERANDS_LEFT_FIRST       \
    double l = ValueOf(left);          \
    double r = ValueOf(right);
// When both operands fail, the error of the right one is the one raised.
#define EXPR_OPERANDS_RIGHT_FIRST      \
    double r = ValueOf(right);         \
    double l = ValueOf(left);
// With a zero divisor the dividend is not evaluated, so an error inside it gives way to
// PE_DIVIDE_BY_ZERO.
#define EXPR_OPERANDS_DIVISOR_FIRST                          \
    double r = ValueOf(right);                               \
    if (r == 0) RaiseError(PE_DIVIDE_BY_ZERO, -1, -1);       \
    double l = ValueOf(left);

// Id is a template argument, so the calculation is picked at compile time. It reports failure by a
// code, which becomes an error without a text range here.
#define EXPR_OPERATOR_EVALUATE(Class, Id, Order)                   \
    double Class::Evaluate()                                       \
    {                                                              \
        EXPR_OPERANDS_##Order                                      \
        double result = 0;                                         \
        int code = expr::OperatorValue<Id>(l, r, result);          \
        if (code != expr::kNoError) RaiseError(code, -1, -1);      \
        return result;                                             \
    }

EXPR_OPERATOR_EVALUATE(PlusOperator, OP_PLUS, RIGHT_FIRST)
EXPR_OPERATOR_EVALUATE(MinusOperator, OP_MINUS, LEFT_FIRST)
EXPR_OPERATOR_EVALUATE(MultiplyOperator, OP_MULTIPLY, RIGHT_FIRST)
EXPR_OPERATOR_EVALUATE(DivideOperator, OP_DIVIDE, DIVISOR_FIRST)
EXPR_OPERATOR_EVALUATE(ModulusOperator, OP_MODULUS, DIVISOR_FIRST)
EXPR_OPERATOR_EVALUATE(PowerOperator, OP_POWER, LEFT_FIRST)
EXPR_OPERATOR_EVALUATE(IsLessThanOperator, OP_LESS, LEFT_FIRST)
EXPR_OPERATOR_EVALUATE(IsGreaterThanOperator, OP_GREATER, LEFT_FIRST)
EXPR_OPERATOR_EVALUATE(IsEqualToOperator, OP_EQUAL, LEFT_FIRST)
EXPR_OPERATOR_EVALUATE(IsNotEqualToOperator, OP_NOT_EQUAL, LEFT_FIRST)
EXPR_OPERATOR_EVALUATE(IsLessThanOrEqualToOperator, OP_LESS_EQUAL, LEFT_FIRST)
EXPR_OPERATOR_EVALUATE(IsGreaterThanOrEqualToOperator, OP_GREATER_EQUAL, LEFT_FIRST)
EXPR_OPERATOR_EVALUATE(BitwiseAndOperator, OP_BIT_AND, LEFT_FIRST)
EXPR_OPERATOR_EVALUATE(BitwiseInclusiveOrOperator, OP_BIT_OR, LEFT_FIRST)
EXPR_OPERATOR_EVALUATE(BitwiseExclusiveOrOperator, OP_BIT_XOR, LEFT_FIRST)

#undef EXPR_OPERATOR_EVALUATE
#undef EXPR_OPERANDS_LEFT_FIRST
#undef EXPR_OPERANDS_RIGHT_FIRST
#undef EXPR_OPERANDS_DIVISOR_FIRST

double AndOperator::Evaluate()
{
    // A zero on the left settles the result: 0 && 1/0 gives 0 and the division is not evaluated.
    if (ValueOf(left) == 0) return 0.0;
    return ValueOf(right) != 0 ? 1.0 : 0.0;
}

double OrOperator::Evaluate()
{
    // Likewise 1 || 1/0 gives 1 without touching the right operand.
    if (ValueOf(left) != 0) return 1.0;
    return ValueOf(right) != 0 ? 1.0 : 0.0;
}

double ThenElseOperator::Evaluate() { RaiseError(PE_THEN_ELSE_ALONE, -1, -1); }

double ThenElseOperator::Select(bool flag) { return flag ? ValueOf(left) : ValueOf(right); }

bool ThenElseOperator::BranchesEqual() { return left->Equal(right) != 0; }

// ---- "?" --------------------------------------------------------------------------------

namespace {

Parser* RequireThenElse(Parser* right)
{
    // Null passes through so that the base constructor reports it as PE_EMPTY.
    if (right && !dynamic_cast<ThenElseOperator*>(right)) ThrowParseError(PE_IF_WITHOUT_ELSE);
    return right;
}

}  // namespace

IfOperator::IfOperator(TextRange& leftRange, TextRange& rightRange) : OperationParser(leftRange, rightRange)
{
    // Leaving the constructor here runs the base destructor, which frees both operands.
    if (!dynamic_cast<ThenElseOperator*>(right)) RaiseError(PE_IF_WITHOUT_ELSE, rightRange.first, rightRange.last);
}

// The type check runs while the base arguments are evaluated. A throw from the constructor body
// would run the base destructor, and CreateOperator would then delete both subtrees a second time.
IfOperator::IfOperator(Parser* left, Parser* right) : OperationParser(left, RequireThenElse(right)) {}

double IfOperator::Evaluate()
{
    // Unlike && and ||, which compare the double itself with 0, the condition becomes a 64-bit
    // integer first.
    bool flag = expr::RoundToInt64(ValueOf(left)) != 0;
    // ReplaceChild accepts a node of another type, so the cast below needs this check even after
    // construction.
    if (!IsThenElse(right)) RaiseError(PE_IF_WITHOUT_ELSE, -1, -1);
    return static_cast<ThenElseOperator*>(right)->Select(flag);
}

// ---- Constant although one operand is not ---------------------------------------------

bool MultiplyOperator::IsConstant()
{
    bool l = left->IsConstant();
    bool r = right->IsConstant();
    if (l && r) return true;
    // A constant zero on either side is enough, as in 0*x. ValueOf is reached just for an operand
    // known to be constant.
    return (l && ValueOf(left) == 0) || (r && ValueOf(right) == 0);
}

bool DivideOperator::IsConstant()
{
    // The dividend asked once: a chain of quotients would ask its first dividend 2^n times.
    if (!left->IsConstant()) return false;
    // 0/x counts as constant without a look at the divisor.
    return left->Evaluate() == 0 || right->IsConstant();
}

bool PowerOperator::IsConstant()
{
    bool l = left->IsConstant();
    bool r = right->IsConstant();
    if (l && r) return true;
    if (l) {
        double base = ValueOf(left);
        if (base == 1 || base == 0) return true;
    }
    // x^0 is constant whatever x is, as 1^x is above.
    return r && ValueOf(right) == 0;
}

bool AndOperator::IsConstant()
{
    bool l = left->IsConstant();
    bool r = right->IsConstant();
    if (l && r) return true;
    return (l && ValueOf(left) == 0) || (r && ValueOf(right) == 0);
}

bool OrOperator::IsConstant()
{
    bool l = left->IsConstant();
    bool r = right->IsConstant();
    if (l && r) return true;
    // Here a constant nonzero operand decides, so x || 5 is constant.
    return (l && ValueOf(left) != 0) || (r && ValueOf(right) != 0);
}

bool BitwiseAndOperator::IsConstant()
{
    bool l = left->IsConstant();
    bool r = right->IsConstant();
    if (l && r) return true;
    return (l && ValueOf(left) == 0) || (r && ValueOf(right) == 0);
}

bool BitwiseInclusiveOrOperator::IsConstant()
{
    bool l = left->IsConstant();
    bool r = right->IsConstant();
    if (l && r) return true;
    // -1 has all bits set in two's complement, so x | -1 stays -1 for any x.
    return (l && ValueOf(left) == -1) || (r && ValueOf(right) == -1);
}
