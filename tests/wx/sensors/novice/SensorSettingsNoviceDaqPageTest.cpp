// The novice dialog's page of a data-acquisition channel: the input types it
// writes and recognises, the shared gain, the IEPE current, the conversion
// factor, the sampling channel it chooses, and that showing the page reads
// nothing back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/hyperlink.h>

#include "wx/sensors/SensorSettingsNoviceDaqFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

using namespace tavorin;

// The tests build a node's channel records, show one page, act on its controls and then look at
// the working copy, which is what Apply later sends. Control runs in two directions: a refill
// takes the controls' state from the working copy, and a user's event reads the page back into the
// checked nodes. Many checks guard the border between the two, such as a refill that must not
// cause a read-back, or a refused value that must leave the stored one. Case tables that show the
// page once depend on their order, since a refused entry keeps what an earlier case stored.
constexpr const char* kDaqTestGains[] = {"vyra_channel_low_voltage_gain", "vyra_channel_high_voltage_gain",
                                         "vyra_channel_iepe_gain", "vyra_channel_charge_gain",
                                         "vyra_channel_420ma_gain"};

// ShowChannel replaces the node's whole configuration, so a loop that calls it in each pass starts
// afresh. The given entries go to channel 2, whichever channel's page is shown.
class NoviceDaqChannel : public NoviceDaqPage {
protected:
    // Channels 1 to 3 on sampling channels 1 to 3; channel 2 as `second`,
    // with its capabilities; the supplies as the channels leave them.
    static std::vector<std::shared_ptr<AbstractConfig>> ChannelRecords(const DaqEntries& second, bool adoptMod)
    {
        const DaqEntries plain = LowVoltageEntries();
        auto channel2 = DaqChannel(2, 2, &second);
        channel2->adoptMod = adoptMod;
        const std::vector<std::shared_ptr<PowerManagementConfig>> supplies{Unipolar(0, 24), Bipolar(2, 12, -12)};
        return {Generic(CONFIG_SINGLE_AXIS,
                        {DaqChannel(1, 1, &plain), channel2, DaqChannel(3, 3, &plain), DaqCapabilities(2)}),
                PowerRecord(&supplies)};
    }
    void ShowChannel(const DaqEntries& second, unsigned shown = 2, bool adoptMod = false)
    {
        ShowPage(wxString::Format("Channel %u", shown), ChannelRecords(second, adoptMod));
    }
    std::string Gains() const
    {
        // The semicolon after each text keeps an empty box visible: five equal gains give
        // "20;20;20;20;20;", and a blank one would leave two semicolons together.
        std::string all;
        for (const char* box : kDaqTestGains) {
            all += TextOf(box) + ";";
        }
        return all;
    }
};

TEST_F(NoviceDaqChannel, TheIEPECurrentIsLimitedByTheSourcesHardware)
{
    // The record holds amperes and the field milliamperes: 0.004 shows as 4, and 16.4992 is stored
    // as 0.0164992.
    ShowChannel({DaqStage(true, 1), DaqSEHV(false), DaqGain(20), DaqSource(true, 0.004f), DaqUserPower(false)});
    ASSERT_EQ(TextOf("vyra_channel_iepe_current"), "4");
    struct Case {
        const char* current;
        bool accepted;
        float stored;
    };
    // Run in order on one page. The refused 20 leaves the first 0.004, while the refused 0 leaves
    // 0.0164992 from the case before it.
    const Case cases[] = {{"20", false, 0.004f}, {"16", true, 0.016f}, {"16.4992", true, 0.0164992f},
                          {"0", false, 0.0164992f}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.current);
        Enter("vyra_channel_iepe_current", test.current);
        const auto* source = WorkingEntry<VyraDAQChannelConfigCurrentSource>(2);
        ASSERT_NE(source, nullptr);
        EXPECT_FLOAT_EQ(source->current, test.stored);
        // A refused current must not switch the source off either.
        EXPECT_TRUE(source->enableCurrentSource);
        EXPECT_EQ(Red("vyra_channel_iepe_current"), !test.accepted);
        EXPECT_EQ(Message(), test.accepted ? "" : "Invalid current!");
    }
}

