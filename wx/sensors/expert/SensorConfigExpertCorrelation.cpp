// The expert dialog's correlation page: four spin controls for the node's
// correlation window and history. The spin ranges are the page's only limits.
#include <cstdint>

#include <wx/spinctrl.h>
#include <wx/xrc/xmlres.h>

#include "data/config/CorrelationConfig.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace {

// Moves the four correlation values between a configuration record and the spin controls, in both
// directions. Each call looks its controls up again by XRC name through `CorrelationControls` and
// gives up with `ReportUnavailable` unless `Complete()` holds, so neither direction touches a null
// pointer. `UseCorrelationConfig` fills the page from the record and `GetCorrelationConfig` builds
// a fresh record from what the controls show, with null for an incomplete page.
struct CorrelationControls {
    wxSpinCtrl* windowSize;
    wxSpinCtrl* windowOverlap;
    wxSpinCtrl* history;
    wxSpinCtrl* minimumHistory;

    explicit CorrelationControls(wxWindow& dialog)
        : windowSize(Spin(dialog, "sensor_settings_corr_window_size")),
          windowOverlap(Spin(dialog, "sensor_settings_corr_window_overlap")),
          history(Spin(dialog, "sensor_settings_corr_history")),
          minimumHistory(Spin(dialog, "sensor_settings_corr_min_history"))
    {
    }
    bool Complete() const
    {
        return windowSize != nullptr && windowOverlap != nullptr && history != nullptr && minimumHistory != nullptr;
    }

private:
    static wxSpinCtrl* Spin(wxWindow& dialog, const char* name)
    {
        // The cast gives null both for a name that is not found and for a window of another class,
        // so `Complete()` catches either case.
        return dynamic_cast<wxSpinCtrl*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)));
    }
};

}  // namespace

bool SensorConfigExpertDialog::UseCorrelationConfig(const tavorin::TavorinConfig& config)
{
    const CorrelationControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseCorrelationConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_CORRELATION)) {
        return false;
    }
    const tavorin::CorrelationConfig& record = config.GetCorrelationConfig();
    controls.windowSize->SetValue(record.windowSize);
    controls.windowOverlap->SetValue(record.windowOverlap);
    controls.history->SetValue(record.history);
    // The range first: a value beyond the old range would be clamped.
    controls.minimumHistory->SetRange(1, record.history);
    // Comes after `SetRange`, so the minimum is held between 1 and the record's history: with a
    // history of 10, a stored 12 would show as 10.
    controls.minimumHistory->SetValue(record.minimumHistory);
    return true;
}

SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetCorrelationConfig(const unsigned int&)
{
    const CorrelationControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetCorrelationConfig");
        return nullptr;
    }
    auto record = std::make_shared<tavorin::CorrelationConfig>();
    // The cast keeps the low eight bits, so the spin ranges have to stay within 0 to 255; 256
    // would be stored as 0.
    record->windowSize = static_cast<std::uint8_t>(controls.windowSize->GetValue());
    record->windowOverlap = static_cast<std::uint8_t>(controls.windowOverlap->GetValue());
    record->history = static_cast<std::uint8_t>(controls.history->GetValue());
    record->minimumHistory = static_cast<std::uint8_t>(controls.minimumHistory->GetValue());
    return record;
}
