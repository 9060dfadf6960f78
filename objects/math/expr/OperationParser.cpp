#include "objects/math/expr/OperationParser.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "objects/math/expr/ExprNumbers.h"
#include "objects/math/expr/NodeValue.h"

using expr::FtoL32;

// ---- The base of two-operand operators ------------------------------------------------

OperationParser::OperationParser(TextRange& leftRange, TextRange& rightRange)
{
    Parse(leftRange, left);
    left->parent = this;
    try {
        Parse(rightRange, right);
    } catch (...) {
        delete left;
        left = nullptr;
        throw;
    }
    right->parent = this;
}

OperationParser::OperationParser(Parser* left, Parser* right)
{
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
    if (!slot) return false;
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
    if (slot) *slot = nullptr;
    if (!owner->ReplaceChild(this, node)) {
        if (slot) *slot = node;
        return false;
    }
    return true;  // this node is gone
}

bool OperationParser::HasValue(Parser* operand, double value)
{
    return operand->IsConstant() && operand->Evaluate() == value;
}

// ---- Values (the order in which operands are evaluated is part of the behaviour) -----

double PlusOperator::Evaluate()
{
    double r = ValueOf(right);
    double l = ValueOf(left);
    return l + r;
}

double MinusOperator::Evaluate()
{
    double l = ValueOf(left);
    double r = ValueOf(right);
    return l - r;
}

double MultiplyOperator::Evaluate()
{
    double r = ValueOf(right);
    double l = ValueOf(left);
    return l * r;
}

double DivideOperator::Evaluate()
{
    double r = ValueOf(right);
    if (r == 0) RaiseError(PE_DIVIDE_BY_ZERO, -1, -1);
    double l = ValueOf(left);
    return l / r;
}

double ModulusOperator::Evaluate()
{
    double r = ValueOf(right);
    if (r == 0) RaiseError(PE_DIVIDE_BY_ZERO, -1, -1);
    double l = ValueOf(left);
    int32_t divisor = FtoL32(r);
    int32_t dividend = FtoL32(l);
    // The integer remainder is undefined for these; they get the division error.
    if (divisor == 0 || (dividend == INT32_MIN && divisor == -1)) RaiseError(PE_DIVIDE_BY_ZERO, -1, -1);
    return static_cast<double>(dividend % divisor);
}

double PowerOperator::Evaluate()
{
    double l = ValueOf(left);
    double r = ValueOf(right);
    // The square every "x*x" is rewritten into: the product is what pow gives for it
    // (correctly rounded), at a fraction of the cost; for a negative base it is also
    // what the repeated squaring below gives, and for a zero base the 0 below.
    if (r == 2) return l * l;
    if (l == 0) return 0.0;
    if (l > 0 && r >= 3 && r <= expr::kMaxSquaredPower && r == static_cast<int>(r))
        return expr::PositivePower(l, static_cast<unsigned>(r));
    if (!(l < 0)) return std::pow(l, r);
    // A negative base takes the truncated exponent, by repeated squaring.
    int32_t n = FtoL32(r);
    uint32_t bits = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    double result = 1.0;
    double square = l;
    while (bits) {
        if (bits & 1u) result *= square;
        square *= square;
        bits >>= 1;
    }
    return n < 0 ? 1.0 / result : result;
}

double IsLessThanOperator::Evaluate()
{
    double l = ValueOf(left);
    double r = ValueOf(right);
    return l < r ? 1.0 : 0.0;
}

double IsGreaterThanOperator::Evaluate()
{
    double l = ValueOf(left);
    double r = ValueOf(right);
    return l > r ? 1.0 : 0.0;
}

double IsEqualToOperator::Evaluate()
{
    double l = ValueOf(left);
    double r = ValueOf(right);
    return l == r ? 1.0 : 0.0;
}

double IsNotEqualToOperator::Evaluate()
{
    double l = ValueOf(left);
    double r = ValueOf(right);
    return l != r ? 1.0 : 0.0;
}

double IsLessThanOrEqualToOperator::Evaluate()
{
    double l = ValueOf(left);
    double r = ValueOf(right);
    return l <= r ? 1.0 : 0.0;
}

double IsGreaterThanOrEqualToOperator::Evaluate()
{
    double l = ValueOf(left);
    double r = ValueOf(right);
    return l >= r ? 1.0 : 0.0;
}

double AndOperator::Evaluate()
{
    if (ValueOf(left) == 0) return 0.0;
    return ValueOf(right) != 0 ? 1.0 : 0.0;
}

double OrOperator::Evaluate()
{
    if (ValueOf(left) != 0) return 1.0;
    return ValueOf(right) != 0 ? 1.0 : 0.0;
}

double BitwiseAndOperator::Evaluate()
{
    int32_t l = FtoL32(ValueOf(left));
    int32_t r = FtoL32(ValueOf(right));
    return static_cast<double>(l & r);
}

double BitwiseInclusiveOrOperator::Evaluate()
{
    int32_t l = FtoL32(ValueOf(left));
    int32_t r = FtoL32(ValueOf(right));
    return static_cast<double>(l | r);
}

double BitwiseExclusiveOrOperator::Evaluate()
{
    int32_t l = FtoL32(ValueOf(left));
    int32_t r = FtoL32(ValueOf(right));
    return static_cast<double>(l ^ r);
}

double ThenElseOperator::Evaluate() { RaiseError(PE_THEN_ELSE_ALONE, -1, -1); }

double ThenElseOperator::Select(bool flag) { return flag ? ValueOf(left) : ValueOf(right); }

bool ThenElseOperator::BranchesEqual() { return left->Equal(right) != 0; }

// ---- "?" --------------------------------------------------------------------------------

namespace {

Parser* RequireThenElse(Parser* right)
{
    if (right && !dynamic_cast<ThenElseOperator*>(right)) ThrowParseError(PE_IF_WITHOUT_ELSE);
    return right;
}

}  // namespace

IfOperator::IfOperator(TextRange& leftRange, TextRange& rightRange) : OperationParser(leftRange, rightRange)
{
    // Leaving the constructor here runs the base destructor, which frees both operands.
    if (!dynamic_cast<ThenElseOperator*>(right)) RaiseError(PE_IF_WITHOUT_ELSE, rightRange.first, rightRange.last);
}

IfOperator::IfOperator(Parser* left, Parser* right) : OperationParser(left, RequireThenElse(right)) {}

double IfOperator::Evaluate()
{
    bool flag = expr::RoundToInt64(ValueOf(left)) != 0;
    if (!IsThenElse(right)) RaiseError(PE_IF_WITHOUT_ELSE, -1, -1);
    return static_cast<ThenElseOperator*>(right)->Select(flag);
}

// ---- Constant although one operand is not ---------------------------------------------

bool MultiplyOperator::IsConstant()
{
    bool l = left->IsConstant();
    bool r = right->IsConstant();
    if (l && r) return true;
    return (l && ValueOf(left) == 0) || (r && ValueOf(right) == 0);
}

bool DivideOperator::IsConstant()
{
    if (HasValue(left, 0)) return true;
    return left->IsConstant() && right->IsConstant();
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
    return (l && ValueOf(left) == -1) || (r && ValueOf(right) == -1);
}