TEST_F(NoviceDaqChannel, TheGainIsAWholeNumberWithinTheCapability)
{
    ShowChannel(LowVoltageEntries(20));
    struct Case {
        const char* gain;
        bool accepted;
        std::uint16_t stored;
    };
    // 128 is the highest gain accepted here. A fraction is refused, not rounded, and each refused
    // entry leaves the 128 stored by the first case.
    const Case cases[] = {{"128", true, 128}, {"129", false, 128}, {"0", false, 128}, {"1.5", false, 128},
                          {"7", true, 7}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.gain);
        Enter("vyra_channel_low_voltage_gain", test.gain);
        EXPECT_EQ(WorkingEntry<VyraDAQChannelConfigHardwareGain>(2)->gain, test.stored);
        EXPECT_EQ(Message(), test.accepted ? "" : "Invalid gain!");
    }
}

TEST_F(NoviceDaqChannel, OneGainShowsInAllFiveBoxes)
{
    ShowChannel(LowVoltageEntries(20));
    EXPECT_EQ(Gains(), "20;20;20;20;20;");
    // Typed into the IEPE box although the channel is a low voltage one: any box may change the
    // one stored gain, and the others follow.
    Enter("vyra_channel_iepe_gain", "10");
    EXPECT_EQ(Gains(), "10;10;10;10;10;");
}

TEST_F(NoviceDaqChannel, TheConversionFactorLivesInTheNodesRecord)
{
    ShowChannel(LowVoltageEntries());
    // Key 1 is channel 2. The factor is set behind the page's back, so the field can show it only
    // after the refill.
    Factors() = {{1, 2.0}};
    noting->OnNodeListUpdate(kMarkerPageRefill);
    Idle();
    EXPECT_EQ(Value("vyra_conversion"), "2");
    // Filling the page with a factor must not build custom channels; that is left to an edit.
    ASSERT_EQ(library->customChannels[frame->GetDeviceInfo(port, 5).serialNr].size(), 0u);

    Type("vyra_conversion", "0.5");
    EXPECT_EQ(Factors(), (std::map<std::uint32_t, double>{{1, 0.5}}));
    // The custom channel is counted under 2, the sampling channel, while the factor above has key
    // 1.
    EXPECT_EQ(library->customChannels[frame->GetDeviceInfo(port, 5).serialNr].count(2), 1u);

    // An empty field erases the factor instead of storing a neutral 1, and the custom channel goes
    // with it.
    Type("vyra_conversion", "");
    EXPECT_TRUE(Factors().empty());
    EXPECT_TRUE(library->customChannels[frame->GetDeviceInfo(port, 5).serialNr].empty());

    // A bad factor is only coloured: the rest of the page still applies.
    Find<wxCheckBox>("vyra_log")->SetValue(true);
    // SetValue on the check box raised no event, so this typing raises the read-back that carries
    // the tick. Logging turned on below therefore shows that the read-back went on past the bad
    // factor.
    Type("vyra_conversion", "0");
    EXPECT_TRUE(Red("vyra_conversion"));
    EXPECT_TRUE(WorkingChannel(2).enableLogging);
    EXPECT_TRUE(Factors().empty());
}

TEST_F(NoviceDaqChannel, OnlyAChangedRateSetsTheAdoptFlag)
{
    ShowChannel(LowVoltageEntries(), 2, false);
    // The rate the channel already runs at, so the edit raises a read-back but changes nothing.
    Type("vyra_sampling_rate", "200");
    EXPECT_EQ(WorkingChannel(2).mod, 1u);
    EXPECT_FALSE(WorkingChannel(2).adoptMod);
    // Half of 200, so the channel takes every second sample: mod 2.
    Type("vyra_sampling_rate", "100");
    EXPECT_EQ(WorkingChannel(2).mod, 2u);
    EXPECT_TRUE(WorkingChannel(2).adoptMod);
}

