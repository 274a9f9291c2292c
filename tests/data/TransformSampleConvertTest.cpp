// Channel values turned into the quantities of a sample.
#include <gtest/gtest.h>

#include <cmath>

#include "data/TransformSample.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

constexpr unsigned kTransformSampleConvertNode = 7;

class TransformSampleConvert : public testing::Test {
protected:
    TransformSample transformer{L"convert", ConnectionType{}};
    Sample sample;

    // Hands the node a new configuration object that holds just these records. A test that changes
    // one record therefore passes a complete new list and does not edit the earlier one.
    void configure(const std::vector<std::shared_ptr<AbstractConfig>>& records)
    {
        auto config = std::make_shared<TavorinConfig>();
        for (const auto& record : records) {
            config->AddConfig(record);
        }
        transformer.updateConfig(kTransformSampleConvertNode, config);
    }

    // The raw ADC switch is static and would otherwise stay on for later tests. Resetting it here
    // also covers a test that stops at a failed ASSERT.
    void TearDown() override { TransformSample::setUseRawADCSamples(false); }
};

// Wraps sensor descriptors in one generic record, which is how the triple axis and other axis
// tests tell the node which sensors it has. The vector is taken by value and moved in, so the
// record shares ownership of the descriptors with the caller.
std::shared_ptr<AbstractConfig> generic(ConfigType kind, std::vector<std::shared_ptr<AxisConfig>> descriptors)
{
    auto record = std::make_shared<GenericSensorConfig>(kind);
    record->descriptors = std::move(descriptors);
    return record;
}

TEST_F(TransformSampleConvert, FixedLengthRecordsScaleByTheirRangeFactor)
{
    transformer.setAccel(kTransformSampleConvertNode, {100, -200, 300}, sample);
    EXPECT_FALSE(sample.accelValid) << "no record, nothing written";

    auto accel = std::make_shared<AccelConfig>();
    auto compass = std::make_shared<CompassConfig>();
    configure({accel, compass});
    // The factor is read from the record itself, so the expectations hold for whatever range a new
    // AccelConfig starts with.
    const double f = accel->GetRangeFactor();
    transformer.setAccel(kTransformSampleConvertNode, {100, -200, 300}, sample);
    ASSERT_TRUE(sample.accelValid);
    EXPECT_DOUBLE_EQ(sample.accel[0], 100 * f);
    EXPECT_DOUBLE_EQ(sample.accel[1], -200 * f);
    EXPECT_DOUBLE_EQ(sample.accel[2], 300 * f);
    // Two values overwrite x and y only. A sample that is reused therefore still shows the z of
    // the previous call.
    transformer.setAccel(kTransformSampleConvertNode, {1, 2}, sample);
    EXPECT_DOUBLE_EQ(sample.accel[2], 300 * f) << "z keeps its value";

    // 32767 is turned into NaN and not scaled, and it affects its own axis alone: the 1 beside it
    // still becomes one range factor.
    transformer.setCompass(kTransformSampleConvertNode, {32767, 1, 2}, sample);
    EXPECT_TRUE(std::isnan(sample.compass[0]));
    EXPECT_DOUBLE_EQ(sample.compass[1], compass->GetRangeFactor());

    transformer.setGyro(kTransformSampleConvertNode, {5, 5, 5}, sample);
    EXPECT_FALSE(sample.gyroValid) << "no gyroscope record";
}

TEST_F(TransformSampleConvert, ANewConfigurationBringsItsRangeFactors)
{
    auto compass = std::make_shared<CompassConfig>();
    compass->hardwareGain = 1;
    configure({compass});
    transformer.setCompass(kTransformSampleConvertNode, {100, 0, 0}, sample);
    // This call without a gyroscope record matters for the end of the test: if the transformer
    // keeps the finding that there is none, the next configuration has to undo it.
    transformer.setGyro(kTransformSampleConvertNode, {5, 5, 5}, sample);
    EXPECT_FALSE(sample.gyroValid);

    auto changed = std::make_shared<CompassConfig>();
    changed->hardwareGain = 2;
    // If both gains gave the same factor, the check on the compass below would pass even with a
    // stale one.
    ASSERT_NE(changed->GetRangeFactor(), compass->GetRangeFactor());
    configure({changed, std::make_shared<GyroConfig>()});
    transformer.setCompass(kTransformSampleConvertNode, {100, 0, 0}, sample);
    EXPECT_DOUBLE_EQ(sample.compass[0], 100 * changed->GetRangeFactor());
    transformer.setGyro(kTransformSampleConvertNode, {5, 5, 5}, sample);
    EXPECT_TRUE(sample.gyroValid) << "a record that came later";
}

