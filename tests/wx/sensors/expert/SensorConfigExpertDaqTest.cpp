// The expert dialog's data-acquisition channel area: the entry list and its
// pages, the text forms of numbers and bytes, reading back into own copies of
// the entries, fields that do not parse, and the user-GPIO mode's book.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "data/TavorinCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "data/config/VyraDAQMetadata.h"
#include "data/config/VyraDAQSettings.h"
#include "data/config/VyraDAQUserGPIO.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

using tavorin::VyraDAQSettings;
using DaqEntries = std::vector<std::shared_ptr<tavorin::VyraDAQChannelConfig>>;

// The record builders and the lookups both pass this number. If they differed, WorkingSettings and
// BuiltSettings would look for a channel that UseDaqNode never sent.
constexpr unsigned kDaqTestSensor = 2;
// Counted from 1, as in the tree label "Channel 3". The instance mask uses bit number - 1, and the
// TEDS calls count channels from 0, so there this channel is 2.
constexpr int kDaqTestChannel = 3;

// The gain is 16 bits wide, which is why the parse test accepts 65535 and refuses 70000.
std::shared_ptr<tavorin::VyraDAQChannelConfigHardwareGain> DaqTestGain(std::uint16_t gain)
{
    auto entry = std::make_shared<tavorin::VyraDAQChannelConfigHardwareGain>();
    entry->gain = gain;
    return entry;
}

// Input stage, gain 4, bias 0.25, TEDS, LED bytes 01 02, user GPIO, metadata 01-05.
DaqEntries DaqTestEntries()
{
    // Each call makes new objects, so a test may change the returned entries without touching what
    // the dialog holds. The order of the returned list matters: tests reach into it by position,
    // with gain at 1, LED at 4, user GPIO at 5 and metadata at 6.
    auto bias = std::make_shared<tavorin::VyraDAQChannelConfigHardwareBias>();
    bias->bias = 0.25f;
    auto led = std::make_shared<tavorin::VyraDAQChannelConfigLedBehavior>();
    led->ledBehavior = {1, 2};
    auto metadata = std::make_shared<tavorin::VyraDAQChannelConfigMetadata>();
    // Five bytes, one more than a group of four, so that the page's text form has to show its
    // separator: "01020304 05".
    metadata->metadata = {1, 2, 3, 4, 5};
    return {std::make_shared<tavorin::VyraDAQChannelConfigInputStage>(), DaqTestGain(4), bias,
            std::make_shared<tavorin::VyraDAQChannelConfigTEDS>(), led,
            std::make_shared<tavorin::VyraDAQChannelConfigUserGPIO>(), metadata};
}

// Copies the list of shared pointers, not the entries behind them. Settings made from the same
// list therefore share their entries, and a caller that needs independent ones must build a new
// list first.
VyraDAQSettings DaqTestSettings(const DaqEntries& entries)
{
    VyraDAQSettings settings;
    settings.descriptors = entries;
    return settings;
}

// Serialises the settings so that two states can be compared by content. The entries sit behind
// shared pointers, and comparing those would only tell whether they are the same objects.
std::vector<unsigned char> DaqTestBytes(const VyraDAQSettings& settings)
{
    std::vector<unsigned char> bytes;
    settings.GetBytes(bytes, 0);
    return bytes;
}

// Notes the TEDS handler calls instead of making them.
class DaqTedsRecordingDialog : public SensorConfigExpertDialog {
public:
    using SensorConfigExpertDialog::SensorConfigExpertDialog;
    // The arguments are noted just as the page passes them, so the recorded channel counts from 0:
    // starting on "Channel 2" with mode 3 gives "Query COM1 5 1 3".
    void QueryTEDS(const wxString& port, unsigned nodeID, unsigned channel, unsigned mode) override
    {
        calls.push_back(wxString::Format("Query %s %u %u %u", port, nodeID, channel, mode).ToStdString());
    }
    void StopTEDS(const wxString& port, unsigned nodeID) override
    {
        calls.push_back(wxString::Format("Stop %s %u", port, nodeID).ToStdString());
    }
    // Queries and stops share one list, so a comparison also checks the order in which they came.
    std::vector<std::string> calls;
};

