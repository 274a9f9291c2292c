/*
 * Edits the V3D export options and the merge options that go with them, both kept in the GUI
 * configuration. The controls are filled from the configuration, checked on text changes, and
 * written back by Apply, which stores the valid fields one by one and hides the window only when
 * no check fails. The column choice takes a detour through m_columns, the dialog's own copy, which
 * Apply passes on to the configuration and closing shows again. The marks and Apply share the same
 * checks, so a field marked as wrong is also one that Apply does not store.
 */
#include "wx/app/FirstShowFit.h"
#include "wx/files/V3DSettings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/files/ConvertDialog.h"
#include "wx/filters/ParameterForm.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

V3DSettings::V3DSettings(TavorinStudio* mainFrame)
    : ExportSettingsDialog(mainFrame, "V3Dsettings", "V3DSettings"), m_columnBoxes(*this, "v3d", {})
{
    m_usePrevious = FindControl<wxCheckBox>(this, "v3d_settings_use_previous");
    m_pointRateEnable = FindControl<wxCheckBox>(this, "v3d_settings_pointrate_enable");
    m_analogRateEnable = FindControl<wxCheckBox>(this, "v3d_settings_analograte_enable");
    m_mergeEnable = FindControl<wxCheckBox>(this, "v3d_settings_merge_enable");
    m_mergeFirstSource = FindControl<wxCheckBox>(this, "v3d_settings_merge_name_first_source");
    m_emptyValue = FindControl<wxTextCtrl>(this, "v3d_settings_empty_value");
    m_owner = FindControl<wxTextCtrl>(this, "v3d_settings_owner");
    m_pointRateStart = FindControl<wxTextCtrl>(this, "v3d_settings_pointrate_starttime");
    m_analogRateStart = FindControl<wxTextCtrl>(this, "v3d_settings_analograte_starttime");
    m_mergeName = FindControl<wxTextCtrl>(this, "v3d_settings_merge_name");
    m_emptyValueLabel = FindControl<wxStaticText>(this, "v3d_settings_empty_value_text");
    m_ownerLabel = FindControl<wxStaticText>(this, "v3d_settings_owner_text");
    m_apply = FindControl<wxButton>(this, "v3d_settings_apply");
    m_close = FindControl<wxButton>(this, "v3d_settings_close");
    wxCheckBox* const custom = m_columnBoxes.Box("custom");
    // The code below dereferences the option fields and the custom box, so a layout lacking one of
    // them ends here, before any handler is bound or setting is shown.
    if (!OptionControlsFound() || custom == nullptr) {
        Report("Constructor");
        return;
    }
    FitOnFirstShow(*this);
    Bind(wxEVT_CLOSE_WINDOW, &V3DSettings::OnClose, this);
    Bind(wxEVT_BUTTON, &V3DSettings::OnButtonApply, this, XRCID("v3d_settings_apply"));
    Bind(wxEVT_BUTTON, &V3DSettings::OnButtonClose, this, XRCID("v3d_settings_close"));
    // One handler serves all five fields and repeats every check, whichever field changed.
    for (const wxTextCtrl* field : {m_emptyValue, m_owner, m_pointRateStart, m_analogRateStart, m_mergeName}) {
        Bind(wxEVT_TEXT, &V3DSettings::OnTextChanged, this, field->GetId());
    }
    Bind(wxEVT_CHECKBOX, &V3DSettings::OnCheckBoxMerge, this, XRCID("v3d_settings_merge_name_first_source"));

    ShowStoredOptions();
    // The dialog keeps its own copy of the columns, so the boxes can be put back on closing
    // without reading the configuration again.
    m_columns = m_mainFrame->GetConfig().v3dSettings.columns;
    LoadColumnSettings(m_columns);
    custom->Show(IsExpertMode());
    // Stored values that fail their checks show red at once.
    wxCommandEvent none;
    // Filling the controls raised no events, so the handler is called by hand; it also enables or
    // disables the merge name field to suit the stored first-source option.
    OnCheckBoxMerge(none);
    InitializeTooltips();
}

V3DSettings::~V3DSettings() = default;

// Covers the ten option controls, not the labels, the buttons or the column boxes.
// ShowStoredOptions and MergeNameChecked dereference without a test of their own and rely on their
// callers having checked.
bool V3DSettings::OptionControlsFound() const
{
    return m_usePrevious != nullptr && m_pointRateEnable != nullptr && m_analogRateEnable != nullptr &&
           m_mergeEnable != nullptr && m_mergeFirstSource != nullptr && m_emptyValue != nullptr &&
           m_owner != nullptr && m_pointRateStart != nullptr && m_analogRateStart != nullptr &&
           m_mergeName != nullptr;
}

