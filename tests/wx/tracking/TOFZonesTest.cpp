/*
 * Checks the arithmetic behind a picture of time-of-flight zones without opening a window. A
 * reading becomes a level from 0 to 255 or one of two special codes, and the level becomes a
 * colour; the other functions pick the zone at a picture position, the panel of an interlaced
 * sample, a number typed as text and the zones along one side. The tests share no state and can
 * run in any order. Tables of cases print their inputs on failure, so a broken row can be told
 * from its neighbours.
 */
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "wx/tracking/TOFZones.h"

namespace {

TEST(TOFZones, LevelsOfReadings)
{
    struct Case {
        double value;
        std::uint32_t wordSize;
        std::int32_t min;
        std::int32_t max;
        int level;
    };
    // The no-target code is half the word's range, 2^15 = 32768 for 16 bits, and it matches with
    // either sign and one step off, while 32766 is already a reading. Levels are rounded: 1050 on
    // the scale 100..2000 gives 950 / 1900 * 255 = 127.5, so 128, and 1049.9 gives 127.49, so 127.
    const Case cases[] = {
        {32768, 16, 100, 2000, tof::kNoTarget},
        {32767, 16, 100, 2000, tof::kNoTarget},
        {32769, 16, 100, 2000, tof::kNoTarget},
        {-32768, 16, 100, 2000, tof::kNoTarget},
        {32768.7, 16, 100, 2000, tof::kNoTarget},
        {32766, 16, 100, 2000, 255},
        {1050, 16, 100, 2000, 128},
        {1049.9, 16, 100, 2000, 127},
        {100, 16, 100, 2000, 0},
        {50, 16, 100, 2000, 0},
        {-5, 16, 100, 2000, tof::kNegativeReading},
        {-0.5, 16, 100, 2000, tof::kNegativeReading},
        // Max below Min, and equal to it: every valid reading is past Max.
        {0, 16, 100, 50, 255},
        {1000, 16, 100, 50, 255},
        {1000, 16, 100, 100, 255},
        {20, 16, 100, 100, 255},
        // No no-target code without a word; a word of 32 bits or more still has one.
        {32768, 0, 100, 2000, 255},
        {-32768, 0, 100, 2000, tof::kNegativeReading},
        {2147483648.0, 32, 100, 2000, tof::kNoTarget},
        {32768, 32, 100, 2000, 255},
        {128, 8, 0, 1000, tof::kNoTarget},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tof::ZoneLevel(c.value, c.wordSize, c.min, c.max), c.level)
            << c.value << " word " << c.wordSize << " scale " << c.min << ".." << c.max;
    }
}

TEST(TOFZones, ColoursOfLevels)
{
    // The two special codes have colours of their own, so neither can be taken for a grey level.
    EXPECT_EQ(tof::LevelColour(tof::kNoTarget), wxColour(220, 20, 60));
    EXPECT_EQ(tof::LevelColour(tof::kNegativeReading), wxColour(176, 196, 222));
    EXPECT_EQ(tof::LevelColour(0), wxColour(0, 0, 0));
    EXPECT_EQ(tof::LevelColour(128), wxColour(128, 128, 128));
    EXPECT_EQ(tof::LevelColour(255), wxColour(255, 255, 255));
}

TEST(TOFZones, CornersOfARotatedAndMirroredPicture)
{
    struct Case {
        int rotate;
        bool flipHor;
        bool flipVer;
        std::uint32_t topLeft, topRight, bottomLeft, bottomRight;
    };
    // Corners hold the row-by-row index of an 8 by 8 grid, so 56 is the start of the last row.
    // Rotate 1 is a clockwise quarter turn, bringing 56 to the top left. The mirror acts on the
    // turned picture: {1, true, false} swaps left and right of 56, 0 and gives 0, 56; mirroring
    // first would put 63 there. Values outside 0..3 mean no turn, so -1 is not read as 3.
    const Case cases[] = {
        {0, false, false, 0, 7, 56, 63},  {0, true, false, 7, 0, 63, 56}, {0, false, true, 56, 63, 0, 7},
        {1, false, false, 56, 0, 63, 7},  {1, true, false, 0, 56, 7, 63}, {2, false, false, 63, 56, 7, 0},
        {3, false, false, 7, 63, 0, 56},  {4, false, false, 0, 7, 56, 63}, {-1, false, false, 0, 7, 56, 63},
    };
    for (const Case& c : cases) {
        const auto at = [&c](std::uint32_t row, std::uint32_t column) {
            return tof::ZoneIndex(8, c.rotate, c.flipHor, c.flipVer, row, column);
        };
        EXPECT_EQ(at(0, 0), c.topLeft) << c.rotate << c.flipHor << c.flipVer;
        EXPECT_EQ(at(0, 7), c.topRight) << c.rotate << c.flipHor << c.flipVer;
        EXPECT_EQ(at(7, 0), c.bottomLeft) << c.rotate << c.flipHor << c.flipVer;
        EXPECT_EQ(at(7, 7), c.bottomRight) << c.rotate << c.flipHor << c.flipVer;
    }
}

