// The novice dialog's page "Global": the global sampling record and the
// radio record of a node, edited together.
#include <algorithm>
#include <iterator>
#include <set>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorOptionTables.h"
#include "wx/sensors/SensorSettingsDialogRates.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"

namespace {

// Node counts the radio versions suggest (one slot is not a node).
constexpr unsigned radio0_nr_nodes[] = {6, 13};
// Counts of nodes, not slots: 19 picked here is stored by GetRadioConfig as nSlots 20. Their order
// does not matter, since UseGlobalConfig puts them into a std::set that sorts them and drops
// duplicates.
constexpr unsigned radio1_nr_nodes[] = {2, 9, 19, 39};

// Decides only which transmit list the page offers; the rate limit asks ModelOf instead, so a
// change to one test does not reach the other.
constexpr unsigned kType6Hardware = 6;
constexpr unsigned kFirstChannel = 11;
constexpr unsigned kLastChannel = 26;
constexpr unsigned kMostNodes = 63;
// The largest value that fits the 16-bit freq field GetGlobalConfig writes.
constexpr unsigned long kHighestRate = 65535;
// Without a radio record (or its slot frequency) a node is not limited by it.
constexpr unsigned kLimitWithoutRadio = 10000;

const wxColour kInvalid(255, 0, 0);

// Gives null both when the dialog has no control of that name and when the control is of another
// class, so callers test the result before using it.
template <class Control>
Control* FindGlobalControl(wxWindow& dialog, const char* name)
{
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(wxString("sensor_settings_novice_global_") + name)));
}

// A received code beyond the choice's entries selects nothing.
void SelectCode(wxChoice& choice, long code)
{
    // With three entries, codes 0 to 2 select one, while 3 or -1 gives wxNOT_FOUND. For the
    // trigger source GetGlobalConfig then leaves the stored value alone, unless the node is a
    // Bluetooth one.
    choice.SetSelection(code >= 0 && code < static_cast<long>(choice.GetCount()) ? static_cast<int>(code) : wxNOT_FOUND);
}

// The fastest global rate the node's model allows with this radio record.
unsigned ModelLimit(const tavorin::DeviceInfo& info, const tavorin::TavorinConfig& working)
{
    // The record's presence has to be tested before it is read. A slot frequency of 0 counts as
    // unknown, because it would otherwise make the limit 0 and cut every entered rate to nothing.
    if (!working.HasConfig(tavorin::CONFIG_RADIO) || working.GetRadioConfig().slotFrequency == 0) {
        return kLimitWithoutRadio;
    }
    const unsigned slotFrequency = working.GetRadioConfig().slotFrequency;
    // A slot frequency of 100 allows 50 Hz on a Mini, 100 Hz on a Type6 and 500 Hz on the other
    // models. The halving is whole-number division, so 101 also gives 50.
    switch (sampling_rates::ModelOf(info)) {
    case sampling_rates::ModelClass::Mini:
        return slotFrequency / 2;
    case sampling_rates::ModelClass::Type6:
        return slotFrequency;
    default:
        return slotFrequency * 5;
    }
}

}  // namespace