TEST_F(TransformSampleConvert, PreferredSensorAndExtraAngularRates)
{
    configure({generic(CONFIG_TRIPLE_AXIS, {std::make_shared<TripleAxisConfig>(13, 1, 0),
                                            std::make_shared<TripleAxisConfig>(5, 1, 0)})});
    // The last channel argument is the sensor number. Both 5 and 13 are configured, but only 13
    // may fill the acceleration fields, so the values of 5 go to axisData with their sensor
    // number.
    transformer.setTriple(kTransformSampleConvertNode, {1, 2, 3}, sample, 4, Channel(16, 3, CONFIG_TRIPLE_AXIS, 0, 5));
    EXPECT_FALSE(sample.accelValid);
    ASSERT_EQ(sample.axisData.size(), 1u);
    EXPECT_EQ(sample.axisData[0].sensorID, 5);
    transformer.setTriple(kTransformSampleConvertNode, {1, 2, 3}, sample, 4, Channel(16, 3, CONFIG_TRIPLE_AXIS, 0, 13));
    EXPECT_TRUE(sample.accelValid);
    EXPECT_DOUBLE_EQ(sample.accel[2], 3);

    // The first three values fill the gyroscope fields. The remaining 4 and 5 are kept in the
    // custom map under the channel number, here 9.
    transformer.setTriple(kTransformSampleConvertNode, {1, 2, 3, 4, 5}, sample, 9, Channel(16, 5, CONFIG_TRIPLE_AXIS, 0, 1));
    EXPECT_TRUE(sample.gyroValid);
    EXPECT_EQ(sample.custom.at(9), (std::vector<double>{4, 5}));
}

TEST_F(TransformSampleConvert, SingleAxisAdcSpreadByInstanceMask)
{
    struct Case {
        std::uint8_t sensor;
        std::uint8_t mask;
        std::map<std::uint32_t, double> adc;
    };
    // Each set bit of the mask takes the next value, and its position gives the ADC number. Mask
    // 0b101 has bits 0 and 2, so sensor 2, counting from 1, fills ADC 1 and 3, and sensor 9,
    // counting from 4, fills 4 and 6. Sensor 10 also counts from 1; its single bit takes the 10,
    // and the 20 is dropped.
    for (const Case& c : {Case{2, 0b101, {{1, 10}, {3, 20}}}, Case{2, 0b110, {{2, 10}, {3, 20}}},
                          Case{9, 0b101, {{4, 10}, {6, 20}}}, Case{9, 0b110, {{5, 10}, {6, 20}}},
                          Case{10, 0b001, {{1, 10}}}}) {
        Sample s;
        transformer.setSingle(kTransformSampleConvertNode, {10, 20}, s, Channel(16, 2, CONFIG_SINGLE_AXIS, c.mask, c.sensor));
        EXPECT_EQ(s.adc, c.adc) << int(c.sensor) << "/" << int(c.mask);
    }
    transformer.setSingle(kTransformSampleConvertNode, {1013.5}, sample, Channel(24, 1, CONFIG_SINGLE_AXIS, 1, 0));
    EXPECT_TRUE(sample.pressureValid);
    EXPECT_DOUBLE_EQ(sample.pressure, 1013.5);
}

