// The expert dialog's global sampling page: the node-wide rate, samples
// per message, transmit media, trigger and timer sources and the boot
// event, checked against the node's radio slots; and the samples-per-message
// proposal made while the user types a rate.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/DebugLog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsDialogRates.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace {

// Carries the node-wide sampling settings from a configuration record into the page's controls and
// back, and proposes a samples-per-message count as a rate is typed. Filling takes its values from
// the configuration passed in, while building and proposing look the node up in m_workingConfigs
// by port and node id. Controls are looked up by resource name on each call, and a missing one
// ends the call before anything is changed. Building answers with a new record or with null.
// Refused input gives null, while a warning colours the field or fills the info bar and still lets
// the record through.
const wxColour kGlobalRefused(255, 0, 0);
const wxColour kGlobalWarned(255, 128, 0);
// The largest value the 16-bit freq field holds, so a rate that passes this check survives the
// cast into the record.
constexpr long kExpertHighestGlobalRate = 65535;
// Samples per message end up in an 8-bit field, so 255 is the most that can be stored.
constexpr long kExpertMostSamplesPerMessage = 255;
constexpr long kExpertMostBootChannel = 255;
constexpr unsigned kExpertType6Hardware = 6;
// The two rate ceilings only warn, unlike kExpertHighestGlobalRate, which refuses. A rate of 300
// draws the message on hardware 6 and passes quietly on other hardware.
constexpr unsigned kExpertType6MostRate = 200;
constexpr unsigned kExpertOtherMostRate = 10240;
// Without a radio record the checks assume the usual network.
constexpr unsigned kExpertUsualSlotFrequency = 2000;
constexpr unsigned kExpertUsualSlots = 40;
// A float because it is compared with the float quotient in OnChangeSamplingRate. It caps only the
// proposal for radio version 0.
constexpr float kExpertMostProposedSamples = 40;
constexpr unsigned kExpertSlowClockLimit = 121;

// Gives null both when no window has the name and when the window is of another control class, so
// callers must test the result before using it.
template <class Control>
Control* GlobalControl(wxWindow& dialog, const char* name)
{
    return dynamic_cast<Control*>(
        dialog.FindWindow(wxXmlResource::GetXRCID(wxString("sensor_settings_global_") + name)));
}

// Borrowed pointers to the dialog's windows, built for the length of one call. Any of them may be
// null until Editable or Complete has been checked.
struct GlobalControls {
    wxComboBox* rate;
    wxComboBox* frameSize;
    wxCheckBox* sampling;
    wxCheckBox* transmit;
    wxCheckBox* zeroPackets;
    wxCheckBox* noAutoStart;
    wxCheckBox* bootEvent;
    wxChoice* transmitType;
    wxChoice* trigger;
    wxChoice* timer;
    wxStaticText* timerLabel;
    wxTextCtrl* bootChannel;

    explicit GlobalControls(wxWindow& dialog)
        : rate(GlobalControl<wxComboBox>(dialog, "sampling_rate")),
          frameSize(GlobalControl<wxComboBox>(dialog, "frame_size")),
          sampling(GlobalControl<wxCheckBox>(dialog, "enable_sampling")),
          transmit(GlobalControl<wxCheckBox>(dialog, "enable_transmit")),
          zeroPackets(GlobalControl<wxCheckBox>(dialog, "enable_zero_packets")),
          noAutoStart(GlobalControl<wxCheckBox>(dialog, "disable_auto_start")),
          bootEvent(GlobalControl<wxCheckBox>(dialog, "enable_boot_event")),
          transmitType(GlobalControl<wxChoice>(dialog, "transmit_type")),
          trigger(GlobalControl<wxChoice>(dialog, "trigger_source")),
          timer(GlobalControl<wxChoice>(dialog, "timer_source")),
          timerLabel(GlobalControl<wxStaticText>(dialog, "timer_source_text")),
          bootChannel(GlobalControl<wxTextCtrl>(dialog, "boot_event_channel"))
    {
    }
    // All but the timer label, which only the filling shows and hides.
    bool Editable() const
    {
        // The shared base pointer type lets one search for null cover combo boxes, check boxes,
        // choices and the text field.
        const wxWindow* controls[] = {rate,        frameSize,    sampling, transmit, zeroPackets, noAutoStart,
                                      bootEvent,   transmitType, trigger,  timer,    bootChannel};
        return std::find(std::begin(controls), std::end(controls), nullptr) == std::end(controls);
    }
    // Filling needs the label as well because it shows or hides it; building reads only editable
    // controls and can do without it.
    bool Complete() const { return Editable() && timerLabel != nullptr; }
};

