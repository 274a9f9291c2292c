// The novice dialog's page of one data-acquisition channel: its sampling
// flags and rate, its input type with the type's own controls on a book of
// sub-pages, the shared gain, the IEPE current, the sensor excitation switch
// and the user's conversion factor, which lives in the node's GUI record.
#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <exception>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "dll/DebugLog.h"
#include "dll/VyraChannelEdit.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/SensorSettingsDialogRates.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/sensors/novice/SensorSettingsSamplingFields.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

using tavorin::VyraDAQDescriptorID;

// The sensor ID under which the page looks up single-axis configurations and capabilities.
constexpr unsigned kDaqPageSensor = 2;
// The gain is stored in sixteen bits, so a larger number would be cut off by the cast.
constexpr unsigned long kDaqPageLargestGain = 65535;
// The current a source of hardware ID 0 can drive, in mA.
constexpr double kDaqPageLargestCurrentOfSource0 = 16.4992;
// The sampling channel is stored in eight bits. The search for a free number and its bitset both
// end here.
constexpr unsigned kDaqPageLastChannel = 255;
// Red marks input that is refused. The other colour marks a sampling rate that is accepted with a
// warning.
const wxColour kDaqPageInvalid(255, 0, 0);
const wxColour kDaqPageNote(255, 128, 0);

// The input types in the order of their radio buttons and book pages.
enum DaqInputType : int { kDaqLowVoltage = 0, kDaqHighVoltage, kDaqIEPE, kDaqCharge, kDaq420mA, kDaqTypeCount };
// The empty page follows the five type pages 0 to 4, so a further input type would have to move
// this index along.
constexpr int kDaqNoTypePage = 5;
// These names are part of the controls' resource names, and their order must follow the enum. For
// "iepe" the radio button ends in "channel_iepe" and its gain box in "channel_iepe_gain".
constexpr const char* kDaqTypeNames[kDaqTypeCount] = {"low_voltage", "high_voltage", "iepe", "charge", "420ma"};
// The codes of the input stage's front-end choice.
constexpr std::uint8_t kDaqFrontEndSEHV = 1;
constexpr std::uint8_t kDaqFrontEndDLV = 2;
constexpr std::uint8_t kDaqFrontEndDCA = 3;

template <class Control>
Control* DaqControl(wxWindow& dialog, const wxString& suffix)
{
    // The result is null both when the dialog has no such control and when the control is of
    // another class, so one null check covers the two cases.
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID("sensor_settings_novice_vyra_" + suffix)));
}

// The page's controls, looked up anew by each method that needs them. The dialog's window tree
// owns the controls, and the pointers here may be null. Complete has to be asked before they are
// used, except where a handler checks the few it needs by itself.
struct DaqPageControls {
    wxCheckBox* enableSampling;
    wxCheckBox* transmit;
    wxCheckBox* log;
    wxComboBox* samplingRate;
    wxComboBox* conversion;
    std::array<wxRadioButton*, kDaqTypeCount> types{};
    std::array<wxTextCtrl*, kDaqTypeCount> gains{};
    wxChoice* lowVoltageMode;
    wxChoice* lowVoltageImpedance;
    wxChoice* lowVoltageCoupling;
    wxChoice* highVoltageCoupling;
    wxChoice* chargeMode;
    wxChoice* chargeRange;
    wxTextCtrl* current;
    wxCheckBox* excitation;
    wxBookCtrlBase* book;

    explicit DaqPageControls(wxWindow& dialog)
        : enableSampling(DaqControl<wxCheckBox>(dialog, "enable_sampling")),
          transmit(DaqControl<wxCheckBox>(dialog, "transmit")),
          log(DaqControl<wxCheckBox>(dialog, "log")),
          samplingRate(DaqControl<wxComboBox>(dialog, "sampling_rate")),
          conversion(DaqControl<wxComboBox>(dialog, "conversion")),
          lowVoltageMode(DaqControl<wxChoice>(dialog, "channel_low_voltage_mode")),
          lowVoltageImpedance(DaqControl<wxChoice>(dialog, "channel_low_voltage_input_imp")),
          lowVoltageCoupling(DaqControl<wxChoice>(dialog, "channel_low_voltage_coupling")),
          highVoltageCoupling(DaqControl<wxChoice>(dialog, "channel_high_voltage_coupling")),
          chargeMode(DaqControl<wxChoice>(dialog, "channel_charge_mode")),
          chargeRange(DaqControl<wxChoice>(dialog, "channel_charge_range")),
          current(DaqControl<wxTextCtrl>(dialog, "channel_iepe_current")),
          excitation(DaqControl<wxCheckBox>(dialog, "channel_sensor_excitation")),
          book(DaqControl<wxBookCtrlBase>(dialog, "channel_book"))
    {
        // One pass over the types fills both arrays, so the same index leads to a type's radio
        // button, its gain box and its book page.
        for (int type = 0; type < kDaqTypeCount; ++type) {
            types[type] = DaqControl<wxRadioButton>(dialog, wxString("channel_") + kDaqTypeNames[type]);
            gains[type] = DaqControl<wxTextCtrl>(dialog, wxString("channel_") + kDaqTypeNames[type] + "_gain");
        }
    }

