// What other windows ask the sensor dialog about the nodes: each query reads
// one store on one port, answers with a fixed value where there is no
// configuration, and never creates a store entry.
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/IMAConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TOFConfiguration.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/support/SensorSettingsFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Records = std::vector<std::shared_ptr<AbstractConfig>>;

// Delivers hand-built configurations to the sensor dialog and checks what its queries answer for a
// port and a node. The helpers above the fixture build records and descriptors, Deliver hands a
// configuration to the dialog, and KnowDevice supplies the firmware, connection or hardware where
// an answer depends on them. Table cases each get a port or node of their own, so earlier
// deliveries do not colour later answers. Questions about unknown ports and nodes are followed by
// ExpectNoEntry, which shows that asking left both stores as they were.
std::shared_ptr<OtherAxisConfig> OtherAxis(std::uint8_t sensor, std::shared_ptr<SpecificSensorSettings> settings)
{
    auto descriptor = std::make_shared<OtherAxisConfig>(sensor, 1, 0);
    descriptor->specificSensorSettings = std::move(settings);
    return descriptor;
}

// Sampling and transmitting are switched together, so these tests do not say what happens when
// only one of them is on.
std::shared_ptr<GPSConfiguration> GNSSSettings(bool streaming)
{
    auto gnss = std::make_shared<GPSConfiguration>();
    gnss->enableSampling = streaming;
    gnss->enableTransmit = streaming;
    return gnss;
}

// Sensor 2 of the single-axis kind is the DAQ channel. The mask carries one bit per channel, so 1,
// 2 and 4 are channels 1, 2 and 3; the second argument is the sampling channel, which is a
// different number.
std::shared_ptr<SingleAxisConfig> DAQChannel(std::uint8_t instanceMask, std::uint8_t channel, bool logging = false)
{
    auto descriptor = std::make_shared<SingleAxisConfig>(2, 1, 0);
    descriptor->instanceMask = instanceMask;
    descriptor->samplingChannel = channel;
    descriptor->enableLogging = logging;
    return descriptor;
}

// Works for any record class that has both flags. Both are on by default, so a case names only
// what it switches off.
template <class Record>
std::shared_ptr<Record> Logging(bool sampling = true, bool logging = true)
{
    auto record = std::make_shared<Record>();
    record->enableSampling = sampling;
    record->enableLogging = logging;
    return record;
}

// Only the battery reading varies. The other three are switched off explicitly, so that no default
// of the record can count as a reading.
std::shared_ptr<StatusConfig> StatusReadings(bool any)
{
    auto status = std::make_shared<StatusConfig>();
    status->enableBattery = any;
    status->enablePowerInput = false;
    status->enableTemperature = false;
    status->enablePowerConsumption = false;
    return status;
}

class SensorQueries : public SensorSettings {
protected:
    // Nothing asked of a port or node the dialog has no configuration of became a store entry.
    void ExpectNoEntry(const wxString& port, unsigned node) const
    {
        // Looks into both stores, the received and the working one, because a query could leave an
        // entry in either.
        for (const auto* store : {&dialog->GetReceivedConfigs(), &dialog->GetWorkingConfigs()}) {
            // Uses find and count, which do not insert, whereas the index operator of a standard
            // map would create the very entry this check looks for. An absent port passes, and so
            // does a known port that lacks the node.
            const auto nodes = store->find(port);
            EXPECT_TRUE(nodes == store->end() || nodes->second.count(node) == 0) << port << " " << node;
        }
    }
};

