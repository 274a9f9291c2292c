// The bounds question a merge asks of every record a node sends: answered
// from the record's fields, and the same answer its text form gives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/TavorinConfigData.h"
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SamplingConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "data/config/VyraDAQSettings.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

// Sensor number given to the single-axis descriptors that carry VyraDAQSettings in the node built
// below.
constexpr std::uint8_t kDaqSensor = 2;

// Every fixed record, analog groups and inputs, two boards, two DAQ channels
// with their entries and two triple-axis descriptors, as a node sends them.
TavorinConfig fullNode()
{
    TavorinConfig config;
    // Fifteen fixed records go in here; the analog, board, single-axis and triple-axis records
    // added below bring the node to the 19 that the first test counts.
    for (const auto& record : std::vector<std::shared_ptr<AbstractConfig>>{
             std::make_shared<RadioConfig>(), std::make_shared<GlobalSamplingConfig>(),
             std::make_shared<AccelConfig>(), std::make_shared<CompassConfig>(), std::make_shared<StatusConfig>(),
             std::make_shared<HeartBeatConfig>(), std::make_shared<TemperatureConfig>(),
             std::make_shared<CorrelationConfig>(), std::make_shared<LoggingConfig>(), std::make_shared<IMAConfig>(),
             std::make_shared<RTCConfig>(), std::make_shared<GyroConfig>(), std::make_shared<ADCConfig>(),
             std::make_shared<DetectionConfig>(), std::make_shared<AccelConfigExt>()}) {
        config.AddConfig(record);
    }
    auto analog = std::make_shared<ADC2Config>();
    analog->groups.resize(1);
    analog->inputs.resize(2);
    config.AddConfig(analog);
    auto boards = std::make_shared<RaskBoardConfig>();
    boards->nonDiffBoard.resize(2);
    config.AddConfig(boards);
    auto channels = std::make_shared<GenericSensorConfig>(CONFIG_SINGLE_AXIS);
    for (unsigned channel = 0; channel < 2; ++channel) {
        auto descriptor = std::make_shared<SingleAxisConfig>(kDaqSensor, 1, 0);
        // The masks come out as 1 and 2, so the two descriptors share a sensor number but name
        // different instances.
        descriptor->instanceMask = static_cast<std::uint8_t>(1u << channel);
        auto settings = std::make_shared<VyraDAQSettings>();
        auto gain = std::make_shared<VyraDAQChannelConfigHardwareGain>();
        gain->gain = 100;
        settings->descriptors = {std::make_shared<VyraDAQChannelConfigInputStage>(), gain,
                                 std::make_shared<VyraDAQChannelConfigHardwareBias>()};
        descriptor->specificSensorSettings = settings;
        channels->descriptors.push_back(descriptor);
    }
    config.AddConfig(channels);
    auto axes = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    for (std::uint8_t sensor = 0; sensor < 2; ++sensor) {
        axes->descriptors.push_back(std::make_shared<TripleAxisConfig>(sensor, 1, 0));
    }
    config.AddConfig(axes);
    // Writing the container to bytes and reading them back gives the tests records as a reader
    // decodes them, not the objects filled above. The 5 is the number of presence bits in the
    // first presence byte.
    return TavorinConfig(config.GetBytes(), 5);
}

// The text form's own answer: read back, the record is refused, or its
// generic record leaves a descriptor out.
bool textRefuses(const AbstractConfig& record)
{
    try {
        // The text goes back through the parser under the record's own kind, so a value that can
        // be written but not read shows up as an exception or a missing descriptor.
        const auto parsed = TavorinConfigData(5).ParseSensorConfig(record.GetConfigType(), record.ToString());
        // The cast is null for a fixed record, where parsing without an exception already means
        // the text was accepted. A generic record can parse and still have lost a descriptor, so
        // the counts are compared as well.
        const auto* generic = dynamic_cast<const GenericSensorConfig*>(&record);
        return generic != nullptr &&
               static_cast<const GenericSensorConfig&>(*parsed).descriptors.size() != generic->descriptors.size();
    } catch (const std::exception&) {
        return true;
    }
}

