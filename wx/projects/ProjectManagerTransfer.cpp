// The project manager's Export and Import tools. Neither checks the
// connections, and neither applies anything to the main window: both end
// with the previously current project current again, as last saved.
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "wx/app/MessageBox.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/ProjectManagerDialog.h"
#include "wx/projects/ProjectSwitch.h"
#include "wx/projects/ProjectTransfer.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

const char* const kProjectFileFilter = "Config file (*.ini)|*.ini";

}  // namespace

void ProjectManagerDialog::OnExportProject(wxCommandEvent&)
{
    wxConfigBase* store = m_mainFrame->GetConfigBase();
    if (m_current == nullptr || m_list == nullptr) {
        LogUnavailable("OnExportProject");
        return;
    }
    // Without a row there is no project to name the file after.
    if (store == nullptr || m_list->GetSelection() == wxNOT_FOUND) {
        return;
    }
    const wxString selected = m_list->GetStringSelection();
    wxFileDialog chooser(this, "Save config file...", TavorinStudio::GetResourceDir(), selected + ".ini",
                         kProjectFileFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK) {
        return;
    }
    const wxString path = chooser.GetPath();
    const wxString current = m_current->GetLabel();
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();

    SaveCurrentProject();
    ProjectSwitch projects(settings, *store);
    projects.Open(selected);
    const bool written = WriteProjectFile(settings, selected, path);
    projects.Open(current);
    if (written) {
        m_mainFrame->AddLog(LOGLEVEL_INFO, "Project exported: " + selected);
    } else {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "Project export failed: " + path);
    }
}

void ProjectManagerDialog::OnImportProject(wxCommandEvent&)
{
    wxConfigBase* store = m_mainFrame->GetConfigBase();
    if (m_current == nullptr) {
        LogUnavailable("OnImportProject");
        return;
    }
    if (store == nullptr) {
        return;
    }
    wxFileDialog chooser(this, "Open config file...", TavorinStudio::GetResourceDir(), wxString(),
                         kProjectFileFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK) {
        return;
    }
    const wxString path = chooser.GetPath();
    const std::unique_ptr<ProjectImport> import = ProjectImport::FromFile(path);
    if (!import) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "Project import failed: " + path);
        return;
    }
    if (const ProjectImport::Verdict verdict = import->Check(); verdict != ProjectImport::Verdict::Importable) {
        ShowMessage(import->RefusalText(verdict), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return;
    }
    // A name in another letter case reaches the same group of the file: the
    // question names the project as it is stored, and that spelling stays.
    const std::optional<wxString> existing = import->ExistingProject(*store);
    if (existing && ShowMessage("A project with name '" + *existing + "' already exists. Overwrite the current project?",
                                "Please confirm", wxYES_NO | wxICON_QUESTION, this) != wxYES) {
        FillProjectList();
        return;
    }
    const wxString target = existing.value_or(import->GetName());
    SaveCurrentProject();
    import->StoreAs(m_mainFrame->GetConfig(), *store, target, m_current->GetLabel());
    FillProjectList();
    m_mainFrame->AddLog(LOGLEVEL_INFO, "Project imported: " + target);
}
