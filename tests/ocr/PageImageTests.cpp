#include "ocr/PageImage.h"

#include <gtest/gtest.h>

namespace nearkit::TextExtractor {
namespace {

GreyImage filled(int width, int height, uint8_t grey)
{
    return GreyImage { width, height, width, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height), grey) };
}

void paint(GreyImage& image, int left, int top, int right, int bottom, uint8_t grey)
{
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.stride) + static_cast<size_t>(x)] = grey;
    }
}

uint8_t at(const GreyImage& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.stride) + static_cast<size_t>(x)];
}

// "Text": strokes 4 pixels wide and 20 high, 6 apart, in lines 40 pixels apart.
void writeLines(GreyImage& image, int left, int top, int right, int bottom, uint8_t ink)
{
    for (int line = top; line + 20 <= bottom; line += 40) {
        for (int x = left; x + 4 <= right; x += 10)
            paint(image, x, line, x + 4, line + 20, ink);
    }
}

TEST(TextDarkOnLight, InvertsOnlyRegionsWhoseTextIsLighterThanTheirGround)
{
    struct Case {
        const char* name;
        GreyImage image;
        bool inverted;
    };
    GreyImage page = filled(600, 800, 250);
    writeLines(page, 40, 40, 560, 760, 10);
    GreyImage sign = filled(600, 400, 90);   // white on green, as grey
    writeLines(sign, 40, 40, 560, 360, 255);
    GreyImage panel = filled(600, 800, 250);   // black text on a dark grey panel, on a white page
    paint(panel, 0, 0, 600, 400, 110);
    writeLines(panel, 40, 40, 560, 760, 0);
    GreyImage heavy = filled(600, 400, 250);   // one heading of heavy strokes, almost solid
    paint(heavy, 40, 40, 100, 100, 0);

    const Case cases[] = {
        { "dark text on light", page, false },
        { "light text on a dark ground", sign, true },
        { "dark text on a dark grey panel", panel, false },
        { "a heavy stroke is no ground", heavy, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = withTextDarkOnLight(c.image, inkThreshold(c.image));
        EXPECT_EQ(result.has_value(), c.inverted);
    }

    auto inverted = withTextDarkOnLight(sign, inkThreshold(sign));
    ASSERT_TRUE(inverted);
    EXPECT_EQ(at(*inverted, 5, 5), 255);     // the ground becomes white, not mid grey
    EXPECT_EQ(at(*inverted, 41, 41), 0);     // the text black
}

TEST(TextDarkOnLight, InvertsTheDarkHalfOfAPageAndLeavesTheLightHalf)
{
    GreyImage page = filled(600, 800, 250);
    paint(page, 0, 0, 600, 400, 30);
    writeLines(page, 40, 40, 560, 360, 230);
    writeLines(page, 40, 440, 560, 760, 20);
    auto result = withTextDarkOnLight(page, inkThreshold(page));
    ASSERT_TRUE(result);
    EXPECT_EQ(at(*result, 300, 10), 255);   // dark ground made light
    EXPECT_LT(at(*result, 41, 41), 64);     // its light text made dark
    EXPECT_EQ(at(*result, 300, 790), 250);  // the light half as it was
    EXPECT_EQ(at(*result, 41, 441), 20);
}

TEST(TurnedClockwise, MovesEachCornerAQuarterTurnOn)
{
    GreyImage image = filled(3, 2, 0);
    image.pixels = { 1, 2, 3, 4, 5, 6 };   // 1 2 3 / 4 5 6
    GreyImage quarter = turnedClockwise(image, 1);
    EXPECT_EQ(quarter.width, 2);
    EXPECT_EQ(quarter.height, 3);
    EXPECT_EQ(quarter.pixels, (std::vector<uint8_t> { 4, 1, 5, 2, 6, 3 }));
    EXPECT_EQ(turnedClockwise(image, 2).pixels, (std::vector<uint8_t> { 6, 5, 4, 3, 2, 1 }));
    EXPECT_EQ(turnedClockwise(image, 3).pixels, (std::vector<uint8_t> { 3, 6, 2, 5, 1, 4 }));
    EXPECT_EQ(turnedClockwise(turnedClockwise(image, 3), 1).pixels, image.pixels);
}

TEST(InkBands, CutsOnlyBetweenLinesAndSharesTheInk)
{
    GreyImage page = filled(400, 1000, 255);
    writeLines(page, 20, 20, 380, 980, 0);   // 24 lines, 20 rows of ink every 40 rows
    auto bands = inkBands(page, inkThreshold(page), 4);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands.front().top, 0);
    EXPECT_EQ(bands.back().bottom, 1000);
    for (size_t i = 0; i < bands.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            EXPECT_EQ(bands[i].top, bands[i - 1].bottom);
        }
        // Each band holds whole lines, six of them.
        EXPECT_GE((bands[i].top - 20 + 40) % 40, 20);
        EXPECT_NEAR(bands[i].bottom - bands[i].top, 240, 40);
    }

    struct Case {
        const char* name;
        GreyImage image;
        int count;
        size_t bands;
    };
    GreyImage solid = filled(400, 300, 255);
    paint(solid, 0, 0, 400, 300, 0);
    GreyImage sixLines = filled(400, 300, 255);
    writeLines(sixLines, 20, 20, 380, 260, 0);
    const Case cases[] = {
        { "no gap", solid, 8, 1 },
        { "a white page", filled(400, 300, 255), 8, 1 },
        { "three lines a band at least", sixLines, 8, 2 },
        { "one engine", page, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = inkBands(c.image, inkThreshold(c.image), c.count);
        ASSERT_EQ(found.size(), c.bands);
        EXPECT_EQ(found.front().top, 0);
        EXPECT_EQ(found.back().bottom, c.image.height);
    }
}

}
}
