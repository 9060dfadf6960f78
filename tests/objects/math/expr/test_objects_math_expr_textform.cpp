// Text form, copies, structural equality and the symbolic derivative: printing a tree
// and parsing the text gives an equal tree, and a derivative printed and parsed again
// agrees with a numeric difference quotient.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "expr_test_support.h"

namespace test_objects_math_expr_textform {

using namespace exprtest;

// The std::string is copied from the buffer before text goes out of scope, so the result stays
// valid after this call.
std::string Print(Parser* node)
{
    Text text(node->ToString());
    return text.get();
}

TEST(ExprTextForm, PrintingWrapsOperandsThatBindLooserOrEqual)
{
    // printed is the text of the tree after construction has folded and rewritten it, so the rows
    // mostly use distinct variables: "a-b" survives, where "x-x" would turn into 0.
    struct Case {
        const char* text;
        const char* printed;
    };
    // The rows also fix how input is grouped. "a^b^c" comes back as "( a ^ b ) ^ c", so powers
    // group from the left, and "-t^2" comes back as "NEG( t ^ 2 )", so the minus covers the whole
    // power. A function call is wrapped beside "^" but not beside "*".
    const Case cases[] = {
        {"(a-b)-(c-d)", "( a - b ) - ( c - d )"},
        {"a-(b-c)", "a - ( b - c )"},
        {"a*b+c", "a * b + c"},
        {"(a+b)*c", "( a + b ) * c"},
        {"a^b^c", "( a ^ b ) ^ c"},
        {"NEG(x)*2", "NEG( x ) * 2"},
        {"sin(t)^2", "( SIN( t ) ) ^ 2"},
        {"t^sin(t)", "t ^ ( SIN( t ) )"},
        {"-t^2", "NEG( t ^ 2 )"},
        {"a?b:c", "a ? b : c"},
        {"(a?b:c)?d:f", "( a ? b : c ) ? d : f"},
        {"a?(b?c:d):f", "a ? ( b ? c : d ) : f"},
        {"a||b&&c", "a || b && c"},
        {"!x+~y", "!( x ) + ~( y )"},
        {"sinh(x)*floor(y)", "SINH( x ) * FLOOR( y )"},
        {"rand()", "RAND(  )"},
        {"rand(x)", "RAND( x )"},
        {"rand(3)", "RAND(  )"},  // a folded argument is not printed
        // constants with three significant digits, exponents with three digits as the
        // classic run-time prints them
        {"x*3.14159", "x * 3.14"},
        {"x*0.5", "x * 0.5"},
        {"x*123456", "x * 1.23e+005"},
        {"x*0.00001", "x * 1e-005"},
        {"x*-2", "x * -2"},
        {"x*1e999", "x * inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintedOf(c.text), c.printed) << "text: " << c.text;

    // Printed through the interpreter itself, the text starts with "= ", which the texts of the
    // nodes do not have.
    Built built = Build("x+1");
    Text whole(built.interpreter->ToString());
    EXPECT_STREQ(whole.get(), "= x + 1");

    // The cast gives the null pointer the type const char*, so that the constructor taking a name
    // is chosen.
    Variable nameless(static_cast<const char*>(nullptr));
    EXPECT_EQ(Print(&nameless), "variable name???");
    Parser base;
    EXPECT_EQ(Print(&base), "NULL PARSER");
}

TEST(ExprTextForm, PrintedQuirksThatDoNotRoundTrip)
{
    // A negative constant right of "^" prints without parentheses and comes back as the
    // constant alone; a printed infinity comes back as a variable.
    Built tree = Build("t^x");
    ASSERT_TRUE(tree.ok());
    auto* power = dynamic_cast<PowerOperator*>(tree.interpreter->root);
    ASSERT_NE(power, nullptr);
    // The exponent is swapped in by hand because text cannot produce this tree: "t ^ -2" parses
    // into -2 alone, as the check of the re-parsed text shows.
    ASSERT_TRUE(power->ReplaceChild(power->right, new Constant(-2)));
    EXPECT_EQ(Print(power), "t ^ -2");
    EXPECT_EQ(PrintedOf(Print(power)), "-2");
    // Here "inf" is an ordinary variable name. RoundTrips therefore refuses constants that are not
    // finite.
    EXPECT_EQ(ShapeOf("x * inf"), "(x*inf)");
}

TEST(ExprTextForm, EqualityIsStructural)
{
    // Variable names are compared with their case, so x and X differ, while function names are
    // not: "sin" and "SIN" give equal trees below.
    Built x1 = Build("x"), x2 = Build("x"), upper = Build("X");
    EXPECT_TRUE(x1.interpreter->Equal(x2.interpreter.get()));
    EXPECT_FALSE(x1.interpreter->Equal(upper.interpreter.get()));
    EXPECT_TRUE(x1.interpreter->NotEqual(upper.interpreter.get()));

    // A random node is unequal even to itself. Tests that compare trees holding one must go by
    // text or shape, or leave such trees out.
    Built r = Build("rand()");
    EXPECT_EQ(r.interpreter->root->Equal(r.interpreter->root), 0);
    EXPECT_EQ(r.interpreter->root->NotEqual(r.interpreter->root), 1);

    // The temporary Built objects live until the end of the full expression, so the raw pointers
    // from get() are still valid while Equal runs.
    EXPECT_TRUE(Build("sin(x)*2").interpreter->Equal(Build("SIN ( x ) * 2").interpreter.get()));
    EXPECT_FALSE(Build("sin(x)*2").interpreter->Equal(Build("2*sin(x)").interpreter.get()));
    EXPECT_FALSE(Build("sin(x)").interpreter->Equal(Build("cos(x)").interpreter.get()));
    EXPECT_FALSE(Build("x+y").interpreter->Equal(Build("x-y").interpreter.get()));

    // nodes of different classes never, equal constants always
    Constant two(2), otherTwo(2), three(3);
    Variable x("x");
    EXPECT_TRUE(two.Equal(&otherTwo));
    EXPECT_FALSE(two.Equal(&three));
    EXPECT_FALSE(two.Equal(&x));
    EXPECT_FALSE(x.Equal(&two));
    // an interpreter compares its root with a node
    Built built = Build("x");
    // The cast makes the argument a plain node, so the comparison is of the root with a node and
    // not of two interpreters.
    EXPECT_TRUE(built.interpreter->Equal(static_cast<Parser*>(&x)));
}

TEST(ExprTextForm, ClonesAreUnboundEqualCopies)
{
    // The formula holds a random function with a variable argument and one whose argument folds.
    // Since those never compare equal, the copy is checked by its text and shape; Equal is used on
    // the formula without them further down.
    Built built = Build("sin(x)*y^2 + (x>1 ? rand(x) : rand(4))");
    ASSERT_TRUE(built.ok());
    Tree copy(built.interpreter->CloneTree());
    EXPECT_EQ(Print(copy.get()), Print(built.interpreter->root));
    EXPECT_EQ(Shape(copy.get()), Shape(built.interpreter->root));
    EXPECT_EQ(copy->parent, nullptr);

    // variables of a copy have no interpreter until bound
    Built plain = Build("x*y+1");
    Tree unbound(plain.interpreter->CloneTree());
    EXPECT_TRUE(unbound->Equal(plain.interpreter->root));
    // An unbound variable has no table to read from, so evaluation must throw; FAIL catches the
    // case where it returns a value instead.
    try {
        unbound->Evaluate();
        FAIL() << "an unbound copy evaluated";
    } catch (const ParseErrorMsg& error) {
        EXPECT_EQ(error.code, 19);
    }
    // The values go into the interpreter and not into the copy. Once bound, the copy reads them
    // from there: 2 * 5 + 1 = 11.
    plain.interpreter->SetVariable("x", 2);
    plain.interpreter->SetVariable("y", 5);
    unbound->SetInterpreter(plain.interpreter.get());
    EXPECT_EQ(unbound->Evaluate(), 11);

    Parser base;
    EXPECT_THROW(base.Clone(), ParseErrorMsg);
}

TEST(ExprDerivative, ShapesOfTheTable)
{
    // Derivatives come back unfolded, so the expected texts keep factors such as "1 *" and "* 0".
    // In the row for log, 2.3 is ln 10 = 2.302585 printed with three significant digits. "T" gives
    // 0 because it is another variable than "t".
    struct Case {
        const char* text;
        const char* derivative;  // printed, or "error <code>"
    };
    const Case cases[] = {
        {"sin(t)", "1 * COS( t )"},
        {"x", "0"},
        {"7", "0"},
        {"t", "1"},
        {"T", "0"},
        {"cos(t)", "1 * NEG( SIN( t ) )"},
        {"exp(t)", "EXP( t ) * 1"},
        {"ln(t)", "1 / t"},
        {"log(t)", "1 / ( t * 2.3 )"},
        {"neg(t)", "NEG( 1 )"},
        {"t*x", "1 * x + t * 0"},
        {"t/x", "( 1 * x - t * 0 ) / x ^ 2"},
        {"t?t:x", "t ? 1 : 0"},
        {"abs(t)", "error 10"},
        {"!t", "error 10"},
        {"~t", "error 10"},
        {"ceil(t)", "error 10"},
        {"floor(t)", "error 10"},
        {"rand(t)", "error 10"},
        {"t%2", "error 10"},
        {"t<2", "error 10"},
        {"t==2", "error 10"},
        {"t&&x", "error 10"},
        {"t||x", "error 10"},
        {"t&x", "error 10"},
        {"t|x", "error 10"},
        {"t!&x", "error 10"},
        {"sin(abs(t))", "error 10"},
    };
    for (const Case& c : cases) {
        Built built = Build(c.text);
        // The formula itself has to build, so an error in the table comes from taking the
        // derivative and not from parsing.
        ASSERT_TRUE(built.ok()) << c.text;
        std::string got;
        try {
            // The error of an inner node passes through the outer ones: SIN has a derivative, yet
            // "sin(abs(t))" still ends in error 10 because of its argument.
            Tree d(built.interpreter->Derivative("t"));
            got = Print(d.get());
            // derivatives are unbound trees
            EXPECT_EQ(d->parent, nullptr);
        } catch (const ParseErrorMsg& error) {
            got = "error " + std::to_string(error.code);
        }
        EXPECT_EQ(got, c.derivative) << "text: " << c.text;
    }

    Built t = Build("t");
    // The delete frees the tree if the call returns one instead of throwing.
    EXPECT_THROW(delete t.interpreter->Derivative(nullptr), ParseErrorMsg);
    // Index 0 is t, the one variable of this formula.
    Tree byIndex(t.interpreter->DerivativeBy(0));
    EXPECT_EQ(Print(byIndex.get()), "1");
}

TEST(ExprDerivative, ReparsedDerivativesSimplifyBack)
{
    // t^2 -> 2*t
    Built square = Build("t^2");
    Tree d(square.interpreter->Derivative("t"));
    // The simplifying rules run when a tree is built from text, so the derivative has to be
    // printed and parsed again before it can shrink.
    Built reparsed = Build(Print(d.get()));
    ASSERT_TRUE(reparsed.ok());
    // Equal looks at structure and operand order, so the result must reduce to 2 * t with the
    // constant on the left; t * 2 would fail.
    EXPECT_TRUE(reparsed.interpreter->Equal(Build("2*t").interpreter.get())) << Printed(*reparsed.interpreter);

    // 2^t -> 2^t * ln 2, within rounding
    Built exponential = Build("2^t");
    Tree d2(exponential.interpreter->Derivative("t"));
    Built again = Build(Print(d2.get()));
    ASSERT_TRUE(again.ok());
    for (double t : {-1.5, 0.0, 0.75, 3.0}) {
        again.interpreter->SetVariable("t", t);
        // This tolerance is far tighter than three printed digits allow. With ln 2 rounded to
        // 0.693 the value at t = 3 would be 5.544 instead of about 5.545, so the printed
        // derivative has to carry the logarithm unevaluated and leave it to be folded at full
        // precision when parsed.
        EXPECT_NEAR(again.interpreter->Evaluate(), std::pow(2.0, t) * std::log(2.0), 1e-12) << t;
    }
}

// ---- Numeric check of derivatives -------------------------------------------------------

// Relative tolerance of the check: constants in a printed derivative keep three
// significant digits (ln 10 becomes 2.3), so agreement is to about 1e-3; 1e-2 leaves room.
constexpr double kDerivativeTolerance = 1e-2;

// When ok is false the value is a placeholder 0 and must not be used.
struct Sample {
    bool ok;
    double value;
};

// Leaves t set in f after the call. Only evaluation errors turn into ok = false; an infinity or a
// NaN comes back with ok = true, so callers that need a finite value must test for it.
Sample At(FunctionInterpreter& f, double t)
{
    f.SetVariable("t", t);
    try {
        return {true, f.Evaluate()};
    } catch (const ParseErrorMsg&) {
        return {false, 0};
    }
}

// Central difference, or not ok where it is not trustworthy (near a pole, a domain edge
// or a kink).
Sample CentralDifference(FunctionInterpreter& f, double t)
{
    // Both neighbours have to evaluate to finite numbers, so a point whose step reaches over a
    // domain edge gives no quotient.
    auto quotient = [&](double h) -> Sample {
        Sample a = At(f, t + h), b = At(f, t - h);
        if (!a.ok || !b.ok || !std::isfinite(a.value) || !std::isfinite(b.value)) return {false, 0};
        return {true, (a.value - b.value) / (2 * h)};
    };
    // The step grows with the size of t and is at least 1e-5: t = 0.3 gives 1e-5, t = 3.3 gives
    // 3.3e-5. A fixed step would lose digits at large t.
    double h = 1e-5 * std::max(1.0, std::fabs(t));
    // Where the function is smooth, a step eight times smaller hardly changes the quotient. A
    // visible change means that the estimate depends on the step and says little about the slope.
    Sample coarse = quotient(h), fine = quotient(h / 8);
    if (!coarse.ok || !fine.ok) return {false, 0};
    // The allowed gap is 1e-5 near a slope of 0 and grows with the slope: at 99 it is 1e-3.
    if (std::fabs(coarse.value - fine.value) > 1e-5 * (1 + std::fabs(fine.value))) return {false, 0};
    if (std::fabs(fine.value) > 1e6) return {false, 0};
    return fine;
}

// Counts (formula, point) pairs checked; fails the test on a disagreement.
int CheckDerivative(const std::string& text, const std::vector<double>& points)
{
    Built built = Build(text);
    // A formula that does not build counts as nothing checked and is no failure here. The callers
    // notice through their minimum counts.
    if (!built.ok()) return 0;
    Tree derivative;
    try {
        derivative.reset(built.interpreter->Derivative("t"));
    } catch (const ParseErrorMsg& error) {
        ADD_FAILURE() << "no derivative of " << text << ": code " << error.code;
        return 0;
    }
    std::string printed = Print(derivative.get());
    // The text is what gets checked, so printing and parsing are tested along with the derivative
    // rules. The re-parsed tree has an interpreter of its own, and t is set there separately.
    Built reparsed = Build(printed);
    if (!reparsed.ok()) {
        ADD_FAILURE() << "derivative text of " << text << " does not parse: " << printed << " code "
                      << reparsed.error.code;
        return 0;
    }
    int checked = 0;
    for (double t : points) {
        Sample numeric = CentralDifference(*built.interpreter, t);
        if (!numeric.ok) continue;
        Sample symbolic = At(*reparsed.interpreter, t);
        // The reverse of the skip above: where the formula has a dependable slope, its derivative
        // must evaluate too.
        if (!symbolic.ok) {
            ADD_FAILURE() << text << " at t=" << t << ": derivative fails where the difference quotient is "
                          << numeric.value << "\n  derivative: " << printed;
            continue;
        }
        // The tolerance is absolute up to a slope of 1 and relative beyond it: 0.01 for a slope of
        // 0.2, 0.5 for a slope of 50.
        EXPECT_NEAR(symbolic.value, numeric.value, kDerivativeTolerance * std::max(1.0, std::fabs(numeric.value)))
            << text << " at t=" << t << "\n  derivative: " << printed;
        // EXPECT_NEAR does not leave the loop, so this counts the points compared, including those
        // that disagreed.
        ++checked;
    }
    return checked;
}

TEST(ExprDerivative, EveryDifferentiableRowAgreesWithADifferenceQuotient)
{
    // Arguments are scaled or shifted to fit the sample points. The largest point, 3.3, gives asin
    // and acos 0.825, below 1, and the smallest, 0.3, gives asec and acsc 3.3, above 1.
    const char* formulas[] = {
        "ln(t)",      "log(t)",      "exp(t)",      "sqrt(t)",     "neg(t)",     "sin(t)",
        "cos(t)",     "tan(t)",      "sec(t)",      "csc(t)",      "cot(t)",     "asin(t/4)",
        "acos(t/4)",  "atan(t)",     "asec(t+3)",   "acsc(t+3)",   "acot(t)",    "sinh(t)",
        "cosh(t)",    "tanh(t)",     "sech(t)",     "csch(t)",     "coth(t)",    "t+sin(t)",
        "t-cos(t)",   "t*sin(t)",    "sin(t)/t",    "t^3",         "t^t",        "2^t",
        "t^0.5",      "(sin(t)+2)^cos(t)", "t>1 ? t^2 : sin(t)", "-t^2",   "sqrt(t*t+1)", "ln(t^2+1)",
    };
    // The points are positive, as ln(t), sqrt(t) and t^0.5 need, and none is at t = 1, where the
    // conditional formula changes branch.
    const std::vector<double> points = {0.3, 0.7, 1.3, 1.9, 2.6, 3.3};
    int checked = 0;
    for (const char* formula : formulas) {
        int n = CheckDerivative(formula, points);
        EXPECT_GT(n, 0) << "nothing checked for " << formula;
        checked += n;
    }
    // 36 formulas at 6 points make 216 pairs at most, so the bound leaves room for points that the
    // difference quotient rejects.
    EXPECT_GT(checked, 150);
}

// Random differentiable formulas in t. Every part has t in it, so nothing folds into a
// constant of more than three significant digits, and constants are positive, so the
// printed derivative reads back as it was built.
class FormulaGenerator {
public:
    explicit FormulaGenerator(unsigned seed) : random_(seed) {}

    std::string Formula(int depth)
    {
        // At depth 0 or below Pick(1) can only return 0, which yields "t" and ends the recursion.
        // Otherwise functions take two of the ten choices and powers three, since 7, 8 and 9 fall
        // to the default.
        int choice = Pick(depth <= 0 ? 1 : 10);
        switch (choice) {
        case 0: return "t";
        case 1: case 2: return Function(depth - 1);
        case 3: return "(" + Formula(depth - 1) + " + " + Operand(depth - 1) + ")";
        case 4: return "(" + Operand(depth - 1) + " - " + Formula(depth - 1) + ")";
        case 5: return "(" + Formula(depth - 1) + " * " + Operand(depth - 1) + ")";
        // The denominator is a square plus a positive number, at least 0.125, so it never reaches
        // zero.
        case 6: return "(" + Operand(depth - 1) + " / ((" + Formula(depth - 1) + ")^2 + " + Number() + "))";
        case 7: return "(" + Formula(depth - 1) + " / " + Number() + ")";
        default: {
            // A negative base takes a truncated exponent, which the derivative does not
            // know about: integer exponents on any base, others on a positive one.
            if (Pick(2)) return "(" + Formula(depth - 1) + ")^" + (Pick(2) ? "2" : "3");
            static const char* exponents[] = {"0.5", "1.5", "2.25", "(t*0.5)", "(sin(t))"};
            // The base is a square plus 0.5 and thus positive for any inner formula. Pick(5) must
            // match the number of exponents listed.
            return "((" + Formula(depth - 1) + ")^2+0.5)^" + exponents[Pick(5)];
        }
        }
    }

private:
    // Both bounds of the distribution are inclusive, hence n - 1. n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::string Number()
    {
        // Each number is exact in three significant digits, so printing does not round it. Pick(8)
        // must match the length of this list.
        static const char* numbers[] = {"2", "3", "0.5", "1.5", "2.25", "0.125", "10", "4.5"};
        return numbers[Pick(8)];
    }

    // This may return a bare number, so Formula pairs it with a part that contains t.
    std::string Operand(int depth) { return Pick(2) ? Number() : Formula(depth); }

    std::string Function(int depth)
    {
        // names with arguments kept inside their domains
        static const char* shapes[] = {"sin(%)", "cos(%)", "exp(%/4)", "ln(%*%+1)", "sqrt(%*%+2)", "atan(%)",
                                       "tanh(%)", "sinh(%/3)", "cosh(%/3)", "neg(%)", "asin(sin(%)/2)",
                                       "acot(%*%+1)", "log(%*%+1)", "sech(%)"};
        std::string shape = shapes[Pick(sizeof shapes / sizeof shapes[0])];
        // The argument is generated once, outside the loop, so that both "%" of a shape get the
        // same text. With the argument t, "ln(%*%+1)" becomes "ln((t)*(t)+1)", a square plus 1;
        // two separate arguments could make the product negative and leave the domain.
        std::string argument = Formula(depth);
        std::string out;
        for (char c : shape) out += c == '%' ? "(" + argument + ")" : std::string(1, c);
        return out;
    }

    // Each draw advances this state, so successive calls of Formula give different texts from the
    // one seed.
    std::mt19937 random_;
};

TEST(ExprDerivative, GeneratedFormulasAgreeWithADifferenceQuotient)
{
    const unsigned seed = 20240611;
    FormulaGenerator generator(seed);
    const std::vector<double> points = {-1.7, -0.4, 0.35, 1.1, 2.3};
    int checked = 0;
    // 400 formulas at 5 points give 2000 pairs at most, so the check below asks for more than half
    // of them to be usable.
    for (int i = 0; i < 400; ++i) checked += CheckDerivative(generator.Formula(3), points);
    EXPECT_GT(checked, 1000) << "seed " << seed;
}

// ---- Round trip ------------------------------------------------------------------------

// Whether the printed text of a tree can come back unchanged: every constant prints
// exactly, and no negative constant sits beside "^" (the documented exceptions).
bool RoundTrips(Parser* node)
{
    if (auto* c = dynamic_cast<Constant*>(node)) {
        char buffer[32];
        // The same three significant digits as the printed form. 0.125 reads back as itself, while
        // 123456 reads back as 123000 and is refused.
        std::snprintf(buffer, sizeof buffer, "%1.3g", c->value);
        // strtod also reads "inf", so an infinity would pass the comparison; the finite test is
        // what refuses it.
        return std::strtod(buffer, nullptr) == c->value && std::isfinite(c->value);
    }
    if (auto* f = dynamic_cast<FunctionParser*>(node)) return RoundTrips(f->child);
    // A random function without a child had a constant argument that was folded. That argument is
    // missing from the text, so the tree cannot come back.
    if (auto* r = dynamic_cast<RandomFunction*>(node)) return r->child && RoundTrips(r->child);
    if (auto* o = dynamic_cast<OperationParser*>(node)) {
        if (dynamic_cast<PowerOperator*>(o)) {
            for (Parser* side : {o->left, o->right}) {
                auto* c = dynamic_cast<Constant*>(side);
                // signbit also catches -0.0, which a comparison with 0 would miss although it
                // prints with a minus sign.
                if (c && std::signbit(c->value)) return false;
            }
        }
        return RoundTrips(o->left) && RoundTrips(o->right);
    }
    return true;
}

class TreeTextGenerator {
public:
    explicit TreeTextGenerator(unsigned seed) : random_(seed) {}

    // Every internal node has a variable below it, so only leaves are constants.
    std::string Text(int depth)
    {
        // Leaves also come up at greater depths, by one choice in six below, so the trees vary in
        // shape and are not all full.
        if (depth <= 0) return Leaf();
        int choice = Pick(6);
        if (choice == 0) return Leaf();
        if (choice == 1) {
            // Upper and lower case are mixed on purpose, as function names are read without regard
            // to case.
            static const char* names[] = {"ln", "LOG", "exp", "Abs", "sqrt", "neg", "sin", "COS", "tan",
                                          "sec", "csc", "cot", "asin", "acos", "atan", "asec", "acsc",
                                          "acot", "sinh", "cosh", "tanh", "sech", "csch", "coth", "ceil",
                                          "floor", "rand"};
            return std::string(names[Pick(sizeof names / sizeof names[0])]) + "(" + Variabled(depth - 1) + ")";
        }
        if (choice == 2) return std::string(Pick(2) ? "!" : "~") + "(" + Variabled(depth - 1) + ")";
        // Compound texts are returned without outer parentheses. Each place that embeds one puts
        // parentheses around it, so operator precedence cannot regroup the parts.
        if (choice == 3) return "(" + Variabled(depth - 1) + ") ? (" + Text(depth - 1) + ") : (" + Text(depth - 1) + ")";
        static const char* ops[] = {"+", "-", "*", "/", "%", "^", "<", ">", "==", "!=", "<=", ">=",
                                    "&&", "||", "&", "|", "!&"};
        std::string op = ops[Pick(sizeof ops / sizeof ops[0])];
        std::string a = Variabled(depth - 1), b = Text(depth - 1);
        // The operand with a variable may land on either side, so constants are tried on the left
        // as well as on the right.
        if (Pick(2)) std::swap(a, b);
        return "(" + a + ") " + op + " (" + b + ")";
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::string Leaf()
    {
        static const char* leaves[] = {"x", "y", "t", "ab", "x1", "2", "3", "0.5", "1.5", "2.25", "100", "0.125"};
        return leaves[Pick(sizeof leaves / sizeof leaves[0])];
    }

    std::string Variabled(int depth)
    {
        if (depth <= 0) return std::string("xyt").substr(Pick(3), 1);
        std::string text = Text(depth);
        // The search goes by letters, not by names. A compound text already has a variable part
        // inside, so what gets replaced here is a bare leaf: a number, or "ab", which has none of
        // the three letters.
        return text.find_first_of("xyt") == std::string::npos ? "t" : text;
    }

    std::mt19937 random_;
};

TEST(ExprTextForm, PrintThenParseGivesAnEqualTree)
{
    const unsigned seed = 777;
    TreeTextGenerator generator(seed);
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string text = generator.Text(4);
        Built original = Build(text);
        // Random texts may fail to build, for example when a constant part folds into an error.
        // Those and the trees that cannot come back are skipped, and the count at the end makes
        // sure that enough remain.
        if (!original.ok() || !RoundTrips(original.interpreter->root)) continue;
        if (Printed(*original.interpreter).find("RAND") != std::string::npos) continue;  // never equal
        // The comparison starts from the built tree and not from the generated text, which
        // construction may already have simplified.
        std::string printed = Printed(*original.interpreter);
        Built again = Build(printed);
        ASSERT_TRUE(again.ok()) << "seed " << seed << ": " << text << "\n  printed: " << printed << "\n  code "
                                << again.error.code;
        EXPECT_TRUE(original.interpreter->Equal(again.interpreter.get()))
            << "seed " << seed << ": " << text << "\n  printed: " << printed << "\n  again:   "
            << Printed(*again.interpreter);
        // Printing must also be stable: the second tree has to give the same text, not only an
        // equal structure.
        EXPECT_EQ(Printed(*again.interpreter), printed);
        ++compared;
    }
    // Guards against a test that passes because nearly all texts were skipped: more than 2000 of
    // the 3000 must be compared.
    EXPECT_GT(compared, 2000) << "seed " << seed;
}

}  // namespace test_objects_math_expr_textform
