// Status samples on the main window: the status view and the legend's
// battery column, and the log notices about a node's battery and charger,
// each given once until the battery has moved well past its level again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "wx/frame/PollingFixture.h"

namespace {

using Notices = std::vector<std::pair<LogLevels, wxString>>;

constexpr unsigned kStatusNode = 5;
// The two hardware types whose charger wording differs: for the same raw value 0x101 one names a
// dedicated charger and the other a wall adapter.
constexpr unsigned kVFamily = 64;
constexpr unsigned kWallAdapterHardware = 32;

// A status sample with a battery reading and, when given, the external input
// (kind 1: the charger's report with charging in bit 8).
tavorin::Sample BatterySample(double level, int inputKind = -1, std::uint32_t raw = 0)
{
    tavorin::Sample sample;
    sample.timestampValid = true;
    sample.timestamp = 10.0;
    sample.status[tavorin::STATUS_SOC_VOLTAGE].value = level;
    // A negative kind leaves the external input as it is by default, which gives a sample with a
    // battery level and no charger report.
    if (inputKind >= 0) {
        tavorin::StatusValue& input = sample.status[tavorin::STATUS_POWER_INPUT_PRESENT];
        // Kind 1 marks the value as the charger's report, where 0x100 means charging and the low
        // bits tell the charger, as in 0x101. With kind 0 the plain value 1 stands for charging.
        input.itemForm = inputKind == 1;
        input.raw = raw;
        input.value = raw;
    }
    return sample;
}

class MainFrameStatusSamples : public studio::test::OpenPollingFrame {
protected:
    void SetUp() override
    {
        OpenPollingFrame::SetUp();
        if (!IsSkipped()) {
            Identify(11);
        }
    }
    // Makes the node known and stores its identity in the frame's cache; the hardware type given
    // here decides how a charger is worded.
    void Identify(unsigned hardware)
    {
        frame->AddKnownNode(port, kStatusNode);
        frame->CacheDeviceInfo(port, studio::test::Identity(kStatusNode, hardware, kStatusNode));
    }
    // The notices the samples give, in order.
    Notices Feed(const std::vector<tavorin::Sample>& samples, const wxString& from = {})
    {
        // Empties the log, so the returned list holds nothing but the notices of these samples.
        // The battery history is not reset and carries over from one Feed() to the next within a
        // test.
        frame->HandleLogMessage(LOGLEVEL_INFO, "", "", true);
        for (const tavorin::Sample& sample : samples) {
            frame->AddStatusSample(from.empty() ? port : from, kStatusNode, sample);
            // Lets the frame finish with this sample before the next one arrives, which keeps the
            // notices in the order of the samples.
            Pump();
        }
        return frame->GetLogLines();
    }
    Notices FeedLevels(const std::vector<double>& levels)
    {
        std::vector<tavorin::Sample> samples;
        for (const double level : levels) {
            samples.push_back(BatterySample(level));
        }
        return Feed(samples);
    }
};

TEST_F(MainFrameStatusSamples, EverySampleReachesTheStatusViewAndTheLegend)
{
    ClearRecords();
    Feed({BatterySample(40.0, 1, 0x100)});
    const std::vector<std::string> entries = studio::test::JournalEntries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "StatusDialog::AddStatusSample(5, 36001)"), entries.end());
    // The last argument is the charging state, true here because the sample has 0x100 set.
    EXPECT_NE(std::find(entries.begin(), entries.end(), "LegendListCtrl::SetBat(5, 40, true)"), entries.end());
}

TEST_F(MainFrameStatusSamples, APendingTransmitWarningIsGivenOnce)
{
    frame->AddTransmitDisabledWarning(port, kStatusNode);
    EXPECT_EQ(FeedLevels({50.0, 50.0}),
              (Notices{{LOGLEVEL_WARNING, "Transmitting data is disabled for Node 5."}}));
    // The pending warning is removed once given, which is why the second sample stays silent.
    EXPECT_EQ(frame->GetTransmitDisabledWarnings()[port].count(kStatusNode), 0u);
}

TEST_F(MainFrameStatusSamples, LowBatteryNoticesComeOnceUntilRearmed)
{
    const Notices empty{{LOGLEVEL_ERROR, "The battery of Node 5 is almost empty."}};
    const Notices low{{LOGLEVEL_WARNING, "The battery level of Node 5 is below 15%."}};
    // The order of these lines matters, as each starts from the state the one before left. Here 4
    // gives the notice, and 3 and 2 stay silent. A level of 4 is below 15 too, yet just the
    // almost-empty notice appears.
    EXPECT_EQ(FeedLevels({4.0, 3.0, 2.0}), empty);
    EXPECT_EQ(FeedLevels({25.0, 4.0}), empty) << "re-armed above 20 %";
    EXPECT_EQ(FeedLevels({31.0}), Notices{});
    // On the way down from above 30 %, without an almost-empty notice first.
    EXPECT_EQ(FeedLevels({40.0, 14.0, 12.0}), low);
    EXPECT_EQ(FeedLevels({25.0, 14.0}), Notices{}) << "25 % does not re-arm it";
    EXPECT_EQ(FeedLevels({31.0, 14.0}), low);
}

