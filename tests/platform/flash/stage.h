// What the player tests share: a movie read back from the writer's bytes, and the player
// drawn at 1:1 (a 200 x 100 pixel movie) into a 200 x 100 context over grey.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/flash/avm_vm.h"
#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/text/codepage.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"

namespace swftest {

// What a run of the tests' movies may spend (a tenth of a frame's share or so): a script
// meant to be stopped ends in a few hundredths of a second.
constexpr long kRunSteps = 10000000;
inline flash::ScriptLimits Limits(long runSteps = kRunSteps)
{
    return flash::ScriptLimits{nullptr, nullptr, runSteps * flash::avm::kShareUnitsPerStep};
}

inline std::shared_ptr<flash::Movie> Read(const Movie& m, char compression = 'F')
{
    auto bytes = m.Bytes(compression);
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    return movie;
}

struct Stage {
    MemDC dc{200, 100};
    Stage() { EnsureGuiApp(); }
    void Draw(flash::Player& p, bool transparent = false)
    {
        dc.Fill(0xFF808080);
        p.Draw(dc.dc, RECT{0, 0, 200, 100}, transparent);
    }
    uint32_t At(int x, int y) const { return dc.At(x, y); }
    // How dark a pixel is, from 0 (white) to 1 (black), by its red channel.
    double Ink(int x, int y) const { return (255 - ((At(x, y) >> 16) & 0xFF)) / 255.0; }
};

// A movie played by a test: the lines it traced and its picture on a stage.
struct Played {
    std::vector<std::string> traces;
    std::unique_ptr<flash::Player> player;
    Stage stage;
    uint32_t At(int x, int y)
    {
        stage.Draw(*player);
        return stage.At(x, y);
    }
    // The lines traced since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(traces);
        return out;
    }
};

// A movie played at 200 x 100 pixels: its first frame's actions have run, what it traces
// is kept.
inline std::unique_ptr<Played> PlayMovie(const Movie& m)
{
    auto out = std::make_unique<Played>();
    Played* p = out.get();
    out->player = std::make_unique<flash::Player>(Read(m), nullptr, [p](const std::string& t) { p->traces.push_back(t); });
    out->player->SetViewSize(200, 100);
    return out;
}

// A load a movie asked for: its id and address (GBK).
struct Request {
    int id;
    std::string url;
};

// A movie played whose loads wait for the test to answer them; its traces in GBK.
struct LoadingPlayed : Played {
    std::vector<Request> requests;
    // The id of the load asked for as url.
    int Id(const std::string& url)
    {
        for (const auto& r : requests)
            if (r.url == url) return r.id;
        ADD_FAILURE() << "no load of " << text::GbkToUtf8(url);
        return 0;
    }
    // Answers the load asked for as url and plays the frame that hears of it.
    void Answer(const std::string& url, bool ok, const std::vector<uint8_t>& bytes)
    {
        for (size_t i = 0; i < requests.size(); ++i)
            if (requests[i].url == url) {
                player->LoadDone(requests[i].id, ok, bytes);
                requests.erase(requests.begin() + static_cast<long>(i));
                player->Advance();
                return;
            }
        ADD_FAILURE() << "no load of " << text::GbkToUtf8(url);
    }
    // One frame, and what it traced.
    std::vector<std::string> Frame()
    {
        player->Advance();
        return Take();
    }
};

// Plays a movie at 200 x 100 pixels up to its second frame, the loads it asks for recorded.
inline std::unique_ptr<LoadingPlayed> PlayLoading(const Movie& m, flash::ScriptLimits limits = Limits())
{
    auto out = std::make_unique<LoadingPlayed>();
    LoadingPlayed* p = out.get();
    out->player = std::make_unique<flash::Player>(
        Read(m), nullptr, [p](const std::string& t) { p->traces.push_back(text::Utf8ToGbk(t)); }, nullptr,
        std::move(limits));
    out->player->SetViewSize(200, 100);
    out->player->SetLoadHandler([p](int id, const std::string& url, bool, const std::string&) {
        p->requests.push_back({id, text::Utf8ToGbk(url)});
    });
    out->player->Advance();
    return out;
}

// Steps a turn of TurnsLeft's loop costs: six actions on the stack and registers and a jump.
constexpr long kStepsPerTurn = 25;

// Turns of a counting loop (kStepsPerTurn steps each, kept every 256) that one run's budget
// leaves after work: what work cost shows as turns fewer than after nothing. setup runs on
// the frame before, in a run of its own. Scripts in GBK; the movie read from address (GBK).
inline long TurnsLeft(const std::string& setup, const std::string& work, const std::string& address = "")
{
    const std::string counter = "push \"$turns\"\ngetvariable\nstoreregister 3\npop\n";
    Movie m;
    m.Tag(12, ActionAssembler::Assemble(
                  text::GbkToUtf8(setup + "push \"$turns\", 0, \"Object\"\nnewobject\nsetvariable\n" + counter +
                                  "push r:3, \"n\", 0\nsetmember\n")));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(
                  work + counter +
                  "push 0\nstoreregister 1\npop\ntop:\npush r:1\nincrement\nstoreregister 1\npop\npush r:1, 255\nbitand\n"
                  "if top\npush r:3, \"n\", r:1\nsetmember\njump top\n")));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble(counter + "push r:3, \"n\"\ngetmember\ntrace\nstop\n"));
    m.ShowFrame();
    auto movie = Read(m);
    if (!movie) return -1;
    movie->address = text::GbkToUtf8(address);
    std::vector<std::string> traces;
    flash::Player player(movie, nullptr, [&](const std::string& t) { traces.push_back(t); }, nullptr, Limits());
    player.Advance();
    player.Advance();
    return traces.empty() ? -1 : std::stol(traces.back());
}

// The turns after nothing.
inline long IdleTurns()
{
    static const long turns = TurnsLeft("", "");
    return turns;
}

}  // namespace swftest
