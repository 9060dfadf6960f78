// Any text: building, evaluating, printing and differentiating end in a value or an
// engine error, never a crash or a hang.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "objects/math/expr/FunctionInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer's bytes carry no terminator, so they are copied into a string first. c_str() then
    // ends at the first zero byte, so the engine sees only the text before it.
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        std::unique_ptr<FunctionInterpreter> f(new FunctionInterpreter(text.c_str()));
        for (double v : {0.0, -1.5, 2.0, 1e300}) {
            for (int i = 0; i < f->GetVariableCount(); ++i) f->SetVariable(i, v);
            // An error at one value must not skip the larger ones, so each evaluation has its own
            // handler; the outer one ends the whole input.
            try {
                f->Evaluate();
            } catch (const ParseErrorMsg&) {
            }
        }
        std::unique_ptr<char[]> printed(f->ToString());
        if (f->GetVariableCount() > 0) {
            std::unique_ptr<Parser> d(f->DerivativeBy(0));
            std::unique_ptr<char[]> dt(d->ToString());
            std::unique_ptr<FunctionInterpreter> again(new FunctionInterpreter(dt.get()));
        }
        std::unique_ptr<FunctionInterpreter> reread(new FunctionInterpreter(printed.get()));
    } catch (const ParseErrorMsg&) {
    }
    return 0;
}
