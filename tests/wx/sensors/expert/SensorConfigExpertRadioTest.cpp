// The expert dialog's radio page against simulated nodes: what it shows of
// both record versions, its checks, and the item bytes a node receives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "data/config/RadioConfig.h"
#include "wx/sensors/expert/SensorConfigExpertApplyLive.h"

namespace studio::test {
namespace {

constexpr unsigned kRadioVersion0Node = 6;
constexpr unsigned kRadioLessNode = 7;

// Only the version is set and the other fields keep their defaults. The version decides which
// fields the page shows, checks and sends.
std::shared_ptr<tavorin::RadioConfig> RadioRecord(std::uint32_t version)
{
    auto radio = std::make_shared<tavorin::RadioConfig>();
    radio->radioConfigVersion = version;
    return radio;
}

tavorin::TavorinConfig RadioNode(const std::shared_ptr<tavorin::RadioConfig>& radio)
{
    tavorin::TavorinConfig config;
    config.AddConfig(radio);
    return config;
}

class SensorConfigExpertRadioLive : public SensorConfigExpertSends {
protected:
    void SetUp() override
    {
        SensorConfigExpertSends::SetUp();
        // This node's configuration is a radio record of version 0 and nothing else, which is
        // enough for the page to be filled and applied.
        LiveNode version0{kRadioVersion0Node, 1, RadioNode(RadioRecord(0))};
        LiveNode radioLess = DefaultNode(kRadioLessNode);
        // The default configuration is emptied and given a global sampling record only, so this
        // node has a configuration but no radio version or chip to go by.
        radioLess.config = {};
        radioLess.config.AddConfig(std::make_shared<tavorin::GlobalSamplingConfig>());
        liveNodes = {DefaultNode(kLiveNode), version0, radioLess};
    }
    wxChoice* Choice(const char* name) const
    {
        return dynamic_cast<wxChoice*>(Control((std::string("sensor_settings_radio_") + name).c_str()));
    }
    wxCheckBox* Box(const char* name) const
    {
        return dynamic_cast<wxCheckBox*>(Control((std::string("sensor_settings_radio_") + name).c_str()));
    }
    std::string Text(const char* name) const
    {
        // wxTextEntry is the common base of text controls and combo boxes, so one helper reads
        // both. A control of another kind gives "(none)", which fails the comparison with a
        // readable value.
        auto* entry = dynamic_cast<wxTextEntry*>(Control((std::string("sensor_settings_radio_") + name).c_str()));
        return entry != nullptr ? entry->GetValue().ToStdString() : "(none)";
    }
    void Enter(const char* name, const wxString& text)
    {
        Type((std::string("sensor_settings_radio_") + name).c_str(), text);
    }
    // A channel that is not in the list leaves the selection as it was, so a test should name one
    // the page offers.
    void ChooseChannel(const char* channel) { Choice("channel")->SetStringSelection(channel); }
    bool Shown(const char* name) const
    {
        return Control((std::string("sensor_settings_radio_") + name).c_str())->IsShown();
    }
    bool Red(const char* name) const
    {
        return Colour((std::string("sensor_settings_radio_") + name).c_str()) == wxColour(255, 0, 0);
    }
    std::string ChosenChannel() const { return Choice("channel")->GetStringSelection().ToStdString(); }
    // The info bar's text with the line break the bar cuts put back.
    std::string BarText() const { return dialog->GetInfoBarMessage().ToStdString() + "\n"; }
    // This runs the dialog's own check of the page. A null result means a refusal, and the red
    // fields and the bar's text then belong to this call, so they have to be read after it.
    std::shared_ptr<tavorin::RadioConfig> ReadBack(unsigned node)
    {
        return std::dynamic_pointer_cast<tavorin::RadioConfig>(dialog->GetRadioConfig(node));
    }
    void ShowRadioOf(unsigned node)
    {
        FocusNode(node);
        Select("Radio");
        // A fatal assertion in a helper returns only from the helper. The test that called it goes
        // on.
        ASSERT_EQ(ShownPage(), "RadioPanel");
    }
};

TEST_F(SensorConfigExpertRadioLive, ThePageShowsChecksAndSendsBothVersions)
{
    StartLive();
    // StartLive() is a helper, so a fatal failure in it does not stop the test by itself. It is
    // asked for here.
    ASSERT_FALSE(HasFatalFailure());
    // Marked after the start, so that the first Sent() below holds the Apply and not the traffic
    // of starting up.
    MarkSent();

    ShowRadioOf(kLiveNode);
    Screenshot("radio-version1");
    EXPECT_EQ(Text("nodes"), "39");
    EXPECT_EQ(ChosenChannel(), "11");
    for (const char* name : {"chip", "enable", "enable_wor", "transmit_power_dbm", "transmit_rate", "wor_channel",
                             "transmit_power_dbm_text", "wor_channel_text"}) {
        EXPECT_TRUE(Shown(name)) << name;
    }
    for (const char* name : {"gain", "transmit_power", "gain_text", "transmit_power_text"}) {
        EXPECT_FALSE(Shown(name)) << name;
    }
    struct NodesCase {
        const char* nodes;
        // The page counts nodes and the record counts slots, one more than the nodes: 39 nodes
        // give 40 slots and 63 give 64.
        int slots;  // 0: refused
    };
    // 63 is the last count accepted; 64 and 0 are refused with the same message.
    for (const NodesCase& c : {NodesCase{"39", 40}, {"63", 64}, {"64", 0}, {"0", 0}}) {
        SCOPED_TRACE(c.nodes);
        Enter("nodes", c.nodes);
        const auto record = ReadBack(kLiveNode);
        if (c.slots == 0) {
            EXPECT_EQ(record, nullptr);
            EXPECT_EQ(BarText(), "Invalid number of nodes (maximum 63)!\n");
            EXPECT_TRUE(Red("nodes"));
        } else {
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->nSlots, c.slots);
            EXPECT_FALSE(Red("nodes"));
        }
    }
    // The loop left "0" in the field. Without a valid count here the builds below would be refused
    // whatever the power.
    Enter("nodes", "9");
    for (const char* dbm : {"-18", "12"}) {
        Enter("transmit_power_dbm", dbm);
        const auto record = ReadBack(kLiveNode);
        ASSERT_NE(record, nullptr) << dbm;
        EXPECT_EQ(std::to_string(record->transmitPowerDbm), dbm);
    }
    // 128 and -129 lie just outside a signed byte, 256 just outside an unsigned one. All three
    // fields are wrong at once, so the refusal has to collect every message, in this order, rather
    // than stop at the first.
    for (const char* dbm : {"128", "-129"}) {
        SCOPED_TRACE(dbm);
        Enter("transmit_power_dbm", dbm);
        Enter("transmit_rate", "0");
        Enter("wor_channel", "256");
        EXPECT_EQ(ReadBack(kLiveNode), nullptr);
        EXPECT_EQ(BarText(), "Invalid transmit power!\nInvalid transmission rate!\nInvalid Wake-on-Radio channel!\n");
        EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
        for (const char* name : {"transmit_power_dbm", "transmit_rate", "wor_channel"}) {
            EXPECT_TRUE(Red(name)) << name;
        }
    }

