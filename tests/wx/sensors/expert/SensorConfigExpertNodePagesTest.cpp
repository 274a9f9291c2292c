// The expert dialog's pages of the node-wide flash logging, RTC, IMA and
// status records on the scripted library: each page filled from a record,
// and read back for a node whose working configuration (global rate, the
// record's version, the channel map) the case sets, checked by the record
// built, the fields' colours and the information bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textentry.h>

#include "data/config/GenericSensorConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

using NodePagesRecords = std::vector<std::shared_ptr<tavorin::AbstractConfig>>;
using NodePagesTexts = std::vector<std::string>;

// Shade compares for exact equality, so these have to be the very colours the dialog paints; a
// slightly different red would count as plain.
const wxColour kNodePagesRed(255, 0, 0);
const wxColour kNodePagesOrange(255, 128, 0);
// The fills take the rate of the focused node, so they are tested with this one.
constexpr unsigned kNodePagesShown = 5;
// A node no row is focused on: its stores change without a tree rebuild.
constexpr unsigned kNodePagesBuilt = 7;
// The flags expected from the bar when a message accompanies a record that was still built, with a
// value adjusted; the other constant goes with a refused record.
constexpr int kNodePagesWarning = 256;
constexpr int kNodePagesError = 512;

// Orange marks a field whose value was replaced by a usable one, red a field that was refused.
enum class NodePagesShade { Plain, Orange, Red };

// Descriptors of other sensors, one sending on each of `channels`.
std::shared_ptr<tavorin::GenericSensorConfig> NodePagesOccupants(const std::vector<unsigned>& channels)
{
    std::vector<std::shared_ptr<tavorin::AxisConfig>> descriptors;
    for (const unsigned channel : channels) {
        // The channel is also the first constructor argument, so that no two descriptors of a list
        // are alike in it. Channels must lie within 0 to 255 to survive the cast.
        auto triple = std::make_shared<tavorin::TripleAxisConfig>(static_cast<std::uint8_t>(channel), 1, 0);
        triple->samplingChannel = static_cast<std::uint8_t>(channel);
        descriptors.push_back(triple);
    }
    return Generic(tavorin::CONFIG_TRIPLE_AXIS, descriptors);
}

// Both ends are included: 0 to 255 gives 256 channels. A first channel above the last gives an
// empty list.
std::vector<unsigned> NodePagesRange(unsigned first, unsigned last)
{
    std::vector<unsigned> channels;
    for (unsigned channel = first; channel <= last; ++channel) {
        channels.push_back(channel);
    }
    return channels;
}

// The read-back cases count on the default channel 9 being free of other sensors, so that it can
// serve as the record's own.
std::shared_ptr<tavorin::RTCConfig> NodePagesRTC(std::uint32_t version, std::uint32_t mod, unsigned channel = 9)
{
    auto rtc = std::make_shared<tavorin::RTCConfig>();
    rtc->rtcVersion = version;
    rtc->mod = mod;
    rtc->adoptMod = true;
    rtc->samplingChannel = static_cast<std::uint8_t>(channel);
    return rtc;
}

// Interval and values per message keep their defaults, which the read-back cases take to be 10 and
// 6: entering just these must not count as a change. Channel 12 fits into four bits and stays
// clear of the occupants the cases add.
std::shared_ptr<tavorin::IMAConfig> NodePagesIMA(std::int32_t version, unsigned channel = 12, bool sampling = true)
{
    auto ima = std::make_shared<tavorin::IMAConfig>();
    ima->imaVersion = version;
    ima->samplingChannel = static_cast<std::uint8_t>(channel);
    ima->subscribedChannel = 1;
    ima->enableSampling = sampling;
    return ima;
}

std::shared_ptr<tavorin::StatusConfig> NodePagesStatus(tavorin::StatusConfigVersion version, unsigned channel = 3)
{
    auto status = std::make_shared<tavorin::StatusConfig>();
    status->statusVersion = version;
    status->samplingChannel = static_cast<std::uint8_t>(channel);
    return status;
}

// A null record stays null, and a record of another kind becomes null too, so one null check in a
// test covers both a refusal and a wrong type.
template <class Record>
std::shared_ptr<Record> NodePagesAs(const std::shared_ptr<tavorin::AbstractConfig>& built)
{
    return std::dynamic_pointer_cast<Record>(built);
}

