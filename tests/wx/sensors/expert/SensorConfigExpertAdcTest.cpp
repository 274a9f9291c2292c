// The expert dialog's legacy two-channel ADC page: the read-back's checks of
// scales and offsets, filling from a record, the ordering of the channel pair
// on the scripted library; a missing control on this page and the
// correlation page; and both pages' records reaching simulated node 5.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>

#include "data/Encoding.h"
#include "data/config/ADCConfig.h"
#include "data/config/CorrelationConfig.h"
#include "wx/sensors/expert/SensorConfigExpertLiveFixture.h"

namespace studio::test {
namespace {

// The page marks a refused field with this background, so the tests read the colour back to see
// which fields were refused.
const wxColour kAdcTestRed(255, 0, 0);

std::string AdcTestHex(const std::vector<unsigned char>& bytes)
{
    return wxString(tavorin::utils::toHex(bytes, 0, bytes.size())).ToStdString();
}
// The expected text is parsed and formatted again by the same helper as the received bytes, so
// spacing in the literals does not affect the comparison.
std::string AdcTestHex(const char* text) { return AdcTestHex(tavorin::utils::fromHex(wxString(text).ToStdWstring())); }

std::shared_ptr<tavorin::ADCConfig> AdcRecord(tavorin::ADCChannel first, tavorin::ADCChannel second)
{
    // Just the channel pair is set; every other field keeps the record's default.
    auto record = std::make_shared<tavorin::ADCConfig>();
    record->Set(first, second);
    return record;
}

// The page's controls by their names without "sensor_settings_adc_", worked as a user does.
class AdcPageHands {
public:
    // The dialog is given as a function and asked for again at each lookup, so this object may be
    // built before the dialog exists.
    explicit AdcPageHands(std::function<wxWindow*()> dialog) : m_dialog(std::move(dialog)) {}

    template <typename Control>
    Control* Get(const char* suffix) const
    {
        // The result is null when the control is absent or of another class. Pick, Tick and Enter
        // use it unchecked, so they need a dialog that has the named control.
        return dynamic_cast<Control*>(
            m_dialog()->FindWindow(wxXmlResource::GetXRCID(wxString("sensor_settings_adc_") + suffix)));
    }
    wxChoice* List(const char* suffix) const { return Get<wxChoice>(suffix); }
    wxComboBox* Field(const char* suffix) const { return Get<wxComboBox>(suffix); }
    wxCheckBox* Box(const char* suffix) const { return Get<wxCheckBox>(suffix); }
    void Pick(const char* suffix, int index) const
    {
        wxChoice* list = List(suffix);
        // SetSelection changes the list without raising an event, so the choice event is built by
        // hand to make the page's handler run. The handler has finished when ProcessEvent returns.
        list->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, list->GetId());
        event.SetEventObject(list);
        event.SetInt(index);
        list->GetEventHandler()->ProcessEvent(event);
    }
    void Tick(const char* suffix, bool on) const
    {
        wxCheckBox* box = Box(suffix);
        // SetValue on a check box raises no event either; without the one made below, the page
        // would not react to the tick.
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
    }
    // No event is built for text, since the read-back takes what the field holds when it is
    // called.
    void Enter(const char* suffix, const wxString& text) const { Field(suffix)->SetValue(text); }

private:
    std::function<wxWindow*()> m_dialog;
};

class SensorConfigExpertAdc : public SensorConfigExpert {
protected:
    // Node 5 shown on its ADC page, filled from `record` and a global rate of 100 Hz.
    void ShowAdc(const std::shared_ptr<tavorin::ADCConfig>& record)
    {
        // A failed assertion leaves just this helper and not the test, so callers check
        // HasFatalFailure afterwards.
        ASSERT_NE(MakeDialog(), nullptr);
        dialog->Show();
        Know(5);
        // The record is delivered before the node is focused and its page chosen, so that the page
        // has a working configuration to fill from.
        dialog->OnConfigUpdate("COM1", 5, Config({Global(100), record}));
        Idle();
        FocusNode(5);
        Select("ADC");
        ASSERT_EQ(ShownPage(), "ADCPanel");
    }
    // Puts the fields back to the node's working values and clears the marks. The read-back cases
    // depend on it: a bad second scale left over from one case would make the next case fail for
    // the wrong reason.
    void Refill()
    {
        dialog->OnNodeListUpdate(kMarkerPageRefill);
        Idle();
    }
    // Each expected message ends in a newline but the info bar text does not, so one is added for
    // the comparison.
    std::string Shown() const { return dialog->GetInfoBarMessage().ToStdString() + "\n"; }

