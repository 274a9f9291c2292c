// The expert dialog's radio page: channel, network size, slot frequency and
// listening for both record versions, gain and a three-level transmit power
// for version 0, radio and wake-on-radio switches, dBm, rate and the
// wake-on-radio channel for version 1. The chip is shown, never sent back:
// a record takes version and chip from the node's working configuration.
#include <algorithm>
#include <iterator>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "data/config/RadioConfig.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace {

// Background of a field whose text RadioField turns down; painting wxNullColour takes the mark
// away again.
const wxColour kRadioRefused(255, 0, 0);
// Both fields of a record hold all bits set when the node did not tell.
constexpr std::uint32_t kRadioUnknown = 0xFFFFFFFFu;
// Both channel bounds are inclusive, like every pair of bounds handed to RadioField.
constexpr long kRadioLowestChannel = 11;
constexpr long kRadioHighestChannel = 26;
// A record counts one slot more than the page counts nodes, so 63 nodes are stored as 64 slots.
constexpr long kRadioMostNodes = 63;
// Bounds the slot frequency and the rate, both of which are cast to 16 bits when the record is
// filled.
constexpr long kRadioHighestWord = 65535;
// With the constant below it, exactly the range of the signed 8-bit field that takes the dBm
// value.
constexpr long kRadioLowestDbm = -128;
constexpr long kRadioHighestDbm = 127;
constexpr long kRadioHighestWORChannel = 255;
// Version-0 transmit power: the highest record value of each of the three levels.
constexpr unsigned kRadioLevelTops[] = {6, 11, 255};

// Null when no such control exists in the dialog or when it is of another class, so a result has
// to be checked before use. Names are given without the common prefix: "gain" looks up
// "sensor_settings_radio_gain".
template <class Control>
Control* RadioControl(wxWindow& dialog, const char* name)
{
    const int id = wxXmlResource::GetXRCID(wxString("sensor_settings_radio_") + name);
    return dynamic_cast<Control*>(dialog.FindWindow(id));
}

// The controls both directions need, looked up once on construction. The pointers belong to the
// dialog and may be null until Complete() has said otherwise. The chip choice is missing on
// purpose, since reading the page back does not need it.
struct RadioEditables {
    wxCheckBox* enable;
    wxCheckBox* enableWOR;
    wxChoice* channel;
    wxChoice* gain;
    wxChoice* transmitPower;
    wxComboBox* dbm;
    wxCheckBox* listenAll;
    wxComboBox* nodes;
    wxComboBox* slotFrequency;
    wxComboBox* rate;
    wxTextCtrl* worChannel;

    explicit RadioEditables(wxWindow& dialog)
        : enable(RadioControl<wxCheckBox>(dialog, "enable")),
          enableWOR(RadioControl<wxCheckBox>(dialog, "enable_wor")),
          channel(RadioControl<wxChoice>(dialog, "channel")),
          gain(RadioControl<wxChoice>(dialog, "gain")),
          transmitPower(RadioControl<wxChoice>(dialog, "transmit_power")),
          dbm(RadioControl<wxComboBox>(dialog, "transmit_power_dbm")),
          listenAll(RadioControl<wxCheckBox>(dialog, "listen_all_slots")),
          nodes(RadioControl<wxComboBox>(dialog, "nodes")),
          slotFrequency(RadioControl<wxComboBox>(dialog, "slot_freq")),
          rate(RadioControl<wxComboBox>(dialog, "transmit_rate")),
          worChannel(RadioControl<wxTextCtrl>(dialog, "wor_channel"))
    {
    }
    bool Complete() const
    {
        // Converting to the common base class keeps a null pointer null, so one search covers
        // controls of four different classes.
        const wxWindow* controls[] = {enable, enableWOR, channel,       gain, transmitPower, dbm,
                                      listenAll, nodes, slotFrequency, rate, worChannel};
        return std::find(std::begin(controls), std::end(controls), nullptr) == std::end(controls);
    }
};

// What only one record version shows, with the labels that go with it.
const char* const kRadioVersion1Only[] = {"chip",
                                          "chip_text",
                                          "enable",
                                          "enable_text",
                                          "enable_wor",
                                          "enable_wor_text",
                                          "transmit_power_dbm",
                                          "transmit_power_dbm_text",
                                          "transmit_rate",
                                          "transmit_rate_text",
                                          "wor_channel",
                                          "wor_channel_text"};
// A record whose version is neither 0 nor 1 hides this set as well as the one above.
const char* const kRadioVersion0Only[] = {"gain", "gain_text", "transmit_power", "transmit_power_text"};

// Walks up to the first level whose top is not below the power: 6 gives level 0, 7 gives 1, 12
// gives 2. The power must not exceed 255, because the last top is what ends the loop.
int RadioLevelOf(unsigned power)
{
    int level = 0;
    while (power > kRadioLevelTops[level]) {
        ++level;
    }
    return level;
}