// UseDaqNode has to run before the other helpers, since they read the dialog it makes and the node
// 5 data it delivers. The helpers then either look at the page's controls or ask the dialog for
// its stored and newly built settings.
class SensorConfigExpertDaq : public SensorConfigExpert {
protected:
    void TearDown() override
    {
        // The pointer is set only by UseDaqNode(true); in the other tests it stays null and just
        // the base class cleans up.
        if (recorder != nullptr) {
            recorder->Destroy();
            recorder = nullptr;
        }
        SensorConfigExpert::TearDown();
    }
    // Node 5 with channels 2 and 3 on COM1, focused, the DAQ page loaded;
    // with `recording` on a dialog that notes its TEDS calls.
    void UseDaqNode(bool recording = false)
    {
        if (recording) {
            // The frame comes first because the recording dialog takes it as its parent.
            MakeExpertFrame();
            recorder = new DaqTedsRecordingDialog(frame);
            // The inherited helpers work through dialog, so it must point at the recorder too. The
            // separate recorder pointer keeps access to calls, which the base type lacks.
            dialog = recorder;
            Idle();
        } else {
            ASSERT_NE(MakeDialog(), nullptr);
        }
        // Channels 2 and 3, each with entries of its own.
        std::vector<std::shared_ptr<tavorin::AxisConfig>> channels;
        for (const int number : {2, kDaqTestChannel}) {
            auto channel = std::make_shared<tavorin::SingleAxisConfig>(kDaqTestSensor, 1, 0);
            // One bit per channel, counted from 0: channel 2 gives 0x02 and channel 3 gives 0x04.
            // The sampling channels below become 30 and 31, so the two channels differ there as
            // well.
            channel->instanceMask = static_cast<std::uint8_t>(1u << (number - 1));
            channel->samplingChannel = static_cast<std::uint8_t>(28 + number);
            // DaqTestEntries is called inside the loop so that the channels do not share entries;
            // otherwise a change to one would show up in the other.
            channel->specificSensorSettings = std::make_shared<VyraDAQSettings>(DaqTestSettings(DaqTestEntries()));
            channels.push_back(channel);
        }
        // Capabilities of channel 3, and of channel 4, which has no settings.
        for (const int number : {kDaqTestChannel, 4}) {
            // Channel 3 ends up with both settings and capabilities, channel 4 with capabilities
            // alone. The last test selects channel 4 to see what the page does when the
            // configuration is absent.
            auto capability = std::make_shared<tavorin::SingleAxisCapability>(kDaqTestSensor, 1, 0);
            capability->instanceMask = static_cast<std::uint8_t>(1u << (number - 1));
            auto list = std::make_shared<tavorin::VyraDAQCapabilities>();
            // Two capabilities are needed so that the capabilities text has more than one item to
            // put on separate lines.
            list->descriptors = {std::make_shared<tavorin::VyraDAQChannelCapabilityHardwareGain>(),
                                 std::make_shared<tavorin::VyraDAQChannelCapabilityTEDS>()};
            capability->specificSensorSettings = list;
            channels.push_back(capability);
        }
        Know(5);
        dialog->OnConfigUpdate("COM1", 5, Config({Global(100), Generic(tavorin::CONFIG_SINGLE_AXIS, channels)}));
        Idle();
        FocusNode(5);
        dialog->SelectPanel("Channel 3", "vyraDAQ", true);
        Idle();
    }
    DaqTedsRecordingDialog* recorder = nullptr;
    // Looks the channel up again on every call, so tests can compare the stored state before and
    // after a build. A missing port or node throws from at(), and settings of another kind throw
    // std::bad_cast.
    VyraDAQSettings& WorkingSettings() const
    {
        const auto& config = dialog->GetWorkingConfigs().at("COM1").at(5);
        return dynamic_cast<VyraDAQSettings&>(
            *config.GetSingleAxisConfig(kDaqTestSensor, kDaqTestChannel).specificSensorSettings);
    }
    template <class Kind>
    Kind* Daq(const std::string& name) const
    {
        // Callers leave out the common prefix: "channel_led_payload" finds
        // "sensor_settings_vyra_channel_led_payload". Type, Press and Colour take the full name
        // instead. A missing control, or one of another class, is recorded as a failure under the
        // short name.
        auto* control = dynamic_cast<Kind*>(Control(("sensor_settings_vyra_" + name).c_str()));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        auto* list = Daq<wxListCtrl>("channels_list");
        for (long row = 0; row < list->GetItemCount(); ++row) {
            // The item data is the index of the entry's page in channels_book, not the row number.
            // "TEDS=8" stands in row 3 of the full list and opens page 8.
            rows.push_back(list->GetItemText(row).ToStdString() + "=" + std::to_string(list->GetItemData(row)));
        }
        return rows;
    }
    std::string SelectedRow() const
    {
        auto* list = Daq<wxListCtrl>("channels_list");
        // The search starts after the given item, so -1 includes row 0. A result of -1 means that
        // nothing is selected and becomes an empty string.
        const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        return row == -1 ? std::string() : list->GetItemText(row).ToStdString();
    }
    void CheckOnly(const std::vector<unsigned>& nodes)
    {
        wxCheckedListCtrl* list = dialog->GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            // Sets the check mark both ways, so nodes left checked by an earlier case are cleared
            // when the new list lacks them.
            list->Check(row, std::find(nodes.begin(), nodes.end(), list->GetNodeID(row)) != nodes.end());
        }
    }
    int ChannelsPage() const { return Daq<wxBookCtrlBase>("channels_book")->GetSelection(); }
    // The row as a user's click reports it: focused, with its item data.
    void ClickRow(long row)
    {
        auto* list = Daq<wxListCtrl>("channels_list");
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // The event is made by hand, so its row index and item data have to be filled in here.
        // ProcessEvent runs the handler before it returns, and the caller can check the page at
        // once.
        wxListEvent event(wxEVT_LIST_ITEM_FOCUSED, list->GetId());
        event.SetEventObject(list);
        event.m_itemIndex = row;
        event.m_item.SetData(list->GetItemData(row));
        list->GetEventHandler()->ProcessEvent(event);
    }
    VyraDAQSettings BuiltSettings()
    {
        // Has the dialog build a record from the fields as they stand. No record, or one without
        // exactly one descriptor, is returned as empty settings, so an empty descriptor list is
        // how the tests recognise a refused build.
        const auto record =
            std::dynamic_pointer_cast<tavorin::GenericSensorConfig>(dialog->GetSingleAxisConfig(5, kDaqTestSensor, kDaqTestChannel));
        if (!record || record->descriptors.size() != 1) {
            return {};
        }
        const auto descriptor = std::dynamic_pointer_cast<tavorin::SingleAxisConfig>(record->descriptors.front());
        EXPECT_EQ(descriptor->sensitivity, 0);
        // The copy holds its own shared pointers to the entries, so they outlive the local record.
        return dynamic_cast<const VyraDAQSettings&>(*descriptor->specificSensorSettings);
    }
};

