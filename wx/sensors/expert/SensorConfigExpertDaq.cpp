// The expert dialog's data-acquisition channel area: the channel's settings
// entries in a list, one book page of controls per entry kind, and the
// settings' text form. One walk over the entries serves both filling and
// reading back, so that the two cannot drift apart.
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "data/Encoding.h"
#include "data/config/VyraDAQAutoRail.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "data/config/VyraDAQMetadata.h"
#include "data/config/VyraDAQSettings.h"
#include "data/config/VyraDAQUserGPIO.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace {

using tavorin::VyraDAQDescriptorID;

// Presents a channel's settings entries as list rows with one book page per descriptor kind, and
// reads the edited pages back into the settings. The numeric descriptor ID ties the parts
// together: it indexes the label table, is stored as each row's item data and selects the book
// page. `DaqVisitEntry` names the controls of each entry, while `DaqEntryForm` decides whether
// values flow into the controls or out of them. Both directions first require
// `DaqControlsPresent`, since the form uses the controls without null tests. Reading works on
// copies of the entries, made by `DaqCopyEntries`.
constexpr unsigned kDaqEntryKinds = 18;
constexpr unsigned kDaqGpioSensor = 9;
const char* const kDaqControlPrefix = "sensor_settings_vyra_channel_";
const char* const kDaqGpioSamplerPrefix = "sensor_settings_vyra_channel_user_gpio_ai_";
const wxColour kDaqInvalid(255, 0, 0);

// Indexed by descriptor ID, so the order has to follow the enumeration. The labels are also the
// row texts by which a selection is found again after a refill, and the names used in error
// messages.
const char* const kDaqLabels[kDaqEntryKinds] = {
    "Input Stage",  "SEHV Front End", "DLV Front End",      "DCA Front End",  "Hardware Gain", "Hardware Bias",
    "Current Source", "User Power",   "TEDS",               "Auto-Rail",      "Wakeup & Monitoring",
    "Trigger Source", "LED Behavior", "ADC",                "User GPIO",      "User Calibration", "Metadata",
    "Unknown"};

// The descriptor controls by name suffix; all must exist before the area is touched.
const char* const kDaqCheckSuffixes[] = {
    "input_stage_acdc_coupling", "sehv_front_end_200_imp", "sehv_front_end_1m_imp", "dlv_front_end_enable_10m_imp",
    "dlv_front_end_disable_driven_guard", "dlv_front_end_enable_single_ended", "dca_front_end_enable_single_ended",
    "current_source_enable", "user_power_enable", "user_power_auto_enable", "user_power_on_sleep",
    "auto_rail_enable_operation", "auto_rail_enable_signal_follower", "wakeup_source_enable",
    "wakeup_source_alternate_gpio", "wakeup_source_wireless_stream", "led_override", "adc_override",
    "user_gpio_enable", "user_gpio_di_trigger_rising_edge", "user_gpio_di_trigger_falling_edge",
    "user_calibration_enable"};
const char* const kDaqChoiceSuffixes[] = {"dca_front_end_range", "dca_front_end_corner_freq", "teds_mode",
                                          "wakeup_source_detector_mode", "wakeup_source_monitor_mode", "adc_osr",
                                          "adc_filter", "user_gpio_mode"};
const char* const kDaqTextSuffixes[] = {
    "input_stage_active_fontend", "hardware_gain_gain", "hardware_bias_bias", "current_source_current",
    "auto_rail_max_signal_amp", "auto_rail_signal_headroom", "wakeup_source_event_channel",
    "wakeup_source_monitoring_channel", "wakeup_source_monitor_delay", "wakeup_source_event_holdoff",
    "wakeup_source_lower_threshold", "wakeup_source_higher_threshold", "led_payload", "user_gpio_di_channel",
    "user_gpio_di_holdoff", "user_gpio_do_reserved", "metadata_payload", "unknown_payload"};

// Gives null when the name is not found or belongs to a control of another class.
template <class Control>
Control* DaqNamed(const wxWindow& dialog, const wxString& name)
{
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)));
}

template <class Control>
Control* DaqField(const wxWindow& dialog, const char* suffix)
{
    return DaqNamed<Control>(dialog, wxString(kDaqControlPrefix) + suffix);
}