// A code from the wire beyond the choice's entries selects nothing.
void SelectGlobalCode(wxChoice& choice, long code)
{
    // The count is cast to long so that both comparisons are signed. With three entries, codes 0
    // to 2 select an entry, while 3 or -1 clears the selection.
    choice.SetSelection(code >= 0 && code < static_cast<long>(choice.GetCount()) ? static_cast<int>(code) : wxNOT_FOUND);
}

// An unselected choice reads as the code the page was filled from.
int ChosenGlobalCode(const wxChoice& choice, int filledFrom)
{
    const int selection = choice.GetSelection();
    // This keeps a code the page could not show: a stored trigger code beyond the entries selects
    // nothing and is written back unchanged unless the user picks an entry.
    return selection == wxNOT_FOUND ? filledFrom : selection;
}

// The whole text must be a decimal number, so an empty text or "12a" fails. On a range failure
// value has already been overwritten, so callers must go by the result and not by value.
bool ParseGlobalWithin(const wxString& text, long lowest, long highest, long& value)
{
    return text.ToLong(&value, 10) && value >= lowest && value <= highest;
}

// Neither equal nor a whole multiple of the other.
bool GlobalMismatched(long first, long second)
{
    const long larger = std::max(first, second);
    const long smaller = std::min(first, second);
    // The test for 0 must come before the remainder, which would otherwise divide by zero. 2000
    // and 500 match in either order, 2000 and 300 do not, and 0 matches only 0.
    return first != second && (smaller == 0 || larger % smaller != 0);
}

// A node that was not found and a node without a radio record both give an empty result, so
// callers need only one test.
std::optional<tavorin::RadioConfig> GlobalRadioOf(const tavorin::TavorinConfig* config)
{
    if (config == nullptr || !config->HasConfig(tavorin::CONFIG_RADIO)) {
        return std::nullopt;
    }
    return config->GetRadioConfig();
}

}  // namespace

// Returns false before any control is changed when controls, record or destination node are
// lacking. The shown values come from config, but whether the timer choice appears depends on the
// radio record of the working copy.
bool SensorConfigExpertDialog::UseGlobalConfig(const tavorin::TavorinConfig& config)
{
    const GlobalControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseGlobalConfig");
        return false;
    }
    unsigned node = kAllNodes;
    if (!config.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING) || !GetDestID(node)) {
        return false;
    }
    const wxString port = CurrentPort();
    const std::optional<tavorin::RadioConfig> workingRadio = GlobalRadioOf(sensor_queries::FindNode(m_workingConfigs, port, node));
    // The timer choice is offered only for radio version 0; a node without a working radio record
    // hides it together with its label.
    const bool clockChoice = workingRadio && workingRadio->radioConfigVersion == 0;
    controls.timer->Show(clockChoice);
    controls.timerLabel->Show(clockChoice);

    // The list is rebuilt before the rate is set further down, because clearing a combo box also
    // drops its text.
    controls.rate->Clear();
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(port, node);
    const std::optional<tavorin::RadioConfig> radio = GlobalRadioOf(&config);
    // A missing radio record is handed on as an empty optional, which keeps it distinct from a
    // slot frequency of 0.
    const std::optional<unsigned> slotFrequency =
        radio ? std::optional<unsigned>(radio->slotFrequency) : std::optional<unsigned>();
    for (const wxString& rate : sampling_rates::GlobalRateList(sampling_rates::ModelOf(info), slotFrequency)) {
        controls.rate->Append(rate);
    }

    const tavorin::GlobalSamplingConfig& global = config.GetGlobalSamplingConfig();
    controls.frameSize->ChangeValue(wxString::Format("%u", static_cast<unsigned>(global.frameSize)));
    // Filling proposes nothing: the rate box's change handler stays quiet.
    controls.rate->ChangeValue(wxString::Format("%u", static_cast<unsigned>(global.freq)));
    controls.sampling->SetValue(global.globalEnable);
    controls.transmit->SetValue(global.transmitEnable);
    controls.zeroPackets->SetValue(global.zeroPackets);
    controls.noAutoStart->SetValue(global.disableAutoStart);
    controls.bootEvent->SetValue(global.bootEventChannelEnabled);
    // Only the lowest three bits choose the entry: a stored 10 shows entry 2.
    SelectGlobalCode(*controls.transmitType, global.transmitTypes & 7);
    SelectGlobalCode(*controls.timer, global.timerSource);
    SelectGlobalCode(*controls.trigger, global.triggerSource);
    controls.bootChannel->ChangeValue(wxString::Format("%u", static_cast<unsigned>(global.bootEventChannel)));
    // Removes the red or orange left by an earlier build, since the fields now show stored values.
    // The casts give the list one common pointer type.
    for (wxWindow* field : {static_cast<wxWindow*>(controls.rate), static_cast<wxWindow*>(controls.frameSize),
                            static_cast<wxWindow*>(controls.bootChannel)}) {
        field->SetBackgroundColour(wxNullColour);
    }
    return true;
}

