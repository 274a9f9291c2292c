/*
 * Checks how a TavorinConfig moves between bytes, command-line style text and a readable summary.
 * Small builders make one record of a given kind, everyKind() gathers them in a table, and
 * received() sends a record through its bytes, so later comparisons start from what the bytes
 * carry. The round-trip test runs the whole table, first kind by kind and then in one container.
 * The other tests hand-write option texts or records to pin down the presence bits, skipped texts,
 * repeated kinds, summary layout and option lists.
 */
#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SamplingConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using Bytes = std::vector<unsigned char>;

// Nothing here ties Descriptor to kind, so the caller must pass a matching pair. The sensor number
// is what HasConfig and IsLastReceived are later asked about.
template <class Descriptor>
std::shared_ptr<AbstractConfig> generic(ConfigType kind, std::uint8_t sensor)
{
    auto record = std::make_shared<GenericSensorConfig>(kind);
    record->descriptors.push_back(std::make_shared<Descriptor>(sensor, 1, 0));
    return record;
}

// The group and the input carry the same samplingChannel, 4, as they do in the analog summary test
// below.
std::shared_ptr<AbstractConfig> adcGroups()
{
    auto record = std::make_shared<ADC2Config>();
    ADCGroupDescriptor group;
    group.samplingChannel = 4;
    group.enableSampling = true;
    record->groups.push_back(group);
    ADCInputDescriptor input;
    input.samplingChannel = 4;
    record->inputs.push_back(input);
    return record;
}

// Position 1 rather than the default, because the analog summary test shows that a board at
// position 0 is not listed.
std::shared_ptr<AbstractConfig> boards()
{
    auto record = std::make_shared<RaskBoardConfig>();
    record->nonDiffBoard.resize(1);
    record->nonDiffBoard[0].stackPosition = 1;
    return record;
}

// Built by hand since generic() has no way to fill specificSensorSettings, which lets the nested
// settings take part in the round trip too.
std::shared_ptr<AbstractConfig> gnss()
{
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_OTHER_AXIS);
    auto descriptor = std::make_shared<OtherAxisConfig>(2, 1, 0);
    descriptor->specificSensorSettings = std::make_shared<GPSConfiguration>();
    record->descriptors.push_back(descriptor);
    return record;
}

// The name only labels failures through SCOPED_TRACE. make returns a new record on each call, so
// no test sees changes made by another.
struct RecordCase {
    std::string name;
    std::function<std::shared_ptr<AbstractConfig>()> make;
};

// Each entry needs a record type of its own: the round-trip test puts them all into one container
// and expects as many lines as there are entries, and a second record of a type would replace the
// first. CONFIG_COMPASS_EXT is left out because its text is rejected as not supported, see
// PresenceTextDecidesTheBits.
const std::vector<RecordCase>& everyKind()
{
    static const std::vector<RecordCase> cases{
        {"radio", [] { return std::make_shared<RadioConfig>(); }},
        {"global", [] { return std::make_shared<GlobalSamplingConfig>(); }},
        {"accel", [] { return std::make_shared<AccelConfig>(); }},
        {"compass", [] { return std::make_shared<CompassConfig>(); }},
        {"triple", [] { return generic<TripleAxisConfig>(CONFIG_TRIPLE_AXIS, 1); }},
        {"status", [] { return std::make_shared<StatusConfig>(); }},
        {"heartbeat", [] { return std::make_shared<HeartBeatConfig>(); }},
        {"temperature", [] { return std::make_shared<TemperatureConfig>(); }},
        {"correlation", [] { return std::make_shared<CorrelationConfig>(); }},
        {"logging", [] { return std::make_shared<LoggingConfig>(); }},
        {"ima", [] { return std::make_shared<IMAConfig>(); }},
        {"rtc", [] { return std::make_shared<RTCConfig>(); }},
        {"single", [] { return generic<SingleAxisConfig>(CONFIG_SINGLE_AXIS, 1); }},
        {"gyro", [] { return std::make_shared<GyroConfig>(); }},
        {"quad", [] { return generic<QuadAxisConfig>(CONFIG_QUAD_AXIS, 1); }},
        {"adc", [] { return std::make_shared<ADCConfig>(); }},
        {"detection", [] { return std::make_shared<DetectionConfig>(); }},
        {"adc2", adcGroups},
        {"accel ext", [] { return std::make_shared<AccelConfigExt>(); }},
        {"dual", [] { return generic<DualAxisConfig>(CONFIG_DUAL_AXIS, 1); }},
        {"rask", boards},
        {"other", gnss},
    };
    return cases;
}

// Pins the defaults, including the blank that follows the empty range in requestData.
TEST(TavorinConfigText, EmptyContainer)
{
    EXPECT_EQ(utils::wstr2str(TavorinConfig().ToString()),
              "TavorinConfig --isRequest=false --isDefault=false --dbf=\"DBF --firstLen=5 --dbf=\" "
              "--requestData='[0,0) '");
}