    // The lambda reads `dialog` when it is called. Capturing the pointer's value here would keep
    // the one from before MakeDialog.
    AdcPageHands hands{[this] { return static_cast<wxWindow*>(dialog); }};
};

TEST_F(SensorConfigExpertAdc, ReadBackRefusesScalesAndOffsetsOutOfTheirRecordRange)
{
    struct Case {
        bool scaling;
        bool offsets;
        const char* field;
        const char* text;
        bool made;
        std::string message;
    };
    const std::string badScale = "Invalid ADC scale value!\n";
    const std::string badOffset = "Invalid ADC offset value!\n";
    // Scales must lie strictly between -16 and 16, so 15.9999 passes and 16 does not. Offsets must
    // be whole numbers from -32768 to 32767. With its box unticked a field is not checked at all,
    // so "one" as a scale still gives a record.
    const Case cases[] = {
        {true, false, "first_scale", "16", false, badScale},
        {true, false, "second_scale", "-16", false, badScale},
        {true, false, "first_scale", "15.9999", true, ""},
        {true, false, "second_scale", "-15.9999", true, ""},
        {true, false, "first_scale", "", false, badScale},
        {true, false, "second_scale", "one", false, badScale},
        {false, false, "first_scale", "one", true, ""},
        {false, true, "first_offset", "32767", true, ""},
        {false, true, "second_offset", "-32768", true, ""},
        {false, true, "first_offset", "32768", false, badOffset},
        {false, true, "second_offset", "1.5", false, badOffset},
        {false, true, "first_offset", "", false, badOffset},
        {false, false, "first_offset", "1.5", true, ""},
    };
    ShowAdc(AdcRecord(tavorin::ADC_CHANNEL_A0, tavorin::ADC_CHANNEL_A3));
    ASSERT_FALSE(HasFatalFailure());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " \"" << c.text << "\"");
        Refill();
        hands.Tick("adjust_scaling", c.scaling);
        hands.Tick("adjust_offset", c.offsets);
        hands.Enter(c.field, c.text);
        // A refused read-back gives null, and the cast keeps it null. A record of another class
        // would also end up null here and fail the next check.
        const auto built = std::dynamic_pointer_cast<tavorin::ADCConfig>(dialog->GetADCConfig(5));
        ASSERT_EQ(built != nullptr, c.made);
        // Compares two truth values: the field has to be red exactly when no record was made.
        EXPECT_EQ(Colour((std::string("sensor_settings_adc_") + c.field).c_str()) == kAdcTestRed, !c.made);
        if (!c.made) {
            EXPECT_EQ(Shown(), c.message);
            EXPECT_EQ(dialog->GetInfoBarFlags() & wxICON_ERROR, wxICON_ERROR);
            continue;
        }
        double typed = 0;
        // ToCDouble reads a decimal point whatever the locale. For text that is no number the
        // result does not matter, as those cases are either refused or expect 0 below.
        wxString(c.text).ToCDouble(&typed);
        const std::string field = c.field;
        const double stored = field == "first_scale"    ? built->scale1
                              : field == "second_scale" ? built->scale2
                              : field == "first_offset" ? built->offset1
                                                        : built->offset2;
        // The box that counts depends on the kind of field: a typed value reaches the record when
        // its own box is ticked, otherwise 0 is stored in its place.
        const bool adopted = field.find("scale") != std::string::npos ? c.scaling : c.offsets;
        // The tolerance allows for the rounding of a stored scale such as 15.9999.
        EXPECT_NEAR(stored, adopted ? typed : 0.0, 1e-4);
        EXPECT_EQ(built->adoptScale, c.scaling);
        EXPECT_EQ(built->adoptOffset, c.offsets);
    }

    // Every bad field is marked and listed, scales first; none cleared carries values.
    Refill();
    hands.Tick("adjust_scaling", true);
    hands.Tick("adjust_offset", true);
    hands.Enter("first_scale", "16");
    hands.Enter("second_scale", "x");
    hands.Enter("second_offset", "40000");
    EXPECT_EQ(dialog->GetADCConfig(5), nullptr);
    // The same scale message appears twice, once per bad field; messages are not merged.
    EXPECT_EQ(Shown(), badScale + badScale + badOffset);
    for (const char* field : {"first_scale", "second_scale", "second_offset"}) {
        EXPECT_EQ(Colour((std::string("sensor_settings_adc_") + field).c_str()), kAdcTestRed) << field;
    }
    // Clearing the boxes takes the entries out of the check, so the read-back refused just before
    // now succeeds.
    hands.Tick("adjust_scaling", false);
    hands.Tick("adjust_offset", false);
    const auto cleared = std::dynamic_pointer_cast<tavorin::ADCConfig>(dialog->GetADCConfig(5));
    ASSERT_NE(cleared, nullptr);
    // The offsets are converted so that all four values can be compared as one list.
    const std::vector<double> carried{cleared->scale1, cleared->scale2, static_cast<double>(cleared->offset1),
                                      static_cast<double>(cleared->offset2)};
    EXPECT_EQ(carried, std::vector<double>({0, 0, 0, 0}));
    EXPECT_FALSE(cleared->adoptScale);
    EXPECT_FALSE(cleared->adoptOffset);
    EXPECT_NE(Colour("sensor_settings_adc_first_scale"), kAdcTestRed);
}