    // The page as the user sets it; a chip changed there is not sent.
    ChooseChannel("15");
    Enter("slot_freq", "1000");
    Enter("transmit_power_dbm", "-10");
    Enter("transmit_rate", "2000");
    Enter("wor_channel", "5");
    for (const char* name : {"enable", "enable_wor", "listen_all_slots"}) {
        Box(name)->SetValue(true);
    }
    Choice("gain")->SetSelection(0);
    Choice("chip")->SetSelection(0);
    CheckNodes({kLiveNode});
    Apply();
    EXPECT_EQ(Sent(), Sends{To(kLiveNode, "0E 88 5C F6 0F E8 0A 03 03 07 D0 05 00 00")});

    // A channel without an item leaves the earlier node's on the page, and a Set sends that.
    tavorin::TavorinConfig channel27 = WorkingConfig(kLiveNode)->GetDeepCopy();
    auto radio27 = RadioRecord(1);
    radio27->channel = 27;
    channel27.AddConfig(radio27);
    // The fill reports success although channel 27 has no item to select.
    ASSERT_TRUE(dialog->UseRadioConfig(channel27));
    EXPECT_EQ(ChosenChannel(), "15");
    const auto kept = ReadBack(kLiveNode);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->channel, 15);

    ShowRadioOf(kRadioVersion0Node);
    for (const char* name : {"gain", "transmit_power", "gain_text", "transmit_power_text"}) {
        EXPECT_TRUE(Shown(name)) << name;
    }
    for (const char* name : {"chip", "enable", "enable_wor", "transmit_power_dbm", "transmit_rate", "wor_channel",
                             "chip_text", "transmit_rate_text"}) {
        EXPECT_FALSE(Shown(name)) << name;
    }
    // Version 0 reads none of the hidden fields, whatever they hold.
    Enter("transmit_power_dbm", "garbage");
    Enter("transmit_rate", "0");
    Enter("wor_channel", "-1");
    // The power received, the item it selects, and the power a build then gives.
    struct PowerCase {
        unsigned power;
        int item;
        unsigned back;
    };
    // The three items build 6, 11 and 255. A received power selects the lowest item that is not
    // below it: 10 goes to 11 and 12 goes to 255. The build returns the item's own power, so a
    // received 0 comes back as 6.
    for (const PowerCase& c : {PowerCase{0, 0, 6}, {6, 0, 6}, {10, 1, 11}, {12, 2, 255}, {255, 2, 255}}) {
        SCOPED_TRACE(c.power);
        auto radio = RadioRecord(0);
        radio->transmitPower = static_cast<std::uint8_t>(c.power);
        ASSERT_TRUE(dialog->UseRadioConfig(RadioNode(radio)));
        EXPECT_EQ(Choice("transmit_power")->GetSelection(), c.item);
        const auto record = ReadBack(kRadioVersion0Node);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->transmitPower, c.back);
        // Both fields stay zero in the built record, even with -1 typed for the Wake-on-Radio
        // channel.
        EXPECT_EQ(record->transmissionRate, 0);
        EXPECT_EQ(record->worEventChannel, 0);
    }
    ChooseChannel("20");
    Enter("nodes", "15");
    Enter("slot_freq", "500");
    Choice("gain")->SetStringSelection("High");
    Choice("transmit_power")->SetSelection(2);
    // The box was ticked for the version 1 node on this same page, so it is cleared explicitly for
    // the bytes below.
    Box("listen_all_slots")->SetValue(false);
    CheckNodes({kRadioVersion0Node});
    Apply();
    EXPECT_EQ(Sent(), Sends{To(kRadioVersion0Node, "08 88 02 FF 14 F4 10 01")});

    // Without a known version or chip nothing is built, however valid the page.
    const std::string unknown =
        "Unable to determine the radio config version or radio chip. Please request the radio configuration again.\n";
    EXPECT_EQ(ReadBack(kRadioLessNode), nullptr);
    EXPECT_EQ(BarText(), unknown);
    // Node 9 is not among the simulated nodes. It exists only through this update, which is enough
    // because GetRadioConfig works on the stored record.
    dialog->OnConfigUpdate(kLiveLinkName, 9, std::make_shared<tavorin::TavorinConfig>(RadioNode(RadioRecord(1))));
    // The store's copies pass the text form, which cannot carry an unknown
    // chip: the stored record is told so in place.
    ASSERT_NE(WorkingConfig(9), nullptr);
    const_cast<tavorin::RadioConfig&>(WorkingConfig(9)->GetRadioConfig()).radioChip = 0xFFFFFFFF;
    EXPECT_EQ(ReadBack(9), nullptr);
    EXPECT_EQ(BarText(), unknown);

    // A freshly loaded page has no channel chosen, and channel 27 chooses none.
    NotingBeside();
    // The same configuration left 15 selected further up. Here nothing was selected before, so
    // nothing is selected afterwards and the build is refused.
    ASSERT_TRUE(dialog->UseRadioConfig(channel27));
    EXPECT_EQ(Choice("channel")->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(ReadBack(kLiveNode), nullptr);
    EXPECT_EQ(BarText(), "Invalid radio channel!\n");
    EXPECT_TRUE(Red("channel"));
}

}  // namespace
}  // namespace studio::test
