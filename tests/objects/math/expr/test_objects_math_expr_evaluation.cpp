// Values and domain errors of every node kind, the order in which operands are
// evaluated, the variable table, RAND, and the conversions to integers that must stay
// defined for every value.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "expr_test_support.h"
#include "platform/win/crtrand.h"

namespace test_objects_math_expr_evaluation {

using namespace exprtest;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct EvalCase {
    const char* text;
    double x;
    double y;
    double value;  // checked when code < 0
    int code;      // expected error code, or -1
};

// x and y are variables, so nothing is folded at construction.
const EvalCase kCases[] = {
    // arithmetic and the power rules
    {"x+y", 1.5, 2.25, 3.75, -1},
    {"x-y", 1.5, 2.25, -0.75, -1},
    {"x*y", 1.5, 2.25, 3.375, -1},
    {"x/y", 3, 4, 0.75, -1},
    {"x/y", 3, 0, 0, 0},
    {"x^y", 2, 0.5, std::sqrt(2.0), -1},
    {"x^y", -8, 1.0 / 3, 1, -1},  // a negative base takes the truncated exponent
    {"x^y", -2, 3, -8, -1},
    {"x^y", -2, -2.5, 0.25, -1},
    {"x^y", 0, -1, 0, -1},
    {"x^y", 0, 0, 0, -1},
    {"x^y", -2, INT_MIN, 0, -1},  // negating the smallest exponent stays defined
    {"x^y", -1, INT_MIN, 1, -1},
    {"x^y", -2, kNaN, 1, -1},
    {"x^y", -2, 1e300, 1, -1},
    {"x^y", -1.5, 4294967298.0, 2.25, -1},  // low 32 bits of the exponent: 2
    // "%": C remainder of the truncated operands
    {"x%y", 7, 3, 1, -1},
    {"x%y", -7, 3, -1, -1},
    {"x%y", 7.9, 2.5, 1, -1},
    {"x%y", 7, -3, 1, -1},
    {"x%y", 7, 0, 0, 0},
    // faults mended: a divisor that truncates to 0, and INT_MIN % -1
    {"x%y", 7, 0.5, 0, 0},
    {"x%y", 7, -0.9, 0, 0},
    {"x%y", 7, 4294967296.0, 0, 0},
    {"x%y", 7, kNaN, 0, 0},
    {"x%y", 7, kInf, 0, 0},
    {"x%y", INT_MIN, -1, 0, 0},
    {"x%y", 2147483648.0, -1, 0, 0},  // wraps to INT_MIN
    {"x%y", 2147483647.0, -1, 0, -1},
    {"x%y", kNaN, 3, 0, -1},
    {"x%y", 5, 4294967299.0, 2, -1},
    // comparisons, NaN compares unequal
    {"x<y", 1, 2, 1, -1},
    {"x>y", 1, 2, 0, -1},
    {"x<=y", 2, 2, 1, -1},
    {"x>=y", 1, 2, 0, -1},
    {"x==y", 2, 2, 1, -1},
    {"x!=y", 2, 2, 0, -1},
    {"x==y", kNaN, kNaN, 0, -1},
    {"x!=y", kNaN, kNaN, 1, -1},
    // logic and short circuits
    {"x&&y", 2, -3, 1, -1},
    {"x&&y", 0, kNaN, 0, -1},
    {"x||y", 0, 0, 0, -1},
    {"x||y", 0, 0.25, 1, -1},
    {"x || 1/y", 2, 0, 1, -1},
    {"x || 1/y", 0, 0, 0, 0},
    {"x && 1/y", 0, 0, 0, -1},
    {"!x", 0, 0, 1, -1},
    {"!x", 3, 0, 0, -1},
    {"!x", kNaN, 0, 0, -1},
    // bitwise on truncated 32-bit values
    {"x&y", 5, 3, 1, -1},
    {"x|y", 5, 3, 7, -1},
    {"x!&y", 5, 3, 6, -1},
    {"x&y", -1, 255.9, 255, -1},
    {"x|y", 2147483648.0, 0, INT_MIN, -1},
    {"x&y", 4294967297.0, 3, 1, -1},
    {"~x", 0, 0, -1, -1},
    {"~x", 5.7, 0, -6, -1},
    {"~x", kNaN, 0, -1, -1},
    {"~x", kInf, 0, -1, -1},
    {"~x", -1e300, 0, -1, -1},
    {"x|y", kNaN, 6, 6, -1},
    // "?" rounds its condition half to even; NaN and huge values are not 0
    {"x?1:2", 0, 0, 2, -1},
    {"x?1:2", 0.4, 0, 2, -1},
    {"x?1:2", 0.5, 0, 2, -1},
    {"x?1:2", 0.7, 0, 1, -1},
    {"x?1:2", 1.5, 0, 1, -1},
    {"x?1:2", 2.5, 0, 1, -1},
    {"x?1:2", -1, 0, 1, -1},
    {"x?1:2", -0.5, 0, 2, -1},
    {"x?1:2", kNaN, 0, 1, -1},
    {"x?1:2", 1e300, 0, 1, -1},
    {"x>0?1:2", 0.001, 0, 1, -1},
    {"x?y:1/y", 1, 0, 0, -1},  // only the chosen branch is evaluated
    {"x?y:1/y", 0, 0, 0, 0},
    // domain errors of the functions
    {"sqrt(x)", -1, 0, 0, 1},
    {"sqrt(x)", 0, 0, 0, -1},
    {"log(x)", 0, 0, 0, 2},
    {"log(x)", -1, 0, 0, 2},
    {"log(x)", kNaN, 0, 0, 2},
    {"ln(x)", 0, 0, 0, 3},
    {"ln(x)", kNaN, 0, 0, 3},
    {"asin(x)", 1.5, 0, 0, 5},
    {"asin(x)", 1, 0, std::asin(1.0), -1},
    {"acos(x)", -1.5, 0, 0, 6},
    {"asec(x)", 1, 0, 0, 7},
    {"asec(x)", -1, 0, 0, 7},
    {"asec(x)", 0.5, 0, 0, 7},
    {"asec(x)", 1.5, 0, std::acos(1 / 1.5), -1},
    {"acsc(x)", 0, 0, 0, 8},
    {"acsc(x)", -2, 0, std::asin(-0.5), -1},
    {"acot(x)", 0, 0, 0, 9},
    {"cot(x)", 0, 0, 0, 12},
    {"csc(x)", 0, 0, 0, 14},
    {"csch(x)", 0, 0, 0, 17},
    {"coth(x)", 0, 0, 0, 18},
    {"tan(x)", 1, 0, std::tan(1.0), -1},
    {"sec(x)", 1, 0, 1 / std::cos(1.0), -1},
    {"tanh(x)", 1, 0, std::tanh(1.0), -1},
    {"sech(x)", 1, 0, 1 / std::cosh(1.0), -1},
    {"ceil(x)", -0.5, 0, -0.0, -1},
    {"floor(x)", 2.5, 0, 2, -1},
    {"neg(x)", 3, 0, -3, -1},
    {"abs(x)", -3, 0, 3, -1},
    {"exp(x)", 1, 0, std::exp(1.0), -1},
    // which error wins: "+" evaluates right first, "-" left first, "/" checks its
    // divisor before the dividend, "^" goes left to right
    {"1/x + sqrt(y)", 0, -1, 0, 1},
    {"sqrt(y) - 1/x", 0, -1, 0, 1},
    {"sqrt(y) - ln(x)", 0, -1, 0, 1},
    {"ln(x) * sqrt(y)", 0, -1, 0, 1},
    {"sqrt(y) / x", 0, -1, 0, 0},
    {"sqrt(y) % x", 0, -1, 0, 0},
    {"sqrt(y) ^ ln(x)", 0, -1, 0, 1},
    {"ln(x) < sqrt(y)", 0, -1, 0, 3},
};

TEST(ExprEvaluation, ValuesAndDomainErrors)
{
    for (const EvalCase& c : kCases) {
        Outcome o = BuildAndRun(c.text, {{"x", c.x}, {"y", c.y}});
        std::string where = std::string(c.text) + " x=" + std::to_string(c.x) + " y=" + std::to_string(c.y);
        if (c.code >= 0) {
            EXPECT_FALSE(o.ok) << where;
            EXPECT_EQ(o.code, c.code) << where;
        } else {
            ASSERT_TRUE(o.ok) << where << " code " << o.code;
            EXPECT_EQ(o.value, c.value) << where;
        }
    }
}

// Distance in units of the last place between two finite doubles of one sign.
int64_t UlpDistance(double a, double b)
{
    int64_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    return ia > ib ? ia - ib : ib - ia;
}

TEST(ExprEvaluation, WholePowersOfPositiveBasesStayWithinAnUlpOfPow)
{
    Built built = Build("x^y");
    ASSERT_TRUE(built.ok());
    FunctionInterpreter& f = *built.interpreter;
    auto power = [&](double x, double y) {
        f.SetVariable("x", x);
        f.SetVariable("y", y);
        return f.Evaluate();
    };
    // a table of bases over the whole range and every exponent computed by squaring
    const double bases[] = {1e-300, 1e-103, 1e-20, 0.1, 0.3, 0.5, 0.7, 0.999999, 1, 1.0000001, 1.1, 1.5, 2,
                            2.5, 3, M_PI, 7, 10, 123.456, 1e10, 1e100, 1e300, DBL_MIN, DBL_MAX, DBL_TRUE_MIN};
    for (double x : bases)
        for (int n = 2; n <= 64; ++n) {
            const double expected = std::pow(x, n), got = power(x, n);
            if (std::isinf(expected) || expected == 0)
                EXPECT_EQ(got, expected) << x << "^" << n;
            else
                EXPECT_LE(UlpDistance(got, expected), 1) << x << "^" << n;
        }
    // random samples
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> mantissa(1, 2);
    std::uniform_int_distribution<int> binade(-40, 40), exponent(3, 64);
    for (int k = 0; k < 20000; ++k) {
        const double x = std::ldexp(mantissa(random), binade(random));
        const int n = exponent(random);
        const double expected = std::pow(x, n), got = power(x, n);
        if (std::isinf(expected) || expected == 0)
            EXPECT_EQ(got, expected) << x << "^" << n;
        else
            EXPECT_LE(UlpDistance(got, expected), 1) << x << "^" << n;
    }
    // large, negative and fractional exponents, and special bases, as pow gives them
    const double others[][2] = {{2, 65},   {1.5, 100},   {1.0000001, 1e6}, {3, -3},   {0.5, -64}, {10, -1},
                                {2, 1},    {7, 0},       {2, 2.5},         {3, 3.0000001}, {1e10, 0.5},
                                {kInf, 3}, {kNaN, 3},    {kNaN, 0},        {2, kNaN},  {2, kInf},  {0.5, kInf}};
    for (const auto& c : others) {
        const double expected = std::pow(c[0], c[1]), got = power(c[0], c[1]);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << c[0] << "^" << c[1];
        else
            EXPECT_EQ(got, expected) << c[0] << "^" << c[1];
    }
}

TEST(ExprEvaluation, EvaluationErrorsLeaveTheInterpreterUsable)
{
    Built built = Build("1/x");
    ASSERT_TRUE(built.ok());
    FunctionInterpreter& f = *built.interpreter;
    try {
        f.Evaluate();
        FAIL() << "1/0 evaluated";
    } catch (const ParseErrorMsg& error) {
        EXPECT_EQ(error.code, 0);
        EXPECT_EQ(error.start, -1);
        EXPECT_EQ(error.end, -1);
    }
    f.SetVariable("x", 4);
    EXPECT_EQ(f.Evaluate(), 0.25);
}

TEST(ExprEvaluation, VariableTable)
{
    Built built = Build("b + a*c - b");
    ASSERT_TRUE(built.ok());
    FunctionInterpreter& f = *built.interpreter;
    // names in the order the parser meets them, each once, values 0.0
    ASSERT_EQ(f.GetVariableCount(), 3);
    EXPECT_STREQ(f.GetVariableName(0), "b");
    EXPECT_STREQ(f.GetVariableName(1), "a");
    EXPECT_STREQ(f.GetVariableName(2), "c");
    EXPECT_EQ(f.GetVariableName(3), nullptr);
    EXPECT_EQ(f.GetVariableName(-1), nullptr);
    EXPECT_EQ(f.GetVariableValue(1), 0.0);
    EXPECT_EQ(f.FindVariable("c"), 2);
    EXPECT_EQ(f.FindVariable("C"), -1);

    EXPECT_TRUE(f.SetVariable("a", 2));
    EXPECT_TRUE(f.SetVariable(2, 5));
    EXPECT_TRUE(f.SetVariable("b", 100));
    EXPECT_EQ(f.Evaluate(), 10.0);
    EXPECT_EQ(f.GetVariableValue("c"), 5.0);

    EXPECT_FALSE(f.SetVariable("q", 1));
    EXPECT_FALSE(f.SetVariable(3, 1));
    EXPECT_FALSE(f.SetVariable(-1, 1));
    EXPECT_EQ(f.GetVariableCount(), 3);
    EXPECT_EQ(f.Evaluate(), 10.0);
    for (auto lookup : {+[](FunctionInterpreter& g) { g.GetVariableValue("q"); },
                        +[](FunctionInterpreter& g) { g.GetVariableValue(7); },
                        +[](FunctionInterpreter& g) { delete g.DerivativeBy(3); }}) {
        try {
            lookup(f);
            ADD_FAILURE() << "no error for a name outside the table";
        } catch (const ParseErrorMsg& error) {
            EXPECT_EQ(error.code, 19);
        }
    }

    // a name stays in the table when simplification removes its last use
    Built gone = Build("x-x");
    ASSERT_TRUE(gone.ok());
    EXPECT_EQ(gone.interpreter->FindVariable("x"), 0);
    EXPECT_TRUE(gone.interpreter->root->IsConstantNode());
    // the text left of a split unary minus is never read, so its names are not there
    Built dropped = Build("a^-b");
    ASSERT_TRUE(dropped.ok());
    EXPECT_EQ(dropped.interpreter->GetVariableCount(), 1);
    EXPECT_STREQ(dropped.interpreter->GetVariableName(0), "b");
}

TEST(ExprEvaluation, RandUsesTheClassicRunTimeGenerator)
{
    // the classic generator: seed * 214013 + 2531011, bits 16..30
    unsigned int seed = 7;
    auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return static_cast<double>((seed >> 16) & 0x7FFF);
    };