// The guard for `DaqEntryForm`, which dereferences its lookups directly. A control newly used in
// `DaqVisitEntry` therefore needs its suffix in the matching list above, or its absence would
// crash instead of being reported.
bool DaqControlsPresent(const wxWindow& dialog)
{
    for (const char* suffix : kDaqCheckSuffixes) {
        if (DaqField<wxCheckBox>(dialog, suffix) == nullptr) {
            return false;
        }
    }
    for (const char* suffix : kDaqChoiceSuffixes) {
        if (DaqField<wxChoice>(dialog, suffix) == nullptr) {
            return false;
        }
    }
    for (const char* suffix : kDaqTextSuffixes) {
        if (DaqField<wxTextCtrl>(dialog, suffix) == nullptr) {
            return false;
        }
    }
    return true;
}

// The byte list of the hex text form, without its leading range part.
wxString DaqHexText(const std::vector<unsigned char>& bytes)
{
    // Everything up to the first blank is dropped; a text without a blank gives an empty string.
    return wxString(tavorin::utils::toHex(bytes, 0, 0)).AfterFirst(' ');
}

// Moves the values of one entry between its fields and the controls: into
// the controls when filling, out of them when reading. A text that does not
// parse marks its field red and names the entry once in `messages`.
class DaqEntryForm {
public:
    // The dialog and `messages` are held by reference, so both have to outlive the form. One form
    // serves one pass in one direction.
    DaqEntryForm(const wxWindow& dialog, bool reading, wxString& messages)
        : m_dialog(dialog), m_reading(reading), m_messages(messages)
    {
    }

    void Check(const char* suffix, bool& value) const
    {
        auto* box = DaqField<wxCheckBox>(m_dialog, suffix);
        if (m_reading) {
            value = box->GetValue();
        } else {
            box->SetValue(value);
        }
    }

    // Index = code; without a selection the entry keeps its code.
    void Choice(const char* suffix, std::uint8_t& value) const
    {
        // The lookup is not tested here or in the sibling methods; callers have run
        // `DaqControlsPresent` before they create the form.
        auto* choice = DaqField<wxChoice>(m_dialog, suffix);
        if (m_reading) {
            if (const int selected = choice->GetSelection(); selected != wxNOT_FOUND) {
                value = static_cast<std::uint8_t>(selected);
            }
        } else {
            // A code the list has no item for shows as no selection. Reading then skips the
            // assignment, so an unknown code survives a round trip unchanged.
            choice->SetSelection(value < choice->GetCount() ? static_cast<int>(value) : wxNOT_FOUND);
        }
    }

    // The upper limit comes from the type of the entry's field: for an 8-bit field 255 is accepted
    // and 256 is marked invalid.
    template <class Value>
    void Integer(const char* suffix, Value& value)
    {
        auto* text = DaqField<wxTextCtrl>(m_dialog, suffix);
        if (!m_reading) {
            text->ChangeValue(wxString::Format("%u", static_cast<unsigned>(value)));
            return;
        }
        unsigned long parsed = 0;
        // The minus sign needs its own test because the unsigned conversion accepts it and wraps
        // around, so a large negative text could come out as a small number within the range.
        // Leading blanks are trimmed first so that they cannot hide the sign.
        const bool valid = text->GetValue().ToULong(&parsed) && !text->GetValue().Trim(false).StartsWith("-") &&
                           parsed <= std::numeric_limits<Value>::max();
        if (Mark(*text, valid)) {
            value = static_cast<Value>(parsed);
        }
    }

    void Float(const char* suffix, float& value)
    {
        auto* text = DaqField<wxTextCtrl>(m_dialog, suffix);
        if (!m_reading) {
            text->ChangeValue(wxString::Format("%g", static_cast<double>(value)));
            return;
        }
        double parsed = 0;
        // The entry keeps its previous value when the text does not parse; `Mark` records the
        // failure for `Valid()`.
        if (Mark(*text, axis_fields::ParseNumber(text->GetValue(), parsed))) {
            value = static_cast<float>(parsed);
        }
    }

    void Hex(const char* suffix, std::vector<unsigned char>& bytes) const
    {
        auto* text = DaqField<wxTextCtrl>(m_dialog, suffix);
        if (m_reading) {
            // Whatever `fromHex` returns is stored. There is no call to `Mark`, so a hex field
            // neither turns red nor affects `Valid()`.
            bytes = tavorin::utils::fromHex(text->GetValue().ToStdWstring());
        } else {
            text->ChangeValue(DaqHexText(bytes));
        }
    }