TEST_F(NoviceDaqChannel, TheChargeRangeIsWrittenAndTheCornerKept)
{
    // Range code 1 and corner code 3, two different numbers, so that mixing them up would show.
    ShowChannel({DaqStage(false, 3), DaqDCA(1, 3), DaqGain(20), DaqSource(false), DaqUserPower(false)});
    EXPECT_EQ(BookPage(), 3);
    EXPECT_EQ(Choice("vyra_channel_charge_range")->GetSelection(), 1);
    Pick("vyra_channel_charge_range", 2);
    const auto* front = WorkingEntry<VyraDAQChannelConfigDCAFrontEnd>(2);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->rangeSelect, 2);
    // A read-back of the range must carry the corner over from the stored entry.
    EXPECT_EQ(front->cornerFreqBinSelect, 3);
    // Code 0 is a real range: after the refill it has to select the first item, not leave the
    // choice empty.
    Pick("vyra_channel_charge_range", 0);
    noting->OnNodeListUpdate(kMarkerPageRefill);
    Idle();
    EXPECT_EQ(Choice("vyra_channel_charge_range")->GetSelection(), 0);
}

// A range code without an item (built in code: the wire holds 2 bits).
TEST_F(NoviceDaqChannel, ARangeWithoutAnItemIsKept)
{
    const DaqEntries charge{DaqStage(false, 3), DaqDCA(5, 0), DaqGain(20), DaqSource(false), DaqUserPower(false)};
    ShowChannel(charge);
    // The working copy as built, not through the byte form.
    ReplaceWorking(ChannelRecords(charge, false));
    EXPECT_EQ(Choice("vyra_channel_charge_range")->GetSelection(), wxNOT_FOUND);
    // Another control raises the read-back while the choice has no selection. Writing wxNOT_FOUND
    // as a range would destroy the stored 5.
    Tick("vyra_log", true);
    EXPECT_TRUE(WorkingChannel(2).enableLogging);
    EXPECT_EQ(WorkingEntry<VyraDAQChannelConfigDCAFrontEnd>(2)->rangeSelect, 5);
}

TEST_F(NoviceDaqChannel, EachRadioButtonWritesItsInputType)
{
    struct Case {
        const char* radio;
        bool acdc;
        std::uint8_t frontEnd;
        bool currentSource;
        bool impedance200;
    };
    // Three types use front end 1. The 4-20 mA type is told apart by its 200 input impedance, IEPE
    // by its current source, and high voltage has neither.
    const Case cases[] = {
        {"vyra_channel_low_voltage", true, 2, false, false},
        {"vyra_channel_high_voltage", true, 1, false, false},
        {"vyra_channel_420ma", false, 1, false, true},
        {"vyra_channel_charge", false, 3, false, false},
        {"vyra_channel_iepe", true, 1, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.radio);
        // An IEPE channel: its source must go off for every other type.
        auto dlv = std::make_shared<VyraDAQChannelConfigDLVFrontEnd>();
        // Starts disabled, so that the low voltage case can show the guard being turned on.
        dlv->disableDrivenGuard = true;
        ShowChannel({DaqStage(true, 1), DaqSEHV(false), dlv, DaqGain(20), DaqSource(true), DaqUserPower(false)});
        // Item 0 of both coupling choices stands for selectACDC true, which the low and high
        // voltage cases expect. The other three types set their own value whatever is picked here.
        Pick("vyra_channel_low_voltage_coupling", 0);
        Pick("vyra_channel_high_voltage_coupling", 0);
        Click(test.radio);
        const auto* stage = WorkingEntry<VyraDAQChannelConfigInputStage>(2);
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->selectACDC, test.acdc);
        EXPECT_EQ(stage->activeFrontEndSelect, test.frontEnd);
        EXPECT_EQ(WorkingEntry<VyraDAQChannelConfigCurrentSource>(2)->enableCurrentSource, test.currentSource);
        EXPECT_EQ(WorkingEntry<VyraDAQChannelConfigSEHVFrontEnd>(2)->enable200InputImp, test.impedance200);
        // Only front end 2, the low voltage one, is checked for the guard.
        if (test.frontEnd == 2) {
            EXPECT_FALSE(WorkingEntry<VyraDAQChannelConfigDLVFrontEnd>(2)->disableDrivenGuard);
        }
        // An IEPE channel cannot do without its supply, so the box is ticked and locked for it and
        // free for the other types.
        EXPECT_EQ(Enabled("vyra_channel_sensor_excitation"), !test.currentSource);
        if (test.currentSource) {
            EXPECT_TRUE(Checked("vyra_channel_sensor_excitation"));
        }
    }
}

