// The compiled form of an interpreter's tree: a flat list of instructions over an
// accumulator and a value stack, built from the tree when it is first evaluated and
// giving exactly the tree's values and errors. Leaves are read through pointers, so a
// new variable or constant value needs no recompiling; a change to the tree's shape
// (ReplaceChild, SetInterpreter, a new variable) makes the form stale.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

class FunctionInterpreter;
class Parser;

namespace expr {

// What the evaluation steps return when there is no error.
constexpr int kNoError = -1;

// Counts the changes to the shape of any tree: a compiled form is current while the
// count is the one it was built at.
extern std::atomic<unsigned long long> treeChanges;

inline unsigned long long TreeChanges() { return treeChanges.load(std::memory_order_relaxed); }
inline void NoteTreeChange() { treeChanges.fetch_add(1, std::memory_order_relaxed); }

// A value, or the code of the error the tree raises instead (returned in registers).
struct Outcome {
    double value;
    int error;
};

struct Instruction {
    uint8_t op;
    int32_t target;  // jumps: index of the next instruction when taken
    const double* a;
    const double* b;
    union {
        const double* c;
        Parser* node;  // evaluated by the tree
    };
};

class Program {
public:
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    // The compiled form of the interpreter's tree (which must have a root); null when
    // the heap is exhausted.
    static Program* Compile(FunctionInterpreter& interpreter);

    bool IsCurrentFor(const Parser* root) const { return root == root_ && changes_ == TreeChanges(); }
    // A part the form leaves to the tree may throw as the tree does.
    Outcome Run() const
    {
        // x^2, what every x*x becomes, without a call (the power's own first case).
        if (IsTwo(*squareExponent_)) return Outcome{*one_.a * *one_.a, kNoError};
        return single_ ? RunOne() : RunLoop();
    }
    // Whether Run may throw: some part is evaluated by the tree.
    bool UsesTree() const { return usesTree_; }

private:
    Program() = default;
    // Whether v is 2, by its bits: 2 has one encoding, and no NaN test is needed.
    static bool IsTwo(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits == 0x4000000000000000ull;
    }
    // A form of one instruction, without the loop and its stack.
    Outcome RunOne() const;
    Outcome RunLoop() const;

    Instruction* code_ = nullptr;
    const Parser* root_ = nullptr;
    unsigned long long changes_ = 0;
    bool usesTree_ = false;
    bool single_ = false;
    // The exponent of a single power of two operands read in place; else a value that is
    // never 2, so that the test above is one comparison.
    const double* squareExponent_ = &kNotSquare;
    static const double kNotSquare;
    Instruction one_{};  // the only instruction of a single one, near the fields read with it

    friend class ProgramBuilder;
};

}  // namespace expr