    // Has to run before an entry's fields are read, so that messages carry the right name and the
    // next entry can report again. Filling does without it, because `Mark` is called only when
    // reading.
    void StartEntry(const char* label)
    {
        m_label = label;
        m_entryReported = false;
    }

    bool Reading() const { return m_reading; }
    // Covers all entries visited so far: `StartEntry` does not reset it, so one bad field makes
    // the whole pass invalid.
    bool Valid() const { return m_valid; }

private:
    // Returns `valid` so that callers can assign only on success. A valid text also clears the red
    // of an earlier pass. With two bad fields in one entry both turn red, but one "Invalid
    // Auto-Rail value!" line is added.
    bool Mark(wxTextCtrl& text, bool valid)
    {
        text.SetBackgroundColour(valid ? wxNullColour : kDaqInvalid);
        text.Refresh();
        if (!valid) {
            m_valid = false;
            if (!m_entryReported) {
                m_messages += wxString("Invalid ") + m_label + " value!\n";
                m_entryReported = true;
            }
        }
        return valid;
    }

    const wxWindow& m_dialog;
    bool m_reading;
    wxString& m_messages;
    const char* m_label = "";
    bool m_entryReported = false;
    bool m_valid = true;
};

// Casting the address gives null on a mismatch, where casting the reference would throw.
template <class Entry>
Entry* DaqAs(tavorin::VyraDAQChannelConfig& entry)
{
    return dynamic_cast<Entry*>(&entry);
}

