// Text form of a tree, in the syntax the parser reads back.

#include <cstring>
#include <memory>

#include "objects/math/expr/Constant.h"
#include "objects/math/expr/FunctionInterpreter.h"
#include "objects/math/expr/FunctionParser.h"
#include "objects/math/expr/OperationParser.h"
#include "objects/math/expr/Variable.h"
#include "platform/win/crtnumber.h"

namespace {

struct TextDeleter {
    void operator()(char* text) const { delete[] text; }
};
using Text = std::unique_ptr<char, TextDeleter>;

// A new array holding the pieces one after the other.
char* Join(std::initializer_list<const char*> pieces)
{
    size_t length = 0;
    for (const char* piece : pieces) length += std::strlen(piece);
    char* text = NewText(length);
    char* out = text;
    for (const char* piece : pieces) {
        size_t n = std::strlen(piece);
        std::memcpy(out, piece, n);
        out += n;
    }
    return text;
}

// A child's text, in parentheses when the operator binds at least as tightly as it.
Text OperandText(int precedence, Parser* child)
{
    Text text(child->ToString());
    if (precedence < child->GetPrecedence()) return text;
    return Text(Join({"( ", text.get(), " )"}));
}

}  // namespace

char* Constant::ToString()
{
    char buffer[16];
    CrtSnprintf(buffer, sizeof buffer, "%1.3g", value);
    return CopyText(buffer);
}

char* Variable::ToString() { return CopyText(name ? name : "variable name???"); }

char* FunctionParser::ToString()
{
    Text argument(child->ToString());
    return Join({FunctionName(GetId()), "( ", argument.get(), " )"});
}

char* RandomFunction::ToString()
{
    Text argument(child ? child->ToString() : CopyText(""));
    return Join({FunctionName(FN_RAND), "( ", argument.get(), " )"});
}

char* OperationParser::ToString()
{
    int precedence = GetPrecedence();
    Text l = OperandText(precedence, left);
    Text r = OperandText(precedence, right);
    return Join({l.get(), " ", OperatorText(GetId()), " ", r.get()});
}

char* FunctionInterpreter::ToString()
{
    if (!root) RaiseError(PE_EMPTY, -1, -1);
    Text text(root->ToString());
    return Join({"= ", text.get()});
}
