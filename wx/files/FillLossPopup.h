// The question asked before a just recorded log is queued for loss filling:
// continue (1) or not (0). Closing it answers 0 and keeps it for the next
// question.
#pragma once

#include <wx/dialog.h>

class TavorinStudio;
class wxCloseEvent;
class wxCommandEvent;

class FillLossPopup : public wxDialog {
public:
    // `studio` is used only while building.
    FillLossPopup(TavorinStudio* studio, wxWindow* parent);
    ~FillLossPopup() override;

    void OnButtonContinue(wxCommandEvent& event);
    void OnButtonCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

private:
    // EndModal asserts on a window that is not modal.
    void EndWith(int result);
};