// Shared by the marks and by Apply, so both accept the same texts. Callers use the value only
// after a true result.
bool V3DSettings::ParseStartTime(const wxString& text, double& value)
{
    return ParseParameter(text, ParameterRule::AtLeastZero, value);
}

// Refuses an empty name, a name ending in a dot, and one holding a character that file names may
// not contain in the platform's native format. "run." fails because nothing follows its last dot,
// while "run" and "run.v1" pass that step.
bool V3DSettings::IsValidMergeName(const wxString& name)
{
    if (name.empty() || (name.Contains(".") && name.AfterLast('.').empty())) {
        return false;
    }
    for (const wxUniChar c : wxFileName::GetForbiddenChars()) {
        if (name.Find(c) != wxNOT_FOUND) {
            return false;
        }
    }
    return true;
}

// The typed name matters only when merging is on and the name is not taken from the first source.
// In the other cases even an empty field passes, and Apply leaves the stored name alone.
bool V3DSettings::MergeNameChecked() const { return m_mergeEnable->GetValue() && !m_mergeFirstSource->GetValue(); }

// Leaves out the columns, which LoadColumnSettings shows. ChangeValue raises no text event, so the
// marks and the enabled state of the merge name field are left to the caller.
void V3DSettings::ShowStoredOptions()
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const tavorin::LogWriterV3DSettings& v3d = settings.v3dSettings;
    m_usePrevious->SetValue(v3d.usePrevious);
    m_pointRateEnable->SetValue(v3d.enablePointRate);
    m_analogRateEnable->SetValue(v3d.enableAnalogRate);
    m_mergeEnable->SetValue(settings.mergeEnable);
    m_mergeFirstSource->SetValue(settings.mergeUseSourceName);
    m_emptyValue->ChangeValue(v3d.emptyValue);
    m_owner->ChangeValue(v3d.owner);
    m_pointRateStart->ChangeValue(FormatParameter(v3d.pointRateStartTime));
    m_analogRateStart->ChangeValue(FormatParameter(v3d.analogRateStartTime));
    m_mergeName->ChangeValue(settings.mergeFileName);
}

void V3DSettings::LoadColumnSettings(const tavorin::LogColumns& columns)
{
    if (!m_columnBoxes.Complete()) {
        Report("LoadColumnSettings");
        return;
    }
    m_columnBoxes.Show(columns);
}

// Writes to the dialog's copy, not to the configuration. With an incomplete set of boxes the copy
// stays as it was, and Apply then stores those earlier columns again.
void V3DSettings::SaveColumnSettings()
{
    if (!m_columnBoxes.Complete()) {
        Report("SaveColumnSettings");
        return;
    }
    m_columnBoxes.Store(m_columns);
}

void V3DSettings::InitializeTooltips()
{
    // All or nothing: a missing label or button costs every tooltip, although the constructor lets
    // the dialog work without it.
    if (!m_columnBoxes.TooltipsComplete() || !OptionControlsFound() || m_emptyValueLabel == nullptr ||
        m_ownerLabel == nullptr || m_apply == nullptr || m_close == nullptr) {
        Report("InitializeTooltips");
        return;
    }
    m_columnBoxes.SetTooltips();
    m_usePrevious->SetToolTip(
        "When a sensor value is missing: use the previous value when available (true)\n"
        "or use the 'Empty Value' specified below (false).");
    m_pointRateEnable->SetToolTip("Add a point rate time signal.");
    m_analogRateEnable->SetToolTip("Add an analog rate time signal.");
    m_emptyValue->SetToolTip("Use this value when there is no known sensor value.");
    m_emptyValueLabel->SetToolTip("Use this value when there is a missing sensor value.");
    m_owner->SetToolTip("The source of the data, default is 'GLOBAL'.");
    m_ownerLabel->SetToolTip("The source of the data, default is 'GLOBAL'.");
    m_pointRateStart->SetToolTip("The start time of the point rate time signal.");
    m_analogRateStart->SetToolTip("The start time of the analog rate time signal.");
    m_mergeEnable->SetToolTip("Merge multiple (flash) tvlog files before converting.");
    m_mergeFirstSource->SetToolTip(
        "Use the name of the first source file appended with '__MERGED__' for the name of the merged file.");
    m_mergeName->SetToolTip(
        "The name to use for the merged file.\n"
        "The 'Compression' and 'Unique Filename' settings from the 'Export' dialog will be applied.");
    m_apply->SetToolTip("Apply the settings and close the window.");
    m_close->SetToolTip("Close the window, ignore any changes.");
}