TEST_F(SensorConfigExpertDaq, ListsTheEntriesAndTurnsTheirPages)
{
    UseDaqNode();
    const auto& config = dialog->GetWorkingConfigs().at("COM1").at(5);
    ASSERT_TRUE(dialog->UseSingleAxisConfig(config, kDaqTestSensor, kDaqTestChannel));
    // The page numbers have gaps because the book has pages for kinds that this channel does not
    // use. Row and page therefore agree only for the first entry.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Input Stage=0", "Hardware Gain=4", "Hardware Bias=5", "TEDS=8",
                                                 "LED Behavior=12", "User GPIO=14", "Metadata=16"}));
    EXPECT_EQ(SelectedRow(), "Input Stage");
    EXPECT_EQ(ChannelsPage(), 0);
    EXPECT_EQ(Daq<wxBookCtrlBase>("book")->GetSelection(), 1);
    const std::string text = Daq<wxTextCtrl>("channel_text")->GetValue().ToStdString();
    EXPECT_EQ(text, wxString(WorkingSettings().ToString()).ToStdString());
    // rfind with start position 0 can match only at the beginning, so this is a prefix check.
    EXPECT_EQ(text.rfind("VyraDAQSettings --channelConfig=\"", 0), 0u) << text;
    EXPECT_EQ(Daq<wxTextCtrl>("channel_hardware_bias_bias")->GetValue(), "0.25");
    EXPECT_EQ(Daq<wxTextCtrl>("channel_led_payload")->GetValue().ToStdString(), "0102");
    EXPECT_EQ(Daq<wxTextCtrl>("channel_metadata_payload")->GetValue().ToStdString(), "01020304 05");

    // Row 3 is TEDS, whose item data is 8, so the book must go to page 8 and not to page 3.
    ClickRow(3);
    EXPECT_EQ(ChannelsPage(), 8);

    // A refill keeps the kind in view when the new channel has it, else shows the first row.
    auto bias = std::make_shared<tavorin::VyraDAQChannelConfigHardwareBias>();
    // A value this small shows that the field switches to exponent form instead of rounding to
    // zero.
    bias->bias = 0.000001f;
    // TEDS moves from row 3 to row 2 in this shorter list and must still be selected, so the
    // selection is kept by kind and not by row. The next refill has no TEDS and falls back to row
    // 0, Hardware Gain, on page 4.
    ASSERT_TRUE(dialog->UseVyraDAQSettings(
        DaqTestSettings({DaqTestGain(1), bias, std::make_shared<tavorin::VyraDAQChannelConfigTEDS>()})));
    EXPECT_EQ(SelectedRow(), "TEDS");
    EXPECT_EQ(ChannelsPage(), 8);
    EXPECT_EQ(Daq<wxTextCtrl>("channel_hardware_bias_bias")->GetValue(), "1e-06");
    ASSERT_TRUE(dialog->UseVyraDAQSettings(DaqTestSettings({DaqTestGain(1), bias})));
    EXPECT_EQ(SelectedRow(), "Hardware Gain");
    EXPECT_EQ(ChannelsPage(), 4);

    ASSERT_TRUE(dialog->UseVyraDAQSettings(VyraDAQSettings()));
    EXPECT_TRUE(Rows().empty());
    auto* book = Daq<wxBookCtrlBase>("channels_book");
    // With no entries there is no row to follow, and the book rests on its last page.
    EXPECT_EQ(ChannelsPage(), static_cast<int>(book->GetPageCount()) - 1);
}