TEST_F(SensorConfigExpertAdc, FillingFollowsTheRecordAndTheListsKeepTheSecondChannelAbove)
{
    ShowAdc(AdcRecord(tavorin::ADC_CHANNEL_A0, tavorin::ADC_CHANNEL_A3));
    ASSERT_FALSE(HasFatalFailure());

    struct FillCase {
        const char* name;
        std::uint8_t channelMap;
        bool adoptScale;
        bool adoptOffset;
        int firstIndex;
        int secondIndex;
    };
    // A map of 0 or of one input shows "none" for what is missing.
    const FillCase fills[] = {
        {"A0 and A3, scales adopted", 0x0A, true, false, 1, 2},
        {"A7 alone, offsets adopted", 0x80, false, true, 7, 7},
        {"no inputs", 0x00, true, true, 8, 7},
        {"A2/VBAT and A0", 0x03, false, false, 0, 0},
    };
    // A map has one bit per input, and the second list starts one input later than the first. 0x0A
    // has bits 1 and 3 set, which shows as index 1 in the first list and 3 - 1 = 2 in the second.
    // "None" is the last entry of each list, 8 in the first and 7 in the second.
    for (const FillCase& c : fills) {
        SCOPED_TRACE(c.name);
        auto record = std::make_shared<tavorin::ADCConfig>();
        record->channelMap = c.channelMap;
        record->adoptScale = c.adoptScale;
        record->adoptOffset = c.adoptOffset;
        record->scale1 = 1.5f;
        record->scale2 = -2.0f;
        record->offset1 = 100;
        record->offset2 = -50;
        record->asGPIO2 = true;
        // The field is painted red beforehand so that the check after filling proves that filling
        // takes an old mark away.
        hands.Field("first_scale")->SetBackgroundColour(kAdcTestRed);
        // The record is passed in directly and the working copy is not involved, so each case
        // fills the page from its own values.
        EXPECT_TRUE(dialog->UseADCConfig(*Config({Global(100), record})));
        EXPECT_EQ(hands.List("first_channel")->GetSelection(), c.firstIndex);
        EXPECT_EQ(hands.List("second_channel")->GetSelection(), c.secondIndex);
        // Scales are shown with four decimals and offsets as whole numbers, even when they are not
        // adopted; the adopt flags decide just whether the fields can be edited.
        EXPECT_EQ(hands.Field("first_scale")->GetValue(), "1.5000");
        EXPECT_EQ(hands.Field("second_scale")->GetValue(), "-2.0000");
        EXPECT_EQ(hands.Field("first_offset")->GetValue(), "100");
        EXPECT_EQ(hands.Field("second_offset")->GetValue(), "-50");
        // The record sets the flag of the second input alone, so mixed-up boxes would show here.
        EXPECT_FALSE(hands.Box("first_gpio")->GetValue());
        EXPECT_TRUE(hands.Box("second_gpio")->GetValue());
        EXPECT_EQ(hands.Field("first_scale")->IsEnabled(), c.adoptScale);
        EXPECT_EQ(hands.Field("second_scale")->IsEnabled(), c.adoptScale);
        EXPECT_EQ(hands.Field("first_offset")->IsEnabled(), c.adoptOffset);
        EXPECT_EQ(hands.Field("second_offset")->IsEnabled(), c.adoptOffset);
        EXPECT_NE(Colour("sensor_settings_adc_first_scale"), kAdcTestRed);
        // The record goes back with the inputs it came with.
        const auto built = std::dynamic_pointer_cast<tavorin::ADCConfig>(dialog->GetADCConfig(5));
        ASSERT_NE(built, nullptr);
        // An entry of "none" adds no bit, so 0x80 returns as 0x80 and an empty map stays 0.
        EXPECT_EQ(built->channelMap, c.channelMap);
    }

    struct PickCase {
        int first;
        int second;
        const char* list;
        int picked;
        int secondAfter;
    };
    // The second index must not be below the first, as equal indexes already mean the next higher
    // input. With 1/2, picking 3 in the first list raises the second to 3. With 3/5, picking 1 in
    // the second list is corrected to 3. A first choice of "none" (8) takes the second to its own
    // "none" (7).
    const PickCase picks[] = {
        {1, 2, "first_channel", 3, 3},
        {1, 5, "first_channel", 2, 5},
        {0, 0, "first_channel", 8, 7},
        {3, 5, "second_channel", 1, 3},
        {3, 5, "second_channel", 6, 6},
    };
    for (const PickCase& c : picks) {
        SCOPED_TRACE(testing::Message() << c.first << "/" << c.second << ": " << c.list << " " << c.picked);
        // Setting the lists directly raises no events, so the starting pair is not reordered
        // before the pick under test.
        hands.List("first_channel")->SetSelection(c.first);
        hands.List("second_channel")->SetSelection(c.second);
        hands.Pick(c.list, c.picked);
        Idle();
        const bool firstPicked = c.list == std::string("first_channel");
        // The first list keeps its value in every case; the ordering moves the second one.
        EXPECT_EQ(hands.List("first_channel")->GetSelection(), firstPicked ? c.picked : c.first);
        EXPECT_EQ(hands.List("second_channel")->GetSelection(), c.secondAfter);
    }
}

