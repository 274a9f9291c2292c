// The expert dialog's global sampling page on the scripted library: filling
// from a node's records, the checks of the read-back against the node's
// radio slots, and the samples-per-message proposal while a rate is typed.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>

#include "data/DeviceInfo.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

// Checks the expert dialog's global sampling page from both ends: what it shows once a node's
// records arrive, and what record it gives back after typing. ShowGlobal stores a global record
// and perhaps a radio record for the node, then focuses it so that the page fills; Enter types
// into a field and ReadBack asks the dialog for the record. Slot frequency and slot count decide
// the warnings and the proposed samples per message. The cases of a test share one dialog, so
// ShowGlobal runs before each to replace the records and texts left by the last.
struct GlobalPageRadio {
    std::uint32_t version;
    std::uint16_t slotFrequency;
    std::uint8_t slots;
};

// Sets just the three values that the cases vary; the rest of the record keeps its defaults.
std::shared_ptr<tavorin::RadioConfig> GlobalPageRadioRecord(const GlobalPageRadio& radio)
{
    auto record = std::make_shared<tavorin::RadioConfig>();
    record->radioConfigVersion = radio.version;
    record->slotFrequency = radio.slotFrequency;
    record->nSlots = radio.slots;
    return record;
}

// Box, Choice, Enter and Orange take field names without the common "sensor_settings_global_"
// prefix and add it themselves. ShowGlobal sets `node` and ReadBack uses it, so a read-back
// concerns the node shown last.
class SensorConfigExpertGlobal : public SensorConfigExpert {
protected:
    // Node 5 of `hardware`, shown with `global` and an optional radio record
    // as its working configuration, its global page filled.
    // The node is 5, or 6 for hardware type 6: the main window keeps what it learnt of a node.
    void ShowGlobal(const std::shared_ptr<tavorin::GlobalSamplingConfig>& global,
                    const std::optional<GlobalPageRadio>& radio, unsigned hardware = 1)
    {
        // Later cases of a test reuse the dialog. Making it also makes the main window, which the
        // lines below need for the known node.
        if (dialog == nullptr) {
            ASSERT_NE(MakeDialog(), nullptr);
            dialog->Show();
        }
        node = hardware == 1 ? 5 : hardware;
        // The serial number holds the hardware type from bit 19 upwards and the node ID below it:
        // type 6 on node 6 gives 6 * 524288 + 6 = 3145734.
        library->deviceInfos.insert_or_assign({L"COM1", node},
                                              tavorin::DeviceInfo((std::uint64_t{hardware} << 19) + node));
        frame->AddKnownNode("COM1", node);
        std::vector<std::shared_ptr<tavorin::AbstractConfig>> records{global};
        if (radio) {
            records.push_back(GlobalPageRadioRecord(*radio));
        }
        // A fresh dialog store per case: a merge would keep an earlier radio record.
        dialog->RemoveNodeID(node);
        dialog->OnConfigUpdate("COM1", node, Config(records));
        Idle();
        FocusNode(node);
        // The dialog's destination is the focused row, so the full refresh comes after the focus
        // and fills the page from this node's records.
        dialog->OnNodeListUpdate(kMarkerFullRefresh);
        Idle();
        ASSERT_EQ(SelectedPath(), "Global");
    }
    wxComboBox* Box(const char* name) const
    {
        return dynamic_cast<wxComboBox*>(Control((std::string("sensor_settings_global_") + name).c_str()));
    }
    wxChoice* Choice(const char* name) const
    {
        return dynamic_cast<wxChoice*>(Control((std::string("sensor_settings_global_") + name).c_str()));
    }
    void Enter(const char* name, const wxString& text) { Type((std::string("sensor_settings_global_") + name).c_str(), text); }
    std::shared_ptr<tavorin::AbstractConfig> ReadBack() { return dialog->GetGlobalConfig(node); }
    // The info bar's text with the line break the bar cuts put back.
    std::string Shown() const { return dialog->GetInfoBarMessage().ToStdString() + "\n"; }
    bool Orange(const char* name) const
    {
        return Colour((std::string("sensor_settings_global_") + name).c_str()) == wxColour(255, 128, 0);
    }

    unsigned node = 5;
};

// Filling must not act like typing: the recorded samples per message stay, even though the rate
// would lead to another number. The timer source and its label are shown for radio version 0 and
// hidden for version 1.
TEST_F(SensorConfigExpertGlobal, FillingShowsTheRecordWithoutAProposal)
{
    auto global = Global(200);
    // The recorded 0x0D is not a list position; the page has to find entry 5 for it.
    global->transmitTypes = 0x0D;
    global->frameSize = 4;
    for (const std::uint32_t version : {0u, 1u}) {
        SCOPED_TRACE(version);
        ShowGlobal(global, GlobalPageRadio{version, 100, 10});
        EXPECT_EQ(Control("sensor_settings_global_timer_source")->IsShown(), version == 0);
        EXPECT_EQ(Control("sensor_settings_global_timer_source_text")->IsShown(), version == 0);
        EXPECT_EQ(Choice("transmit_type")->GetSelection(), 5);
        EXPECT_EQ(Box("sampling_rate")->GetValue(), "200");
        // A rate of 200 on 10 slots of 100 Hz would propose 20.
        EXPECT_EQ(Box("frame_size")->GetValue(), "4");
    }
}

