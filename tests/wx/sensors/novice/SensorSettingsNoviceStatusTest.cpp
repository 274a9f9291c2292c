// The novice dialog's IMA, RTC and status pages: what they show, which
// values they accept, the dividers and adopt flags they write, and the
// sampling channel their records get.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/config/IMAConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/StatusConfig.h"
#include "wx/sensors/novice/SensorSettingsNoviceStatusFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Texts = std::vector<std::string>;

// With the defaults the divider is 1, which shows the global rate itself. The channel matters just
// for versions that have one; version 0 keeps whatever it is given.
std::shared_ptr<IMAConfig> ImaRecord(std::int32_t version = 0, std::uint8_t channel = 255, std::uint32_t mod = 1,
                               bool adoptMod = false)
{
    auto ima = std::make_shared<IMAConfig>();
    ima->imaVersion = version;
    ima->samplingChannel = channel;
    ima->mod = mod;
    ima->adoptMod = adoptMod;
    return ima;
}

// The four reading flags move together, as the page has a single box for them. Channel 3 is the
// default so that tests can occupy it with another record and watch whether this one moves.
std::shared_ptr<StatusConfig> StatusRecord(StatusConfigVersion version, bool enabled, std::uint8_t channel = 3)
{
    auto status = std::make_shared<StatusConfig>();
    status->statusVersion = version;
    status->enableBattery = enabled;
    status->enableTemperature = enabled;
    status->enablePowerInput = enabled;
    status->enablePowerConsumption = enabled;
    status->samplingChannel = channel;
    return status;
}

// Single-value descriptors that sample on these channels: other records' channels.
std::shared_ptr<GenericSensorConfig> SamplingOnChannels(const std::vector<std::uint8_t>& channels)
{
    std::vector<std::shared_ptr<AxisConfig>> descriptors;
    for (const std::uint8_t channel : channels) {
        // The descriptors differ in nothing but their channel; the tests use them to occupy
        // channels, not for what they measure.
        auto descriptor = OneAxis(3);
        descriptor->samplingChannel = channel;
        descriptors.push_back(descriptor);
    }
    return Generic(CONFIG_SINGLE_AXIS, descriptors);
}

class NoviceStatusPages : public NoviceStatusPage {};

// ---- IMA ----

TEST_F(NoviceStatusPages, TheIMAPageShowsTheRecordAndAdoptsOnlyWhatChanged)
{
    ShowPage("IMA", {ImaRecord()});
    EXPECT_EQ(ShownPage(), "IMAPanel");
    EXPECT_EQ(Value("ima_interval"), "10");
    EXPECT_EQ(Value("ima_values"), "6");
    // These are the global 200 Hz divided by 1, 2, 4, 5, 8, 10, 20, 25, 40 and 50. The list ends
    // at 4 Hz, although 2 and 1 would divide 200 as well.
    EXPECT_EQ(Items("ima_sampling_rate"), (Texts{"200", "100", "50", "40", "25", "20", "10", "8", "5", "4"}));
    EXPECT_EQ(Value("ima_sampling_rate"), "200");

    // A read-back of untouched boxes must set no adopt flag and mark no page; otherwise just
    // visiting the page would count as an edit.
    noting->UpdateModifiedConfig(false);
    EXPECT_FALSE(Working().GetIMAConfig().adoptInterval);
    EXPECT_FALSE(Working().GetIMAConfig().adoptValuesPerMessage);
    EXPECT_TRUE(MarkedPages(5).empty());

    Type("ima_interval", "20");
    EXPECT_EQ(Working().GetIMAConfig().interval, 20u);
    EXPECT_TRUE(Working().GetIMAConfig().adoptInterval);
    EXPECT_FALSE(Working().GetIMAConfig().adoptValuesPerMessage);
    EXPECT_EQ(MarkedPages(5), std::set<wxString>{"IMA"});
}

