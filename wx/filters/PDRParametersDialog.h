// The step-tracking parameters: thresholds, times, averaging buffers and
// two switches, checked at every keystroke; Apply stores the record in the
// GUI settings and makes it the library's default step-tracking settings.
// The fields it does not show (logging, start position and heading, initial
// altitude, preserve interval) keep their stored values.
#pragma once

#include <memory>

#include <wx/dialog.h>

#include "calc/pdr/PDR_API.h"
#include "wx/filters/ParameterForm.h"

class TavorinStudio;
class wxButton;

class PDRParametersDialog : public wxDialog {
public:
    // Built hidden, its controls filled from the stored settings. The
    // preferences dialog shows it.
    PDRParametersDialog(wxWindow* parent, TavorinStudio* mainFrame);
    ~PDRParametersDialog() override;

    void LoadSettings(const tavorin::pdr::PDRSettings& settings);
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
    std::unique_ptr<ParameterForm<tavorin::pdr::PDRSettings>> m_form;
    std::unique_ptr<TippedButtons> m_buttons;
    wxButton* m_applyButton = nullptr;
};