// The tests reach the pages without clicking: they write into the controls, call the dialog's Use
// and Get methods and compare the record, the colours and the bar. One dialog serves a whole table
// of cases, so the working configuration, marks and bar have to be reset for each case.
class SensorConfigExpertNodePages : public SensorConfigExpert {
protected:
    // The dialog with the four pages loaded; node 5 is known but has no row yet.
    void Open()
    {
        ASSERT_NE(MakeNotingDialog(), nullptr);
        Know(kNodePagesShown);
        // Loads the pages once up front, so the tests can find their controls and call the Use and
        // Get methods without selecting a tree item first.
        for (const char* label : {"Flash Logging", "RTC", "IMA", "Status"}) {
            own->SelectPanel(label, wxEmptyString, true);
        }
        Idle();
    }
    // The node's working configuration becomes `records`; none leaves it without one.
    void Working(unsigned node, const NodePagesRecords& records)
    {
        // Removing the node first keeps records of an earlier case from surviving under the new
        // ones. With an empty list the removal is all that happens.
        own->RemoveNodeID(node);
        if (!records.empty()) {
            own->OnConfigUpdate("COM1", node, Config(records));
        }
        Idle();
    }
    // Node 5's working configuration, its row focused: the fills take its global rate.
    void Shown(const NodePagesRecords& records)
    {
        Working(kNodePagesShown, records);
        unsigned focused = 0;
        // Replacing the configuration removes the node for a moment and may cost its row the
        // focus, so the focus is set again when the dialog no longer names node 5 as its target.
        if (!own->GetDestID(focused) || focused != kNodePagesShown) {
            FocusNode(kNodePagesShown);
        }
    }

    wxWindow* Page(const std::string& name) const { return Control(("sensor_settings_" + name).c_str()); }
    // The casts give null for a control of another kind, so a name must be used with the helper
    // that fits its control.
    wxComboBox* Box(const std::string& name) const { return dynamic_cast<wxComboBox*>(Page(name)); }
    wxCheckBox* Check(const std::string& name) const { return dynamic_cast<wxCheckBox*>(Page(name)); }
    wxChoice* Pick(const std::string& name) const { return dynamic_cast<wxChoice*>(Page(name)); }
    std::string Text(const std::string& name) const { return Box(name)->GetValue().ToStdString(); }
    // Sets the text without a text event, so a value is judged when the record is built and not
    // while it is entered.
    void Enter(const std::string& name, const wxString& text) const { Box(name)->ChangeValue(text); }
    // Reads the entries of the drop-down in order; the text in the edit field is separate and need
    // not be among them.
    NodePagesTexts List(const std::string& name) const
    {
        NodePagesTexts items;
        for (unsigned index = 0; index < Box(name)->GetCount(); ++index) {
            items.push_back(Box(name)->GetString(index).ToStdString());
        }
        return items;
    }
    // Any other colour counts as plain, not just the default background.
    NodePagesShade Shade(const std::string& name) const
    {
        const wxColour colour = Page(name)->GetBackgroundColour();
        return colour == kNodePagesRed ? NodePagesShade::Red
               : colour == kNodePagesOrange ? NodePagesShade::Orange
                                            : NodePagesShade::Plain;
    }
    // Fields back to the default background, so that a case sees only its own marks.
    void Unmark(std::initializer_list<const char*> names) const
    {
        for (const char* name : names) {
            // The null colour takes back an explicitly set background, so the control returns to
            // its default.
            Page(name)->SetBackgroundColour(wxNullColour);
        }
    }
    // The bar hidden as its Hide button does: no message, none held.
    void HideBar() const
    {
        // Calls the handler directly with a made-up button event. Without this step between cases,
        // a message from one case could still stand in the bar when the next one is checked.
        wxCommandEvent hide(wxEVT_BUTTON, kInfoBarHideId);
        own->OnHideInfoBar(hide);
    }
    // The bar's text as the page gave it (one trailing line break cut) and its icon.
    void ExpectBar(const std::string& message, int flags) const
    {
        // The expected text goes through the dialog's own trimming, so the tables can list
        // messages with the line breaks the pages give them.
        EXPECT_EQ(own->GetInfoBarMessage().ToStdString(),
                  SensorConfigDialog::InfoBarText(wxString(message)).ToStdString());
        // An empty bar must report 0, whatever flags the caller passed; this lets the cases choose
        // the flags by the outcome alone.
        EXPECT_EQ(own->GetInfoBarFlags(), message.empty() ? 0 : flags);
    }
};