    CrtSrand(7);
    Built unit = Build("rand()");
    Built scaled = Build("RAND(2*x)");
    Built folded = Build("rand(10)");
    ASSERT_TRUE(unit.ok() && scaled.ok() && folded.ok());
    // construction draws nothing
    scaled.interpreter->SetVariable("x", 3);
    EXPECT_EQ(unit.interpreter->Evaluate(), next() * 1.0 * (1.0 / 32767));
    EXPECT_EQ(scaled.interpreter->Evaluate(), next() * 6.0 * (1.0 / 32767));
    EXPECT_EQ(folded.interpreter->Evaluate(), next() * 10.0 * (1.0 / 32767));
    EXPECT_EQ(Shape(folded.interpreter->root), "RAND[10]");

    // RAND is never constant, so it is never folded, and it equals nothing
    Built sum = Build("rand() + 1");
    ASSERT_TRUE(sum.ok());
    EXPECT_FALSE(sum.interpreter->IsConstant());
    EXPECT_EQ(Shape(Build("rand()+rand()").interpreter->root), "(RAND[1]+RAND[1])");
    for (int i = 0; i < 1000; ++i) {
        double v = unit.interpreter->Evaluate();
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
    // a constant argument with a domain error fails at construction
    EXPECT_EQ(Build("rand(1/0)").error.code, 0);
}

TEST(ExprEvaluation, ConstantPartsAreFoldedAtConstruction)
{
    // a domain error of a constant part surfaces when the interpreter is built
    EXPECT_EQ(Build("1/0").error.code, 0);
    EXPECT_EQ(Build("sqrt(-1)").error.code, 1);
    EXPECT_EQ(Build("ln(0)").error.code, 3);
    EXPECT_EQ(Build("x + log(-2)").error.code, 2);
    EXPECT_EQ(Build("x ? 1 : 1/0").error.code, 0);
    EXPECT_EQ(Build("x && asin(2)").error.code, 5);
    EXPECT_EQ(Build("sqrt(1 ? -1 : 4) + x").error.code, 1);
    // while a part with a variable fails only when evaluated
    Built later = Build("x/0");
    ASSERT_TRUE(later.ok());
    EXPECT_EQ(BuildAndRun("x/0", {{"x", 1}}).code, 0);
    EXPECT_EQ(BuildAndRun("sqrt(x)", {{"x", -1}}).code, 1);
    EXPECT_EQ(BuildAndRun("sqrt(x)", {{"x", 4}}).value, 2);
    // the folded value replaces the subtree
    EXPECT_EQ(Shape(Build("x * (2+3)").interpreter->root), "(x*5)");
    Built folded = Build("sin(0.5) * x");
    auto* product = dynamic_cast<MultiplyOperator*>(folded.interpreter->root);
    ASSERT_NE(product, nullptr);
    ASSERT_TRUE(product->left->IsConstantNode());
    EXPECT_EQ(product->left->Evaluate(), std::sin(0.5));
}

TEST(ExprEvaluation, ChainsOfQuotientsAreBuiltAndDifferentiated)
{
    // Each quotient asks its dividend once whether it is constant: eighty of them in a row
    // would ask the first one 2^80 times.
    std::string halves = "x", zeros = "0";
    for (int i = 0; i < 80; ++i) {
        halves += "/2";
        zeros += "/x";
    }
    EXPECT_EQ(BuildAndRun(halves, {{"x", std::ldexp(3.0, 80)}}).value, 3);
    Built built = Build(halves);
    ASSERT_TRUE(built.ok());
    Tree d(built.interpreter->DerivativeBy(0));
    Text derivative(d->ToString());
    EXPECT_EQ(BuildAndRun(derivative.get(), {{"x", 7}}).value, std::ldexp(1.0, -80));
    // A zero dividend makes the chain constant whatever divides it.
    EXPECT_TRUE(Build(zeros).interpreter->IsConstant());
    EXPECT_EQ(BuildAndRun(zeros, {{"x", 5}}).value, 0);
}

TEST(ExprEvaluation, IntegerConversionsAreDefinedForEveryValue)
{
    // NaN, infinities and huge values all reach an integer conversion somewhere; each has
    // a defined result (the low 32 bits of "integer indefinite", 0) and no trap.
    const double awkward[] = {kNaN, -kNaN, kInf, -kInf, 1e300, -1e300, 9.3e18, -9.3e18, 4294967296.0,
                              2147483648.0, -2147483649.0, DBL_MIN, -0.0};
    const char* formulas[] = {"~x", "x&3", "3|x", "x!&1", "x%3", "7%x", "x?1:2", "(-2)^x", "(0-x)^2.5"};
    for (const char* formula : formulas) {
        Built built = Build(formula);
        ASSERT_TRUE(built.ok()) << formula;
        for (double v : awkward) {
            built.interpreter->SetVariable("x", v);
            try {
                double r = built.interpreter->Evaluate();
                (void)r;
            } catch (const ParseErrorMsg& error) {
                EXPECT_EQ(error.code, 0) << formula << " x=" << v;
            }
        }
    }
    EXPECT_EQ(BuildAndRun("x&3", {{"x", 1e300}}).value, 0);
    EXPECT_EQ(BuildAndRun("(-2)^x", {{"x", kInf}}).value, 1);  // the exponent converts to 0
}

}  // namespace test_objects_math_expr_evaluation
