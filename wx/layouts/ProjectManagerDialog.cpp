/*
 * Runs the project window: the constructor loads the layout, binds the events, and builds the
 * toolbar and the list. The label m_current holds the name under which SaveCurrentProject stores,
 * so a switch has to save before it changes that label. Creating or opening a project requires
 * closed connections, replaces the live settings through ProjectSwitch and ends in FinishSwitch,
 * which closes the window and applies the settings later from the event loop. Saving and deleting
 * leave the live project in place and need no such check.
 */
#include "wx/app/FirstShowFit.h"
#include "wx/layouts/ProjectManagerDialog.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/CallJournal.h"
#include "wx/app/FindControl.h"
#include "wx/app/MessageBox.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/projects/DialogEnd.h"
#include "wx/projects/ProjectCreate.h"
#include "wx/projects/ProjectNamePopup.h"
#include "wx/projects/ProjectSwitch.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// The ShowModal result that counts as confirmed; after any other result the calling handler
// returns without changing a project.
constexpr int kSubDialogApplied = 1;
// Lower bound for the toolbar icons: a configured 16 is drawn as 24.
constexpr int kSmallestIcon = 24;
// The separator goes in front of the table entry with this index, which is Import. InitToolbar and
// ToolIndex both depend on it, so it must be adapted when tools are added or moved before that
// point.
constexpr unsigned kSeparatorIndex = 5;

// One toolbar button. The handler is a member pointer, which InitToolbar binds to this dialog
// under the button's own id.
struct ProjectTool {
    const char* label;
    const char* icon;
    const char* tooltip;
    void (ProjectManagerDialog::*handler)(wxCommandEvent&);
};

// In toolbar order; the separator stands between Delete and Import.
const ProjectTool kProjectTools[] = {
    {"New", "document-new-7", "Create a New Project...", &ProjectManagerDialog::OnNewProject},
    {"Open", "document-open-8", "Open the Selected Project.", &ProjectManagerDialog::OnOpenProject},
    {"Save", "document-save-5", "Save the Current Project.", &ProjectManagerDialog::OnSaveProject},
    {"Save As", "document-save-as-5", "Save the Current Project as...", &ProjectManagerDialog::OnSaveAsProject},
    {"Delete", "edit-delete-9", "Delete the Selected Project.", &ProjectManagerDialog::OnDeleteProject},
    {"Import", "db_comit-2", "Import a Project...", &ProjectManagerDialog::OnImportProject},
    {"Export", "db_update-2", "Export the Selected Project...", &ProjectManagerDialog::OnExportProject},
};

// Converts a table index into a toolbar position, where the separator takes up a place of its own:
// Delete stays 4, Import moves from 5 to 6 and Export from 6 to 7.
unsigned ToolIndex(size_t tool) { return static_cast<unsigned>(tool < kSeparatorIndex ? tool : tool + 1); }

}  // namespace

ProjectManagerDialog::ProjectManagerDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    TavorinStudio::LoadDialog(this, mainFrame, "WorkspaceManager");
    m_list = FindControl<wxListBox>(this, "project_list");
    m_current = FindControl<wxStaticText>(this, "project_current");
    m_onStartup = FindControl<wxCheckBox>(this, "project_on_startup");
    m_toolbarPanel = FindControl<wxPanel>(this, "project_toolbar_panel");
    // The startup box stands for the whole layout: without it the constructor stops here, with no
    // events bound and no toolbar or sub-dialogs created.
    if (m_onStartup == nullptr) {
        LogUnavailable("Constructor");
        return;
    }
    FitOnFirstShow(*this);
    Bind(wxEVT_BUTTON, &ProjectManagerDialog::OnButtonClose, this, XRCID("project_close"));
    Bind(wxEVT_CHECKBOX, &ProjectManagerDialog::OnStartupCheckbox, this, XRCID("project_on_startup"));
    // A double click on a row runs the same handler as the Open tool.
    Bind(wxEVT_LISTBOX_DCLICK, &ProjectManagerDialog::OnOpenProject, this, XRCID("project_list"));
    Bind(wxEVT_CHAR_HOOK, &ProjectManagerDialog::OnCharHook, this);

    // OnNewProject and OnSaveAsProject use these without a null check, so they are created before
    // InitToolbar binds the buttons.
    m_namePopup = std::make_shared<ProjectNamePopup>(mainFrame);
    m_createDialog = std::make_shared<ProjectCreateDialog>(mainFrame);

    InitToolbar();
    // Only here: switching projects leaves the box as the start found it.
    m_onStartup->SetValue(m_mainFrame->GetConfig().showProjectManagerOnStartup);
    FillProjectList();
}