TEST_F(SensorConfigExpertAdc, AMissingControlIsLoggedAndNothingIsBuilt)
{
    // The layout has to be changed before MakeDialog, since the controls are created from it.
    UseLayoutVariant([](std::string& text) {
        // Each operation called below needs at least one of these: a scale, an offset and a
        // channel list for the ADC handlers, and the minimum history for the correlation page.
        for (const std::string name : {"sensor_settings_adc_first_scale", "sensor_settings_adc_second_offset",
                                       "sensor_settings_adc_second_channel", "sensor_settings_corr_min_history"}) {
            // The quotes belong to the search so that a longer name containing this one is not
            // matched. They add the 2 to the replaced length.
            const std::size_t at = text.find("\"" + name + "\"");
            ASSERT_NE(at, std::string::npos) << name;
            text.replace(at, name.size() + 2, "\"" + name + "_gone\"");
        }
    });
    ASSERT_NE(MakeDialog(), nullptr);
    Know(5);
    dialog->OnConfigUpdate("COM1", 5,
                           Config({Global(100), AdcRecord(tavorin::ADC_CHANNEL_A0, tavorin::ADC_CHANNEL_A3),
                                   std::make_shared<tavorin::CorrelationConfig>()}));
    Idle();
    FocusNode(5);
    // Both pages are opened before the log mark is taken, so that lines logged while they are
    // created and filled do not count.
    Select("Correlation");
    Select("ADC");
    logMark = frame->GetLogLines().size();
    const tavorin::TavorinConfig& working = dialog->GetWorkingConfigs().at("COM1").at(5);
    EXPECT_FALSE(dialog->UseADCConfig(working));
    EXPECT_EQ(dialog->GetADCConfig(5), nullptr);
    wxCommandEvent event;
    dialog->OnCheckADCScale(event);
    dialog->OnCheckADCOffset(event);
    dialog->OnChoiceADCChannel(event);
    EXPECT_FALSE(dialog->UseCorrelationConfig(working));
    EXPECT_EQ(dialog->GetCorrelationConfig(5), nullptr);
    // One line per call is expected, in call order, although three controls are missing on the ADC
    // page: an operation reports once and stops.
    std::vector<std::pair<LogLevels, std::string>> expected;
    for (const char* operation : {"UseADCConfig", "GetADCConfig", "OnCheckADCScale", "OnCheckADCOffset",
                                  "OnChoiceADCChannel", "UseCorrelationConfig", "GetCorrelationConfig"}) {
        expected.emplace_back(LOGLEVEL_DEBUG, std::string("SensorConfig: ") + operation + " resource unavailable");
    }
    // Comparing the whole list also fails on any extra line logged since the mark.
    EXPECT_EQ(LogLines(), expected);
}

class SensorConfigExpertAdcLive : public SensorConfigExpertLive {
protected:
    // Sends `record` to node 5 as the apply path does; the write of its kind the node received.
    std::string SendAndReceive(const std::shared_ptr<tavorin::AbstractConfig>& record)
    {
        const std::string received = AdcTestHex(SendAndAwait(record));
        // The bytes are already taken; the loop then runs until idle so that the next step starts
        // from a settled dialog.
        Idle();
        return received;
    }
    wxSpinCtrl* Spin(const char* suffix) const
    {
        // The joined name is a temporary that lives until the end of the full expression, long
        // enough for the lookup.
        return dynamic_cast<wxSpinCtrl*>(Control((std::string("sensor_settings_corr_") + suffix).c_str()));
    }

