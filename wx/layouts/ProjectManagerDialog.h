// The project manager: lists the projects of the settings file (its root
// groups) and creates, opens, saves, saves under a new name and deletes
// them; after a project is opened or created it applies the loaded settings
// to the main window. Shown modally, in the expert mode only.
#pragma once

#include <memory>

#include <wx/dialog.h>

class ProjectCreateDialog;
class ProjectNamePopup;
class TavorinStudio;
class wxAuiToolBar;
class wxCheckBox;
class wxListBox;
class wxPanel;
class wxShowEvent;
class wxStaticText;

class ProjectManagerDialog : public wxDialog {
public:
    explicit ProjectManagerDialog(TavorinStudio* mainFrame);
    ~ProjectManagerDialog() override;

    // Builds the toolbar once; later calls renew its icons and label style
    // from the toolbar settings.
    void InitToolbar();
    // The projects in the store's order, the current project's label, and
    // the selection kept when its row still exists.
    void FillProjectList();
    // The settings in memory applied to the main window.
    void ApplyProjectSettings();

    void OnButtonClose(wxCommandEvent& event);
    void OnStartupCheckbox(wxCommandEvent& event);
    void OnNewProject(wxCommandEvent& event);
    void OnOpenProject(wxCommandEvent& event);
    void OnSaveProject(wxCommandEvent& event);
    void OnSaveAsProject(wxCommandEvent& event);
    void OnDeleteProject(wxCommandEvent& event);
    void OnImportProject(wxCommandEvent& event);
    void OnExportProject(wxCommandEvent& event);
    // The main window's quit key closes the manager as Close does, then
    // quits as the main window's Exit does (asking where that asks).
    void OnCharHook(wxKeyEvent& event);

    // Null until the first toolbar build.
    wxAuiToolBar* GetToolbar() const { return m_toolbar; }
    const std::shared_ptr<ProjectCreateDialog>& GetCreateDialog() const { return m_createDialog; }
    const std::shared_ptr<ProjectNamePopup>& GetNamePopup() const { return m_namePopup; }

private:
    void LogUnavailable(const char* method);
    // Modal showing ends with 0, else the dialog hides.
    void CloseDialog();
    // False, with the refusal shown, while a port is not in state 0.
    bool ConnectionsClosed(const wxString& refusal);
    // StoreAxisBounds, then the settings stored under the current label.
    void SaveCurrentProject();
    // Closes, lets pending events run, then applies and logs in a deferred call.
    void FinishSwitch(const wxString& project);

    TavorinStudio* m_mainFrame;
    wxAuiToolBar* m_toolbar = nullptr;
    std::shared_ptr<ProjectNamePopup> m_namePopup;
    std::shared_ptr<ProjectCreateDialog> m_createDialog;
    wxListBox* m_list = nullptr;
    wxStaticText* m_current = nullptr;
    wxCheckBox* m_onStartup = nullptr;
    wxPanel* m_toolbarPanel = nullptr;
};
