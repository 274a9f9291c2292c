/*
 * Collects the name for a new project and an optional project to copy from. UpdatePanel resets the
 * controls from the store, text events then switch Apply on or off through the name rule, and the
 * tick box switches the copy list. Apply, Cancel and close only end the showing with a code; the
 * answers stay in the controls for the two getters to read.
 */
#include "wx/projects/ProjectCreate.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/projects/DialogEnd.h"
#include "wx/projects/ProjectNameRule.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

constexpr int kCreateApplied = 1;
constexpr int kCreateCancelled = 0;

}  // namespace

ProjectCreateDialog::ProjectCreateDialog(TavorinStudio* frame) : m_frame(frame)
{
    TavorinStudio::LoadDialog(this, frame, "ProjectCreate");
    m_name = FindControl<wxTextCtrl>(this, "project_new_name");
    m_copyEnable = FindControl<wxCheckBox>(this, "project_new_copy_enable");
    m_copyFrom = FindControl<wxChoice>(this, "project_new_copy");
    m_apply = FindControl<wxButton>(this, "project_new_file_apply");
    // Without Apply no handler gets bound. The other controls are not tested here, so each method
    // that uses them tests for null itself.
    if (m_apply == nullptr) {
        LogUnavailable("Constructor");
        return;
    }
    Bind(wxEVT_CLOSE_WINDOW, &ProjectCreateDialog::OnClose, this);
    Bind(wxEVT_BUTTON, &ProjectCreateDialog::OnButtonApply, this, XRCID("project_new_file_apply"));
    Bind(wxEVT_BUTTON, &ProjectCreateDialog::OnButtonCancel, this, XRCID("project_new_file_cancel"));
    Bind(wxEVT_TEXT, &ProjectCreateDialog::OnNameChange, this, XRCID("project_new_name"));
    Bind(wxEVT_CHECKBOX, &ProjectCreateDialog::OnCopyFromCheckbox, this, XRCID("project_new_copy_enable"));
    m_apply->Disable();
}

ProjectCreateDialog::~ProjectCreateDialog() = default;

void ProjectCreateDialog::LogUnavailable(const char* method)
{
    m_frame->AddLog(LOGLEVEL_DEBUG, wxString("ProjectCreate: ") + method + " resource unavailable");
}

void ProjectCreateDialog::UpdatePanel()
{
    if (m_name == nullptr || m_copyEnable == nullptr || m_copyFrom == nullptr) {
        LogUnavailable("UpdatePanel");
        return;
    }
    // The notifying setter, so that the name rule runs and disables Apply.
    m_name->SetValue(wxString());
    // wxCheckBox::SetValue sends no event, so the handler is called by hand below; otherwise the
    // copy list would stay enabled from an earlier use with the box now unticked.
    m_copyEnable->SetValue(false);
    wxCommandEvent none;
    OnCopyFromCheckbox(none);
    m_copyFrom->Clear();
    // Without a store the list stays empty, which the code below treats like a store with no
    // projects.
    if (wxConfigBase* store = m_frame->GetConfigBase()) {
        for (const wxString& project : TavorinStudioConfig::LoadProjectPaths(store)) {
            m_copyFrom->Append(project);
        }
    }
    // An empty list has no row 0 to select. The box is disabled then too, so it stays unticked and
    // GetCopyFromName gives an empty name.
    const bool any = m_copyFrom->GetCount() > 0;
    if (any) {
        m_copyFrom->SetSelection(0);
    }
    m_copyEnable->Enable(any);
}

wxString ProjectCreateDialog::GetProjectName()
{
    if (m_name == nullptr) {
        LogUnavailable("GetProjectName");
        return wxString();
    }
    return m_name->GetValue();
}

wxString ProjectCreateDialog::GetCopyFromName()
{
    if (m_copyFrom == nullptr || m_copyEnable == nullptr) {
        LogUnavailable("GetCopyProjectName");
        return wxString();
    }
    // The list keeps its selection while disabled, so the box has to decide: with the first
    // project selected but the box unticked, the result is empty.
    return m_copyEnable->GetValue() ? m_copyFrom->GetStringSelection() : wxString();
}

// Nothing is copied out here, so the name and the copy choice must be read before the next
// UpdatePanel resets them.
void ProjectCreateDialog::OnButtonApply(wxCommandEvent&) { EndShowing(*this, kCreateApplied); }

void ProjectCreateDialog::OnButtonCancel(wxCommandEvent&) { EndShowing(*this, kCreateCancelled); }

void ProjectCreateDialog::OnClose(wxCloseEvent&)
{
    // Not passed on: the dialog is only hidden and serves the next request.
    EndShowing(*this, kCreateCancelled);
}

void ProjectCreateDialog::OnNameChange(wxCommandEvent&)
{
    if (m_name == nullptr || m_apply == nullptr) {
        LogUnavailable("OnNameChange");
        return;
    }
    // Judged afresh on each text event, so Apply follows the field as the user types or deletes.
    m_apply->Enable(IsNewProjectName(m_name->GetValue(), m_frame->GetConfigBase()));
}

void ProjectCreateDialog::OnCopyFromCheckbox(wxCommandEvent&)
{
    if (m_copyEnable == nullptr || m_copyFrom == nullptr) {
        // The same words as UpdatePanel's, which calls it directly.
        LogUnavailable("UpdatePanel");
        return;
    }
    m_copyFrom->Enable(m_copyEnable->GetValue());
}