    // What the fill and the read-back need (the book only serves the type handler).
    bool Complete() const
    {
        const auto present = [](const auto* control) { return control != nullptr; };
        return enableSampling != nullptr && transmit != nullptr && log != nullptr && samplingRate != nullptr &&
               conversion != nullptr && std::all_of(types.begin(), types.end(), present) &&
               std::all_of(gains.begin(), gains.end(), present) && lowVoltageMode != nullptr &&
               lowVoltageImpedance != nullptr && lowVoltageCoupling != nullptr && highVoltageCoupling != nullptr &&
               chargeMode != nullptr && chargeRange != nullptr && current != nullptr && excitation != nullptr;
    }

    // The type the page shows: none while the book shows its empty page,
    // since the toolkit cannot clear a radio group.
    int ShownType() const
    {
        if (book != nullptr && book->GetSelection() == kDaqNoTypePage) {
            return -1;
        }
        // The radio buttons are used without a null check here, so this may be called only once
        // Complete has returned true.
        for (int type = 0; type < kDaqTypeCount; ++type) {
            if (types[type]->GetValue()) {
                return type;
            }
        }
        return -1;
    }
};

// A code as the choice's item; no selection for a code it has no item of.
void SelectDaqCode(wxChoice& choice, unsigned code)
{
    choice.SetSelection(code < choice.GetCount() ? static_cast<int>(code) : wxNOT_FOUND);
}

// A flag whose item 0 stands for "on"; without a selection it stays as it is.
void ReadDaqFlag(const wxChoice& choice, bool& flag)
{
    if (const int selected = choice.GetSelection(); selected != wxNOT_FOUND) {
        flag = selected == 0;
    }
}

// Null when the descriptor has no settings and also when they are of another kind. The pointer
// stays owned by the descriptor and must not outlive it. Although the descriptor is const, the
// settings behind the pointer can be changed.
tavorin::VyraDAQSettings* DaqSettingsOf(const tavorin::SingleAxisConfig& descriptor)
{
    return dynamic_cast<tavorin::VyraDAQSettings*>(descriptor.specificSensorSettings.get());
}

// The entry of `id`, made with its defaults in ID order when missing (also in an empty list).
template <class Entry>
std::shared_ptr<Entry> DaqEntry(tavorin::VyraDAQSettings& settings, VyraDAQDescriptorID id)
{
    // The cast yields null if the entry under this ID is of a class other than the one asked for.
    // In a list that is not empty the result then stays null, so callers have to check it.
    auto entry = std::dynamic_pointer_cast<Entry>(tavorin::GetVyraChannelConfigPtr(settings.descriptors, id));
    if (entry == nullptr && settings.descriptors.empty()) {
        entry = std::make_shared<Entry>();
        settings.descriptors.push_back(entry);
    }
    return entry;
}

// One instance can be present as a configuration, as a capability or as both, hence the kind. The
// page asks this before it fetches a descriptor by its instance number.
bool HasDaqInstance(const tavorin::TavorinConfig& config, unsigned instance, tavorin::AxisConfigDescriptorType kind)
{
    const std::vector<unsigned> instances = config.GetInstances(tavorin::CONFIG_SINGLE_AXIS, kDaqPageSensor, kind);
    return std::find(instances.begin(), instances.end(), instance) != instances.end();
}

// The capability entry of `id` that the node reported for the channel; null without one.
template <class Capability>
const Capability* DaqCapability(const tavorin::TavorinConfig& received, unsigned instance, VyraDAQDescriptorID id)
{
    if (!HasDaqInstance(received, instance, tavorin::AXIS_CAPABILITY)) {
        return nullptr;
    }
    // The returned entry points into the received configuration and is valid no longer than that
    // configuration's list.
    const auto* list = dynamic_cast<const tavorin::VyraDAQCapabilities*>(
        received.GetSingleAxisCapability(kDaqPageSensor, static_cast<int>(instance)).specificSensorSettings.get());
    if (list == nullptr) {
        return nullptr;
    }
    for (const auto& entry : list->descriptors) {
        // The first entry with the ID decides: if it is of another class the result is null, and
        // later entries are not tried.
        if (entry != nullptr && entry->GetDescrID() == id) {
            return dynamic_cast<const Capability*>(entry.get());
        }
    }
    return nullptr;
}

}  // namespace