// In the bitfield text the leftmost character is bit 0, the request flag, and bit 1 is the default
// flag. A type's bit is its number plus 2, so the second 1, at index 14, is type 12,
// CONFIG_SINGLE_AXIS.
TEST(TavorinConfigText, RequestReadsBackToItsBytes)
{
    TavorinConfig request;
    request.SetIsRequest(true);
    request.AddConfig(CONFIG_SINGLE_AXIS, 1, AXIS_CONFIGURATION);
    const std::wstring text = request.ToString();
    EXPECT_EQ(utils::wstr2str(text),
              "TavorinConfig --isRequest=true --isDefault=false --dbf=\"DBF --firstLen=5 --dbf=1000000000000010000\" "
              "--requestData='[0,3) 400301'");
    EXPECT_EQ(TavorinConfig(text).GetBytes(), request.GetBytes());
}

// The record as a node sends it: what its bytes carry.
TavorinConfig received(const std::shared_ptr<AbstractConfig>& record)
{
    TavorinConfig built;
    built.AddConfig(record);
    // The 5 is the same value that the text form prints as --firstLen.
    return TavorinConfig(built.GetBytes(), 5);
}

TEST(TavorinConfigText, EveryRecordKindRoundTrips)
{
    TavorinConfig all;
    for (const auto& c : everyKind()) {
        SCOPED_TRACE(c.name);
        const auto record = c.make();
        const TavorinConfig one = received(record);
        // Must be an ASSERT: the next line adds this record to the collecting container, so a
        // missing one has to end the test here.
        ASSERT_NE(one.GetConfig(record->GetConfigType()), nullptr);
        all.AddConfig(one.GetConfig(record->GetConfigType()));
        const TavorinConfig read(one.ToString());
        EXPECT_EQ(read.GetBytes(), one.GetBytes());
        EXPECT_EQ(read.ToString(), one.ToString());
    }
    // Repeats the check with all kinds together, where each record must also be told apart from
    // its neighbours.
    const TavorinConfig read(all.ToString());
    EXPECT_EQ(read.GetBytes(), all.GetBytes());
    EXPECT_EQ(TavorinConfig(all.GetBytes(), 5).ToString(), all.ToString());
    // The line-by-line text forms: one line per record.
    std::wstringstream lines(all.ToReadableString(true));
    std::wstring line;
    unsigned count = 0;
    while (std::getline(lines, line)) {
        // rfind with start position 0 can match only at the beginning, so this tests for an indent
        // of two blanks.
        EXPECT_EQ(line.rfind(L"  ", 0), 0u);
        ++count;
    }
    EXPECT_EQ(count, everyKind().size());
}

// The bitfield wins over the flag options: 01000 clears bit 0 and sets bit 1, so the result is a
// default command and no request, despite --isRequest=true. Records are independent of the bits,
// as the global sampling record is present although its bit is 0.
TEST(TavorinConfigText, PresenceTextDecidesTheBits)
{
    test::LogCapture log(0);
    const TavorinConfig read(std::wstring(
        L"TavorinConfig --isRequest=true --dbf=\"DBF --firstLen=5 --dbf=01000\" "
        L"--config=\"GlobalSamplingConfig\" --config=\"CompassConfigExt\" --config=\"\""));
    EXPECT_FALSE(read.GetIsRequest());
    EXPECT_TRUE(read.GetIsDefault());
    EXPECT_TRUE(read.HasConfig(CONFIG_GLOBAL_SAMPLING));
    EXPECT_FALSE(read.GetDBF().Get(CONFIG_GLOBAL_SAMPLING + 2));
    EXPECT_EQ(read.GetConfig(CONFIG_COMPASS_EXT), nullptr);
    // Comparing the whole list also proves that the empty --config text is passed over without a
    // log line.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Config not supported: ConfigType=19, argString=CompassConfigExt"});
}

// A text that fails to parse, here a frequency that is no number, costs only its own record; the
// radio text after it is still read.
TEST(TavorinConfigText, BadRecordTextsAreSkipped)
{
    test::LogCapture log(0);
    const TavorinConfig read(std::wstring(
        L"TavorinConfig --dbf=\"DBF --dbf=00010\" --config=\"GlobalSamplingConfig --freq=abc\" "
        L"--config=\"RadioConfig\" --config=\"SingleAxisConfig\" --config=\"SingleAxisConfig\""));
    EXPECT_FALSE(read.HasConfig(CONFIG_GLOBAL_SAMPLING));
    EXPECT_TRUE(read.HasConfig(CONFIG_RADIO));
    const auto lines = log.Texts();
    // Guards the back() call below, which is undefined on an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("getConfig ", 0), 0u) << lines.back();
}