// The two queries fall back differently: the highest rate of a port becomes 10240, while the rate
// of one node becomes 1.
TEST_F(SensorQueries, GlobalSamplingRatesFallBackWhereThereIsNoGlobalRecord)
{
    EXPECT_EQ(dialog->GetMaxGlobalSamplingRate("COM1"), 10240u);
    // Node 5 now has a configuration, but without a global record, which must count the same as
    // having none.
    Deliver(5, Config({std::make_shared<AccelConfig>()}));
    EXPECT_EQ(dialog->GetMaxGlobalSamplingRate("COM1"), 10240u) << "no node has a global record";
    EXPECT_EQ(dialog->GetGlobalSamplingRate("COM1", 5), 1u) << "callers divide by it";

    Deliver(6, Config({Global(500)}));
    Deliver(7, Config({Global(2000)}));
    // The 1000 on the second port must not mix with the 500 and 2000 of the first, so each port
    // reports its own maximum.
    Deliver(8, Config({Global(1000)}), "COM2");
    EXPECT_EQ(dialog->GetMaxGlobalSamplingRate("COM1"), 2000u);
    EXPECT_EQ(dialog->GetMaxGlobalSamplingRate("COM2"), 1000u);
    EXPECT_EQ(dialog->GetGlobalSamplingRate("COM1", 6), 500u);

    EXPECT_EQ(dialog->GetMaxGlobalSamplingRate("COM9"), 10240u);
    EXPECT_EQ(dialog->GetGlobalSamplingRate("COM1", 9), 1u);
    // Node 6 does have a rate on COM1, so an answer of 500 here would mean that the port was
    // ignored.
    EXPECT_EQ(dialog->GetGlobalSamplingRate("COM9", 6), 1u);
    ExpectNoEntry("COM9", 6);
    ExpectNoEntry("COM1", 9);
}