// Every field is checked before the verdict, so one message can name several problems. Returns
// null when a control is missing or a field is refused.
std::shared_ptr<tavorin::AbstractConfig> SensorConfigExpertDialog::GetGlobalConfig(const unsigned int& nodeID)
{
    const GlobalControls controls(*this);
    if (!controls.Editable()) {
        ReportUnavailable("GetGlobalConfig");
        return nullptr;
    }
    const wxString port = CurrentPort();
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, port, nodeID);
    const std::optional<tavorin::RadioConfig> radio = GlobalRadioOf(working);
    const unsigned slotFrequency = radio ? radio->slotFrequency : kExpertUsualSlotFrequency;
    const unsigned slots = radio ? radio->nSlots : kExpertUsualSlots;
    // -1 keeps a node without a radio record apart from one whose radio is version 0.
    const long radioVersion = radio ? static_cast<long>(radio->radioConfigVersion) : -1;

    wxString message;
    // An error refuses the page, a warning does not. They are tracked apart because both add to
    // the same message.
    bool error = false;
    bool warned = false;
    long rate = 0;
    if (ParseGlobalWithin(controls.rate->GetValue(), 1, kExpertHighestGlobalRate, rate)) {
        controls.rate->SetBackgroundColour(wxNullColour);
    } else {
        controls.rate->SetBackgroundColour(kGlobalRefused);
        message += "Invalid sampling rate value!\n";
        error = true;
    }
    long samples = 0;
    if (ParseGlobalWithin(controls.frameSize->GetValue(), 1, kExpertMostSamplesPerMessage, samples)) {
        controls.frameSize->SetBackgroundColour(wxNullColour);
    } else {
        controls.frameSize->SetBackgroundColour(kGlobalRefused);
        message += "Invalid samples per message value!\n";
        error = true;
    }
    const unsigned hardware = static_cast<unsigned>(m_mainFrame->GetDeviceInfo(port, nodeID).hardwareID);
    const unsigned mostRate = hardware == kExpertType6Hardware ? kExpertType6MostRate : kExpertOtherMostRate;
    const bool aboveMost = static_cast<std::uint16_t>(rate) > mostRate;
    if (aboveMost) {
        // Some nodes may still manage; the user decides.
        message += wxString::Format("The maximum rate (%u) is exceeded!\n", mostRate);
    }
    const int trigger = controls.trigger->GetSelection();
    // Slot matching needs both numbers to have parsed, which also means that both are at least 1
    // here.
    if (!error && radioVersion == 0 && trigger == 0) {
        // A slot frequency or slot count of 0 gives nothing to match against.
        const bool rateOff = slotFrequency != 0 && GlobalMismatched(rate, slotFrequency);
        if (rateOff) {
            controls.rate->SetBackgroundColour(kGlobalWarned);
            message += wxString::Format("The global sampling rate should be a multiple or divider of %u!\n",
                                        slotFrequency);
            warned = true;
        } else {
            controls.rate->SetBackgroundColour(wxNullColour);
        }
        // With 40 slots, 20 or 80 samples per message pass and 30 is warned about.
        if (slots != 0 && GlobalMismatched(samples, slots)) {
            controls.frameSize->SetBackgroundColour(kGlobalWarned);
            message += "This number of samples per message will not result in matching sample timestamps across "
                       "nodes, \nor it will cause no samples to be send at all!\n";
            warned = true;
            ShowInfoBar(message, wxICON_WARNING);
            m_infoBarHeldByPage = true;
        } else {
            controls.frameSize->SetBackgroundColour(wxNullColour);
            if (rateOff) {
                ShowInfoBar(message, wxICON_WARNING);
                m_infoBarHeldByPage = true;
            }
        }
    }
    if (!error && trigger == 1) {
        // The quotient, rounded up, is the smallest sample count that draws no warning. A rate of
        // 900 needs 30 samples with radio version 0, but only 1 otherwise, as 0.9 rounds up to 1.
        const double perSecond = radioVersion == 0 ? rate / 30.0 : rate / 1000.0;
        if (std::ceil(perSecond) > static_cast<double>(samples)) {
            controls.frameSize->SetBackgroundColour(kGlobalWarned);
            message += "This number of samples per message may result in sample loss, \nit is advised to use a "
                       "higher value\n";
            warned = true;
        } else {
            // Trigger codes 0 and 1 exclude each other, so this reset cannot wipe out the orange
            // of the slot check above.
            controls.frameSize->SetBackgroundColour(wxNullColour);
        }
    }
    // The channel is checked whether or not the boot event box is ticked, so a bad value refuses
    // the page even with the event switched off.
    long bootChannel = 0;
    if (ParseGlobalWithin(controls.bootChannel->GetValue(), 0, kExpertMostBootChannel, bootChannel)) {
        controls.bootChannel->SetBackgroundColour(wxNullColour);
    } else {
        controls.bootChannel->SetBackgroundColour(kGlobalRefused);
        message += "Invalid boot event channel value!\n";
        error = true;
    }
    // Repaints before the verdict, so the new field colours appear on the refusing path as well.
    Refresh();
    // Errors outrank warnings: the bar then shows the error icon, with any warning texts gathered
    // earlier in the same message.
    if (error) {
        ShowInfoBar(message, wxICON_ERROR);
        return nullptr;
    }
    // aboveMost is tested separately because exceeding the ceiling colours no field and does not
    // set warned.
    if (warned || aboveMost) {
        ShowInfoBar(message, wxICON_WARNING);
        m_infoBarHeldByPage = true;
    } else {
        wxCommandEvent none;
        OnHideInfoBar(none);
    }

    // Supplies the codes for choices with no selection. A node without a global record falls back
    // to the defaults of a fresh GlobalSamplingConfig.
    const tavorin::GlobalSamplingConfig filledFrom =
        working != nullptr && working->HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING) ? working->GetGlobalSamplingConfig()
                                                                                  : tavorin::GlobalSamplingConfig();
    // The record starts from defaults and not from the working copy, so a field added to
    // GlobalSamplingConfig has to be assigned here to reach the node.
    auto record = std::make_shared<tavorin::GlobalSamplingConfig>();
    record->freq = static_cast<std::uint16_t>(rate);
    record->globalEnable = controls.sampling->GetValue();
    record->transmitEnable = controls.transmit->GetValue();
    record->zeroPackets = controls.zeroPackets->GetValue();
    record->disableAutoStart = controls.noAutoStart->GetValue();
    record->bootEventChannelEnabled = controls.bootEvent->GetValue();
    record->transmitTypes = static_cast<std::uint8_t>(ChosenGlobalCode(*controls.transmitType, filledFrom.transmitTypes));
    // The timer is read even while hidden; filling set its selection regardless of visibility, so
    // the stored code goes back unchanged.
    record->timerSource = ChosenGlobalCode(*controls.timer, filledFrom.timerSource);
    record->frameSize = static_cast<std::uint8_t>(samples);
    record->triggerSource = ChosenGlobalCode(*controls.trigger, filledFrom.triggerSource);
    record->bootEventChannel = static_cast<std::uint8_t>(bootChannel);
    return record;
}

