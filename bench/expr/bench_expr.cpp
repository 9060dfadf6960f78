// Evaluation speed of the expression engine against muparser: each formula evaluated
// over 100,000 values of x, written in each library's own syntax where the meanings
// agree (checked value by value before timing). Also the cost of building a formula,
// and of the derivative round trip the function graph makes for each curve. The ratio of
// the two evaluations is taken in rounds of one pass of each (evaluate/rounds/...), so that
// a shared machine's drift weighs on both alike.

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/rounds.h"
#include "objects/math/expr/FunctionInterpreter.h"

namespace {

constexpr int kValues = 100000;

struct Formula {
    const char* name;
    const char* engine;
    const char* muparser;
};

// x runs over [0, 3), where every formula is defined.
const Formula kFormulas[] = {
    {"square", "x*x", "x*x"},
    {"damped", "sin(x)*exp(-x/5)", "sin(x)*exp(-x/5)"},
    {"product", "x*cos(x)", "x*cos(x)"},
    {"polynomial", "3*x^4 - 2*x^3 + 0.5*x^2 - 7*x + 1.25 - x/3 + 2*x*x", "3*x^4 - 2*x^3 + 0.5*x^2 - 7*x + 1.25 - x/3 + 2*x*x"},
    {"conditional", "x<0.5 ? sqrt(x+1) : ln(x+1)", "x<0.5 ? sqrt(x+1) : ln(x+1)"},
    {"mixed", "abs(x-0.5) + atan(x)*tanh(x) - log(x+2)/(1+x*x)", "abs(x-0.5) + atan(x)*tanh(x) - log10(x+2)/(1+x*x)"},
    {"rational", "(x+1)*(x-1)/(x*x+1) + sqrt(abs(x)) - cosh(x/4)", "(x+1)*(x-1)/(x*x+1) + sqrt(abs(x)) - cosh(x/4)"},
};

const std::vector<double>& Values()
{
    static const std::vector<double> values = [] {
        std::vector<double> v(kValues);
        for (int i = 0; i < kValues; ++i) v[i] = i * (3.0 / kValues);
        return v;
    }();
    return values;
}

// Whether both libraries give the same values for a formula; only those are timed.
bool MeaningsAgree(const Formula& formula)
{
    FunctionInterpreter engine(formula.engine);
    int index = engine.FindVariable("x");
    double x = 0;
    mu::Parser reference;
    reference.DefineVar("x", &x);
    reference.SetExpr(formula.muparser);
    for (double v : Values()) {
        engine.SetVariable(index, v);
        x = v;
        double a = engine.Evaluate(), b = reference.Eval();
        if (!(std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)))) {
            std::fprintf(stderr, "%s: x=%.17g engine %.17g muparser %.17g\n", formula.name, v, a, b);
            return false;
        }
    }
    return true;
}