// The answer is a maximum and not a sum, both within a node and across nodes. Counts of 8, 4 and 2
// in one node give 8, and nodes with 2 and 4 give 4.
TEST_F(SensorQueries, AnalogInputsAreTheLargestCountOfAnyRecordOfAnyNode)
{
    auto adc2 = std::make_shared<ADC2Config>();
    // The inputs keep their default values, since only their number matters here.
    adc2->inputs.resize(8);
    auto board = std::make_shared<RaskBoardConfig>();
    // One entry in this list is enough for the board to count as 4 inputs.
    board->nonDiffBoard.resize(1);
    struct Case {
        const char* what;
        // The outer list holds the nodes of a port and each inner list the records of one node,
        // which is why a row with a single node has doubled braces.
        std::vector<Records> nodes;
        unsigned inputs;
    };
    const Case cases[] = {
        {"inputs, a board and the legacy record", {{adc2, board, std::make_shared<ADCConfig>()}}, 8},
        {"the legacy record alone", {{std::make_shared<ADCConfig>()}}, 2},
        {"a board", {{board}}, 4},
        {"DAQ channels 1 to 3", {{Generic(CONFIG_SINGLE_AXIS, {DAQChannel(1, 20), DAQChannel(2, 21), DAQChannel(4, 22)})}}, 3},
        {"the largest node", {{std::make_shared<ADCConfig>()}, {board}}, 4},
        {"nothing analog", {{std::make_shared<AccelConfig>()}}, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case on a port of its own, none of them the shown one.
        const wxString port = wxString::Format("P%d", ++index);
        unsigned node = 5;
        for (const Records& records : c.nodes) {
            // All nodes of a case go to the same port, because the query takes only a port and
            // looks through its nodes.
            Deliver(node++, Config(records), port);
        }
        EXPECT_EQ(dialog->GetNrAnalogInputs(port), c.inputs) << c.what;
    }
    EXPECT_EQ(dialog->GetNrAnalogInputs("COM9"), 0u);
    ExpectNoEntry("COM9", 5);
}

TEST_F(SensorQueries, LoggedSensorsAreListedInAFixedOrderAndClosedByAFullStop)
{
    // Sampling is off and logging on in both variants, so the external trigger alone decides
    // whether the clock is listed.
    auto rtc = [](bool externalTrigger) {
        auto record = Logging<RTCConfig>(false, true);
        record->externalTrigger = externalTrigger;
        return record;
    };
    // The sampling channel follows from the sensor, 3 giving 13 and 1 giving 11, so that no two
    // descriptors of a record share a channel.
    auto loggingTriple = [](std::uint8_t sensor) {
        auto descriptor = std::make_shared<TripleAxisConfig>(sensor, 1, 0);
        descriptor->samplingChannel = static_cast<std::uint8_t>(10 + sensor);
        descriptor->enableLogging = true;
        return descriptor;
    };
    struct Case {
        const char* what;
        Records records;
        ServiceVersionNumber firmware;
        std::string text;
    };
    // Firmware 1.0 must count as newer than 0.16 although its minor number is smaller, so the
    // major number has to be compared first. The generic sensors are delivered as 3, 1, 5 but
    // listed as 5, 1, 3. A sensor appears only if it both samples and logs, apart from the
    // externally triggered clock.
    const Case cases[] = {
        {"status before firmware 0.16", {Logging<AccelConfig>(), StatusReadings(true)}, {0, 15, 0}, "Accelerometer."},
        {"status from firmware 0.16", {Logging<AccelConfig>(), StatusReadings(true)}, {0, 16, 0}, "Accelerometer, Status."},
        {"status of firmware 1.0", {Logging<AccelConfig>(), StatusReadings(true)}, {1, 0, 0}, "Accelerometer, Status."},
        {"status without readings", {Logging<AccelConfig>(), StatusReadings(false)}, {1, 0, 0}, "Accelerometer."},
        {"RTC sampling off", {rtc(false)}, {1, 0, 0}, ""},
        {"RTC externally triggered", {rtc(true)}, {1, 0, 0}, "RTC (External triggered)."},
        {"RTC sampling", {Logging<RTCConfig>()}, {1, 0, 0}, "RTC."},
        {"IO descriptor", {Generic(CONFIG_OTHER_AXIS, {OtherAxis(1, nullptr)})}, {1, 0, 0}, "I/O Events."},
        {"nothing logged", {Logging<AccelConfig>(true, false), Logging<IMAConfig>(false, true)}, {1, 0, 0}, ""},
        {"generic sensors in the fixed order",
         {Generic(CONFIG_TRIPLE_AXIS, {loggingTriple(3), loggingTriple(1), loggingTriple(5)}), Logging<IMAConfig>()},
         {1, 0, 0},
         "Accelerometer, Gyroscope, Accelerometer (High G), IMA."},
        {"DAQ channels and analog inputs",
         {Generic(CONFIG_SINGLE_AXIS, {DAQChannel(1, 20, true)}), [] {
              // Built in place because the flags sit in a group of the record. It has no inputs at
              // all, so the group's flags alone must bring the text, and it is listed before the
              // DAQ channels although it is delivered after them.
              auto adc2 = std::make_shared<ADC2Config>();
              adc2->groups.resize(1);
              adc2->groups[0].enableSampling = true;
              adc2->groups[0].enableLogging = true;
              return adc2;
          }()},
         {1, 0, 0},
         "Analog Input(s), vyraDAQ Channel(s)."},
    };
    unsigned node = 20;
    for (const Case& c : cases) {
        // The firmware belongs to the device and not to the configuration, so it has to be made
        // known before the question is asked.
        KnowDevice("COM2", node, DEVICE_CONNECTION_SERIAL, c.firmware);
        Deliver(node, Config(c.records), "COM2");
        EXPECT_EQ(dialog->GetLoggingSensorsString("COM2", node).ToStdString(), c.text) << c.what;
        ++node;
    }
    // An unknown node gives a wholly empty text, without the closing full stop, just like a node
    // that logs nothing.
    EXPECT_EQ(dialog->GetLoggingSensorsString("COM2", 99), "");
    ExpectNoEntry("COM2", 99);
}

// Each row that expects false differs from the first row in one thing only, so a failure points at
// the condition that was missed.
TEST_F(SensorQueries, GNSSIsOnWhenTheNodeAndItsReceiverStream)
{
    struct Case {
        const char* what;
        Records records;
        bool enabled;
    };
    const Case cases[] = {
        {"both stream", {Global(200), Generic(CONFIG_OTHER_AXIS, {OtherAxis(2, GNSSSettings(true))})}, true},
        {"the receiver is off", {Global(200), Generic(CONFIG_OTHER_AXIS, {OtherAxis(2, GNSSSettings(false))})}, false},
        {"the node does not stream", {Global(200, false), Generic(CONFIG_OTHER_AXIS, {OtherAxis(2, GNSSSettings(true))})}, false},
        {"no receiver settings", {Global(200), Generic(CONFIG_OTHER_AXIS, {OtherAxis(2, nullptr)})}, false},
        {"no global record", {Generic(CONFIG_OTHER_AXIS, {OtherAxis(2, GNSSSettings(true))})}, false},
    };
    unsigned node = 5;
    for (const Case& c : cases) {
        // No port is named, so the delivery goes to the fixture's default one, which the query
        // below asks for as COM1.
        Deliver(node, Config(c.records));
        EXPECT_EQ(dialog->GetGNSSEnabled("COM1", node), c.enabled) << c.what;
        ++node;
    }
    EXPECT_FALSE(dialog->GetGNSSEnabled("COM1", 99));
    ExpectNoEntry("COM1", 99);
}

TEST_F(SensorQueries, GlobalEnablesLeaveGatewaysOutAndStandAloneSamplingKeepsThem)
{
    // A function rather than one shared object, so that nodes 5 and 6 each get a global record of
    // their own.
    auto radioTriggered = [] {
        auto global = Global(200, true, TRANSMIT_RADIO);
        global->triggerSource = 1;
        return global;
    };
    const ServiceVersionNumber firmware{1, 0, 0};
    KnowDevice("COM2", 5, DEVICE_CONNECTION_ROUTED, firmware);
    Deliver(5, Config({radioTriggered()}), "COM2");
    // Node 6 gets the same records as node 5 and differs only in its serial connection, which is
    // what separates the two in the stand-alone result.
    KnowDevice("COM2", 6, DEVICE_CONNECTION_SERIAL, firmware);
    Deliver(6, Config({radioTriggered()}), "COM2");
    KnowDevice("COM2", 7, DEVICE_CONNECTION_ROUTED, firmware);
    Deliver(7, Config({std::make_shared<AccelConfig>()}), "COM2");
    KnowDevice("COM2", 8, DEVICE_CONNECTION_ROUTED, firmware);
    Deliver(8, Config({Global(200, false)}), "COM2");
    // The gateway streams like an ordinary node, so only its hardware can be the reason for
    // leaving it out of the first map.
    KnowDevice("COM2", 1, DEVICE_CONNECTION_SERIAL, firmware, kGatewayHardware);
    Deliver(1, Config({Global(200)}), "COM2");

    // Whole maps are compared, so the missing key 1 is checked as well. Node 7 has no global
    // record and node 8 does not stream; both are listed as false rather than left out.
    const std::map<unsigned, bool> globalEnabled{{5, true}, {6, true}, {7, false}, {8, false}};
    EXPECT_EQ(dialog->GetGlobalEnabled("COM2"), globalEnabled);
    // Only the node that samples on the radio's trigger and is reached over the radio.
    const std::map<unsigned, bool> standAlone{{1, true}, {5, false}, {6, true}, {7, true}, {8, true}};
    EXPECT_EQ(dialog->GetRadioStandAloneSampling("COM2"), standAlone);

    EXPECT_TRUE(dialog->GetGlobalEnabled("COM9").empty());
    EXPECT_TRUE(dialog->GetRadioStandAloneSampling("COM9").empty());
    ExpectNoEntry("COM9", 5);
}

// Covers success and failure: a found setting fills the caller's object, while a failed query
// returns false and leaves that object as it was.
TEST_F(SensorQueries, TimeOfFlightSettingsAreCopiedFieldByField)
{
    auto tof = std::make_shared<TOFConfiguration>();
    tof->instanceMask = 3;
    tof->samplingChannel = 40;
    tof->wordSize = 12;
    tof->enableSampling = true;
    // Set apart from the flags next to it, so that copying the wrong flag into this field would
    // show.
    tof->enableTransmit = false;
    tof->enableLogging = true;
    tof->adoptMod = true;
    tof->mod = 7;
    tof->tofVersion = 1;
    tof->sensorCount = 3;
    tof->interlacingFactor = 2;
    tof->zones = 0;
    Deliver(5, Config({Global(200), Generic(CONFIG_OTHER_AXIS, {OtherAxis(10, tof)})}));
    Deliver(6, Config({Global(200), Generic(CONFIG_OTHER_AXIS, {OtherAxis(10, nullptr)})}));

    TOFConfiguration untouched;
    // Marks the object with values that the delivered settings do not have, so that a write in
    // spite of failure changes its text.
    untouched.sensorCount = 9;
    untouched.samplingChannel = 99;
    const std::wstring before = untouched.ToString();
    // Node 6 has the descriptor but no settings in it, and node 99 has no configuration; both must
    // fail in the same way.
    for (const unsigned node : {6u, 99u}) {
        EXPECT_FALSE(dialog->GetTOFConfig("COM1", node, untouched)) << node;
        EXPECT_EQ(untouched.ToString(), before) << node;
    }
    EXPECT_FALSE(dialog->GetTOFConfig("COM9", 5, untouched));
    ExpectNoEntry("COM9", 5);

    TOFConfiguration out;
    // Stops here on failure, because the field checks below would then only compare defaults.
    ASSERT_TRUE(dialog->GetTOFConfig("COM1", 5, out));
    EXPECT_EQ(out.instanceMask, 3);
    EXPECT_EQ(out.samplingChannel, 40);
    EXPECT_EQ(out.wordSize, 12);
    EXPECT_TRUE(out.enableSampling);
    EXPECT_FALSE(out.enableTransmit);
    EXPECT_TRUE(out.enableLogging);
    EXPECT_TRUE(out.adoptMod);
    EXPECT_EQ(out.mod, 7u);
    EXPECT_EQ(out.tofVersion, 1);
    EXPECT_EQ(out.sensorCount, 3);
    EXPECT_EQ(out.interlacingFactor, 2);
    EXPECT_EQ(out.zones, 0);
}

// These queries take no port. Node 5 exists on two ports with different records, so an answer
// taken from COM2 would show up as sensor 13 or as the IMA record.
TEST_F(SensorQueries, SensorQuestionsAnswerForTheCurrentPort)
{
    auto triple = [](std::uint8_t sensor) { return std::make_shared<TripleAxisConfig>(sensor, 1, 0); };
    Deliver(5, Config({Generic(CONFIG_TRIPLE_AXIS, {triple(5)})}));
    // The same node number elsewhere, with other records.
    Deliver(5, Config({Generic(CONFIG_TRIPLE_AXIS, {triple(13), triple(0)}), std::make_shared<IMAConfig>()}), "COM2");

    EXPECT_TRUE(dialog->HasConfig(5, CONFIG_TRIPLE_AXIS, 5));
    // The largest unsigned value, written as -1, asks for any sensor of the kind.
    EXPECT_TRUE(dialog->HasConfig(5, CONFIG_TRIPLE_AXIS, static_cast<unsigned>(-1)));
    EXPECT_FALSE(dialog->HasConfig(5, CONFIG_TRIPLE_AXIS, 13));
    EXPECT_FALSE(dialog->HasConfig(5, CONFIG_IMA, static_cast<unsigned>(-1)));
    EXPECT_EQ(dialog->GetSensorID(5, VALUE_ACCELERATION), 5);
    // The braces make a list with the single element 5, not five elements.
    EXPECT_EQ(dialog->GetSensorIDs(5, VALUE_ACCELERATION), std::vector<unsigned>{5});
    EXPECT_EQ(dialog->GetSensorID(5, VALUE_GYROSCOPE), -1) << "no sensor of the quantity";

    // Node 9 is unknown on the current port, and the answers match those for a missing sensor:
    // false, -1 and an empty list.
    EXPECT_FALSE(dialog->HasConfig(9, CONFIG_TRIPLE_AXIS, static_cast<unsigned>(-1)));
    EXPECT_EQ(dialog->GetSensorID(9, VALUE_ACCELERATION), -1);
    EXPECT_TRUE(dialog->GetSensorIDs(9, VALUE_ACCELERATION).empty());
    ExpectNoEntry("COM1", 9);

    // An unknown port still gives the full 14 groups, all false, rather than an empty list.
    EXPECT_EQ(dialog->GetAvailableGroups("COM9"), std::vector<bool>(14, false));
}

}  // namespace
}  // namespace studio::test
