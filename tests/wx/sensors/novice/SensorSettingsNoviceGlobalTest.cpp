// The novice dialog's page "Global": how it shows a node's global and radio
// records, and what a user's edit writes into the working records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wx/sensors/SensorSettingsNoviceGlobalFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Texts = std::vector<std::string>;

// Fills the Global page from chosen records, edits one control at a time and compares the working
// records with what the edit should have written. Show loads a node's records, Type, Pick and Tick
// act as the user, and Working or GetGlobalConfig gives the result. An invalid entry turns its box
// this red, puts an error in the info bar and leaves the stored value alone. Tests that run
// several cases give each one a fresh node number, so no case inherits another's edits.
const wxColour kSensorSettingsNoviceGlobalRed(255, 0, 0);

// A global record that says it is transmitting, by default with transmit type 1 and trigger source
// 0. Tests override only what they are about.
std::shared_ptr<GlobalSamplingConfig> Sampling(std::uint16_t freq, std::uint8_t transmitTypes = 1,
                                               std::int32_t triggerSource = 0)
{
    auto global = Global(freq, true, transmitTypes);
    global->triggerSource = triggerSource;
    return global;
}

class NoviceGlobal : public NoviceNode {
protected:
    void SetUp() override
    {
        NoviceNode::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be checked here
        // before the dialog is built.
        if (IsSkipped()) {
            return;
        }
        ASSERT_NE(MakeNoting(), nullptr);
    }
    const GlobalSamplingConfig& WorkingGlobal(unsigned node = 5) const { return Working(node).GetGlobalSamplingConfig(); }
};

TEST_F(NoviceGlobal, TheNodeBoxShowsNodesOneBelowTheSlotsAndStoresThemOneAbove)
{
    // 11 slots are shown as 10 nodes. The usual list has no 10, so it is inserted in order between
    // 9 and 19.
    Show(kDefaultModel, {Sampling(200), Radio(1, 11, 2000)});
    EXPECT_EQ(Items("global_slots"), (Texts{"2", "9", "10", "19", "39"}));
    EXPECT_EQ(Box("global_slots")->GetValue(), "10");

    // 64 nodes would need 65 slots. The entry is refused and the record keeps its 11 slots.
    Type("global_slots", "64");
    EXPECT_EQ(Box("global_slots")->GetBackgroundColour(), kSensorSettingsNoviceGlobalRed);
    EXPECT_EQ(noting->GetInfoBarMessage().ToStdString(), "Invalid number of nodes (maximum 63)!");
    EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_ERROR);
    EXPECT_EQ(Working().GetRadioConfig().nSlots, 11);

    // The largest accepted entry: 63 nodes are stored as 64 slots, and the red background goes
    // away.
    Type("global_slots", "63");
    EXPECT_NE(Box("global_slots")->GetBackgroundColour(), kSensorSettingsNoviceGlobalRed);
    EXPECT_EQ(Working().GetRadioConfig().nSlots, 64);

    // With 0 as the first radio argument the box offers another list. 14 slots give 13, which that
    // list already holds, so nothing is inserted.
    Show(kDefaultModel, {Sampling(200), Radio(0, 14, 2000)});
    EXPECT_EQ(Items("global_slots"), (Texts{"6", "13"}));
    EXPECT_EQ(Box("global_slots")->GetValue(), "13");
}

TEST_F(NoviceGlobal, TransmitMediaFollowTheModel)
{
    struct Case {
        const char* what;
        unsigned long model;
        std::uint8_t received;
        std::string shown;
        std::uint8_t readBack;
        bool transmitChecked;
    };
    // The codes are sums: 1 is radio, 2 USB and 4 Bluetooth, so 5 is Bluetooth with radio and 3 is
    // radio with USB. A default node reads Bluetooth alone or no medium back as 1, while a
    // Bluetooth node keeps its 4.
    const Case cases[] = {
        {"type 6, Bluetooth and radio", kType6Model, 5, "Bluetooth, Radio", 5, true},
        {"Bluetooth only, on a Bluetooth node", kBluetoothModel, 4, "Wireless", 4, true},
        {"Bluetooth only, on another node", kDefaultModel, 4, "Wireless", 1, true},
        {"radio and USB", kDefaultModel, 3, "Wireless & USB", 3, true},
        {"no medium", kDefaultModel, 0, "Wireless", 1, false},
    };
    unsigned node = 10;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The number is raised before use, so the cases run on nodes 11 to 15.
        Show(test.model, {Sampling(100, test.received)}, ++node);
        EXPECT_EQ(Choice("global_transmit_type")->GetStringSelection(), test.shown);
        // Each record has its transmit flag set, yet a record without a medium leaves the box
        // unticked.
        EXPECT_EQ(Find<wxCheckBox>("global_enable_transmit")->GetValue(), test.transmitChecked)
            << "the record says transmitting";
        const auto global = std::dynamic_pointer_cast<GlobalSamplingConfig>(noting->GetGlobalConfig(node));
        ASSERT_NE(global, nullptr);
        EXPECT_EQ(global->transmitTypes, test.readBack);
    }
}

