// Symbolic derivative: a new, unbound tree built in fixed shapes and never folded, so that
// printing it and parsing the text again (which simplifies) gives the small tree.

#include <cstring>
#include <memory>

#include "objects/math/expr/Constant.h"
#include "objects/math/expr/FunctionInterpreter.h"
#include "objects/math/expr/FunctionParser.h"
#include "objects/math/expr/OperationParser.h"
#include "objects/math/expr/Variable.h"

namespace {

// Partial results are owned until they are part of the finished tree, so an error on the
// way leaves nothing allocated.
using Node = std::unique_ptr<Parser>;

// The natural logarithm of 10, needed because LogFunction is differentiated as a base-10
// logarithm.
constexpr double kLn10 = 2.302585092994046;

Node K(double value) { return Node(new Constant(value)); }

Node Copy(Parser* node) { return Node(node->Clone()); }

Node D(Parser* node, const char* name) { return Node(node->Derivative(name)); }

// Builds a function node over child. The Node gives up the child only after the constructor has
// returned; releasing it earlier would leak it if the allocation threw.
template <typename Function>
Node Fn(Node child)
{
    Parser* node = new Function(child.get());
    child.release();
    return Node(node);
}

// The two-operand counterpart of Fn: both operands stay owned here until the new operator has
// taken them.
template <typename Operator>
Node Op(Node left, Node right)
{
    Parser* node = new Operator(left.get(), right.get());
    left.release();
    right.release();
    return Node(node);
}

Node Neg(Node child) { return Fn<NegFunction>(std::move(child)); }
Node Add(Node l, Node r) { return Op<PlusOperator>(std::move(l), std::move(r)); }
Node Sub(Node l, Node r) { return Op<MinusOperator>(std::move(l), std::move(r)); }
Node Mul(Node l, Node r) { return Op<MultiplyOperator>(std::move(l), std::move(r)); }
Node Div(Node l, Node r) { return Op<DivideOperator>(std::move(l), std::move(r)); }
Node Pow(Node l, Node r) { return Op<PowerOperator>(std::move(l), std::move(r)); }

// copy u ^ 2
Node Squared(Parser* u) { return Pow(Copy(u), K(2)); }

}  // namespace

// ---- Leaves ---------------------------------------------------------------------------

Parser* Constant::Derivative(const char* name) { return new Constant(0.0); }

Parser* Variable::Derivative(const char* name)
{
    if (!this->name || !name) RaiseError(PE_EMPTY, -1, -1);
    // Variables are matched by their text, not by node identity. Any other variable counts as a
    // constant: by x, the leaf x gives 1 and the leaf y gives 0.
    return new Constant(std::strcmp(this->name, name) == 0 ? 1.0 : 0.0);
}

// ---- Functions (u is the argument) ----------------------------------------------------

Parser* SinFunction::Derivative(const char* v)
{
    // Chain rule, u' * cos(u), the pattern for the functions below. The argument is copied because
    // the source tree keeps its own nodes, and release hands the finished tree to the caller, who
    // must free it. For sin(x) the result is 1 * cos(x), left unsimplified.
    return Mul(D(child, v), Fn<CosFunction>(Copy(child))).release();
}

Parser* CosFunction::Derivative(const char* v)
{
    // The minus sign sits on the sine factor: u' * -(sin(u)).
    return Mul(D(child, v), Neg(Fn<SinFunction>(Copy(child)))).release();
}

Parser* TanFunction::Derivative(const char* v)
{
    return Mul(D(child, v), Pow(Fn<SecFunction>(Copy(child)), K(2))).release();
}

Parser* SecFunction::Derivative(const char* v)
{
    return Mul(Mul(D(child, v), Fn<SecFunction>(Copy(child))), Fn<TanFunction>(Copy(child))).release();
}

Parser* CscFunction::Derivative(const char* v)
{
    return Neg(Mul(Mul(D(child, v), Fn<CscFunction>(Copy(child))), Fn<CotFunction>(Copy(child)))).release();
}

Parser* CotFunction::Derivative(const char* v)
{
    return Neg(Mul(D(child, v), Pow(Fn<CscFunction>(Copy(child)), K(2)))).release();
}

// The exponential is its own outer derivative, so the whole node is copied, not just its argument:
// exp(2*x) gives exp(2*x) * (0*x + 2*1).
Parser* ExpFunction::Derivative(const char* v) { return Mul(Copy(this), D(child, v)).release(); }

Parser* LnFunction::Derivative(const char* v) { return Div(D(child, v), Copy(child)).release(); }

Parser* LogFunction::Derivative(const char* v)
{
    // u' / (u * ln 10); for log(x) at x = 10 that is 1 / 23.03, about 0.043.
    return Div(D(child, v), Mul(Copy(child), K(kLn10))).release();
}

Parser* SqrtFunction::Derivative(const char* v)
{
    // u' / (sqrt(u) * 2): for sqrt(x) at x = 4 this is 1 / (2*2) = 0.25. At u = 0 the divisor is
    // zero.
    return Div(D(child, v), Mul(Fn<SqrtFunction>(Copy(child)), K(2))).release();
}

Parser* NegFunction::Derivative(const char* v) { return Neg(D(child, v)).release(); }

Parser* ArcSinFunction::Derivative(const char* v)
{
    // u' / sqrt(1 - u^2): for u = x = 0.6 this is 1 / 0.8 = 1.25. The divisor reaches zero at u =
    // 1 and u = -1.
    return Div(D(child, v), Fn<SqrtFunction>(Sub(K(1), Squared(child)))).release();
}