// The entry's fields through `form`; false for an entry whose class does not
// match its ID (left alone). The user-GPIO analog input is the caller's.
bool DaqVisitEntry(DaqEntryForm& form, tavorin::VyraDAQChannelConfig& entry)
{
    using namespace tavorin;
    // The fields are passed by reference, so the same call writes a control when filling and
    // changes the entry when reading. When the class does not match, the case breaks out to the
    // common `return false` without touching a control. A new descriptor kind needs a case here, a
    // label and a book page at the same position.
    switch (entry.GetDescrID()) {
    case VyraDAQDescriptorID::InputStage:
        if (auto* e = DaqAs<VyraDAQChannelConfigInputStage>(entry)) {
            form.Check("input_stage_acdc_coupling", e->selectACDC);
            form.Integer("input_stage_active_fontend", e->activeFrontEndSelect);
            return true;
        }
        break;
    case VyraDAQDescriptorID::SEHVFrontEnd:
        if (auto* e = DaqAs<VyraDAQChannelConfigSEHVFrontEnd>(entry)) {
            form.Check("sehv_front_end_200_imp", e->enable200InputImp);
            form.Check("sehv_front_end_1m_imp", e->force1MInputImpOnAINP);
            return true;
        }
        break;
    case VyraDAQDescriptorID::DLVFrontEnd:
        if (auto* e = DaqAs<VyraDAQChannelConfigDLVFrontEnd>(entry)) {
            form.Check("dlv_front_end_enable_10m_imp", e->enable10mInputImp);
            form.Check("dlv_front_end_disable_driven_guard", e->disableDrivenGuard);
            form.Check("dlv_front_end_enable_single_ended", e->useSingleEndedMode);
            return true;
        }
        break;
    case VyraDAQDescriptorID::DCAFrontEnd:
        if (auto* e = DaqAs<VyraDAQChannelConfigDCAFrontEnd>(entry)) {
            form.Check("dca_front_end_enable_single_ended", e->useSingleEndedMode);
            form.Choice("dca_front_end_range", e->rangeSelect);
            // Choice fields hold the list position itself, so the item order in the dialog
            // resource defines which code is stored.
            form.Choice("dca_front_end_corner_freq", e->cornerFreqBinSelect);
            return true;
        }
        break;
    case VyraDAQDescriptorID::HardwareGain:
        if (auto* e = DaqAs<VyraDAQChannelConfigHardwareGain>(entry)) {
            form.Integer("hardware_gain_gain", e->gain);
            return true;
        }
        break;
    case VyraDAQDescriptorID::HardwareBias:
        if (auto* e = DaqAs<VyraDAQChannelConfigHardwareBias>(entry)) {
            form.Float("hardware_bias_bias", e->bias);
            return true;
        }
        break;
    case VyraDAQDescriptorID::CurrentSource:
        if (auto* e = DaqAs<VyraDAQChannelConfigCurrentSource>(entry)) {
            form.Check("current_source_enable", e->enableCurrentSource);
            form.Float("current_source_current", e->current);
            return true;
        }
        break;
    case VyraDAQDescriptorID::UserPower:
        if (auto* e = DaqAs<VyraDAQChannelConfigUserPower>(entry)) {
            form.Check("user_power_enable", e->enableUserPower);
            form.Check("user_power_auto_enable", e->autoEnableUserPower);
            form.Check("user_power_on_sleep", e->userPowerDuringSleep);
            return true;
        }
        break;
    case VyraDAQDescriptorID::TEDS:
        if (auto* e = DaqAs<VyraDAQChannelConfigTEDS>(entry)) {
            form.Choice("teds_mode", e->tedsMode);
            return true;
        }
        break;
    case VyraDAQDescriptorID::AutoRail:
        if (auto* e = DaqAs<VyraDAQChannelConfigAutoRail>(entry)) {
            form.Check("auto_rail_enable_operation", e->enableAutoRail);
            form.Check("auto_rail_enable_signal_follower", e->enableAutoRailSignalFollower);
            form.Float("auto_rail_max_signal_amp", e->maxSignalAmplitude);
            form.Float("auto_rail_signal_headroom", e->requiredSignalHeadroom);
            return true;
        }
        break;
    case VyraDAQDescriptorID::WakeupSource:
        if (auto* e = DaqAs<VyraDAQChannelConfigWakeupSource>(entry)) {
            form.Check("wakeup_source_enable", e->useAsWakeupSource);
            form.Check("wakeup_source_alternate_gpio", e->useAlternateSourceUserGPIO);
            form.Check("wakeup_source_wireless_stream", e->wirelessStreamWhileMonitoring);
            form.Integer("wakeup_source_event_channel", e->eventChannel);
            form.Choice("wakeup_source_detector_mode", e->detectorMode);
            form.Choice("wakeup_source_monitor_mode", e->monitoringMode);
            form.Integer("wakeup_source_monitoring_channel", e->monitoringChannel);
            form.Integer("wakeup_source_monitor_delay", e->monitoringSwitchDelay);
            form.Integer("wakeup_source_event_holdoff", e->eventHoldOff);
            form.Float("wakeup_source_lower_threshold", e->lowerThreshold);
            form.Float("wakeup_source_higher_threshold", e->higherThreshold);
            return true;
        }
        break;
    case VyraDAQDescriptorID::LedBehavior:
        if (auto* e = DaqAs<VyraDAQChannelConfigLedBehavior>(entry)) {
            form.Check("led_override", e->enableLedOverride);
            // Byte lists are edited as hex text and may change their length, unlike the fixed
            // fields of the other entries.
            form.Hex("led_payload", e->ledBehavior);
            return true;
        }
        break;
    case VyraDAQDescriptorID::ADC:
        if (auto* e = DaqAs<VyraDAQChannelConfigADC>(entry)) {
            form.Check("adc_override", e->enableAdcOverride);
            form.Choice("adc_osr", e->osrSelect);
            form.Choice("adc_filter", e->filterSelect);
            return true;
        }
        break;
    case VyraDAQDescriptorID::UserGPIO:
        if (auto* e = DaqAs<VyraDAQChannelConfigUserGPIO>(entry)) {
            // The mode is the position in the choice list and also the page index of the GPIO
            // book, which `UseVyraDAQSettings` and `OnVyraUserGPIOMode` rely on.
            form.Check("user_gpio_enable", e->enableUserGPIO);
            form.Choice("user_gpio_mode", e->gpioMode);
            form.Check("user_gpio_di_trigger_rising_edge", e->triggerOnRisingEdge);
            form.Check("user_gpio_di_trigger_falling_edge", e->triggerOnFallingEdge);
            form.Integer("user_gpio_di_channel", e->eventChannel);
            form.Integer("user_gpio_di_holdoff", e->eventHoldOff);
            form.Integer("user_gpio_do_reserved", e->reserved);
            return true;
        }
        break;
    case VyraDAQDescriptorID::UserCalibration:
        if (auto* e = DaqAs<VyraDAQChannelConfigUserCalibration>(entry)) {
            form.Check("user_calibration_enable", e->enableUserCalibration);
            return true;
        }
        break;
    case VyraDAQDescriptorID::Metadata:
        if (auto* e = DaqAs<VyraDAQChannelConfigMetadata>(entry)) {
            form.Hex("metadata_payload", e->metadata);
            return true;
        }
        break;
    case VyraDAQDescriptorID::Unknown:
        if (auto* e = DaqAs<VyraDAQChannelConfigUnknown>(entry)) {
            form.Hex("unknown_payload", e->payload);
            return true;
        }
        break;
    // Has a list label but no fields to move, so the result is the same as for an entry that is
    // left alone.
    case VyraDAQDescriptorID::TriggerSource:
        break;
    }
    return false;
}

