// The expert dialog's power-management page: one supply or charger entry of
// the node's power settings (other-axis sensor 0), chosen by kind and
// instance in the tree, or the node's capability entries of that kind and
// instance as text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "data/Encoding.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/expert/SensorConfigExpertOtherAxis.h"

namespace {

using tavorin::PowerManagementDescriptorID;

constexpr unsigned kPowerSensor = 0;
// Pages of the two books.
constexpr int kPowerBookSettings = 1;
constexpr int kPowerBookCapabilities = 2;
// The channel book's page for no matching entry. UsePowerManagementSettings uses the kind's
// numeric value as the index of the other pages, so their order in the resources must follow the
// enumeration.
constexpr int kPowerChannelsNoEntry = 3;
// The dropout voltage travels in 2 bits, the current limit in 16.
constexpr std::uint64_t kPowerMostDropout = 3;
// These two bounds also make the narrowing casts in EditedPowerEntry lossless: 3 fits 8 bits, and
// 65535 is the largest 16-bit value.
constexpr std::uint64_t kPowerMostCurrentLimit = 65535;

// Gives null both when no window has the identifier and when the window is of another class, so
// callers have one test for either case.
template <class Control>
Control* PowerControl(wxWindow& dialog, const char* suffix)
{
    const wxString name = wxString("sensor_settings_power_") + suffix;
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)));
}

// The 13 controls of the three entry kinds.
struct PowerControls {
    // The pointers are borrowed: the controls belong to the dialog's window tree, and the struct
    // is built anew for each call instead of being kept.
    wxCheckBox* uniSupply;
    wxCheckBox* uniOnDemand;
    wxTextCtrl* uniDropout;
    wxTextCtrl* uniOutput;
    wxCheckBox* biSupply;
    wxCheckBox* biOnDemand;
    wxTextCtrl* biDropout;
    wxTextCtrl* biPositive;
    wxTextCtrl* biNegative;
    wxCheckBox* charger;
    wxCheckBox* temperatureCompensation;
    wxTextCtrl* currentLimit;
    wxTextCtrl* application;

    explicit PowerControls(wxWindow& dialog)
        : uniSupply(PowerControl<wxCheckBox>(dialog, "uni_enable_supply")),
          uniOnDemand(PowerControl<wxCheckBox>(dialog, "uni_enable_on_demand")),
          uniDropout(PowerControl<wxTextCtrl>(dialog, "uni_dropout")),
          uniOutput(PowerControl<wxTextCtrl>(dialog, "uni_output")),
          biSupply(PowerControl<wxCheckBox>(dialog, "bi_enable_supply")),
          biOnDemand(PowerControl<wxCheckBox>(dialog, "bi_enable_on_demand")),
          biDropout(PowerControl<wxTextCtrl>(dialog, "bi_dropout")),
          biPositive(PowerControl<wxTextCtrl>(dialog, "bi_output_pos")),
          biNegative(PowerControl<wxTextCtrl>(dialog, "bi_output_neg")),
          charger(PowerControl<wxCheckBox>(dialog, "charge_enable")),
          temperatureCompensation(PowerControl<wxCheckBox>(dialog, "charge_enable_temp_comp")),
          currentLimit(PowerControl<wxTextCtrl>(dialog, "charge_current_limit")),
          application(PowerControl<wxTextCtrl>(dialog, "charge_application"))
    {
    }
    // Must be true before the struct is handed to the functions below, which use its pointers
    // without testing them.
    bool Complete() const
    {
        // Collecting the pointers as wxWindow lets one search cover check boxes and text fields. A
        // control added to the struct has to be added here too, or its absence goes unnoticed.
        const wxWindow* all[] = {uniSupply, uniOnDemand, uniDropout, uniOutput, biSupply, biOnDemand, biDropout,
                                 biPositive, biNegative, charger, temperatureCompensation, currentLimit, application};
        return std::find(std::begin(all), std::end(all), nullptr) == std::end(all);
    }
};

// A template because settings entries and capability entries are matched by the same two members,
// descrID and instance.
template <class Entry>
bool PowerEntryMatches(const Entry& entry, PowerManagementDescriptorID kind, int instance)
{
    return entry.descrID == kind && static_cast<int>(entry.instance) == instance;
}

wxString PowerVoltageText(float volts) { return wxString::Format("%f", static_cast<double>(volts)); }

