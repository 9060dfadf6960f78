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

std::atomic<unsigned long long> treeChanges{1};

namespace {

// Deepest value stack a compiled form may use; a tree needing more is evaluated by the
// tree.
constexpr int kProgramStack = 64;

enum ProgramOp : uint8_t {
    I_END,
    I_LOAD,             // acc = *a
    I_PUSH,             // the stack takes acc
    I_CALL,             // acc = the node's value, by the tree
    I_CHECK_DIVISOR,    // acc == 0: division by zero
    I_CHECK_DIVISOR_AT, // *a == 0: division by zero
    I_JUMP,
    I_AND,              // acc == 0: acc = 0 and jump
    I_OR,               // acc != 0: acc = 1 and jump
    I_TRUTH,            // acc = acc != 0
    I_IF,               // acc rounds to 0: jump
    I_RAND,             // RAND of acc
    I_RAND_AT,          // RAND of *a
    kOperatorOps = 16,  // + 4 * operator id + OperandForm
    kFunctionOps = kOperatorOps + 4 * (OP_IF + 1),  // + 2 * function row + 1 when the argument is *a
};

// Where an operator's operands are: the one evaluated first on the stack and the other in
// acc, or leaves read through a and b.
enum OperandForm { FORM_STACK, FORM_ACC_AT, FORM_AT_ACC, FORM_AT_AT };

static_assert(kFunctionOps + 2 * FN_NOT_IN_TABLE < 256, "operation codes fit in a byte");

constexpr uint8_t OperatorOp(int id, OperandForm form) { return static_cast<uint8_t>(kOperatorOps + 4 * id + form); }
constexpr uint8_t FunctionOp(int row, bool atA) { return static_cast<uint8_t>(kFunctionOps + 2 * row + (atA ? 1 : 0)); }

#define EXPR_OPERATOR_CLASSES(X)                                                                   \
    X(OP_PLUS, PlusOperator) X(OP_MINUS, MinusOperator) X(OP_MULTIPLY, MultiplyOperator)           \
    X(OP_DIVIDE, DivideOperator) X(OP_MODULUS, ModulusOperator) X(OP_POWER, PowerOperator)         \
    X(OP_LESS, IsLessThanOperator) X(OP_GREATER, IsGreaterThanOperator)                            \
    X(OP_EQUAL, IsEqualToOperator) X(OP_NOT_EQUAL, IsNotEqualToOperator)                           \
    X(OP_LESS_EQUAL, IsLessThanOrEqualToOperator) X(OP_GREATER_EQUAL, IsGreaterThanOrEqualToOperator) \
    X(OP_BIT_AND, BitwiseAndOperator) X(OP_BIT_OR, BitwiseInclusiveOrOperator)                     \
    X(OP_BIT_XOR, BitwiseExclusiveOrOperator)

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

OperandOrder ProgramOrderOf(int id)
{
#define EXPR_ORDER(Id, Order) \
    if (id == Id) return Order;
    EXPR_FOR_EACH_OPERATOR(EXPR_ORDER)
#undef EXPR_ORDER
    return LEFT_FIRST;
}

}  // namespace

// Translates a tree; too deep a stack gives up (the whole tree is then left to the tree).
class ProgramBuilder {
public:
    explicit ProgramBuilder(FunctionInterpreter& interpreter) : interpreter_(interpreter) {}

    bool Build(Parser* root)
    {
        Emit(root);
        Add(I_END);
        return !tooDeep_;
    }

    std::vector<Instruction> code;
    bool usesTree = false;

private:
    size_t Add(uint8_t op, const double* a = nullptr, const double* b = nullptr)
    {
        Instruction instruction{};
        instruction.op = op;
        instruction.a = a;
        instruction.b = b;
        code.push_back(instruction);
        return code.size() - 1;
    }

    void Land(size_t jump) { code[jump].target = static_cast<int32_t>(code.size()); }

    void Push()
    {
        Add(I_PUSH);
        if (++depth_ > kProgramStack) tooDeep_ = true;
    }

    void Call(Parser* node)
    {
        code[Add(I_CALL)].node = node;
        usesTree = true;
    }

    // Where a leaf's value is read from; null for any other node.
    const double* Leaf(Parser* node)
    {
        if (auto* constant = dynamic_cast<Constant*>(node)) return &constant->value;
        if (auto* variable = dynamic_cast<Variable*>(node)) {
            if (variable->interpreter == &interpreter_ && variable->index >= 0 &&
                variable->index < interpreter_.count)
                return &interpreter_.variables[variable->index].value;
        }
        return nullptr;
    }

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
                    Add(FunctionOp(row, true), at);
                } else {
                    Emit(child);
                    Add(FunctionOp(row, false));
                }
                return;
            }
        } else if (type == typeid(AndOperator) || type == typeid(OrOperator)) {
            auto* op = static_cast<OperationParser*>(node);
            if (op->left && op->right) {
                Emit(op->left);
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
                Add(I_RAND_AT, &random->value);
            } else if (const double* at = Leaf(random->child)) {
                Add(I_RAND_AT, at);
            } else {
                Emit(random->child);
                Add(I_RAND);
            }
            return;
        }
        Call(node);
    }

    void EmitOperator(int id, Parser* left, Parser* right)
    {
        const OperandOrder order = ProgramOrderOf(id);
        const double* l = Leaf(left);
        const double* r = Leaf(right);
        if (l && r) {
            Add(OperatorOp(id, FORM_AT_AT), l, r);
        } else if (l) {
            Emit(right);
            Add(OperatorOp(id, FORM_AT_ACC), l);
        } else if (r) {
            if (order == DIVISOR_FIRST) Add(I_CHECK_DIVISOR_AT, r);
            Emit(left);
            Add(OperatorOp(id, FORM_ACC_AT), nullptr, r);
        } else {
            Emit(order == LEFT_FIRST ? left : right);
            if (order == DIVISOR_FIRST) Add(I_CHECK_DIVISOR);
            Push();
            Emit(order == LEFT_FIRST ? right : left);
            --depth_;
            Add(OperatorOp(id, FORM_STACK));
        }
    }

    FunctionInterpreter& interpreter_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