// Gives the top value of a level, so going through the page rounds a power up: 8 is shown as level
// 1 and returns as 11. Any index other than 0 or 2, wxNOT_FOUND included, counts as the middle
// level.
std::uint8_t RadioPowerOf(int level)
{
    if (level == 0 || level == 2) {
        return static_cast<std::uint8_t>(kRadioLevelTops[level]);
    }
    return static_cast<std::uint8_t>(kRadioLevelTops[1]);
}

// Parses the whole text as a base-10 number within the bounds; paints the
// field red and adds the message when it is not.
bool RadioField(wxWindow& field, const wxString& text, long lowest, long highest, const char* refusal,
                wxString& messages, long& value)
{
    // ToLong fails on empty text and on trailing characters, so "63x" is refused. After a refusal,
    // value may hold a number outside the bounds and must not be used.
    if (text.ToLong(&value, 10) && value >= lowest && value <= highest) {
        field.SetBackgroundColour(wxNullColour);
        return true;
    }
    field.SetBackgroundColour(kRadioRefused);
    // Appended, not assigned, so that one pass over the page collects the refusals of all its
    // fields.
    messages += refusal;
    return false;
}

}  // namespace

// Shows a node's radio record on the page. It returns false before touching any control when one
// is missing or the configuration has no radio record.
bool SensorConfigExpertDialog::UseRadioConfig(const tavorin::TavorinConfig& config)
{
    const RadioEditables controls(*this);
    bool complete = controls.Complete() && RadioControl<wxChoice>(*this, "chip") != nullptr;
    // The labels are checked too, because the version loops further down show or hide them
    // together with their fields.
    for (const char* name : {"chip_text", "enable_text", "enable_wor_text", "gain_text", "transmit_power_text",
                             "transmit_power_dbm_text", "transmit_rate_text", "wor_channel_text"}) {
        complete = complete && RadioControl<wxStaticText>(*this, name) != nullptr;
    }
    if (!complete) {
        ReportUnavailable("UseRadioConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_RADIO)) {
        return false;
    }
    const tavorin::RadioConfig& radio = config.GetRadioConfig();
    // Drops the list items before the text is set. ChangeValue, unlike SetValue, sends no text
    // event, so filling the page does not look like typing.
    controls.slotFrequency->Clear();
    controls.slotFrequency->ChangeValue(wxString::Format("%u", static_cast<unsigned>(radio.slotFrequency)));
    controls.transmitPower->SetSelection(RadioLevelOf(radio.transmitPower));
    controls.dbm->ChangeValue(wxString::Format("%d", static_cast<int>(radio.transmitPowerDbm)));
    controls.enable->SetValue(radio.enableRadio);
    controls.enableWOR->SetValue(radio.enableWOR);
    controls.listenAll->SetValue(radio.listenAllSlots);
    // 9 slots are shown as 8 nodes, and GetRadioConfig adds the one back. A record with 0 slots
    // shows -1, which the read-back refuses.
    controls.nodes->ChangeValue(wxString::Format("%d", static_cast<int>(radio.nSlots) - 1));
    // A channel without an item leaves the choice as it was.
    const wxString channelText = wxString::Format("%u", static_cast<unsigned>(radio.channel));
    // The number is looked up as item text instead of being turned into an index, so the order of
    // the items does not matter.
    const int channel = controls.channel->FindString(channelText, true);
    if (channel != wxNOT_FOUND) {
        controls.channel->SetSelection(channel);
    }
    // Selected by position here, while GetRadioConfig compares the item's text with "High"; item 1
    // must carry that text for the gain to survive the round trip.
    controls.gain->SetSelection(radio.highGain ? 1 : 0);
    auto* chip = RadioControl<wxChoice>(*this, "chip");
    // A chip number beyond the list, such as kRadioUnknown, leaves the choice without a selection.
    chip->SetSelection(radio.radioChip < chip->GetCount() ? static_cast<int>(radio.radioChip) : wxNOT_FOUND);
    controls.rate->ChangeValue(wxString::Format("%u", static_cast<unsigned>(radio.transmissionRate)));
    controls.worChannel->ChangeValue(wxString::Format("%u", static_cast<unsigned>(radio.worEventChannel)));
    for (const char* name : kRadioVersion1Only) {
        HideControl(wxString("sensor_settings_radio_") + name, radio.radioConfigVersion != 1);
    }
    for (const char* name : kRadioVersion0Only) {
        HideControl(wxString("sensor_settings_radio_") + name, radio.radioConfigVersion != 0);
    }
    // The casts give the braced list one element type. The loop removes the marks an earlier
    // refusal left, since the fields now show the node's own values.
    for (wxWindow* field : {static_cast<wxWindow*>(controls.channel), static_cast<wxWindow*>(controls.nodes),
                            static_cast<wxWindow*>(controls.slotFrequency), static_cast<wxWindow*>(controls.dbm),
                            static_cast<wxWindow*>(controls.rate), static_cast<wxWindow*>(controls.worChannel)}) {
        field->SetBackgroundColour(wxNullColour);
    }
    return true;
}

// Builds a radio record from the page, or returns null after telling the user why. Nothing is
// built until every field that applies has passed.
SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetRadioConfig(const unsigned int& nodeID)
{
    const RadioEditables controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetRadioConfig");
        return nullptr;
    }
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    // The order matters: the record is only looked into once the node is known to have one.
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_RADIO) ||
        working->GetRadioConfig().radioConfigVersion == kRadioUnknown ||
        working->GetRadioConfig().radioChip == kRadioUnknown) {
        ShowInfoBar("Unable to determine the radio config version or radio chip. Please request the radio "
                    "configuration again.\n",
                    wxICON_ERROR);
        return nullptr;
    }
    const std::uint32_t version = working->GetRadioConfig().radioConfigVersion;
    const std::uint32_t chip = working->GetRadioConfig().radioChip;

    wxString messages;
    bool valid = true;
    // Without a selection the text passed on is empty, which RadioField refuses like any other
    // text that is no number.
    const int selectedChannel = controls.channel->GetSelection();
    long channel = 0;
    // The &= does not short-circuit as && would, so each field is parsed and painted even after an
    // earlier one was refused.
    valid &= RadioField(*controls.channel,
                        selectedChannel == wxNOT_FOUND ? wxString() : controls.channel->GetString(selectedChannel),
                        kRadioLowestChannel, kRadioHighestChannel, "Invalid radio channel!\n", messages, channel);
    long nodes = 0;
    valid &= RadioField(*controls.nodes, controls.nodes->GetValue(), 1, kRadioMostNodes,
                        "Invalid number of nodes (maximum 63)!\n", messages, nodes);
    long slotFrequency = 0;
    valid &= RadioField(*controls.slotFrequency, controls.slotFrequency->GetValue(), 1, kRadioHighestWord,
                        "Invalid slot frequency!\n", messages, slotFrequency);
    // For a version other than 1 these three stay 0 and go into the record as 0.
    long dbm = 0;
    long rate = 0;
    long worChannel = 0;
    // Version 0 has none of the three: they stay hidden and unread.
    if (version == 1) {
        valid &= RadioField(*controls.dbm, controls.dbm->GetValue(), kRadioLowestDbm, kRadioHighestDbm,
                            "Invalid transmit power!\n", messages, dbm);
        valid &= RadioField(*controls.rate, controls.rate->GetValue(), 1, kRadioHighestWord,
                            "Invalid transmission rate!\n", messages, rate);
        valid &= RadioField(*controls.worChannel, controls.worChannel->GetValue(), 0, kRadioHighestWORChannel,
                            "Invalid Wake-on-Radio channel!\n", messages, worChannel);
    }
    // Repaints before the result is looked at, so that changed colours show on success and on
    // refusal alike.
    Refresh();
    if (!valid) {
        ShowInfoBar(messages, wxICON_ERROR);
        return nullptr;
    }
    // The handler wants an event but this call has none to pass on. It takes down a message left
    // from an earlier attempt.
    wxCommandEvent none;
    OnHideInfoBar(none);

    auto record = std::make_shared<tavorin::RadioConfig>();
    record->radioConfigVersion = version;
    record->radioChip = chip;
    record->enableRadio = controls.enable->GetValue();
    record->enableWOR = controls.enableWOR->GetValue();
    record->listenAllSlots = controls.listenAll->GetValue();
    const int gain = controls.gain->GetSelection();
    // The test for a selection comes first because GetString needs a valid index; no selection
    // means low gain.
    record->highGain = gain != wxNOT_FOUND && controls.gain->GetString(gain) == "High";
    // Filled for version 1 too, although the choice is hidden then; UseRadioConfig sets its level
    // whatever the version.
    record->transmitPower = RadioPowerOf(controls.transmitPower->GetSelection());
    record->transmitPowerDbm = static_cast<std::int8_t>(dbm);
    record->channel = static_cast<std::uint8_t>(channel);
    // At most 64 after the check against kRadioMostNodes, so the cast loses nothing.
    record->nSlots = static_cast<std::uint8_t>(nodes + 1);
    record->slotFrequency = static_cast<std::uint16_t>(slotFrequency);
    record->transmissionRate = static_cast<std::uint16_t>(rate);
    record->worEventChannel = static_cast<std::uint8_t>(worChannel);
    return record;
}