TEST_F(NoviceStatusPages, AllInvalidIMAValuesAreNamedInOneError)
{
    ShowPage("IMA", {ImaRecord()});
    // Set without events, the three bad values are judged by one read-back. Typed one after
    // another, each would start its own and the combined message could not be seen.
    SetQuietlyAndReadBack({{"ima_interval", "0"}, {"ima_values", "300"}, {"ima_sampling_rate", "x"}});
    for (const char* box : {"ima_interval", "ima_values", "ima_sampling_rate"}) {
        EXPECT_TRUE(Red(box)) << box;
    }
    EXPECT_EQ(Message(), "Invalid IMA sampling interval!\nInvalid number of values per message!\nInvalid sampling rate!");
    EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_ERROR);
    // A refused value never reaches the working copy, which keeps the received 10.
    EXPECT_EQ(Working().GetIMAConfig().interval, 10u);

    // 65535 and 255 are the largest values that fit in sixteen and eight bits, and both are
    // accepted; the 300 above did not fit in eight.
    SetQuietlyAndReadBack({{"ima_interval", "65535"}, {"ima_values", "255"}, {"ima_sampling_rate", "200"}});
    EXPECT_FALSE(Red("ima_interval"));
    EXPECT_EQ(Working().GetIMAConfig().interval, 65535u);
    EXPECT_EQ(Working().GetIMAConfig().valuesPerMessage, 255u);
}

TEST_F(NoviceStatusPages, AnIMARateThatIsNoDivisorWarnsAndAdoptsOnlyANewDivider)
{
    struct Case {
        const char* what;
        std::uint32_t receivedMod;
        bool receivedAdopt;
        bool adopt;
    };
    // At 100 Hz a wish for 30 Hz gives 100 / 30 = 3.33, so divider 3 and a real rate of 33.3333.
    // Against a received divider of 1 this is new and gets adopted. Against a received 3 nothing
    // changed, so the adopt flag stays as it was received, on or off.
    const Case cases[] = {
        {"another divider", 1, false, true},
        {"the received divider, not adopted", 3, false, false},
        {"the received divider, adopted", 3, true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ShowPage("IMA", {ImaRecord(0, 255, test.receivedMod, test.receivedAdopt)}, 100);
        SetQuietlyAndReadBack({{"ima_sampling_rate", "30"}});
        EXPECT_TRUE(Orange("ima_sampling_rate"));
        EXPECT_EQ(Message(), "Sampling rate is not a divisor of the global sampling rate! Using: 33.3333.");
        EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_WARNING);
        EXPECT_EQ(Working().GetIMAConfig().mod, 3u);
        EXPECT_EQ(Working().GetIMAConfig().adoptMod, test.adopt);
    }
}

TEST_F(NoviceStatusPages, AnIMADividerBeyondSixteenBitsIsAnInvalidRate)
{
    ShowPage("IMA", {ImaRecord()}, 100);
    // 100 / 0.001 is 100000, above the sixteen-bit limit of 65535, so the old divider 1 stays. 100
    // / 0.0016 is 62500 and fits. The GNSS page accepts the first value because its divider has
    // thirty-two bits.
    Type("ima_sampling_rate", "0.001");
    EXPECT_TRUE(Red("ima_sampling_rate"));
    EXPECT_EQ(Message(), "Invalid sampling rate!");
    EXPECT_EQ(Working().GetIMAConfig().mod, 1u);
    Type("ima_sampling_rate", "0.0016");
    EXPECT_EQ(Working().GetIMAConfig().mod, 62500u);
}

TEST_F(NoviceStatusPages, AReceivedDividerOfZeroShowsTheGlobalRate)
{
    // Dividing by the received zero would give no usable rate; the page treats it like divider 1
    // and shows 200.
    ShowPage("IMA", {ImaRecord(0, 255, 0)});
    EXPECT_EQ(Value("ima_sampling_rate"), "200");
}