// The type is tested as a round trip from record to page and back, the two number fields by
// entering text. None of it gives a node a working configuration.
TEST_F(SensorConfigExpertNodePages, LoggingPageShowsTheTypeAndRefusesFieldsBeyondAByteWithoutAMessage)
{
    Open();
    struct TypeCase {
        std::uint32_t type;
        int item;
        std::uint32_t sent;
    };
    // The list has one item for types 0 and 1 each, while 3 and 5 share item 2. Reading that item
    // back gives 5, so a type of 3 comes back as 5.
    for (const TypeCase& c : {TypeCase{0, 0, 0}, TypeCase{1, 1, 1}, TypeCase{3, 2, 5}, TypeCase{5, 2, 5}}) {
        SCOPED_TRACE(c.type);
        auto logging = std::make_shared<tavorin::LoggingConfig>();
        logging->type = c.type;
        logging->autoStart = true;
        logging->frameSize = 16;
        logging->monitoringHistoryLength = 30;
        ASSERT_TRUE(own->UseLoggingConfig(*Config({logging})));
        EXPECT_EQ(Pick("logging_logtype")->GetSelection(), c.item);
        // Nothing is entered between the fill and this read, so the values checked below have
        // passed through the controls.
        const auto record = NodePagesAs<tavorin::LoggingConfig>(own->GetLoggingConfig(kNodePagesShown));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->type, c.sent);
        EXPECT_TRUE(record->autoStart);
        EXPECT_EQ(record->frameSize, 16);
        EXPECT_EQ(record->monitoringHistoryLength, 30);
    }
    // Without a logging record the fill reports failure and leaves the fields alone, so the 16 of
    // the last case is still there.
    EXPECT_FALSE(own->UseLoggingConfig(*Config({Global(100)})));
    EXPECT_EQ(Text("logging_framesize"), "16");

    struct FieldCase {
        const char* frameSize;
        const char* history;
        NodePagesShade frameShade;
        NodePagesShade historyShade;
    };
    // Both fields take 0 to 255. Beyond that, a negative number, an empty field and trailing
    // letters are refused, and the last case shows that one bad field does not keep the other from
    // being checked.
    const FieldCase fields[] = {
        {"255", "0", NodePagesShade::Plain, NodePagesShade::Plain},
        {"0", "255", NodePagesShade::Plain, NodePagesShade::Plain},
        {"256", "30", NodePagesShade::Red, NodePagesShade::Plain},
        {"-1", "30", NodePagesShade::Red, NodePagesShade::Plain},
        {"", "30", NodePagesShade::Red, NodePagesShade::Plain},
        {"12a", "30", NodePagesShade::Red, NodePagesShade::Plain},
        {"16", "256", NodePagesShade::Plain, NodePagesShade::Red},
        {"x", "-1", NodePagesShade::Red, NodePagesShade::Red},
    };
    // A message shown before stays: the page adds none of its own.
    own->ShowInfoBar("Earlier\n", wxICON_INFORMATION);
    for (const FieldCase& c : fields) {
        SCOPED_TRACE(testing::Message() << c.frameSize << " / " << c.history);
        Enter("logging_framesize", c.frameSize);
        Enter("logging_monitoring_history", c.history);
        const auto record = NodePagesAs<tavorin::LoggingConfig>(own->GetLoggingConfig(kNodePagesShown));
        // A record is expected exactly when neither field is marked, so the shades also decide the
        // outcome of the case.
        const bool valid = c.frameShade == NodePagesShade::Plain && c.historyShade == NodePagesShade::Plain;
        ASSERT_EQ(record != nullptr, valid);
        if (valid) {
            // Comparing as text shows that the number went into the record unchanged, without
            // being cut to a byte.
            EXPECT_EQ(std::to_string(record->frameSize), c.frameSize);
            EXPECT_EQ(std::to_string(record->monitoringHistoryLength), c.history);
        }
        EXPECT_EQ(Shade("logging_framesize"), c.frameShade);
        EXPECT_EQ(Shade("logging_monitoring_history"), c.historyShade);
        ExpectBar("Earlier", wxICON_INFORMATION);
    }

    // Filling after the last, failed read clears both marks.
    ASSERT_TRUE(own->UseLoggingConfig(*Config({std::make_shared<tavorin::LoggingConfig>()})));
    // The last case left both fields red, so plain fields here are the work of the fill.
    EXPECT_EQ(Shade("logging_framesize"), NodePagesShade::Plain);
    EXPECT_EQ(Shade("logging_monitoring_history"), NodePagesShade::Plain);

    // Every checked node gets the same record.
    Enter("logging_framesize", "8");
    // The two nodes get separate record objects, so the comparison below is made on their bytes.
    const auto forShown = own->GetLoggingConfig(kNodePagesShown);
    const auto forOther = own->GetLoggingConfig(kNodePagesBuilt);
    ASSERT_TRUE(forShown && forOther);
    std::vector<unsigned char> shownBytes;
    std::vector<unsigned char> otherBytes;
    forShown->GetBytes(shownBytes);
    forOther->GetBytes(otherBytes);
    EXPECT_EQ(shownBytes, otherBytes);
}