void EngineEvaluate(benchmark::State& state, const Formula* formula)
{
    FunctionInterpreter engine(formula->engine);
    int index = engine.FindVariable("x");
    for (auto _ : state) {
        double sum = 0;
        for (double v : Values()) {
            engine.SetVariable(index, v);
            sum += engine.Evaluate();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

// As the function graph does it: the variable set by name before each value.
void EngineEvaluateByName(benchmark::State& state, const Formula* formula)
{
    FunctionInterpreter engine(formula->engine);
    for (auto _ : state) {
        double sum = 0;
        for (double v : Values()) {
            engine.SetVariable("x", v);
            sum += engine.Evaluate();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void MuParserEvaluate(benchmark::State& state, const Formula* formula)
{
    double x = 0;
    mu::Parser reference;
    reference.DefineVar("x", &x);
    reference.SetExpr(formula->muparser);
    for (auto _ : state) {
        double sum = 0;
        for (double v : Values()) {
            x = v;
            sum += reference.Eval();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

// One pass of each library over the values in each round.
void EvaluateInRounds(benchmark::State& state, const Formula* formula)
{
    FunctionInterpreter engine(formula->engine);
    const int index = engine.FindVariable("x");
    double x = 0;
    mu::Parser reference;
    reference.DefineVar("x", &x);
    reference.SetExpr(formula->muparser);
    // The values go into four sums in turn: with one sum, each value waits for the sum
    // before it, which a call in the loop keeps in memory, and the short formulas of both
    // libraries measured that wait (about nine cycles) rather than themselves.
    auto enginePass = [&] {
        double sums[4] = {0, 0, 0, 0};
        size_t i = 0;
        for (double v : Values()) {
            engine.SetVariable(index, v);
            sums[i++ & 3] += engine.Evaluate();
        }
        benchmark::DoNotOptimize(sums);
    };
    auto referencePass = [&] {
        double sums[4] = {0, 0, 0, 0};
        size_t i = 0;
        for (double v : Values()) {
            x = v;
            sums[i++ & 3] += reference.Eval();
        }
        benchmark::DoNotOptimize(sums);
    };
    bench::Rounds rounds(2);
    for (auto _ : state) rounds.Take(bench::ThreadSeconds, {enginePass, referencePass});
    rounds.Counters(state, "engine_over_muparser", 0, 1);
}

void EngineBuild(benchmark::State& state, const Formula* formula)
{
    for (auto _ : state) {
        FunctionInterpreter engine(formula->engine);
        benchmark::DoNotOptimize(engine.root);
    }
}

void MuParserBuild(benchmark::State& state, const Formula* formula)
{
    double x = 0;
    for (auto _ : state) {
        mu::Parser reference;
        reference.DefineVar("x", &x);
        reference.SetExpr(formula->muparser);
        benchmark::DoNotOptimize(reference.Eval());  // muparser compiles on the first Eval
    }
}

bool HasDerivative(const Formula& formula)
{
    FunctionInterpreter engine(formula.engine);
    try {
        delete engine.Derivative("x");
        return true;
    } catch (const ParseErrorMsg&) {
        return false;  // ABS has none
    }
}

// Derivative by x, printed and built again: what the graph does per parametric curve.
void EngineDerivativeRoundTrip(benchmark::State& state, const Formula* formula)
{
    FunctionInterpreter engine(formula->engine);
    for (auto _ : state) {
        try {
            std::unique_ptr<Parser> derivative(engine.Derivative("x"));
            std::unique_ptr<char[]> text(derivative->ToString());
            FunctionInterpreter again(text.get());
            benchmark::DoNotOptimize(again.root);
        } catch (const ParseErrorMsg&) {
            state.SkipWithError("derivative text does not build");
            break;
        }
    }
}

// Keeps the evaluation times and the rounds' ratios to print engine / muparser at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // CPU time, and the median when runs are repeated: the machine may be busy.
        for (const Run& run : runs) {
            if (!run.aggregate_name.empty() && run.aggregate_name != "median") continue;
            times_[run.run_name.function_name] =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Iteration)
                for (const auto& [name, counter] : run.counters) counters_[run.run_name.function_name][name] = counter.value;
        }
    }

    void PrintRatios() const
    {
        std::printf("\nratio engine / muparser, CPU time (evaluation over %d values, median of rounds of one pass "
                    "each, least and greatest round; goal: at most 1)\n",
                    kValues);
        for (const Formula& formula : kFormulas) {
            auto engine = times_.find(std::string("evaluate/engine/") + formula.name);
            auto reference = times_.find(std::string("evaluate/muparser/") + formula.name);
            auto rounds = counters_.find(std::string("evaluate/rounds/") + formula.name);
            if (engine == times_.end() || reference == times_.end() || rounds == counters_.end()) continue;
            const auto& c = rounds->second;
            std::printf("  %-12s %6.2f   (rounds %.2f-%.2f; %.1f ns vs %.1f ns per value)\n", formula.name,
                        c.at("engine_over_muparser"), c.at("engine_over_muparser_low"),
                        c.at("engine_over_muparser_high"), engine->second * 1e9 / kValues,
                        reference->second * 1e9 / kValues);
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

}  // namespace

int main(int argc, char** argv)
{
    for (const Formula& formula : kFormulas) {
        if (!MeaningsAgree(formula)) {
            std::fprintf(stderr, "%s: meanings differ, not timed\n", formula.name);
            continue;
        }
        std::string name = formula.name;
        benchmark::RegisterBenchmark(("evaluate/engine/" + name).c_str(), EngineEvaluate, &formula)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("evaluate/muparser/" + name).c_str(), MuParserEvaluate, &formula)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("evaluate/rounds/" + name).c_str(), EvaluateInRounds, &formula)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(30);
        benchmark::RegisterBenchmark(("evaluate/engine-by-name/" + name).c_str(), EngineEvaluateByName, &formula)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("build/engine/" + name).c_str(), EngineBuild, &formula);
        benchmark::RegisterBenchmark(("build/muparser/" + name).c_str(), MuParserBuild, &formula);
        if (HasDerivative(formula))
            benchmark::RegisterBenchmark(("derivative/engine/" + name).c_str(), EngineDerivativeRoundTrip, &formula);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
