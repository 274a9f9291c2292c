// Sensor rates kept across a change of the node's global rate, the records
// sent back for it, and the sampling frequency of a node's sensors.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "data/config/ADC2Config.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "support/LogCapture.h"
#include "support/TextShape.h"
#include "tests/data/ScriptedNodes.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin::test {
namespace {

// One call of calculateSensorModulo and the modulo it must return. An empty expected value means
// that no modulo fits; largest is the highest value the target field can hold.
struct ModuloCase {
    const char* name;
    std::uint16_t newRate;
    std::uint16_t previousRate;
    std::uint32_t maxRate;
    std::uint32_t modulo;
    bool keepRate;
    std::optional<std::uint32_t> expected;
    std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
};

// With keepRate false, the expected values match the larger of the old modulo and newRate /
// maxRate rounded up: 1000 / 400 gives 3 in place of 1, while 1200 / 400 also gives 3 and the old
// 4 stays. With keepRate true, the modulo scales with the rate: 1 x 200 / 100 gives 2. A zero rate
// or a zero maximum returns the modulo as it was.
TEST(TransformSampleModulo, KeepsTheSensorRate)
{
    // In the rows with an unchanged rate, a quotient just above 29 must not be rounded up to 30.
    // The 16-bit rows double the modulo: 40000 becomes 80000, above 65535, and is refused, while
    // 32767 becomes 65534 and passes.
    const ModuloCase cases[] = {
        {"at its maximum", 400, 200, 100, 2, false, 4},
        {"as fast as allowed", 2000, 1000, 400, 3, false, 5},
        {"below its maximum", 2000, 1000, 400, 4, false, 5},
        {"below its maximum, slower global rate", 1200, 1000, 400, 4, false, 4},
        {"faster than its maximum", 1000, 200, 400, 1, false, 3},
        {"RTC keeps its rate", 200, 100, 200, 1, true, 2},
        {"zero new rate", 0, 100, 200, 7, false, 7},
        {"zero previous rate", 200, 0, 200, 7, false, 7},
        {"zero maximum", 200, 100, 0, 7, false, 7},
        {"unchanged rate, quotient a hair above 29", 200, 200, 1000, 29, false, 29},
        {"unchanged rate, quotient a hair above 58", 100, 100, 1000, 58, false, 58},
        // 3856 x 369098872 / 249 is about 5.7e9.
        {"RTC beyond 32 bits", 3856, 249, 3856, 369098872, true, std::nullopt},
        {"RTC just within 32 bits", 2, 1, 2, 0x7FFFFFFF, true, 0xFFFFFFFE},
        {"beyond a 16-bit field", 200, 100, 200, 40000, true, std::nullopt, 0xFFFF},
        {"within a 16-bit field", 200, 100, 200, 32767, true, 65534, 0xFFFF},
    };
    for (const ModuloCase& c : cases) {
        EXPECT_EQ(TransformSample::calculateSensorModulo(c.newRate, c.previousRate, c.maxRate, c.modulo, c.keepRate,
                                                         c.largest),
                  c.expected)
            << c.name;
    }
}

// Returns null both when the sent configuration has no such record and when its settings are of
// another type, so callers assert on the pointer before reading it.
std::shared_ptr<const GPSConfiguration> sentGnss(const Sent& sent)
{
    if (!sent.config->HasConfig(CONFIG_OTHER_AXIS, 2, AXIS_CONFIGURATION)) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<const GPSConfiguration>(
        sent.config->GetOtherAxisConfig(2).specificSensorSettings);
}

class TransformSampleModuloSend : public ScriptedNodesTest {
protected:
    void SetUp() override { StartAfterBroadcast(); }
    // The switch is static and outlives a test, so it is turned on again here even when an
    // assertion ended the test early.
    void TearDown() override { TransformSample::setAutoUpdateSensorSamplingRate(true); }

