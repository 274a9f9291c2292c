/*
 * Checks that CorrelationConfig carries its four one-byte fields between bytes and text without
 * judging their values. Defaults and golden vectors go through the shared Expect helpers, and the
 * last test covers narrowing and parse errors.
 */
#include "data/config/CorrelationConfig.h"

#include <gtest/gtest.h>

#include "RecordCases.h"

namespace tavorin {
namespace {

using namespace test;

TEST(CorrelationConfig, Default)
{
    ExpectDefault<CorrelationConfig>(
        {0x01, 0x01, 0x04, 0x01, 0x00, 0x00},
        "CorrelationConfig --windowSize=1 --windowOverlap=1 --history=4 --minimumHistory=1");
    EXPECT_EQ(textOf(fromText<CorrelationConfig>("CorrelationConfig")), textOf(CorrelationConfig()));
}

TEST(CorrelationConfig, GoldenVectors)
{
    // The last two of the six bytes belong to no field, so 0x12 0x34 is written back as zeros.
    ExpectGolden<CorrelationConfig>({
        {"nothing is checked", {0x00, 0xFF, 0x00, 0xFF, 0x12, 0x34},
         "CorrelationConfig --windowSize=0 --windowOverlap=255 --history=0 --minimumHistory=255",
         {0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00}},
    });
}

TEST(CorrelationConfig, TextKeepsTheLowByte)
{
    // 300 - 256 = 44, so an oversized number is cut and not refused.
    EXPECT_EQ(fromText<CorrelationConfig>("CorrelationConfig --history=300").history, 44);
    ExpectParseError<CorrelationConfig>("CorrelationConfig --history=long", "CorrelationConfig",
                                        "data/config/CorrelationConfig.cpp");
}

}  // namespace
}  // namespace tavorin