// Shows and fills the controls of whichever of the two records the configuration holds and hides
// those of a missing one. False means that a control is missing, no node is chosen or neither
// record exists; OnNodeListClicked then shows no page.
bool SensorConfigNoviceDialog::UseGlobalConfig(const tavorin::TavorinConfig& config)
{
    auto* enableTransmit = FindGlobalControl<wxCheckBox>(*this, "enable_transmit");
    auto* enableTransmitText = FindGlobalControl<wxStaticText>(*this, "enable_transmit_text");
    auto* rate = FindGlobalControl<wxComboBox>(*this, "sampling_rate");
    auto* rateText = FindGlobalControl<wxStaticText>(*this, "sampling_rate_text");
    auto* nodesHint = FindGlobalControl<wxStaticText>(*this, "sampling_rate_nodes");
    auto* slots = FindGlobalControl<wxComboBox>(*this, "slots");
    auto* slotsText = FindGlobalControl<wxStaticText>(*this, "slots_text");
    auto* packetHint = FindGlobalControl<wxStaticText>(*this, "spm");
    auto* trigger = FindGlobalControl<wxChoice>(*this, "trigger_source");
    auto* triggerText = FindGlobalControl<wxStaticText>(*this, "trigger_source_text");
    auto* transmitType = FindGlobalControl<wxChoice>(*this, "transmit_type");
    auto* transmitTypeText = FindGlobalControl<wxStaticText>(*this, "transmit_type_text");
    auto* channel = FindGlobalControl<wxChoice>(*this, "radio_channel");
    auto* channelText = FindGlobalControl<wxStaticText>(*this, "radio_channel_text");
    auto* radioDisable = FindGlobalControl<wxCheckBox>(*this, "radio_disable");
    auto* radioDisableText = FindGlobalControl<wxStaticText>(*this, "radio_disable_text");
    // The pointers are tested together here because the code below uses them without further
    // checks. A new control has to be added to this array as well.
    const wxWindow* controls[] = {enableTransmit, enableTransmitText, rate,         rateText,
                                  nodesHint,      slots,              slotsText,    packetHint,
                                  trigger,        triggerText,        transmitType, transmitTypeText,
                                  channel,        channelText,        radioDisable, radioDisableText};
    if (std::find(std::begin(controls), std::end(controls), nullptr) != std::end(controls)) {
        ReportUnavailable("UseGlobalConfig");
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!GetDestID(nodeID)) {
        return false;
    }
    const wxString port = CurrentPort();
    {
        // Filling the boxes sends the same events as typing into them, and BindPanelHandlers binds
        // their handlers on the dialog. Without the blocker the received values would be tracked
        // as user edits. It lasts until this scope ends, so the filling has to stay inside.
        wxEventBlocker blocker(this);
        const bool hasGlobal = config.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING);
        const bool hasRadio = config.HasConfig(tavorin::CONFIG_RADIO);
        for (wxWindow* control : {static_cast<wxWindow*>(enableTransmit), static_cast<wxWindow*>(enableTransmitText),
                                  static_cast<wxWindow*>(rate), static_cast<wxWindow*>(rateText),
                                  static_cast<wxWindow*>(trigger), static_cast<wxWindow*>(triggerText),
                                  static_cast<wxWindow*>(transmitType), static_cast<wxWindow*>(transmitTypeText)}) {
            control->Show(hasGlobal);
        }
        nodesHint->Show(hasGlobal && hasRadio);
        packetHint->Show(hasGlobal && hasRadio);
        for (wxWindow* control : {static_cast<wxWindow*>(slots), static_cast<wxWindow*>(slotsText),
                                  static_cast<wxWindow*>(channel), static_cast<wxWindow*>(channelText),
                                  static_cast<wxWindow*>(radioDisable), static_cast<wxWindow*>(radioDisableText)}) {
            control->Show(hasRadio);
        }
        packetHint->SetForegroundColour(wxNullColour);

        if (hasGlobal) {
            const tavorin::GlobalSamplingConfig& global = config.GetGlobalSamplingConfig();
            FillSamplingRateBox(config, port, nodeID);
            const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(port, nodeID);
            // A Bluetooth node always samples on its radio's trigger.
            trigger->Show(!info.IsBluetooth());
            triggerText->Show(!info.IsBluetooth());
            // Filled even while hidden for a Bluetooth node; GetGlobalConfig ignores the choice
            // there and stores trigger source 1.
            SelectCode(*trigger, global.triggerSource);
            nodesHint->Show(global.triggerSource == 0);
            packetHint->Show(global.triggerSource == 0);

            // The page is reused for different nodes, so the entries of the previous model have to
            // go before the matching list is added.
            transmitType->Clear();
            bool mediumChosen = false;
            if (static_cast<unsigned>(info.hardwareID) == kType6Hardware) {
                for (const wxString& entry : sensor_options::z3d_transmit_types) {
                    transmitType->Append(entry);
                }
                // The entries are taken to stand in the order of the masks 1 to 7, so mask 5
                // selects index 4. When none of the three low bits is set, the first entry is
                // shown instead of index -1.
                const unsigned mask = global.transmitTypes & 7u;
                transmitType->SetSelection(global.transmitTypes != 0 && mask != 0 ? static_cast<int>(mask) - 1 : 0);
                mediumChosen = global.transmitTypes != 0;
            } else {
                for (const wxString& entry : sensor_options::default_transmit_types) {
                    transmitType->Append(entry);
                }
                // Radio and Bluetooth are one "wireless" case here. The indexes are 0 for
                // wireless, 1 for USB and 2 for both; 0 also appears when neither is set, and
                // mediumChosen keeps that case apart by leaving the transmit box unticked.
                const bool wireless = global.CheckTransmitType(tavorin::TRANSMIT_RADIO) ||
                                      global.CheckTransmitType(tavorin::TRANSMIT_BLUETOOTH);
                const bool usb = global.CheckTransmitType(tavorin::TRANSMIT_SERIAL);
                transmitType->SetSelection(wireless && usb ? 2 : usb ? 1 : 0);
                mediumChosen = wireless || usb;
            }
            // wxWidgets caches a control's best size, so it has to be dropped after the entries
            // change or the box would keep the width of the old list.
            transmitType->InvalidateBestSize();
            transmitType->SetSize(transmitType->GetBestSize());
            // Ticked only when sampling, transmission and a medium are all set. The way back is
            // not symmetrical: GetGlobalConfig writes the box to transmitEnable alone and always
            // sets globalEnable.
            enableTransmit->SetValue(global.globalEnable && global.transmitEnable && mediumChosen);
        }

        if (hasRadio) {
            const tavorin::RadioConfig& radio = config.GetRadioConfig();
            // Looked up by its text, not by position: channel 15 selects the entry "15". A channel
            // that is not listed selects nothing, and GetRadioConfig then returns null.
            channel->SetSelection(channel->FindString(wxString::Format("%u", static_cast<unsigned>(radio.channel)), true));
            // One slot is not a node, so 20 slots give 19 nodes. The max keeps an nSlots of 0 from
            // wrapping around to a huge unsigned number; both 0 and 1 give 0 nodes.
            const unsigned nodes = std::max(1u, static_cast<unsigned>(radio.nSlots)) - 1;
            slots->Clear();
            std::set<unsigned> offered;
            if (radio.radioConfigVersion == 0) {
                offered.insert(std::begin(radio0_nr_nodes), std::end(radio0_nr_nodes));
            } else if (radio.radioConfigVersion == 1) {
                offered.insert(std::begin(radio1_nr_nodes), std::end(radio1_nr_nodes));
            }
            if (!offered.empty()) {
                // The node's own count is offered too, in sorted place: 10 nodes on radio version
                // 1 gives 2, 9, 10, 19, 39. A count that is already suggested is not listed twice.
                offered.insert(nodes);
                for (const unsigned count : offered) {
                    slots->Append(wxString::Format("%u", count));
                }
                const wxString shown = wxString::Format("%u", nodes);
                slots->SetValue(shown);
                slots->SetSelection(slots->FindString(shown, true));
            }
            // Takes back the red that GetRadioConfig may have left after rejecting an entry.
            slots->SetBackgroundColour(wxNullColour);
            radioDisable->SetValue(!radio.enableRadio);
        }
        Layout();
        // A default event has id 0, which TrackControlChange does not count as a user edit. The
        // call is direct, so the event blocker does not stop it.
        wxCommandEvent hintsOnly;
        OnChangeSamplingRate(hintsOnly);
        return hasGlobal || hasRadio;
    }
}