TEST_F(NoviceStatusPages, ASamplingIMARecordMovesToAFreeChannelOfItsFourBits)
{
    std::vector<std::uint8_t> allSixteen;
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        allSixteen.push_back(channel);
    }
    struct Case {
        const char* what;
        std::int32_t version;
        std::vector<std::uint8_t> others;
        std::optional<unsigned> channel;  // none: no record
    };
    // The record starts on channel 3. With 0, 1 and 3 taken it moves to 2; with just 0 and 1 taken
    // it stays on 3, although 2 is lower and free, because a channel that does not clash is kept.
    const Case cases[] = {
        {"the lowest free channel", 1, {0, 1, 3}, 2u},
        {"its own channel while free", 1, {0, 1}, 3u},
        {"a version without channels", 0, {0, 1, 3}, std::nullopt},
        {"all sixteen taken", 1, allSixteen, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ShowPage("IMA", {SamplingOnChannels(test.others), ImaRecord(test.version, 3)});
        // Read before the tick, since a refused or channel-less record must still have exactly
        // this channel afterwards.
        const unsigned before = Working().GetIMAConfig().samplingChannel;
        Tick("ima_log", true);
        // Checked ahead of the optional channel: version 0 has none in the table either, but its
        // record is written, whereas an empty channel in version 1 means that the edit was
        // refused.
        if (test.version == 0) {
            EXPECT_TRUE(Working().GetIMAConfig().enableLogging);
            EXPECT_EQ(Working().GetIMAConfig().samplingChannel, before);
        } else if (test.channel) {
            EXPECT_TRUE(Working().GetIMAConfig().enableLogging);
            EXPECT_EQ(Working().GetIMAConfig().samplingChannel, *test.channel);
        } else {
            // With no channel left, the edit is dropped as a whole, so the tick is missing from
            // the working copy too.
            EXPECT_FALSE(Working().GetIMAConfig().enableLogging);
            EXPECT_EQ(Working().GetIMAConfig().samplingChannel, before);
        }
    }
}

// ---- RTC ----

TEST_F(NoviceStatusPages, TheRTCUnitChoiceRewritesTheBoxFromTheWorkingCopy)
{
    ShowPage("RTC", {std::make_shared<RTCConfig>()}, 100);
    EXPECT_EQ(Value("rtc_sampling_rate"), "100");
    // The text form serves as a snapshot of the whole record, to show that changing the unit edits
    // nothing.
    const std::wstring before = Working().GetRTCConfig().ToString();
    Pick("rtc_sampling_rate_type", 1);
    // Selection 1 shows the period instead of the rate: 1 / 100 Hz is 0.01 s. Going back gives 100
    // again, as the box is refilled from the stored divider and not converted from its own text.
    EXPECT_EQ(Value("rtc_sampling_rate"), "0.01");
    Pick("rtc_sampling_rate_type", 0);
    EXPECT_EQ(Value("rtc_sampling_rate"), "100");
    EXPECT_EQ(Working().GetRTCConfig().ToString(), before);
    // The unit is a matter of display, so picking it must not start a read-back.
    EXPECT_TRUE(noting->readBacks.empty());

    Pick("rtc_sampling_rate_type", 1);
    Type("rtc_sampling_rate", "2");
    // 2 s at 100 Hz are 200 samples, hence divider 200.
    EXPECT_EQ(Working().GetRTCConfig().mod, 200u);
    EXPECT_TRUE(Working().GetRTCConfig().adoptMod);
    EXPECT_EQ(MarkedPages(5), std::set<wxString>{"RTC"});
    // The unit is the user's: a fill keeps it.
    noting->OnNodeListUpdate(kMarkerPageRefill);
    Idle();
    EXPECT_EQ(Choice("rtc_sampling_rate_type")->GetSelection(), 1);
    EXPECT_EQ(Value("rtc_sampling_rate"), "2");
}

TEST_F(NoviceStatusPages, TheRTCDividerIsKeptWholeUpToThirtyTwoBits)
{
    struct Case {
        const char* period;
        std::optional<std::uint32_t> mod;
    };
    // The divider is the period times 100. 40000000 s give 4000000000, which is below 4294967295,
    // the largest thirty-two-bit value. 42949673 s give 4294967300, five too many, and must be
    // refused rather than wrap round to a tiny divider.
    const Case cases[] = {
        {"40000000", 4000000000u},
        {"42949673", std::nullopt},
        {"0", std::nullopt},
        {"x", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.period);
        ShowPage("RTC", {std::make_shared<RTCConfig>()}, 100);
        Pick("rtc_sampling_rate_type", 1);
        Type("rtc_sampling_rate", test.period);
        EXPECT_EQ(Red("rtc_sampling_rate"), !test.mod);
        // A refused period leaves the record's initial divider of 1.
        EXPECT_EQ(Working().GetRTCConfig().mod, test.mod.value_or(1));
        if (!test.mod) {
            EXPECT_EQ(Message(), "Invalid sampling rate!");
        }
    }
}