    AdcPageHands hands{[this] { return static_cast<wxWindow*>(dialog); }};
};

TEST_F(SensorConfigExpertAdcLive, BothPagesReachTheNodeAndItsAnswerRefillsThem)
{
    auto correlation = std::make_shared<tavorin::CorrelationConfig>();
    // The upper limit of the minimum history follows the history of the record shown, as the last
    // check confirms with 8. Starting the node at 6 leaves room for the 4 entered below.
    correlation->history = 6;
    liveNodes.front().config.AddConfig(correlation);
    // The node starts with another channel pair than the one picked later, so the expected write
    // cannot come from the old record. Both records must be in place before StartLive.
    liveNodes.front().config.AddConfig(AdcRecord(tavorin::ADC_CHANNEL_A2_VBAT, tavorin::ADC_CHANNEL_A1));
    StartLive();
    ASSERT_FALSE(HasFatalFailure());
    FocusNode(kLiveNode);

    Select("Correlation");
    ASSERT_EQ(ShownPage(), "CorrelationPanel");
    Spin("window_size")->SetValue(6);
    Spin("window_overlap")->SetValue(3);
    Spin("history")->SetValue(6);
    Spin("min_history")->SetValue(4);
    // The page is read back and sent in one step, so the bytes prove the way from the controls to
    // the node.
    EXPECT_EQ(SendAndReceive(dialog->GetCorrelationConfig(kLiveNode)), AdcTestHex("09 81 40 06 03 06 04 00 00"));

    Select("ADC");
    ASSERT_EQ(ShownPage(), "ADCPanel");
    hands.Tick("enable_sampling", true);
    hands.Tick("enable_transmit", true);
    hands.Tick("enable_logging", false);
    hands.Enter("sampling_rate", "200");
    // The first channel is picked before the second because a pick in the first list may move the
    // second. Indexes 1 and 2 are the pair A0 and A3, map 0x0A in the filling test.
    hands.Pick("first_channel", 1);
    hands.Pick("second_channel", 2);
    hands.Tick("first_gpio", false);
    hands.Tick("second_gpio", true);
    // The box is ticked before its values are entered, in a user's order, because the fields are
    // disabled while it is clear.
    hands.Tick("adjust_scaling", true);
    hands.Enter("first_scale", "1.5");
    hands.Enter("second_scale", "-2.0");
    hands.Tick("adjust_offset", true);
    hands.Enter("first_offset", "100");
    hands.Enter("second_offset", "-50");
    // The record is built on its own so that a refusal is reported with the info bar's text and
    // not as a failed send.
    const auto adc = dialog->GetADCConfig(kLiveNode);
    ASSERT_NE(adc, nullptr) << dialog->GetInfoBarMessage();
    // The offsets can be followed in the expected bytes: 100 is 0x0064 and -50 is 0xFFCE in 16-bit
    // two's complement, high byte first.
    EXPECT_EQ(SendAndReceive(adc), AdcTestHex("14 81 01 40 B3 0A 00 01 00 64 FF CE 00 00 0C 00 F0 00 00 00"));

    // A change made on the node comes back with a request.
    auto changed = std::make_shared<tavorin::CorrelationConfig>();
    changed->windowSize = 6;
    changed->windowOverlap = 3;
    changed->history = 8;
    changed->minimumHistory = 4;
    tavorin::TavorinConfig held;
    held.AddConfig(changed);
    // This changes the simulated node alone. The dialog still shows a history of 6 until it asks.
    device->MergeConfig(kLiveNode, held);
    Select("Correlation");
    tavorin::TavorinConfig request;
    // Marked as a request, the configuration asks the node for its record of the named type and
    // does not write one.
    request.SetIsRequest(true);
    request.AddConfig(tavorin::CONFIG_CORRELATION, -1, tavorin::AXIS_CONFIGURATION);
    ASSERT_TRUE(dialog->SendConfig(kLiveLinkName, request, kLiveNode, false, false));
    // The answer arrives through the event loop some time after SendConfig returns, so the test
    // pumps until the value changes from 6 to 8.
    EXPECT_TRUE(PumpUntil([this] { return Spin("history")->GetValue() == 8; })) << Spin("history")->GetValue();
    // Filling from the answer must also move the limit of the minimum history, not just the
    // history itself.
    EXPECT_EQ(Spin("min_history")->GetMax(), 8);
}

}  // namespace
}  // namespace studio::test
