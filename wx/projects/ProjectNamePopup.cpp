/*
 * Asks for a project name and keeps the applied one in a member. Text events run the name rule,
 * which switches Apply on or off. Apply, Cancel and close all empty the field through Clear before
 * ending the showing, so that the next one starts blank; Apply therefore saves the text first.
 */
#include "wx/projects/ProjectNamePopup.h"

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/projects/DialogEnd.h"
#include "wx/projects/ProjectNameRule.h"

namespace {

constexpr int kNameApplied = 1;
constexpr int kNameCancelled = 0;

}  // namespace

ProjectNamePopup::ProjectNamePopup(TavorinStudio* frame) : m_frame(frame)
{
    TavorinStudio::LoadDialog(this, frame, "ProjectNamePopup");
    m_name = FindControl<wxTextCtrl>(this, "provide_name_newname");
    m_apply = FindControl<wxButton>(this, "provide_name_apply");
    // Without Apply no handler gets bound; a missing name field is left to the handlers, which
    // test for it.
    if (m_apply == nullptr) {
        LogUnavailable("Constructor");
        return;
    }
    Bind(wxEVT_CLOSE_WINDOW, &ProjectNamePopup::OnClose, this);
    Bind(wxEVT_BUTTON, &ProjectNamePopup::OnButtonApply, this, XRCID("provide_name_apply"));
    Bind(wxEVT_BUTTON, &ProjectNamePopup::OnButtonCancel, this, XRCID("provide_name_cancel"));
    Bind(wxEVT_TEXT, &ProjectNamePopup::OnNameChange, this, XRCID("provide_name_newname"));
    m_apply->Disable();
}

ProjectNamePopup::~ProjectNamePopup() = default;

void ProjectNamePopup::LogUnavailable(const char* method)
{
    m_frame->AddLog(LOGLEVEL_DEBUG, wxString("ProjectName: ") + method + " resource unavailable");
}

void ProjectNamePopup::OnNameChange(wxCommandEvent&)
{
    if (m_name == nullptr || m_apply == nullptr) {
        LogUnavailable("OnNameChange");
        return;
    }
    m_apply->Enable(IsNewProjectName(m_name->GetValue(), m_frame->GetConfigBase()));
}

// The argument serves only the log line, which then names the handler that found a control
// missing. False means nothing was cleared.
bool ProjectNamePopup::Clear(const char* method)
{
    if (m_name == nullptr || m_apply == nullptr) {
        LogUnavailable(method);
        return false;
    }
    // The notifying setter: the name rule runs on the empty field.
    m_name->SetValue(wxString());
    // Set outright, so that Apply ends up disabled whatever the rule made of the empty text.
    m_apply->Disable();
    return true;
}

void ProjectNamePopup::OnButtonApply(wxCommandEvent&)
{
    if (m_name == nullptr || m_apply == nullptr) {
        LogUnavailable("OnButtonApply");
        return;
    }
    // Must precede Clear, which empties the field: after typing "Bench", the member holds "Bench"
    // and the field is blank.
    m_newName = m_name->GetValue();
    Clear("OnButtonApply");
    EndShowing(*this, kNameApplied);
}

void ProjectNamePopup::OnButtonCancel(wxCommandEvent&)
{
    // Ended even without its controls, so that the showing never hangs.
    Clear("OnButtonCancel");
    // The saved name is not touched on this path and may still be that of an earlier Apply, so
    // only code 1 marks it as a new answer.
    EndShowing(*this, kNameCancelled);
}

void ProjectNamePopup::OnClose(wxCloseEvent&)
{
    // Not passed on: the popup is only hidden and serves the next save-as.
    Clear("OnClose");
    EndShowing(*this, kNameCancelled);
}
