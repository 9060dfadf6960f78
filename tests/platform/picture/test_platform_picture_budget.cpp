// A decoder given a budget: each bitmap takes its pixels' bytes from it and gives them back
// when emptied or destroyed; a picture whose bytes, with the decoder's working memory, are
// not left is refused with the kit's error and an empty bitmap.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/picture/planydec.h"
#include "platform/picture/plbudget.h"
#include "platform/picture/plexcept.h"

namespace test_platform_picture_budget {

std::string Segment(int marker, const std::string& body)
{
    const size_t n = body.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} + body;
}

// A grey JPEG of w x h: baseline, or progressive with one DC scan (its coefficients kept
// whole, two bytes each, until the end). Every block is mid grey.
std::string GreyJpeg(int w, int h, bool progressive)
{
    const std::string dqt = Segment(0xDB, std::string(1, '\0') + std::string(64, '\1'));
    const std::string sof = Segment(progressive ? 0xC2 : 0xC0,
                                    std::string{8, static_cast<char>(h >> 8), static_cast<char>(h & 0xFF),
                                                static_cast<char>(w >> 8), static_cast<char>(w & 0xFF), 1, 1, 0x11, 0});
    // DC table 0 (one code of length 1, category 0) and AC table 0 (one code, end of block).
    std::string tables = std::string{0x00, 1} + std::string(15, '\0') + std::string(1, '\0');
    tables += std::string{0x10, 1} + std::string(15, '\0') + std::string(1, '\0');
    const std::string dht = Segment(0xC4, tables);
    const std::string sos = Segment(0xDA, progressive ? std::string{1, 1, 0x00, 0, 0, 0} : std::string{1, 1, 0x00, 0, 63, 0});
    // Each block is one zero bit a code: DC category 0, and end of block in the baseline form.
    const long long blocks = static_cast<long long>((w + 7) / 8) * ((h + 7) / 8);
    const std::string data(static_cast<size_t>((blocks * (progressive ? 1 : 2) + 7) / 8), '\0');
    return "\xFF\xD8" + dqt + sof + dht + sos + data + "\xFF\xD9";
}

int Decode(PLAnyPicDecoder& decoder, const std::string& bytes, PLBmp* bmp)
{
    try {
        decoder.MakeBmpFromMemory(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), bmp);
    } catch (const PLTextException& e) {
        return e.GetCode();
    }
    return 0;
}

TEST(PictureBudget, BitmapsTakeTheirBytesAndGiveThemBack)
{
    const long long picture = 64LL * 32 * 4;
    auto budget = std::make_shared<PLPictureBudget>(2 * picture);
    PLAnyPicDecoder decoder;
    decoder.SetBudget(budget);
    const std::string baseline = GreyJpeg(64, 32, false);
    PLWinBmp a, b, c;
    ASSERT_EQ(Decode(decoder, baseline, &a), 0);
    EXPECT_EQ(a.GetWidth(), 64);
    EXPECT_EQ(budget->Left(), picture);
    ASSERT_EQ(Decode(decoder, baseline, &b), 0);
    EXPECT_EQ(budget->Left(), 0);
    EXPECT_EQ(Decode(decoder, baseline, &c), PL_ERRNO_MEMORY);
    EXPECT_TRUE(c.IsEmpty());

    a.Empty();
    EXPECT_EQ(budget->Left(), picture);
    ASSERT_EQ(Decode(decoder, baseline, &c), 0);
    {
        PLWinBmp gone;
        c.Empty();
        ASSERT_EQ(Decode(decoder, baseline, &gone), 0);
        EXPECT_EQ(budget->Left(), 0);
    }
    EXPECT_EQ(budget->Left(), picture);
    // Making the bitmap again from another picture gives the old share back first.
    ASSERT_EQ(Decode(decoder, baseline, &b), 0);
    EXPECT_EQ(budget->Left(), picture);

    // Without a budget, or once its owner has let it go, nothing is counted.
    PLAnyPicDecoder free;
    PLWinBmp d;
    EXPECT_EQ(Decode(free, baseline, &d), 0);
    EXPECT_EQ(budget->Left(), picture);
    decoder.SetBudget(std::make_shared<PLPictureBudget>(0));
    EXPECT_EQ(Decode(decoder, baseline, &d), 0);
}

TEST(PictureBudget, AProgressivePictureNeedsRoomForItsCoefficientsWhileDecoding)
{
    const long long pixels = 256LL * 256 * 4, coefficients = 256LL * 256 * 2;
    PLAnyPicDecoder decoder;
    PLWinBmp bmp;
    // Room for the pixels but not the coefficients beside them: refused.
    auto tight = std::make_shared<PLPictureBudget>(pixels + coefficients - 1);
    decoder.SetBudget(tight);
    EXPECT_EQ(Decode(decoder, GreyJpeg(256, 256, true), &bmp), PL_ERRNO_MEMORY);
    EXPECT_TRUE(bmp.IsEmpty());
    // The baseline form needs no more than its pixels.
    EXPECT_EQ(Decode(decoder, GreyJpeg(256, 256, false), &bmp), 0);
    bmp.Empty();
    // With room for both it decodes, and keeps only the pixels' share.
    auto budget = std::make_shared<PLPictureBudget>(pixels + coefficients);
    decoder.SetBudget(budget);
    ASSERT_EQ(Decode(decoder, GreyJpeg(256, 256, true), &bmp), 0);
    EXPECT_EQ(bmp.GetPixel(100, 100) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(budget->Left(), coefficients);
}

// A budget inside another: what it gives is the outer one's too, and a take either holds in
// both or in neither. When either has no room its reclaimer is asked first, once.
TEST(PictureBudget, NestedBudgetsTakeFromBothAndAskTheirReclaimersForRoom)
{
    auto ceiling = std::make_shared<PLPictureBudget>(1000);
    auto work = std::make_shared<PLPictureBudget>(600, ceiling);
    auto kept = PLPictureBudget::Take(ceiling, 500, 0);  // what an earlier work left
    ASSERT_TRUE(kept);
    int asked = 0;
    ceiling->SetReclaim([&](long long wanted) {
        ++asked;
        EXPECT_EQ(wanted, 100);
        const bool had = kept != nullptr;
        kept.reset();
        return had;
    });
    auto a = PLPictureBudget::Take(work, 400, 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(work->Left(), 200);
    EXPECT_EQ(ceiling->Left(), 100);
    // The ceiling lacks 100: what it kept goes, and the take holds in both.
    PLBudgetShare share(work);
    EXPECT_TRUE(share.Hold(200));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ceiling->Left(), 400);
    EXPECT_EQ(work->Left(), 0);
    // The work has no room: nothing is taken from the ceiling either.
    EXPECT_FALSE(share.Hold(201));
    EXPECT_EQ(ceiling->Left(), 400);
    // A share moves to another budget only when that one has room for it all.
    auto small = std::make_shared<PLPictureBudget>(100, ceiling);
    EXPECT_FALSE(share.MoveTo(small));
    auto next = std::make_shared<PLPictureBudget>(300, ceiling);
    EXPECT_TRUE(share.MoveTo(next));
    EXPECT_EQ(work->Left(), 200);
    EXPECT_EQ(next->Left(), 100);
    EXPECT_EQ(ceiling->Left(), 400);
    a.reset();
    share.Hold(0);
    EXPECT_EQ(ceiling->Left(), 1000);
}

}  // namespace test_platform_picture_budget
