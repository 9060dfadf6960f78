// Helpers of the math objects' tests: the extra action rows of a type, the order of saved
// keys, and a control with a script binding and a white back buffer whose pixels they read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docmodel/ZVDObjData.h"
#include "tests/player/script_fixture.h"

namespace mathtest {

constexpr uint32_t kWhitePixel = 0xFFFFFF;

// The names of the rows after the 18 common ones, which come first and unchanged.
inline std::vector<std::string> RowNames(CZVDObjData& d)
{
    ZVDActionRow* rows = nullptr;
    int n = 0;
    EXPECT_TRUE(d.GetActionTable(&rows, &n));
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(rows[i].Name);
    // The common rows come first and unchanged.
    EXPECT_GE(n, ZVD_COMMON_ACTION_COUNT);
    if (n >= ZVD_COMMON_ACTION_COUNT) {
        EXPECT_EQ(std::memcmp(rows, g_ZVDCommonActions, sizeof(ZVDActionRow) * ZVD_COMMON_ACTION_COUNT), 0);
    }
    std::free(rows);
    return std::vector<std::string>(names.begin() + std::min<size_t>(names.size(), ZVD_COMMON_ACTION_COUNT),
                                    names.end());
}

// The positions of the tags' first child elements in the saved XML, in the order given.
inline void ExpectInOrder(const std::string& xml, const std::vector<std::string>& tags)
{
    size_t at = 0;
    for (const std::string& t : tags) {
        const size_t p = xml.find("<" + t, at);
        ASSERT_NE(p, std::string::npos) << t << " missing or out of order in " << xml;
        at = p + 1;
    }
}

class BackBufferCtrl : public scripttest::ScriptCtrl {
public:
    BackBufferCtrl(int width, int height) : width_(width), height_(height)
    {
        m_rcView = RECT{0, 0, width, height};
        CreateBackBuffer();
        Clear();
    }
    ~BackBufferCtrl() override { DeleteBackBuffer(); }
    // Pixel (x, y) of the back buffer, 0xRRGGBB.
    uint32_t Pixel(int x, int y) const { return GetBackBuffer()->GetPixel(x, y) & 0xFFFFFFu; }
    void Clear()
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) GetBackBuffer()->SetPixel(x, y, 0xFF000000u | kWhitePixel);
    }
    // The box of the pixels that are not white within the area.
    RECT Ink(RECT area) const
    {
        RECT box = {area.right, area.bottom, area.left, area.top};
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (Pixel(x, y) != kWhitePixel) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    // The number of pixels of that colour within the area.
    int Count(uint32_t colour, RECT area) const
    {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) n += Pixel(x, y) == colour;
        return n;
    }

private:
    int width_, height_;
};

}  // namespace mathtest