TEST_F(SensorConfigExpertDaq, BuildsOwnCopiesAndRefusesFieldsThatDoNotParse)
{
    UseDaqNode();
    const auto& config = dialog->GetWorkingConfigs().at("COM1").at(5);
    ASSERT_TRUE(dialog->UseSingleAxisConfig(config, kDaqTestSensor, kDaqTestChannel));
    // Taken before any edit, as the reference for the checks that neither the mode choice nor a
    // build changes the stored channel.
    const std::vector<unsigned char> working = DaqTestBytes(WorkingSettings());

    // User-GPIO mode 2 turns its book at once; the entry changes only with a build.
    auto* mode = Daq<wxChoice>("channel_user_gpio_mode");
    mode->SetSelection(2);
    // SetSelection changes the control without sending an event, so the one a user's choice would
    // cause is sent by hand.
    wxCommandEvent chosen(wxEVT_CHOICE, mode->GetId());
    chosen.SetInt(2);
    mode->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(Daq<wxBookCtrlBase>("channel_user_gpio_book")->GetSelection(), 2);
    EXPECT_EQ(DaqTestBytes(WorkingSettings()), working);

    Type("sensor_settings_vyra_channel_hardware_gain_gain", "8");
    Type("sensor_settings_vyra_channel_led_payload", "0A0B");
    Type("sensor_settings_vyra_channel_metadata_payload", "0A0B");
    // Starts from fresh entries and applies the same four edits as the page. The metadata shrinks
    // from five bytes to two, so the built length has to follow the text and not the old entry.
    DaqEntries expectedEntries = DaqTestEntries();
    std::dynamic_pointer_cast<tavorin::VyraDAQChannelConfigHardwareGain>(expectedEntries[1])->gain = 8;
    std::dynamic_pointer_cast<tavorin::VyraDAQChannelConfigLedBehavior>(expectedEntries[4])->ledBehavior = {0x0A, 0x0B};
    std::dynamic_pointer_cast<tavorin::VyraDAQChannelConfigUserGPIO>(expectedEntries[5])->gpioMode = 2;
    std::dynamic_pointer_cast<tavorin::VyraDAQChannelConfigMetadata>(expectedEntries[6])->metadata = {0x0A, 0x0B};
    const VyraDAQSettings built = BuiltSettings();
    // Fatal on a mismatch, because the loop below uses the expected size to index the built list.
    ASSERT_EQ(built.descriptors.size(), expectedEntries.size());
    // The sampling block of the GPIO analog input is the sub-panel's; the other entries are compared whole.
    for (std::size_t entry = 0; entry < expectedEntries.size(); ++entry) {
        if (entry == 5) {
            continue;
        }
        SCOPED_TRACE(entry);
        std::vector<unsigned char> expected;
        std::vector<unsigned char> actual;
        expectedEntries[entry]->GetBytes(expected);
        built.descriptors[entry]->GetBytes(actual);
        EXPECT_EQ(actual, expected);
    }
    EXPECT_EQ(std::dynamic_pointer_cast<tavorin::VyraDAQChannelConfigUserGPIO>(built.descriptors[5])->gpioMode, 2);
    // The read wrote into copies: the working channel is as received.
    EXPECT_EQ(DaqTestBytes(WorkingSettings()), working);

    // One text per reason to refuse: above the 16-bit limit, digits followed by letters, no number
    // at all, and a negative number. A refused build must name the field, turn it red and leave
    // the stored channel as it was.
    for (const char* text : {"70000", "12abc", "abc", "-1"}) {
        SCOPED_TRACE(text);
        Type("sensor_settings_vyra_channel_hardware_gain_gain", text);
        EXPECT_TRUE(BuiltSettings().descriptors.empty());
        EXPECT_EQ(dialog->GetInfoBarMessage().ToStdString(), "Invalid Hardware Gain value!");
        EXPECT_EQ(Colour("sensor_settings_vyra_channel_hardware_gain_gain"), wxColour(255, 0, 0));
        EXPECT_EQ(DaqTestBytes(WorkingSettings()), working);
    }
    // The largest value that fits. It also shows that a successful build takes away the red left
    // by the refused texts.
    Type("sensor_settings_vyra_channel_hardware_gain_gain", "65535");
    EXPECT_FALSE(BuiltSettings().descriptors.empty());
    EXPECT_NE(Colour("sensor_settings_vyra_channel_hardware_gain_gain"), wxColour(255, 0, 0));
}

