/*
 * Checks the six-byte logging record and its text form: defaults, bits that reading ignores, and
 * values too large for their bytes.
 */
#include "data/config/LoggingConfig.h"

#include <gtest/gtest.h>

#include "RecordCases.h"

namespace tavorin {
namespace {

using namespace test;

TEST(LoggingConfig, Default)
{
    ExpectDefault<LoggingConfig>({0x00, 0x00, 0x05, 0x00, 0x00, 0x00},
                                 "LoggingConfig --autoStart=false --type=5 --frameSize=0 --monitoringHistoryLength=0");
    EXPECT_EQ(textOf(fromText<LoggingConfig>("LoggingConfig")), textOf(LoggingConfig()));
}

TEST(LoggingConfig, GoldenVectors)
{
    // Of the first byte only bit 0 counts, and the second and last bytes are written as 0. 0x10 is
    // frame size 16 and 0x3C is history length 60.
    ExpectGolden<LoggingConfig>({
        {"reserved bits and bytes", {0xFF, 0xFF, 0x01, 0x10, 0x3C, 0xFF},
         "LoggingConfig --autoStart=true --type=1 --frameSize=16 --monitoringHistoryLength=60",
         {0x01, 0x00, 0x01, 0x10, 0x3C, 0x00}},
    });
}

TEST(LoggingConfig, TypeKeepsAllItsBitsOutsideTheByteForm)
{
    const auto record = fromText<LoggingConfig>("LoggingConfig --type=261 --monitoringHistoryLength=300");
    // The type stays whole in memory and is cut only when written: 261 is 0x105, so 0x05 goes out.
    // The history length is already cut when parsed: 300 - 256 = 44 = 0x2C.
    EXPECT_EQ(record.type, 261u);
    EXPECT_EQ(record.monitoringHistoryLength, 44);
    EXPECT_NE(textOf(record).find(" --type=261 "), std::string::npos);
    EXPECT_EQ(bytesOf(record), (Bytes{0x00, 0x00, 0x05, 0x00, 0x2C, 0x00}));
    ExpectParseError<LoggingConfig>("LoggingConfig --autoStart=later", "LoggingConfig",
                                    "data/config/LoggingConfig.cpp");
}

}  // namespace
}  // namespace tavorin
