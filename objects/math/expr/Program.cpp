/*
 * Turns an expression tree into a flat instruction list and runs it on an accumulator and a small
 * stack. The builder walks the tree once, folding leaves into the instructions as pointers and
 * placing jumps around branches that must not run; Compile copies the list into an array and
 * stamps it with the tree-change count. Run then takes a direct square, a single-instruction
 * switch or the full loop. Nodes without a translation are evaluated by the tree itself, so both
 * ways have to agree on values, on errors and on the order in which operands are evaluated.
 */
#include "objects/math/expr/Program.h"

#include <cstdlib>
#include <new>
#include <typeinfo>
#include <vector>

#include "objects/math/expr/Constant.h"
#include "objects/math/expr/FunctionInterpreter.h"
#include "objects/math/expr/FunctionParser.h"
#include "objects/math/expr/NodeMath.h"
#include "objects/math/expr/OperationParser.h"
#include "objects/math/expr/Variable.h"
#include "platform/win/crtrand.h"

namespace expr {

// Starts at 1, so it differs from the 0 that a form holds in changes_ until Compile has stamped
// it.
std::atomic<unsigned long long> treeChanges{1};
// Run reads through squareExponent_ without a null test, so a form that is not a single power
// needs a real value to point at.
const double Program::kNotSquare = 0.0;

namespace {

// Deepest value stack a compiled form may use; a tree needing more is evaluated by the
// tree.
constexpr int kProgramStack = 64;

// Fixed codes come first, then two computed blocks: operators from 20, five codes for each id, and
// functions from 20 + 5 * 24 = 140, three codes for each row. New fixed codes must stay below 20
// or they collide with the operator block.
enum ProgramOp : uint8_t {
    I_END,
    I_LOAD,                 // acc = *a
    I_PUSH_LOAD,            // the stack takes acc, then I_LOAD
    I_PUSH,                 // the stack takes acc
    I_CALL,                 // acc = the node's value, by the tree
    I_CHECK_DIVISOR,        // acc == 0: division by zero
    I_CHECK_DIVISOR_AT,     // *a == 0: division by zero
    I_JUMP,
    I_AND,                  // acc == 0: acc = 0 and jump
    I_OR,                   // acc != 0: acc = 1 and jump
    I_TRUTH,                // acc = acc != 0
    I_IF,                   // acc rounds to 0: jump
    I_RAND,                 // RAND of acc
    I_RAND_AT,              // RAND of *a
    I_PUSH_RAND_AT,
    I_SCALED_POWER,         // acc = *a * (*b ^ *c)
    I_PUSH_SCALED_POWER,
    kOperatorOps = 20,      // + 5 * operator id + OperandForm
    kFunctionOps = kOperatorOps + 5 * (OP_IF + 1),  // + 3 * function row + ArgumentForm
};

// Where an operator's operands are: the one evaluated first on the stack and the other in
// acc, or leaves read through a and b (after the stack has taken acc, for the last form).
enum OperandForm { FORM_STACK, FORM_ACC_AT, FORM_AT_ACC, FORM_AT_AT, FORM_PUSH_AT_AT };
// The order matters: PushingOp turns ARGUMENT_AT into ARGUMENT_PUSH_AT by adding 1, and relies on
// the same step from FORM_AT_AT to FORM_PUSH_AT_AT.
enum ArgumentForm { ARGUMENT_ACC, ARGUMENT_AT, ARGUMENT_PUSH_AT };

// With 30 rows the bound is 140 + 3 * 30 = 230. A longer operator or function table moves it up,
// and past 255 the casts below would wrap to codes of other operations.
static_assert(kFunctionOps + 3 * FN_NOT_IN_TABLE < 256, "operation codes fit in a byte");

// For example OP_PLUS (3) with both operands read in place (form 3) is 20 + 15 + 3 = 38.
constexpr uint8_t OperatorOp(int id, OperandForm form) { return static_cast<uint8_t>(kOperatorOps + 5 * id + form); }
// For example FN_SIN (8) with its argument read in place (form 1) is 140 + 24 + 1 = 165.
constexpr uint8_t FunctionOp(int row, ArgumentForm form) { return static_cast<uint8_t>(kFunctionOps + 3 * row + form); }

// The operation that first lets the stack take acc and then does op; I_END for an op
// that reads acc.
uint8_t PushingOp(uint8_t op)
{
    switch (op) {
    case I_LOAD:
        return I_PUSH_LOAD;
    case I_RAND_AT:
        return I_PUSH_RAND_AT;
    case I_SCALED_POWER:
        return I_PUSH_SCALED_POWER;
    default:
        break;
    }
    // Function codes also lie above kOperatorOps, so this block has to be tested before the
    // operator block.
    if (op >= kFunctionOps) {
        const int form = (op - kFunctionOps) % 3;
        return form == ARGUMENT_AT ? static_cast<uint8_t>(op + 1) : static_cast<uint8_t>(I_END);
    }
    if (op >= kOperatorOps) {
        const int form = (op - kOperatorOps) % 5;
        return form == FORM_AT_AT ? static_cast<uint8_t>(op + 1) : static_cast<uint8_t>(I_END);
    }
    // I_CALL and I_CHECK_DIVISOR_AT end up here as well: they have no pushing twin, so Add puts a
    // separate I_PUSH in front of them.
    return I_END;
}

// Pairs each operator id with the node class that ProgramOperatorId recognizes. AND, OR and IF are
// absent because they need jumps, which Emit lays out itself; an operator class in neither place
// is evaluated by the tree.
#define EXPR_OPERATOR_CLASSES(X)                                                                   \
    X(OP_PLUS, PlusOperator) X(OP_MINUS, MinusOperator) X(OP_MULTIPLY, MultiplyOperator)           \
    X(OP_DIVIDE, DivideOperator) X(OP_MODULUS, ModulusOperator) X(OP_POWER, PowerOperator)         \
    X(OP_LESS, IsLessThanOperator) X(OP_GREATER, IsGreaterThanOperator)                            \
    X(OP_EQUAL, IsEqualToOperator) X(OP_NOT_EQUAL, IsNotEqualToOperator)                           \
    X(OP_LESS_EQUAL, IsLessThanOrEqualToOperator) X(OP_GREATER_EQUAL, IsGreaterThanOrEqualToOperator) \
    X(OP_BIT_AND, BitwiseAndOperator) X(OP_BIT_OR, BitwiseInclusiveOrOperator)                     \
    X(OP_BIT_XOR, BitwiseExclusiveOrOperator)

// The same pairing for functions. RAND is absent because it draws a random number instead of
// computing from its argument alone, and Emit gives it its own instructions.
#define EXPR_FUNCTION_CLASSES(X)                                                                   \
    X(FN_LN, LnFunction) X(FN_LOG, LogFunction) X(FN_EXP, ExpFunction) X(FN_ABS, AbsFunction)      \
    X(FN_SQRT, SqrtFunction) X(FN_NEG, NegFunction) X(FN_SIN, SinFunction) X(FN_COS, CosFunction)  \
    X(FN_TAN, TanFunction) X(FN_SEC, SecFunction) X(FN_CSC, CscFunction) X(FN_COT, CotFunction)    \
    X(FN_ASIN, ArcSinFunction) X(FN_ACOS, ArcCosFunction) X(FN_ATAN, ArcTanFunction)               \
    X(FN_ASEC, ArcSecFunction) X(FN_ACSC, ArcCscFunction) X(FN_ACOT, ArcCotFunction)               \
    X(FN_SINH, HSinFunction) X(FN_COSH, HCosFunction) X(FN_TANH, HTanFunction)                     \
    X(FN_SECH, HSecFunction) X(FN_CSCH, HCscFunction) X(FN_COTH, HCotFunction)                     \
    X(FN_NOT, NotFunction) X(FN_COMPLEMENT, BitwiseCompliment) X(FN_CEIL, CeilingFunction)         \
    X(FN_FLOOR, FloorFunction)

// The operator id of an engine operator class with a value rule of its own; OP_NONE else.
int ProgramOperatorId(const std::type_info& type)
{
// typeid matches the exact class, so a class derived from one of these is not taken for it and
// goes to the tree, where its own Evaluate counts.
#define EXPR_MATCH(Id, Class) \
    if (type == typeid(Class)) return Id;
    EXPR_OPERATOR_CLASSES(EXPR_MATCH)
#undef EXPR_MATCH
    return OP_NONE;
}

int ProgramFunctionRow(const std::type_info& type)
{
#define EXPR_MATCH(Id, Class) \
    if (type == typeid(Class)) return Id;
    EXPR_FUNCTION_CLASSES(EXPR_MATCH)
#undef EXPR_MATCH
    return FN_NONE;
}

// Tells which operand is evaluated first. The order is visible from outside: it decides which of
// two errors is reported and which of two RAND calls gets the earlier number.
OperandOrder ProgramOrderOf(int id)
{
#define EXPR_ORDER(Id, Order) \
    if (id == Id) return Order;
    EXPR_FOR_EACH_OPERATOR(EXPR_ORDER)
#undef EXPR_ORDER
    return LEFT_FIRST;
}

// The product and the power as the tree's nodes give them.
inline double ScaledPower(const Instruction& step)
{
    // For 3 * x^4 with x = 2 the power is 16 and the product 48.
    double power = 0, product = 0;
    OperatorValue<OP_POWER>(*step.b, *step.c, power);
    OperatorValue<OP_MULTIPLY>(*step.a, power, product);
    return product;
}

}  // namespace

// Translates a tree; too deep a stack gives up (the whole tree is then left to the tree).
class ProgramBuilder {
public:
    explicit ProgramBuilder(FunctionInterpreter& interpreter) : interpreter_(interpreter) {}

