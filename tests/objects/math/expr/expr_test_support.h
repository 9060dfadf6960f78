// Helpers shared by the expression engine tests: building interpreters without letting
// an error escape, and a fully parenthesised dump of a tree's shape.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "objects/math/expr/Constant.h"
#include "objects/math/expr/FunctionInterpreter.h"
#include "objects/math/expr/FunctionParser.h"
#include "objects/math/expr/OperationParser.h"
#include "objects/math/expr/Variable.h"

namespace exprtest {

struct TextDeleter {
    void operator()(char* text) const { delete[] text; }
};
using Text = std::unique_ptr<char, TextDeleter>;
using Tree = std::unique_ptr<Parser>;
using Interpreter = std::unique_ptr<FunctionInterpreter>;

struct Built {
    Interpreter interpreter;
    ParseErrorMsg error{-100, -100, -100};
    bool ok() const { return interpreter != nullptr; }
};

inline Built Build(const std::string& text)
{
    Built built;
    try {
        built.interpreter.reset(new FunctionInterpreter(text.c_str()));
    } catch (const ParseErrorMsg& error) {
        built.error = error;
    }
    return built;
}

// Structure of a subtree with every operator in parentheses: "((a-b)-c)", "SIN(x)".
inline std::string Shape(Parser* node)
{
    if (!node) return "<null>";
    if (auto* c = dynamic_cast<Constant*>(node)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6g", c->value);
        return buffer;
    }
    if (auto* v = dynamic_cast<Variable*>(node)) return v->name ? v->name : "<nameless>";
    if (auto* f = dynamic_cast<FunctionParser*>(node)) return std::string(FunctionName(f->GetId())) + "(" + Shape(f->child) + ")";
    if (auto* r = dynamic_cast<RandomFunction*>(node)) {
        if (r->child) return "RAND(" + Shape(r->child) + ")";
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "RAND[%.6g]", r->value);
        return buffer;
    }
    if (auto* o = dynamic_cast<OperationParser*>(node))
        return "(" + Shape(o->left) + OperatorText(o->GetId()) + Shape(o->right) + ")";
    return "<?>";
}

// Shape of the simplified tree of a formula, or "error <code>".
inline std::string ShapeOf(const std::string& text)
{
    Built built = Build(text);
    if (!built.ok()) return "error " + std::to_string(built.error.code);
    return Shape(built.interpreter->root);
}

// The interpreter's text without its leading "= ".
inline std::string Printed(FunctionInterpreter& interpreter)
{
    Text text(interpreter.ToString());
    std::string s = text.get();
    return s.rfind("= ", 0) == 0 ? s.substr(2) : s;
}

inline std::string PrintedOf(const std::string& text)
{
    Built built = Build(text);
    if (!built.ok()) return "error " + std::to_string(built.error.code);
    return Printed(*built.interpreter);
}

struct Outcome {
    bool ok;
    int code;
    double value;
};

// Builds and evaluates with the given variable values (names not in the formula are
// ignored, as the function graph does).
inline Outcome BuildAndRun(const std::string& text, const std::vector<std::pair<std::string, double>>& values = {})
{
    Built built = Build(text);
    if (!built.ok()) return {false, built.error.code, 0.0};
    for (const auto& v : values) built.interpreter->SetVariable(v.first.c_str(), v.second);
    try {
        return {true, -1, built.interpreter->Evaluate()};
    } catch (const ParseErrorMsg& error) {
        return {false, error.code, 0.0};
    }
}

}  // namespace exprtest
