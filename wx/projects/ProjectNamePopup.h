// The small dialog that asks for the name of a save-as. Every way out
// empties the field, so each showing starts empty with Apply disabled.
#pragma once

#include <wx/dialog.h>

class TavorinStudio;
class wxButton;
class wxTextCtrl;

class ProjectNamePopup : public wxDialog {
public:
    explicit ProjectNamePopup(TavorinStudio* frame);
    ~ProjectNamePopup() override;

    // The name of the last Apply, exactly as typed; empty before one.
    const wxString& GetNewName() const { return m_newName; }

    // The modal showing ends with 1 (Apply) or 0 (Cancel, close).
    void OnNameChange(wxCommandEvent& event);
    void OnButtonApply(wxCommandEvent& event);
    void OnButtonCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

private:
    // Empties the field through the notifying setter and disables Apply;
    // false (logged) when a control is missing.
    bool Clear(const char* method);
    void LogUnavailable(const char* method);

    TavorinStudio* m_frame;
    wxString m_newName;
    wxTextCtrl* m_name = nullptr;
    wxButton* m_apply = nullptr;
};
