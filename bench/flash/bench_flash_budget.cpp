// How long a movie's runaway script runs before its budget stops it: each form repeats one
// call for good in a frame of its own (after a frame that sets up what it calls), and one
// step of the movie is timed, against a step of an empty loop, the two in rounds
// (bench/rounds.h). Goal: at most 2 times, so that a step costs about the same time
// whatever its script calls.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/brief.h"
#include "bench/form_movie.h"
#include "bench/rounds.h"
#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"

namespace {

// Register r counts from 0 while it is below n; body runs each time.
std::string Loop(int r, long n, const std::string& body, const std::string& label)
{
    const std::string reg = "r:" + std::to_string(r);
    return "push 0\nstoreregister " + std::to_string(r) + "\npop\n" + label + ":\npush " + reg + ", " +
           std::to_string(n) + "\nless2\nnot\nif " + label + "_end\n" + body + "push " + reg +
           "\nincrement\nstoreregister " + std::to_string(r) + "\npop\njump " + label + "\n" + label + "_end:\n";
}

// A clip in the global "clip" of a fill of the edges (in tens), each from the top to the
// bottom of a square of the side or back, each a little further right (retraced: on
// places that come again, so that edges are drawn twice; flat: all along one line), and a
// BitmapData of side x side in "bd".
std::string Clip(int tens, int side, const char* kind = "")
{
    std::string ten;
    const std::string s = std::to_string(side), step = std::to_string(double(side) / (tens * 10));
    for (int i = 0; i < 10; ++i) {
        const std::string y = std::to_string(i % 2 * side);
        if (std::string(kind) == "flat")
            ten += "push r:2, r:2, 2, r:1, \"lineTo\"\ncallmethod\npop\n";
        else if (std::string(kind) == "retraced")
            ten += "push " + y + ", r:2, " + std::to_string(i * 9) + "\nadd2\npush " + s +
                   "\nmodulo\npush 2, r:1, \"lineTo\"\ncallmethod\npop\n";
        else
            ten += "push " + y + ", r:2, 10\nmultiply\npush " + std::to_string(i) + "\nadd2\npush " + step +
                   "\nmultiply\npush 2, r:1, \"lineTo\"\ncallmethod\npop\n";
    }
    return "push 1, \"d\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
           "storeregister 1\npop\npush 16711680, 1, r:1, \"beginFill\"\ncallmethod\npop\n" +
           Loop(2, tens, ten, "edges") + "push \"clip\", r:1\nsetvariable\npush \"bd\", " + s + ", " + s +
           ", 2, \"flash\"\ngetvariable\npush \"display\"\ngetmember\npush \"BitmapData\"\nnewmethod\nsetvariable\n";
}

const std::string kDraw = "push \"clip\"\ngetvariable\npush 1, \"bd\"\ngetvariable\npush \"draw\"\ncallmethod\npop\n";

using bench::FormMovie;

// The thread's CPU time of one step of a new player of the movie (its making and its end
// left out).
double StepSeconds(const std::shared_ptr<const flash::Movie>& movie)
{
    auto player = std::make_unique<flash::Player>(movie);
    const double start = bench::ThreadSeconds();
    player->Advance();
    const double spent = bench::ThreadSeconds() - start;
    player.reset();
    return spent;
}

// A step of the form's movie and one of the empty loop's in rounds (bench::Rounds), the
// form first in every other round; the figure is the median of the rounds' ratios of the
// form's step to the loop's.
void StepAgainstEmptyLoop(benchmark::State& state, const std::string& setup, const std::string& body)
{
    const std::shared_ptr<const flash::Movie> movie = FormMovie(setup, body);
    const std::shared_ptr<const flash::Movie> empty = FormMovie("", "");
    if (!movie || !empty) {
        state.SkipWithError("the movie was not read");
        return;
    }
    bench::Rounds rounds(2);
    for (auto _ : state) {
        const bool formFirst = !bench::Rounds::Reversed(rounds.Count());
        double form = 0, loop = 0;
        if (formFirst) form = StepSeconds(movie);
        loop = StepSeconds(empty);
        if (!formFirst) form = StepSeconds(movie);
        state.SetIterationTime(form);
        rounds.Add(0, form);
        rounds.Add(1, loop);
    }
    state.counters["loop_ms"] = rounds.Time(1).median * 1e3;
    rounds.Counters(state, "ratio", 0, 1);
}

// The time in the table is the form's own step (one a round).
#define ZV_FORM(name, setup, body)                                                      \
    void name(benchmark::State& state) { StepAgainstEmptyLoop(state, setup, body); }   \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::Times(5));