    // A tree that is too deep is still walked to its end; the false result then tells Compile to
    // discard the code. A builder serves one tree, since code and the flags are not reset.
    bool Build(Parser* root)
    {
        Emit(root);
        Add(I_END);
        return !tooDeep_;
    }

    std::vector<Instruction> code;
    bool usesTree = false;

private:
    // Appends an instruction and returns its index, which callers keep to fill in a jump target or
    // a node later. A waiting push is settled first, so the index is that of op itself and not of
    // an inserted I_PUSH.
    size_t Add(uint8_t op, const double* a = nullptr, const double* b = nullptr, const double* c = nullptr)
    {
        if (pendingPush_) {
            // Cleared before the nested Add(I_PUSH), which would otherwise find the push still
            // waiting and recurse without end.
            pendingPush_ = false;
            const uint8_t pushing = PushingOp(op);
            if (pushing != I_END)
                op = pushing;
            else
                Add(I_PUSH);
        }
        Instruction instruction{};
        instruction.op = op;
        instruction.a = a;
        instruction.b = b;
        instruction.c = c;
        code.push_back(instruction);
        return code.size() - 1;
    }

    // Points an earlier jump at the instruction that will be added next. That one exists even
    // after the last node, because Build closes the list with I_END.
    void Land(size_t jump) { code[jump].target = static_cast<int32_t>(code.size()); }