// The byte list of the library's hex text, without the range it begins with.
wxString PowerApplicationText(const std::vector<unsigned char>& bytes)
{
    // AfterFirst gives an empty string when the text has no blank.
    return wxString(tavorin::utils::toHex(bytes, 0, bytes.size())).AfterFirst(' ');
}

// Picks the controls by the entry's real type, not by its descrID, and leaves those of the other
// kinds as they are. Text goes in through ChangeValue, which sends no text event, so filling the
// page does not look like typing.
void ShowPowerEntry(const PowerControls& controls, const tavorin::PowerManagementConfig& entry)
{
    if (const auto* uni = dynamic_cast<const tavorin::PowerManagementConfigUniPolar*>(&entry)) {
        controls.uniSupply->SetValue(uni->enableSupply);
        controls.uniOnDemand->SetValue(uni->useSupplyOnDemand);
        // The braces widen the field to the unsigned that %u expects, and would refuse to compile
        // if its type could lose values on the way.
        controls.uniDropout->ChangeValue(wxString::Format("%u", unsigned{uni->dropoutVoltage}));
        controls.uniOutput->ChangeValue(PowerVoltageText(uni->outputVoltage));
    } else if (const auto* bi = dynamic_cast<const tavorin::PowerManagementConfigBiPolar*>(&entry)) {
        controls.biSupply->SetValue(bi->enableSupply);
        controls.biOnDemand->SetValue(bi->useSupplyOnDemand);
        controls.biDropout->ChangeValue(wxString::Format("%u", unsigned{bi->dropoutVoltage}));
        controls.biNegative->ChangeValue(PowerVoltageText(bi->negOutputVoltage));
        controls.biPositive->ChangeValue(PowerVoltageText(bi->posOutputVoltage));
    } else if (const auto* charging = dynamic_cast<const tavorin::PowerManagementConfigCharging*>(&entry)) {
        controls.charger->SetValue(charging->enableCharger);
        controls.temperatureCompensation->SetValue(charging->enableTemperatureCompensation);
        controls.currentLimit->ChangeValue(wxString::Format("%u", unsigned{charging->chargeCurrentLimit}));
        controls.application->ChangeValue(PowerApplicationText(charging->applicationData));
    }
}

// The values of one entry kind's controls, read and checked once.
struct PowerReading {
    std::uint64_t dropout = 0;
    // For a unipolar entry this is its output voltage; for a bipolar one it is the positive
    // output, with the negative in secondVoltage. Members that the kind does not use keep 0.
    double firstVoltage = 0;
    double secondVoltage = 0;
    std::uint64_t currentLimit = 0;
};

bool ReadPowerVoltage(wxTextCtrl& field, double& volts, wxString& messages)
{
    // The finite test also refuses text that converts to infinity or to not-a-number.
    const bool number = field.GetValue().ToCDouble(&volts) && std::isfinite(volts);
    return other_axis_pages::MarkField(field, number, "Invalid output voltage!\n", messages);
}

bool ReadPowerDropout(wxTextCtrl& field, std::uint64_t& dropout, wxString& messages)
{
    // "3" is accepted, while "4", "-1" and an empty field are refused.
    return other_axis_pages::MarkField(
        field, other_axis_pages::ParseUnsignedWithin(field.GetValue(), kPowerMostDropout, dropout),
        "Invalid dropout voltage!\n", messages);
}

// False when a field of the kind is refused; each such field is marked and adds its line.
bool ReadPowerKind(const PowerControls& controls, PowerManagementDescriptorID kind, PowerReading& reading,
                   wxString& messages)
{
    switch (kind) {
    case PowerManagementDescriptorID::UniPolar: {
        // Each result is stored before they are combined. Joining the calls directly with && would
        // stop at the first refusal, leaving later fields unmarked and their lines missing from
        // the message.
        const bool dropout = ReadPowerDropout(*controls.uniDropout, reading.dropout, messages);
        const bool output = ReadPowerVoltage(*controls.uniOutput, reading.firstVoltage, messages);
        return dropout && output;
    }
    case PowerManagementDescriptorID::BiPolar: {
        const bool dropout = ReadPowerDropout(*controls.biDropout, reading.dropout, messages);
        const bool positive = ReadPowerVoltage(*controls.biPositive, reading.firstVoltage, messages);
        const bool negative = ReadPowerVoltage(*controls.biNegative, reading.secondVoltage, messages);
        return dropout && positive && negative;
    }
    case PowerManagementDescriptorID::Charging:
        // The current limit is the one charger field that can be refused; the application data is
        // not checked here but fitted to length in EditedPowerEntry.
        return other_axis_pages::MarkField(
            *controls.currentLimit,
            other_axis_pages::ParseUnsignedWithin(controls.currentLimit->GetValue(), kPowerMostCurrentLimit,
                                                  reading.currentLimit),
            "Invalid charge current limit!\n", messages);
    case PowerManagementDescriptorID::NotGiven:
        break;
    }
    return true;
}

