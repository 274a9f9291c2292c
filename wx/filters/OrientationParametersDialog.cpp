/*
 * Edits the orientation settings in the controls and writes them to the GUI settings only on
 * Apply. The constructor loads the layout, builds the form and the buttons from the tables, binds
 * the events and then fills the controls. Loading, typing and Apply all end in ValidateSettings,
 * the one place here that changes the stored record. The methods that need the controls first test
 * that they were found, and otherwise log a debug line and return.
 */
#include "wx/app/FirstShowFit.h"
#include "wx/filters/OrientationParametersDialog.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/app/GuiLibrary.h"
#include "wx/filters/OrientationParameterFields.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

OrientationParametersDialog::OrientationParametersDialog(wxWindow* parent, TavorinStudio* mainFrame)
    : m_mainFrame(mainFrame)
{
    // Must come first: the lookups below search the controls this creates, and they run only once.
    TavorinStudio::LoadDialog(this, parent, "OrientationParameters");
    m_form = std::make_unique<ParameterForm<tavorin::OrientationSettings>>(*this, OrientationTextFields(),
                                                                            OrientationCheckBoxes());
    m_buttons = std::make_unique<TippedButtons>(*this, OrientationButtons());
    m_notebook = FindControl<wxNotebook>(this, "orientation_notebook");
    m_applyButton = FindControl<wxButton>(this, "orientation_button_apply");

    FitOnFirstShow(*this);
    Bind(wxEVT_BUTTON, &OrientationParametersDialog::OnButtonApply, this, XRCID("orientation_button_apply"));
    Bind(wxEVT_BUTTON, &OrientationParametersDialog::OnButtonClose, this, XRCID("orientation_button_close"));
    for (const OrientationGroup& group : OrientationGroups()) {
        Bind(wxEVT_BUTTON, &OrientationParametersDialog::OnButtonDefaults, this, XRCID(group.defaultsButton));
    }
    for (const TextParameter<tavorin::OrientationSettings>& field : OrientationTextFields()) {
        Bind(wxEVT_TEXT, &OrientationParametersDialog::OnTextChanged, this, XRCID(field.name));
    }
    LoadSettings(m_mainFrame->GetConfig().orientationSettings);
    InitializeTooltips();
}

OrientationParametersDialog::~OrientationParametersDialog() = default;

void OrientationParametersDialog::Report(const char* operation) const
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG,
                        wxString("OrientationParametersDialog: ") + operation + " resource unavailable");
}

void OrientationParametersDialog::ShowTab(unsigned int page)
{
    if (m_notebook == nullptr) {
        Report("ShowTab");
        return;
    }
    if (page < m_notebook->GetPageCount()) {
        m_notebook->SetSelection(page);
    }
    Show();
    SetFocus();
}

void OrientationParametersDialog::LoadSettings(const tavorin::OrientationSettings& settings)
{
    if (!m_form->Complete()) {
        Report("LoadSettings");
        return;
    }
    m_form->Show(settings);
    // Show raises no text event, so the red marks and the Apply button have to be brought up to
    // date here.
    ValidateSettings(false);
}

void OrientationParametersDialog::ValidateSettings(bool apply)
{
    if (m_applyButton == nullptr || !m_form->Complete()) {
        Report("ValidateSettings");
        return;
    }
    // Every field is overwritten from the controls; defaults fill the rest.
    tavorin::OrientationSettings working;
    // Read runs without an Apply too, because it also sets the marks. The record is then dropped.
    const bool valid = m_form->Read(working);
    if (valid && apply) {
        tavorin::OrientationSettings& stored = m_mainFrame->GetConfig().orientationSettings;
        // Copied part by part, since the working record began with defaults: assigning it whole
        // would reset the filter choice in the stored settings.
        for (const OrientationGroup& group : OrientationGroups()) {
            group.copy(stored, working);
        }
        // Reset: every node's filter starts again from the new parameters.
        GetGuiLibrary().OrientationUpdateSettings(stored, L"", 0, true);
    }
    m_applyButton->Enable(valid);
    Refresh();
}

void OrientationParametersDialog::InitializeTooltips()
{
    if (!m_form->Complete() || !m_buttons->Complete()) {
        Report("InitializeTooltips");
        return;
    }
    m_form->SetTooltips();
    m_buttons->SetTooltips();
}

void OrientationParametersDialog::OnButtonApply(wxCommandEvent&) { ValidateSettings(true); }

void OrientationParametersDialog::OnButtonClose(wxCommandEvent&)
{
    Hide();
    // The dialog is only hidden, so the controls are refilled to keep dropped edits from showing
    // up next time.
    LoadSettings(m_mainFrame->GetConfig().orientationSettings);
}

void OrientationParametersDialog::OnButtonDefaults(wxCommandEvent& event)
{
    // The pressed page gets the defaults, every other page its stored values.
    tavorin::OrientationSettings record;
    const tavorin::OrientationSettings& stored = m_mainFrame->GetConfig().orientationSettings;
    // For orientation_valenti_defaults four groups are copied and valentiSettings keeps its
    // constructed values. Edits on the other pages that were not applied are lost. Nothing is
    // stored until Apply.
    for (const OrientationGroup& group : OrientationGroups()) {
        if (event.GetId() != XRCID(group.defaultsButton)) {
            group.copy(record, stored);
        }
    }
    LoadSettings(record);
}

void OrientationParametersDialog::OnTextChanged(wxCommandEvent&) { ValidateSettings(false); }