ProjectManagerDialog::~ProjectManagerDialog()
{
    m_createDialog.reset();
    m_namePopup.reset();
}

void ProjectManagerDialog::LogUnavailable(const char* method)
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("ProjectManager: ") + method + " resource unavailable");
}

// Can be called again: the toolbar, its tools and their bindings are made once, while text style,
// icons and size are taken afresh from the settings each time.
void ProjectManagerDialog::InitToolbar()
{
    if (m_toolbarPanel == nullptr) {
        LogUnavailable("InitToolbar");
        return;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const int edge = std::max(static_cast<int>(settings.toolbarBitmapSize), kSmallestIcon);
    const wxSize size(edge, edge);
    if (m_toolbar == nullptr) {
        // The panel is the parent and deletes the toolbar with itself; m_toolbar must not be
        // deleted here.
        m_toolbar = new wxAuiToolBar(m_toolbarPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxAUI_TB_PLAIN_BACKGROUND);
        if (m_toolbarPanel->GetSizer() == nullptr) {
            m_toolbarPanel->SetSizer(new wxBoxSizer(wxVERTICAL));
        }
        m_toolbarPanel->GetSizer()->Add(m_toolbar, 0, wxEXPAND);
        for (size_t tool = 0; tool < std::size(kProjectTools); ++tool) {
            if (tool == kSeparatorIndex) {
                m_toolbar->AddSeparator();
            }
            const ProjectTool& entry = kProjectTools[tool];
            const int id = wxWindow::NewControlId();
            m_toolbar->AddTool(id, entry.label, TavorinStudio::GetBitmapBundle(entry.icon, size, false),
                               wxBitmapBundle(), wxITEM_NORMAL, entry.tooltip, wxString(), nullptr);
            // Toolbar clicks arrive as menu events and travel up from the toolbar to the dialog,
            // so the binding is made on the dialog. The new id keeps the buttons apart.
            Bind(wxEVT_MENU, entry.handler, this, id);
        }
    }
    long style = m_toolbar->GetWindowStyleFlag();
    // Changes only the text bit and keeps the other style flags.
    style = settings.toolbarIconText ? (style | wxAUI_TB_TEXT) : (style & ~static_cast<long>(wxAUI_TB_TEXT));
    m_toolbar->SetWindowStyleFlag(style);
    for (size_t tool = 0; tool < std::size(kProjectTools); ++tool) {
        if (wxAuiToolBarItem* item = m_toolbar->FindToolByIndex(static_cast<int>(ToolIndex(tool)))) {
            item->SetBitmap(TavorinStudio::GetBitmapBundle(kProjectTools[tool].icon, size, false));
        }
    }
    // Must follow the style and icon changes, since Realize computes the toolbar's size from them;
    // the layout after it uses that size.
    m_toolbar->Realize();
    Layout();
    // Put off until the event loop runs again, so that the window is fitted after the new layout
    // has settled.
    CallAfter([this] { Fit(); });
}

void ProjectManagerDialog::FillProjectList()
{
    wxConfigBase* store = m_mainFrame->GetConfigBase();
    if (m_list == nullptr || m_current == nullptr) {
        LogUnavailable("FillProjectList");
        return;
    }
    if (store == nullptr) {
        return;
    }
    // Kept as text because Clear loses the selection and row numbers may shift when the list is
    // read again.
    const wxString remembered = m_list->GetStringSelection();
    m_list->Clear();
    for (const wxString& project : TavorinStudioConfig::LoadProjectPaths(store)) {
        m_list->Append(project);
    }
    const wxString current = TavorinStudioConfig::LoadProjectPath(store);
    m_current->SetLabel(current);
    m_mainFrame->UpdateTitle();
    // Tries the former selection first, ignoring case, then the current project with exact case.
    // After a deletion the former name is no longer found, so the selection moves to the current
    // project.
    int row = remembered.empty() ? wxNOT_FOUND : m_list->FindString(remembered, false);
    if (row == wxNOT_FOUND) {
        row = m_list->FindString(current, true);
    }
    if (row != wxNOT_FOUND) {
        m_list->SetSelection(row);
    }
}

void ProjectManagerDialog::CloseDialog() { EndShowing(*this, 0); }

void ProjectManagerDialog::OnButtonClose(wxCommandEvent&) { CloseDialog(); }

void ProjectManagerDialog::OnStartupCheckbox(wxCommandEvent&)
{
    if (m_onStartup == nullptr) {
        LogUnavailable("OnStartupCheckbox");
        return;
    }
    m_mainFrame->GetConfig().showProjectManagerOnStartup = m_onStartup->GetValue();
}

// True when every port is in the state PORT_NOT_CONNECTED, or when there are no ports. Other
// states, including those between closed and connected, count as open. The refusal is shown here,
// so callers just return.
bool ProjectManagerDialog::ConnectionsClosed(const wxString& refusal)
{
    const auto& states = m_mainFrame->GetConfig().portStates;
    const bool open = std::any_of(states.begin(), states.end(),
                                  [](const auto& port) { return port.second != PORT_NOT_CONNECTED; });
    if (open) {
        ShowMessage(refusal, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    }
    return !open;
}

// The callers check m_current and the store first. StoreAxisBounds comes before the write so that
// what it records is included in the saved project.
void ProjectManagerDialog::SaveCurrentProject()
{
    m_mainFrame->StoreAxisBounds();
    m_mainFrame->GetConfig().StoreToConfig(m_mainFrame->GetConfigBase(), m_current->GetLabel());
}

// Last step of creating and opening. Settings are applied from a queued call, after the handler
// has returned and the closing window has had its events processed. The name is captured by value
// because the caller's string is gone by then.
void ProjectManagerDialog::FinishSwitch(const wxString& project)
{
    CloseDialog();
    wxTheApp->Yield(true);
    CallAfter([this, project] {
        wxTheApp->Yield(true);
        ApplyProjectSettings();
        m_mainFrame->AddLog(LOGLEVEL_INFO, "Project opened: " + project);
    });
}

void ProjectManagerDialog::OnNewProject(wxCommandEvent&)
{
    wxConfigBase* store = m_mainFrame->GetConfigBase();
    if (m_current == nullptr) {
        LogUnavailable("OnNewProject");
        return;
    }
    if (store == nullptr) {
        return;
    }
    if (!ConnectionsClosed("Unable to create a new project. Please close all connections of the current project.")) {
        return;
    }
    m_createDialog->UpdatePanel();
    if (m_createDialog->ShowModal() != kSubDialogApplied) {
        return;
    }
    const wxString name = m_createDialog->GetProjectName();
    const wxString source = m_createDialog->GetCopyFromName();

    // The old project is saved while settings and label are still its own; after Reset its unsaved
    // changes would be lost.
    SaveCurrentProject();
    ProjectSwitch projects(m_mainFrame->GetConfig(), *store);
    // Reset comes first so that nothing of the old project remains. With a source its settings are
    // loaded on top, otherwise the new project is stored with the reset ones.
    projects.Reset();
    if (!source.empty()) {
        projects.Load(source);
    }
    projects.Store(name);
    m_current->SetLabel(name);
    FillProjectList();
    // Only a project that copies no other starts the layout wizard. The queued call captures the
    // frame, not the dialog, so it does not depend on this window.
    if (source.empty()) {
        TavorinStudio* frame = m_mainFrame;
        frame->CallAfter([frame] {
            wxCommandEvent none;
            frame->OnLayoutWizard(none);
        });
    }
    FinishSwitch(name);
}

void ProjectManagerDialog::OnOpenProject(wxCommandEvent&)
{
    wxConfigBase* store = m_mainFrame->GetConfigBase();
    if (m_list == nullptr || m_current == nullptr) {
        LogUnavailable("OnOpenProject");
        return;
    }
    // Without a row the name would be empty, which the store reads as the
    // current project: nothing to open.
    if (store == nullptr || m_list->GetSelection() == wxNOT_FOUND) {
        return;
    }
    if (!ConnectionsClosed("Unable to open a project. Please close all connections of the current project.")) {
        return;
    }
    const wxString selected = m_list->GetStringSelection();
    if (selected == m_current->GetLabel()) {
        // Yes discards every change since the last save: nothing is saved first.
        if (ShowMessage("Reload the current project (since last save)?", "Confirm", wxYES_NO | wxCENTRE, this) !=
            wxYES) {
            return;
        }
    } else {
        // Opening another project saves the current one first, under the name still in the label.
        // That is why the label changes only after Open.
        SaveCurrentProject();
    }
    ProjectSwitch(m_mainFrame->GetConfig(), *store).Open(selected);
    m_current->SetLabel(selected);
    FinishSwitch(selected);
}

void ProjectManagerDialog::OnSaveProject(wxCommandEvent&)
{
    if (m_current == nullptr) {
        LogUnavailable("OnSaveProject");
        return;
    }
    if (m_mainFrame->GetConfigBase() == nullptr) {
        return;
    }
    SaveCurrentProject();
    m_mainFrame->AddLog(LOGLEVEL_INFO, "Project saved: " + m_current->GetLabel());
}

// Writes the live settings under a second name. FillProjectList then reads the list and the
// current name back from the store, so the label is not set here.
void ProjectManagerDialog::OnSaveAsProject(wxCommandEvent&)
{
    wxConfigBase* store = m_mainFrame->GetConfigBase();
    if (store == nullptr) {
        return;
    }
    m_namePopup->SetTitle("Save as...");
    if (m_namePopup->ShowModal() != kSubDialogApplied) {
        return;
    }
    const wxString name = m_namePopup->GetNewName();
    m_mainFrame->StoreAxisBounds();
    m_mainFrame->GetConfig().StoreToConfig(store, name);
    m_mainFrame->AddLog(LOGLEVEL_INFO, "Project saved as: " + name);
    FillProjectList();
}

void ProjectManagerDialog::OnDeleteProject(wxCommandEvent&)
{
    wxConfigBase* store = m_mainFrame->GetConfigBase();
    if (m_current == nullptr || m_list == nullptr) {
        LogUnavailable("OnDeleteProject");
        return;
    }
    if (store == nullptr || m_list->GetSelection() == wxNOT_FOUND) {
        return;
    }
    const wxString selected = m_list->GetStringSelection();
    // The project in use cannot be deleted; it is recognised by comparing the row with the label.
    if (selected == m_current->GetLabel()) {
        ShowMessage("Unable to delete project '" + selected + "'. This project is currently in use.",
                    wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return;
    }
    if (ShowMessage("Are you sure you want to delete project '" + selected + "'?", "Confirm", wxYES_NO | wxCENTRE,
                    this) != wxYES) {
        return;
    }
    // Not flushed: the removal reaches the file with the next store.
    m_mainFrame->GetConfig().RemoveConfig(store, selected);
    m_mainFrame->AddLog(LOGLEVEL_INFO, "Project deleted: " + selected);
    FillProjectList();
}