ZV_FORM(BM_DrawTall60000, Clip(6000, 100), kDraw)
ZV_FORM(BM_DrawTall6000, Clip(600, 100), kDraw)
ZV_FORM(BM_DrawTall60000Wide, Clip(6000, 1000), kDraw)
ZV_FORM(BM_DrawRetraced6000, Clip(600, 100, "retraced"), kDraw)
ZV_FORM(BM_DrawFlat60000, Clip(6000, 100, "flat"), kDraw)
ZV_FORM(BM_DrawIntoLarge, Clip(1, 2880), kDraw)
ZV_FORM(BM_PushPop, "", "push 1\npop\n")
ZV_FORM(BM_RegisterCount, "push 0\nstoreregister 1\npop\n",
        "push r:1\nincrement\nstoreregister 1\npop\npush r:1, 255\nbitand\npop\n")
ZV_FORM(BM_Arithmetic, "", "push 1, 2\nadd2\npush 3\nmultiply\npush 7\nmodulo\npop\n")
ZV_FORM(BM_GetVariable, "push \"s\", 0\nsetvariable\n", "push \"s\"\ngetvariable\npop\n")
ZV_FORM(BM_SumLoop, "push \"s\", 0\nsetvariable\npush \"i\", 0\nsetvariable\n",
        "push \"i\"\ngetvariable\npush 100000000\nless2\nnot\nif out\npush \"s\", \"s\"\ngetvariable\npush \"i\"\ngetvariable\nadd2\nsetvariable\n"
        "push \"i\", \"i\"\ngetvariable\nincrement\nsetvariable\nout:\n")
ZV_FORM(BM_ReverseLarge, "push \"a\", 1000000, 1, \"Array\"\nnewobject\nsetvariable\n",
        "push 0, \"a\"\ngetvariable\npush \"reverse\"\ncallmethod\npop\n")
ZV_FORM(BM_ShiftLarge, "push \"a\", 1000000, 1, \"Array\"\nnewobject\nsetvariable\n",
        "push 0, \"a\"\ngetvariable\npush \"shift\"\ncallmethod\npop\n")
ZV_FORM(BM_ProtoOfLongChain,
        "push \"p\", 0, \"Object\"\nnewobject\nsetvariable\npush 0\nstoreregister 1\npop\nbuild:\n"
        "push \"q\", 0, \"Object\"\nnewobject\nsetvariable\npush \"q\"\ngetvariable\npush \"__proto__\", \"p\"\n"
        "getvariable\nsetmember\npush \"p\", \"q\"\ngetvariable\nsetvariable\npush r:1\nincrement\nstoreregister 1\n"
        "push 20000\nless2\nif build\npush \"o\", 0, \"Object\"\nnewobject\nsetvariable\n",
        "push \"o\"\ngetvariable\npush \"__proto__\", \"p\"\ngetvariable\nsetmember\n")
ZV_FORM(BM_IndexOfLongText,
        "push \"s\", \"a\"\nsetvariable\npush 0\nstoreregister 1\npop\ngrow:\npush \"s\", \"s\"\ngetvariable\n"
        "push \"s\"\ngetvariable\nadd2\nsetvariable\npush r:1\nincrement\nstoreregister 1\npush 20\nless2\nif grow\n",
        "push \"b\", 1, \"s\"\ngetvariable\npush \"indexOf\"\ncallmethod\npop\n")
