// The orientation filter parameters: one page each for the Madgwick,
// Valenti, Kalman and VQF filters and the gyroscope-bias estimation,
// checked at every keystroke; Apply stores the five groups in the GUI
// settings and makes the record the library's default for every node, whose
// filters start again. The filter choice and the other top-level options
// belong to the preferences and pass through unchanged.
#pragma once

#include <memory>

#include <wx/dialog.h>

#include "dll/OrientationSettings.h"
#include "wx/filters/ParameterForm.h"

class TavorinStudio;
class wxButton;
class wxNotebook;

class OrientationParametersDialog : public wxDialog {
public:
    // Built hidden, its controls filled from the stored settings.
    OrientationParametersDialog(wxWindow* parent, TavorinStudio* mainFrame);
    ~OrientationParametersDialog() override;

    // Turns to the page (0 Madgwick to 3 VQF, as the algorithm numbers; 4
    // the bias estimation; beyond them the page stays) and shows the dialog.
    void ShowTab(unsigned int page);
    void LoadSettings(const tavorin::OrientationSettings& settings);
    // Marks every field, enables Apply while all are valid and, when asked
    // and all are valid, applies.
    void ValidateSettings(bool apply);
    void InitializeTooltips();

    void OnButtonApply(wxCommandEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    void OnButtonDefaults(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);

private:
    void Report(const char* operation) const;

    TavorinStudio* m_mainFrame;
    std::unique_ptr<ParameterForm<tavorin::OrientationSettings>> m_form;
    std::unique_ptr<TippedButtons> m_buttons;
    wxNotebook* m_notebook = nullptr;
    wxButton* m_applyButton = nullptr;
};