// ---- Status ----

TEST_F(NoviceStatusPages, TheStatusIntervalLiesBetweenOneAndSixtySeconds)
{
    struct Case {
        const char* interval;
        bool valid;
    };
    // 1 and 60 themselves are valid; 0 and 61 are the nearest values outside.
    const Case cases[] = {{"61", false}, {"0", false}, {"-1", false}, {"60", true}, {"1", true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.interval);
        ShowPage("Status", {StatusRecord(STATUS_CONFIG_V0, true)});
        EXPECT_EQ(Value("status_interval"), "10");
        EXPECT_TRUE(Checked("status_enable"));
        Type("status_interval", test.interval);
        EXPECT_EQ(Red("status_interval"), !test.valid);
        if (test.valid) {
            EXPECT_EQ(std::to_string(Working().GetStatusConfig().interval), test.interval);
        } else {
            EXPECT_EQ(Message(), "Invalid status interval (1s <= interval <= 60s)!");
            EXPECT_EQ(Working().GetStatusConfig().interval, 10u);
        }
    }
}

TEST_F(NoviceStatusPages, TheStatusBoxSwitchesTheReadingsItsVersionKnows)
{
    ShowPage("Status", {StatusRecord(STATUS_CONFIG_V0, true)});
    Tick("status_enable", false);
    std::vector<unsigned char> bytes;
    Working().GetStatusConfig().GetBytes(bytes);
    // The record is compared byte for byte, so the switch may change nothing besides the readings;
    // 0x0A is the interval, still 10.
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x0E, 0x03, 0x00, 0x0A, 0x00, 0x00}));

    ShowPage("Status", {StatusRecord(STATUS_CONFIG_V1, true)});
    Tick("status_enable", false);
    const StatusConfig& status = Working().GetStatusConfig();
    // This version is checked on the four flags: every one of them has to go off with the single
    // box.
    EXPECT_FALSE(status.enableBattery || status.enableTemperature || status.enablePowerInput ||
                 status.enablePowerConsumption);

    ShowPage("Status", {StatusRecord(STATUS_CONFIG_V0, false)});
    EXPECT_FALSE(Checked("status_enable"));
}

TEST_F(NoviceStatusPages, OnlyAStatusRecordWithReadingsNeedsAFreeChannel)
{
    struct Case {
        const char* what;
        bool enabled;
        unsigned channel;
    };
    // Another record samples on channel 3. With readings on, the status record has to give way and
    // takes 0, the lowest free channel. With every reading off it samples nothing and may keep 3
    // in spite of the clash.
    const Case cases[] = {{"readings on", true, 0}, {"every reading off", false, 3}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ShowPage("Status", {SamplingOnChannels({3}), StatusRecord(STATUS_CONFIG_V1, test.enabled)});
        Type("status_interval", "20");
        EXPECT_EQ(Working().GetStatusConfig().interval, 20u);
        EXPECT_EQ(Working().GetStatusConfig().samplingChannel, test.channel);
    }
}