// Own copies of the entries, through their byte form, so that writing into
// them leaves the node's working configuration as it is.
bool DaqCopyEntries(tavorin::VyraDAQSettings& settings, wxString& messages)
{
    std::vector<unsigned char> bytes;
    try {
        // Serialising can throw; the reason is passed on as a message, and the caller's settings
        // keep their entries.
        settings.GetBytes(bytes, 0);
    } catch (const std::exception& error) {
        messages += wxString("Invalid channel settings: ") + error.what() + "\n";
        return false;
    }
    const tavorin::VyraDAQSettings copied(bytes.data(), 0, static_cast<unsigned>(bytes.size()));
    // A different number of entries means that some did not survive the trip through bytes.
    // Continuing would silently drop part of the channel's settings, so the copy is refused.
    if (copied.descriptors.size() != settings.descriptors.size()) {
        messages += "Invalid channel settings!\n";
        return false;
    }
    // Copies the pointers and not the entries; shared ownership keeps the new entries alive after
    // `copied` is destroyed.
    settings.descriptors = copied.descriptors;
    return true;
}

}  // namespace

// Checks all controls before changing one, so a false result leaves the area as it was. The list
// is refilled from scratch, and the kind that was selected before is selected again if the new
// settings have it.
bool SensorConfigExpertDialog::UseVyraDAQSettings(const tavorin::VyraDAQSettings& settings)
{
    auto* list = DaqNamed<wxListCtrl>(*this, "sensor_settings_vyra_channels_list");
    auto* book = DaqNamed<wxBookCtrlBase>(*this, "sensor_settings_vyra_channels_book");
    auto* gpioBook = DaqNamed<wxBookCtrlBase>(*this, "sensor_settings_vyra_channel_user_gpio_book");
    auto* text = DaqNamed<wxTextCtrl>(*this, "sensor_settings_vyra_channel_text");
    if (list == nullptr || book == nullptr || gpioBook == nullptr || text == nullptr || !DaqControlsPresent(*this)) {
        ReportUnavailable("UseVyraDAQSettings");
        return false;
    }
    // Kept as text and not as a row number, because the same kind may sit in another row, or be
    // missing, after the refill. It has to be read before the rows are deleted.
    wxString remembered;
    if (const long selected = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); selected != -1) {
        remembered = list->GetItemText(selected);
    }
    list->DeleteAllItems();
    // After the rows are gone: emptying the list may report a focus of its own.
    if (book->GetPageCount() > 0) {
        // The last page is what stays visible when the settings have no entries; otherwise the
        // selection at the end turns to the page of the chosen row.
        book->ChangeSelection(book->GetPageCount() - 1);
    }
    if (list->GetColumnCount() == 0) {
        list->AppendColumn("Descriptor", wxLIST_FORMAT_LEFT, FromDIP(150));
    }
    text->ChangeValue(wxString(settings.ToString()));

    // The form needs a message target, but nothing is written to it while filling.
    wxString unused;
    DaqEntryForm form(*this, false, unused);
    for (const auto& entry : settings.descriptors) {
        // A null entry gets a placeholder ID just so that the conversion has a value; the next
        // test skips it. IDs beyond the label table are skipped too, as they have neither a label
        // nor a page.
        const auto id = static_cast<unsigned>(entry ? entry->GetDescrID() : VyraDAQDescriptorID::Unknown);
        if (entry == nullptr || id >= kDaqEntryKinds) {
            continue;
        }
        const long row = list->InsertItem(list->GetItemCount(), kDaqLabels[id]);
        // The ID travels with the row because row numbers and page numbers differ: settings with
        // only ADC and Metadata entries fill rows 0 and 1 but need the pages of their own kinds.
        list->SetItemData(row, static_cast<long>(id));
        DaqVisitEntry(form, *entry);
        if (entry->GetDescrID() == VyraDAQDescriptorID::TEDS) {
            FillTEDSResults(false);
        }
        if (const auto* gpio = dynamic_cast<const tavorin::VyraDAQChannelConfigUserGPIO*>(entry.get())) {
            // Setting the mode choice from code sends no event, so `OnVyraUserGPIOMode` does not
            // run and the inner book is turned here. A mode without a page leaves the book where
            // it is.
            if (gpio->gpioMode < gpioBook->GetPageCount()) {
                gpioBook->ChangeSelection(gpio->gpioMode);
            }
            UseSamplerConfig(gpio->analogIn, kDaqGpioSamplerPrefix, gpio->analogIn.GetMaxRate());
        }
    }

    // Searches from the start for the full label. If nothing was selected before or the kind is
    // gone, the first row is taken; an empty list selects nothing.
    long shown = remembered.empty() ? -1 : list->FindItem(-1, remembered);
    if (shown == -1 && list->GetItemCount() > 0) {
        shown = 0;
    }
    if (shown != -1) {
        list->SetItemState(shown, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        list->EnsureVisible(shown);
        // The toolkit need not report a focus that did not move: the page is turned here too.
        const auto page = static_cast<std::size_t>(list->GetItemData(shown));
        if (page < book->GetPageCount()) {
            book->ChangeSelection(page);
        }
    }
    return true;
}