TEST_F(SensorConfigExpertNodePages, RTCPageShowsTheModulusAsARateOrAPeriod)
{
    Open();
    // No node selected: the flags and the channel are set, the rate fields stay.
    Box("rtc_sampling_rate")->Append("7");
    // The 7 in the list and in the field is a trace: a fill that touched the rate would replace
    // it.
    Enter("rtc_sampling_rate", "7");
    Pick("rtc_sampling_rate_type")->SetSelection(0);
    auto flags = NodePagesRTC(1, 100, 12);
    flags->enableSampling = false;
    flags->enableLogging = true;
    flags->externalTrigger = true;
    // Turning a modulus into a rate needs the global rate of the selected node. Without one the
    // fill reports failure, but the switches and the channel have been set by then.
    EXPECT_FALSE(own->UseRTCConfig(*Config({flags})));
    EXPECT_FALSE(Check("rtc_enable")->GetValue());
    EXPECT_TRUE(Check("rtc_transmit")->GetValue());
    EXPECT_TRUE(Check("rtc_logging")->GetValue());
    EXPECT_TRUE(Check("rtc_external_trigger")->GetValue());
    EXPECT_EQ(Text("rtc_sampling_channel"), "12");
    EXPECT_EQ(Text("rtc_sampling_rate"), "7");
    EXPECT_EQ(List("rtc_sampling_rate"), NodePagesTexts{"7"});
    EXPECT_EQ(Pick("rtc_sampling_rate_type")->GetSelection(), 0);

    struct Case {
        std::uint16_t globalRate;
        std::uint32_t mod;
        std::uint32_t version;
        int unit;
        const char* shown;
        NodePagesTexts list;
    };
    // The list holds the whole-number divisors of the global rate from the top down, without 1.
    // For 1000 Hz it ends after ten entries, at 20.
    const NodePagesTexts hundred{"100", "50", "25", "20", "10", "5", "4", "2"};
    // Unit 0 is a rate in Hz, unit 1 a period in seconds. At 100 Hz a modulus of 50 shows as 2 Hz;
    // from 100 on, where the rate would be 1 Hz or less, it shows as a period, so 250 gives 250 /
    // 100 = 2.5 seconds.
    const Case cases[] = {
        {100, 100, 1, 1, "1", hundred},
        {100, 50, 0, 0, "2", hundred},
        {100, 3, 1, 0, "33.33333333", hundred},
        {100, 250, 0, 1, "2.5", hundred},
        // A modulus of 0 runs as 1.
        {100, 0, 1, 0, "100", hundred},
        {1000, 8, 1, 0, "125", {"1000", "500", "250", "200", "125", "100", "50", "40", "25", "20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.globalRate << " / " << c.mod);
        // The global rate has to come from the focused node, because the configuration handed to
        // the fill below holds an RTC record and no global one.
        Shown({Global(c.globalRate)});
        // Marked red beforehand, so that a plain field afterwards proves that the fill clears the
        // mark.
        Page("rtc_sampling_rate")->SetBackgroundColour(kNodePagesRed);
        ASSERT_TRUE(own->UseRTCConfig(*Config({NodePagesRTC(c.version, c.mod)})));
        EXPECT_EQ(Pick("rtc_sampling_rate_type")->GetSelection(), c.unit);
        EXPECT_EQ(Text("rtc_sampling_rate"), c.shown);
        EXPECT_EQ(List("rtc_sampling_rate"), c.list);
        EXPECT_EQ(Shade("rtc_sampling_rate"), NodePagesShade::Plain);
        // A record of version 0 has no channel of its own to set, so the field and its label are
        // hidden together.
        EXPECT_EQ(Page("rtc_sampling_channel")->IsShown(), c.version > 0);
        EXPECT_EQ(Page("rtc_sampling_channel_text")->IsShown(), c.version > 0);
    }
    EXPECT_FALSE(own->UseRTCConfig(*Config({Global(100)})));
}

// Each case gives node 7 a working configuration, enters a rate and a channel, and checks the
// record with its marks and message. The working configuration supplies the global rate, the
// version, the modulus now running and the channels in use.
TEST_F(SensorConfigExpertNodePages, RTCReadBackTurnsTheRateIntoAModulusAndMovesATakenChannel)
{
    struct Case {
        const char* name;
        NodePagesRecords working;
        int unit;
        const char* rate;
        const char* channel;
        bool built;
        std::uint32_t mod;
        bool adopted;
        unsigned channelSent;
        std::string message;
        NodePagesShade rateShade;
        NodePagesShade channelShade;
    };
    // Two records mean version 0, where the channel field is not read: even "x" passes and channel
    // 0 is sent.
    const auto v0 = [](std::uint32_t mod) { return NodePagesRecords{Global(100), NodePagesRTC(0, mod)}; };
    // The node's own channel is 9 and other sensors hold 0 to 3, so a request for 3 moves to 4.
    const NodePagesRecords v1{Global(100), NodePagesRTC(1, 1), NodePagesOccupants({0, 1, 2, 3})};
    const std::string invalid = "Invalid sampling rate!\n";
    const std::string tooLarge = "Sampling rate is to large (maximum is 100)! Using: 100.\n";
    const auto P = NodePagesShade::Plain;
    const auto O = NodePagesShade::Orange;
    const auto R = NodePagesShade::Red;
    // At 100 Hz, 30 gives 100 / 30 = 3.33, so the modulus is 3 and the message names 33. A rate
    // above 100 falls back to modulus 1, adopted if the node runs at 4 but not if it already runs
    // at 1. As seconds, 2.5 gives 250, while 0.001 is less than one sample. Both 1e8 seconds and
    // 0.00000001 Hz would need a modulus of 1e10, more than 32 bits hold.
    const Case cases[] = {
        {"not a divisor", v0(1), 0, "30", "x", true, 3, true, 0,
         "Sampling rate is not a divisor of the global sampling rate! Using: 33.\n", O, P},
        {"too large, running at 1", v0(1), 0, "200", "", true, 1, false, 0, tooLarge, O, P},
        {"too large, running at 4", v0(4), 0, "200", "", true, 1, true, 0, tooLarge, O, P},
        {"the global rate, running at it", v0(1), 0, "100", "", true, 1, false, 0, "", P, P},
        {"a divisor", v0(1), 0, "25", "", true, 4, true, 0, "", P, P},
        {"seconds", v0(1), 1, "2.5", "", true, 250, true, 0, "", P, P},
        {"period below one global sample", v0(1), 1, "0.001", "", false, 0, false, 0, invalid, R, P},
        {"period beyond 32 bits", v0(1), 1, "1e8", "", false, 0, false, 0, invalid, R, P},
        {"rate beyond 32 bits", v0(1), 0, "0.00000001", "", false, 0, false, 0, invalid, R, P},
        {"zero", v0(1), 0, "0", "", false, 0, false, 0, invalid, R, P},
        {"negative", v0(1), 0, "-3", "", false, 0, false, 0, invalid, R, P},
        {"text", v0(1), 0, "x", "", false, 0, false, 0, invalid, R, P},
        {"no working configuration", {}, 0, "25", "", false, 0, false, 0,
         "Unable to determine the global sampling rate!\n", P, P},
        {"text, no working configuration", {}, 0, "x", "", false, 0, false, 0,
         invalid + "Unable to determine the global sampling rate!\n", R, P},
        {"channel taken", v1, 0, "100", "3", true, 1, false, 4, "Channel 3 is in use: using channel 4.\n", P, O},
        {"channel taken, rate refused", v1, 0, "x", "3", false, 0, false, 0,
         "Channel 3 is in use: using channel 4.\n" + invalid, R, O},
        {"own channel", v1, 0, "100", "9", true, 1, false, 9, "", P, P},
        {"free channel", v1, 0, "100", "255", true, 1, false, 255, "", P, P},
        {"channel 256", v1, 0, "100", "256", false, 0, false, 0, "Invalid channel value!\n", P, R},
        {"channel -1", v1, 0, "100", "-1", false, 0, false, 0, "Invalid channel value!\n", P, R},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt in each case, since the expected result depends on the modulus and version the
        // node holds.
        Working(kNodePagesBuilt, c.working);
        HideBar();
        // An accepted value is expected to leave its field plain, which a mark from the case
        // before would spoil.
        Unmark({"rtc_sampling_rate", "rtc_sampling_channel"});
        Check("rtc_enable")->SetValue(true);
        Check("rtc_transmit")->SetValue(true);
        Check("rtc_logging")->SetValue(false);
        Check("rtc_external_trigger")->SetValue(true);
        Pick("rtc_sampling_rate_type")->SetSelection(c.unit);
        Enter("rtc_sampling_rate", c.rate);
        Enter("rtc_sampling_channel", c.channel);
        const auto record = NodePagesAs<tavorin::RTCConfig>(own->GetRTCConfig(kNodePagesBuilt));
        // A fatal check, so a wrong outcome ends the test before the message and the shades are
        // compared against a case that did not happen.
        ASSERT_EQ(record != nullptr, c.built);
        if (record) {
            EXPECT_EQ(record->mod, c.mod);
            // The flag tells the node to take over the modulus, so it is expected only where the
            // new value differs from the one it runs with.
            EXPECT_EQ(record->adoptMod, c.adopted);
            EXPECT_EQ(record->samplingChannel, c.channelSent);
            // Version 1 cases are those with the third record, the occupants; the case without any
            // records builds nothing and does not get here.
            EXPECT_EQ(record->rtcVersion, c.working.size() > 2 ? 1u : 0u);
            EXPECT_TRUE(record->enableSampling && record->enableTransmit && record->externalTrigger);
            EXPECT_FALSE(record->enableLogging);
        }
        // The channel is checked before the rate, which fixes the order of the two messages when
        // both fields have something to report.
        ExpectBar(c.message, c.built ? kNodePagesWarning : kNodePagesError);
        // A message is held when it comes with a record that was built, as an adjustment does; an
        // error that stopped the record is shown without being held.
        EXPECT_EQ(own->IsInfoBarMessageHeld(), c.built && !c.message.empty());
        EXPECT_EQ(Shade("rtc_sampling_rate"), c.rateShade);
        EXPECT_EQ(Shade("rtc_sampling_channel"), c.channelShade);
    }
}

// The fill is checked for both versions first. The read-back cases then take the interval, the
// number of values and the two channels to their limits; the conversion of the rate has its own
// test on the RTC page.
TEST_F(SensorConfigExpertNodePages, IMAPageChecksItsFieldsAndItsFourBitChannels)
{
    Open();
    // Filling: the sampling part at the shown node's rate, the channels for version 1 only.
    Shown({Global(100)});
    // Version 1 comes first, so the channel fields are visible before the version 0 fill has to
    // hide them.
    for (const std::int32_t version : {1, 0}) {
        SCOPED_TRACE(version);
        auto ima = NodePagesIMA(version, 5);
        ima->interval = 20;
        ima->valuesPerMessage = 8;
        ima->subscribedChannel = 2;
        // At 100 Hz a modulus of 4 shows as 100 / 4 = 25.
        ima->mod = version == 1 ? 4 : 0;
        ima->enableLogging = true;
        // The mark is set in both rounds, so each fill has to clear it by itself.
        Page("ima_interval")->SetBackgroundColour(kNodePagesRed);
        ASSERT_TRUE(own->UseIMAConfig(*Config({ima})));
        EXPECT_EQ(Text("ima_interval"), "20");
        EXPECT_EQ(Text("ima_values"), "8");
        EXPECT_EQ(Text("ima_sampling_channel"), "5");
        EXPECT_EQ(Text("ima_subscribed_channel"), "2");
        // A modulus of 0 runs as 1.
        EXPECT_EQ(Text("ima_sampling_rate"), version == 1 ? "25" : "100");
        EXPECT_TRUE(Check("ima_enable_logging")->GetValue());
        EXPECT_EQ(Shade("ima_interval"), NodePagesShade::Plain);
        for (const char* channel : {"ima_sampling_channel", "ima_subscribed_channel", "ima_sampling_channel_text",
                                    "ima_subscribed_channel_text"}) {
            // For version 0 the channel fields are hidden but still filled, as the text checks
            // above show for both versions.
            EXPECT_EQ(Page(channel)->IsShown(), version == 1) << channel;
        }
    }
    EXPECT_FALSE(own->UseIMAConfig(*Config({Global(100)})));

    // The two flags tell whether the interval and the number of values are new to the node. Both
    // sent channels are 0 where no record is built or the version has no channels.
    struct Case {
        const char* name;
        NodePagesRecords working;
        const char* interval;
        const char* values;
        const char* channel;
        const char* subscribed;
        const char* rate;
        bool built;
        bool intervalAdopted;
        bool valuesAdopted;
        unsigned channelSent;
        unsigned subscribedSent;
        std::string message;
        NodePagesShade channelShade;
    };
    // Other sensors hold 0 to 2 and the IMA record sits on 12, so a request for channel 2 moves to
    // 3.
    const NodePagesRecords v1{Global(100), NodePagesIMA(1), NodePagesOccupants({0, 1, 2})};
    const NodePagesRecords v0{Global(100), NodePagesIMA(0)};
    // The sixteen channels that four bits can address are all taken by other sensors, among them
    // the record's own 12, and its sampling is off. So there is no channel left to move to.
    const NodePagesRecords crowded{Global(100), NodePagesIMA(1, 12, false), NodePagesOccupants(NodePagesRange(0, 15))};
    const std::string interval = "Invalid IMA sampling interval!\n";
    const std::string values = "Invalid number of values per message!\n";
    const auto P = NodePagesShade::Plain;
    const auto O = NodePagesShade::Orange;
    const auto R = NodePagesShade::Red;
    // The interval runs from 1 to 65535, the number of values from 1 to 255 and a channel from 0
    // to 15. Against the running 10 and 6, "10" with "8" adopts the values alone. With version 0
    // the texts in the channel fields are not read, and without an IMA record there is nothing to
    // compare with, so both values count as new.
    const Case cases[] = {
        {"interval 0", v1, "0", "6", "12", "1", "100", false, false, false, 0, 0, interval, P},
        {"interval 65536", v1, "65536", "6", "12", "1", "100", false, false, false, 0, 0, interval, P},
        {"interval -5", v1, "-5", "6", "12", "1", "100", false, false, false, 0, 0, interval, P},
        {"interval text", v1, "x", "6", "12", "1", "100", false, false, false, 0, 0, interval, P},
        {"interval 1", v1, "1", "6", "12", "1", "100", true, true, false, 12, 1, "", P},
        {"interval 65535", v1, "65535", "6", "12", "1", "100", true, true, false, 12, 1, "", P},
        {"interval kept, values changed", v1, "10", "8", "12", "1", "100", true, false, true, 12, 1, "", P},
        {"values 0", v1, "10", "0", "12", "1", "100", false, false, false, 0, 0, values, P},
        {"values 256", v1, "10", "256", "12", "1", "100", false, false, false, 0, 0, values, P},
        {"values 255", v1, "10", "255", "12", "1", "100", true, false, true, 12, 1, "", P},
        {"channels beyond 4 bits", v1, "10", "6", "16", "20", "100", false, false, false, 0, 0,
         "Invalid channel value!\nInvalid subscribed channel value!\n", R},
        {"channel taken", v1, "10", "6", "2", "1", "100", true, false, false, 3, 1,
         "Channel 2 is in use: using channel 3.\n", O},
        {"no free channel", crowded, "10", "6", "2", "1", "100", false, false, false, 0, 0,
         "Channel 2 is in use: no free channel available!\n", R},
        {"sampling part refused alone", v1, "10", "6", "12", "1", "x", false, false, false, 0, 0,
         "Invalid sampling rate!\n", P},
        {"version 0", v0, "10", "6", "x", "y", "100", true, false, false, 0, 0, "", P},
        {"no IMA record", {Global(100)}, "10", "6", "x", "y", "100", true, true, true, 0, 0, "", P},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Supplies the running interval and number of values as well as the occupied channels, so
        // it has to be in place before the read.
        Working(kNodePagesBuilt, c.working);
        HideBar();
        Unmark({"ima_interval", "ima_values", "ima_sampling_channel", "ima_subscribed_channel"});
        Check("ima_enable_sampling")->SetValue(true);
        Check("ima_enable_transmit")->SetValue(true);
        Check("ima_enable_logging")->SetValue(false);
        Enter("ima_interval", c.interval);
        Enter("ima_values", c.values);
        Enter("ima_sampling_channel", c.channel);
        Enter("ima_subscribed_channel", c.subscribed);
        Enter("ima_sampling_rate", c.rate);
        const auto record = NodePagesAs<tavorin::IMAConfig>(own->GetIMAConfig(kNodePagesBuilt));
        ASSERT_EQ(record != nullptr, c.built);
        if (record) {
            // Interval and values are sent even when they are not flagged as new, so they match
            // the entered text in each built case.
            EXPECT_EQ(std::to_string(record->interval), c.interval);
            EXPECT_EQ(std::to_string(record->valuesPerMessage), c.values);
            EXPECT_EQ(record->adoptInterval, c.intervalAdopted);
            EXPECT_EQ(record->adoptValuesPerMessage, c.valuesAdopted);
            EXPECT_EQ(record->samplingChannel, c.channelSent);
            EXPECT_EQ(record->subscribedChannel, c.subscribedSent);
            // Three records stand for version 1 here; a node with no IMA record is treated like
            // version 0.
            EXPECT_EQ(record->imaVersion, c.working.size() > 2 ? 1 : 0);
            EXPECT_TRUE(record->enableSampling && record->enableTransmit);
            // The cases that build a record enter the global rate itself, a modulus of 1, which is
            // not a change to adopt.
            EXPECT_FALSE(record->adoptMod);
        }
        ExpectBar(c.message, c.built ? kNodePagesWarning : kNodePagesError);
        EXPECT_EQ(own->IsInfoBarMessageHeld(), c.built && !c.message.empty());
        EXPECT_EQ(Shade("ima_sampling_channel"), c.channelShade);
        // Comparing the whole message is enough, because no case combines a refused interval with
        // another message.
        const bool intervalRefused = c.message == interval;
        EXPECT_EQ(Shade("ima_interval"), intervalRefused ? NodePagesShade::Red : NodePagesShade::Plain);
    }
}

// The first half follows a record of each version through fill and read, where the version decides
// which switches count. The table then covers the interval limits and the choice of the channel.
TEST_F(SensorConfigExpertNodePages, StatusPageShowsTheVersionsSwitchesAndMovesATakenChannel)
{
    Open();
    // The switches are listed with their labels because both have to appear and vanish together.
    const NodePagesTexts single{"status_enable", "status_enable_text"};
    const NodePagesTexts perReading{"status_enable_bat",
                                    "status_enable_bat_text",
                                    "status_enable_temp",
                                    "status_enable_temp_text",
                                    "status_enable_power_input",
                                    "status_enable_power_input_text",
                                    "status_enable_power_consumption",
                                    "status_enable_power_consumption_text"};
    // The node's version-0 record: the one switch shown, the other three kept in hidden boxes.
    auto v0 = NodePagesStatus(tavorin::STATUS_CONFIG_V0);
    // Two switches are turned off and the other two left on, so the read-back shows whether the
    // values in the hidden boxes were kept one by one.
    v0->enableTemperature = false;
    v0->enablePowerConsumption = false;
    v0->interval = 20;
    // The same record is needed twice: the fill takes its version from the configuration it is
    // handed, the read from the node's working configuration.
    Working(kNodePagesBuilt, {Global(100), v0});
    Page("status_interval")->SetBackgroundColour(kNodePagesRed);
    ASSERT_TRUE(own->UseStatusConfig(*Config({v0})));
    for (const std::string& name : single) {
        EXPECT_TRUE(Page(name)->IsShown()) << name;
    }
    for (const std::string& name : perReading) {
        EXPECT_FALSE(Page(name)->IsShown()) << name;
    }
    EXPECT_EQ(Text("status_interval"), "20");
    EXPECT_EQ(Text("status_channel"), "3");
    EXPECT_EQ(Shade("status_interval"), NodePagesShade::Plain);
    // In version 0 the one visible switch stands for the battery flag. Turning it off clears that
    // flag alone; the other three come from the hidden boxes as the fill left them.
    Check("status_enable")->SetValue(false);
    auto record = NodePagesAs<tavorin::StatusConfig>(own->GetStatusConfig(kNodePagesBuilt));
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->enableBattery);
    EXPECT_FALSE(record->enableTemperature);
    EXPECT_TRUE(record->enablePowerInput);
    EXPECT_FALSE(record->enablePowerConsumption);
    EXPECT_EQ(record->statusVersion, tavorin::STATUS_CONFIG_V0);
    EXPECT_EQ(record->interval, 20);

    // Version 1: the battery box decides.
    const auto v1 = NodePagesStatus(tavorin::STATUS_CONFIG_V1);
    // The working configuration moves to version 1 along with the page, or the read would still
    // follow the rules of version 0.
    Working(kNodePagesBuilt, {Global(100), v1});
    ASSERT_TRUE(own->UseStatusConfig(*Config({v1})));
    for (const std::string& name : single) {
        EXPECT_FALSE(Page(name)->IsShown()) << name;
    }
    for (const std::string& name : perReading) {
        EXPECT_TRUE(Page(name)->IsShown()) << name;
    }
    // The single switch is hidden now, and turning it off must have no effect on the record.
    Check("status_enable")->SetValue(false);
    record = NodePagesAs<tavorin::StatusConfig>(own->GetStatusConfig(kNodePagesBuilt));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->enableBattery);
    EXPECT_EQ(record->statusVersion, tavorin::STATUS_CONFIG_V1);
    // A configuration without a status record cannot fill the page, and the call reports that.
    EXPECT_FALSE(own->UseStatusConfig(*Config({Global(100)})));

    struct Case {
        const char* name;
        NodePagesRecords working;
        const char* interval;
        const char* channel;
        bool built;
        unsigned channelSent;
        std::string message;
        NodePagesShade channelShade;
    };
    // Channel 3 belongs to the status record itself here, so entering it is no conflict.
    const NodePagesRecords own3{Global(100), NodePagesStatus(tavorin::STATUS_CONFIG_V1, 3)};
    // The status record sits on 10 and other sensors hold 0 to 3, so a request for 3 moves to 4.
    const NodePagesRecords taken{Global(100), NodePagesStatus(tavorin::STATUS_CONFIG_V1, 10),
                                 NodePagesOccupants({0, 1, 2, 3})};
    // Other sensors hold 0 to 255, the status record's own channel 10 included, so a search for a
    // free one has to fail.
    const NodePagesRecords full{Global(100), NodePagesStatus(tavorin::STATUS_CONFIG_V1, 10),
                                NodePagesOccupants(NodePagesRange(0, 255))};
    const std::string interval = "Invalid status interval (1s <= interval <= 60s)!\n";
    const auto P = NodePagesShade::Plain;
    const auto O = NodePagesShade::Orange;
    const auto R = NodePagesShade::Red;
    // The interval is valid from 1 to 60 and the channel from 0 to 255. When both are refused, the
    // interval's message comes first. A node without a status record gives a message but no mark,
    // and a node without a working configuration gives neither, just no record.
    const Case cases[] = {
        {"interval 0", own3, "0", "3", false, 0, interval, P},
        {"interval 61", own3, "61", "3", false, 0, interval, P},
        {"interval -1", own3, "-1", "3", false, 0, interval, P},
        {"interval text", own3, "x", "3", false, 0, interval, P},
        {"interval 1", own3, "1", "3", true, 3, "", P},
        {"interval 60, own channel", own3, "60", "3", true, 3, "", P},
        {"channel 255", own3, "30", "255", true, 255, "", P},
        {"channel 256", own3, "30", "256", false, 0, "Invalid channel value!\n", R},
        {"both refused", own3, "x", "-1", false, 0, interval + "Invalid channel value!\n", R},
        {"channel taken", taken, "30", "3", true, 4, "Channel 3 is in use: using channel 4.\n", O},
        {"no free channel", full, "30", "3", false, 0, "Channel 3 is in use: no free channel available!\n", R},
        {"no status record", {Global(100)}, "30", "3", false, 0, "Unable do determine status configuration version.\n",
         P},
        {"no working configuration", {}, "30", "3", false, 0, "", P},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Working(kNodePagesBuilt, c.working);
        // Comparing the lists compares the record pointers, so this holds for the case that was
        // given `full`. The check guards its premise: with fewer than 256 entries in the channel
        // map a free channel would exist.
        if (c.working == full) {
            // Every channel is another record's.
            ASSERT_EQ(own->GetWorkingConfigs().at("COM1").at(kNodePagesBuilt).GetChannelMap().size(), 256u);
        }
        HideBar();
        // Just these two fields can be marked by a read, so they are the ones to reset.
        Unmark({"status_interval", "status_channel"});
        Enter("status_interval", c.interval);
        Enter("status_channel", c.channel);
        // Assigns the pointer used in the first half of the test, so a refused case replaces the
        // earlier record with null.
        record = NodePagesAs<tavorin::StatusConfig>(own->GetStatusConfig(kNodePagesBuilt));
        ASSERT_EQ(record != nullptr, c.built);
        if (record) {
            EXPECT_EQ(std::to_string(record->interval), c.interval);
            EXPECT_EQ(record->samplingChannel, c.channelSent);
        }
        ExpectBar(c.message, c.built ? kNodePagesWarning : kNodePagesError);
        // As on the other pages, a message is held when a record was built in spite of it, here
        // after a move to a free channel.
        EXPECT_EQ(own->IsInfoBarMessageHeld(), c.built && !c.message.empty());
        EXPECT_EQ(Shade("status_channel"), c.channelShade);
        // Tests whether the message begins with the interval's text, because the case with both
        // fields refused has the channel's message after it.
        EXPECT_EQ(Shade("status_interval"), c.message.rfind(interval, 0) == 0 ? R : P);
    }
}

}  // namespace
}  // namespace studio::test