TEST_F(NoviceStatusPages, ACheckedNodeWhoseGlobalRateIsZeroGetsNoRecord)
{
    struct Case {
        const char* page;
        std::shared_ptr<AbstractConfig> record;
        const char* box;
        ConfigType kind;
    };
    // 20 is a valid entry in each of these boxes, so the outcome depends on the node's global rate
    // alone. The IMA row edits an interval, not a rate: the record is withheld as a whole, even
    // when the edited box needs no divider.
    const Case cases[] = {
        {"IMA", ImaRecord(), "ima_interval", CONFIG_IMA},
        {"RTC", std::make_shared<RTCConfig>(), "rtc_sampling_rate", CONFIG_RTC},
        {"GNSS", Gnss(Receiver(1)), "gps_sampling_rate", CONFIG_OTHER_AXIS},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.page);
        // Node 6 gets the global rate of zero, from which no divider can be worked out; node 5 has
        // the usual rate and gets the edit.
        Receive(6, kDefaultModel, {Global(0), test.record});
        ShowPage(test.page, {test.record});
        const std::wstring before = Working(6).GetConfig(test.kind)->ToString();
        Type(test.box, "20");
        // Node 5 being marked proves that the edit was accepted, so the unchanged node 6 was
        // really passed over.
        EXPECT_EQ(MarkedTypes(5).count(test.kind), 1u);
        EXPECT_EQ(Working(6).GetConfig(test.kind)->ToString(), before);
        EXPECT_TRUE(MarkedTypes(6).empty());
    }
}

// ---- A layout without a control ----

class NoviceStatusLayout : public NoviceNode {
protected:
    // Node 5 with `record` on a layout where `control` is renamed; the page
    // is chosen and read back, and the RTC page's unit handler called.
    std::vector<std::string> LinesOfPageWithout(const std::string& control, const wxString& page,
                                                const std::shared_ptr<AbstractConfig>& record)
    {
        // The renamed layout has to be in place before the dialog is made, because its controls
        // come from the layout at construction.
        UseLayoutVariant(Rename(control, "renamed_control"));
        EXPECT_NE(MakeNoting(), nullptr);
        Show(kDefaultModel, {Global(200), record});
        Choose(page);
        // The three steps run in a fixed order: the refill, the read-back, then the unit handler
        // for RTC. The lines returned keep that order, so a test can tell which step gave up.
        noting->OnNodeListUpdate(kMarkerPageRefill);
        Idle();
        SelectOnly(page);
        noting->UpdateModifiedConfig(false);
        if (page == "RTC") {
            wxCommandEvent unit(wxEVT_CHOICE);
            noting->OnRTCType(unit);
        }
        std::vector<std::string> lines;
        for (const auto& [level, line] : LogLines()) {
            // Repeats are dropped, because a step such as the fill can run more than once; the
            // first occurrence decides the position.
            if (level == LOGLEVEL_DEBUG && line.find("resource unavailable") != std::string::npos &&
                std::find(lines.begin(), lines.end(), line) == lines.end()) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

TEST_F(NoviceStatusLayout, WithoutTheRTCUnitNeitherFillReadBackNorUnitHandlerWork)
{
    EXPECT_EQ(LinesOfPageWithout("sensor_settings_novice_rtc_sampling_rate_type", "RTC",
                                 std::make_shared<RTCConfig>()),
              (Texts{"SensorConfig: UseRTCConfig resource unavailable",
                     "SensorConfig: GetRTCConfig resource unavailable",
                     "SensorConfig: OnRTCType resource unavailable"}));
    // A fill that fails leaves the empty page on show, not a half-filled one.
    EXPECT_EQ(ShownPage(), "EmptyPanel");
}

TEST_F(NoviceStatusLayout, WithoutTheConstellationOnlyTheGNSSFillFails)
{
    // The read-back leaves no line here: it gets by without the constellation, which the page
    // displays but does not let the user edit.
    EXPECT_EQ(LinesOfPageWithout("sensor_settings_novice_gps_constellation", "GNSS", Gnss(Receiver(1))),
              (Texts{"SensorConfig: UseGPSConfig resource unavailable"}));
}

TEST_F(NoviceStatusPages, ScreenshotsOfThePages)
{
    struct Case {
        const char* page;
        std::shared_ptr<AbstractConfig> record;
        const char* file;
    };
    // Each row names its own file, so the pictures do not overwrite one another.
    const Case cases[] = {
        {"IMA", ImaRecord(), "novice-ima"},
        {"RTC", std::make_shared<RTCConfig>(), "novice-rtc"},
        {"Status", StatusRecord(STATUS_CONFIG_V1, true), "novice-status"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.page);
        ShowPage(test.page, {test.record});
        PaintedScreenshot(test.file);
    }
}

}  // namespace
}  // namespace studio::test
