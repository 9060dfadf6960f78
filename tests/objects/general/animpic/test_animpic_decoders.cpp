// Animation decoders: FLI/FLC chunks (palettes, full and delta frames, prefix chunks,
// speeds and chunk delays, looping) and hostile FLI/FLC data kept inside the frame; GIF
// frames with their delays, disposal, transparency, interlacing and damaged files; MNG
// frames through libmng; the factory by kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "objects/general/animpic/PLAnimDecoder.h"
#include "objects/general/animpic/PLAnimFLIC.h"
#include "objects/general/animpic/PLAnimGif.h"
#include "objects/general/animpic/PLAnimMNG.h"
#include "platform/picture/plbudget.h"
#include "platform/storage/memstream.h"
#include "platform/win/clock.h"
#include "tests/objects/general/animpic/animpic_files.h"

namespace test_animpic_decoders {

using namespace animtest;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

// Opens the decoder on a copy of the bytes that lives as long as the test.
template <class T>
std::unique_ptr<T> OpenOn(const std::string& bytes, BOOL* opened = nullptr)
{
    static std::vector<std::unique_ptr<std::string>> keep;
    keep.push_back(std::make_unique<std::string>(bytes));
    auto source = new PLMemSource;
    source->Open(reinterpret_cast<const BYTE*>(keep.back()->data()), static_cast<int>(keep.back()->size()), "test");
    auto d = std::make_unique<T>();
    const BOOL ok = d->OpenSource(source);
    if (opened) *opened = ok;
    return d;
}

uint32_t Px(const PLAnimBmp& d, int x, int y)
{
    return d.GetFrameBitmap()->GetPixel(x, y) & 0xFFFFFFu;
}

std::string Row(const PLAnimBmp& d, int y)
{
    std::string s;
    for (int x = 0; x < d.m_nWidth; ++x) {
        const uint32_t p = Px(d, x, y);
        s += p == kRed ? 'R' : p == kGreen ? 'G' : p == kBlue ? 'B' : p == kWhite ? 'W' : p == kBlack ? '.' : '?';
    }
    return s;
}

std::string Raw(const std::string& indices)
{
    return FlicSub(16, indices);
}
std::string Frame(const std::string& subs, unsigned count, unsigned delay = 0)
{
    return FlicChunk(0xF1FA, count, delay, subs);
}
const std::vector<uint32_t> kPal = {kBlack, kRed, kGreen, kBlue, kWhite};

TEST(AnimFlic, HeaderSpeedsAndFullFrames)
{
    // FLI speeds are in 1/70 s, FLC speeds in ms.
    const std::string frame = Frame(FlicPalette(kPal) + Raw(Bytes({1, 2, 3, 4, 0, 1, 2, 3})), 2);
    auto fli = OpenOn<PLAnimFLIC>(Flic(0xAF11, 1, 4, 2, 5, frame));
    auto flc = OpenOn<PLAnimFLIC>(Flic(0xAF12, 1, 4, 2, 5, frame));
    EXPECT_EQ(fli->GetFrameDelay(), 71u);
    EXPECT_EQ(flc->GetFrameDelay(), 5u);
    ASSERT_NE(flc->GetFrameBitmap(), nullptr);
    EXPECT_EQ(flc->m_nWidth, 4);
    EXPECT_EQ(flc->m_nHeight, 2);
    EXPECT_EQ(flc->NextFrame(0), 0);
    EXPECT_EQ(Row(*flc, 0), "RGBW");
    EXPECT_EQ(Row(*flc, 1), ".RGB");
    // Line 0 is the bitmap's top memory row.
    EXPECT_EQ(flc->GetFrameBitmap()->GetLineArray()[1][2], 0xFF);

    // 6-bit palette components are spread over 0..255; a byte run frame (15) of two lines:
    // one with a packet count, one filled packet by packet.
    const std::string pal64 = FlicSub(11, Bytes({1, 0, 0, 3, 0, 0, 0, 63, 32, 0, 0, 0, 63}));
    const std::string run = FlicSub(15, Bytes({2, 3, 1, -1, 2, 0, -2, 0, 1, 2, 0}));
    auto c = OpenOn<PLAnimFLIC>(Flic(0xAF12, 1, 4, 2, 10, Frame(pal64 + run, 2)));
    EXPECT_EQ(c->NextFrame(0), 0);
    EXPECT_EQ(Px(*c, 0, 0), 0xFF8200u);
    EXPECT_EQ(Px(*c, 2, 0), 0xFF8200u);
    EXPECT_EQ(Row(*c, 0).substr(3), "B");
    EXPECT_EQ(Px(*c, 1, 1), 0xFF8200u);
    EXPECT_EQ(Row(*c, 1), ".?..");
}

TEST(AnimFlic, DeltaFramesPrefixChunksDelaysAndLooping)
{
    const std::string full = Frame(FlicPalette(kPal) + Raw(std::string(12, '\x01')), 2);  // all red, 4 x 3
    // Byte delta (12) from line 1, two lines: skip 1, copy G B; then skip 2, repeat W twice.
    const std::string fliDelta = Frame(FlicSub(12, Bytes({1, 0, 2, 0, 1, 1, 2, 2, 3, 1, 2, -2, 4})), 1, 40);
    // Word delta (7) of two lines: skip one line, then skip 0 and one pair G B, with the
    // last pixel white; then a line of a repeated pair B W.
    std::string words;
    Put16(words, 2);
    Put16(words, 0xFFFF);  // line skip of 1
    Put16(words, 0x8004);  // last pixel colour 4
    Put16(words, 1);
    words += Bytes({0, 1, 2, 3});
    Put16(words, 1);
    words += Bytes({0, -2, 3, 4});
    const std::string flcDelta = Frame(FlicSub(7, words), 1);
    const std::string prefix = FlicChunk(0xF100, 0, 0, "ignored!");
    auto d = OpenOn<PLAnimFLIC>(Flic(0xAF12, 4, 4, 3, 70, prefix + full + fliDelta + flcDelta));

    // The prefix counts as a frame and the first picture follows in the same call.
    EXPECT_EQ(d->NextFrame(0), 0);
    EXPECT_EQ(d->m_nFrame, 2);
    EXPECT_EQ(Row(*d, 0), "RRRR");
    EXPECT_EQ(d->GetFrameDelay(), 70u);
    EXPECT_EQ(d->NextFrame(0), 0);
    EXPECT_EQ(Row(*d, 0), "RRRR");
    EXPECT_EQ(Row(*d, 1), "RGBR");
    EXPECT_EQ(Row(*d, 2), "RRWW");
    EXPECT_EQ(d->GetFrameDelay(), 40u);  // from the chunk, kept for later frames
    EXPECT_EQ(d->NextFrame(0), 0);
    EXPECT_EQ(Row(*d, 0), "RRRR");
    EXPECT_EQ(Row(*d, 1), "GBBW");
    EXPECT_EQ(Row(*d, 2), "BWBW");
    EXPECT_EQ(d->GetFrameDelay(), 40u);
    // After the last frame it starts again from the first.
    EXPECT_EQ(d->NextFrame(0), 0);
    EXPECT_EQ(Row(*d, 1), "RRRR");
    EXPECT_EQ(d->m_nFrame, 2);
    // Without loop the end is reported and stays.
    d->NextFrame(0);
    d->NextFrame(0);
    d->m_bLoop = 0;
    EXPECT_EQ(d->NextFrame(0), FLIC_ENDED);
    EXPECT_EQ(d->NextFrame(0), FLIC_ENDED);
    d->Close();
    EXPECT_EQ(d->NextFrame(0), FLIC_CLOSED);
    EXPECT_EQ(d->GetFrameBitmap(), nullptr);
}

TEST(AnimFlic, PaletteFramesRecolourAndALastChunkCutShortIsRead)
{
    // Frame 1 red; frame 2 only turns colour 1 green; frame 3 turns it blue.
    const std::string full = Frame(FlicPalette(kPal) + Raw(std::string(12, '\x01')), 2);
    const std::string fade = Frame(FlicPalette({kBlack, kGreen}), 1) + Frame(FlicPalette({kBlack, kBlue}, 11), 1);
    auto d = OpenOn<PLAnimFLIC>(Flic(0xAF12, 3, 4, 3, 70, full + fade));
    const char* rows[] = {"RRRR", "GGGG", "BBBB"};
    for (const char* row : rows) {
        ASSERT_EQ(d->NextFrame(0), 0);
        EXPECT_EQ(Row(*d, 2), row);
    }

    // The only frame's chunk and its last sub-chunk claim one byte more than the file has.
    std::string cut = Flic(0xAF12, 1, 4, 3, 70, full);
    const size_t chunk = 128, sub = chunk + 16 + FlicPalette(kPal).size();
    for (size_t at : {chunk, sub}) cut[at] = static_cast<char>(cut[at] + 1);
    auto e = OpenOn<PLAnimFLIC>(cut);
    ASSERT_EQ(e->NextFrame(0), 0);
    EXPECT_EQ(Row(*e, 0), "RRRR");
}

TEST(AnimFlic, HostileFilesStayInsideTheFrame)
{
    const std::string pal = FlicPalette(kPal);
    std::string lineSkip;
    Put16(lineSkip, 3);
    Put16(lineSkip, 0xC000 | 0x3FF0);  // skips far beyond the height
    Put16(lineSkip, 1);
    lineSkip += Bytes({0, 1, 1, 1});
    // Skips that would carry the line number past the int range.
    std::string skipOverflow;
    Put16(skipOverflow, 1);
    for (int i = 0; i < 140000; ++i) Put16(skipOverflow, 0xC000);
    Put16(skipOverflow, 1);
    skipOverflow += Bytes({0, 1, 1, 1});
    std::string bigCount;
    Put16(bigCount, 1);
    Put16(bigCount, 0x7FFF);  // packets that are not there
    struct Case {
        const char* name;
        std::string file;
        bool opens;
        int status;        // after the first NextFrame
        const char* row0;  // line 0 afterwards, when it opens
    } cases[] = {
        {"short header", Flic(0xAF12, 1, 4, 2, 1, "").substr(0, 100), false, 0, ""},
        {"header size below 128", Bytes({10, 0, 0, 0}) + Flic(0xAF12, 1, 4, 2, 1, "").substr(4), false, 0, ""},
        {"zero width", Flic(0xAF12, 1, 0, 2, 1, ""), false, 0, ""},
        {"huge canvas", Flic(0xAF12, 1, 65535, 65535, 1, ""), false, 0, ""},
        {"canvas over the pictures' pixel limit", Flic(0xAF12, 1, 8193, 8192, 1, ""), false, 0, ""},
        {"no chunks", Flic(0xAF12, 1, 4, 2, 1, ""), true, FLIC_ERROR, "...."},
        // Read as far as the file goes: here too little for a palette.
        {"chunk past the end", Flic(0xAF12, 1, 4, 2, 1, Frame(pal, 1).substr(0, 20)), true, 0, "...."},
        {"chunk size below 16", Flic(0xAF12, 1, 4, 2, 1, Bytes({4, 0, 0, 0, 0xFA, 0xF1}) + std::string(10, '\0')), true,
         FLIC_ERROR, "...."},
        {"unknown chunk", Flic(0xAF12, 1, 4, 2, 1, FlicChunk(0x1234, 0, 0, "")), true, FLIC_ERROR, "...."},
        {"skip and copy past the line",
         Flic(0xAF12, 1, 4, 2, 1, Frame(pal + FlicSub(12, Bytes({0, 0, 1, 0, 1, 3, 4, 2, 2, 2, 2})), 2)), true, 0,
         "...G"},
        {"repeat past the line",
         Flic(0xAF12, 1, 4, 2, 1, Frame(pal + FlicSub(12, Bytes({0, 0, 1, 0, 1, 2, -4, 3})), 2)), true, 0, "..BB"},
        {"run wider than the frame", Flic(0xAF12, 1, 4, 2, 1, Frame(pal + FlicSub(15, Bytes({1, 9, 1})), 2)), true, 0,
         "...."},
        {"fli delta lines past the height",
         Flic(0xAF12, 1, 4, 2, 1, Frame(pal + FlicSub(12, Bytes({1, 0, 0xFF, 0x7F, 1, 0, 1, 2, 0, 1, 1, 3, 3})), 2)),
         true, 0, "...."},
        {"fli delta first line past the height",
         Flic(0xAF12, 1, 4, 2, 1, Frame(pal + FlicSub(12, Bytes({9, 0, 1, 0, 1, 0, 1, 2})), 2)), true, 0, "...."},
        {"flc line skip past the height", Flic(0xAF12, 1, 4, 2, 1, Frame(pal + FlicSub(7, lineSkip), 2)), true, 0,
         "...."},
        {"flc line skips past the int range", Flic(0xAF12, 1, 4, 2, 1, Frame(pal + FlicSub(7, skipOverflow), 2)), true,
         0, "...."},
        {"flc packets past the data", Flic(0xAF12, 1, 4, 2, 1, Frame(pal + FlicSub(7, bigCount), 2)), true, 0, "...."},
        {"palette past 256 entries",
         Flic(0xAF12, 1, 4, 2, 1, Frame(FlicSub(4, Bytes({1, 0, 255, 5, 1, 2, 3})) + Raw(std::string(8, '\0')), 2)),
         true, 0, "...."},
        {"short raw frame", Flic(0xAF12, 1, 4, 2, 1, Frame(pal + Raw(Bytes({1, 1})), 2)), true, 0, "...."},
        {"sub-chunk sizes beyond the chunk", Flic(0xAF12, 1, 4, 2, 1, Frame(Bytes({0x40, 0, 0, 0, 4, 0, 1, 0}), 3)),
         true, 0, "...."},
        {"sub-chunk size below 6", Flic(0xAF12, 1, 4, 2, 1, Frame(Bytes({2, 0, 0, 0, 16, 0, 1, 1}), 1)), true, 0,
         "...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BOOL opened = FALSE;
        auto d = OpenOn<PLAnimFLIC>(c.file, &opened);
        ASSERT_EQ(opened != 0, c.opens);
        if (!c.opens) {
            EXPECT_EQ(d->GetFrameBitmap(), nullptr);
            EXPECT_EQ(d->NextFrame(0), FLIC_CLOSED);
            continue;
        }
        EXPECT_EQ(d->NextFrame(0), c.status);
        EXPECT_EQ(Row(*d, 0), c.row0);
        // An error freezes the animation on its last frame.
        if (c.status == FLIC_ERROR) {
            EXPECT_EQ(d->NextFrame(0), FLIC_ERROR);
        }
    }
}

TEST(AnimGif, FramesDelaysTransparencyAndDisposal)
{
    const std::vector<uint32_t> map = {kWhite, kRed, kGreen, kBlue};
    for (int disposal : {1, 2, 3}) {
        SCOPED_TRACE(disposal);
        GifFrame a;
        a.width = 4, a.height = 2, a.delay = 7, a.pixels = {1, 1, 1, 1, 1, 1, 1, 1};
        GifFrame b;
        b.left = 1, b.top = 0, b.width = 2, b.height = 1, b.delay = 3, b.disposal = disposal, b.pixels = {2, 2};
        GifFrame c;  // transparent index 3 leaves what is there
        c.left = 0, c.top = 1, c.width = 2, c.height = 1, c.transparent = 3, c.pixels = {3, 2};
        BOOL ok = FALSE;
        auto d = OpenOn<PLAnimGif>(Gif(4, 2, map, 0, {a, b, c}), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(d->m_bOpened, 1);
        EXPECT_EQ(d->NextFrame(0), 1);
        EXPECT_EQ(d->GetFrameDelay(), 70u);
        EXPECT_EQ(Row(*d, 0), "RRRR");
        EXPECT_EQ(d->NextFrame(0), 1);
        EXPECT_EQ(Row(*d, 0), "RGGR");
        EXPECT_EQ(d->GetFrameDelay(), 30u);
        EXPECT_EQ(d->NextFrame(0), 1);
        EXPECT_EQ(d->m_bTransparent, 1);
        EXPECT_EQ(d->m_nTransColor, 3);
        // Disposal 2 wipes the second frame's area to the background colour first; 3 puts
        // back what was there before it.
        EXPECT_EQ(Row(*d, 0), disposal == 2 ? "RWWR" : disposal == 3 ? "RRRR" : "RGGR");
        EXPECT_EQ(Row(*d, 1), "RGRR");
        // Round again: the first image starts on a wiped area.
        EXPECT_EQ(d->NextFrame(0), 1);
        EXPECT_EQ(Row(*d, 1), "RRRR");
        EXPECT_EQ(d->m_nFrame, 1);
    }
}

TEST(AnimGif, RestoringFramesDoNotPileUpAndEmptyCommentsAreRead)
{
    // A moving green dot over red, each dot put back with disposal 3: only one shows.
    const std::vector<uint32_t> map = {kWhite, kRed, kGreen};
    GifFrame back;
    back.width = 4, back.height = 1, back.pixels = {1, 1, 1, 1};
    std::vector<GifFrame> frames{back};
    for (int x = 0; x < 3; ++x) {
        GifFrame dot;
        dot.left = x, dot.width = 1, dot.height = 1, dot.disposal = 3, dot.pixels = {2};
        frames.push_back(dot);
    }
    auto d = OpenOn<PLAnimGif>(Gif(4, 1, map, 0, frames));
    const char* rows[] = {"RRRR", "GRRR", "RGRR", "RRGR"};
    for (const char* row : rows) {
        ASSERT_EQ(d->NextFrame(0), 1);
        EXPECT_EQ(Row(*d, 0), row);
    }

    // A comment extension whose first sub-block is its end mark.
    GifFrame plain;
    plain.gce = false, plain.width = 2, plain.height = 1, plain.pixels = {1, 1};
    std::string bytes = Gif(2, 1, {kWhite, kRed}, 0, {plain});
    ASSERT_EQ(bytes[19], '\x2C');  // after the screen and its two colours
    bytes.insert(19, std::string("\x21\xFE\x00", 3));
    BOOL ok = FALSE;
    auto c = OpenOn<PLAnimGif>(bytes, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(c->NextFrame(0), 1);
    EXPECT_EQ(Row(*c, 0), "RR");
}

TEST(AnimGif, InterlacingOddImagesAndDamagedFiles)
{
    // Interlaced rows land where they belong.
    GifFrame il;
    il.width = 1, il.height = 9, il.interlace = true;
    for (int y = 0; y < 9; ++y) il.pixels.push_back(static_cast<uint8_t>(y % 4));
    auto d = OpenOn<PLAnimGif>(Gif(1, 9, {kWhite, kRed, kGreen, kBlue}, 0, {il}));
    // A file of one image draws it again at each round, from the image it keeps.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(d->NextFrame(0), 1);
        std::string column;
        for (int y = 0; y < 9; ++y) column += Row(*d, y);
        EXPECT_EQ(column, "WRGBWRGBW");
        EXPECT_EQ(d->m_nFrame, 1);
    }

    // Without a control extension a frame stays 100 ms and has no transparent colour; an
    // image reaching past the screen is cut.
    GifFrame odd;
    odd.gce = false, odd.left = 1, odd.top = 1, odd.width = 3, odd.height = 2, odd.pixels = {1, 3, 2, 3, 0, 0};
    auto e = OpenOn<PLAnimGif>(Gif(3, 2, {kWhite, kRed, kGreen, kBlue}, 0, {odd}));
    ASSERT_EQ(e->NextFrame(0), 1);
    EXPECT_EQ(e->GetFrameDelay(), 100u);
    EXPECT_EQ(e->m_bTransparent, 0);
    EXPECT_EQ(Row(*e, 0), "...");  // the first image's own area only is wiped first
    EXPECT_EQ(Row(*e, 1), ".RB");

    // An index past the colour map (two colours, index 3; giflib writes none such) is black.
    BOOL ok = FALSE;
    auto past =
        OpenOn<PLAnimGif>(std::string("GIF89a") + Bytes({2, 0, 1, 0, 0x80, 0, 0, 255, 255, 255, 255,  0,    0, 0x2C, 0,
                                                         0, 0, 0, 2, 0,    1, 0, 0,   2,   2,   0xCC, 0x0A, 0, 0x3B}),
                          &ok);
    ASSERT_TRUE(ok);
    past->NextFrame(0);
    EXPECT_EQ(Row(*past, 0), "R.");

    // No colour map anywhere (giflib writes none such): nothing drawn, nothing read.
    GifFrame plain;
    plain.width = 2, plain.height = 1, plain.pixels = {1, 1};
    const std::string mapless = std::string("GIF89a") + Bytes({2, 0, 1, 0, 0, 0, 0, 0x2C, 0,    0, 0,   0,
                                                               2, 0, 1, 0, 0, 2, 2, 0x4C, 0x0A, 0, 0x3B});
    auto m = OpenOn<PLAnimGif>(mapless, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(m->NextFrame(0), 1);
    EXPECT_EQ(Row(*m, 0), "..");

    // Damaged files do not open and their decoders answer 0; nor do screens and images over
    // the still pictures' pixel limit, whose memory is never taken.
    const std::string good = Gif(2, 1, {kWhite, kRed}, 0, {plain});
    const std::string hugeScreen = std::string("GIF89a") + Bytes({0x82, 0x5A, 0x82, 0x5A, 0x80, 0, 0, 0, 0, 0, 255, 255,
                                                                  255, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44,
                                                                  0x01, 0, 0x3B});
    const std::string hugeImage = std::string("GIF89a") + Bytes({2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C,
                                                                 0, 0, 0, 0, 0x28, 0x23, 0x28, 0x23, 0, 2, 2, 0x44,
                                                                 0x01, 0, 0x3B});
    for (const std::string& bad : {Gif(2, 1, {kWhite}, 0, {}), good.substr(0, good.size() / 2), std::string("GIF89a"),
                                   std::string("not a gif at all"), std::string(), hugeScreen, hugeImage}) {
        auto b = OpenOn<PLAnimGif>(bad, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(b->m_bOpened, 0);
        EXPECT_EQ(b->GetFrameBitmap(), nullptr);
        EXPECT_EQ(b->NextFrame(0), 0);
    }
}

TEST(AnimMng, FramesThroughLibmngAndDamagedFiles)
{
    zvclock::ScopedManualClock clock(1000);
    const std::string mng = Mng(3, 2, {kRed, kGreen}, 100, 25);
    BOOL ok = FALSE;
    auto d = OpenOn<PLAnimMNG>(mng, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Row(*d, 0), "RRR");
    EXPECT_EQ(Row(*d, 1), "RRR");
    EXPECT_EQ(d->GetFrameDelay(), 250u);
    clock.Advance(250);
    EXPECT_EQ(d->NextFrame(0), 1);
    EXPECT_EQ(Row(*d, 1), "GGG");

    // A file cut in its second frame keeps the first; one without a header does not open.
    auto cut = OpenOn<PLAnimMNG>(mng.substr(0, mng.size() - 30), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Row(*cut, 0), "RRR");
    for (int i = 0; i < 3; ++i) cut->NextFrame(0);
    EXPECT_EQ(Row(*cut, 0), "RRR");
    for (const std::string& bad : {mng.substr(0, 20), std::string("junk"), std::string()}) {
        auto b = OpenOn<PLAnimMNG>(bad, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(b->GetFrameBitmap(), nullptr);
        EXPECT_EQ(b->NextFrame(0), 1);
    }
}

// The decoder of each format takes what it keeps decoded from the budget of the work it was
// made for: the frame bitmap and the format's own (a GIF's images, a FLIC's colour indexes,
// libmng's images), given back when it closes; without room it does not open, holding
// nothing.
template <class T>
void TakesFromTheWorksBudget(const std::string& bytes, long long frameBytes)
{
    constexpr long long kRoomy = 1 << 20;
    for (const long long room : {kRoomy, frameBytes + 64}) {
        SCOPED_TRACE(room);
        auto budget = std::make_shared<PLPictureBudget>(room);
        PLPictureBudget::SetCurrent(budget);
        BOOL ok = FALSE;
        auto d = OpenOn<T>(bytes, &ok);
        PLPictureBudget::SetCurrent(nullptr);
        if (room == kRoomy) {
            ASSERT_TRUE(ok);
            d->NextFrame(0);
            d->NextFrame(0);
            EXPECT_LT(budget->Left(), room - frameBytes);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(budget->Left(), room);
        }
        d.reset();
        EXPECT_EQ(budget->Left(), room);
    }
}

TEST(AnimDecoder, WhatEachKeepsIsTakenFromTheWorksBudget)
{
    zvclock::ScopedManualClock clock(1000);
    constexpr int kSide = 64;
    constexpr long long kFrameBytes = kSide * kSide * 4;
    {
        SCOPED_TRACE("GIF");
        GifFrame a, b;
        a.width = b.width = a.height = b.height = kSide;
        a.pixels.assign(kSide * kSide, 1);
        b.pixels.assign(kSide * kSide, 2);
        TakesFromTheWorksBudget<PLAnimGif>(Gif(kSide, kSide, {kWhite, kRed, kGreen}, 0, {a, b}), kFrameBytes);
    }
    {
        SCOPED_TRACE("FLIC");
        const std::string indices(kSide * kSide, '\x01');
        TakesFromTheWorksBudget<PLAnimFLIC>(
            Flic(0xAF12, 1, kSide, kSide, 5, Frame(FlicPalette(kPal) + Raw(indices), 2)), kFrameBytes);
    }
    {
        SCOPED_TRACE("MNG");
        TakesFromTheWorksBudget<PLAnimMNG>(Mng(kSide, kSide, {kRed, kGreen}, 100, 25), kFrameBytes);
    }
}

TEST(AnimDecoder, MakesTheDecoderOfItsKindOrNone)
{
    const std::string fli = Flic(0xAF11, 1, 2, 1, 5, Frame(FlicPalette(kPal) + Raw(Bytes({1, 2})), 2));
    const std::string mng = Mng(1, 1, {kRed}, 10, 1);
    GifFrame f;
    f.width = 1, f.height = 1, f.pixels = {1};
    const std::string gif = Gif(1, 1, {kWhite, kRed}, 0, {f});
    struct Case {
        int kind;
        const std::string* bytes;
        bool made;
    } cases[] = {{PL_ANIM_MNG, &mng, true},
                 {PL_ANIM_GIF, &gif, true},
                 {PL_ANIM_FLIC, &fli, true},
                 {PL_ANIM_GIF, &fli, false},
                 {PL_ANIM_FLIC, &gif, false},
                 {0x30007, &gif, false},
                 {0, &gif, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        IStream* s =
            SHCreateMemStream(reinterpret_cast<const BYTE*>(c.bytes->data()), static_cast<UINT>(c.bytes->size()));
        ASSERT_NE(s, nullptr);
        PLAnimBmp* anim = reinterpret_cast<PLAnimBmp*>(1);
        EXPECT_EQ(GetAnimDecoder().MakeAnimFromStream(s, "x", c.kind, &anim), c.made ? 1 : 0);
        EXPECT_EQ(anim != nullptr, c.made);
        if (anim) {
            anim->NextFrame(0);
            EXPECT_EQ(anim->GetFrameBitmap()->GetPixel(0, 0) & 0xFFFFFFu, kRed);
        }
        delete anim;
        EXPECT_EQ(s->Release(), 0u);  // nothing holds the stream any more
    }
    EXPECT_EQ(GetAnimDecoder().MakeAnimFromStream(nullptr, "x", PL_ANIM_GIF, nullptr), 0);
}

}  // namespace test_animpic_decoders