TEST(TOFZones, PanelOfAnInterlacedSample)
{
    struct Case {
        std::uint32_t sensorCount, interlacingFactor, mod;
        std::uint32_t counter;
        std::uint32_t panel;
    };
    // Counters start at 1, and each phase lasts mod counters before the next begins. Phases lie
    // sensorCount / interlacingFactor panels apart: for 8, 4, 2 and counter 5, (5 - 1) / 2 is
    // phase 2, times 8 / 4 is panel 4. In the last row a product cut to 32 bits would be
    // 4294967041 and lead to panel 0 instead of 1.
    const Case cases[] = {
        {4, 4, 1, 1, 0}, {4, 4, 1, 2, 1}, {4, 4, 1, 3, 2}, {4, 4, 1, 4, 3}, {4, 4, 1, 5, 0},
        {4, 2, 1, 1, 0}, {4, 2, 1, 2, 2},
        {2, 2, 2, 1, 0}, {2, 2, 2, 2, 0}, {2, 2, 2, 3, 1}, {2, 2, 2, 4, 1},
        {8, 4, 2, 1, 0}, {8, 4, 2, 3, 2}, {8, 4, 2, 5, 4}, {8, 4, 2, 7, 6},
        // Counter 0 wraps to the largest counter.
        {4, 4, 1, 0, 3},
        // Zero factors read as 1.
        {4, 0, 0, 1, 0}, {4, 0, 0, 2, 0}, {4, 4, 0, 2, 1}, {1, 0, 1, 9, 0},
        // A factor and divider whose product passes 32 bits.
        {255, 255, 0xFFFFFFFFu, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tof::InterlacedPanel(c.counter, c.sensorCount, c.interlacingFactor, c.mod), c.panel)
            << c.sensorCount << "/" << c.interlacingFactor << "/" << c.mod << " counter " << c.counter;
    }
}

TEST(TOFZones, FieldRules)
{
    struct Case {
        const char* text;
        std::int64_t lowest, highest;
        std::optional<std::int64_t> value;
    };
    // The whole text must be a decimal integer inside the inclusive bounds; a value out of range
    // is refused, not clamped. The 20-digit row does not fit 64 bits either and must not wrap into
    // the range.
    const Case cases[] = {
        {"10", 1, 10, 10},   {"11", 1, 10, std::nullopt}, {"0", 1, 10, std::nullopt},
        {"abc", 1, 10, std::nullopt}, {"", 1, 10, std::nullopt}, {"1", 1, 10, 1},
        {"-1", 0, 100, std::nullopt}, {"100", 0, 100, 100}, {"101", 0, 100, std::nullopt},
        {" 5", 0, 100, std::nullopt}, {"5 ", 0, 100, std::nullopt}, {"5.0", 0, 100, std::nullopt},
        {"0x5", 0, 100, std::nullopt}, {"-", -10, 10, std::nullopt}, {"+7", 0, 10, 7},
        {"-2147483648", INT32_MIN, INT32_MAX, INT32_MIN}, {"2147483648", INT32_MIN, INT32_MAX, std::nullopt},
        {"99999999999999999999", INT32_MIN, INT32_MAX, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tof::ParseField(c.text, c.lowest, c.highest), c.value) << '"' << c.text << '"';
    }
}

TEST(TOFZones, ZonesOfACode)
{
    EXPECT_EQ(tof::ZonesPerSide(0), 4u);
    EXPECT_EQ(tof::ZonesPerSide(1), 8u);
    // An unknown code gives 0 zones, which callers have to expect before dividing by it.
    EXPECT_EQ(tof::ZonesPerSide(2), 0u);
}

}  // namespace