// Takes one of two ways once the rate is valid. With radio version 0 the proposal follows the
// slots whatever the trigger; otherwise it is made only for trigger 1 and depends on how the node
// transmits.
void SensorConfigExpertDialog::OnChangeSamplingRate(wxCommandEvent& event)
{
    if (m_initializing) {
        return;
    }
    auto* rateBox = GlobalControl<wxComboBox>(*this, "sampling_rate");
    auto* frameSize = GlobalControl<wxComboBox>(*this, "frame_size");
    auto* timer = GlobalControl<wxChoice>(*this, "timer_source");
    auto* trigger = GlobalControl<wxChoice>(*this, "trigger_source");
    auto* transmitType = GlobalControl<wxChoice>(*this, "transmit_type");
    if (rateBox == nullptr || frameSize == nullptr || timer == nullptr || trigger == nullptr ||
        transmitType == nullptr) {
        ReportUnavailable("OnChangeSamplingRate");
        return;
    }
    // An emptied box is ignored and not refused, so clearing it to type a new rate raises no
    // error.
    if (event.GetString().empty() || !IsShown()) {
        return;
    }
    long rate = 0;
    if (!ParseGlobalWithin(event.GetString(), 1, kExpertHighestGlobalRate, rate)) {
        rateBox->SetBackgroundColour(kGlobalRefused);
        Refresh();
        ShowInfoBar("Invalid sampling rate value!\n", wxICON_ERROR);
        return;
    }
    rateBox->SetBackgroundColour(wxNullColour);
    Refresh();
    OnHideInfoBar(event);

    unsigned node = kAllNodes;
    // An unresolved destination and an unknown node both end as null: the rate is still checked,
    // but nothing is proposed.
    const tavorin::TavorinConfig* working =
        GetDestID(node) ? sensor_queries::FindNode(m_workingConfigs, CurrentPort(), node) : nullptr;
    if (working == nullptr) {
        return;
    }
    const std::optional<tavorin::RadioConfig> radio = GlobalRadioOf(working);
    // This branch returns in every case, so the code after it deals only with another radio
    // version or with no radio record.
    if (radio && radio->radioConfigVersion == 0) {
        if (radio->slotFrequency == 0) {
            return;
        }
        // Multiplying first keeps the fraction for the rounding. With 40 slots at 2000, a rate of
        // 250 gives exactly 5, and 130 gives 2.6, which becomes 3.
        const std::uint32_t product = static_cast<std::uint32_t>(radio->nSlots) * static_cast<std::uint32_t>(rate);
        const float samples = static_cast<float>(product) / static_cast<float>(radio->slotFrequency);
        TAVORIN_LOG(1, L"OnChangeSamplingRate: nSamples=" << samples << L", ceil(nSamples)=" << std::ceil(samples)
                                                          << L", fraction=" << std::fabs(samples - std::ceil(samples)));
        // Keeps the proposal between 1 and 40: a rate of 4000 with 40 slots at 2000 would give 80
        // and is cut to 40. The lower bound matters for a slot count of 0, where rounding up would
        // still leave 0.
        const int proposed = samples > kExpertMostProposedSamples ? static_cast<int>(kExpertMostProposedSamples)
                             : samples < 1                  ? 1
                                                            : static_cast<int>(std::ceil(samples));
        frameSize->ChangeValue(wxString::Format("%d", proposed));
        frameSize->SetBackgroundColour(wxNullColour);
        // Both values must be at most 121 for entry 1. Rate 100 at slot frequency 100 selects it,
        // while rate 100 at 2000 selects entry 0. An earlier choice by the user is replaced.
        timer->SetSelection(rate <= static_cast<long>(kExpertSlowClockLimit) && radio->slotFrequency <= kExpertSlowClockLimit ? 1
                                                                                                                  : 0);
        Refresh();
        return;
    }
    if (!working->HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING) || trigger->GetSelection() != 1) {
        return;
    }
    const int transmit = transmitType->GetSelection();
    // An unselected choice is -1, which the cast would turn into 255 with every bit set; the sign
    // test makes it count as no transmit type.
    const auto has = [transmit](tavorin::TransmitType type) {
        return transmit >= 0 &&
               tavorin::GlobalSamplingConfig::CheckTransmitType(static_cast<unsigned char>(transmit), type);
    };
    double proposed = 0;
    // The order decides: radio transmission uses the slots, a node with a radio record but other
    // media takes the divisor 500, and 25 is left for Bluetooth without a radio record.
    if (radio && has(tavorin::TRANSMIT_RADIO)) {
        if (radio->slotFrequency == 0) {
            return;
        }
        // The cast avoids an integer division that would lose the fraction. With 40 slots at 2000
        // and a rate of 130, 40 / 15.38 is 2.6 and rounds up to 3.
        proposed = std::ceil(radio->nSlots / (static_cast<double>(radio->slotFrequency) / rate));
    } else if (radio || !has(tavorin::TRANSMIT_BLUETOOTH)) {
        proposed = std::ceil(rate / 500.0);
    } else {
        // A rate of 1200 proposes 48 here, against 3 with the divisor 500.
        proposed = std::ceil(rate / 25.0);
    }
    frameSize->ChangeValue(wxString::Format("%d", std::max(static_cast<int>(proposed), 1)));
    frameSize->SetBackgroundColour(wxNullColour);
    Refresh();
}
