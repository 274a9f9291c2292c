/*
 * Lets the user edit a plot layout on a fixed grid of cells, most of whose state lives in the
 * controls: a cell's channel is read back from its label text, and the layout's name from the
 * choice. Choosing a layout leads through OnLayoutChoice to FillLayout, which overwrites the grid.
 * A "Change" button remembers its cell and opens the picker, which answers through OnLabelChanged
 * and OnGraphSpecSelected. Edits that alter a built-in layout pass through SelectCustomLayout, so
 * that saving does not use a built-in name.
 */
#include "wx/layouts/LayoutWizardDialog.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/CallJournal.h"
#include "wx/app/FindControl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/LayoutConfig.h"
#include "wx/layouts/NameValidator.h"
#include "wx/layouts/SeparatedComboBox.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// Cells are numbered row by row: row 2, column 1 is cell 2 * 4 + 1 = 9. BuildGrid creates them in
// this order, and FillLayout and OnSpin compute the same index.
constexpr unsigned kWizardGridSide = 4;
constexpr int kWizardCellGap = 5;
constexpr int kWizardButtonBorder = 6;
constexpr int kWizardStripGap = 6;
constexpr int kWizardSpinWidth = 120;
const wxColour kWizardCellLight(176, 196, 222);
const wxColour kWizardCellDark(41, 93, 138);

struct WizardTooltip {
    const char* name;
    const char* text;
};

const WizardTooltip kWizardTooltips[] = {
    {"wizard_layout_change_rows", "Change the number of rows."},
    {"wizard_layout_change_columns", "Change the number of columns."},
    {"wizard_layout_save", "Save the selected layout."},
    {"wizard_layout_delete", "Delete the selected layout."},
    {"wizard_layout_finish", "Apply the selected layout."},
    {"wizard_layout_cancel", "Close this dialog."},
};

}  // namespace

LayoutWizardDialog::LayoutWizardDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    TavorinStudio::LoadDialog(this, mainFrame, "LayoutConfig");
    auto* layoutPanel = FindControl<wxPanel>(this, "wizard_layout_panel");
    auto* choicePanel = FindControl<wxPanel>(this, "wizard_layout_choice_panel");
    auto* rows = FindControl<wxSpinCtrl>(this, "wizard_layout_change_rows");
    auto* columns = FindControl<wxSpinCtrl>(this, "wizard_layout_change_columns");
    m_deleteButton = FindControl<wxButton>(this, "wizard_layout_delete");
    // The members m_rows and m_columns are set only after this test. Once the constructor has
    // ended, both being non-null tells later methods that the grid and the layout choice exist
    // too. The delete button may be missing; UpateDeleteButton tests it itself.
    if (layoutPanel == nullptr || choicePanel == nullptr || rows == nullptr || columns == nullptr) {
        LogUnavailable("Constructor");
        return;
    }
    m_rows = rows;
    m_columns = columns;

    Bind(wxEVT_SHOW, &LayoutWizardDialog::OnShow, this);
    Bind(wxEVT_CLOSE_WINDOW, &LayoutWizardDialog::OnClose, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &LayoutWizardDialog::OnSysColourChanged, this);
    Bind(wxEVT_BUTTON, &LayoutWizardDialog::OnButtonFinish, this, XRCID("wizard_layout_finish"));
    Bind(wxEVT_BUTTON, &LayoutWizardDialog::OnButtonCancel, this, XRCID("wizard_layout_cancel"));
    Bind(wxEVT_BUTTON, &LayoutWizardDialog::OnButtonSave, this, XRCID("wizard_layout_save"));
    Bind(wxEVT_BUTTON, &LayoutWizardDialog::OnButtonDelete, this, XRCID("wizard_layout_delete"));
    Bind(wxEVT_SPINCTRL, &LayoutWizardDialog::OnSpin, this, XRCID("wizard_layout_change_rows"));
    Bind(wxEVT_SPINCTRL, &LayoutWizardDialog::OnSpin, this, XRCID("wizard_layout_change_columns"));

    m_picker = std::make_shared<LayoutConfigDialog>(this, mainFrame);

    auto* choiceSizer = new wxBoxSizer(wxVERTICAL);
    choicePanel->SetSizer(choiceSizer);
    m_layoutChoice = new wxSeparatedComboBox(choicePanel);
    m_layoutChoice->Bind(wxEVT_COMBOBOX, &LayoutWizardDialog::OnLayoutChoice, this);
    m_layoutChoice->SetToolTip("Select the layout to use.");
    choiceSizer->Add(m_layoutChoice, 0, wxEXPAND);

    BuildGrid(layoutPanel);

    for (wxSpinCtrl* spin : {m_rows, m_columns}) {
        spin->SetMinSize(wxSize(TavorinStudio::myFromDIP(this, kWizardSpinWidth), wxDefaultCoord));
    }
    // All 16 cells are still visible here and hold the placeholder text, so the size that Fit
    // finds, kept as the minimum, has room for the whole grid.
    Layout();
    Fit();
    SetMinSize(GetSize());

    LoadDefaultLayouts();
    UpdateChoices();
    InitializeTooltips();
}

