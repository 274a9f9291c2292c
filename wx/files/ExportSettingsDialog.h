// What the export-format settings dialogs share: their layout loaded by
// name into the dialog, the log line of a missing control, the fit on the
// first show and the red mark of an invalid field.
#pragma once

#include <wx/dialog.h>

class TavorinStudio;
class wxShowEvent;
class wxTextCtrl;

class ExportSettingsDialog : public wxDialog {
public:
    ~ExportSettingsDialog() override;

protected:
    // Loads the layout with the dialog's events blocked; without it the
    // dialog still exists, empty. `label` starts the dialog's log lines.
    ExportSettingsDialog(TavorinStudio* mainFrame, const char* layout, const char* label);

    // "<label>: <operation> resource unavailable" at the debug level.
    void Report(const char* operation) const;
    bool IsExpertMode() const;

    TavorinStudio* m_mainFrame;

private:
    const char* m_label;
};

// Red (255, 0, 0) when invalid, the default background otherwise.
void MarkField(wxTextCtrl* field, bool valid);