// Fills the page from the configuration of one channel. The checks that can return false come
// before the first control is written, so a refused fill leaves the page as it was. The settings
// entries are then walked to fill the type-specific controls and to collect what tells the input
// type, and OnVyraChannelType finally shows that type through a made-up event.
bool SensorConfigNoviceDialog::UseVyraDAQSettings(const tavorin::TavorinConfig& config, unsigned channel)
{
    const DaqPageControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseVyraDAQSettings");
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!GetDestID(nodeID)) {
        return false;
    }
    // The channel's rate is held as a divider of this global rate, so with a rate of 0 there is
    // nothing to show and the fill is refused.
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    if (global == 0 || !HasDaqInstance(config, channel, tavorin::AXIS_CONFIGURATION)) {
        return false;
    }
    // Until the method returns, events that reach the dialog are blocked, so that setting a
    // control does not read the half-filled page back. The direct calls of OnVyraChannelType are
    // plain method calls and still run.
    wxEventBlocker blocker(this);
    const tavorin::SingleAxisConfig& descriptor = config.GetSingleAxisConfig(kDaqPageSensor, static_cast<int>(channel));
    controls.enableSampling->SetValue(descriptor.enableSampling);
    controls.transmit->SetValue(descriptor.enableTransmit);
    controls.log->SetValue(descriptor.enableLogging);
    // The current rate is the global one over the divider: 1000 with divider 4 is shown as 250.
    FillSamplingRateSensorBox(controls.samplingRate, descriptor.GetMaxRate(), global,
                              static_cast<double>(global) / descriptor.mod);

    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(CurrentPort(), nodeID);
    const auto& factors = m_mainFrame->GetConfig().GetNodeInfo(nodeID, info.serialNr).conversions;
    // The page counts channels from 1 and the factors are keyed from 0, so channel 3 has its
    // factor under key 2. UpdateVyraConversion uses the same key as a bit position in the
    // channel's instance mask.
    const auto factor = factors.find(channel - 1);
    controls.conversion->SetValue(factor == factors.end() ? wxString() : wxString::Format("%g", factor->second));
    // Marks left by an earlier read-back belong to text that is being replaced, so they are
    // cleared here.
    controls.conversion->SetBackgroundColour(wxNullColour);
    controls.current->SetBackgroundColour(wxNullColour);
    for (wxTextCtrl* gain : controls.gains) {
        gain->SetBackgroundColour(wxNullColour);
    }

    const tavorin::VyraDAQSettings* settings = DaqSettingsOf(descriptor);
    if (settings == nullptr) {
        // An event that matches no type button makes the handler turn the book to its empty page.
        wxCommandEvent none;
        OnVyraChannelType(none);
        return true;
    }
    // These three values come from different entries, which may stand in any order, so the input
    // type is settled after the loop and not inside it.
    std::uint8_t frontEnd = 0;
    bool highImpedance200 = false;
    bool currentSourceOn = false;
    for (const auto& entry : settings->descriptors) {
        if (entry == nullptr) {
            continue;
        }
        switch (entry->GetDescrID()) {
        case VyraDAQDescriptorID::InputStage:
            if (const auto* stage = dynamic_cast<const tavorin::VyraDAQChannelConfigInputStage*>(entry.get())) {
                frontEnd = stage->activeFrontEndSelect;
                // The coupling is a single flag of the input stage, but two types have a box for
                // it. Both boxes are filled, and the read-back takes the one of the type that is
                // shown.
                SelectDaqCode(*controls.lowVoltageCoupling, stage->selectACDC ? 0 : 1);
                SelectDaqCode(*controls.highVoltageCoupling, stage->selectACDC ? 0 : 1);
            }
            break;
        case VyraDAQDescriptorID::SEHVFrontEnd:
            if (const auto* sehv = dynamic_cast<const tavorin::VyraDAQChannelConfigSEHVFrontEnd*>(entry.get())) {
                highImpedance200 = sehv->enable200InputImp;
            }
            break;
        case VyraDAQDescriptorID::DLVFrontEnd:
            if (const auto* dlv = dynamic_cast<const tavorin::VyraDAQChannelConfigDLVFrontEnd*>(entry.get())) {
                // Item 0 stands for a flag that is on, the same convention by which ReadDaqFlag
                // turns the selection back into the flag.
                SelectDaqCode(*controls.lowVoltageMode, dlv->useSingleEndedMode ? 0 : 1);
                SelectDaqCode(*controls.lowVoltageImpedance, dlv->enable10mInputImp ? 0 : 1);
            }
            break;
        case VyraDAQDescriptorID::DCAFrontEnd:
            if (const auto* dca = dynamic_cast<const tavorin::VyraDAQChannelConfigDCAFrontEnd*>(entry.get())) {
                SelectDaqCode(*controls.chargeMode, dca->useSingleEndedMode ? 0 : 1);
                // Unlike the flags, the range is the item number itself, and the read-back stores
                // the selection unchanged.
                SelectDaqCode(*controls.chargeRange, dca->rangeSelect);
            }
            break;
        case VyraDAQDescriptorID::HardwareGain:
            if (const auto* gain = dynamic_cast<const tavorin::VyraDAQChannelConfigHardwareGain*>(entry.get())) {
                // The channel has one gain, so the box of each type receives it. ChangeValue is
                // used because it sends no text event, unlike SetValue.
                for (wxTextCtrl* box : controls.gains) {
                    box->ChangeValue(wxString::Format("%u", unsigned{gain->gain}));
                }
            }
            break;
        case VyraDAQDescriptorID::CurrentSource:
            if (const auto* source = dynamic_cast<const tavorin::VyraDAQChannelConfigCurrentSource*>(entry.get())) {
                currentSourceOn = source->enableCurrentSource;
                // The entry holds the current in amperes and the box shows milliamperes: 0.004
                // appears as 4.
                controls.current->ChangeValue(wxString::Format("%g", static_cast<double>(source->current * 1000.0f)));
            }
            break;
        case VyraDAQDescriptorID::UserPower:
            if (const auto* power = dynamic_cast<const tavorin::VyraDAQChannelConfigUserPower*>(entry.get())) {
                controls.excitation->SetValue(power->enableUserPower);
            }
            break;
        default:
            break;
        }
    }
    // IEPE has no front-end code of its own: it is the SEHV front end with the current source
    // switched on. A source that is on behind another front end does not count.
    const bool iepe = frontEnd == kDaqFrontEndSEHV && currentSourceOn;
    // For IEPE the excitation box is locked and shown as checked. This has to follow the loop,
    // where a user-power entry may have set the box to something else. GetVyraDAQSettings later
    // takes the locked state as a sign that the check mark was forced.
    controls.excitation->Enable(!iepe);
    int type = -1;
    if (iepe) {
        type = kDaqIEPE;
        controls.excitation->SetValue(true);
    } else if (frontEnd == kDaqFrontEndSEHV) {
        // High voltage and 4-20 mA share the front end, and the input impedance flag alone tells
        // them apart.
        type = highImpedance200 ? kDaq420mA : kDaqHighVoltage;
    } else if (frontEnd == kDaqFrontEndDLV) {
        type = kDaqLowVoltage;
    } else if (frontEnd == kDaqFrontEndDCA) {
        type = kDaqCharge;
    }
    // Extra long 1: the page only shows the type, nothing is read back.
    wxCommandEvent shown(wxEVT_RADIOBUTTON, type < 0 ? 0 : controls.types[type]->GetId());
    shown.SetExtraLong(1);
    OnVyraChannelType(shown);
    return true;
}

