// The expert dialog's scheduler page: whether and how often the node wakes
// up to report its status, and for how long, held in the other-axis
// descriptor of sensor 3.
#include <cstdint>
#include <memory>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "data/config/OtherAxisConfig.h"
#include "data/config/SchedulerSettings.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/expert/SensorConfigExpertOtherAxis.h"

namespace {

// Filling the page and building from it both look up this sensor ID, so the two directions address
// the same descriptor.
constexpr unsigned kSchedulerSensor = 3;
// The interval travels in 6 bits, the duration in 8.
constexpr std::uint64_t kSchedulerMostInterval = 63;
constexpr std::uint64_t kSchedulerMostDuration = 255;
constexpr const char* kSchedulerInvalid = "Invalid Scheduler value!\n";

// Finds a control by its XRC name. A missing window and a window of another class both come back
// as null, so one null test covers both cases.
template <class Control>
Control* SchedulerControl(wxWindow& dialog, const char* suffix)
{
    const wxString name = wxString("sensor_settings_scheduler_") + suffix;
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)));
}

// Borrowed pointers to the page's four controls, which the dialog's windows own. Each load or
// build looks them up afresh, and none may be dereferenced before Complete() has returned true.
struct SchedulerControls {
    wxCheckBox* enable;
    wxChoice* recurrence;
    wxTextCtrl* interval;
    wxTextCtrl* duration;

    explicit SchedulerControls(wxWindow& dialog)
        : enable(SchedulerControl<wxCheckBox>(dialog, "enable")),
          recurrence(SchedulerControl<wxChoice>(dialog, "recurrence")),
          interval(SchedulerControl<wxTextCtrl>(dialog, "interval")),
          duration(SchedulerControl<wxTextCtrl>(dialog, "duration"))
    {
    }
    bool Complete() const
    {
        return enable != nullptr && recurrence != nullptr && interval != nullptr && duration != nullptr;
    }
};

}  // namespace

// Copies the descriptor's settings into the page. Each false return comes before the first control
// is written, so a configuration without scheduler settings leaves the page showing what it showed
// before.
bool SensorConfigExpertDialog::UseSchedulerConfig(const tavorin::TavorinConfig& config)
{
    const SchedulerControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseSchedulerConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_OTHER_AXIS, kSchedulerSensor, tavorin::AXIS_CONFIGURATION)) {
        return false;
    }
    // The cast gives an empty pointer when the descriptor has no settings as well as when they are
    // of another type.
    const auto settings = std::dynamic_pointer_cast<tavorin::SchedulerSettings>(
        config.GetOtherAxisConfig(kSchedulerSensor).specificSensorSettings);
    if (!settings) {
        return false;
    }
    controls.enable->SetValue(settings->enableScheduler);
    other_axis_pages::SelectCode(*controls.recurrence, settings->wakeupIntervalRecurrence);
    // ChangeValue, unlike SetValue, sends no text event, so filling the page does not look like
    // typing. The braces let only a widening conversion to the type that %u expects compile.
    controls.interval->ChangeValue(wxString::Format("%u", unsigned{settings->statusWakeupInterval}));
    controls.duration->ChangeValue(wxString::Format("%u", unsigned{settings->statusWakeupDuration}));
    return true;
}

// Builds a record for the node from the page, starting from the settings its working descriptor
// holds. The result is null when a control, the descriptor or its scheduler settings are missing,
// or when a field is rejected.
SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetSchedulerConfig(const unsigned int& nodeID)
{
    const SchedulerControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetSchedulerConfig");
        return nullptr;
    }
    const tavorin::OtherAxisConfig* descriptor = WorkingOtherAxis(nodeID, kSchedulerSensor);
    const auto held = descriptor != nullptr
                          ? std::dynamic_pointer_cast<tavorin::SchedulerSettings>(descriptor->specificSensorSettings)
                          : nullptr;
    if (held == nullptr) {
        return nullptr;
    }
    wxString message;
    std::uint64_t interval = 0;
    std::uint64_t duration = 0;
    // Both results are stored before either is tested, so a bad interval does not keep the
    // duration from being checked and marked too.
    const bool intervalRead = other_axis_pages::MarkField(
        *controls.interval,
        other_axis_pages::ParseUnsignedWithin(controls.interval->GetValue(), kSchedulerMostInterval, interval),
        kSchedulerInvalid, message);
    const bool durationRead = other_axis_pages::MarkField(
        *controls.duration,
        other_axis_pages::ParseUnsignedWithin(controls.duration->GetValue(), kSchedulerMostDuration, duration),
        kSchedulerInvalid, message);
    if (!ReportPageBuild(message, !intervalRead || !durationRead)) {
        return nullptr;
    }
    // Starting from a copy of the held settings carries over whatever this page has no control
    // for.
    auto settings = std::make_shared<tavorin::SchedulerSettings>(*held);
    settings->enableScheduler = controls.enable->GetValue();
    settings->wakeupIntervalRecurrence =
        static_cast<std::uint8_t>(other_axis_pages::ChosenCode(*controls.recurrence, held->wakeupIntervalRecurrence));
    // The limits of 63 and 255 both fit in eight bits, so a value within them survives the cast
    // unchanged.
    settings->statusWakeupInterval = static_cast<std::uint8_t>(interval);
    settings->statusWakeupDuration = static_cast<std::uint8_t>(duration);
    // The descriptor is copied as well, and only the copy is pointed at the new settings, so the
    // working descriptor keeps its old ones.
    auto copy = std::make_shared<tavorin::OtherAxisConfig>(*descriptor);
    copy->specificSensorSettings = settings;
    return OtherAxisRecord(nodeID, copy);
}