// User calibration: what each type sends to which nodes, what it asks first
// and which fields it refuses.
TEST_F(SensorConfigExpertDaq, UserCalibrationSendsOneCommandPerDestination)
{
    UseDaqNode();
    Know(6);
    // Node 6 gets no DAQ channels, yet it can be checked as a destination; the command depends on
    // the tree item chosen, not on the node's own channels.
    dialog->OnConfigUpdate("COM1", 6, Config({Global(100)}));
    Idle();
    FocusNode(5);
    using Bytes = std::vector<std::uint8_t>;
    // One press of the send button. answers holds the replies for the expected message boxes, an
    // empty question means none may appear, and red names the one field that must be marked, or is
    // empty. Refused and declined cases have no destinations.
    struct CalibrationCase {
        const char* item;
        const char* type;
        const char* offset;
        const char* gain;
        const char* index;
        std::vector<unsigned> checked;
        bool broadcast;
        std::vector<int> answers;
        const char* question;
        std::vector<unsigned> destinations;
        Bytes item_bytes;
        const char* red;
    };
    const char* const ch2 = "vyraDAQ/Channel 2";
    const char* const clearCh2 = "Are you sure you want to clear the user calibration of vyraDAQ Channel 2 on all checked nodes?";
    const CalibrationCase cases[] = {
        {ch2, "m_radioButton11250", "", "", "", {5}, false, {}, "", {5}, {0x07, 0xC7, 0x02, 0x0E, 0x02, 0x0F, 0x00}, ""},
        {"vyraDAQ", "m_radioButton11250", "", "", "", {5}, false, {}, "", {5}, {0x07, 0xC7, 0x02, 0x0E, 0x00, 0x0F, 0x00}, ""},
        {ch2, "m_radioButton11256", "", "", "", {5}, false, {}, "", {5}, {0x07, 0xC7, 0x02, 0x0E, 0x02, 0x0F, 0x01}, ""},
        {ch2, "m_radioButton11253", "", "", "", {5}, false, {wxYES}, clearCh2, {5}, {0x07, 0xC7, 0x02, 0x0E, 0x02, 0x0F, 0x04}, ""},
        {ch2, "m_radioButton11253", "", "", "", {5}, false, {wxNO}, clearCh2, {}, {}, ""},
        {ch2, "m_radioButton11253", "", "", "", {5, 6}, false, {wxYES}, clearCh2, {5, 6}, {0x07, 0xC7, 0x02, 0x0E, 0x02, 0x0F, 0x04}, ""},
        {ch2, "m_radioButton11253", "", "", "", {5}, true, {wxYES},
         "Are you sure you want to clear the user calibration of vyraDAQ Channel 2 on all nodes?", {0xFFFF},
         {0x07, 0xC7, 0x02, 0x0E, 0x02, 0x0F, 0x04}, ""},
        {ch2, "m_radioButton11251", "0.5", "2", "", {5}, false, {}, "", {5},
         {0x0F, 0xC7, 0x02, 0x0E, 0x02, 0x0F, 0x02, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}, ""},
        {ch2, "m_radioButton11251", "0.5", "0", "", {5}, false, {}, "", {}, {}, "m_textCtrl11261"},
        {ch2, "m_radioButton11251", "abc", "2", "", {5}, false, {}, "", {}, {}, "m_textCtrl11262"},
        {ch2, "m_radioButton11252", "", "", "255", {5}, false, {wxYES},
         "Are you sure you want to remove entry 255 of the user calibration of vyraDAQ Channel 2 on all checked nodes?",
         {5}, {0x08, 0xC7, 0x02, 0x0E, 0x02, 0x0F, 0x03, 0xFF}, ""},
        {ch2, "m_radioButton11252", "", "", "256", {5}, false, {}, "", {}, {}, "m_textCtrl11264"},
        {ch2, "m_radioButton11252", "", "", "-1", {5}, false, {}, "", {}, {}, "m_textCtrl11264"},
    };
    for (const CalibrationCase& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.type + " " + c.offset + "/" + c.gain + "/" + c.index);
        Select(c.item);
        CheckOnly(c.checked);
        dynamic_cast<wxCheckBox*>(Control("sensor_settings_node_list_broadcast"))->SetValue(c.broadcast);
        auto* type = dynamic_cast<wxRadioButton*>(Control(c.type));
        ASSERT_NE(type, nullptr);
        type->SetValue(true);
        // SetValue sends no event either, and the enabled state of the three fields checked below
        // follows from this one.
        wxCommandEvent chosen(wxEVT_RADIOBUTTON, type->GetId());
        type->GetEventHandler()->ProcessEvent(chosen);
        const bool adding = std::string(c.type) == "m_radioButton11251";
        const bool removing = std::string(c.type) == "m_radioButton11252";
        EXPECT_EQ(Control("m_textCtrl11262")->IsEnabled(), adding);
        EXPECT_EQ(Control("m_textCtrl11261")->IsEnabled(), adding);
        EXPECT_EQ(Control("m_textCtrl11264")->IsEnabled(), removing);
        // Empty texts are typed as well, so that values from the previous case do not remain in
        // the fields.
        Type("m_textCtrl11262", c.offset);
        Type("m_textCtrl11261", c.gain);
        Type("m_textCtrl11264", c.index);
        library->sentCommands.clear();
        const std::size_t logged = LogLines().size();
        // Must exist before the press, since the question is asked and answered while the button's
        // handler runs.
        MessageCapture messages(c.answers);
        Press("m_button11267");

        ASSERT_EQ(messages.shown.size(), std::string(c.question).empty() ? 0u : 1u);
        if (!messages.shown.empty()) {
            EXPECT_EQ(messages.shown.front().text, c.question);
            EXPECT_EQ(messages.shown.front().caption, "Confirm");
            EXPECT_EQ(messages.shown.front().style & (wxYES_NO), wxYES_NO);
        }
        std::vector<unsigned> destinations;
        for (const SentCommand& sent : library->sentCommands) {
            destinations.push_back(sent.node);
            // The item is searched for within the sent bytes, so other bytes may surround it.
            EXPECT_NE(std::search(sent.bytes.begin(), sent.bytes.end(), c.item_bytes.begin(), c.item_bytes.end()),
                      sent.bytes.end());
        }
        // Compares order and number too: with broadcast set, node 5 is checked but a single send
        // to 0xFFFF is expected. For refused fields and a "No" the list must be empty.
        EXPECT_EQ(destinations, c.destinations);
        EXPECT_EQ(LogLines().size(), logged);
        for (const char* field : {"m_textCtrl11262", "m_textCtrl11261", "m_textCtrl11264"}) {
            // Comparing the two truth values also catches a mark left over from an earlier case:
            // after the gain field was red for "0", the next case expects red on the offset field
            // alone.
            EXPECT_EQ(Colour(field) == wxColour(255, 0, 0), std::string(field) == c.red) << field;
        }
    }

    // A refused send is logged per failed destination; the later ones are still sent.
    Select(ch2);
    CheckOnly({5, 6});
    dynamic_cast<wxCheckBox*>(Control("sensor_settings_node_list_broadcast"))->SetValue(false);
    dynamic_cast<wxRadioButton*>(Control("m_radioButton11250"))->SetValue(true);
    // With only node 5 refused, the send to node 6 shows that the loop goes on after a failure.
    // With both refused, two log lines are expected.
    const std::vector<std::set<unsigned>> refusals = {{5}, {5, 6}};
    for (const std::set<unsigned>& refused : refusals) {
        SCOPED_TRACE(testing::PrintToString(refused));
        library->refusedCommandNodes = refused;
        library->sentCommands.clear();
        const std::size_t logged = LogLines().size();
        Press("m_button11267");
        std::vector<unsigned> destinations;
        for (const SentCommand& sent : library->sentCommands) {
            destinations.push_back(sent.node);
        }
        // The library's list contains refused sends too, so both nodes appear in both rounds.
        EXPECT_EQ(destinations, (std::vector<unsigned>{5, 6}));
        const auto lines = LogLines();
        using Lines = std::vector<std::pair<LogLevels, std::string>>;
        // The message names the port and not the node, so the expected lines are equal and only
        // their number depends on the refused set.
        const Lines failures(refused.size(), {LOGLEVEL_ERROR, "Unable to send command to COM1."});
        const Lines added(lines.begin() + static_cast<long>(logged), lines.end());
        EXPECT_EQ(added, failures);
    }
}