// A copy of the entry with the page's values: the working copy keeps its
// own entry until the node reports the change.
std::shared_ptr<tavorin::PowerManagementConfig> EditedPowerEntry(const PowerControls& controls,
                                                                 const tavorin::PowerManagementConfig& entry,
                                                                 const PowerReading& reading)
{
    // Copying the whole derived object first keeps every member that the page has no control for.
    if (const auto* uni = dynamic_cast<const tavorin::PowerManagementConfigUniPolar*>(&entry)) {
        auto edited = std::make_shared<tavorin::PowerManagementConfigUniPolar>(*uni);
        edited->enableSupply = controls.uniSupply->GetValue();
        edited->useSupplyOnDemand = controls.uniOnDemand->GetValue();
        edited->dropoutVoltage = static_cast<std::uint8_t>(reading.dropout);
        edited->outputVoltage = static_cast<float>(reading.firstVoltage);
        return edited;
    }
    if (const auto* bi = dynamic_cast<const tavorin::PowerManagementConfigBiPolar*>(&entry)) {
        auto edited = std::make_shared<tavorin::PowerManagementConfigBiPolar>(*bi);
        edited->enableSupply = controls.biSupply->GetValue();
        edited->useSupplyOnDemand = controls.biOnDemand->GetValue();
        edited->dropoutVoltage = static_cast<std::uint8_t>(reading.dropout);
        edited->posOutputVoltage = static_cast<float>(reading.firstVoltage);
        edited->negOutputVoltage = static_cast<float>(reading.secondVoltage);
        return edited;
    }
    if (const auto* charging = dynamic_cast<const tavorin::PowerManagementConfigCharging*>(&entry)) {
        auto edited = std::make_shared<tavorin::PowerManagementConfigCharging>(*charging);
        edited->enableCharger = controls.charger->GetValue();
        edited->enableTemperatureCompensation = controls.temperatureCompensation->GetValue();
        edited->chargeCurrentLimit = static_cast<std::uint16_t>(reading.currentLimit);
        // The entry's length stays: the application data is cut or zero-filled to it.
        std::vector<unsigned char> data = tavorin::utils::fromHex(controls.application->GetValue().ToStdWstring());
        // With 4 bytes held, two typed bytes are followed by two zeros, and of six typed bytes the
        // first four remain.
        data.resize(charging->applicationData.size(), 0);
        edited->applicationData = data;
        return edited;
    }
    // An entry of any other type gives null, and the caller then keeps the entry it has.
    return nullptr;
}

}  // namespace

// Shows the settings entry of the given kind and instance. The result says whether power settings
// were there to show, not whether an entry matched: without a match it is still true, and the
// channel book stays on its no-entry page.
bool SensorConfigExpertDialog::UsePowerManagementSettings(const tavorin::TavorinConfig& config,
                                                          tavorin::PowerManagementDescriptorID kind, int instance)
{
    const PowerControls controls(*this);
    auto* book = PowerControl<wxBookCtrlBase>(*this, "book");
    auto* channels = PowerControl<wxBookCtrlBase>(*this, "channels_book");
    if (!controls.Complete() || book == nullptr || channels == nullptr) {
        ReportUnavailable("UsePowerManagementSettings");
        return false;
    }
    // Done before the tests below, so that an early return does not leave the entry of an earlier
    // selection on view.
    channels->ChangeSelection(kPowerChannelsNoEntry);
    if (instance == -1 || kind == PowerManagementDescriptorID::NotGiven ||
        !config.HasConfig(tavorin::CONFIG_OTHER_AXIS, kPowerSensor, tavorin::AXIS_CONFIGURATION)) {
        return false;
    }
    // The cast gives null when the axis carries another kind of payload, or none.
    const auto settings = std::dynamic_pointer_cast<tavorin::PowerManagementSettings>(
        config.GetOtherAxisConfig(kPowerSensor).specificSensorSettings);
    if (!settings) {
        return false;
    }
    book->ChangeSelection(kPowerBookSettings);
    // Every match fills the page: with several, the last one shows.
    for (const auto& entry : settings->configs) {
        if (PowerEntryMatches(*entry, kind, instance)) {
            channels->ChangeSelection(static_cast<size_t>(kind));
            ShowPowerEntry(controls, *entry);
        }
    }
    return true;
}

