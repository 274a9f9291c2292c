// Results other windows bring to the sensor dialog: TEDS texts kept per
// channel, and calibration results shown on the calibrated sensor's page.
#include "data/config/AccelConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/support/SensorSettingsFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using SensorCalibrationLines = std::vector<std::pair<LogLevels, std::string>>;

// Only the target differs between the tests. Sensor -1 goes with the accelerometer record, which
// has no sensor descriptors to choose from.
CalibrationResults Results(ConfigType type, std::int32_t sensor)
{
    CalibrationResults results;
    results.configType = type;
    results.sensorID = sensor;
    results.scaleX = 1.5;
    return results;
}

// Texts are filed by port, node, channel and kind. A further text for the same place is appended
// with its own line end, so "a" and "b" become "a\nb\n", while another channel or kind starts a
// text of its own.
TEST_F(SensorSettings, TEDSTextsAccumulatePerChannelAndKindAndOutliveTheConnection)
{
    dialog->OnTEDSResult("COM1", 5, 2, TEDS_RESULT_TRANSDUCER_DATA, "a");
    dialog->OnTEDSResult("COM1", 5, 2, TEDS_RESULT_TRANSDUCER_DATA, "b");
    dialog->OnTEDSResult("COM1", 5, 3, TEDS_RESULT_TRANSDUCER_DATA, "c");
    dialog->OnTEDSResult("COM1", 5, 2, TEDS_RESULT_MESSAGES, "d");
    dialog->SerialUpdate("COM1", false, false);
    Idle();

    const auto& channels = dialog->GetTEDSResults().at("COM1").at(5);
    EXPECT_EQ(channels.at(2).at(TEDS_RESULT_TRANSDUCER_DATA), "a\nb\n");
    EXPECT_EQ(channels.at(2).at(TEDS_RESULT_MESSAGES), "d\n");
    EXPECT_EQ(channels.at(3).at(TEDS_RESULT_TRANSDUCER_DATA), "c\n");
}

// Starts with two configured nodes on COM1, both rows selected and the focus on 6. A hand-over to
// node 5 therefore has to change both focus and selection to be noticed.
class CalibrationHandOver : public SensorSettings {
protected:
    void SetUp() override
    {
        // The base may skip the test, and a skip there only leaves the base's own SetUp. Without
        // the check below, the rest would run on an unfinished fixture.
        SensorSettings::SetUp();
        if (IsSkipped()) {
            return;
        }
        Know(5);
        Know(6);
        Deliver(5, Config({std::make_shared<AccelConfig>(),
                           Generic(CONFIG_TRIPLE_AXIS, {std::make_shared<TripleAxisConfig>(5, 1, 0),
                                                        std::make_shared<TripleAxisConfig>(13, 1, 0)})}));
        Deliver(6, Config({std::make_shared<AccelConfig>()}));
        dialog->SelectNodeID(6, false, false);
        Idle();
        // The setup itself causes calls and log lines. Both are cut off here, so that the tests
        // see only what the hand-over does.
        dialog->calls.clear();
        logMark = frame->GetLogLines().size();
    }
    // The focused row's node.
    unsigned Focused() const
    {
        // Stays 0 if `GetDestID` writes nothing.
        unsigned node = 0;
        dialog->GetDestID(node);
        return node;
    }
};

TEST_F(CalibrationHandOver, APortWithoutConfigurationTakesNothing)
{
    // The tree would agree, so the two refusals must come from the missing configuration: first an
    // unknown port, then an unknown node on a known port.
    dialog->treeAnswer = true;
    EXPECT_FALSE(dialog->FillCalibrationData("COM9", 5, Results(CONFIG_ACCEL, -1)));
    EXPECT_FALSE(dialog->FillCalibrationData("COM1", 9, Results(CONFIG_ACCEL, -1)));
    Idle();
    EXPECT_TRUE(dialog->calls.empty());
    EXPECT_EQ(Focused(), 6u);
    EXPECT_EQ(ListRows(), (std::vector<std::pair<unsigned, bool>>{{5, true}, {6, true}}));
}

// The hand-over has two stages: selecting node and item happens at once, the results follow
// through the event loop. Checking the calls before and after `Idle` fixes that order; results
// written at once would be lost when the queued refresh fills the page.
TEST_F(CalibrationHandOver, TheNodeIsSelectedAloneAndItsPageGetsTheResultsAfterItsRefresh)
{
    dialog->treeAnswer = true;
    EXPECT_TRUE(dialog->FillCalibrationData("COM1", 5, Results(CONFIG_TRIPLE_AXIS, 13)));
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(Focused(), 5u);
    EXPECT_EQ(ListRows(), (std::vector<std::pair<unsigned, bool>>{{5, true}, {6, false}}));
    const std::vector<std::string> before{"OnNodeListClicked(999, id 0)", "SelectInTree(Accelerometer 1)"};
    EXPECT_EQ(dialog->calls, before);

    Idle();
    std::vector<std::string> after = before;
    after.push_back("CalibrationUpdate(COM1, 5, type 4, sensor 13)");
    EXPECT_EQ(dialog->calls, after);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(CalibrationHandOver, ANodeWithoutARowIsWarnedOfAndStillGetsTheResults)
{
    // A node of the other connection: the list shows the selected one's nodes.
    Know("COM2", 8, Serial(8));
    // The configuration is there, so the hand-over is not refused as in the first test; only the
    // row is missing.
    Deliver(8, Config({std::make_shared<AccelConfig>()}), "COM2");
    dialog->calls.clear();

    for (const bool answer : {false, true}) {
        dialog->treeAnswer = answer;
        // The return value is the tree's answer alone. The missing row costs a warning per call
        // and does not turn the result into false.
        EXPECT_EQ(dialog->FillCalibrationData("COM2", 8, Results(CONFIG_ACCEL, -1)), answer);
    }
    EXPECT_EQ(LogLines(), (SensorCalibrationLines{{LOGLEVEL_WARNING, "Unable to select Node 8."},
                                 {LOGLEVEL_WARNING, "Unable to select Node 8."}}));
    // Both updates stand after both selections because they are queued. There are two of them
    // although the tree answered false the first time.
    const std::vector<std::string> calls{"SelectInTree(Accelerometer)", "SelectInTree(Accelerometer)",
                                         "CalibrationUpdate(COM2, 8, type 2, sensor -1)",
                                         "CalibrationUpdate(COM2, 8, type 2, sensor -1)"};
    EXPECT_EQ(dialog->calls, calls);
    EXPECT_EQ(Focused(), 6u);
}

}  // namespace
}  // namespace studio::test