// The name field is open for typing only while the first-source box is clear. The checks run again
// because that box also decides whether the name is checked at all.
void V3DSettings::OnCheckBoxMerge(wxCommandEvent& event)
{
    if (m_mergeFirstSource == nullptr || m_mergeName == nullptr) {
        Report("OnCheckBoxMerge");
        return;
    }
    m_mergeName->Enable(!m_mergeFirstSource->GetValue());
    OnTextChanged(event);
}

void V3DSettings::OnTextChanged(wxCommandEvent& /*event*/)
{
    if (m_owner == nullptr || m_pointRateStart == nullptr || m_analogRateStart == nullptr ||
        m_mergeEnable == nullptr || m_mergeFirstSource == nullptr || m_mergeName == nullptr) {
        Report("OnTextChanged");
        return;
    }
    // Receives the parsed numbers only because the parser needs a target; the marks use just the
    // result.
    double start = 0.0;
    MarkField(m_owner, !m_owner->GetValue().empty());
    MarkField(m_pointRateStart, ParseStartTime(m_pointRateStart->GetValue(), start));
    MarkField(m_analogRateStart, ParseStartTime(m_analogRateStart->GetValue(), start));
    // An unchecked name is marked as valid, so choosing the first source's name clears the mark
    // from an empty field.
    MarkField(m_mergeName, !MergeNameChecked() || IsValidMergeName(m_mergeName->GetValue()));
    Refresh();
}

// Handles the title bar's close like the Close button. The event is not skipped, so the window is
// hidden and not destroyed.
void V3DSettings::OnClose(wxCloseEvent& /*event*/)
{
    wxCommandEvent none;
    OnButtonClose(none);
}

// Each checked field is stored on its own merit. With an empty owner and a valid new start time,
// the time is stored, the owner keeps its earlier value, and the window stays open with the owner
// marked.
void V3DSettings::OnButtonApply(wxCommandEvent& event)
{
    if (!OptionControlsFound()) {
        Report("OnButtonApply");
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    tavorin::LogWriterV3DSettings& v3d = settings.v3dSettings;
    // Must come before the columns are copied, or the configuration would get the previous choice.
    SaveColumnSettings();
    v3d.columns = m_columns;
    v3d.usePrevious = m_usePrevious->GetValue();
    v3d.enablePointRate = m_pointRateEnable->GetValue();
    v3d.enableAnalogRate = m_analogRateEnable->GetValue();
    v3d.emptyValue = m_emptyValue->GetValue().ToStdWstring();

    const bool ownerValid = !m_owner->GetValue().empty();
    if (ownerValid) {
        v3d.owner = m_owner->GetValue().ToStdWstring();
    }
    double pointRateStart = 0.0;
    const bool pointRateValid = ParseStartTime(m_pointRateStart->GetValue(), pointRateStart);
    if (pointRateValid) {
        v3d.pointRateStartTime = pointRateStart;
    }
    double analogRateStart = 0.0;
    const bool analogRateValid = ParseStartTime(m_analogRateStart->GetValue(), analogRateStart);
    if (analogRateValid) {
        v3d.analogRateStartTime = analogRateStart;
    }
    settings.mergeEnable = m_mergeEnable->GetValue();
    settings.mergeUseSourceName = m_mergeFirstSource->GetValue();
    // Stays true when the name is not checked, so an unused name cannot keep the window open.
    bool mergeNameValid = true;
    if (MergeNameChecked()) {
        mergeNameValid = IsValidMergeName(m_mergeName->GetValue());
        if (mergeNameValid) {
            settings.mergeFileName = m_mergeName->GetValue();
        }
    }
    // Marks the fields by the same checks, so the user sees which one kept the window open.
    OnTextChanged(event);

    // Done even when a field was refused, because the other settings have already changed in the
    // configuration.
    if (const std::shared_ptr<ConvertDialog>& exportWindow = m_mainFrame->GetConvertDialog(true)) {
        exportWindow->UpdateConvertGUIItems();
    }
    if (ownerValid && pointRateValid && analogRateValid && mergeNameValid) {
        Hide();
    }
}

void V3DSettings::OnButtonClose(wxCommandEvent& /*event*/)
{
    if (!OptionControlsFound()) {
        Report("OnButtonClose");
        return;
    }
    // Shows the dialog's copy of the columns again, dropping box changes that were not applied.
    LoadColumnSettings(m_columns);
    ShowStoredOptions();
    // The restored first-source box decides the name field again.
    m_mergeName->Enable(!m_mergeFirstSource->GetValue());
    // The fields were refilled without text events, so marks left by the discarded text are
    // cleared by hand. The empty value is left out because it is never marked.
    for (wxTextCtrl* field : {m_owner, m_pointRateStart, m_analogRateStart, m_mergeName}) {
        MarkField(field, true);
    }
    Hide();
}