// Lists the capability entries of the given kind and instance. Unlike UsePowerManagementSettings,
// it returns true only when a matching entry gave text.
bool SensorConfigExpertDialog::UsePowerManagementCapabilities(const tavorin::TavorinConfig& config,
                                                              tavorin::PowerManagementDescriptorID kind, int instance)
{
    auto* text = PowerControl<wxTextCtrl>(*this, "capabilities_text");
    auto* book = PowerControl<wxBookCtrlBase>(*this, "book");
    if (text == nullptr || book == nullptr) {
        ReportUnavailable("UsePowerManagementCapabilities");
        return false;
    }
    // Old text goes first, so a node without capabilities does not show those of the node before
    // it.
    text->Clear();
    if (!config.HasConfig(tavorin::CONFIG_OTHER_AXIS, kPowerSensor, tavorin::AXIS_CAPABILITY)) {
        return false;
    }
    const auto capabilities = std::dynamic_pointer_cast<tavorin::PowerManagementCapabilities>(
        config.GetOtherAxisCapability(kPowerSensor).specificSensorSettings);
    if (!capabilities) {
        return false;
    }
    book->ChangeSelection(kPowerBookCapabilities);
    wxString lines;
    for (const auto& capability : capabilities->capabilities) {
        if (PowerEntryMatches(*capability, kind, instance)) {
            // Matches are added up, one after another, so several entries of one kind and instance
            // all appear.
            lines += wxString(capability->ToString()) + "\n";
        }
    }
    text->ChangeValue(lines);
    return !lines.empty();
}

// Builds the record to send from the page: finds the held settings, reads the fields once, puts
// the values into copies of the matching entries and wraps the result. Null means that controls or
// settings are missing or that a field was refused.
SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetPowerManagementSettings(
    const unsigned int& nodeID, tavorin::PowerManagementDescriptorID kind, int instance)
{
    const PowerControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetPowerManagementSettings");
        return nullptr;
    }
    const tavorin::OtherAxisConfig* descriptor = WorkingOtherAxis(nodeID, kPowerSensor);
    const auto held = descriptor != nullptr ? std::dynamic_pointer_cast<tavorin::PowerManagementSettings>(
                                                  descriptor->specificSensorSettings)
                                            : nullptr;
    // Covers both a node without this axis configuration and one whose payload is of another kind.
    // Past this point descriptor cannot be null.
    if (held == nullptr) {
        return nullptr;
    }
    // The copied list still holds shared pointers to the working copy's entries, so the loop below
    // replaces pointers and must not write through them.
    auto settings = std::make_shared<tavorin::PowerManagementSettings>(*held);
    const bool matched = std::any_of(settings->configs.begin(), settings->configs.end(), [&](const auto& entry) {
        return PowerEntryMatches(*entry, kind, instance);
    });
    PowerReading reading;
    wxString message;
    // Without a matching entry no field is read or can be refused, and the record goes out with
    // the settings as held.
    const bool read = !matched || ReadPowerKind(controls, kind, reading, message);
    // Called on success as well: the empty message then takes down the bar left by an earlier
    // refusal.
    if (!ReportPageBuild(message, !read)) {
        return nullptr;
    }
    for (auto& entry : settings->configs) {
        if (PowerEntryMatches(*entry, kind, instance)) {
            // If several entries match, each gets its own copy with the same page values.
            if (auto edited = EditedPowerEntry(controls, *entry, reading)) {
                entry = edited;
            }
        }
    }
    // The descriptor is copied too, so that exchanging its payload leaves the working copy's
    // descriptor pointing at the old settings.
    auto copy = std::make_shared<tavorin::OtherAxisConfig>(*descriptor);
    copy->specificSensorSettings = settings;
    return OtherAxisRecord(nodeID, copy);
}