Parser* ArcCosFunction::Derivative(const char* v)
{
    return Div(Neg(D(child, v)), Fn<SqrtFunction>(Sub(K(1), Squared(child)))).release();
}

Parser* ArcTanFunction::Derivative(const char* v)
{
    // The divisor 1 + u^2 is at least 1 for real u, so it adds no points where the result is
    // undefined.
    return Div(D(child, v), Add(K(1), Squared(child))).release();
}

Parser* ArcSecFunction::Derivative(const char* v)
{
    return Div(D(child, v), Mul(Copy(child), Fn<SqrtFunction>(Sub(Squared(child), K(1))))).release();
}

Parser* ArcCscFunction::Derivative(const char* v)
{
    return Div(Neg(D(child, v)), Mul(Copy(child), Fn<SqrtFunction>(Sub(Squared(child), K(1))))).release();
}

Parser* ArcCotFunction::Derivative(const char* v)
{
    return Div(Neg(D(child, v)), Add(Squared(child), K(1))).release();
}

Parser* HSinFunction::Derivative(const char* v)
{
    return Mul(D(child, v), Fn<HCosFunction>(Copy(child))).release();
}

Parser* HCosFunction::Derivative(const char* v)
{
    // Unlike CosFunction, the hyperbolic cosine brings no minus sign.
    return Mul(D(child, v), Fn<HSinFunction>(Copy(child))).release();
}

Parser* HTanFunction::Derivative(const char* v)
{
    return Mul(D(child, v), Pow(Fn<HSecFunction>(Copy(child)), K(2))).release();
}

Parser* HSecFunction::Derivative(const char* v)
{
    // The sign is the opposite of SecFunction's: the hyperbolic secant gives -(u' * sech(u) *
    // tanh(u)).
    return Neg(Mul(Mul(D(child, v), Fn<HSecFunction>(Copy(child))), Fn<HTanFunction>(Copy(child)))).release();
}

Parser* HCscFunction::Derivative(const char* v)
{
    return Neg(Mul(Mul(D(child, v), Fn<HCscFunction>(Copy(child))), Fn<HCotFunction>(Copy(child)))).release();
}

Parser* HCotFunction::Derivative(const char* v)
{
    return Mul(Neg(D(child, v)), Pow(Fn<HCscFunction>(Copy(child)), K(2))).release();
}

// ---- Operators (u is the left operand, w the right one) -------------------------------

Parser* PlusOperator::Derivative(const char* v) { return Add(D(left, v), D(right, v)).release(); }

Parser* MinusOperator::Derivative(const char* v) { return Sub(D(left, v), D(right, v)).release(); }

Parser* MultiplyOperator::Derivative(const char* v)
{
    // Product rule, u'*w + u*w'. Both terms are built even when one factor is constant: 2*x gives
    // 0*x + 2*1.
    return Add(Mul(D(left, v), Copy(right)), Mul(Copy(left), D(right, v))).release();
}

Parser* DivideOperator::Derivative(const char* v)
{
    // Quotient rule, (u'*w - u*w') / w^2. The order inside the subtraction fixes the sign: x/3
    // gives (1*3 - x*0) / 3^2, which is 1/3.
    return Div(Sub(Mul(D(left, v), Copy(right)), Mul(Copy(left), D(right, v))), Squared(right)).release();
}

Parser* PowerOperator::Derivative(const char* v)
{
    // General rule for u^w, where base and exponent may both depend on the variable: u' * (w *
    // u^(w-1)) plus u^w * (w' * ln(u)). For x^3 at x = 2 the first term is 1 * (3 * 2^2) = 12 and
    // the second is 8 * (0 * ln 2) = 0.
    Node baseTerm = Mul(D(left, v), Mul(Copy(right), Pow(Copy(left), Sub(Copy(right), K(1)))));
    Node exponentTerm = Mul(Pow(Copy(left), Copy(right)), Mul(D(right, v), Fn<LnFunction>(Copy(left))));
    return Add(std::move(baseTerm), std::move(exponentTerm)).release();
}

Parser* IfOperator::Derivative(const char* v)
{
    // The condition is copied, not differentiated, since it only selects a branch: "if c then x
    // else 3" becomes "if c then 1 else 0".
    Node condition = Copy(left);
    Node branches = D(right, v);
    Parser* node = new IfOperator(condition.get(), branches.get());
    condition.release();
    branches.release();
    return node;
}

Parser* ThenElseOperator::Derivative(const char* v)
{
    // Both branches are differentiated, because which of them applies is known only at evaluation.
    // The result is again a ThenElseOperator, so it can stand under a new IfOperator.
    return Op<ThenElseOperator>(D(left, v), D(right, v)).release();
}

// ---- Interpreter ----------------------------------------------------------------------

Parser* FunctionInterpreter::Derivative(const char* name)
{
    // An empty interpreter differentiates to 0, whereas CloneTree raises PE_EMPTY for it.
    if (!root) return new Constant(0.0);
    return root->Derivative(name);
}

Parser* FunctionInterpreter::DerivativeBy(Variable* variable)
{
    // A null variable is passed on as a null name, which raises PE_EMPTY once a Variable leaf is
    // reached; an empty interpreter still gives 0.
    return Derivative(variable ? variable->GetName() : nullptr);
}

Parser* FunctionInterpreter::DerivativeBy(int index)
{
    // Valid indexes run from 0 to count - 1. The check comes before the array access and also
    // before the test for an empty tree, so a bad index raises an error even with no root.
    if (index < 0 || index >= count) RaiseError(PE_UNKNOWN_VARIABLE, -1, -1);
    return Derivative(variables[index].name);
}