TEST_F(SensorConfigExpertDaq, TedsButtonsAndResultsFollowTheSelectedChannel)
{
    UseDaqNode(true);
    // Shown, so that choosing a tree item fills its page.
    dialog->Show();
    Idle();
    const auto errors = [this] { return Daq<wxTextCtrl>("channel_teds_errors")->GetValue().ToStdString(); };
    const auto results = [this] { return Daq<wxTextCtrl>("channel_teds_result")->GetValue().ToStdString(); };
    Select("vyraDAQ/Channel 2");
    Daq<wxChoice>("channel_teds_mode")->SetSelection(3);
    Press("sensor_settings_vyra_channel_teds_start");
    Press("sensor_settings_vyra_channel_teds_stop");
    // "Channel 2" is passed as 1, counted from 0, and the mode is the selection made above. The
    // stop names just the node, without a channel.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Query COM1 5 1 3", "Stop COM1 5"}));
    Select("vyraDAQ");
    Press("sensor_settings_vyra_channel_teds_start");
    Press("sensor_settings_vyra_channel_teds_stop");
    // The parent item stands for no single channel, so neither button may reach its handler and
    // the count stays at two.
    EXPECT_EQ(recorder->calls.size(), 2u);

    Select("vyraDAQ/Channel 2");
    // The channel argument counts from 0, so 1 is the "Channel 2" in view. Texts of one kind are
    // appended with a line break after each, while messages and transducer data go to separate
    // fields.
    dialog->OnTEDSResult("COM1", 5, 1, TEDS_RESULT_MESSAGES, "a");
    dialog->OnTEDSResult("COM1", 5, 1, TEDS_RESULT_MESSAGES, "b");
    dialog->OnTEDSResult("COM1", 5, 1, TEDS_RESULT_TRANSDUCER_DATA, "x");
    EXPECT_EQ(errors(), "a\nb\n");
    EXPECT_EQ(results(), "x\n");
    // Another channel's result is kept, not shown, until that channel is selected.
    dialog->OnTEDSResult("COM1", 5, 2, TEDS_RESULT_MESSAGES, "c");
    EXPECT_EQ(errors(), "a\nb\n");
    Select("vyraDAQ/Channel 3");
    EXPECT_EQ(errors(), "c\n");
    EXPECT_EQ(results(), "");
    Select("vyraDAQ/Channel 2");
    Press("sensor_settings_vyra_channel_teds_clear");
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(results(), "");
    // Clearing empties the stored texts of the selected channel but keeps their keys, so at()
    // still finds them. Channel 3, stored under 2, keeps its "c".
    const auto& stored = dialog->GetTEDSResults().at("COM1").at(5);
    EXPECT_EQ(stored.at(1).at(TEDS_RESULT_MESSAGES), "");
    EXPECT_EQ(stored.at(1).at(TEDS_RESULT_TRANSDUCER_DATA), "");
    EXPECT_EQ(stored.at(2).at(TEDS_RESULT_MESSAGES), "c\n");

    // The main window's handler returns the node to operating mode 0.
    library->sentCommands.clear();
    // The qualified name bypasses the recording override and runs the dialog's own handler, so the
    // command reaches the library's list.
    recorder->SensorConfigExpertDialog::StopTEDS("COM1", 5);
    ASSERT_EQ(library->sentCommands.size(), 1u);
    EXPECT_EQ(library->sentCommands.front().node, 5u);
    const tavorin::TavorinCommands expected(
        std::make_shared<tavorin::ServiceSetOperatingModeRequest>(tavorin::ServiceOperatingModeActive));
    EXPECT_EQ(library->sentCommands.front().bytes, expected.GetBytes());
}

