// The plot layout wizard: the user picks a layout (built in, the custom one
// or one of the user's own), edits its grid of 16 cells, saves it under a
// name, deletes the user's own, and applies a layout to the main window's
// plot grid. It also keeps the catalogue of layouts behind the main window's
// layout drop-down, which applies through ApplyLayout. Closing only hides it.
#pragma once

#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/string.h>

#include "wx/settings/PlotLayoutInfo.h"

// Stands for the grid as the user edited it away from a built-in layout.
inline const wxString customLayoutName = wxS("Custom Layout");

class LayoutConfigDialog;
class TavorinStudio;
class wxButton;
class wxPanel;
class wxSeparatedComboBox;
class wxShowEvent;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxSysColourChangedEvent;

class LayoutWizardDialog : public wxDialog {
public:
    explicit LayoutWizardDialog(TavorinStudio* mainFrame);
    ~LayoutWizardDialog() override;

    // ---- The catalogue of layouts ----
    void LoadDefaultLayouts();
    PlotLayoutInfo GetZentaloLayout() const;
    PlotLayoutInfo GetZentaloMiniLayout() const;
    PlotLayoutInfo GetRaskAccelLayout() const;
    PlotLayoutInfo GetAnalogLayout(unsigned inputs) const;
    PlotLayoutInfo GetEmptyLayout() const;
    // At most 4 x 4, whatever the stored layout holds: a cell the stored
    // layout lacks is disabled.
    PlotLayoutInfo GetLayout(const wxString& name) const;
    // The grid being edited stored as a user layout of that name.
    void SavePlotLayout(const wxString& name);
    // The layout choice and the main window's drop-down composed anew.
    void UpdateChoices();
    void ApplyLayout(const wxString& name);

    // ---- The dialog ----
    // The grid shows the layout and the choice selects its name.
    void FillLayout(const wxString& name);
    // An edited built-in layout becomes the custom layout.
    void SelectCustomLayout();
    void UpateDeleteButton();
    void InitializeTooltips();
    // The picker's answers for the cell whose "Change" was pressed last.
    void OnGraphSpecSelected(const GraphSpec& channel);
    void OnLabelChanged(const wxString& oldLabel, const wxString& newLabel);

    void OnShow(wxShowEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnButtonFinish(wxCommandEvent& event);
    void OnButtonCancel(wxCommandEvent& event);
    void OnButtonSave(wxCommandEvent& event);
    void OnButtonDelete(wxCommandEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnLayoutChoice(wxCommandEvent& event);
    void OnButtonChange(wxCommandEvent& event);

    // What the dialog built; null and empty when its layout was incomplete.
    wxSeparatedComboBox* GetLayoutChoice() const { return m_layoutChoice; }
    const std::vector<wxPanel*>& GetCellPanels() const { return m_cellPanels; }
    const std::vector<wxStaticText*>& GetCellLabels() const { return m_cellLabels; }
    wxPanel* GetStripPanel() const { return m_stripPanel; }
    const std::shared_ptr<LayoutConfigDialog>& GetPicker() const { return m_picker; }
    const std::vector<PlotLayoutInfo>& GetBuiltInLayouts() const { return m_builtInLayouts; }

private:
    void BuildGrid(wxPanel* layoutPanel);
    void LogUnavailable(const char* method) const;
    wxColour CellColour() const;
    wxString SelectedText() const;
    bool IsBuiltIn(const wxString& name) const;
    // The first user layout of exactly that name, or null.
    PlotLayoutInfo* FindUserLayout(const wxString& name) const;
    wxArrayString BuiltInNames() const;
    // The names a new name must not reach when letter case is ignored.
    wxArrayString CaseGuardedNames() const;
    void HidePicker();
    void HideDialog();

    TavorinStudio* m_mainFrame;
    std::shared_ptr<LayoutConfigDialog> m_picker;
    std::vector<PlotLayoutInfo> m_builtInLayouts;
    int m_changeLabelId = wxID_NONE;
    wxPanel* m_gridPanel = nullptr;
    wxPanel* m_stripPanel = nullptr;
    wxSeparatedComboBox* m_layoutChoice = nullptr;
    std::vector<wxPanel*> m_cellPanels;
    std::vector<wxStaticText*> m_cellLabels;
    // From the layout, found once; null when it lacks them.
    wxSpinCtrl* m_rows = nullptr;
    wxSpinCtrl* m_columns = nullptr;
    wxButton* m_deleteButton = nullptr;
};