// Reads the page back into a record with this one channel. The sampling fields start from the
// working copy, the channel settings from what the node reported, and the controls of the shown
// type are laid over both. Bad input is marked and collected, so that one pass shows each bad
// field, and the result is then null. The user's conversion factor is not part of the record: it
// goes to the node's GUI record, and only after the rest of the page was accepted.
std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetVyraDAQSettings(const unsigned& nodeID,
                                                                                      unsigned channel)
{
    const DaqPageControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetVyraDAQSettings");
        return nullptr;
    }
    const wxString port = CurrentPort();
    const tavorin::TavorinConfig* working = nullptr;
    const tavorin::TavorinConfig* received = nullptr;
    if (!FindBothCopies(nodeID, working, received) ||
        !HasDaqInstance(*working, channel, tavorin::AXIS_CONFIGURATION) ||
        !HasDaqInstance(*received, channel, tavorin::AXIS_CONFIGURATION)) {
        return nullptr;
    }
    const int instance = static_cast<int>(channel);
    // A copy is edited, so the working configuration does not change here. The settings are built
    // as a separate object and swapped in further down, so nothing is written through the settings
    // pointer that was copied along.
    auto descriptor = std::make_shared<tavorin::SingleAxisConfig>(working->GetSingleAxisConfig(kDaqPageSensor, instance));
    const tavorin::SingleAxisConfig& reference = received->GetSingleAxisConfig(kDaqPageSensor, instance);
    // Without channel settings on either side there is nothing the page could keep.
    const tavorin::VyraDAQSettings* receivedSettings = DaqSettingsOf(reference);
    if (receivedSettings == nullptr || DaqSettingsOf(*descriptor) == nullptr) {
        return nullptr;
    }
    wxString errors;
    bool failed = false;

    descriptor->enableSampling = controls.enableSampling->GetValue();
    descriptor->enableTransmit = controls.transmit->GetValue();
    descriptor->enableLogging = controls.log->GetValue();
    const unsigned global = GetGlobalSamplingRate(port, nodeID);
    double rate = 0;
    if (!sampling_fields::ReadSixteenBitRate(controls.samplingRate->GetValue(), global, rate)) {
        controls.samplingRate->SetBackgroundColour(kDaqPageInvalid);
        errors += "Invalid sampling rate!\n";
        failed = true;
    } else {
        wxString note;
        // A rate that fails this check is not an error: the note is shown, the box is coloured and
        // the page still applies.
        if (sampling_rates::ValidateSamplingRate(descriptor->GetMaxRate(), global, rate, note)) {
            controls.samplingRate->SetBackgroundColour(wxNullColour);
        } else {
            controls.samplingRate->SetBackgroundColour(kDaqPageNote);
            ShowInfoBar(note, wxICON_WARNING);
        }
        // A node without a global rate keeps its divider.
        if (rate > 0 && std::trunc(global / rate) >= 1) {
            // The divider is cut to a whole number: a global rate of 1000 and a wanted 300 give
            // 3.33, stored as 3, which samples at about 333. A wanted 2000 gives 0.5, which the
            // condition turns away, so the old divider stays.
            descriptor->mod = static_cast<std::uint16_t>(std::trunc(global / rate));
        }
        // A divider equal to the reported one takes over the reported flag, so an unchanged rate
        // does not count as a change. Any other divider sets the flag.
        descriptor->adoptMod = descriptor->mod == reference.mod ? reference.adoptMod : true;
    }

    std::shared_ptr<tavorin::VyraDAQSettings> settings;
    try {
        // From the received text form: every entry the page does not write keeps the node's value.
        settings = std::make_shared<tavorin::VyraDAQSettings>(receivedSettings->ToString());
    } catch (const std::exception& error) {
        // The settings constructor can throw while it reads the text. The reason goes to the log
        // and no record is made.
        TAVORIN_LOG(0, wxString(error.what()).ToStdWstring());
        return nullptr;
    }
    // The input stage and the current source are needed whatever the type, so the read-back stops
    // if either entry is of an unexpected class.
    const auto stage = DaqEntry<tavorin::VyraDAQChannelConfigInputStage>(*settings, VyraDAQDescriptorID::InputStage);
    const auto source =
        DaqEntry<tavorin::VyraDAQChannelConfigCurrentSource>(*settings, VyraDAQDescriptorID::CurrentSource);
    if (stage == nullptr || source == nullptr) {
        return nullptr;
    }
    // The source starts out off and only a valid IEPE current turns it on again. This is what
    // switches it off when the user moves from IEPE to another type.
    source->enableCurrentSource = false;

    const int type = controls.ShownType();
    if (type == kDaqIEPE) {
        // Only the box is forced for IEPE. The user-power entry is not touched and keeps the value
        // the node reported.
        controls.excitation->Disable();
        controls.excitation->SetValue(true);
    } else if (const auto power =
                   DaqEntry<tavorin::VyraDAQChannelConfigUserPower>(*settings, VyraDAQDescriptorID::UserPower)) {
        // A disabled box means that the page showed IEPE before, so its check mark was forced and
        // is not the user's choice. The reported value has to be put back before the box is
        // enabled and read, or leaving IEPE would switch the excitation on.
        if (!controls.excitation->IsEnabled()) {
            controls.excitation->SetValue(power->enableUserPower);
        }
        controls.excitation->Enable();
        power->enableUserPower = controls.excitation->GetValue();
    }

    // Shared by the three types on the SEHV front end. Each of them must write the flag, since the
    // fill tells 4-20 mA from high voltage by it.
    const auto sehv = [&settings](bool impedance200) {
        if (const auto front =
                DaqEntry<tavorin::VyraDAQChannelConfigSEHVFrontEnd>(*settings, VyraDAQDescriptorID::SEHVFrontEnd)) {
            front->enable200InputImp = impedance200;
        }
    };
    // Each case writes the entries of its own front end, and those of the other front ends keep
    // the reported values. Without a shown type the front-end choice stays as reported too.
    switch (type) {
    case kDaqLowVoltage:
        ReadDaqFlag(*controls.lowVoltageCoupling, stage->selectACDC);
        stage->activeFrontEndSelect = kDaqFrontEndDLV;
        if (const auto dlv =
                DaqEntry<tavorin::VyraDAQChannelConfigDLVFrontEnd>(*settings, VyraDAQDescriptorID::DLVFrontEnd)) {
            ReadDaqFlag(*controls.lowVoltageImpedance, dlv->enable10mInputImp);
            // No control on the page stands for this flag, so choosing low voltage clears it
            // whatever the node reported.
            dlv->disableDrivenGuard = false;
            ReadDaqFlag(*controls.lowVoltageMode, dlv->useSingleEndedMode);
        }
        break;
    case kDaqHighVoltage:
        ReadDaqFlag(*controls.highVoltageCoupling, stage->selectACDC);
        stage->activeFrontEndSelect = kDaqFrontEndSEHV;
        sehv(false);
        break;
    case kDaqIEPE: {
        // IEPE has no coupling box, so the flag is fixed here. The charge and 4-20 mA cases fix it
        // to the opposite value.
        stage->selectACDC = true;
        stage->activeFrontEndSelect = kDaqFrontEndSEHV;
        sehv(false);
        double current = 0;
        // The current is typed in milliamperes and must be above zero. An entry of 4 is stored as
        // 0.004.
        bool valid = axis_fields::ParseNumber(controls.current->GetValue(), current) && current > 0;
        const auto* capability = DaqCapability<tavorin::VyraDAQChannelCapabilityCurrentSource>(
            *received, channel, VyraDAQDescriptorID::CurrentSource);
        // The upper limit applies only if the node reported a current source of hardware ID 0: 16
        // passes there and 17 is refused. With another ID, or without a reported capability, no
        // upper limit is checked.
        if (capability != nullptr && capability->hardwareID == 0 && current > kDaqPageLargestCurrentOfSource0) {
            valid = false;
        }
        controls.current->SetBackgroundColour(valid ? wxNullColour : kDaqPageInvalid);
        if (valid) {
            source->enableCurrentSource = true;
            source->current = static_cast<float>(current / 1000.0);
        } else {
            errors += "Invalid current!\n";
            failed = true;
        }
        break;
    }
    case kDaqCharge:
        stage->selectACDC = false;
        stage->activeFrontEndSelect = kDaqFrontEndDCA;
        if (const auto dca =
                DaqEntry<tavorin::VyraDAQChannelConfigDCAFrontEnd>(*settings, VyraDAQDescriptorID::DCAFrontEnd)) {
            ReadDaqFlag(*controls.chargeMode, dca->useSingleEndedMode);
            // Without a selection the reported range stays, as with the flags. That is the case
            // after the fill met a code for which the box has no item.
            if (const int range = controls.chargeRange->GetSelection(); range != wxNOT_FOUND) {
                dca->rangeSelect = static_cast<std::uint8_t>(range);
            }
        }
        break;
    case kDaq420mA:
        stage->selectACDC = false;
        stage->activeFrontEndSelect = kDaqFrontEndSEHV;
        sehv(true);
        break;
    default:
        break;
    }

    // Only the box of the shown type is read. Without a type the reported gain stays.
    if (type >= 0) {
        wxTextCtrl* box = controls.gains[type];
        const wxString text = box->GetValue().Strip(wxString::both);
        unsigned long gain = 0;
        // The digits are checked before the conversion because ToULong follows strtoul, which
        // accepts a sign and turns -1 into a huge number.
        bool valid = !text.empty() && text.find_first_not_of("0123456789") == wxString::npos &&
                     text.ToULong(&gain, 10) && gain > 0 && gain <= kDaqPageLargestGain;
        const auto* capability = DaqCapability<tavorin::VyraDAQChannelCapabilityHardwareGain>(
            *received, channel, VyraDAQDescriptorID::HardwareGain);
        // The largest gain is the step size times two to the power of the gain bits, rounded. A
        // step of 0.5 with 8 bits allows 128 and refuses 129. Without a reported capability the
        // sixteen-bit limit alone applies.
        if (capability != nullptr &&
            static_cast<double>(gain) > std::round(capability->gainStepSize * std::ldexp(1.0, capability->gainBits))) {
            valid = false;
        }
        box->SetBackgroundColour(valid ? wxNullColour : kDaqPageInvalid);
        if (valid) {
            if (const auto hardware =
                    DaqEntry<tavorin::VyraDAQChannelConfigHardwareGain>(*settings, VyraDAQDescriptorID::HardwareGain)) {
                hardware->gain = static_cast<std::uint16_t>(gain);
            }
        } else {
            errors += "Invalid gain!\n";
            failed = true;
        }
    }

    descriptor->specificSensorSettings = settings;
    bool noChannel = false;
    // This has to follow the sampling fields above, because the choice compares the new divider
    // and flags with those of the other channels.
    const int samplingChannel = DetermineVyraChannel(nodeID, *descriptor, noChannel);
    // Repainted before the exit for failures, so that the changed colours show in either case.
    Refresh(true);
    if (failed || noChannel) {
        if (!errors.empty()) {
            ShowInfoBar(errors, wxICON_ERROR);
        }
        return nullptr;
    }
    descriptor->samplingChannel = static_cast<std::uint8_t>(samplingChannel);

    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(port, nodeID);
    // A reference into the node's GUI record, so the changes below take effect there at once. They
    // come after the exit for failures, so a refused page leaves the held factors alone.
    auto& factors = m_mainFrame->GetConfig().GetNodeInfo(nodeID, info.serialNr).conversions;
    const wxString factorText = controls.conversion->GetValue().Strip(wxString::both);
    double factor = 0;
    if (factorText.empty()) {
        controls.conversion->SetBackgroundColour(wxNullColour);
        // An empty box means no factor. UpdateVyraConversion then drops the custom channels that
        // no remaining factor asks for.
        factors.erase(channel - 1);
        UpdateVyraConversion(port, nodeID);
    } else if (!axis_fields::ParseNumber(factorText, factor) || factor == 0) {
        // A bad factor keeps the one held; the rest of the page still applies.
        controls.conversion->SetBackgroundColour(kDaqPageInvalid);
    } else {
        controls.conversion->SetBackgroundColour(wxNullColour);
        // The factor is stored first because UpdateVyraConversion reads the factors from the GUI
        // record and is not given the new one.
        factors[channel - 1] = factor;
        UpdateVyraConversion(port, nodeID);
    }

    // The record carries this one channel, under the configuration revision the node reported.
    auto record = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_SINGLE_AXIS);
    record->configRevision = received->GetGenericSensorConfig(tavorin::CONFIG_SINGLE_AXIS).configRevision;
    record->descriptors.push_back(descriptor);
    return record;
}