TEST_F(SensorConfigExpertDaq, TitleAndViewFollowTheChosenView)
{
    UseDaqNode();
    dialog->Show();
    Idle();
    const auto title = [this] { return Daq<wxStaticText>("title")->GetLabel().ToStdString(); };
    auto* book = Daq<wxBookCtrlBase>("book");
    Select("vyraDAQ/Channel 3");
    EXPECT_EQ(title(), "vyraDAQ Channel 3 Settings");
    // The outer book has page 1 for settings and page 2 for capabilities; page 0 is shown when the
    // chosen view has no data, as for channel 4 below.
    EXPECT_EQ(book->GetSelection(), 1);

    auto* capabilities = Daq<wxRadioButton>("radio_capab");
    capabilities->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, capabilities->GetId());
    capabilities->GetEventHandler()->ProcessEvent(chosen);
    Idle();
    EXPECT_EQ(title(), "vyraDAQ Channel 3 Capabilities");
    EXPECT_EQ(book->GetSelection(), 2);
    const std::string text = Daq<wxTextCtrl>("capabilities_text")->GetValue().ToStdString();
    // Each capability has to start on a line of its own, so the option name is expected after a
    // line break and never after a space.
    EXPECT_NE(text.find("\n--channelCapability="), std::string::npos) << text;
    EXPECT_EQ(text.find(" --channelCapability="), std::string::npos) << text;

    Daq<wxRadioButton>("radio_config")->SetValue(true);
    wxCommandEvent settings(wxEVT_RADIOBUTTON, capabilities->GetId());
    capabilities->GetEventHandler()->ProcessEvent(settings);
    const std::size_t logged = LogLines().size();
    Select("vyraDAQ/Channel 4");
    const auto lines = LogLines();
    // Guarantees that the last line was added by this selection before it is examined.
    ASSERT_GT(lines.size(), logged);
    EXPECT_EQ(lines.back().first, LOGLEVEL_WARNING);
    EXPECT_NE(lines.back().second.find(" configuration not available!"), std::string::npos) << lines.back().second;
    EXPECT_EQ(book->GetSelection(), 0);
}

}  // namespace
}  // namespace studio::test
