// The compiled form an interpreter evaluates through: the same bits and the same errors
// as the tree it was built from, through the throwing and the non-throwing entry, and a
// new form after every change of the tree.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "expr_test_support.h"
#include "objects/math/expr/ExprNumbers.h"
#include "platform/win/crtrand.h"

namespace test_objects_math_expr_compiled {

using namespace exprtest;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Result {
    bool ok;
    int code;
    double value;
};

// The same bits, but any NaN for a NaN: which operand's NaN an operation passes on is
// the compiler's choice, in the tree as much as in the compiled form.
bool SameResult(const Result& a, const Result& b)
{
    if (a.ok != b.ok) return false;
    if (!a.ok) return a.code == b.code;
    if (std::isnan(a.value)) return std::isnan(b.value);
    return std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

std::string Describe(const Result& r)
{
    if (!r.ok) return "error " + std::to_string(r.code);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", r.value);
    return buffer;
}

// The tree walked node by node, the interpreter's Evaluate and its TryEvaluate, each
// from the same state of the random generator.
void ExpectSameAsTree(FunctionInterpreter& f, const std::string& where)
{
    auto run = [](auto evaluate) {
        CrtSrand(11);
        try {
            return Result{true, -1, evaluate()};
        } catch (const ParseErrorMsg& error) {
            return Result{false, error.code, 0.0};
        }
    };
    const Result tree = run([&] { return f.root->Evaluate(); });
    const Result compiled = run([&] { return f.Evaluate(); });
    CrtSrand(11);
    Result tried{false, -1, 0.0};
    tried.ok = f.TryEvaluate(tried.value, tried.code);
    EXPECT_TRUE(SameResult(tree, compiled)) << where << ": tree " << Describe(tree) << ", compiled "
                                            << Describe(compiled);
    EXPECT_TRUE(SameResult(tree, tried)) << where << ": tree " << Describe(tree) << ", without exceptions "
                                         << Describe(tried);
}

// Every operator and function, with leaves and computed operands on either side, short
// circuits, "?", RAND, and the shapes run in one step (c*x^n, a push folded into the
// next step, a single instruction).
const char* const kFormulas[] = {
    "x", "7", "x+y", "x-y", "x*y", "x/y", "x%y", "x^y", "x<y", "x>y", "x==y", "x!=y", "x<=y", "x>=y",
    "x&y", "x|y", "x!&y", "x&&y", "x||y", "!x", "~x", "x?y:2", "x*x", "x^3", "x^4", "x^-2", "x^0.5",
    "(-2)^x", "x/0.5", "3/x", "x%3", "7%x", "sin(x)/y", "sin(x)%y", "sin(x)/cos(y)", "sin(x)%cos(y)",
    "y/sin(x)", "2*x^4 - 3*x^3 + x^2/5 - 7*x + 1.25", "3*x^y", "y*x^2.5", "sin(x)+cos(y)", "sin(x)-cos(y)",
    "sin(x)*cos(y)", "sin(x)^cos(y)", "sin(x)<cos(y)", "(x+1)*(x-1)/(x*x+1) + sqrt(abs(x)) - cosh(x/4)",
    "abs(x-0.5) + atan(x)*tanh(x) - log(x+2)/(1+x*x)", "x<0.5 ? sqrt(x+1) : ln(x+1)", "x ? y : 1/y",
    "x && 1/y", "x || 1/y", "(x>0 && y>0) || (x<0 && sqrt(y)>1)", "(x ? y : 2) + (y ? 1/x : 3)",
    "1/x + sqrt(y)", "sqrt(y) - 1/x", "sqrt(y) / x", "sqrt(y) % x", "ln(x) * sqrt(y)", "ln(x) < sqrt(y)",
    "ln(x)", "log(x)", "exp(x)", "abs(x)", "sqrt(x)", "neg(x)", "sin(x)", "cos(x)", "tan(x)", "sec(x)",
    "csc(x)", "cot(x)", "asin(x)", "acos(x)", "atan(x)", "asec(x)", "acsc(x)", "acot(x)", "sinh(x)",
    "cosh(x)", "tanh(x)", "sech(x)", "csch(x)", "coth(x)", "ceil(x)", "floor(x)", "ln(x*y)", "tan(x+y)",
    "asin(x/y)", "acot(x-y)", "rand()", "rand(x)", "rand(x+y)", "x + rand(3)", "rand(x) - rand(y)",
    "x%y + y%x", "~(x*y) | (x!&y)", "sin(cos(tan(x)))*sin(cos(tan(y)))",
};

TEST(ExprCompiled, SameBitsAndErrorsAsTheTree)
{
    // Poles, edges of domains, signed zeros, NaN, infinities, huge and tiny values.
    const double special[] = {0,   -0.0, 1,    -1,    0.5,     -0.5,   2,     3,     -3,     M_PI / 2,
                              M_PI, 1e300, -1e300, 4e-320, kNaN, kInf, -kInf, 4294967296.0, 2147483648.0};
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> wide(-10, 10);
    std::vector<std::pair<double, double>> points;
    for (double x : special)
        for (double y : special) points.emplace_back(x, y);
    for (int k = 0; k < 200; ++k) points.emplace_back(wide(random), wide(random));
    for (const char* text : kFormulas) {
        Built built = Build(text);
        ASSERT_TRUE(built.ok()) << text;
        FunctionInterpreter& f = *built.interpreter;
        for (const auto& p : points) {
            f.SetVariable("x", p.first);
            f.SetVariable("y", p.second);
            ExpectSameAsTree(f, std::string(text) + " at x=" + std::to_string(p.first) + " y=" +
                                    std::to_string(p.second));
        }
    }
}

TEST(ExprCompiled, DeepFormulasStayRight)
{
    // Each level keeps a value aside while the next is computed: more than the compiled
    // form holds, which then leaves the formula to the tree.
    for (int levels : {10, 63, 64, 65, 200}) {
        std::string text = "x";
        for (int i = 0; i < levels; ++i) text = "sin(x)-(" + text + ")";
        Built built = Build(text);
        ASSERT_TRUE(built.ok()) << levels;
        for (double x : {0.25, -3.0, kNaN}) {
            built.interpreter->SetVariable("x", x);
            ExpectSameAsTree(*built.interpreter, std::to_string(levels) + " levels");
        }
    }
}

TEST(ExprCompiled, ChangesAfterEvaluationAreSeen)
{
    // A subtree replaced in place.
    Built sum = Build("sin(x)+y");
    ASSERT_TRUE(sum.ok());
    FunctionInterpreter& f = *sum.interpreter;
    f.SetVariable("x", 0.5);
    f.SetVariable("y", 2);
    EXPECT_EQ(f.Evaluate(), std::sin(0.5) + 2);
    auto* plus = dynamic_cast<PlusOperator*>(f.root);
    ASSERT_NE(plus, nullptr);
    ASSERT_TRUE(plus->ReplaceChild(plus->left, new Constant(5)));
    EXPECT_EQ(f.Evaluate(), 7);
    double value = 0;
    int code = -1;
    ASSERT_TRUE(plus->ReplaceChild(plus->right, new SqrtFunction(new Constant(-1))));
    EXPECT_FALSE(f.TryEvaluate(value, code));
    EXPECT_EQ(code, PE_SQRT_DOMAIN);

    // A constant's value written in place, and a whole new root.
    Built scaled = Build("3*x");
    ASSERT_TRUE(scaled.ok());
    FunctionInterpreter& g = *scaled.interpreter;
    g.SetVariable("x", 2);
    EXPECT_EQ(g.Evaluate(), 6);
    auto* product = dynamic_cast<MultiplyOperator*>(g.root);
    ASSERT_NE(product, nullptr);
    ASSERT_TRUE(product->left->IsConstantNode());
    static_cast<Constant*>(product->left)->value = 10;
    EXPECT_EQ(g.Evaluate(), 20);
    ASSERT_TRUE(g.ReplaceChild(g.root, new Constant(4)));
    EXPECT_EQ(g.Evaluate(), 4);
    g.Simplify();
    EXPECT_EQ(g.Evaluate(), 4);

    // The variable table grown (and moved) after the form was built.
    Built grown = Build("x*x+1");
    ASSERT_TRUE(grown.ok());
    FunctionInterpreter& h = *grown.interpreter;
    h.SetVariable("x", 3);
    EXPECT_EQ(h.Evaluate(), 10);
    for (int i = 0; i < 50; ++i) h.AddVariable(("v" + std::to_string(i)).c_str());
    h.SetVariable("x", 4);
    EXPECT_EQ(h.Evaluate(), 17);

    // Variables bound to another interpreter's table read from there.
    Built other = Build("x+100");
    ASSERT_TRUE(other.ok());
    other.interpreter->SetVariable("x", 1);
    EXPECT_EQ(other.interpreter->Evaluate(), 101);
    h.root->SetInterpreter(other.interpreter.get());
    other.interpreter->SetVariable("x", 6);
    EXPECT_EQ(h.Evaluate(), 37);
    EXPECT_EQ(other.interpreter->Evaluate(), 106);
}

TEST(ExprCompiled, WholePowersWithoutTheLoopGiveTheLoopsBits)
{
    std::mt19937_64 random(314159);
    std::uniform_real_distribution<double> mantissa(1, 2);
    std::uniform_int_distribution<int> binade(-300, 300);
    for (int k = 0; k < 20000; ++k) {
        const double base = std::ldexp(mantissa(random), binade(random));
        for (unsigned n : {3u, 4u}) {
            const double a = expr::PositivePower(base, n), b = expr::SquaringPower(base, n);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << base << "^" << n;
        }
    }
}

}  // namespace test_objects_math_expr_compiled
