/*
 * Runs the dialog that edits the CSV export options held in the GUI configuration. The constructor
 * looks up the controls, binds the handlers and fills the boxes from the configuration. From then
 * on the boxes hold the unsaved edits: Apply copies them to the configuration, while closing
 * refills them from the stored values. Column choices take an extra step through a working copy in
 * the dialog, which changes only when they are saved. Both ways out hide the window, so the same
 * object serves the next opening.
 */
#include "wx/app/FirstShowFit.h"
#include "wx/files/CSVSettings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/xrc/xmlres.h>

#include "calc/pdr/PDR_API.h"
#include "wx/app/FindControl.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

CSVSettings::CSVSettings(TavorinStudio* mainFrame)
    : ExportSettingsDialog(mainFrame, "CSVsettings", "CSVSettings"),
      m_columnBoxes(*this, "csv",
                    {{"csv_column_gps", "Create a separate file or struct with GNSS data.", &tavorin::LogColumns::gps},
                     {"csv_columns_status_raw", "Create a separate file or struct with raw status data.",
                      &tavorin::LogColumns::statusRaw}})
{
    m_perNode = FindControl<wxCheckBox>(this, "csv_column_per_node");
    m_usePrevious = FindControl<wxCheckBox>(this, "csv_column_use_previous");
    m_includeInfo = FindControl<wxCheckBox>(this, "csv_column_include_info");
    m_includeAllConfigs = FindControl<wxCheckBox>(this, "csv_column_include_all_configs");
    m_onlyValidTimestamps = FindControl<wxCheckBox>(this, "csv_column_only_valid_timestamps");
    m_onlyWithSamples = FindControl<wxCheckBox>(this, "csv_column_only_with_samples");
    m_interpolate = FindControl<wxCheckBox>(this, "csv_column_interpolate");
    m_pdr = FindControl<wxCheckBox>(this, "csv_column_pdr");
    m_apply = FindControl<wxButton>(this, "csv_column_apply");
    m_close = FindControl<wxButton>(this, "csv_column_close");
    // A shared column is looked up by its bare suffix, an extra one by its full control name,
    // hence the two styles of name here.
    wxCheckBox* const custom = m_columnBoxes.Box("custom");
    wxCheckBox* const statusRaw = m_columnBoxes.Box("csv_columns_status_raw");
    // The two column boxes are tested as well because the visibility loop below dereferences them.
    // Returning here leaves the dialog without handlers, loaded values or tooltips.
    if (!OptionBoxesFound() || custom == nullptr || statusRaw == nullptr) {
        Report("Constructor");
        return;
    }
    FitOnFirstShow(*this);
    Bind(wxEVT_CLOSE_WINDOW, &CSVSettings::OnClose, this);
    Bind(wxEVT_BUTTON, &CSVSettings::OnButtonApply, this, XRCID("csv_column_apply"));
    Bind(wxEVT_BUTTON, &CSVSettings::OnButtonClose, this, XRCID("csv_column_close"));

    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    m_columns = settings.csvSettings.columns;
    // A stored header follows the user mode from the start, before any Apply.
    if (settings.csvSettings.includeInfo != 0) {
        // Only a header that is switched on is adjusted: a stored 2 becomes 1 outside expert mode,
        // a stored 1 becomes 2 in it, and 0 stays off.
        settings.csvSettings.includeInfo = IncludeInfoLevel();
    }
    ShowStoredOptions();
    LoadColumnSettings(m_columns);

    // Hidden boxes are still loaded and still read by Apply, so options that a non-expert user
    // cannot see keep their stored values instead of being reset.
    const bool expert = IsExpertMode();
    for (wxWindow* box : {static_cast<wxWindow*>(m_includeAllConfigs), static_cast<wxWindow*>(m_onlyValidTimestamps),
                          static_cast<wxWindow*>(m_onlyWithSamples), static_cast<wxWindow*>(m_interpolate),
                          static_cast<wxWindow*>(custom), static_cast<wxWindow*>(statusRaw),
                          static_cast<wxWindow*>(m_pdr)}) {
        box->Show(expert);
    }
    InitializeTooltips();
}

CSVSettings::~CSVSettings() = default;

bool CSVSettings::OptionBoxesFound() const
{
    return m_perNode != nullptr && m_usePrevious != nullptr && m_includeInfo != nullptr &&
           m_includeAllConfigs != nullptr && m_onlyValidTimestamps != nullptr && m_onlyWithSamples != nullptr &&
           m_interpolate != nullptr && m_pdr != nullptr;
}

std::uint32_t CSVSettings::IncludeInfoLevel() const { return IsExpertMode() ? 2 : 1; }

