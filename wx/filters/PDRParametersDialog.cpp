/*
 * Edits the step-tracking settings through the same table-driven form as the orientation dialog,
 * but with a single page and one defaults button. The three tables name the controls, and the
 * constructor looks them up, binds the events and shows the stored record. Every keystroke, load
 * and Apply goes through ValidateSettings, which reads the controls into a working copy and
 * replaces the stored record only when all texts pass and Apply was pressed. If a control was not
 * found, the methods that need it log a debug line and do nothing else.
 */
#include "wx/filters/PDRParametersDialog.h"

#include <vector>

#include <wx/button.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

using StepRecord = tavorin::pdr::PDRSettings;

// clang-format off
const std::vector<TextParameter<StepRecord>>& StepTextFields()
{
    // The two thresholds and pdr_lost_samples may be 0, while the times and buffers must be above
    // it: 0 in pdr_time_still turns the field red and disables Apply. All ten fields are doubles,
    // pdr_lost_samples too, so 2.5 is accepted there.
    static const std::vector<TextParameter<StepRecord>> fields{
        {"pdr_threshold_low", ParameterRule::AtLeastZero, "Magnitude threshold for valid step.",
         [](StepRecord& r) -> double& { return r.threshLow; }},
        {"pdr_threshold_high", ParameterRule::AtLeastZero, "Magnitude threshold for begin of step.",
         [](StepRecord& r) -> double& { return r.threshHigh; }},
        {"pdr_lost_samples", ParameterRule::AtLeastZero, "Reset step data if sample data has a gap.",
         [](StepRecord& r) -> double& { return r.maxLost; }},
        {"pdr_time_stance", ParameterRule::AboveZero, "Minimum stance time after swing.",
         [](StepRecord& r) -> double& { return r.timeStance; }},
        {"pdr_time_lead", ParameterRule::AboveZero, "Extra time added before swing start.",
         [](StepRecord& r) -> double& { return r.timeLead; }},
        {"pdr_time_still", ParameterRule::AboveZero, "Time for detecting still periods.",
         [](StepRecord& r) -> double& { return r.timeStill; }},
        {"pdr_buffer_gravity", ParameterRule::AboveZero, "Buffer for determining average gravity.",
         [](StepRecord& r) -> double& { return r.gravityBuffer; }},
        {"pdr_buffer_pressure", ParameterRule::AboveZero, "Buffer for determining average pressure.",
         [](StepRecord& r) -> double& { return r.pressureBuffer; }},
        {"pdr_buffer_magnitude", ParameterRule::AboveZero,
         "Buffer for average magnitude used for step detection threshold.",
         [](StepRecord& r) -> double& { return r.magnitudeBuffer; }},
        {"pdr_buffer_compass", ParameterRule::AboveZero, "Buffer for determining average magnetic field.",
         [](StepRecord& r) -> double& { return r.compassBuffer; }},
    };
    return fields;
}

const std::vector<CheckParameter<StepRecord>>& StepCheckBoxes()
{
    // No rule and no event: the state of a box is taken at the next read and kept only by an
    // Apply.
    static const std::vector<CheckParameter<StepRecord>> boxes{
        {"pdr_pressure_altitude", "Use barometer pressure for height displacement and location.",
         [](StepRecord& r) -> bool& { return r.usePressureAltitude; }},
        {"pdr_compass_gain", "Change Valenti compass gain during swing and still periods.",
         [](StepRecord& r) -> bool& { return r.autoCompassGain; }},
    };
    return boxes;
}

const std::vector<TippedButton>& StepButtons()
{
    // For tooltips only. The clicks are bound by name in the constructor, so a renamed button must
    // change there as well.
    static const std::vector<TippedButton> buttons{
        {"pdr_button_apply", "Apply the parameters."},
        {"pdr_button_close", "Close the window and discard any changes."},
        {"pdr_button_defaults", "Load the default parameters."},
    };
    return buttons;
}
// clang-format on

}  // namespace

PDRParametersDialog::PDRParametersDialog(wxWindow* parent, TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    // The lookups that follow need the controls this creates.
    TavorinStudio::LoadDialog(this, parent, "PDRParameters");
    m_form = std::make_unique<ParameterForm<StepRecord>>(*this, StepTextFields(), StepCheckBoxes());
    m_buttons = std::make_unique<TippedButtons>(*this, StepButtons());
    m_applyButton = FindControl<wxButton>(this, "pdr_button_apply");

    Bind(wxEVT_BUTTON, &PDRParametersDialog::OnButtonApply, this, XRCID("pdr_button_apply"));
    Bind(wxEVT_BUTTON, &PDRParametersDialog::OnButtonClose, this, XRCID("pdr_button_close"));
    Bind(wxEVT_BUTTON, &PDRParametersDialog::OnButtonDefaults, this, XRCID("pdr_button_defaults"));
    // Bound by table row, so a new text field is checked while typing without more code here.
    for (const TextParameter<StepRecord>& field : StepTextFields()) {
        Bind(wxEVT_TEXT, &PDRParametersDialog::OnTextChanged, this, XRCID(field.name));
    }
    LoadSettings(m_mainFrame->GetConfig().pdrSettings);
    InitializeTooltips();
}

PDRParametersDialog::~PDRParametersDialog() = default;

void PDRParametersDialog::Report(const char* operation) const
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("PDRParametersDialog: ") + operation + " resource unavailable");
}

void PDRParametersDialog::LoadSettings(const StepRecord& settings)
{
    if (!m_form->Complete()) {
        Report("LoadSettings");
        return;
    }
    m_form->Show(settings);
    // Filling the controls sends no text event, so marks and Apply button are refreshed by this
    // call.
    ValidateSettings(false);
}

void PDRParametersDialog::ValidateSettings(bool apply)
{
    if (m_applyButton == nullptr || !m_form->Complete()) {
        Report("ValidateSettings");
        return;
    }
    // A copy of the stored record, so the fields not shown survive an Apply.
    StepRecord working = m_mainFrame->GetConfig().pdrSettings;
    // Needed even when not applying, as it marks the fields. On a failure the record holds a mix
    // of new and old values, so it must not be stored.
    const bool valid = m_form->Read(working);
    if (valid && apply) {
        // Stored before the library call, so that a later Close or reload shows the applied
        // values.
        m_mainFrame->GetConfig().pdrSettings = working;
        GetGuiLibrary().PDRSetSettings(working, L"", 0);
    }
    m_applyButton->Enable(valid);
    Refresh();
}

void PDRParametersDialog::InitializeTooltips()
{
    if (!m_form->Complete() || !m_buttons->Complete()) {
        Report("InitializeTooltips");
        return;
    }
    m_form->SetTooltips();
    m_buttons->SetTooltips();
}

void PDRParametersDialog::OnButtonApply(wxCommandEvent&) { ValidateSettings(true); }

void PDRParametersDialog::OnButtonClose(wxCommandEvent&)
{
    Hide();
    // Puts the stored values back, so a hidden dialog holds no edits that were not applied.
    LoadSettings(m_mainFrame->GetConfig().pdrSettings);
}

// Only the controls take the defaults. An Apply that follows starts from the stored record, so the
// defaults of fields not shown never reach it.
void PDRParametersDialog::OnButtonDefaults(wxCommandEvent&) { LoadSettings(StepRecord()); }

void PDRParametersDialog::OnTextChanged(wxCommandEvent&) { ValidateSettings(false); }
