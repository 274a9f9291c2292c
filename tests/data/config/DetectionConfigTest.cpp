/*
 * Pins the 17-byte DetectionConfig record, in which detection fields lie over parts of the
 * sampling block. Expected texts are put together from a head, a sampling part and a tail, then
 * compared through the shared Expect helpers. Because bits and bytes overlap, some field
 * combinations do not read back as they were set, and the tests fix exactly what comes back.
 */
#include "data/config/DetectionConfig.h"

#include <gtest/gtest.h>

#include "RecordCases.h"

namespace tavorin {
namespace {

using namespace test;

std::string detectionText(const std::string& head, const std::string& sampling, const std::string& tail)
{
    return "DetectionConfig" + head + sampling + tail;
}

const std::string kNoAlgorithm =
    " --adoptSettings=false --enableAlgorithm=false --resetAlgorithm=false --adoptGlobal=false --type=0";
const std::string kNoThresholds =
    " --inputSelection=0 --actionThreshold=0 --offsetThreshold=0 --restThreshold=0 --smashThreshold=0 "
    "--minimumVolume=0 --globalSettings=0";

TEST(DetectionConfig, DefaultCarriesNoModulus)
{
    Bytes bytes(17, 0);
    bytes[0] = 0x03;
    ExpectDefault<DetectionConfig>(
        bytes, detectionText(kNoAlgorithm,
                             " --enableSampling=true --enableTransmit=true --enableLogging=false --adoptMod=false "
                             "--mod=1",
                             kNoThresholds));
    // A fresh record prints mod 1 but writes zeros where the modulus is read, so reading its bytes
    // back gives 0.
    EXPECT_EQ(DetectionConfig(bytes.data()).mod, 0u);
}

TEST(DetectionConfig, GoldenVectors)
{
    Bytes flagsOnly(17, 0);
    flagsOnly[0] = 0xC7;
    flagsOnly[1] = 0xFF;
    Bytes flagsWritten = flagsOnly;
    flagsWritten[1] = 0x03;
    // In the first case bytes 2 and 3 are read twice: as mod 0x0501 = 1281, and as input selection
    // 5 followed by the high byte of action threshold 0x0102 = 258. The flag byte 0x1B likewise
    // yields both type 3 and adoptMod.
    ExpectGolden<DetectionConfig>({
        {"fields over the sampling part",
         {0x1B, 0x03, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x00, 0x00, 0x01, 0x02},
         detectionText(" --adoptSettings=false --enableAlgorithm=false --resetAlgorithm=true --adoptGlobal=true "
                       "--type=3",
                       " --enableSampling=true --enableTransmit=true --enableLogging=false --adoptMod=true "
                       "--mod=1281",
                       " --inputSelection=5 --actionThreshold=258 --offsetThreshold=772 --restThreshold=1286 "
                       "--smashThreshold=1800 --minimumVolume=2314 --globalSettings=258")},
        {"every flag, reserved bits of byte 1", flagsOnly,
         detectionText(" --adoptSettings=true --enableAlgorithm=true --resetAlgorithm=true --adoptGlobal=true "
                       "--type=0",
                       " --enableSampling=true --enableTransmit=true --enableLogging=true --adoptMod=false --mod=0",
                       kNoThresholds),
         flagsWritten},
    });
}

TEST(DetectionConfig, TypeSharesItsLowestBitWithAdoptMod)
{
    DetectionConfig record;
    record.type = 2;
    record.adoptMod = true;
    // Type 2 puts 0x10 into byte 0 and adoptMod puts 0x08 there. Together they fill the lowest two
    // bits of the type field, which reads as 3.
    EXPECT_EQ(DetectionConfig(bytesOf(record).data()).type, 3u);
}

TEST(DetectionConfig, TypeNeverReachesTheFlagsAboveIt)
{
    ExpectOutOfBounds<DetectionConfig>({{"DetectionConfig --type=8", "number=8 out of range[0,7]"}});
    DetectionConfig record;
    record.enableSampling = false;
    record.enableTransmit = false;
    record.type = 0xFF;
    // Text input is range checked, but a field set directly is not, so writing has to mask it:
    // 0xFF & 7 = 7, shifted left by 3, is 0x38. Without the mask the type would spill into the two
    // flags above it.
    EXPECT_EQ(bytesOf(record)[0], 0x38);
    ExpectParseError<DetectionConfig>("DetectionConfig --restThreshold=low", "DetectionConfig",
                                      "data/config/DetectionConfig.cpp");
}

}  // namespace
}  // namespace tavorin