void CSVSettings::ShowStoredOptions()
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const tavorin::LogWriterCSVSettings& csv = settings.csvSettings;
    m_perNode->SetValue(csv.perNode);
    m_usePrevious->SetValue(csv.usePrevious);
    m_includeInfo->SetValue(csv.includeInfo != 0);
    m_includeAllConfigs->SetValue(csv.includeAllConfigurations);
    m_onlyValidTimestamps->SetValue(csv.onlyValidTimestamps);
    m_onlyWithSamples->SetValue(csv.onlyWithSamples);
    m_interpolate->SetValue(csv.interpolateMissingSample);
    m_pdr->SetValue(settings.pdrSettings.enableLogging);
}

void CSVSettings::LoadColumnSettings(const tavorin::LogColumns& columns)
{
    // Show dereferences each column box without a test, so a missing one has to be caught here.
    if (!m_columnBoxes.Complete()) {
        Report("LoadColumnSettings");
        return;
    }
    m_columnBoxes.Show(columns);
}

void CSVSettings::SaveColumnSettings()
{
    if (!m_columnBoxes.Complete()) {
        Report("SaveColumnSettings");
        return;
    }
    // Stores into the existing working copy rather than a fresh one, because the count columns
    // derive their new value from the old one.
    m_columnBoxes.Store(m_columns);
}

void CSVSettings::InitializeTooltips()
{
    // Stricter than the other checks: the timestamp box and the two buttons are needed too, as
    // each of them gets a tooltip. If one control is missing, no tooltip is set at all.
    if (!m_columnBoxes.TooltipsComplete() || !OptionBoxesFound() || m_apply == nullptr || m_close == nullptr) {
        Report("InitializeTooltips");
        return;
    }
    m_columnBoxes.SetTooltips();
    m_pdr->SetToolTip("Create a separate file with PDR steps.");
    m_perNode->SetToolTip("Create a separate file for each node.");
    m_usePrevious->SetToolTip("If no new value is received, re-add the last received value.");
    m_includeInfo->SetToolTip(
        "Add extra info to the beginning of the file, e.g. the used sensor configurations.\n"
        "Info lines are preceded with a #.");
    m_includeAllConfigs->SetToolTip(
        "Add changed sensor settings within the logfile to the file.\n'Add Info' should be enabled as well.");
    m_onlyValidTimestamps->SetToolTip("Only include samples with valid timestamps.");
    m_onlyWithSamples->SetToolTip("Do not include empty samples.");
    m_interpolate->SetToolTip("Interpolate missing sample (when only 1 sample is missing).");
    m_apply->SetToolTip("Apply the settings and close the window.");
    m_close->SetToolTip("Close the window, ignore any changes.");
}

// Treats the window's close box like the Close button. The event is not skipped, so the default
// handling does not run and the dialog is hidden, not destroyed. The empty command event only
// satisfies the signature, since the handler ignores it.
void CSVSettings::OnClose(wxCloseEvent& /*event*/)
{
    wxCommandEvent none;
    OnButtonClose(none);
}

void CSVSettings::OnButtonApply(wxCommandEvent& /*event*/)
{
    if (!OptionBoxesFound()) {
        Report("OnButtonApply");
        return;
    }
    // Must come before the copy to the configuration below, which takes the columns from the
    // working copy. If a column box is missing, the working copy stays as it was and the other
    // options are still stored.
    SaveColumnSettings();
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    tavorin::LogWriterCSVSettings& csv = settings.csvSettings;
    csv.columns = m_columns;
    csv.perNode = m_perNode->GetValue();
    csv.usePrevious = m_usePrevious->GetValue();
    // The level is worked out at the moment of Apply: a checked box stores 2 in expert mode and 1
    // otherwise, an unchecked one 0.
    csv.includeInfo = m_includeInfo->GetValue() ? IncludeInfoLevel() : 0;
    csv.includeAllConfigurations = m_includeAllConfigs->GetValue();
    csv.onlyValidTimestamps = m_onlyValidTimestamps->GetValue();
    csv.onlyWithSamples = m_onlyWithSamples->GetValue();
    csv.interpolateMissingSample = m_interpolate->GetValue();
    settings.pdrSettings.enableLogging = m_pdr->GetValue();
    // Called after the switch has been updated, so that the library receives the new value along
    // with the other settings of the group.
    GetGuiLibrary().PDRSetSettings(settings.pdrSettings, L"", 0);
    Hide();
}

void CSVSettings::OnButtonClose(wxCommandEvent& /*event*/)
{
    if (!OptionBoxesFound()) {
        Report("OnButtonClose");
        return;
    }
    // Neither the working copy nor the configuration has changed since the last Apply, so
    // refilling the boxes from them discards the edits.
    LoadColumnSettings(m_columns);
    ShowStoredOptions();
    Hide();
}