// The picker is a child window of this dialog but belongs to the shared pointer. It has to go
// before the base class destructor deletes the remaining children, or it would be deleted twice.
LayoutWizardDialog::~LayoutWizardDialog() { m_picker.reset(); }

void LayoutWizardDialog::BuildGrid(wxPanel* layoutPanel)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, layoutPanel, wxEmptyString);
    layoutPanel->SetSizer(box);
    wxStaticBox* frame = box->GetStaticBox();
    m_gridPanel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
    box->Add(m_gridPanel, 5, wxEXPAND);
    m_stripPanel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME | wxTAB_TRAVERSAL);
    m_stripPanel->SetBackgroundColour(CellColour());
    box->Add(m_stripPanel, 1, wxEXPAND | wxTOP, kWizardStripGap);

    // The first argument is the number of columns; the rows follow from the 16 cells added. The
    // sizer gives no space to a row or column whose cells are all hidden, so a 2 x 2 layout still
    // fills the panel.
    auto* grid = new wxFlexGridSizer(static_cast<int>(kWizardGridSide), kWizardCellGap, kWizardCellGap);
    for (unsigned line = 0; line < kWizardGridSide; ++line) {
        grid->AddGrowableRow(line, 1);
        grid->AddGrowableCol(line, 1);
    }
    m_gridPanel->SetSizer(grid);
    for (unsigned cell = 0; cell < kWizardGridSide * kWizardGridSide; ++cell) {
        auto* panel = new wxPanel(m_gridPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxBORDER_THEME | wxTAB_TRAVERSAL);
        panel->SetBackgroundColour(CellColour());
        grid->Add(panel, 1, wxEXPAND);
        auto* column = new wxBoxSizer(wxVERTICAL);
        panel->SetSizer(column);
        column->AddStretchSpacer();
        // The label is the cell's first child: the "Change" button finds it so.
        auto* label = new wxStaticText(panel, wxID_ANY, "This is the max. label width.", wxDefaultPosition,
                                       wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
        column->Add(label, 0, wxALIGN_CENTER_HORIZONTAL);
        column->AddStretchSpacer();
        auto* change = new wxButton(panel, wxID_ANY, "Change", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        change->SetToolTip("Change which plot to show.");
        change->Bind(wxEVT_BUTTON, &LayoutWizardDialog::OnButtonChange, this);
        column->Add(change, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kWizardButtonBorder);
        panel->Layout();
        const wxSize best = panel->GetBestSize();
        // Leaves room around the label and button: a best size of 200 x 51 gives a minimum of 240
        // x 76, with the fraction of 76.5 cut off.
        panel->SetMinSize(wxSize(static_cast<int>(best.x * 1.2), static_cast<int>(best.y * 1.5)));
        // Both vectors grow together, so one index names a cell's panel and its label.
        m_cellPanels.push_back(panel);
        m_cellLabels.push_back(label);
    }
}

void LayoutWizardDialog::LogUnavailable(const char* method) const
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("LayoutConfig: ") + method + " resource unavailable");
}

