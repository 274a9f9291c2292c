// The dialog that asks for the name of a new project and, optionally, for
// the project it starts as a copy of. The project manager owns one, resets
// it with UpdatePanel before each use and reads the answers after Apply.
#pragma once

#include <wx/dialog.h>

class TavorinStudio;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class ProjectCreateDialog : public wxDialog {
public:
    explicit ProjectCreateDialog(TavorinStudio* frame);
    ~ProjectCreateDialog() override;

    // Empty name, Apply disabled, box unticked, the project list refilled
    // from the store with its first entry selected.
    void UpdatePanel();
    // The typed name as it is, blanks and letter case kept.
    wxString GetProjectName();
    // The selected project while the box is ticked; else empty.
    wxString GetCopyFromName();

    // The modal showing ends with 1 (Apply) or 0 (Cancel, close).
    void OnButtonApply(wxCommandEvent& event);
    void OnButtonCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnNameChange(wxCommandEvent& event);
    void OnCopyFromCheckbox(wxCommandEvent& event);

private:
    void LogUnavailable(const char* method);

    TavorinStudio* m_frame;
    wxTextCtrl* m_name = nullptr;
    wxCheckBox* m_copyEnable = nullptr;
    wxChoice* m_copyFrom = nullptr;
    wxButton* m_apply = nullptr;
};