// Picks the sampling channel by preference: one already used with the same settings, then the
// channel's own if no other acquisition channel uses it, then the lowest free number. Suppose two
// channels share number 7 with divider 4 in the working copy and one is changed to 8: nothing
// matches and two share, so it moves to a free number. Had it been alone on 7, it would have
// stayed. The error flag is set only when a new number is needed and none is free.
int SensorConfigNoviceDialog::DetermineVyraChannel(unsigned nodeID, const tavorin::SingleAxisConfig& descriptor,
                                                   bool& error)
{
    error = false;
    const tavorin::TavorinConfig* working = WorkingConfig(nodeID);
    // A channel that does not sample needs no number that suits others, so it keeps the one it
    // has.
    if (!descriptor.enableSampling || working == nullptr) {
        return descriptor.samplingChannel;
    }
    int candidate = -1;
    unsigned sharing = 0;
    for (const unsigned instance :
         working->GetInstances(tavorin::CONFIG_SINGLE_AXIS, kDaqPageSensor, tavorin::AXIS_CONFIGURATION)) {
        const tavorin::SingleAxisConfig& other = working->GetSingleAxisConfig(kDaqPageSensor, static_cast<int>(instance));
        const bool alike = other.mod == descriptor.mod && other.wordSize == descriptor.wordSize &&
                           other.enableSampling == descriptor.enableSampling &&
                           other.enableTransmit == descriptor.enableTransmit;
        if (alike && other.enableLogging == descriptor.enableLogging) {
            // The loop goes on after a match, so the last matching instance decides.
            candidate = other.samplingChannel;
        }
        // The edited channel is itself among the instances, so a count of 1 means that no other
        // channel of this sensor uses its number.
        if (other.samplingChannel == descriptor.samplingChannel) {
            ++sharing;
        }
    }
    if (candidate >= 0) {
        return candidate;
    }
    if (sharing == 1) {
        return descriptor.samplingChannel;
    }
    // Failure is assumed until the search finds a number. The value returned with the flag set is
    // just the old channel, and the caller must not use it.
    error = true;
    std::bitset<kDaqPageLastChannel + 1> used;
    for (const auto& entry : working->GetChannelMap()) {
        if (entry.first <= kDaqPageLastChannel) {
            used.set(entry.first);
        }
    }
    // Unlike the search for analog-input groups, this one may hand out channel 0.
    for (unsigned number = 0; number <= kDaqPageLastChannel; ++number) {
        if (!used.test(number)) {
            error = false;
            return static_cast<int>(number);
        }
    }
    return descriptor.samplingChannel;
}