    // The stack takes acc before the next instruction, or as its first step.
    void Push()
    {
        // The push is put off so that Add can merge it with the next instruction. Each Push must
        // be followed by an Emit, which consumes it, before any jump lands; otherwise one path
        // would skip the push.
        pendingPush_ = true;
        // depth_ follows the number of values waiting on the stack at run time. The 65th marks the
        // tree as too deep, which is why the loop can push without a bounds test.
        if (++depth_ > kProgramStack) tooDeep_ = true;
    }

    void Call(Parser* node)
    {
        // node shares its storage with c, so it is set after Add has written a null c.
        code[Add(I_CALL)].node = node;
        usesTree = true;
    }

    // Where a leaf's value is read from; null for any other node.
    const double* Leaf(Parser* node)
    {
        if (auto* constant = dynamic_cast<Constant*>(node)) return &constant->value;
        if (auto* variable = dynamic_cast<Variable*>(node)) {
            // A variable of another interpreter, or with an index outside the table, is no leaf
            // here: it is left to the tree instead of being read through a pointer into the wrong
            // or missing slot.
            if (variable->interpreter == &interpreter_ && variable->index >= 0 &&
                variable->index < interpreter_.count)
                return &interpreter_.variables[variable->index].value;
        }
        return nullptr;
    }