    // Leaves out requests and writes without a configuration. The list grows during a test, so
    // tests note its size first and compare against that.
    std::vector<Sent> Corrections() const
    {
        std::vector<Sent> found;
        for (const Sent& sent : link->SentTo(kNode)) {
            if (sent.config && !sent.config->GetIsRequest()) {
                found.push_back(sent);
            }
        }
        return found;
    }
};

struct GnssCase {
    const char* name;
    std::uint32_t gpsType;
    std::uint8_t powerMask;
    std::int16_t elevationMask;
    bool sent;
    std::uint8_t sentPowerMask;
    std::int16_t sentElevationMask;
};

// One mask out of range is enough for a correction, and the other mask goes out unchanged: for
// type 1, power 12 with elevation 5 is sent as 9 and 5. Values on the limit, 9 and 10, cause no
// sending, and neither does type 255 with 30 and 30.
TEST_F(TransformSampleModuloSend, GnssSettingsAreBroughtWithinTheirLimits)
{
    const GnssCase cases[] = {
        {"type 1 power mask", 1, 12, 5, true, 9, 5},
        {"elevation mask", 1, 9, 20, true, 9, 10},
        {"type 0 power mask", 0, 25, 0, true, 20, 0},
        {"type 2 power mask", 2, 3, 0, true, 0, 0},
        {"within the limits", 1, 9, 10, false, 0, 0},
        {"unknown receiver", 255, 30, 30, false, 0, 0},
    };
    for (const GnssCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Corrections().size();
        transformer->updateConfig(kNode, gnssConfig(c.gpsType, c.powerMask, c.elevationMask));
        const auto corrections = Corrections();
        ASSERT_EQ(corrections.size(), before + (c.sent ? 1 : 0));
        if (c.sent) {
            const auto gnss = sentGnss(corrections.back());
            ASSERT_NE(gnss, nullptr);
            EXPECT_EQ(gnss->powerMask, c.sentPowerMask);
            EXPECT_EQ(gnss->elevationMask, c.sentElevationMask);
        }
    }
}

// For hardware 64 with version 0.0.1, a stored logging type of 0 leads to a correction that
// carries type 5.
TEST_F(TransformSampleModuloSend, SampleCounterNodesLogWithSampleNumbers)
{
    transformer->setServiceInfo(kNode, versionResponse(64, 0, 0, 1));
    auto logging = std::make_shared<LoggingConfig>();
    logging->type = 0;
    auto config = timedConfig();
    config->AddConfig(logging);

    TransformSample::setAutoUpdateSensorSamplingRate(false);
    transformer->updateConfig(kNode, config);
    EXPECT_TRUE(Corrections().empty()) << "switched off";

    TransformSample::setAutoUpdateSensorSamplingRate(true);
    // A null configuration brings no records but still has the stored one checked, so two calls
    // give two corrections; the first does not suppress the second.
    transformer->updateConfig(kNode, nullptr);
    transformer->updateConfig(kNode, nullptr);
    const auto corrections = Corrections();
    ASSERT_EQ(corrections.size(), 2u) << "on every stored configuration";
    const TavorinConfig& sent = *corrections.back().config;
    ASSERT_TRUE(sent.HasConfig(CONFIG_LOGGING));
    EXPECT_EQ(sent.GetLoggingConfig().type, 5u);
}

// The sensor runs at 200 / 2 = 100 per second, so at a global rate of 400 its modulo must become
// 400 / 100 = 4. The second update carries just the global record; the sensor record has to come
// from the stored configuration.
TEST_F(TransformSampleModuloSend, GlobalRateChangeKeepsSensorRates)
{
    auto config = timedConfig(40, 200);
    // A barometer at its maximum of 100 per second.
    auto single = std::make_shared<SingleAxisConfig>(3, 1, 0);
    single->mod = 2;
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_SINGLE_AXIS);
    record->descriptors.push_back(single);
    config->AddConfig(record);
    transformer->updateConfig(kNode, config);
    const auto before = Corrections().size();

    auto faster = std::make_shared<TavorinConfig>();
    faster->AddConfig(globalRecord(400));
    transformer->updateConfig(kNode, faster);
    const auto corrections = Corrections();
    ASSERT_EQ(corrections.size(), before + 1);
    const TavorinConfig& sent = *corrections.back().config;
    ASSERT_TRUE(sent.HasConfig(CONFIG_SINGLE_AXIS, 3, AXIS_CONFIGURATION));
    const auto& descriptor = sent.GetSingleAxisConfig(3, -1);
    EXPECT_EQ(descriptor.mod, 4u) << "100 per second kept";
    EXPECT_TRUE(descriptor.adoptMod);
}

