/*
 * Checks AccelConfig, a 16-byte record, and AccelConfigExt, which puts four bytes before that
 * block and two after it. Bytes 0 and 1 hold flags, rate, range and hardware type, with rate and
 * range laid out differently for type 0 and type 1; modulus, three offsets and three scales follow
 * as big-endian 16-bit numbers. The tests feed in bytes or option text, then compare fields,
 * rewritten bytes, printed text and the derived range factor and channel.
 */
#include "data/config/AccelConfig.h"

#include <gtest/gtest.h>

#include "RecordCases.h"

namespace tavorin {
namespace {

using namespace test;

const std::string kSamplingDefaults =
    " --enableSampling=true --enableTransmit=true --enableLogging=false --adoptMod=false --mod=1";
// Has to stay below kSamplingDefaults: these strings are built in order of definition, and this
// one copies the other.
const std::string kAccelConfigBlockDefaults =
    kSamplingDefaults +
    " --adoptScale=false --scaleX=1 --scaleY=1 --scaleZ=1 --adoptOffset=false --offsetX=0 --offsetY=0 --offsetZ=0";

// Type 1 at rate 13 and range 2, logging on, modulus 258, offsets -1, 4660,
// -32768 and scales 0.5, -1, -16.
const Bytes kType1Bytes{0x45, 0x33, 0x01, 0x02, 0xFF, 0xFF, 0x12, 0x34,
                        0x80, 0x00, 0x04, 0x00, 0xF8, 0x00, 0x80, 0x00};
// For type 1 the five rate bits are split: 0x45 has 01 in its top two bits and 0x33 has 011 in its
// low three, giving 3 * 4 + 1 = 13. The rest of 0x33 is range 2 in bits 3 and 4 and type 1 from
// bit 5 up.
const std::string kType1Items =
    " --hardwareType=1 --hardwareRate1=13 --hardwareScale1=2 --enableSampling=true --enableTransmit=false "
    "--enableLogging=true --adoptMod=false --mod=258 --adoptScale=false --scaleX=0.5 --scaleY=-1 --scaleZ=-16 "
    "--adoptOffset=false --offsetX=-1 --offsetY=4660 --offsetZ=-32768";

Bytes concat(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(AccelConfig, Defaults)
{
    ExpectDefault<AccelConfig>(
        {0x83, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00},
        "AccelConfig --hardwareType=0 --hardwareRate0=2 --hardwareScale0=true" + kAccelConfigBlockDefaults);
    ExpectDefault<AccelConfigExt>({0x00, 0xFF, 0x0F, 0x07, 0xC3, 0x24, 0x00, 0x01, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x00},
                                  "AccelConfigExt --instance=0 --samplingChannel=255 --wordSize=16 "
                                  "--channelPositionMask=7 --hardwareType=1 --hardwareRate1=19 --hardwareScale1=0" +
                                      kAccelConfigBlockDefaults);
}

TEST(AccelConfig, GoldenVectors)
{
    // A modulus or scale of zero in the bytes reads as 1 and is written back as 1, whereas
    // ADCConfig keeps its zeros. Of the bits 0x38 in 0x3B, just adoptMod, 0x08, survives.
    ExpectGolden<AccelConfig>({
        {"type 1, split rate index, offsets and scales", kType1Bytes, "AccelConfig" + kType1Items},
        {"adopt bits, zero scales and zero modulus",
         {0x3B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         "AccelConfig --hardwareType=0 --hardwareRate0=0 --hardwareScale0=true --enableSampling=true "
         "--enableTransmit=true --enableLogging=false --adoptMod=true --mod=1 --adoptScale=false --scaleX=1 "
         "--scaleY=1 --scaleZ=1 --adoptOffset=false --offsetX=0 --offsetY=0 --offsetZ=0",
         {0x0B, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00}},
    });
    // The four bytes in front are instance, sampling channel, word size minus one and axis mask,
    // so 0x07 in the third means 8 bits. The two bytes after the block are written as zero.
    ExpectGolden<AccelConfigExt>({
        {"instance 7 in channel 2, 8-bit words, axes X and Z",
         concat(concat({0x07, 0x02, 0x07, 0x05}, kType1Bytes), {0xAB, 0xCD}),
         "AccelConfigExt --instance=7 --samplingChannel=2 --wordSize=8 --channelPositionMask=5" + kType1Items,
         concat(concat({0x07, 0x02, 0x07, 0x05}, kType1Bytes), {0x00, 0x00})},
    });
}

TEST(AccelConfig, EveryFieldIsReadWhateverTheType)
{
    // Both types read the same bits: the top of 0x83 is rate 2 for type 0, and together with the
    // low bits of 0x01 it is 1 * 4 + 2 = 6 for type 1.
    const Bytes bytes{0x83, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00};
    const AccelConfig record(bytes.data());
    EXPECT_EQ(record.hardwareType, ACCEL_TYPE_LIS3LV02);
    EXPECT_EQ(record.hardwareRate0, 2);
    EXPECT_TRUE(record.hardwareScale0);
    EXPECT_EQ(record.hardwareRate1, 6);
    EXPECT_EQ(record.hardwareScale1, 0);
}

TEST(AccelConfig, UnknownTypeFromBytes)
{
    Bytes bytes(16, 0);
    bytes[0] = 0xC3;
    bytes[1] = 0x5F;  // type 2 with every other bit of byte 1 set
    const AccelConfig record(bytes.data());
    EXPECT_EQ(record.hardwareType, 2);
    // For type 2 the writer keeps the flags and the type but no rate or range: 0xC3 loses its top
    // bits and 0x5F shrinks to 0x40.
    EXPECT_EQ(bytesOf(record)[0], 0x03);
    EXPECT_EQ(bytesOf(record)[1], 0x40);
    EXPECT_EQ(textOf(record).rfind("AccelConfig --hardwareType=2 --enableSampling=true", 0), 0u) << textOf(record);
    EXPECT_NE(narrow(record.ToSimpleString(200)).find("Range: \xC2\xB1unknown g"), std::string::npos);
    EXPECT_EQ(record.GetMaxRate(), 0);
    // The factor falls back to the one type 0 has with hardwareScale0 set.
    EXPECT_DOUBLE_EQ(record.GetRangeFactor(), 0.028843088235294117);
}

TEST(AccelConfig, RangeFactorsAndRates)
{
    struct Case {
        AccelType type;
        bool scale0;
        std::int32_t scale1;
        double factor;
        int maxRate;
        const char* range;
    };
    // The first row also sets hardwareScale1 to 3, which type 0 ignores. For type 1 the factor
    // doubles from 2 g to 4 g and to 8 g but triples from 8 g to 16 g, so it cannot be derived by
    // shifting.
    const Case cases[] = {
        {ACCEL_TYPE_LIS3LV02, true, 3, 0.028843088235294117, 400, "6"},
        {ACCEL_TYPE_LIS3LV02, false, 0, 0.009576806640625, 400, "2"},
        {ACCEL_TYPE_LIS3DH, false, 0, 0.000612915625, 5000, "2"},
        {ACCEL_TYPE_LIS3DH, true, 1, 0.00122583125, 5000, "4"},
        {ACCEL_TYPE_LIS3DH, true, 2, 0.0024516625, 5000, "8"},
        {ACCEL_TYPE_LIS3DH, true, 3, 0.0073549875, 5000, "16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.scale0 << "/" << c.scale1);
        AccelConfig record;
        record.hardwareType = c.type;
        record.hardwareScale0 = c.scale0;
        record.hardwareScale1 = c.scale1;
        EXPECT_DOUBLE_EQ(record.GetRangeFactor(), c.factor);
        EXPECT_EQ(record.GetMaxRate(), c.maxRate);
        EXPECT_EQ(narrow(record.ToSimpleString(200)),
                  std::string("  Accelerometer: Enabled: yes, Transmit Data: yes, Log to Flash: no, "
                              "Sampling Rate: 200 Hz, Range: \xC2\xB1") + c.range + " g");
    }
}

TEST(AccelConfig, RangeIndexOutsideTheTableCountsAsWidest)
{
    for (const std::int32_t scale1 : {4, -1, 1000}) {
        AccelConfig record;
        record.hardwareType = ACCEL_TYPE_LIS3DH;
        record.hardwareScale1 = scale1;
        LogCapture log(0);
        EXPECT_DOUBLE_EQ(record.GetRangeFactor(), 0.0073549875);
        // Counted before ToSimpleString runs, so the one message comes from GetRangeFactor.
        EXPECT_EQ(log.Texts().size(), 1u);
        // The literal is split because a hex escape takes every hex digit after it and would
        // swallow the 16.
        EXPECT_NE(narrow(record.ToSimpleString(200)).find("\xC2\xB1" "16 g"), std::string::npos);
    }
}

TEST(AccelConfig, WritesOnlyTheBitsOfEachField)
{
    AccelConfig record;
    record.hardwareType = ACCEL_TYPE_LIS3DH;
    record.hardwareRate1 = 0x7F;  // beyond 5 bits: must not reach the range bits
    record.hardwareScale1 = 0;
    const Bytes bytes = bytesOf(record);
    // The rate is cut to 31: its low two bits make 0xC0 in byte 0, its upper three 0x07 in byte 1,
    // next to 0x20 for the type.
    EXPECT_EQ(bytes[0], 0xC3);
    EXPECT_EQ(bytes[1], 0x27);
    EXPECT_EQ(AccelConfig(bytes.data()).hardwareScale1, 0);
}

TEST(AccelConfig, TextForm)
{
    // Text is stricter than bytes: type 2 is refused here, although a record read from bytes may
    // hold it.
    ExpectOutOfBounds<AccelConfig>({
        {"AccelConfig --scaleX=16", "number=16 out of range[-16,16]"},
        {"AccelConfig --scaleZ=-16.01", "number=-16.01 out of range[-16,16]"},
        {"AccelConfig --hardwareType=2", "number=2 out of range[0,1]"},
        {"AccelConfig --hardwareRate0=4", "number=4 out of range[0,3]"},
        {"AccelConfig --hardwareScale1=4", "number=4 out of range[0,3]"},
        {"AccelConfig --hardwareRate1=20", "number=20 out of range[0,19]"},
    });
    const auto record = fromText<AccelConfig>("AccelConfig --scaleX=15.9999 --scaleY=-16 --scaleZ=0 --offsetX=40000");
    const Bytes bytes = bytesOf(record);
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.end()),
              (Bytes{0x9C, 0x40, 0x00, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0x80, 0x00, 0x00, 0x00}));
    // Offsets wrap instead of being refused: 40000 - 65536 = -25536.
    EXPECT_EQ(record.offsetX, -25536);
    EXPECT_EQ(record.scaleZ, 0.0f);  // a zero scale from text stays 0

    ExpectParseError<AccelConfig>("AccelConfig --hardwareType=one", "AccelConfig", "data/config/AccelConfig.cpp");
    // The offset options belong to the InertialConfig part, so the error names that class and its
    // source file.
    ExpectParseError<AccelConfig>("AccelConfig --offsetX=far", "InertialConfig", "data/config/InertialConfig.cpp");
    ExpectParseError<AccelConfigExt>("AccelConfigExt --instance=first", "AccelConfigExt",
                                     "data/config/AccelConfig.cpp");
}

TEST(AccelConfigExt, TextDefaultsDifferFromConstructorDefaults)
{
    // An option missing from the text takes the text default, not the constructor's, so text
    // without --hardwareType describes another chip than a fresh object.
    EXPECT_EQ(AccelConfigExt().hardwareType, ACCEL_TYPE_LIS3DH);
    EXPECT_EQ(fromText<AccelConfigExt>("AccelConfigExt").hardwareType, ACCEL_TYPE_LIS3LV02);
}

TEST(AccelConfigExt, RevisionAndWordSizeOnTheWire)
{
    AccelConfigExt record;
    record.revision = 3;
    EXPECT_EQ(AccelConfigExt(bytesOf(record).data()).revision, 3);
    // The printed text leaves the revision out, so it is lost on this way although the option is
    // accepted.
    EXPECT_EQ(fromText<AccelConfigExt>(textOf(record)).revision, 0);
    EXPECT_EQ(fromText<AccelConfigExt>("AccelConfigExt --revision=5").revision, 5);

    // Revision has three bits, so 9 comes back as 1. Word size is stored minus one in five bits,
    // so 0 becomes 31 and reads as 32.
    record.revision = 9;
    record.wordSize = 0;
    const AccelConfigExt back(bytesOf(record).data());
    EXPECT_EQ(back.revision, 1);
    EXPECT_EQ(back.wordSize, 32);
}

TEST(AccelConfigExt, Channel)
{
    struct Case {
        std::uint8_t mask;
        std::uint8_t disabledAxes;
    };
    // The low three mask bits count, and disabledAxes is their complement: 5 (101) gives 2 (010),
    // while 0xF8 has none of them set and gives 7. A disabled axis still counts in nValues and
    // keeps its conversion factor.
    for (const auto& c : {Case{5, 2}, Case{7, 0}, Case{0, 7}, Case{0xF8, 7}}) {
        AccelConfigExt record;
        record.channelPositionMask = c.mask;
        record.hardwareScale1 = 3;
        record.wordSize = 12;
        record.instance = 2;
        record.samplingChannel = 9;
        const auto [number, channel] = record.GetChannel();
        EXPECT_EQ(number, 9u);
        EXPECT_EQ(channel.disabledAxes, c.disabledAxes) << int{c.mask};
        EXPECT_EQ(channel.wordSize, 12);
        EXPECT_EQ(channel.sensorResolution, 12);
        EXPECT_EQ(channel.nValues, 3u);
        EXPECT_EQ(channel.configType, CONFIG_ACCEL_EXT);
        EXPECT_EQ(channel.instanceMask, 2);
        EXPECT_EQ(channel.sensorID, 0);
        EXPECT_EQ(channel.conversionFactors, std::vector<double>(3, 0.0073549875));
    }
    LogCapture log(1);
    AccelConfigExt().GetChannel();
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0].rfind("255 => Channel --wordSize=16", 0), 0u) << log.Texts()[0];
}

}  // namespace
}  // namespace tavorin