wxColour LayoutWizardDialog::CellColour() const
{
    return TavorinStudio::IsUsingDarkBackground() ? kWizardCellDark : kWizardCellLight;
}

// An empty result stands for no selection, but a separator in the choice has an empty text as
// well.
wxString LayoutWizardDialog::SelectedText() const
{
    if (m_layoutChoice == nullptr || m_layoutChoice->GetSelection() == wxNOT_FOUND) {
        return wxString();
    }
    return m_layoutChoice->GetString(static_cast<unsigned>(m_layoutChoice->GetSelection()));
}

void LayoutWizardDialog::InitializeTooltips()
{
    std::vector<wxWindow*> controls;
    // The controls are collected first and get their texts in a second pass, so one missing
    // control leaves them all without tooltips.
    for (const WizardTooltip& tooltip : kWizardTooltips) {
        wxWindow* control = FindNamed(*this, tooltip.name);
        if (control == nullptr) {
            LogUnavailable("InitializeTooltips");
            return;
        }
        controls.push_back(control);
    }
    for (std::size_t index = 0; index < controls.size(); ++index) {
        controls[index]->SetToolTip(kWizardTooltips[index].text);
    }
}

void LayoutWizardDialog::FillLayout(const wxString& name)
{
    if (m_rows == nullptr || m_columns == nullptr) {
        LogUnavailable("FillLayout");
        return;
    }
    const PlotLayoutInfo layout = GetLayout(name);
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    for (unsigned row = 0; row < kWizardGridSide; ++row) {
        for (unsigned column = 0; column < kWizardGridSide; ++column) {
            const unsigned cell = row * kWizardGridSide + column;
            const bool shown = row < layout.rows && column < layout.columns;
            // A hidden cell gets the disabled channel, so that raising the row or column count
            // later does not bring up a plot from the layout shown before. In a 2 x 3 layout, row
            // 1, column 2 is shown as cell 6, and column 3 beside it, cell 7, is hidden.
            const GraphSpec channel = shown ? layout.cells[layout.CellIndex(row, column)] : GraphSpec();
            // SetLabelText escapes ampersands and GetLabelText removes the escape again, so a
            // label such as "A&B" reads back whole when its channel is looked up.
            m_cellLabels[cell]->SetLabelText(settings.GetLabel(channel, false));
            m_cellPanels[cell]->Show(shown);
        }
    }
    m_rows->SetValue(static_cast<int>(layout.rows));
    m_columns->SetValue(static_cast<int>(layout.columns));
    // The name comes from the layout that GetLayout returned, not from the argument. It is
    // selected before the next call, which reads the choice to set the delete button.
    m_layoutChoice->SetStringSelection(wxString(layout.name));
    UpateDeleteButton();
    m_gridPanel->Layout();
}

void LayoutWizardDialog::OnSpin(wxSpinEvent&)
{
    if (m_rows == nullptr || m_columns == nullptr) {
        LogUnavailable("OnSpin");
        return;
    }
    const int rows = m_rows->GetValue();
    const int columns = m_columns->GetValue();
    bool visibilityChanged = false;
    for (unsigned row = 0; row < kWizardGridSide; ++row) {
        for (unsigned column = 0; column < kWizardGridSide; ++column) {
            wxPanel* panel = m_cellPanels[row * kWizardGridSide + column];
            const bool shown = static_cast<int>(row) < rows && static_cast<int>(column) < columns;
            // Compared before Show changes the state. Going from 2 x 2 to 2 x 3 reveals cells 2
            // and 6 and counts as an edit; a spin event that leaves the same cells visible does
            // not.
            visibilityChanged = panel->IsShown() != shown || visibilityChanged;
            panel->Show(shown);
        }
    }
    m_gridPanel->Layout();
    if (visibilityChanged) {
        SelectCustomLayout();
    }
}