// A node record whose modulus has no value for the new global rate: the
// record stays as received, nothing is sent for it, and the log says why.
TEST_F(TransformSampleModuloSend, AModulusBeyondItsFieldIsRefused)
{
    auto config = timedConfig(40, 249);
    auto rtc = std::make_shared<RTCConfig>();
    rtc->mod = 369098872;
    config->AddConfig(rtc);
    transformer->updateConfig(kNode, config);
    const auto before = Corrections().size();

    // The capture starts after the first update, so the count below covers the rate change alone.
    LogCapture log(0);
    auto faster = std::make_shared<TavorinConfig>();
    faster->AddConfig(globalRecord(3856));
    transformer->updateConfig(kNode, faster);
    for (std::size_t at = before; at < Corrections().size(); ++at) {
        EXPECT_FALSE(Corrections()[at].config->HasConfig(CONFIG_RTC));
    }
    EXPECT_EQ(transformer->getLastConfig(kNode).GetRTCConfig().mod, 369098872u);
    EXPECT_EQ(countStartingWith(log.Texts(), "addrID=" + std::to_string(kNode) + ", RTCConfig modulus 369098872 at 249 Hz: "
                                                 "the modulus for 3856 Hz is above 4294967295; the record is kept "
                                                 "as received and not sent"),
              1u);
}

// One lookup of a sampling frequency. An instance of -1 matches any instance, and an expected -1
// means that the frequency is not known.
struct FrequencyCase {
    const char* name;
    std::shared_ptr<TavorinConfig> config;
    ConfigType type;
    std::uint32_t sensorID;
    int instance;
    double expected;
};

// Builds a record with one sensor of id 5. A freq of 0 leaves out the global record, for the rows
// without a global rate. The mask has one bit for each instance, counted from 1: 0x02 matches
// instance 2 and not instance 1.
std::shared_ptr<TavorinConfig> singleAxis(unsigned freq, std::uint32_t mod, std::uint8_t instanceMask)
{
    auto descriptor = std::make_shared<SingleAxisConfig>(5, 1, 0);
    descriptor->mod = mod;
    descriptor->instanceMask = instanceMask;
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_SINGLE_AXIS);
    record->descriptors.push_back(descriptor);
    auto config = std::make_shared<TavorinConfig>();
    if (freq != 0) {
        config->AddConfig(globalRecord(freq));
    }
    config->AddConfig(record);
    return config;
}

// A matching record divides the global rate: 200 / 4 = 50. Without a match, or for a record
// without a divisor, the global rate of 200 comes back undivided. The radio row divides the slot
// frequency by the slots instead, 2000 / 40 = 50, and needs no global record.
TEST(TransformSampleFrequency, DividesTheGlobalRate)
{
    const FrequencyCase cases[] = {
        {"radio slots", radioConfig(40, 2000), CONFIG_RADIO, 0, -1, 50},
        {"single axis, any instance", singleAxis(200, 4, 0x01), CONFIG_SINGLE_AXIS, 5, -1, 50},
        {"single axis, its instance", singleAxis(200, 4, 0x02), CONFIG_SINGLE_AXIS, 5, 2, 50},
        {"single axis, another instance", singleAxis(200, 4, 0x02), CONFIG_SINGLE_AXIS, 5, 1, 200},
        {"single axis, another sensor", singleAxis(200, 4, 0x01), CONFIG_SINGLE_AXIS, 6, -1, 200},
        {"no global rate, no divisor", radioConfig(), CONFIG_LOGGING, 0, -1, -1},
        {"no global rate, a divisor", singleAxis(0, 4, 0x01), CONFIG_SINGLE_AXIS, 5, -1, -1},
        {"a record without divisor", timedConfig(), CONFIG_LOGGING, 0, -1, 200},
    };
    for (const FrequencyCase& c : cases) {
        // Configurations of one node merge, so a transformer shared by the rows would still hold
        // the records of earlier ones.
        TransformSample transformer(L"frequency", CONNECTION_UNKNOWN);
        transformer.updateConfig(1, c.config);
        EXPECT_DOUBLE_EQ(transformer.getSamplingFrequency(1, c.type, c.sensorID, c.instance), c.expected) << c.name;
        EXPECT_EQ(transformer.getSamplingFrequency(2, c.type, c.sensorID, c.instance), -1) << "unknown node";
    }
}

}  // namespace
}  // namespace tavorin::test
