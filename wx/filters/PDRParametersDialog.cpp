#include "wx/filters/PDRParametersDialog.h"

#include <vector>

#include <wx/button.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

using Record = tavorin::pdr::PDRSettings;
using Rule = ParameterRule;

// clang-format off
const std::vector<TextParameter<Record>>& TextFields()
{
    static const std::vector<TextParameter<Record>> fields{
        {"pdr_threshold_low", Rule::AtLeastZero, "Magnitude threshold for valid step.",
         [](Record& r) -> double& { return r.threshLow; }},
        {"pdr_threshold_high", Rule::AtLeastZero, "Magnitude threshold for begin of step.",
         [](Record& r) -> double& { return r.threshHigh; }},
        {"pdr_lost_samples", Rule::AtLeastZero, "Reset step data if sample data has a gap.",
         [](Record& r) -> double& { return r.maxLost; }},
        {"pdr_time_stance", Rule::AboveZero, "Minimum stance time after swing.",
         [](Record& r) -> double& { return r.timeStance; }},
        {"pdr_time_lead", Rule::AboveZero, "Extra time added before swing start.",
         [](Record& r) -> double& { return r.timeLead; }},
        {"pdr_time_still", Rule::AboveZero, "Time for detecting still periods.",
         [](Record& r) -> double& { return r.timeStill; }},
        {"pdr_buffer_gravity", Rule::AboveZero, "Buffer for determining average gravity.",
         [](Record& r) -> double& { return r.gravityBuffer; }},
        {"pdr_buffer_pressure", Rule::AboveZero, "Buffer for determining average pressure.",
         [](Record& r) -> double& { return r.pressureBuffer; }},
        {"pdr_buffer_magnitude", Rule::AboveZero, "Buffer for average magnitude used for step detection threshold.",
         [](Record& r) -> double& { return r.magnitudeBuffer; }},
        {"pdr_buffer_compass", Rule::AboveZero, "Buffer for determining average magnetic field.",
         [](Record& r) -> double& { return r.compassBuffer; }},
    };
    return fields;
}

const std::vector<CheckParameter<Record>>& CheckBoxes()
{
    static const std::vector<CheckParameter<Record>> boxes{
        {"pdr_pressure_altitude", "Use barometer pressure for height displacement and location.",
         [](Record& r) -> bool& { return r.usePressureAltitude; }},
        {"pdr_compass_gain", "Change Valenti compass gain during swing and still periods.",
         [](Record& r) -> bool& { return r.autoCompassGain; }},
    };
    return boxes;
}

const std::vector<TippedButton>& Buttons()
{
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
    TavorinStudio::LoadDialog(this, parent, "PDRParameters");
    m_form = std::make_unique<ParameterForm<Record>>(*this, TextFields(), CheckBoxes());
    m_buttons = std::make_unique<TippedButtons>(*this, Buttons());
    m_applyButton = FindControl<wxButton>(this, "pdr_button_apply");

    Bind(wxEVT_BUTTON, &PDRParametersDialog::OnButtonApply, this, XRCID("pdr_button_apply"));
    Bind(wxEVT_BUTTON, &PDRParametersDialog::OnButtonClose, this, XRCID("pdr_button_close"));
    Bind(wxEVT_BUTTON, &PDRParametersDialog::OnButtonDefaults, this, XRCID("pdr_button_defaults"));
    for (const TextParameter<Record>& field : TextFields()) {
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

void PDRParametersDialog::LoadSettings(const Record& settings)
{
    if (!m_form->Complete()) {
        Report("LoadSettings");
        return;
    }
    m_form->Show(settings);
    ValidateSettings(false);
}

void PDRParametersDialog::ValidateSettings(bool apply)
{
    if (m_applyButton == nullptr || !m_form->Complete()) {
        Report("ValidateSettings");
        return;
    }
    // A copy of the stored record, so the fields not shown survive an Apply.
    Record working = m_mainFrame->GetConfig().pdrSettings;
    const bool valid = m_form->Read(working);
    if (valid && apply) {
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
    LoadSettings(m_mainFrame->GetConfig().pdrSettings);
}

void PDRParametersDialog::OnButtonDefaults(wxCommandEvent&) { LoadSettings(Record()); }

void PDRParametersDialog::OnTextChanged(wxCommandEvent&) { ValidateSettings(false); }