// Tells whether at least one acquisition channel in the given configuration needs the supply of
// this kind. The unipolar supply is needed by an enabled current source and the bipolar one by
// enabled user power. For other kinds the answer is false. Null entries do no harm, since a
// dynamic_cast of null gives null.
bool SensorConfigNoviceDialog::VyraGetEnablePowerSupply(const tavorin::TavorinConfig& config,
                                                        const tavorin::PowerManagementDescriptorID& kind)
{
    bool enabled = false;
    for (const unsigned instance :
         config.GetInstances(tavorin::CONFIG_SINGLE_AXIS, kDaqPageSensor, tavorin::AXIS_CONFIGURATION)) {
        // A channel without settings switches no supply.
        const tavorin::VyraDAQSettings* settings =
            DaqSettingsOf(config.GetSingleAxisConfig(kDaqPageSensor, static_cast<int>(instance)));
        if (settings == nullptr) {
            continue;
        }
        for (const auto& entry : settings->descriptors) {
            if (kind == tavorin::PowerManagementDescriptorID::UniPolar) {
                if (const auto* source = dynamic_cast<const tavorin::VyraDAQChannelConfigCurrentSource*>(entry.get())) {
                    enabled = enabled || source->enableCurrentSource;
                }
            } else if (kind == tavorin::PowerManagementDescriptorID::BiPolar) {
                if (const auto* power = dynamic_cast<const tavorin::VyraDAQChannelConfigUserPower*>(entry.get())) {
                    enabled = enabled || power->enableUserPower;
                }
            }
        }
    }
    return enabled;
}

