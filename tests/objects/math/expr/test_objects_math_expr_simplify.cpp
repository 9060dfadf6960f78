// Simplification at construction: constant parts folded first, then each operator's
// rewrite rules, checked through the printed tree.

#include <gtest/gtest.h>

#include <string>

#include "expr_test_support.h"

namespace test_objects_math_expr_simplify {

using namespace exprtest;

struct SimplifyCase {
    const char* text;
    const char* printed;  // or "error <code>"
};

const SimplifyCase kCases[] = {
    // folding
    {"2+3", "5"},
    {"x*(2+3)", "x * 5"},
    {"sin(0)+x", "x"},
    // "+"
    {"x+0", "x"},
    {"0+x", "x"},
    {"x+x", "2 * x"},
    {"x*y+x*y", "2 * ( x * y )"},
    {"sin(x)+sin(x)", "2 * SIN( x )"},
    {"x*y+y*x", "x * y + y * x"},  // equality is structural, by order
    // "-"
    {"x-0", "x"},
    {"0-x", "NEG( x )"},
    {"0-(x+1)", "NEG( x + 1 )"},
    {"x-x", "0"},
    {"(x+y)-(x+y)", "0"},
    // "*"
    {"x*1", "x"},
    {"1*x", "x"},
    {"x*0", "0"},
    {"0*x", "0"},
    {"(3-2)*x", "x"},
    {"x*(2-2)", "0"},
    {"x*x", "x ^ 2"},
    {"2*(x+x)", "2 * ( 2 * x )"},
    // "/"
    {"0/x", "0"},
    {"0/0", "0"},
    {"x/x", "1"},
    {"x/1", "x / 1"},
    // "%" and the comparisons
    {"x%x", "0"},
    {"x<x", "0"},
    {"x>x", "0"},
    {"x!=x", "0"},
    {"x==x", "1"},
    {"x<=x", "1"},
    {"x>=x", "1"},
    {"x<y", "x < y"},
    // "^"
    {"x^1", "x"},
    {"x^0", "1"},
    {"0^0", "0"},
    {"0^x", "0"},
    {"1^x", "1"},
    {"y^(x-x)", "1"},
    // "&&" and "||"
    {"0&&x", "0"},
    {"x&&0", "0"},
    {"1&&x", "1 && x"},
    {"x&&3", "x && 3"},
    {"2&&3", "1"},
    {"1||x", "1"},
    {"x||2", "1"},
    {"0||x", "0 || x"},
    {"0||3", "1"},
    {"0||0", "0"},
    // bitwise
    {"x|-1", "-1"},
    {"-1|x", "-1"},
    {"x|0", "x"},
    {"0|x", "x"},
    {"x!&0", "x"},
    {"0!&x", "x"},
    {"x&x", "x"},
    {"x&0", "0"},
    {"0&x", "0"},
    {"x&-1", "x"},
    {"-1&x", "x"},
    // "?" and ":"
    {"1?a:b", "a"},
    {"0?a:b", "b"},
    {"0.5?a:b", "b"},
    {"1.5?a:b", "a"},
    {"x?a:a", "a"},
    {"x?a:b", "x ? a : b"},
    {"x?(1?a:b):c", "x ? a : c"},
    {"(1?x:y)+(0?x:y)", "x + y"},
    {"(a:b)", "error 26"},
    {"a:b", "error 26"},
    {"x?(a:b):c", "error 26"},
    // folding runs before the rules, so a constant operand's error is not dropped
    {"1 || 1/0", "error 0"},
    {"0 && ln(0)", "error 3"},
    {"0*ln(0)", "error 3"},
    {"x?2:sqrt(-1)", "error 1"},
    // nested rewrites
    {"(x+0)*1", "x"},
    {"(x-x)*y", "0"},
    {"(x/x)*y+0", "y"},
};

TEST(ExprSimplify, RulesAndFolding)
{
    for (const SimplifyCase& c : kCases) EXPECT_EQ(PrintedOf(c.text), c.printed) << "text: " << c.text;
}

TEST(ExprSimplify, RewrittenTreesStayBoundAndEvaluate)
{
    struct Case {
        const char* text;
        double value;
    };
    // x = 3, y = 4, a = 5, b = 6
    const Case cases[] = {
        {"x*x", 9}, {"x+x", 6}, {"0-x", -3}, {"x?a:a", 5}, {"1?a:b", 5}, {"0?a:b", 6},
        {"x*y+x*y", 24}, {"(x-x)*y+a", 5}, {"x&-1", 3}, {"(x+0)*1", 3}, {"x^1", 3}, {"x|0", 3},
    };
    for (const Case& c : cases) {
        Outcome o = BuildAndRun(c.text, {{"x", 3}, {"y", 4}, {"a", 5}, {"b", 6}});
        ASSERT_TRUE(o.ok) << c.text;
        EXPECT_EQ(o.value, c.value) << c.text;
    }
    // every variable of the rewritten tree points at its table entry again
    Built built = Build("x*x + y*y");
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(Shape(built.interpreter->root), "((x^2)+(y^2))");
    auto* sum = dynamic_cast<PlusOperator*>(built.interpreter->root);
    ASSERT_NE(sum, nullptr);
    auto* square = dynamic_cast<PowerOperator*>(sum->right);
    ASSERT_NE(square, nullptr);
    auto* y = dynamic_cast<Variable*>(square->left);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->interpreter, built.interpreter.get());
    EXPECT_EQ(y->GetIndex(), built.interpreter->FindVariable("y"));
    EXPECT_EQ(y->parent, square);
    EXPECT_EQ(sum->parent, built.interpreter.get());
}

TEST(ExprSimplify, ThenElseAsAConditionFailsOnlyWhenEvaluated)
{
    // A ":" under a "?" passes construction even as the condition; evaluating it fails.
    Built built = Build("(a:b)?c:d");
    ASSERT_TRUE(built.ok());
    try {
        built.interpreter->Evaluate();
        FAIL() << "a lone ':' evaluated";
    } catch (const ParseErrorMsg& error) {
        EXPECT_EQ(error.code, 26);
    }
}

TEST(ExprSimplify, TheDerivativeTextShrinksBack)
{
    // The derivative of 3*t is printed unfolded and re-parsed into the constant 3.
    Built built = Build("3*t");
    ASSERT_TRUE(built.ok());
    Tree derivative(built.interpreter->Derivative("t"));
    Text text(derivative->ToString());
    EXPECT_STREQ(text.get(), "0 * t + 3 * 1");
    EXPECT_EQ(PrintedOf(text.get()), "3");
}

}  // namespace test_objects_math_expr_simplify