TEST_F(MainFrameStatusSamples, NoLowBatteryNoticeWhileCharging)
{
    // Without charging, the level of 4 would give the almost-empty error. An active input holds
    // that back, and the start of charging is the sole notice for both samples.
    EXPECT_EQ(Feed({BatterySample(4.0, 0, 1), BatterySample(12.0, 0, 1)}),
              (Notices{{LOGLEVEL_INFO, "Charging the battery of Node 5."}}));
}

TEST_F(MainFrameStatusSamples, AChargerReportingCompletionGivesTheChargedNoticeOnce)
{
    const Notices charged{{LOGLEVEL_INFO, "The battery of Node 5 is charged."}};
    // The charged notice needs a change, so a charging sample comes first; the next one, at 100 %
    // with the charging bit gone, is what reports completion.
    Feed({BatterySample(100.0, 1, 0x100)});
    EXPECT_EQ(Feed({BatterySample(100.0, 1, 0)}), charged);
    Feed({BatterySample(100.0, 1, 0x100)});
    EXPECT_EQ(Feed({BatterySample(100.0, 1, 0)}), Notices{}) << "not re-armed";
    // A drop to 84 % is enough to re-arm the notice, whereas staying at 100 % through another
    // charge was not.
    Feed({BatterySample(84.0, 1, 0), BatterySample(100.0, 1, 0x100)});
    EXPECT_EQ(Feed({BatterySample(100.0, 1, 0)}), charged);
}

TEST_F(MainFrameStatusSamples, AnotherInputKindIsAlmostChargedWhileCharging)
{
    // This input kind cannot report completion, so a full level during charging is worded as
    // "(almost)". The second sample repeats neither notice.
    EXPECT_EQ(Feed({BatterySample(100.0, 0, 1), BatterySample(100.0, 0, 1)}),
              (Notices{{LOGLEVEL_INFO, "The battery of Node 5 is (almost) charged."},
                       {LOGLEVEL_INFO, "Charging the battery of Node 5."}}));
}

struct ChargerCase {
    unsigned hardware;
    int userMode;
    std::uint32_t raw;
    const char* line;
};

TEST_F(MainFrameStatusSamples, ChargingStartedNamesTheChargerInExpertMode)
{
    // Each row changes what the wording depends on: the hardware type, the mode and the low bits
    // of the raw value. Mode 0, or 0x100 without a low bit, gives the plain sentence.
    const ChargerCase cases[] = {
        {kVFamily, 2, 0x101, "Charging the battery of Node 5 using Dedicated Charger (DCP, 2400mA)."},
        {kVFamily, 2, 0x102, "Charging the battery of Node 5 using High Power USB Connection (CDP, 1000mA)."},
        {kVFamily, 2, 0x104, "Charging the battery of Node 5 using Low Power USB Connection (SDP, 500mA)."},
        {kWallAdapterHardware, 2, 0x101, "Charging the battery of Node 5 using 6-24V Wall Adapter (2000mA)."},
        {kWallAdapterHardware, 2, 0x108, "Charging the battery of Node 5 using Low Power USB Connection (100mA)."},
        {kVFamily, 0, 0x101, "Charging the battery of Node 5."},
        {kVFamily, 2, 0x100, "Charging the battery of Node 5."},
    };
    for (const ChargerCase& c : cases) {
        // Forgets the battery history, so the sample counts as the start of charging again;
        // otherwise the rows after the first would give no notice.
        frame->GetNodeDataMaps().batInfos.clear();
        Identify(c.hardware);
        frame->SetUserMode(c.userMode);
        // At 50 % neither a low battery nor a charged notice can mix with the expected line.
        EXPECT_EQ(Feed({BatterySample(50.0, 1, c.raw)}), (Notices{{LOGLEVEL_INFO, c.line}}))
            << c.hardware << " mode " << c.userMode << " raw " << c.raw;
    }
}

TEST_F(MainFrameStatusSamples, AReplayUpdatesTheLegendOnlyAndOtherConnectionsNothing)
{
    const wxString replay = "log:x";
    // From here the replay is the selected connection, so the samples sent for the port at the end
    // belong to one that is not shown.
    frame->SelectConnection({replay, "", 4, 0}, true);
    Pump();
    frame->AddKnownNode(replay, kStatusNode);
    frame->CacheDeviceInfo(replay, studio::test::Identity(kStatusNode, 11, kStatusNode));
    ClearRecords();
    // On the live port a level of 4 gives the almost-empty error; recorded data must not raise it.
    EXPECT_EQ(Feed({BatterySample(4.0), BatterySample(12.0)}, replay), Notices{});
    EXPECT_EQ(Noted("LegendListCtrl::SetBat(5, 12, false)"), 1u);

    ClearRecords();
    EXPECT_EQ(Feed({BatterySample(4.0)}, port), Notices{});
    // An empty journal means that neither the status view nor the legend was touched.
    EXPECT_TRUE(studio::test::JournalEntries().empty()) << "not the selected connection";
}

}  // namespace