void LayoutWizardDialog::SelectCustomLayout()
{
    // Only a built-in name is replaced. One of the user's own layouts stays selected while it is
    // edited, so OnButtonFinish stores the changes under its name.
    if (!IsBuiltIn(SelectedText())) {
        return;
    }
    UpdateChoices();
    m_layoutChoice->SetStringSelection(customLayoutName);
    UpateDeleteButton();
}

void LayoutWizardDialog::OnLayoutChoice(wxCommandEvent&)
{
    // Shared by every wizard: which way the user moved onto a separator.
    static int lastSelection = 0;
    if (m_layoutChoice == nullptr) {
        return;
    }
    int index = m_layoutChoice->GetSelection();
    if (index == wxNOT_FOUND) {
        return;
    }
    wxString text = m_layoutChoice->GetString(static_cast<unsigned>(index));
    if (text.empty()) {
        // Steps over the separator in the direction of travel: coming from entry 1, separator 2
        // leads to 3; coming from entry 3, it leads to 1. The entry reached is remembered, not the
        // separator.
        index = lastSelection <= index ? index + 1 : index - 1;
        if (index < 0 || static_cast<unsigned>(index) >= m_layoutChoice->GetCount()) {
            return;
        }
        m_layoutChoice->SetSelection(index);
        text = m_layoutChoice->GetString(static_cast<unsigned>(index));
    }
    lastSelection = index;
    FillLayout(text);
}

void LayoutWizardDialog::OnShow(wxShowEvent& event)
{
    event.Skip();
    if (!event.IsShown() || m_layoutChoice == nullptr) {
        return;
    }
    // A stored page beyond the list leaves the current selection alone. The handler is then called
    // directly and ignores its event, so what counts is the selection at that moment. Refilling
    // the grid on showing also replaces edits left behind by a cancel.
    const unsigned page = m_mainFrame->GetConfig().layoutWizardPage;
    if (page < m_layoutChoice->GetCount()) {
        m_layoutChoice->SetSelection(static_cast<int>(page));
    }
    UpdateChoices();
    wxCommandEvent choice(wxEVT_COMBOBOX, m_layoutChoice->GetId());
    choice.SetEventObject(m_layoutChoice);
    OnLayoutChoice(choice);
}

void LayoutWizardDialog::OnButtonChange(wxCommandEvent& event)
{
    const auto* button = dynamic_cast<wxButton*>(event.GetEventObject());
    const wxWindow* cell = button == nullptr ? nullptr : button->GetParent();
    const wxStaticText* label = nullptr;
    if (cell != nullptr && !cell->GetChildren().empty()) {
        label = dynamic_cast<const wxStaticText*>(cell->GetChildren().front());
    }
    if (label == nullptr || !m_picker) {
        LogUnavailable("OnButtonChange");
        return;
    }
    // Kept until the picker answers, as OnGraphSpecSelected finds the cell by this id. Labels are
    // created with wxID_ANY, so each cell has its own.
    m_changeLabelId = label->GetId();
    JournalCall("LayoutConfigDialog", "FillGraph");
    m_picker->FillGraph();
    const GraphSpec channel = m_mainFrame->GetConfig().GetGraphSpecFromLabel(label->GetLabelText());
    JournalCall("LayoutConfigDialog", "SelectGraphItem", wxString(channel.ToString()));
    m_picker->SelectGraphItem(channel);
    JournalCall("TavorinStudio", "ShowOnTop", "LayoutConfigDialog");
    TavorinStudio::ShowOnTop(m_picker.get());
}

void LayoutWizardDialog::OnGraphSpecSelected(const GraphSpec& channel)
{
    for (std::size_t cell = 0; cell < m_cellLabels.size(); ++cell) {
        wxStaticText* label = m_cellLabels[cell];
        if (label->GetId() != m_changeLabelId) {
            continue;
        }
        TavorinStudioConfig& settings = m_mainFrame->GetConfig();
        // Worked out before the label is overwritten, because the old text is the only record of
        // the cell's previous channel. Picking the same channel again keeps the layout's name.
        const bool changed = settings.GetGraphSpecFromLabel(label->GetLabelText()) != channel;
        label->SetLabelText(settings.GetLabel(channel, false));
        m_cellPanels[cell]->Layout();
        if (changed) {
            SelectCustomLayout();
        }
        return;
    }
}

