// The value of each node kind from the values of its operands, shared by the tree's
// Evaluate and the compiled form so that both give the same bits. Each returns
// kNoError and writes the value, or returns the engine's error code.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

#include "objects/math/expr/ExprNumbers.h"
#include "objects/math/expr/ParseErrorMsg.h"
#include "objects/math/expr/Parser.h"
#include "objects/math/expr/Program.h"

namespace expr {

// ---- One-argument functions, by row of the function-name table -------------------------

template <int Id>
int FunctionValue(double a, double& result);

#define EXPR_FUNCTION_VALUE(Id, ...)                           \
    template <>                                                \
    inline int FunctionValue<Id>(double a, double & result)    \
    {                                                          \
        __VA_ARGS__                                            \
    }

EXPR_FUNCTION_VALUE(FN_LN, if (!(a > 0)) return PE_LN_DOMAIN; result = std::log(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_LOG, if (!(a > 0)) return PE_LOG_DOMAIN; result = std::log10(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_EXP, result = std::exp(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_ABS, result = std::fabs(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_SQRT, if (a < 0) return PE_SQRT_DOMAIN; result = std::sqrt(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_NEG, result = a * -1.0; return kNoError;)
EXPR_FUNCTION_VALUE(FN_SIN, result = std::sin(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_COS, result = std::cos(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_TAN, if (std::cos(a) == 0) return PE_TAN_DOMAIN; result = std::tan(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_SEC, double c = std::cos(a); if (c == 0) return PE_SEC_DOMAIN; result = 1.0 / c;
                    return kNoError;)
EXPR_FUNCTION_VALUE(FN_CSC, double s = std::sin(a); if (s == 0) return PE_CSC_DOMAIN; result = 1.0 / s;
                    return kNoError;)
EXPR_FUNCTION_VALUE(FN_COT, if (std::sin(a) == 0) return PE_COT_DOMAIN; result = 1.0 / std::tan(a);
                    return kNoError;)
EXPR_FUNCTION_VALUE(FN_ASIN, if (a > 1 || a < -1) return PE_ASIN_DOMAIN; result = std::asin(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_ACOS, if (a > 1 || a < -1) return PE_ACOS_DOMAIN; result = std::acos(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_ATAN, result = std::atan(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_ASEC, if (a >= -1 && a <= 1) return PE_ASEC_DOMAIN; result = std::acos(1.0 / a);
                    return kNoError;)
EXPR_FUNCTION_VALUE(FN_ACSC, if (a >= -1 && a <= 1) return PE_ACSC_DOMAIN; result = std::asin(1.0 / a);
                    return kNoError;)
EXPR_FUNCTION_VALUE(FN_ACOT, if (a == 0) return PE_ACOT_DOMAIN; result = std::atan(1.0 / a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_SINH, result = std::sinh(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_COSH, result = std::cosh(a); return kNoError;)
// cosh is at least 1 (NaN for NaN), so tanh has no point outside its domain.
EXPR_FUNCTION_VALUE(FN_TANH, result = std::tanh(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_SECH, double c = std::cosh(a); if (c == 0) return PE_SECH_DOMAIN; result = 1.0 / c;
                    return kNoError;)
EXPR_FUNCTION_VALUE(FN_CSCH, double s = std::sinh(a); if (s == 0) return PE_CSCH_DOMAIN; result = 1.0 / s;
                    return kNoError;)
EXPR_FUNCTION_VALUE(FN_COTH, double t = std::tanh(a); if (t == 0) return PE_COTH_DOMAIN; result = 1.0 / t;
                    return kNoError;)
EXPR_FUNCTION_VALUE(FN_NOT, result = a == 0 ? 1.0 : 0.0; return kNoError;)
EXPR_FUNCTION_VALUE(FN_COMPLEMENT, result = static_cast<double>(~FtoL32(a)); return kNoError;)
EXPR_FUNCTION_VALUE(FN_CEIL, result = std::ceil(a); return kNoError;)
EXPR_FUNCTION_VALUE(FN_FLOOR, result = std::floor(a); return kNoError;)

#undef EXPR_FUNCTION_VALUE

// Every row above, for code generated over all of them.
#define EXPR_FOR_EACH_FUNCTION(X)                                                                  \
    X(FN_LN) X(FN_LOG) X(FN_EXP) X(FN_ABS) X(FN_SQRT) X(FN_NEG) X(FN_SIN) X(FN_COS) X(FN_TAN)      \
    X(FN_SEC) X(FN_CSC) X(FN_COT) X(FN_ASIN) X(FN_ACOS) X(FN_ATAN) X(FN_ASEC) X(FN_ACSC)         \
    X(FN_ACOT) X(FN_SINH) X(FN_COSH) X(FN_TANH) X(FN_SECH) X(FN_CSCH) X(FN_COTH) X(FN_NOT)       \
    X(FN_COMPLEMENT) X(FN_CEIL) X(FN_FLOOR)

// RAND of a: the classic generator scaled to [0, a].
inline double RandomValue(int drawn, double a) { return drawn * a * (1.0 / 32767); }

// ---- Two-operand operators ----------------------------------------------------------------

inline double PowerValue(double l, double r)
{
    // The square every "x*x" is rewritten into: the product is what pow gives for it
    // (correctly rounded), at a fraction of the cost; for a negative base it is also
    // what the repeated squaring below gives, and for a zero base the 0 below.
    if (r == 2) return l * l;
    if (l == 0) return 0.0;
    if (l > 0 && r >= 3 && r <= kMaxSquaredPower && r == static_cast<int>(r))
        return PositivePower(l, static_cast<unsigned>(r));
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

template <int Id>
int OperatorValue(double l, double r, double& result);

#define EXPR_OPERATOR_VALUE(Id, ...)                                     \
    template <>                                                          \
    inline int OperatorValue<Id>(double l, double r, double & result)    \
    {                                                                    \
        __VA_ARGS__                                                      \
    }

EXPR_OPERATOR_VALUE(OP_PLUS, result = l + r; return kNoError;)
EXPR_OPERATOR_VALUE(OP_MINUS, result = l - r; return kNoError;)
EXPR_OPERATOR_VALUE(OP_MULTIPLY, result = l * r; return kNoError;)
EXPR_OPERATOR_VALUE(OP_DIVIDE, if (r == 0) return PE_DIVIDE_BY_ZERO; result = l / r; return kNoError;)
// The integer remainder is undefined for a divisor that truncates to 0 and for
// INT32_MIN % -1; they get the division error.
EXPR_OPERATOR_VALUE(OP_MODULUS, if (r == 0) return PE_DIVIDE_BY_ZERO; int32_t divisor = FtoL32(r);
                    int32_t dividend = FtoL32(l);
                    if (divisor == 0 || (dividend == INT32_MIN && divisor == -1)) return PE_DIVIDE_BY_ZERO;
                    result = static_cast<double>(dividend % divisor); return kNoError;)
EXPR_OPERATOR_VALUE(OP_POWER, result = PowerValue(l, r); return kNoError;)
EXPR_OPERATOR_VALUE(OP_LESS, result = l < r ? 1.0 : 0.0; return kNoError;)
EXPR_OPERATOR_VALUE(OP_GREATER, result = l > r ? 1.0 : 0.0; return kNoError;)
EXPR_OPERATOR_VALUE(OP_EQUAL, result = l == r ? 1.0 : 0.0; return kNoError;)
EXPR_OPERATOR_VALUE(OP_NOT_EQUAL, result = l != r ? 1.0 : 0.0; return kNoError;)
EXPR_OPERATOR_VALUE(OP_LESS_EQUAL, result = l <= r ? 1.0 : 0.0; return kNoError;)
EXPR_OPERATOR_VALUE(OP_GREATER_EQUAL, result = l >= r ? 1.0 : 0.0; return kNoError;)
EXPR_OPERATOR_VALUE(OP_BIT_AND, result = static_cast<double>(FtoL32(l) & FtoL32(r)); return kNoError;)
EXPR_OPERATOR_VALUE(OP_BIT_OR, result = static_cast<double>(FtoL32(l) | FtoL32(r)); return kNoError;)
EXPR_OPERATOR_VALUE(OP_BIT_XOR, result = static_cast<double>(FtoL32(l) ^ FtoL32(r)); return kNoError;)

#undef EXPR_OPERATOR_VALUE

// Every operator above with the operand evaluated first (the order in which operands
// are evaluated is part of the behaviour: it decides which error wins), and whether the
// divisor is checked before the other operand is evaluated.
#define EXPR_FOR_EACH_OPERATOR(X)                                                                  \
    X(OP_PLUS, RIGHT_FIRST) X(OP_MINUS, LEFT_FIRST) X(OP_MULTIPLY, RIGHT_FIRST)                    \
    X(OP_DIVIDE, DIVISOR_FIRST) X(OP_MODULUS, DIVISOR_FIRST) X(OP_POWER, LEFT_FIRST)              \
    X(OP_LESS, LEFT_FIRST) X(OP_GREATER, LEFT_FIRST) X(OP_EQUAL, LEFT_FIRST)                       \
    X(OP_NOT_EQUAL, LEFT_FIRST) X(OP_LESS_EQUAL, LEFT_FIRST) X(OP_GREATER_EQUAL, LEFT_FIRST)       \
    X(OP_BIT_AND, LEFT_FIRST) X(OP_BIT_OR, LEFT_FIRST) X(OP_BIT_XOR, LEFT_FIRST)

enum OperandOrder { LEFT_FIRST, RIGHT_FIRST, DIVISOR_FIRST };

}  // namespace expr
