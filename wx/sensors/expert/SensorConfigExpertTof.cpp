// The expert dialog's time-of-flight page: how many sensors, read in how
// many turns, with which zone layout, and their sampling block, held in the
// other-axis descriptor of sensor 10.
#include <cstdint>
#include <limits>
#include <memory>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/config/OtherAxisConfig.h"
#include "data/config/TOFConfiguration.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/expert/SensorConfigExpertOtherAxis.h"

namespace {

// Passed as the sensor number wherever this page reads, looks up or builds an other-axis
// descriptor, so loading and building address the same one.
constexpr unsigned kTofSensor = 10;
// Ends in an underscore because suffixes are appended directly. The sampling block gets the same
// prefix, so its controls must be named alike.
const wxString kTofPrefix = "sensor_settings_tof_";
// The count and the interlacing factor travel in one byte each.
constexpr std::uint64_t kTofMostByte = std::numeric_limits<std::uint8_t>::max();

template <class Control>
Control* TofControl(wxWindow& dialog, const char* suffix)
{
    // The cast gives null both for a missing window and for one of another class, so callers need
    // a single null check.
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(kTofPrefix + suffix)));
}

// Non-owning pointers, looked up afresh by each load and each build rather than kept between
// calls.
struct TofControls {
    wxComboBox* count;
    wxComboBox* interlacing;
    wxChoice* zones;

    explicit TofControls(wxWindow& dialog)
        : count(TofControl<wxComboBox>(dialog, "count")),
          interlacing(TofControl<wxComboBox>(dialog, "interlacing_factor")),
          zones(TofControl<wxChoice>(dialog, "zones"))
    {
    }
    bool Complete() const { return count != nullptr && interlacing != nullptr && zones != nullptr; }
};

}  // namespace

// Fills the page from the node's configuration. The controls stay unchanged until every check has
// passed. Missing controls are reported, while a node without this descriptor just gives false.
bool SensorConfigExpertDialog::UseTOFConfig(const tavorin::TavorinConfig& config)
{
    const TofControls controls(*this);
    auto* title = TofControl<wxStaticText>(*this, "title");
    auto* extPanel = TofControl<wxPanel>(*this, "ext_panel");
    if (!controls.Complete() || title == nullptr || extPanel == nullptr) {
        ReportUnavailable("UseTOFConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_OTHER_AXIS, kTofSensor, tavorin::AXIS_CONFIGURATION)) {
        return false;
    }
    // Null when the descriptor carries no settings or settings of another class, which the next
    // check turns into false.
    const auto settings = std::dynamic_pointer_cast<tavorin::TOFConfiguration>(
        config.GetOtherAxisConfig(kTofSensor).specificSensorSettings);
    if (!settings) {
        return false;
    }
    other_axis_pages::NameInTitle(*title, SensorIdToName(tavorin::CONFIG_OTHER_AXIS, kTofSensor, 0));
    // ChangeValue, unlike SetValue, sends no text event, so loading does not look like typing.
    controls.count->ChangeValue(wxString::Format("%u", unsigned{settings->sensorCount}));
    controls.interlacing->ChangeValue(wxString::Format("%u", unsigned{settings->interlacingFactor}));
    other_axis_pages::SelectCode(*controls.zones, settings->zones);
    extPanel->Show();
    return UseSamplerConfig(*settings, kTofPrefix, settings->GetMaxRate());
}

// Builds a new record from the page, or returns null. It starts from the node's working
// descriptor, so values without a control here carry over.
SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetTOFConfig(const unsigned int& nodeID)
{
    const TofControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetTOFConfig");
        return nullptr;
    }
    const tavorin::OtherAxisConfig* descriptor = WorkingOtherAxis(nodeID, kTofSensor);
    const auto held = descriptor != nullptr
                          ? std::dynamic_pointer_cast<tavorin::TOFConfiguration>(descriptor->specificSensorSettings)
                          : nullptr;
    if (held == nullptr) {
        return nullptr;
    }
    wxString message;
    std::uint64_t count = 0;
    std::uint64_t interlacing = 0;
    // Both fields are parsed before anything returns, so one message can gather the complaints
    // about both.
    const bool countRead = other_axis_pages::MarkField(
        *controls.count, other_axis_pages::ParseUnsignedWithin(controls.count->GetValue(), kTofMostByte, count),
        "Invalid Time of Flight sensor count!\n", message);
    const bool interlacingRead = other_axis_pages::MarkField(
        *controls.interlacing,
        other_axis_pages::ParseUnsignedWithin(controls.interlacing->GetValue(), kTofMostByte, interlacing),
        "Invalid Time of Flight interlacing factor!\n", message);

    auto settings = std::make_shared<tavorin::TOFConfiguration>(*held);
    // The parse limit of 255 makes this cast lossless. After a failed parse the value is dropped,
    // because the build then returns null.
    settings->sensorCount = static_cast<std::uint8_t>(count);
    settings->interlacingFactor = static_cast<std::uint8_t>(interlacing);
    settings->zones = static_cast<std::uint8_t>(other_axis_pages::ChosenCode(*controls.zones, held->zones));
    // This copies the settings pointer, not the settings, so the copy shares them with the held
    // descriptor until the assignment below replaces the pointer.
    auto copy = std::make_shared<tavorin::OtherAxisConfig>(*descriptor);
    // Runs even after a bad count or factor, so that sampling errors join the same message.
    const bool sampled = GetSamplerConfig(*settings, nodeID, kTofPrefix, message, settings->GetMaxRate(),
                                          tavorin::CONFIG_OTHER_AXIS, kTofSensor, -1);
    if (!ReportPageBuild(message, !countRead || !interlacingRead || !sampled)) {
        return nullptr;
    }
    copy->specificSensorSettings = settings;
    return OtherAxisRecord(nodeID, copy);
}