TEST_F(NoviceDaqChannel, TheFillRecognisesTheInputType)
{
    struct Case {
        const char* what;
        DaqEntries entries;
        int page;
        const char* radio;
    };
    // The entries hold just what decides the type. The high voltage case has no current source
    // entry at all, which has to count as a source that is off.
    const Case cases[] = {
        {"IEPE", {DaqStage(true, 1), DaqSEHV(false), DaqGain(1), DaqSource(true)}, 2, "vyra_channel_iepe"},
        {"4-20 mA", {DaqStage(false, 1), DaqSEHV(true), DaqGain(1), DaqSource(false)}, 4, "vyra_channel_420ma"},
        {"high voltage", {DaqStage(false, 1), DaqSEHV(false), DaqGain(1)}, 1, "vyra_channel_high_voltage"},
        {"low voltage", {DaqStage(false, 2), DaqGain(1)}, 0, "vyra_channel_low_voltage"},
        {"charge", {DaqStage(false, 3), DaqGain(1)}, 3, "vyra_channel_charge"},
        {"no input stage", {DaqGain(1)}, 5, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ShowChannel(test.entries);
        EXPECT_EQ(BookPage(), test.page);
        // Without an input stage no button is named, as the book page alone tells this state.
        if (test.radio != nullptr) {
            EXPECT_TRUE(Find<wxRadioButton>(test.radio)->GetValue());
        }
        // Setting controls during the fill must not be taken for a user's edit.
        EXPECT_TRUE(noting->readBacks.empty());
    }
}

// The toolkit keeps one radio button of a group set: the empty book page says "no type".
TEST_F(NoviceDaqChannel, WithoutAnInputStageNoTypeIsWritten)
{
    ShowChannel({DaqGain(3)});
    ASSERT_EQ(BookPage(), 5);
    // The typed 9 is dropped along with the type: the gain still reads 3 at the end, while logging
    // is stored.
    Enter("vyra_channel_low_voltage_gain", "9");
    Tick("vyra_log", true);
    EXPECT_TRUE(WorkingChannel(2).enableLogging);
    // Front end 0 belongs to none of the five types, which write 1, 2 or 3.
    EXPECT_EQ(WorkingEntry<VyraDAQChannelConfigInputStage>(2)->activeFrontEndSelect, 0);
    EXPECT_EQ(WorkingEntry<VyraDAQChannelConfigHardwareGain>(2)->gain, 3);
}

TEST_F(NoviceDaqChannel, AlikeChannelsShareASamplingChannel)
{
    // Channel 2 logs on its own channel 7; channel 1 does not log, on 5.
    const DaqEntries entries = LowVoltageEntries();
    auto logging = DaqChannel(2, 7, &entries);
    logging->enableLogging = true;
    ShowPage("Channel 2", {Generic(CONFIG_SINGLE_AXIS, {DaqChannel(1, 5, &entries), logging})});
    Tick("vyra_log", false);
    // With logging off, channel 2 is like channel 1 in all that matters for sharing, so it gives
    // up 7 and joins 5.
    EXPECT_EQ(WorkingChannel(2).samplingChannel, 5);
    // Both on 5: logging again moves it to the lowest number the map leaves.
    Tick("vyra_log", true);
    // With 5 taken by channel 1 the lowest free number is 0. The earlier 7 is not remembered.
    EXPECT_EQ(WorkingChannel(2).samplingChannel, 0);
}

TEST_F(NoviceDaqChannel, FilledPagesShowWithTheirTitles)
{
    struct Case {
        const char* item;
        const char* panel;
        const char* title;
    };
    // The tree item's text is not the title: two of the three pages have a longer one, and the
    // channel's carries its number.
    const Case cases[] = {
        {"Channel 2", "VyraDAQPanel", "vyraDAQ Channel 2 Settings"},
        {"Sensor Excitation", "PowerManagementPanel", "Sensor Excitation Settings"},
        {"Sampling Channels", "ChannelsPanel", "Sampling Channels"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.item);
        ShowChannel(LowVoltageEntries());
        Choose(test.item);
        noting->OnNodeListUpdate(kMarkerPageRefill);
        Idle();
        EXPECT_EQ(ShownPage(), test.panel);
        EXPECT_EQ(Title()->GetLabel(), test.title);
    }
}

TEST_F(NoviceDaqChannel, TheLinkShowsTheExcitationPage)
{
    ShowChannel(LowVoltageEntries());
    auto* link = Find<wxHyperlinkCtrl>("vyra_channel_sensor_excitation_link");
    // The event goes straight to the control's handlers, in place of a mouse click on the link.
    wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
    link->GetEventHandler()->ProcessEvent(event);
    Idle();
    EXPECT_EQ(Tree()->GetItemText(Tree()->GetSelection()), "Sensor Excitation");
}

// Showing a page never writes it into the other checked nodes.
TEST_F(NoviceDaqChannel, SelectingAChannelReadsNothingBackAndAClickReadsEveryCheckedNode)
{
    // A different gain in each node makes a value copied from one to another visible.
    const std::uint16_t gains[] = {10, 20, 30};
    const unsigned nodes[] = {3, 5, 7};
    for (int index = 0; index < 3; ++index) {
        const DaqEntries entries = LowVoltageEntries(gains[index]);
        Receive(nodes[index], kDefaultModel,
                {Global(200), Generic(CONFIG_SINGLE_AXIS, {DaqChannel(1, 1, &entries), DaqChannel(2, 2, &entries)})});
    }
    noting->UpdateNodeID(-1, false);
    Focus(5);
    noting->OnNodeListUpdate(kMarkerFullRefresh);
    Idle();
    CheckOnly({3, 5, 7});
    noting->Forget();
    Choose("Channel 2");
    noting->OnNodeListUpdate(kMarkerPageRefill);
    Idle();
    // The focused node 5 has gain 20, so the page shows that node and not the first checked one.
    EXPECT_EQ(TextOf("vyra_channel_low_voltage_gain"), "20");
    EXPECT_TRUE(noting->readBacks.empty());
    for (const unsigned node : {3u, 7u}) {
        // Compared with the configuration as received, so a change to any printed setting of the
        // unfocused nodes would be noticed.
        EXPECT_EQ(WorkingChannel(2, node).ToString(), Received(node).GetSingleAxisConfig(2, 2).ToString()) << node;
        EXPECT_TRUE(MarkedPages(node).empty()) << node;
    }
    // One click writes the page as shown, not just the input type: gains 10, 20 and 30 all become
    // 20.
    Click("vyra_channel_iepe");
    for (const unsigned node : nodes) {
        EXPECT_EQ(WorkingEntry<VyraDAQChannelConfigHardwareGain>(2, node)->gain, 20) << node;
        EXPECT_TRUE(WorkingEntry<VyraDAQChannelConfigCurrentSource>(2, node)->enableCurrentSource) << node;
        EXPECT_EQ(MarkedPages(node), std::set<wxString>{"Channel 2"}) << node;
    }
}

TEST_F(NoviceDaqChannel, AChannelWithoutSettingsGivesNoRecordAndSwitchesNoSupply)
{
    const DaqEntries sourceOn{DaqStage(true, 1), DaqSEHV(false), DaqGain(1), DaqSource(true)};
    // Channel 2 has no settings at all, while channel 1 is a full IEPE channel with its source on.
    ShowPage("Channel 2", {Generic(CONFIG_SINGLE_AXIS, {DaqChannel(1, 1, &sourceOn), DaqChannel(2, 2, nullptr)})});
    EXPECT_EQ(BookPage(), 5);
    Tick("vyra_log", true);
    // The tick raised a read-back, but without settings no record can be built, so even this plain
    // flag is not stored.
    EXPECT_FALSE(WorkingChannel(2).enableLogging);
    EXPECT_TRUE(MarkedTypes(5).empty());
    // Channel 1 alone calls for the unipolar supply, and channel 2 has to be passed over without
    // failing. No channel powers a user sensor, so the bipolar one stays off.
    EXPECT_TRUE(noting->VyraGetEnablePowerSupply(Working(), PowerManagementDescriptorID::UniPolar));
    EXPECT_FALSE(noting->VyraGetEnablePowerSupply(Working(), PowerManagementDescriptorID::BiPolar));
}

// The item carries the channel record alone: the new channel first, then the
// record's other descriptors as the working copy holds them.
TEST_F(NoviceDaqChannel, ApplySendsTheChannelRecordWithTheReceivedRevision)
{
    settings.autoStoreSettings = false;
    ShowPage("Channel 2", ChannelRecords(LowVoltageEntries(10), false));
    Enter("vyra_channel_low_voltage_gain", "20");
    ASSERT_EQ(MarkedTypes(5), std::set<ConfigType>{CONFIG_SINGLE_AXIS});
    // Leaves just what Apply sends to be counted below.
    library->sentConfigurations.clear();
    MessageCapture answers({wxYES});
    PressButton(noting, "sensor_settings_novice_apply");
    Idle();
    ASSERT_EQ(library->sentConfigurations.size(), 1u);
    const SentConfiguration& item = library->sentConfigurations.front();
    EXPECT_EQ(item.node, 5u);
    const TavorinConfig sent(std::vector<unsigned char>(item.bytes.begin(), item.bytes.end()), 5);
    EXPECT_FALSE(sent.HasConfig(CONFIG_GLOBAL_SAMPLING));
    EXPECT_FALSE(sent.HasConfig(CONFIG_OTHER_AXIS));
    ASSERT_TRUE(sent.HasConfig(CONFIG_SINGLE_AXIS));
    const GenericSensorConfig& record = sent.GetGenericSensorConfig(CONFIG_SINGLE_AXIS);
    // The edit rebuilds the record, and the revision has to be carried over from the received one.
    EXPECT_EQ(record.configRevision, Received().GetGenericSensorConfig(CONFIG_SINGLE_AXIS).configRevision);
    ASSERT_FALSE(record.descriptors.empty());
    // Mask 2 is channel 2. It stood second in the received record and has moved to the front.
    EXPECT_EQ(record.descriptors.front()->GetInstanceMask(), 2);
    EXPECT_EQ(WorkingEntry<VyraDAQChannelConfigHardwareGain>(2)->gain, 20);

    TavorinConfig expected;
    expected.AddConfig(Working().GetConfig(CONFIG_SINGLE_AXIS));
    // The text form covers the whole record, so channels 1 and 3 and the capabilities must be
    // there too, in the working copy's order.
    EXPECT_EQ(record.ToString(), expected.GetDeepCopy().GetConfig(CONFIG_SINGLE_AXIS)->ToString());
}

TEST_F(NoviceDaqChannel, ScreenshotsOfTheDaqPages)
{
    struct Case {
        const char* page;
        DaqEntries entries;
        const char* file;
    };
    const Case cases[] = {
        {"Channel 2", LowVoltageEntries(), "novice-daq-low-voltage"},
        {"Channel 2", {DaqStage(false, 1), DaqSEHV(false), DaqGain(2)}, "novice-daq-high-voltage"},
        {"Channel 2", {DaqStage(true, 1), DaqSEHV(false), DaqGain(2), DaqSource(true)}, "novice-daq-iepe"},
        {"Channel 2", {DaqStage(false, 3), DaqDCA(1, 0), DaqGain(2)}, "novice-daq-charge"},
        {"Channel 2", {DaqStage(false, 1), DaqSEHV(true), DaqGain(2)}, "novice-daq-4-20ma"},
        {"Sensor Excitation", LowVoltageEntries(), "novice-daq-excitation"},
        {"Sampling Channels", LowVoltageEntries(), "novice-daq-sampling-channels"},
    };
    // The dialog has to be on screen before its pages can be captured.
    noting->Show();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        ShowPage(test.page, ChannelRecords(test.entries, false));
        // An empty result counts as a failed capture. The pictures themselves are not compared
        // with anything.
        EXPECT_FALSE(SaveScreenshot(noting, test.file).empty());
    }
}

}  // namespace
}  // namespace studio::test