// Joins two texts of the same kind, for sensors 3 and 5. The record itself is replaced by the
// later one, while the last-received marks add up.
TEST(TavorinConfigText, TextsOfOneKindAccumulateTheLastReceived)
{
    TavorinConfig first;
    first.AddConfig(generic<SingleAxisConfig>(CONFIG_SINGLE_AXIS, 3));
    TavorinConfig second;
    second.AddConfig(generic<SingleAxisConfig>(CONFIG_SINGLE_AXIS, 5));
    const std::wstring one = first.ToString();
    const std::wstring two = second.ToString();
    // Takes only the record part of the second text, with its leading blank as separator, so the
    // flags and bitfield remain those of the first.
    const std::wstring both = one + two.substr(two.find(L" --config="));
    const TavorinConfig read(both);
    EXPECT_TRUE(read.IsLastReceived(CONFIG_SINGLE_AXIS, 3));
    EXPECT_TRUE(read.IsLastReceived(CONFIG_SINGLE_AXIS, 5));
    EXPECT_FALSE(read.IsLastReceived(CONFIG_SINGLE_AXIS, 4));
    EXPECT_FALSE(read.HasConfig(CONFIG_SINGLE_AXIS, 3));  // the later text replaced the record
}

TEST(TavorinConfigText, ReadableSummary)
{
    // A status record has no place in the short summary, so the result is empty, without even a
    // line break.
    TavorinConfig status;
    status.AddConfig(std::make_shared<StatusConfig>());
    EXPECT_EQ(status.ToReadableString(false), L"");

    TavorinConfig global;
    global.AddConfig(std::make_shared<GlobalSamplingConfig>());
    global.AddConfig(std::make_shared<RadioConfig>());
    const std::wstring radio = RadioConfig().ToSimpleString();
    // Both records share one line. The radio text loses its first 9 characters, the length of "
    // Global:", because the global sampling part already opens the line; the last check of the
    // test confirms that prefix.
    EXPECT_EQ(global.ToReadableString(false),
              GlobalSamplingConfig().ToSimpleString() + L"," + radio.substr(9) + L"\n");
    EXPECT_EQ(radio.rfind(L"  Global:", 0), 0u);
}

// Twelve inputs are offered but only 1 to 8 appear: the two listed boards, at positions 1 and 2,
// account for four inputs each. Position 0 and the repeated 2 add nothing, so the boards set the
// limit and not the number of inputs.
TEST(TavorinConfigText, AnalogSummaryListsBoardPositionsOneTo31)
{
    auto adc = std::make_shared<ADC2Config>();
    ADCGroupDescriptor group;
    group.samplingChannel = 4;
    adc->groups.push_back(group);
    for (unsigned index = 0; index < 12; ++index) {
        ADCInputDescriptor input;
        input.samplingChannel = 4;
        input.inputADCIndex = static_cast<std::uint8_t>(index);
        adc->inputs.push_back(input);
    }
    auto rask = std::make_shared<RaskBoardConfig>();
    // Positions 2, 0, 1 and 2 again: two boards are listed, position 1 first.
    for (const std::uint8_t position : {2, 0, 1, 2}) {
        IndustrialBoardNonDiff board;
        board.stackPosition = position;
        rask->nonDiffBoard.push_back(board);
    }
    TavorinConfig config;
    config.AddConfig(adc);
    config.AddConfig(rask);
    const std::wstring summary = config.ToReadableString(false);
    EXPECT_NE(summary.find(L"  Analog Input 1: "), std::wstring::npos);
    EXPECT_NE(summary.find(L"  Analog Input 8: "), std::wstring::npos);
    EXPECT_EQ(summary.find(L"  Analog Input 9: "), std::wstring::npos);
    // The trailing line break in the search text requires the voltage part to stand at the end of
    // a line.
    EXPECT_NE(summary.find(rask->voltageIEPE.ToSimpleString() + L"\n"), std::wstring::npos);

    // Either record alone shows nothing.
    TavorinConfig adcOnly;
    adcOnly.AddConfig(adc);
    EXPECT_EQ(adcOnly.ToReadableString(false), L"");
}

// Boost prints a default value as (=1), so these strings pin the names, defaults, help texts and
// order together.
TEST(TavorinConfigText, OptionDescriptions)
{
    std::ostringstream printed;
    printed << TavorinConfig::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("TavorinConfig options:", 0), 0u) << printed.str();
    const auto description = TavorinConfig::GetOptionDescription();
    std::vector<std::string> keys;
    for (const auto& option : description.options()) {
        keys.push_back(option->long_name() + " " + option->format_parameter() + " " + option->description());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "isRequest arg (=1) is this a request to get the config?",
                        "isDefault arg (=0) is this a request to set to default?",
                        "dbf arg config dynamic bitfield",
                        "requestData arg config request data",
                        "config arg list of configs",
                    }));
    // A type without options, whether unsupported or an arbitrary number such as 40, gives an
    // empty list instead of an exception.
    EXPECT_TRUE(TavorinConfig::GetOptionDescription(CONFIG_COMPASS_EXT).options().empty());
    EXPECT_TRUE(TavorinConfig::GetOptionDescription(static_cast<ConfigType>(40)).options().empty());
    EXPECT_FALSE(TavorinConfig::GetOptionDescription(CONFIG_SINGLE_AXIS).options().empty());
    EXPECT_FALSE(TavorinConfig::GetOptionDescription(CONFIG_RADIO).options().empty());
}

}  // namespace
}  // namespace tavorin