// The cases sit at the edges of each field: a rate of 65535 is taken but 0 and 65536 are not,
// samples stop at 255, and the boot event channel may be 0 to 255. The maximum rate is a separate
// check that depends on the hardware type, 10240 for type 1 and 200 for type 6, and going over it
// warns but still gives a record.
TEST_F(SensorConfigExpertGlobal, ReadBackRefusesFieldsOutOfRange)
{
    struct Case {
        const char* field;
        const char* text;
        unsigned hardware;
        bool made;
        // When empty, the info bar is not looked at.
        std::string message;
    };
    const Case cases[] = {
        {"sampling_rate", "0", 1, false, "Invalid sampling rate value!\n"},
        {"sampling_rate", "65536", 1, false, "Invalid sampling rate value!\n"},
        {"sampling_rate", "x", 1, false, "Invalid sampling rate value!\n"},
        {"sampling_rate", "65535", 1, true, "The maximum rate (10240) is exceeded!\n"},
        {"sampling_rate", "65535", 6, true, "The maximum rate (200) is exceeded!\n"},
        {"frame_size", "0", 1, false, "Invalid samples per message value!\n"},
        {"frame_size", "256", 1, false, "Invalid samples per message value!\n"},
        {"frame_size", "255", 1, true, ""},
        {"boot_event_channel", "256", 1, false, "Invalid boot event channel value!\n"},
        {"boot_event_channel", "-1", 1, false, "Invalid boot event channel value!\n"},
        {"boot_event_channel", "0", 1, true, ""},
        {"boot_event_channel", "255", 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.text << " on type " << c.hardware);
        // The refill puts valid values back into the other fields, so that the outcome hangs on
        // the one field typed into.
        ShowGlobal(Global(100), GlobalPageRadio{1, 100, 10}, c.hardware);
        Enter(c.field, c.text);
        const auto record = ReadBack();
        EXPECT_EQ(record != nullptr, c.made);
        if (!c.message.empty()) {
            EXPECT_EQ(Shown(), c.message);
            // A refused field shows as an error, a record made with doubts as a warning. The mask
            // keeps other flags out of the comparison.
            EXPECT_EQ(dialog->GetInfoBarFlags() & (wxICON_WARNING | wxICON_ERROR),
                      c.made ? wxICON_WARNING : wxICON_ERROR);
        }
    }
}

// With trigger 0 the rate must divide the slot frequency or be divided by it: against 100, the
// rates 50 and 200 pass and 250 does not. At rate 100 on 10 slots, 10 samples pass and 4 would
// spoil the matching timestamps. With trigger 1 the concern is sample loss: on radio version 0, 3
// samples warn and 4 do not, while version 1 takes 3 without a warning.
TEST_F(SensorConfigExpertGlobal, ReadBackWarnsAboutTheRadioSlots)
{
    const std::string multiple = "The global sampling rate should be a multiple or divider of 100!\n";
    const std::string timestamps =
        "This number of samples per message will not result in matching sample timestamps across nodes, \nor it "
        "will cause no samples to be send at all!\n";
    const std::string loss =
        "This number of samples per message may result in sample loss, \nit is advised to use a higher value\n";
    struct Case {
        GlobalPageRadio radio;
        int trigger;
        const char* rate;
        const char* samples;
        std::string message;
        bool rateOrange;
        bool samplesOrange;
    };
    const Case cases[] = {
        {{0, 100, 10}, 0, "250", "10", multiple, true, false},
        {{0, 100, 10}, 0, "50", "10", "", false, false},
        {{0, 100, 10}, 0, "200", "10", "", false, false},
        {{0, 100, 10}, 0, "100", "4", timestamps, false, true},
        {{0, 100, 10}, 1, "100", "3", loss, false, true},
        {{0, 100, 10}, 1, "100", "4", "", false, false},
        {{1, 100, 10}, 1, "100", "3", "", false, false},
        // A peer's zero slot frequency or slot count gives nothing to match.
        {{0, 0, 10}, 0, "250", "10", "", false, false},
        {{0, 100, 0}, 0, "100", "4", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.radio.version << " F " << c.radio.slotFrequency << " N "
                                        << static_cast<unsigned>(c.radio.slots) << " trigger " << c.trigger << " rate "
                                        << c.rate << " samples " << c.samples);
        auto global = Global(100);
        global->triggerSource = c.trigger;
        ShowGlobal(global, c.radio);
        // The rate goes in first, because typing it can replace the samples per message with a
        // proposal; the entry after it then has the last word.
        Enter("sampling_rate", c.rate);
        Enter("frame_size", c.samples);
        // A mismatch with the radio only warns, so a record is expected in every case here.
        ASSERT_NE(ReadBack(), nullptr);
        EXPECT_EQ(Orange("sampling_rate"), c.rateOrange);
        EXPECT_EQ(Orange("frame_size"), c.samplesOrange);
        if (!c.message.empty()) {
            EXPECT_EQ(Shown(), c.message);
            EXPECT_EQ(dialog->GetInfoBarFlags() & wxICON_WARNING, wxICON_WARNING);
        }
    }
}