// Builds the record to store from the page and the node's working configuration. Null means there
// is nothing to store: a control or the record is missing, or the rate is invalid. A rate that is
// merely too high is lowered and reported instead.
std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetGlobalConfig(const unsigned& nodeID)
{
    auto* enableTransmit = FindGlobalControl<wxCheckBox>(*this, "enable_transmit");
    auto* rateBox = FindGlobalControl<wxComboBox>(*this, "sampling_rate");
    auto* trigger = FindGlobalControl<wxChoice>(*this, "trigger_source");
    auto* transmitType = FindGlobalControl<wxChoice>(*this, "transmit_type");
    if (enableTransmit == nullptr || rateBox == nullptr || trigger == nullptr || transmitType == nullptr) {
        ReportUnavailable("GetGlobalConfig");
        return nullptr;
    }
    const tavorin::TavorinConfig* working = WorkingConfig(nodeID);
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING)) {
        return nullptr;
    }
    unsigned long rate = 0;
    // ToULong fails unless the whole text is a number, so "100 Hz" is refused like an empty box, 0
    // or 65536. The next line also clears the red again once the entry is valid.
    const bool valid = rateBox->GetValue().ToULong(&rate) && rate >= 1 && rate <= kHighestRate;
    rateBox->SetBackgroundColour(valid ? wxNullColour : kInvalid);
    Refresh(true);
    if (!valid) {
        ShowInfoBar("Invalid sampling rate value!\n", wxICON_ERROR);
        return nullptr;
    }
    const wxString port = CurrentPort();
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(port, nodeID);
    const unsigned limit = ModelLimit(info, *working);
    // On a Mini with slot frequency 100, an entered 80 becomes 50 and the user is told. The box
    // itself keeps the entered text here.
    if (rate > limit) {
        rate = limit;
        ShowInfoBar(wxString::Format("The maximum sampling rate of %s will be limited to %ldHz.",
                                     m_mainFrame->NodeToStr(nodeID, port, 0), static_cast<long>(limit)),
                    wxICON_WARNING);
    }

    // Starts from a copy of the working record, so that fields without a control on this page keep
    // their values.
    auto global = std::make_shared<tavorin::GlobalSamplingConfig>(working->GetGlobalSamplingConfig());
    global->freq = static_cast<std::uint16_t>(rate);
    global->transmitEnable = enableTransmit->GetValue();
    // Unticking the transmit box stops only the transmission; the record still has global sampling
    // switched on.
    global->globalEnable = true;
    if (info.IsBluetooth()) {
        global->triggerSource = 1;
    } else if (trigger->GetSelection() != wxNOT_FOUND) {
        global->triggerSource = trigger->GetSelection();
    }
    if (transmitType->GetSelection() != wxNOT_FOUND) {
        // The mask is built from the entry's words, not its index, so one piece of code serves
        // both transmit lists. Rewording an entry in sensor_options can therefore change what is
        // stored.
        const wxString medium = transmitType->GetStringSelection();
        unsigned mask = 0;
        if (medium.Contains("Radio")) {
            mask = tavorin::TRANSMIT_RADIO;
        }
        if (medium.Contains("USB")) {
            mask += tavorin::TRANSMIT_SERIAL;
        }
        if (medium.Contains("Bluetooth")) {
            mask |= tavorin::TRANSMIT_BLUETOOTH;
        }
        if (medium.Contains("Wireless")) {
            // "Wireless" names no medium by itself; the node's type settles whether it means
            // Bluetooth or radio.
            mask |= info.IsBluetooth() ? tavorin::TRANSMIT_BLUETOOTH : tavorin::TRANSMIT_RADIO;
        }
        global->transmitTypes = static_cast<std::uint8_t>(mask);
    }
    return global;
}