    // Whatever the node, the emitted code leaves its value in acc and the stack as high as it was.
    // The other emitters build on this. A node whose needed operands are null falls through the
    // tests to Call.
    void Emit(Parser* node)
    {
        if (const double* at = Leaf(node)) {
            Add(I_LOAD, at);
            return;
        }
        const std::type_info& type = typeid(*node);
        if (int id = ProgramOperatorId(type)) {
            auto* op = static_cast<OperationParser*>(node);
            if (op->left && op->right) {
                EmitOperator(id, op->left, op->right);
                return;
            }
        } else if (int row = ProgramFunctionRow(type)) {
            Parser* child = static_cast<FunctionParser*>(node)->child;
            if (child) {
                if (const double* at = Leaf(child)) {
                    Add(FunctionOp(row, ARGUMENT_AT), at);
                } else {
                    Emit(child);
                    Add(FunctionOp(row, ARGUMENT_ACC));
                }
                return;
            }
        } else if (type == typeid(AndOperator) || type == typeid(OrOperator)) {
            auto* op = static_cast<OperationParser*>(node);
            if (op->left && op->right) {
                Emit(op->left);
                // For "x and y" the list is 0 load x, 1 I_AND, 2 load y, 3 I_TRUTH, and the jump
                // goes to 4. It passes over I_TRUTH because I_AND and I_OR have already set acc to
                // 0 or 1 when they jump.
                size_t jump = Add(type == typeid(AndOperator) ? I_AND : I_OR);
                Emit(op->right);
                Add(I_TRUTH);
                Land(jump);
                return;
            }
        } else if (type == typeid(IfOperator)) {
            auto* op = static_cast<OperationParser*>(node);
            Parser* right = op->right;
            if (op->left && right && typeid(*right) == typeid(ThenElseOperator)) {
                auto* branches = static_cast<ThenElseOperator*>(right);
                if (branches->left && branches->right) {
                    Emit(op->left);
                    // For x ? p : q with plain leaves the list is 0 load x, 1 I_IF to 4, 2 load p,
                    // 3 I_JUMP to 5, 4 load q. Exactly one branch runs, so an error or a RAND in
                    // the other has no effect.
                    size_t toElse = Add(I_IF);
                    Emit(branches->left);
                    size_t toEnd = Add(I_JUMP);
                    Land(toElse);
                    Emit(branches->right);
                    Land(toEnd);
                    return;
                }
            }
        } else if (type == typeid(RandomFunction)) {
            auto* random = static_cast<RandomFunction*>(node);
            if (!random->child) {
                // Without an argument RAND reads the node's own value field, again through a
                // pointer, so a later change of the field is seen.
                Add(I_RAND_AT, &random->value);
            } else if (const double* at = Leaf(random->child)) {
                Add(I_RAND_AT, at);
            } else {
                Emit(random->child);
                Add(I_RAND);
            }
            return;
        }
        // Hands the whole subtree to the tree, its leaves and translatable children included.
        Call(node);
    }

    void EmitOperator(int id, Parser* left, Parser* right)
    {
        const OperandOrder order = ProgramOrderOf(id);
        const double* l = Leaf(left);
        const double* r = Leaf(right);
        // c * x^n, the term of a polynomial, in one step.
        if (id == OP_MULTIPLY && l && typeid(*right) == typeid(PowerOperator)) {
            // Needs the factor on the left and both operands of the power to be leaves; x^2 * 3
            // takes the ordinary path below.
            auto* power = static_cast<OperationParser*>(right);
            const double* base = power->left ? Leaf(power->left) : nullptr;
            const double* exponent = power->right ? Leaf(power->right) : nullptr;
            if (base && exponent) {
                Add(I_SCALED_POWER, l, base, exponent);
                return;
            }
        }
        if (l && r) {
            Add(OperatorOp(id, FORM_AT_AT), l, r);
        } else if (l) {
            Emit(right);
            Add(OperatorOp(id, FORM_AT_ACC), l);
        } else if (r) {
            // A divisor read in place is tested before the dividend runs. In LN(x) / y with y = 0
            // the division by zero is reported even if LN(x) would fail too.
            if (order == DIVISOR_FIRST) Add(I_CHECK_DIVISOR_AT, r);
            Emit(left);
            Add(OperatorOp(id, FORM_ACC_AT), nullptr, r);
        } else {
            // For (a+b)/(c+d) the divisor comes first: add c and d, check for zero, push and add a
            // and b in one step, then divide with the divisor taken from the stack.
            Emit(order == LEFT_FIRST ? left : right);
            if (order == DIVISOR_FIRST) Add(I_CHECK_DIVISOR);
            Push();
            Emit(order == LEFT_FIRST ? right : left);
            // The operator added next pops the value that Push counted.
            --depth_;
            Add(OperatorOp(id, FORM_STACK));
        }
    }

