// The plot layout wizard, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <memory>

#include <wx/dialog.h>

class TavorinStudio;

class LayoutWizardDialog : public wxDialog {
public:
    explicit LayoutWizardDialog(TavorinStudio* mainFrame);
    ~LayoutWizardDialog() override;

    void ApplyLayout(const wxString& name);
    // The layout choice and the main window's drop-down recomposed from
    // the settings in memory.
    void UpdateChoices();

private:
    TavorinStudio* m_mainFrame;
};