// Counterpart of GetGlobalConfig for the page's radio half. It too returns null when there is
// nothing valid to store, and otherwise a changed copy of the working record.
std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetRadioConfig(const unsigned& nodeID)
{
    auto* channelChoice = FindGlobalControl<wxChoice>(*this, "radio_channel");
    auto* slots = FindGlobalControl<wxComboBox>(*this, "slots");
    auto* radioDisable = FindGlobalControl<wxCheckBox>(*this, "radio_disable");
    if (channelChoice == nullptr || slots == nullptr || radioDisable == nullptr) {
        ReportUnavailable("GetRadioConfig");
        return nullptr;
    }
    const tavorin::TavorinConfig* working = WorkingConfig(nodeID);
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_RADIO)) {
        return nullptr;
    }
    unsigned long channel = 0;
    // With nothing selected the text is empty and ToULong fails. This case returns without a
    // message, unlike a wrong node count below.
    if (!channelChoice->GetStringSelection().ToULong(&channel) || channel < kFirstChannel || channel > kLastChannel) {
        return nullptr;
    }
    unsigned long nodes = 0;
    const bool valid = slots->GetValue().ToULong(&nodes) && nodes >= 1 && nodes <= kMostNodes;
    slots->SetBackgroundColour(valid ? wxNullColour : kInvalid);
    Refresh(true);
    if (!valid) {
        ShowInfoBar(wxString::Format("Invalid number of nodes (maximum %u)!\n", kMostNodes), wxICON_ERROR);
        return nullptr;
    }
    auto radio = std::make_shared<tavorin::RadioConfig>(working->GetRadioConfig());
    radio->enableRadio = !radioDisable->GetValue();
    radio->channel = static_cast<std::uint8_t>(channel);
    // Adds back the slot that UseGlobalConfig took off: 9 nodes are stored as 10 slots. The
    // maximum of 63 nodes gives 64, well within the 8-bit field.
    radio->nSlots = static_cast<std::uint8_t>(nodes + 1);
    return radio;
}

void SensorConfigNoviceDialog::OnSelectTriggerSource(wxCommandEvent& event)
{
    auto* trigger = FindGlobalControl<wxChoice>(*this, "trigger_source");
    auto* nodesHint = FindGlobalControl<wxStaticText>(*this, "sampling_rate_nodes");
    auto* packetHint = FindGlobalControl<wxStaticText>(*this, "spm");
    if (trigger == nullptr || nodesHint == nullptr || packetHint == nullptr) {
        ReportUnavailable("OnSelectTriggerSource");
        return;
    }
    // The hints count radio slots: they mean nothing on another trigger.
    const bool internal = trigger->GetSelection() == 0;
    nodesHint->Show(internal);
    packetHint->Show(internal);
    TrackControlChange(event);
    CheckChangedSamplingRate();
}