// Brings the book and the radio buttons in line with one input type. It serves both the user's
// click and the made-up events of UseVyraDAQSettings, and the ID in the event names the type. An
// ID that belongs to no type button leads to the empty page.
void SensorConfigNoviceDialog::OnVyraChannelType(wxCommandEvent& event)
{
    const DaqPageControls controls(*this);
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_novice_tree")));
    const bool radios = std::all_of(controls.types.begin(), controls.types.end(),
                                    [](const wxRadioButton* radio) { return radio != nullptr; });
    if (tree == nullptr || controls.book == nullptr || !radios) {
        ReportUnavailable("OnVyraChannelType");
        return;
    }
    int type = -1;
    for (int index = 0; index < kDaqTypeCount; ++index) {
        if (event.GetId() == controls.types[index]->GetId()) {
            type = index;
        }
    }
    if (type >= 0) {
        // The type doubles as the page index. ChangeSelection sends no page-change events, unlike
        // SetSelection.
        controls.book->ChangeSelection(static_cast<size_t>(type));
        // After a click the button is already set. For a made-up event this line is what selects
        // it.
        controls.types[type]->SetValue(true);
    } else {
        controls.book->ChangeSelection(kDaqNoTypePage);
        // Setting one button takes the selection off the others, and the second call then tries to
        // clear that one. If it stays set, ShownType still reports no type, because it asks the
        // book first.
        controls.types[kDaqLowVoltage]->SetValue(true);
        controls.types[kDaqLowVoltage]->SetValue(false);
    }
    // Only a user's click reads the page back; the fills pass made-up events.
    if (type >= 0 && event.GetExtraLong() == 0 && !m_initializing) {
        UpdateModifiedConfig(false);
    }
}

// The five gain boxes stand for one gain, so text typed into one is copied to the others, and a
// later change of type shows the same number. The page is read back after the copying, when the
// box of the shown type holds the new text.
void SensorConfigNoviceDialog::OnVyraGainChanged(wxCommandEvent& event)
{
    const DaqPageControls controls(*this);
    if (!std::all_of(controls.gains.begin(), controls.gains.end(),
                     [](const wxTextCtrl* box) { return box != nullptr; })) {
        ReportUnavailable("OnVyraGainChanged");
        return;
    }
    wxString text;
    for (const wxTextCtrl* box : controls.gains) {
        if (box->GetId() == event.GetId()) {
            text = box->GetValue();
        }
    }
    for (wxTextCtrl* box : controls.gains) {
        // The box being typed in keeps its cursor.
        if (box->GetValue() != text) {
            // ChangeValue sends no text event, so the copying does not call this handler again for
            // each box.
            box->ChangeValue(text);
        }
    }
    // While the dialog is still being set up the boxes are only kept equal, and nothing is read
    // back.
    if (!m_initializing) {
        UpdateModifiedConfig(false);
    }
}