// The node starts with a rate of 200, so the bytes show that the page's values win over the stored
// ones: the rate 100 appears as 0x00 0x64, the 10 samples as 0x0A and the channel 7 as 0x07.
TEST_F(SensorConfigExpertGlobal, TheRecordCarriesThePage)
{
    ShowGlobal(Global(200), GlobalPageRadio{1, 2000, 40});
    // The boxes are set outright, the false ones too, so that the expected bytes do not depend on
    // what the filled record held.
    dynamic_cast<wxCheckBox*>(Control("sensor_settings_global_enable_sampling"))->SetValue(true);
    dynamic_cast<wxCheckBox*>(Control("sensor_settings_global_enable_transmit"))->SetValue(true);
    dynamic_cast<wxCheckBox*>(Control("sensor_settings_global_enable_zero_packets"))->SetValue(false);
    dynamic_cast<wxCheckBox*>(Control("sensor_settings_global_disable_auto_start"))->SetValue(false);
    dynamic_cast<wxCheckBox*>(Control("sensor_settings_global_enable_boot_event"))->SetValue(true);
    Enter("boot_event_channel", "7");
    Enter("sampling_rate", "100");
    Enter("frame_size", "10");
    Choice("transmit_type")->SetSelection(3);
    Choice("trigger_source")->SetSelection(1);
    Choice("timer_source")->SetSelection(0);
    const auto record = ReadBack();
    ASSERT_NE(record, nullptr);
    std::vector<unsigned char> bytes;
    record->GetBytes(bytes);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x13, 0x00, 0x00, 0x64, 0x00, 0x01, 0x0A, 0x03, 0x07, 0x00}));
}

// With trigger 0 the proposal is rate * slots / slot frequency, but at least 1: 200 * 10 / 100 =
// 20, while 50 * 1 / 100 = 0.5 becomes 1. With trigger 1 and no radio record the transmit types
// decide: at a rate of 1000, types 4 give 40 and types 2 give 2.
TEST_F(SensorConfigExpertGlobal, TypingARateProposesSamplesPerMessage)
{
    struct Case {
        std::optional<GlobalPageRadio> radio;
        int trigger;
        std::uint8_t transmitTypes;
        const char* typed;
        const char* samples;
        int timer;  // -1: not looked at
    };
    const Case cases[] = {
        {GlobalPageRadio{0, 100, 10}, 0, 1, "200", "20", 0},
        {GlobalPageRadio{0, 100, 1}, 0, 1, "50", "1", 1},
        {std::nullopt, 1, 4, "1000", "40", -1},
        {std::nullopt, 1, 2, "1000", "2", -1},
        // Nothing to propose from a zero slot frequency.
        {GlobalPageRadio{0, 0, 10}, 0, 1, "200", "4", -1},
        {GlobalPageRadio{1, 0, 10}, 1, 1, "200", "4", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto global = Global(100, true, c.transmitTypes);
        global->triggerSource = c.trigger;
        // No proposal expected above comes to 4, so a 4 found after typing means that the field
        // was left alone.
        global->frameSize = 4;
        ShowGlobal(global, c.radio);
        Enter("sampling_rate", c.typed);
        EXPECT_EQ(Box("frame_size")->GetValue(), c.samples);
        if (c.timer >= 0) {
            // Typing the rate can set the timer source as well: on slots of 100 Hz, 200 ends with
            // entry 0 and 50 with entry 1.
            EXPECT_EQ(Choice("timer_source")->GetSelection(), c.timer);
        }
    }
    // Goes on with the page of the last case. The 9 is a marker: a rate that cannot be read turns
    // red and shows its message while typing, with no read-back asked for, and leaves the samples
    // as they are.
    Enter("frame_size", "9");
    Enter("sampling_rate", "x");
    EXPECT_EQ(Colour("sensor_settings_global_sampling_rate"), wxColour(255, 0, 0));
    EXPECT_EQ(Shown(), "Invalid sampling rate value!\n");
    EXPECT_EQ(Box("frame_size")->GetValue(), "9");
}

}  // namespace
}  // namespace studio::test