// `settings` is both input and output: its entries are replaced by copies, and the values on the
// pages are written into those. After a false result for invalid fields, the valid ones have
// already been taken over, so callers have to look at the result before using the settings.
bool SensorConfigExpertDialog::GetVyraDAQSettings(const unsigned int& nodeID, tavorin::VyraDAQSettings& settings,
                                                  wxString& messages)
{
    if (!DaqControlsPresent(*this)) {
        ReportUnavailable("GetVyraDAQSettings");
        return false;
    }
    // Must come before the first read. The entries are reached through shared pointers, so writing
    // without the copy would change the configuration they came from.
    if (!DaqCopyEntries(settings, messages)) {
        return false;
    }
    DaqEntryForm form(*this, true, messages);
    for (const auto& entry : settings.descriptors) {
        const auto id = static_cast<unsigned>(entry->GetDescrID());
        if (id >= kDaqEntryKinds) {
            continue;
        }
        // The label is set before the visit so that a bad field is reported under this entry's
        // name.
        form.StartEntry(kDaqLabels[id]);
        DaqVisitEntry(form, *entry);
        if (auto* gpio = dynamic_cast<tavorin::VyraDAQChannelConfigUserGPIO*>(entry.get())) {
            // Its messages are not the page's: the markings and corrections stand.
            wxString dropped;
            // Reads the analog input that `DaqVisitEntry` leaves out, with the same control prefix
            // as the filling side. Its return value is not used, so the final result rests on the
            // form's fields alone.
            GetSamplerConfig(gpio->analogIn, nodeID, kDaqGpioSamplerPrefix, dropped, gpio->analogIn.GetMaxRate(),
                             tavorin::CONFIG_SINGLE_AXIS, kDaqGpioSensor, -1);
        }
    }
    Refresh();
    return form.Valid();
}

void SensorConfigExpertDialog::OnVyraListClicked(wxListEvent& event)
{
    auto* book = DaqNamed<wxBookCtrlBase>(*this, "sensor_settings_vyra_channels_book");
    if (book == nullptr) {
        ReportUnavailable("OnVyraListClicked");
        return;
    }
    // The event carries the row's item data, which `UseVyraDAQSettings` set to the descriptor ID.
    // A negative value would become a huge number in the cast and then fail the page count test.
    const auto page = static_cast<std::size_t>(event.GetData());
    // An index of -1 means the event belongs to no row, and its data would then say nothing about
    // a page.
    if (event.GetIndex() >= 0 && page < book->GetPageCount()) {
        book->ChangeSelection(page);
    }
}

void SensorConfigExpertDialog::OnVyraUserGPIOMode(wxCommandEvent& event)
{
    auto* book = DaqNamed<wxBookCtrlBase>(*this, "sensor_settings_vyra_channel_user_gpio_book");
    if (book == nullptr) {
        ReportUnavailable("OnVyraUserGPIOMode");
        return;
    }
    const int mode = event.GetSelection();
    // The sign is tested before the cast, because no selection is -1. A mode without a page of its
    // own keeps the current one.
    if (mode >= 0 && static_cast<std::size_t>(mode) < book->GetPageCount()) {
        book->ChangeSelection(static_cast<std::size_t>(mode));
    }
}