TEST_F(NoviceGlobal, TheRateIsCheckedAndLimitedByTheModel)
{
    struct Case {
        const char* what;
        unsigned long model;
        std::vector<std::shared_ptr<AbstractConfig>> records;
        wxString typed;
        std::uint16_t stored;
        std::string message;
    };
    // The limit depends on the model and, where there is one, the radio record. The mini node cuts
    // 1500 to 1000 with a slot frequency of 2000, but takes 10000 without a radio record. A slot
    // frequency of 0 does not limit the rate either. 12000 is cut to 10000 even without radio. The
    // nodes count up from 11, which is why the messages name 11, 12 and 15.
    const Case cases[] = {
        {"a mini node at 2000 slots per second", kMiniModel, {Sampling(200), Radio(1, 40, 2000)}, "1500", 1000,
         "The maximum sampling rate of Node 11 will be limited to 1000Hz."},
        {"type 6 at its slot frequency", kType6Model, {Sampling(200), Radio(1, 40, 2000)}, "2500", 2000,
         "The maximum sampling rate of Node 12 will be limited to 2000Hz."},
        {"a mini node without a radio record", kMiniModel, {Sampling(200)}, "10000", 10000, ""},
        {"a radio record without a slot frequency", kDefaultModel, {Sampling(200), Radio(1, 40, 0)}, "10000", 10000,
         ""},
        {"above every model", kDefaultModel, {Sampling(200)}, "12000", 10000,
         "The maximum sampling rate of Node 15 will be limited to 10000Hz."},
    };
    unsigned node = 10;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Show(test.model, test.records, ++node);
        // The message names the node it limits, so the case's own node is the only one checked.
        CheckOnly({node});
        Type("global_sampling_rate", test.typed);
        EXPECT_EQ(WorkingGlobal(node).freq, test.stored);
        EXPECT_EQ(noting->GetInfoBarMessage().ToStdString(), test.message);
    }

    // No number, zero, one more than 16 bits can hold, and empty text: each is refused and the
    // stored 200 stays.
    for (const char* invalid : {"abc", "0", "65536", ""}) {
        SCOPED_TRACE(invalid);
        Show(kDefaultModel, {Sampling(200)});
        Type("global_sampling_rate", invalid);
        EXPECT_EQ(Box("global_sampling_rate")->GetBackgroundColour(), kSensorSettingsNoviceGlobalRed);
        EXPECT_EQ(noting->GetInfoBarMessage().ToStdString(), "Invalid sampling rate value!");
        EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_ERROR);
        EXPECT_EQ(WorkingGlobal().freq, 200);
    }
}

TEST_F(NoviceGlobal, WithoutARadioRecordTheRadioControlsAreHidden)
{
    Show(kDefaultModel, {Sampling(200)});
    for (const char* radio : {"global_slots", "global_slots_text", "global_radio_channel", "global_radio_channel_text",
                              "global_radio_disable", "global_radio_disable_text"}) {
        EXPECT_FALSE(Shown(radio)) << radio;
    }
    // The two hints stay visible but empty, because they are worked out from the slots and the
    // slot frequency of the radio record.
    for (const char* hint : {"global_sampling_rate_nodes", "global_spm"}) {
        EXPECT_TRUE(Shown(hint)) << hint;
        EXPECT_EQ(Label(hint), "") << hint;
    }
    EXPECT_TRUE(Shown("global_sampling_rate"));
}