TEST_F(TransformSampleConvert, AdcGroupsMapInputsToAdcNumbers)
{
    auto record = std::make_shared<ADC2Config>();
    record->groups.resize(2);
    record->groups[0].samplingChannel = 1;
    record->groups[1].samplingChannel = 2;
    record->inputs.resize(3);
    // Each pair is a sampling channel and a zero-based ADC index. The inputs of one channel are
    // deliberately not adjacent, so values must be matched by channel and not by position in the
    // record.
    const std::pair<std::uint8_t, std::uint8_t> inputs[] = {{2, 0}, {1, 1}, {2, 3}};
    for (std::size_t i = 0; i < 3; ++i) {
        record->inputs[i].samplingChannel = inputs[i].first;
        record->inputs[i].inputADCIndex = inputs[i].second;
    }
    configure({record});
    // Sensor number 1 selects group 1, which samples on channel 2. Inputs 0 and 2 share that
    // channel and have the indexes 0 and 3, so the two values land on ADC 1 and 4. Group 0 below
    // leads the same way to index 1 and ADC 2.
    transformer.setADC(kTransformSampleConvertNode, {0.5, 1.5}, sample, Channel(16, 2, CONFIG_ADC2, 0, 1));
    EXPECT_EQ(sample.adc, (std::map<std::uint32_t, double>{{1, 0.5}, {4, 1.5}}));
    Sample group0;
    transformer.setADC(kTransformSampleConvertNode, {7}, group0, Channel(16, 1, CONFIG_ADC2, 0, 0));
    EXPECT_EQ(group0.adc, (std::map<std::uint32_t, double>{{2, 7}}));
}

TEST_F(TransformSampleConvert, GnssFieldsFollowWithoutGaps)
{
    struct Case {
        bool utc;
        unsigned latAt;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 9}}) {
        auto gnss = std::make_shared<GPSConfiguration>();
        gnss->enableUTC = c.utc;
        // With the other optional fields off, the HDOP byte follows the position directly. Only
        // the UTC block varies: its eight bytes move the latitude from offset 1 to 9.
        gnss->enableAltMSL = gnss->enableSOG = gnss->enableCOG = gnss->enableSvsInFix = false;
        auto descriptor = std::make_shared<OtherAxisConfig>(2, 0, 0);
        descriptor->specificSensorSettings = gnss;
        configure({generic(CONFIG_OTHER_AXIS, {descriptor})});
        // One leading byte, the UTC block if enabled, four bytes each for latitude and longitude,
        // and one for HDOP: 10 or 18 bytes. The numbers are big-endian, so setting the last byte
        // of each gives small values.
        std::vector<unsigned char> bytes(c.latAt + 9, 0);
        bytes[0] = 1;
        bytes[c.latAt + 3] = 10;   // latitude 10e-7
        bytes[c.latAt + 7] = 20;   // longitude 20e-7
        bytes[c.latAt + 8] = 5;    // HDOP in fifths
        Sample s;
        transformer.setOther(kTransformSampleConvertNode, bytes.data(), s, 3, Channel(8, static_cast<unsigned>(bytes.size()),
                                                                  CONFIG_OTHER_AXIS, 0, 2));
        ASSERT_TRUE(s.gps) << c.utc;
        EXPECT_TRUE(s.gps->navigationValid);
        EXPECT_TRUE(s.gps->positionValid);
        EXPECT_NEAR(s.gps->latitude, 10e-7, 1e-12);
        EXPECT_NEAR(s.gps->longitude, 20e-7, 1e-12);
        EXPECT_TRUE(s.gps->horDilutionOfPrecisionValid);
        EXPECT_DOUBLE_EQ(s.gps->horDilutionOfPrecision, 1.0);

        // A channel too short for its fields keeps the ones it covers.
        Sample cut;
        // The buffer still holds all the bytes and only the channel's count is one less, so the
        // decoder has to stop by the count. Just the HDOP byte is cut off.
        transformer.setOther(kTransformSampleConvertNode, bytes.data(), cut, 3,
                             Channel(8, c.latAt + 8, CONFIG_OTHER_AXIS, 0, 2));
        ASSERT_TRUE(cut.gps);
        EXPECT_TRUE(cut.gps->positionValid);
        EXPECT_FALSE(cut.gps->horDilutionOfPrecisionValid);
    }
}