    FunctionInterpreter& interpreter_;
    int depth_ = 0;
    bool tooDeep_ = false;
    bool pendingPush_ = false;
};

Program::~Program() { delete[] code_; }

// The form keeps pointers into the tree and into the interpreter's variables and owns neither, so
// both must outlive its use; IsCurrentFor is the test to make before running it.
Program* Program::Compile(FunctionInterpreter& interpreter)
{
    Parser* root = interpreter.root;
    auto* program = new (std::nothrow) Program;
    if (!program) return nullptr;
    try {
        ProgramBuilder builder(interpreter);
        std::vector<Instruction> code;
        if (builder.Build(root)) {
            code.swap(builder.code);
            program->usesTree_ = builder.usesTree;
        } else {
            // The fallback is one call of the root and an end mark. It counts as using the tree,
            // so callers know that Run may throw.
            Instruction call{};
            call.op = I_CALL;
            call.node = root;
            Instruction end{};
            end.op = I_END;
            code = {call, end};
            program->usesTree_ = true;
        }
        program->code_ = new Instruction[code.size()];
        for (size_t i = 0; i < code.size(); ++i) program->code_[i] = code[i];
    } catch (const std::bad_alloc&) {
        // code_ is still null if its own allocation failed, and deleting a null array does
        // nothing.
        delete program;
        return nullptr;
    }
    // The first test guards the second: when the first instruction is not I_END, the closing I_END
    // guarantees that index 1 exists. The power line then stores the address of the exponent, not
    // its value, so x^n with a variable n takes the square path on each run where n is 2.
    program->single_ = program->code_[0].op != I_END && program->code_[1].op == I_END;
    if (program->single_ && program->code_[0].op == OperatorOp(OP_POWER, FORM_AT_AT))
        program->squareExponent_ = program->code_[0].b;
    program->one_ = program->code_[0];
    program->root_ = root;
    // From here on, any counted change to a tree makes this form stale, even one in another
    // interpreter's tree.
    program->changes_ = TreeChanges();
    return program;
}

#define FAIL_WITH(failure) return Outcome{0.0, failure}

// Runs from the first instruction to I_END. An error returns at once with value 0; nothing needs
// unwinding, because the stack is a plain local array.
Outcome Program::RunLoop() const
{
    const Instruction* const code = code_;
    double stack[kProgramStack];
    double* top = stack;
    double acc = 0;
    const Instruction* ip = code;
    while (ip->op != I_END) {
        switch (ip->op) {
        case I_PUSH_LOAD:
            *top++ = acc;
            // Falls through so that the push and the load cost one dispatch.
            [[fallthrough]];
        case I_LOAD:
            acc = *ip->a;
            break;
        case I_PUSH:
            *top++ = acc;
            break;
        case I_CALL:
            // May throw a tree error, which leaves Run as an exception and not as an Outcome code.
            acc = ip->node->Evaluate();
            break;
        case I_CHECK_DIVISOR:
            if (acc == 0) FAIL_WITH(PE_DIVIDE_BY_ZERO);
            break;
        case I_CHECK_DIVISOR_AT:
            if (*ip->a == 0) FAIL_WITH(PE_DIVIDE_BY_ZERO);
            break;
        case I_JUMP:
            // target is already the next instruction, so continue bypasses the increment at the
            // end of the loop.
            ip = code + ip->target;
            continue;
        case I_AND:
            if (acc == 0) {
                // acc may be -0.0, which also compares equal to 0; the result is made a plain 0.
                acc = 0.0;
                ip = code + ip->target;
                continue;
            }
            break;
        case I_OR:
            if (acc != 0) {
                acc = 1.0;
                ip = code + ip->target;
                continue;
            }
            break;
        case I_TRUTH:
            acc = acc != 0 ? 1.0 : 0.0;
            break;
        case I_IF:
            // The condition is rounded, unlike the operands of AND and OR: 0.2 rounds to 0 and
            // selects the else branch, yet counts as true for AND.
            if (RoundToInt64(acc) == 0) {
                ip = code + ip->target;
                continue;
            }
            break;
        case I_RAND:
            // Each execution draws one number, so the draws follow the order of the instructions.
            acc = RandomValue(CrtRand(), acc);
            break;
        case I_PUSH_RAND_AT:
            *top++ = acc;
            [[fallthrough]];
        case I_RAND_AT:
            acc = RandomValue(CrtRand(), *ip->a);
            break;
        case I_PUSH_SCALED_POWER:
            *top++ = acc;
            [[fallthrough]];
        case I_SCALED_POWER:
            acc = ScaledPower(*ip);
            break;

// In the stack form, first is whichever operand was evaluated first: the left one for LEFT_FIRST,
// otherwise the right one. With a divisor 2 on the stack and a dividend 8 in acc, the call gets
// (8, 2) and not (2, 8).
#define EXPR_OPERATOR_CASES(Id, Order)                                                       \
    case OperatorOp(Id, FORM_STACK): {                                                       \
        const double first = *--top;                                                         \
        const int failed = Order == LEFT_FIRST ? OperatorValue<Id>(first, acc, acc)          \
                                               : OperatorValue<Id>(acc, first, acc);         \
        if (failed != kNoError) FAIL_WITH(failed);                                                  \
        break;                                                                               \
    }                                                                                        \
    case OperatorOp(Id, FORM_ACC_AT): {                                                      \
        const int failed = OperatorValue<Id>(acc, *ip->b, acc);                                \
        if (failed != kNoError) FAIL_WITH(failed);                                                   \
        break;                                                                               \
    }                                                                                        \
    case OperatorOp(Id, FORM_AT_ACC): {                                                      \
        const int failed = OperatorValue<Id>(*ip->a, acc, acc);                                \
        if (failed != kNoError) FAIL_WITH(failed);                                                   \
        break;                                                                               \
    }                                                                                        \
    case OperatorOp(Id, FORM_PUSH_AT_AT):                                                    \
        *top++ = acc;                                                                        \
        [[fallthrough]];                                                                     \
    case OperatorOp(Id, FORM_AT_AT): {                                                       \
        const int failed = OperatorValue<Id>(*ip->a, *ip->b, acc);                             \
        if (failed != kNoError) FAIL_WITH(failed);                                                   \
        break;                                                                               \
    }
            EXPR_FOR_EACH_OPERATOR(EXPR_OPERATOR_CASES)
#undef EXPR_OPERATOR_CASES

#define EXPR_FUNCTION_CASES(Row)                                                             \
    case FunctionOp(Row, ARGUMENT_ACC): {                                                    \
        const int failed = FunctionValue<Row>(acc, acc);                                       \
        if (failed != kNoError) FAIL_WITH(failed);                                                   \
        break;                                                                               \
    }                                                                                        \
    case FunctionOp(Row, ARGUMENT_PUSH_AT):                                                  \
        *top++ = acc;                                                                        \
        [[fallthrough]];                                                                     \
    case FunctionOp(Row, ARGUMENT_AT): {                                                     \
        const int failed = FunctionValue<Row>(*ip->a, acc);                                    \
        if (failed != kNoError) FAIL_WITH(failed);                                                   \
        break;                                                                               \
    }
            EXPR_FOR_EACH_FUNCTION(EXPR_FUNCTION_CASES)
#undef EXPR_FUNCTION_CASES

        default:
            // Only the builder writes operation codes, all of them handled above.
            __builtin_unreachable();
        }
        // Reached by steps that end in break; a taken jump has already set ip.
        ++ip;
    }
    return Outcome{acc, kNoError};
}

#undef FAIL_WITH
#undef EXPR_OPERATOR_CLASSES
#undef EXPR_FUNCTION_CLASSES

// Works on the copy in one_, so it must be called for single forms alone. A single instruction
// finds nothing in acc or on the stack, which is why the cases cover just forms whose operands are
// read in place.
Outcome Program::RunOne() const
{
    const Instruction& only = one_;
    double result = 0;
    int failed = kNoError;
    // Other powers than the square Run takes, by a direct branch rather than the table.
    if (only.op == OperatorOp(OP_POWER, FORM_AT_AT)) return Outcome{PowerValue(*only.a, *only.b), kNoError};
    switch (only.op) {
    case I_LOAD:
        return Outcome{*only.a, kNoError};
    case I_SCALED_POWER:
        return Outcome{ScaledPower(only), kNoError};
#define EXPR_OPERATOR_ONE(Id, Order)                             \
    case OperatorOp(Id, FORM_AT_AT):                             \
        failed = OperatorValue<Id>(*only.a, *only.b, result);    \
        break;
        EXPR_FOR_EACH_OPERATOR(EXPR_OPERATOR_ONE)
#undef EXPR_OPERATOR_ONE
#define EXPR_FUNCTION_ONE(Row)                          \
    case FunctionOp(Row, ARGUMENT_AT):                  \
        failed = FunctionValue<Row>(*only.a, result);   \
        break;
        EXPR_FOR_EACH_FUNCTION(EXPR_FUNCTION_ONE)
#undef EXPR_FUNCTION_ONE
    default:
        // A single I_CALL or I_RAND_AT has no case here and goes through the loop.
        return RunLoop();
    }
    // When failed holds an error code, the value beside it has no meaning.
    return Outcome{result, failed};
}

}  // namespace expr
