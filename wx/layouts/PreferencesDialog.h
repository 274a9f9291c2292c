// The preferences dialog, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/dialog.h>

class TavorinStudio;

class PreferencesDialog : public wxDialog {
public:
    explicit PreferencesDialog(TavorinStudio* mainFrame);
    ~PreferencesDialog() override;

    void FillNodeBox(const std::uint64_t& serialNumber);
    void ShowTab(const wxString& name);
    // Every page back to the settings in memory.
    void RevertAll();

    // The answers of this least form.
    wxString shownTab;  // the page title ShowTab was last given

private:
    TavorinStudio* m_mainFrame;
};