TEST(TavorinConfigBounds, EveryRecordOfAFullNodeAnswersFromItsFields)
{
    const TavorinConfig node = fullNode();
    unsigned records = 0;
    // The range goes past the 23 named kinds; a kind the node does not hold gives a null record
    // and is skipped.
    for (unsigned kind = 0; kind < 32; ++kind) {
        const auto record = node.GetConfig(static_cast<ConfigType>(kind));
        if (!record) {
            continue;
        }
        ++records;
        std::string refusal;
        EXPECT_EQ(record->TextBounds(refusal), text::Bounds::Inside) << utils::wstr2str(record->ToString());
        EXPECT_FALSE(textRefuses(*record)) << utils::wstr2str(record->ToString());
    }
    // Without this count a record lost in decoding would be skipped above and the test would still
    // pass.
    EXPECT_EQ(records, 19u);
}

// One change to one record of the full node. The change gets the base class and casts down without
// a check, so kind must select the class that the cast names.
struct OutsideCase {
    const char* name;
    ConfigType kind;
    std::function<void(AbstractConfig&)> change;
    // Field name the refusal has to start with, followed by a colon and a space.
    const char* key;
};

TEST(TavorinConfigBounds, AValueOutsideItsBoundsIsFoundWhereTheTextRefusesIt)
{
    const OutsideCase cases[] = {
        {"radio slots", CONFIG_RADIO, [](AbstractConfig& r) { static_cast<RadioConfig&>(r).nSlots = 0; }, "nSlots"},
        {"frame size", CONFIG_GLOBAL_SAMPLING,
         [](AbstractConfig& r) { static_cast<GlobalSamplingConfig&>(r).frameSize = 0; }, "frameSize"},
        {"base part of a derived record", CONFIG_IMA,
         [](AbstractConfig& r) { static_cast<IMAConfig&>(r).imaVersion = 9; }, "imaVersion"},
        {"float bounds", CONFIG_ADC, [](AbstractConfig& r) { static_cast<ADCConfig&>(r).scale1 = 1e9f; }, "scale1"},
        {"generic header", CONFIG_RASK_BOARD,
         [](AbstractConfig& r) { static_cast<RaskBoardConfig&>(r).configRevision = 16; }, "configRevision"},
        // No byte form holds such a revision; the descriptor's text refuses it.
        {"descriptor header", CONFIG_TRIPLE_AXIS,
         [](AbstractConfig& r) {
             // Swaps in a new last descriptor with revision 20, the third constructor argument, so
             // the value out of bounds sits in a descriptor while the record's own header stays as
             // it was.
             static_cast<GenericSensorConfig&>(r).descriptors.back() = std::make_shared<TripleAxisConfig>(1, 1, 20);
         },
         "sensorRevision"},
    };
    const TavorinConfig node = fullNode();
    for (const auto& c : cases) {
        // A plain copy shares its state with the node and the change writes through the held
        // record, so a deep copy keeps one case from spoiling the next.
        TavorinConfig copy = node.GetDeepCopy();
        const auto record = copy.GetConfig(c.kind);
        ASSERT_TRUE(record) << c.name;
        c.change(*record);
        std::string refusal;
        EXPECT_EQ(record->TextBounds(refusal), text::Bounds::Outside) << c.name;
        // Searching backwards from position 0 can match just at the very start, so the result is 0
        // when the text begins with, say, "nSlots: " and npos otherwise.
        EXPECT_EQ(refusal.rfind(std::string(c.key) + ": ", 0), 0u) << c.name << ": " << refusal;
        EXPECT_TRUE(textRefuses(*record)) << c.name;
    }
}

}  // namespace
}  // namespace tavorin