Program::~Program() { delete[] code_; }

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
        delete program;
        return nullptr;
    }
    if (program->code_[0].op != I_END && program->code_[1].op == I_END)
        program->runner_ = SingleRunner(program->code_[0].op);
    program->root_ = root;
    program->changes_ = TreeChanges();
    return program;
}

#define FAIL_WITH(failure) return Outcome{0.0, failure}

Outcome Program::RunLoop(const Program& program)
{
    const Instruction* const code = program.code_;
    double stack[kProgramStack];
    double* top = stack;
    double acc = 0;
    const Instruction* ip = code;
    while (ip->op != I_END) {
        switch (ip->op) {
        case I_LOAD:
            acc = *ip->a;
            break;
        case I_PUSH:
            *top++ = acc;
            break;
        case I_CALL:
            acc = ip->node->Evaluate();
            break;
        case I_CHECK_DIVISOR:
            if (acc == 0) FAIL_WITH(PE_DIVIDE_BY_ZERO);
            break;
        case I_CHECK_DIVISOR_AT:
            if (*ip->a == 0) FAIL_WITH(PE_DIVIDE_BY_ZERO);
            break;
        case I_JUMP:
            ip = code + ip->target;
            continue;
        case I_AND:
            if (acc == 0) {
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
            if (RoundToInt64(acc) == 0) {
                ip = code + ip->target;
                continue;
            }
            break;
        case I_RAND:
            acc = RandomValue(CrtRand(), acc);
            break;
        case I_RAND_AT:
            acc = RandomValue(CrtRand(), *ip->a);
            break;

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
    case OperatorOp(Id, FORM_AT_AT): {                                                       \
        const int failed = OperatorValue<Id>(*ip->a, *ip->b, acc);                             \
        if (failed != kNoError) FAIL_WITH(failed);                                                   \
        break;                                                                               \
    }
            EXPR_FOR_EACH_OPERATOR(EXPR_OPERATOR_CASES)
#undef EXPR_OPERATOR_CASES

#define EXPR_FUNCTION_CASES(Row)                                                             \
    case FunctionOp(Row, false): {                                                           \
        const int failed = FunctionValue<Row>(acc, acc);                                       \
        if (failed != kNoError) FAIL_WITH(failed);                                                   \
        break;                                                                               \
    }                                                                                        \
    case FunctionOp(Row, true): {                                                            \
        const int failed = FunctionValue<Row>(*ip->a, acc);                                    \
        if (failed != kNoError) FAIL_WITH(failed);                                                   \
        break;                                                                               \
    }
            EXPR_FOR_EACH_FUNCTION(EXPR_FUNCTION_CASES)
#undef EXPR_FUNCTION_CASES

        default:
            FAIL_WITH(PE_NOT_SUPPORTED);
        }
        ++ip;
    }
    return Outcome{acc, kNoError};
}

// A form of one instruction needs no loop: the operator or function of its leaves.
template <uint8_t Op>
Outcome Program::RunSingle(const Program& program)
{
    const Instruction& only = *program.code_;
    double result = 0;
    int failed = kNoError;
    if constexpr (Op >= kFunctionOps) {
        failed = FunctionValue<(Op - kFunctionOps) / 2>(*only.a, result);
    } else {
        failed = OperatorValue<(Op - kOperatorOps) / 4>(*only.a, *only.b, result);
    }
    return Outcome{result, failed};
}

Program::Runner Program::SingleRunner(uint8_t op)
{
    switch (op) {
#define EXPR_OPERATOR_SINGLE(Id, Order) \
    case OperatorOp(Id, FORM_AT_AT):    \
        return RunSingle<OperatorOp(Id, FORM_AT_AT)>;
        EXPR_FOR_EACH_OPERATOR(EXPR_OPERATOR_SINGLE)
#undef EXPR_OPERATOR_SINGLE
#define EXPR_FUNCTION_SINGLE(Row) \
    case FunctionOp(Row, true):   \
        return RunSingle<FunctionOp(Row, true)>;
        EXPR_FOR_EACH_FUNCTION(EXPR_FUNCTION_SINGLE)
#undef EXPR_FUNCTION_SINGLE
    default:
        return RunLoop;
    }
}

#undef FAIL_WITH

}  // namespace expr