// Goes through hidden cells too, so a cell revealed later by OnSpin does not carry an outdated
// label. The channels stay the same, so the layout does not become the custom one.
void LayoutWizardDialog::OnLabelChanged(const wxString& oldLabel, const wxString& newLabel)
{
    for (std::size_t cell = 0; cell < m_cellLabels.size(); ++cell) {
        if (m_cellLabels[cell]->GetLabelText() == oldLabel) {
            m_cellLabels[cell]->SetLabelText(newLabel);
            m_cellPanels[cell]->Layout();
        }
    }
}

void LayoutWizardDialog::UpateDeleteButton()
{
    if (m_deleteButton == nullptr) {
        LogUnavailable("UpateDeleteButton");
        return;
    }
    const wxString selected = SelectedText();
    // The custom layout may itself be stored among the user's layouts, since OnButtonFinish saves
    // under the selected name, so finding it there is not enough to allow deletion.
    m_deleteButton->Enable(selected != customLayoutName && FindUserLayout(selected) != nullptr);
}

void LayoutWizardDialog::OnButtonSave(wxCommandEvent&)
{
    wxArrayString refused = BuiltInNames();
    refused.push_back(customLayoutName);
    const myTextValidator validator(refused, CaseGuardedNames());
    wxTextEntryDialog entry(this, "Provide a unique name.", "Save Layout...", SelectedText(),
                            wxOK | wxCANCEL | wxCENTRE);
    entry.SetTextValidator(validator);
    if (entry.ShowModal() != wxID_OK) {
        return;
    }
    const wxString name = entry.GetValue();
    SavePlotLayout(name);
    // The choice has to list the new name before FillLayout can select it.
    UpdateChoices();
    FillLayout(name);
}

void LayoutWizardDialog::OnButtonDelete(wxCommandEvent&)
{
    const wxString selected = SelectedText();
    if (selected == customLayoutName) {
        return;
    }
    const PlotLayoutInfo* found = FindUserLayout(selected);
    if (found == nullptr) {
        return;
    }
    auto& user = m_mainFrame->GetConfig().plotLayouts;
    // FindUserLayout must return a pointer into this same vector: its distance from the start is
    // the index, so the third layout gives 2. After the erase `found` no longer points at the
    // deleted layout.
    user.erase(user.begin() + (found - user.data()));
    UpdateChoices();
    FillLayout(customLayoutName);
}

void LayoutWizardDialog::OnButtonFinish(wxCommandEvent&)
{
    // An edit of a built-in layout has already switched to the custom one,
    // so a built-in name here stores nothing.
    const wxString selected = SelectedText();
    // ApplyLayout gets only a name, so the edited grid has to be stored before it runs.
    SavePlotLayout(selected);
    ApplyLayout(selected);
    HideDialog();
}

void LayoutWizardDialog::OnButtonCancel(wxCommandEvent&) { HideDialog(); }

// The event is not skipped, so the default close handling does not run and the dialog stays alive
// for the next showing.
void LayoutWizardDialog::OnClose(wxCloseEvent&) { HideDialog(); }

void LayoutWizardDialog::HidePicker()
{
    if (m_picker) {
        JournalCall("LayoutConfigDialog", "Show", false);
        m_picker->Show(false);
    }
}

void LayoutWizardDialog::HideDialog()
{
    HidePicker();
    Hide();
}

void LayoutWizardDialog::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    const wxColour colour = CellColour();
    if (m_stripPanel != nullptr) {
        m_stripPanel->SetBackgroundColour(colour);
    }
    for (wxPanel* panel : m_cellPanels) {
        panel->SetBackgroundColour(colour);
    }
    // Skipping lets the default handling of the colour change run as well.
    event.Skip();
}
