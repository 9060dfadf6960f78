// The formula grammar: precedence, left grouping of every binary operator, the unary
// sign rules and their quirks, function names, named constants, and the error codes
// with their text offsets.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "expr_test_support.h"
#include "tests/platform/win/german_locale.h"

namespace test_objects_math_expr_parser {

using namespace exprtest;

struct ShapeCase {
    const char* text;
    const char* shape;
};

// Distinct variables keep simplification out of the way, so the shape is the parse.
const ShapeCase kShapes[] = {
    // every binary operator groups from the left, "^" and "?" included
    {"a-b-c", "((a-b)-c)"},
    {"a/b/c", "((a/b)/c)"},
    {"a%b*c", "((a%b)*c)"},
    {"a*b%c", "((a*b)%c)"},
    {"a^b^c", "((a^b)^c)"},
    {"a<b>c", "((a<b)>c)"},
    {"a<=b>=c", "((a<=b)>=c)"},
    {"a==b!=c", "((a==b)!=c)"},
    {"a&&b&&c", "((a&&b)&&c)"},
    {"a||b||c", "((a||b)||c)"},
    {"a&b&c", "((a&b)&c)"},
    {"a|b|c", "((a|b)|c)"},
    {"a!&b!&c", "((a!&b)!&c)"},
    {"a?b:c?d:f", "((a?(b:c))?(d:f))"},
    // the precedence ladder, weakest first: ? : || && | !& & ==/!= comparisons +- */% ^
    {"a||b&&c|d!&f&g==h<i+j*k^l", "(a||(b&&(c|(d!&(f&(g==(h<(i+(j*(k^l))))))))))"},
    {"a^b*c+d<f==g&h!&i|j&&k||l", "((((((((((a^b)*c)+d)<f)==g)&h)!&i)|j)&&k)||l)"},
    {"a||b?c:d", "((a||b)?(c:d))"},
    {"a?b||c:d", "(a?((b||c):d))"},
    // unary operators
    {"-a^b", "NEG((a^b))"},
    {"-a*b", "(NEG(a)*b)"},
    {"a*-b", "(a*NEG(b))"},
    {"a==-b", "(a==NEG(b))"},
    {"a ? -b : c", "(a?(NEG(b):c))"},
    {"!a*b", "(!(a)*b)"},
    {"a-!b", "(a-!(b))"},
    {"~a+b", "(~(a)+b)"},
    {"!a^b", "!((a^b))"},
    {"!-a", "!(NEG(a))"},
    // the text left of a split unary minus is dropped
    {"a^-b", "NEG(b)"},
    {"a^-b^c", "NEG((b^c))"},
    {"a*b^-c*d", "((a*NEG(c))*d)"},
    {"-a^-b", "NEG(b)"},
    {"a^--b", "NEG(b)"},
    {"2 3^-b", "NEG(b)"},
    {"a^-(b)", "NEG(b)"},
    // a unary "+" is not an operator: it stays in the operand
    {"+a", "+a"},
    {"a-+b", "(a-+b)"},
    {"a^+b", "(a^+b)"},
    {"+5*a", "(5*a)"},
    // exponent signs belong to the number (or to the name)
    {"2e-3*a", "(0.002*a)"},
    {"2E+3*a", "(2000*a)"},
    {"x2e-3", "x2e-3"},
    {"a*e-b", "((a*2.71828)-b)"},
    // anything that is not an operator, a parenthesis or a blank makes a name
    {"1,5+a", "(1,5+a)"},
    {"2e", "2e"},
    {"a.b", "a.b"},
    {"inf", "inf"},
    {"nan", "nan"},
    {"0x10", "0x10"},
    // parentheses and blanks
    {"((a))", "a"},
    {" ( a ) ", "a"},
    {"(a)+(b)", "(a+b)"},
    {"( ( a + b ) ) * c", "((a+b)*c)"},
    {"\ta\n+\rb\v", "(a+b)"},
    // function calls
    {"sin(x)", "SIN(x)"},
    {"Sin (x)", "SIN(x)"},
    {"SIN x(y)", "SIN(y)"},
    {"floor(x)", "FLOOR(x)"},
    {"sin(x)^2", "(SIN(x)^2)"},
    {"neg(x)", "NEG(x)"},
    {"sin(cos(x))", "SIN(COS(x))"},
    {"=x^2", "(x^2)"},
};

TEST(ExprParser, ShapesFollowPrecedenceAndLeftGrouping)
{
    for (const ShapeCase& c : kShapes) EXPECT_EQ(ShapeOf(c.text), c.shape) << "text: " << c.text;
}

struct ValueCase {
    const char* text;
    double value;
};

const ValueCase kValues[] = {
    {"2^3^2", 64},
    {"2^-1", -1},
    {"t ^ -2", -2},
    {"-3^2", -9},
    {"2*-3", -6},
    {"1+2*3", 7},
    {"7%4*2", 6},
    {"2*7%4", 2},
    {"2==2<3", 0},
    {"1||0&&0", 1},
    {"0&&1|1", 0},
    {"1|3!&1", 3},
    {"3!&1&1", 2},
    {"1&2==2", 1},
    {"1<0+2", 1},
    {"!0*5", 5},
    {"~0*2", -2},
    {"2e-3", 0.002},
    {"+5", 5},
    {"- .5", -0.5},
    {"2d3", 2000},  // the classic run-time also reads "d" as an exponent
    {"1.", 1},
    {".25", 0.25},
    {"1e999", HUGE_VAL},
    {"pi", 3.141592653589793},
    {"Pi", 3.141592653589793},
    {"PI", 3.141592653589793},
    {"e", 2.718281828459045},
    {"E", 2.718281828459045},
    {"true", 1},
    {"FaLsE", 0},
    {"0?1:2?3:4", 3},
};

TEST(ExprParser, ValuesOfPrecedenceQuirksAndOperands)
{
    for (const ValueCase& c : kValues) {
        Outcome o = BuildAndRun(c.text, {{"t", 5}});
        ASSERT_TRUE(o.ok) << c.text << " code " << o.code;
        EXPECT_EQ(o.value, c.value) << "text: " << c.text;
    }
}

TEST(ExprParser, NamesAreVariablesExactlyAsWritten)
{
    Built built = Build("X + x + x1 + +y + Pie");
    ASSERT_TRUE(built.ok());
    FunctionInterpreter& f = *built.interpreter;
    ASSERT_EQ(f.GetVariableCount(), 5);
    EXPECT_STREQ(f.GetVariableName(0), "X");
    EXPECT_STREQ(f.GetVariableName(1), "x");
    EXPECT_STREQ(f.GetVariableName(2), "x1");
    EXPECT_STREQ(f.GetVariableName(3), "+y");
    EXPECT_STREQ(f.GetVariableName(4), "Pie");
    EXPECT_EQ(f.FindVariable("PIE"), -1);
}

struct FunctionCase {
    const char* name;
    int id;
    double argument;
    double value;
};

TEST(ExprParser, TheTwentyNineFunctionRows)
{
    const FunctionCase cases[] = {
        {"ln", FN_LN, 2.5, std::log(2.5)},
        {"log", FN_LOG, 2.5, std::log10(2.5)},
        {"exp", FN_EXP, 2.5, std::exp(2.5)},
        {"abs", FN_ABS, -2.5, 2.5},
        {"sqrt", FN_SQRT, 2.5, std::sqrt(2.5)},
        {"neg", FN_NEG, 2.5, -2.5},
        {"sin", FN_SIN, 2.5, std::sin(2.5)},
        {"cos", FN_COS, 2.5, std::cos(2.5)},
        {"tan", FN_TAN, 2.5, std::tan(2.5)},
        {"sec", FN_SEC, 2.5, 1 / std::cos(2.5)},
        {"csc", FN_CSC, 2.5, 1 / std::sin(2.5)},
        {"cot", FN_COT, 2.5, 1 / std::tan(2.5)},
        {"asin", FN_ASIN, 0.25, std::asin(0.25)},
        {"acos", FN_ACOS, 0.25, std::acos(0.25)},
        {"atan", FN_ATAN, 2.5, std::atan(2.5)},
        {"asec", FN_ASEC, 2.5, std::acos(1 / 2.5)},
        {"acsc", FN_ACSC, 2.5, std::asin(1 / 2.5)},
        {"acot", FN_ACOT, 2.5, std::atan(1 / 2.5)},
        {"sinh", FN_SINH, 2.5, std::sinh(2.5)},
        {"cosh", FN_COSH, 2.5, std::cosh(2.5)},
        {"tanh", FN_TANH, 2.5, std::tanh(2.5)},
        {"sech", FN_SECH, 2.5, 1 / std::cosh(2.5)},
        {"csch", FN_CSCH, 2.5, 1 / std::sinh(2.5)},
        {"coth", FN_COTH, 2.5, 1 / std::tanh(2.5)},
        {"ceil", FN_CEIL, -2.5, -2},
        {"floor", FN_FLOOR, -2.5, -3},
    };
    for (const FunctionCase& c : cases) {
        for (std::string name : {std::string(c.name), std::string(FunctionName(c.id))}) {
            Built built = Build(name + "(x)");
            ASSERT_TRUE(built.ok()) << name;
            auto* node = dynamic_cast<FunctionParser*>(built.interpreter->root);
            ASSERT_NE(node, nullptr) << name;
            EXPECT_EQ(node->GetId(), c.id) << name;
            built.interpreter->SetVariable("x", c.argument);
            EXPECT_EQ(built.interpreter->Evaluate(), c.value) << name;
        }
    }
    // "!" and "~" are operators in text; RAND takes an optional argument.
    EXPECT_EQ(ShapeOf("!x"), "!(x)");
    EXPECT_EQ(ShapeOf("~x"), "~(x)");
    EXPECT_EQ(ShapeOf("rand()"), "RAND[1]");
    EXPECT_EQ(ShapeOf("Rand ( 4 )"), "RAND[4]");
    EXPECT_EQ(ShapeOf("RAND(x)"), "RAND(x)");
    // a name longer than five characters never matches
    EXPECT_EQ(ShapeOf("floorx(x)"), "error 24");
}

struct ErrorCase {
    const char* text;
    int code;
    int start;
    int end;
};

const ErrorCase kErrors[] = {
    // 20: empty ranges, reported with their offsets before stripping
    {"", 20, 0, -1},
    {"()", 20, 0, 1},
    {"sin()", 20, 3, 4},
    {"x+", 20, 2, 1},
    {"*x", 20, 0, -1},
    {"=", 20, 1, 0},
    {"( )+x", 20, 0, 2},
    // 21: blanks inside an operand, a second group after a closed one
    {"x y", 21, 1, 1},
    {"x  \t y", 21, 1, 4},
    {"x e-3", 21, 1, 1},
    {"sin(x)(y)", 21, 5, 6},
    {"(a)(b)", 21, 2, 3},
    // 22: bad signs, text left of "!" or "~", text after a call
    {"sin(x)y", 22, 5, 6},
    {"-(x+1)", 22, 0, 0},
    {"--x", 22, 0, 0},
    {"!!x", 22, 0, 0},
    {"a!b", 22, 0, 0},
    {"(a)~b", 22, 1, 1},
    {"2e-", 22, 2, 2},
    {"x*+(y)", 22, 2, 2},
    {"a*-(b)", 22, 2, 2},
    {"2*x^!y", 22, 2, 3},
    // 23: unbalanced parentheses
    {"(x", 23, 0, 0},
    {"x)", 23, 1, 1},
    {"(x))", 23, 3, 3},
    {"((x)", 23, 0, 0},
    {"x+(y*(z)", 23, 2, 2},
    // 24: a name that is not in the function table
    {"sinx(x)", 24, 0, 4},
    {"x(2)", 24, 0, 1},
    {"foo (x)", 24, 0, 4},
    {"2+y (3)", 24, 2, 4},
    // 25: a single "="; offsets count from the text given, "=" included
    {"x=2", 25, 1, 1},
    {"=x=2", 25, 2, 2},
    {"x<==y", 25, 3, 3},
    // 26 and 27: ":" without "?", "?" without ":"
    {"a:b", 26, -1, -1},
    {"(a:b)", 26, -1, -1},
    {"a?b:c:d", 26, -1, -1},
    {"a?b", 27, 2, 2},
    {"a?(b)", 27, 3, 3},
    {"a?b+c", 27, 2, 4},
};

TEST(ExprParser, ErrorCodesAndOffsets)
{
    for (const ErrorCase& c : kErrors) {
        Built built = Build(c.text);
        ASSERT_FALSE(built.ok()) << "text: " << c.text;
        EXPECT_EQ(built.error.code, c.code) << "text: " << c.text;
        EXPECT_EQ(built.error.start, c.start) << "text: " << c.text;
        EXPECT_EQ(built.error.end, c.end) << "text: " << c.text;
    }
}

TEST(ExprParser, AcceptedNearMisses)
{
    // Forms that look wrong but are what the grammar gives.
    for (const char* text : {"0-(x+1)", "!x", "a-!b", "- .5", "-x", "-2.5", "x- -y", "a^-(b)", "!(x)", "2^-(x)", "x^+y"}) {
        Built built = Build(text);
        EXPECT_TRUE(built.ok()) << text << " code " << built.error.code;
    }
}

TEST(ExprParser, NumbersIgnoreTheProcessLocale)
{
    GermanLocale german;
    ZV_REQUIRE_GERMAN_LOCALE(german);
    EXPECT_EQ(BuildAndRun("2.5*x+0.5e1", {{"x", 2}}).value, 10.0);
    EXPECT_EQ(PrintedOf("x*0.25"), "x * 0.25");
    EXPECT_EQ(ShapeOf("2,5"), "2,5");  // still a name
}

TEST(ExprParser, NamesMayHoldDoubleByteText)
{
    // GBK bytes above 0x7F are neither blanks nor operators: part of the name.
    Built built = Build("\xCB\xD9\xB6\xC8 * 2");
    ASSERT_TRUE(built.ok());
    ASSERT_EQ(built.interpreter->GetVariableCount(), 1);
    EXPECT_STREQ(built.interpreter->GetVariableName(0), "\xCB\xD9\xB6\xC8");
}

TEST(ExprParser, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "sin(";
        text += "x";
        text += std::string(depth, ')');
        return text;
    };
    // Deep enough to be useful works.
    Outcome shallow = BuildAndRun(nested(200), {{"x", 0.5}});
    ASSERT_TRUE(shallow.ok);
    EXPECT_GT(shallow.value, 0.0);

    for (int depth : {MAX_PARSE_NESTING + 1, 5000}) {
        Built built = Build(nested(depth));
        ASSERT_FALSE(built.ok()) << depth;
        EXPECT_EQ(built.error.code, PE_EMPTY) << depth;
    }
    // A long chain nests too: each operator splits off one more range.
    std::string sum = "x";
    for (int i = 0; i < 5000; ++i) sum += "+x";
    EXPECT_EQ(Build(sum).error.code, PE_EMPTY);
    // Parentheses alone are stripped in a loop and nest nothing.
    EXPECT_EQ(ShapeOf(std::string(100000, '(') + "x" + std::string(100000, ')')), "x");
}

}  // namespace test_objects_math_expr_parser