ZV_FORM(BM_CharAtOfLongText,
        "push \"s\", \"a\"\nsetvariable\npush 0\nstoreregister 1\npop\ngrow:\npush \"s\", \"s\"\ngetvariable\n"
        "push \"s\"\ngetvariable\nadd2\nsetvariable\npush r:1\nincrement\nstoreregister 1\npush 15\nless2\nif grow\n",
        "push 100, 1, \"s\"\ngetvariable\npush \"charAt\"\ncallmethod\npop\n")
ZV_FORM(BM_NewDate, "", "push 1.7e12, 1, \"Date\"\nnewobject\npop\n")
ZV_FORM(BM_DateToString, "push \"d\", 1.7e12, 1, \"Date\"\nnewobject\nsetvariable\n",
        "push 0, \"d\"\ngetvariable\npush \"toString\"\ncallmethod\npop\n")
ZV_FORM(BM_DateSetHours, "push \"d\", 1.7e12, 1, \"Date\"\nnewobject\nsetvariable\n",
        "push 999, 59, 59, 23, 4, \"d\"\ngetvariable\npush \"setHours\"\ncallmethod\npop\n")
ZV_FORM(BM_MathAbs, "", "push -1, 1, \"Math\"\ngetvariable\npush \"abs\"\ncallmethod\npop\n")
ZV_FORM(BM_GetX, Clip(1, 100), "push \"clip\"\ngetvariable\npush \"_x\"\ngetmember\npop\n")
ZV_FORM(BM_LineTo, Clip(1, 100), "push 50, 50, 2, \"clip\"\ngetvariable\npush \"lineTo\"\ncallmethod\npop\n")

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const char* goal = "at most 2";
    benchmark::Initialize(&argc, argv);
    bench::RoundsReporter<> reporter({
        {"BM_DrawTall60000", "ratio", "draw of 60,000 edges across 100 rows each turn / an empty loop", goal},
        {"BM_DrawTall6000", "ratio", "draw of 6,000 edges across 100 rows each turn / an empty loop", goal},
        {"BM_DrawTall60000Wide", "ratio", "draw of 60,000 edges across 1000 rows each turn / an empty loop", goal},
        {"BM_DrawRetraced6000", "ratio", "draw of 6,000 edges, some twice, each turn / an empty loop", goal},
        {"BM_DrawFlat60000", "ratio", "draw of 60,000 edges along a line each turn / an empty loop", goal},
        {"BM_DrawIntoLarge", "ratio", "draw into 2880 x 2880 pixels each turn / an empty loop", goal},
        {"BM_PushPop", "ratio", "a push and a pop each turn / an empty loop", goal},
        {"BM_RegisterCount", "ratio", "a count in a register each turn / an empty loop", goal},
        {"BM_Arithmetic", "ratio", "three sums on the stack each turn / an empty loop", goal},
        {"BM_GetVariable", "ratio", "a variable read each turn / an empty loop", goal},
        {"BM_SumLoop", "ratio", "s += i with i counted in a variable each turn / an empty loop", goal},
        {"BM_ReverseLarge", "ratio", "reverse of a million elements each turn / an empty loop", goal},
        {"BM_ShiftLarge", "ratio", "shift of a million elements each turn / an empty loop", goal},
        {"BM_ProtoOfLongChain", "ratio", "__proto__ set to a chain of 20,000 each turn / an empty loop", goal},
        {"BM_IndexOfLongText", "ratio", "indexOf through a million characters each turn / an empty loop", goal},
        {"BM_CharAtOfLongText", "ratio", "charAt of a text of 32,768 characters each turn / an empty loop", goal},
        {"BM_NewDate", "ratio", "a Date made each turn / an empty loop", goal},
        {"BM_DateToString", "ratio", "a Date written as text each turn / an empty loop", goal},
        {"BM_DateSetHours", "ratio", "setHours of a Date with all four fields each turn / an empty loop", goal},
        {"BM_MathAbs", "ratio", "Math.abs each turn / an empty loop", goal},
        {"BM_GetX", "ratio", "clip._x each turn / an empty loop", goal},
        {"BM_LineTo", "ratio", "an edge drawn by lineTo each turn / an empty loop", goal},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
