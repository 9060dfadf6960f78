#include "objects/math/expr/FunctionParser.h"

#include <cmath>

#include "objects/math/expr/ExprNumbers.h"
#include "objects/math/expr/NodeValue.h"
#include "platform/win/crtrand.h"

// ---- The base of one-argument functions -----------------------------------------------

FunctionParser::FunctionParser(TextRange& argument)
{
    Parse(argument, child);
    child->parent = this;
}

FunctionParser::FunctionParser(Parser* child) : child(child)
{
    if (!child) RaiseError(PE_EMPTY, -1, -1);
    child->parent = this;
}

FunctionParser::~FunctionParser() { delete child; }

bool FunctionParser::ReplaceChild(Parser* oldNode, Parser* newNode)
{
    if (!oldNode || oldNode != child) return false;
    delete child;
    child = newNode;
    if (newNode) newNode->parent = this;
    return true;
}

void FunctionParser::SetInterpreter(FunctionInterpreter* interpreter)
{
    if (child) child->SetInterpreter(interpreter);
}

// ---- Values ---------------------------------------------------------------------------

double LnFunction::Evaluate()
{
    double a = ValueOf(child);
    if (!(a > 0)) RaiseError(PE_LN_DOMAIN, -1, -1);
    return std::log(a);
}

double LogFunction::Evaluate()
{
    double a = ValueOf(child);
    if (!(a > 0)) RaiseError(PE_LOG_DOMAIN, -1, -1);
    return std::log10(a);
}

double ExpFunction::Evaluate() { return std::exp(ValueOf(child)); }

double AbsFunction::Evaluate() { return std::fabs(ValueOf(child)); }

double SqrtFunction::Evaluate()
{
    double a = ValueOf(child);
    if (a < 0) RaiseError(PE_SQRT_DOMAIN, -1, -1);
    return std::sqrt(a);
}

double NegFunction::Evaluate() { return ValueOf(child) * -1.0; }

double SinFunction::Evaluate() { return std::sin(ValueOf(child)); }

double CosFunction::Evaluate() { return std::cos(ValueOf(child)); }

double TanFunction::Evaluate()
{
    double a = ValueOf(child);
    if (std::cos(a) == 0) RaiseError(PE_TAN_DOMAIN, -1, -1);
    return std::tan(a);
}

double SecFunction::Evaluate()
{
    double c = std::cos(ValueOf(child));
    if (c == 0) RaiseError(PE_SEC_DOMAIN, -1, -1);
    return 1.0 / c;
}

double CscFunction::Evaluate()
{
    double s = std::sin(ValueOf(child));
    if (s == 0) RaiseError(PE_CSC_DOMAIN, -1, -1);
    return 1.0 / s;
}

double CotFunction::Evaluate()
{
    double a = ValueOf(child);
    if (std::sin(a) == 0) RaiseError(PE_COT_DOMAIN, -1, -1);
    return 1.0 / std::tan(a);
}

double ArcSinFunction::Evaluate()
{
    double a = ValueOf(child);
    if (a > 1 || a < -1) RaiseError(PE_ASIN_DOMAIN, -1, -1);
    return std::asin(a);
}

double ArcCosFunction::Evaluate()
{
    double a = ValueOf(child);
    if (a > 1 || a < -1) RaiseError(PE_ACOS_DOMAIN, -1, -1);
    return std::acos(a);
}

double ArcTanFunction::Evaluate() { return std::atan(ValueOf(child)); }

double ArcSecFunction::Evaluate()
{
    double a = ValueOf(child);
    if (a >= -1 && a <= 1) RaiseError(PE_ASEC_DOMAIN, -1, -1);
    return std::acos(1.0 / a);
}

double ArcCscFunction::Evaluate()
{
    double a = ValueOf(child);
    if (a >= -1 && a <= 1) RaiseError(PE_ACSC_DOMAIN, -1, -1);
    return std::asin(1.0 / a);
}

double ArcCotFunction::Evaluate()
{
    double a = ValueOf(child);
    if (a == 0) RaiseError(PE_ACOT_DOMAIN, -1, -1);
    return std::atan(1.0 / a);
}

double HSinFunction::Evaluate() { return std::sinh(ValueOf(child)); }

double HCosFunction::Evaluate() { return std::cosh(ValueOf(child)); }

double HTanFunction::Evaluate()
{
    double a = ValueOf(child);
    if (std::cosh(a) == 0) RaiseError(PE_TANH_DOMAIN, -1, -1);
    return std::tanh(a);
}

double HSecFunction::Evaluate()
{
    double c = std::cosh(ValueOf(child));
    if (c == 0) RaiseError(PE_SECH_DOMAIN, -1, -1);
    return 1.0 / c;
}

double HCscFunction::Evaluate()
{
    double s = std::sinh(ValueOf(child));
    if (s == 0) RaiseError(PE_CSCH_DOMAIN, -1, -1);
    return 1.0 / s;
}

double HCotFunction::Evaluate()
{
    double t = std::tanh(ValueOf(child));
    if (t == 0) RaiseError(PE_COTH_DOMAIN, -1, -1);
    return 1.0 / t;
}

double NotFunction::Evaluate() { return ValueOf(child) == 0 ? 1.0 : 0.0; }

double BitwiseCompliment::Evaluate() { return static_cast<double>(~expr::FtoL32(ValueOf(child))); }

double CeilingFunction::Evaluate() { return std::ceil(ValueOf(child)); }

double FloorFunction::Evaluate() { return std::floor(ValueOf(child)); }

// ---- RAND -----------------------------------------------------------------------------

RandomFunction::RandomFunction(TextRange& argument)
{
    StripParentheses(argument);
    if (argument.last < argument.first) return;
    Parser* parsed = nullptr;
    Parse(argument, parsed);
    try {
        TakeArgument(parsed);
    } catch (...) {
        delete parsed;
        throw;
    }
}

RandomFunction::RandomFunction(Parser* child)
{
    if (child) TakeArgument(child);
}

RandomFunction::~RandomFunction() { delete child; }

void RandomFunction::TakeArgument(Parser* argument)
{
    if (argument->IsConstant()) {
        value = argument->Evaluate();
        delete argument;
        return;
    }
    child = argument;
    child->parent = this;
}

double RandomFunction::Evaluate()
{
    double a = child ? ValueOf(child) : value;
    return CrtRand() * a * (1.0 / 32767);
}

bool RandomFunction::ReplaceChild(Parser* oldNode, Parser* newNode)
{
    if (!oldNode || oldNode != child) return false;
    delete child;
    child = newNode;
    if (newNode) newNode->parent = this;
    return true;
}

void RandomFunction::SetInterpreter(FunctionInterpreter* interpreter)
{
    if (child) child->SetInterpreter(interpreter);
}
