/*
 * Gives one-argument function nodes and RAND their construction, ownership and evaluation. A node
 * owns its child, deletes it on replacement or destruction, and sets itself as the child's parent.
 * Evaluation reads the child through ValueOf and passes the number to the shared formulas in
 * NodeMath.h, turning a returned error code into an exception. RAND may hold a folded number
 * instead of a child, and draws afresh at each evaluation.
 */
#include "objects/math/expr/FunctionParser.h"

#include <cmath>

#include "objects/math/expr/NodeMath.h"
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
    // Announced before the old child is freed, so that a program compiled over it no longer counts
    // as current.
    expr::NoteTreeChange();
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

#define EXPR_FUNCTION_EVALUATE(Class, Id)                                       \
    double Class::Evaluate()                                                    \
    {                                                                           \
        double result = 0;                                                      \
        int code = expr::FunctionValue<Id>(ValueOf(child), result);             \
        if (code != expr::kNoError) RaiseError(code, -1, -1);                   \
        return result;                                                          \
    }

// SQRT of -4, for example, gets PE_SQRT_DOMAIN back from FunctionValue and raises it with -1 for
// both offsets.
EXPR_FUNCTION_EVALUATE(LnFunction, FN_LN)
EXPR_FUNCTION_EVALUATE(LogFunction, FN_LOG)
EXPR_FUNCTION_EVALUATE(ExpFunction, FN_EXP)
EXPR_FUNCTION_EVALUATE(AbsFunction, FN_ABS)
EXPR_FUNCTION_EVALUATE(SqrtFunction, FN_SQRT)
EXPR_FUNCTION_EVALUATE(NegFunction, FN_NEG)
EXPR_FUNCTION_EVALUATE(SinFunction, FN_SIN)
EXPR_FUNCTION_EVALUATE(CosFunction, FN_COS)
EXPR_FUNCTION_EVALUATE(TanFunction, FN_TAN)
EXPR_FUNCTION_EVALUATE(SecFunction, FN_SEC)
EXPR_FUNCTION_EVALUATE(CscFunction, FN_CSC)
EXPR_FUNCTION_EVALUATE(CotFunction, FN_COT)
EXPR_FUNCTION_EVALUATE(ArcSinFunction, FN_ASIN)
EXPR_FUNCTION_EVALUATE(ArcCosFunction, FN_ACOS)
EXPR_FUNCTION_EVALUATE(ArcTanFunction, FN_ATAN)
EXPR_FUNCTION_EVALUATE(ArcSecFunction, FN_ASEC)
EXPR_FUNCTION_EVALUATE(ArcCscFunction, FN_ACSC)
EXPR_FUNCTION_EVALUATE(ArcCotFunction, FN_ACOT)
EXPR_FUNCTION_EVALUATE(HSinFunction, FN_SINH)
EXPR_FUNCTION_EVALUATE(HCosFunction, FN_COSH)
EXPR_FUNCTION_EVALUATE(HTanFunction, FN_TANH)
EXPR_FUNCTION_EVALUATE(HSecFunction, FN_SECH)
EXPR_FUNCTION_EVALUATE(HCscFunction, FN_CSCH)
EXPR_FUNCTION_EVALUATE(HCotFunction, FN_COTH)
EXPR_FUNCTION_EVALUATE(NotFunction, FN_NOT)
EXPR_FUNCTION_EVALUATE(BitwiseCompliment, FN_COMPLEMENT)
EXPR_FUNCTION_EVALUATE(CeilingFunction, FN_CEIL)
EXPR_FUNCTION_EVALUATE(FloorFunction, FN_FLOOR)

#undef EXPR_FUNCTION_EVALUATE

// ---- RAND -----------------------------------------------------------------------------

RandomFunction::RandomFunction(TextRange& argument)
{
    StripParentheses(argument);
    // RAND() leaves an empty range here, so child stays null and value stays 1.0.
    if (argument.last < argument.first) return;
    Parser* parsed = nullptr;
    Parse(argument, parsed);
    try {
        // Folding a constant argument such as 1/0 raises; parsed still belongs to this constructor
        // then and must be freed.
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

// Takes ownership only on normal return: 2*3 is kept as the value 6 and its subtree deleted, while
// a non-constant subtree becomes the child. Evaluation precedes the delete, so a throw leaves the
// argument with the caller.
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
    // The argument is evaluated before the draw, so one that fails uses up no random number. For
    // an argument of 10, a draw of 0 gives 0 and one of 32767 gives about 10.
    double a = child ? ValueOf(child) : value;
    return expr::RandomValue(CrtRand(), a);
}

bool RandomFunction::ReplaceChild(Parser* oldNode, Parser* newNode)
{
    // A folded argument leaves child null, so there is nothing to replace and the call returns
    // false.
    if (!oldNode || oldNode != child) return false;
    expr::NoteTreeChange();
    delete child;
    child = newNode;
    if (newNode) newNode->parent = this;
    return true;
}

void RandomFunction::SetInterpreter(FunctionInterpreter* interpreter)
{
    if (child) child->SetInterpreter(interpreter);
}