TEST_F(TransformSampleConvert, TimeOfFlightValuesGoToTheCustomMap)
{
    Channel tof(16, 2, CONFIG_OTHER_AXIS, 0, 10);
    // The factors come with the channel here, and the node has no configuration. The bytes are
    // signed big-endian words: 0x0006 is 6 * 0.5 = 3.0 and 0xFFFE is -2 * 2.0 = -4.0.
    tof.conversionFactors = {0.5, 2.0};
    const std::vector<unsigned char> bytes = {0x00, 0x06, 0xFF, 0xFE};
    Sample s;
    transformer.setOther(kTransformSampleConvertNode, bytes.data(), s, 4, tof);
    EXPECT_EQ(s.custom, (std::map<std::uint32_t, std::vector<double>>{{4, {3.0, -4.0}}}));
    EXPECT_FALSE(s.gps);

    // A sensor the decoder does not know leaves the sample as it was.
    Sample unknown;
    transformer.setOther(kTransformSampleConvertNode, bytes.data(), unknown, 4, Channel(16, 2, CONFIG_OTHER_AXIS, 0, 77));
    EXPECT_TRUE(unknown.custom.empty());
    EXPECT_FALSE(unknown.gps);
}

TEST_F(TransformSampleConvert, RssiByRadioRecordVersion)
{
    struct Case {
        const char* name;
        std::shared_ptr<TavorinConfig> config;
        std::int16_t raw;
        bool valid;
        double rssi;
    };
    // The same field has two scales. Under version 0 the result is 40 below the raw value, so -60
    // becomes -100; under version 1 the raw value is in hundredths, so -6000 becomes -60. Without
    // a radio record the scale is unknown and the sample stays invalid.
    for (const Case& c : {Case{"version 0", test::radioConfig(40, 2000, 0), -60, true, -100},
                          Case{"version 1", test::radioConfig(40, 2000, 1), -6000, true, -60},
                          Case{"no radio record", nullptr, -60, false, 0}}) {
        // A transformer per case, so that the last one does not find the radio record of the case
        // before it.
        TransformSample own(L"rssi", ConnectionType{});
        if (c.config) {
            own.updateConfig(kTransformSampleConvertNode, c.config);
        }
        Sample s;
        own.setRSSI(kTransformSampleConvertNode, c.raw, s);
        EXPECT_EQ(s.rssiValid, c.valid) << c.name;
        EXPECT_DOUBLE_EQ(s.rssi, c.rssi) << c.name;
    }
}

TEST_F(TransformSampleConvert, RawAdcSwitchAndSmallSetters)
{
    const Channel triple(16, 3, CONFIG_TRIPLE_AXIS, 0, 0);
    const Channel adc(16, 1, CONFIG_SINGLE_AXIS, 1, 9);
    EXPECT_TRUE(TransformSample::getEnableConversion(adc));
    // The switch stops conversion for ADC channels alone, both single axis ones and CONFIG_ADC2;
    // the triple axis channel keeps its conversion.
    TransformSample::setUseRawADCSamples(true);
    EXPECT_TRUE(TransformSample::getEnableConversion(triple));
    EXPECT_FALSE(TransformSample::getEnableConversion(adc));
    EXPECT_FALSE(TransformSample::getEnableConversion(Channel(16, 2, CONFIG_ADC2, 0, 0)));

    // The clock value arrives as a double and is cut, not rounded: 1234.9 becomes 1234.
    transformer.setRTC({1234.9}, sample);
    EXPECT_TRUE(sample.rtcValid);
    EXPECT_EQ(sample.rtc, 1234u);

    // A node without a bias table answers with an empty string, so callers need no separate check
    // for an unknown node.
    EXPECT_EQ(transformer.getBiasTable(kTransformSampleConvertNode), "");
    transformer.setBiasTable(kTransformSampleConvertNode, "a;b");
    EXPECT_EQ(transformer.getBiasTable(kTransformSampleConvertNode), "a;b");
}

}  // namespace
}  // namespace tavorin