TEST_F(NoviceGlobal, TheTriggerSourceFollowsTheRadioAndTheReceivedCode)
{
    // A Bluetooth node samples on its radio's trigger whatever the choice shows.
    Show(kBluetoothModel, {Sampling(100, 4, 0), Radio(1, 40, 2000)});
    EXPECT_FALSE(Shown("global_trigger_source"));
    EXPECT_FALSE(Shown("global_trigger_source_text"));
    auto global = std::dynamic_pointer_cast<GlobalSamplingConfig>(noting->GetGlobalConfig(5));
    ASSERT_NE(global, nullptr);
    // The record came with 0 and the choice is hidden, yet the record read back holds 1.
    EXPECT_EQ(global->triggerSource, 1);

    Show(kDefaultModel, {Sampling(100), Radio(1, 40, 2000)}, 6);
    EXPECT_TRUE(Shown("global_trigger_source"));
    EXPECT_TRUE(Shown("global_spm"));
    // The node count and the samples per packet are hidden with the second trigger source and come
    // back with the first.
    Pick("global_trigger_source", 1);
    EXPECT_FALSE(Shown("global_sampling_rate_nodes"));
    EXPECT_FALSE(Shown("global_spm"));
    EXPECT_EQ(WorkingGlobal(6).triggerSource, 1);
    Pick("global_trigger_source", 0);
    EXPECT_TRUE(Shown("global_sampling_rate_nodes"));
    EXPECT_TRUE(Shown("global_spm"));

    // A code the choice has no entry for selects nothing and is kept.
    Show(kDefaultModel, {Sampling(100, 1, 7), Radio(1, 40, 2000)}, 7);
    EXPECT_EQ(Choice("global_trigger_source")->GetSelection(), wxNOT_FOUND);
    // Editing another field must not write the empty selection over the received 7.
    Type("global_sampling_rate", "200");
    EXPECT_EQ(WorkingGlobal(7).freq, 200);
    EXPECT_EQ(WorkingGlobal(7).triggerSource, 7);
}

TEST_F(NoviceGlobal, AFrameSizeAboveEightBitsIsStoredAsTheLargest)
{
    // 2000 Hz x 64 slots / 400 slots per second = 320 samples per packet.
    Show(kDefaultModel, {Sampling(200), Radio(1, 40, 400)});
    Type("global_slots", "63");
    Type("global_sampling_rate", "2000");
    EXPECT_EQ(WorkingGlobal().freq, 2000);
    // One byte holds the frame size. Without the limit, 320 would be stored as 320 - 256 = 64.
    EXPECT_EQ(WorkingGlobal().frameSize, 255);
}

TEST_F(NoviceGlobal, TheRadioChannelAndSwitchReachTheRadioRecord)
{
    Show(kDefaultModel, {Sampling(200), Radio(1, 40, 2000)});
    EXPECT_EQ(Choice("global_radio_channel")->GetStringSelection(), "11");
    Pick("global_radio_channel", Choice("global_radio_channel")->FindString("15"));
    // The box says disable and the record says enable, so ticking it must store false.
    Tick("global_radio_disable", true);
    EXPECT_EQ(Working().GetRadioConfig().channel, 15);
    EXPECT_FALSE(Working().GetRadioConfig().enableRadio);
}

// Does not build the dialog in SetUp, unlike NoviceGlobal, because the changed layout has to be in
// place before MakeNoting.
class NoviceGlobalVariant : public NoviceNode {};

TEST_F(NoviceGlobalVariant, AChannelOutsideTheBandGivesNoRadioRecordAndNoMessage)
{
    UseLayoutVariant([](std::string& content) {
        const std::string first = "<item>11</item>";
        // Turns the first list entry 11 into 10. If the layout no longer has that text, find
        // returns npos and replace throws, so the test cannot pass on an unchanged layout.
        content.replace(content.find(first), first.size(), "<item>10</item>");
    });
    ASSERT_NE(MakeNoting(), nullptr);
    auto radio = Radio(1, 40, 2000);
    radio->channel = 10;
    Show(kDefaultModel, {Sampling(200), radio});
    EXPECT_EQ(Choice("global_radio_channel")->GetStringSelection(), "10");
    EXPECT_EQ(noting->GetRadioConfig(5), nullptr);
    EXPECT_EQ(noting->GetInfoBarMessage().ToStdString(), "");
    // Would store 10 slots, but with channel 10 no radio record is built at all, so the working
    // one keeps its 40.
    Type("global_slots", "9");
    EXPECT_EQ(Working().GetRadioConfig().nSlots, 40);
}

}  // namespace
}  // namespace studio::test
