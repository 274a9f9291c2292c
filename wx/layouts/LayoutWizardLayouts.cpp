// The catalogue of plot layouts kept by the wizard: the built-in layouts,
// the custom layout and the user's own, their lookup, storage and the list
// of names, and how a layout reaches the main window's plot grid.
#include <algorithm>
#include <vector>

#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "wx/app/CallJournal.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/LayoutWizardDialog.h"
#include "wx/layouts/NameValidator.h"
#include "wx/layouts/SeparatedComboBox.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// The plots form a square of 4 rows by 4 columns, numbered row by row: row 2, column 1 is plot 2 *
// 4 + 1 = 9. Saving and applying both rely on this numbering.
constexpr unsigned kLayoutGridSide = 4;
constexpr unsigned kLayoutGridCells = kLayoutGridSide * kLayoutGridSide;
// The count becomes part of a built-in layout's name, "Analog Inputs + FFTs (3x)". Layouts are
// looked up by name, so another value also renames that entry.
constexpr unsigned kLayoutAnalogInputs = 3;

GraphSpec LayoutCell(tavorin::ValueType type, unsigned index, tavorin::ValueFunction function = tavorin::FUNCTION_NONE)
{
    return GraphSpec(type, index, 0, tavorin::GROUP_NONE, function);
}

// Rows of equal length, top row first.
PlotLayoutInfo LayoutGrid(const wxString& name, const std::vector<std::vector<GraphSpec>>& rows)
{
    PlotLayoutInfo layout(name.ToStdWstring());
    layout.rows = static_cast<std::uint32_t>(rows.size());
    // The first row sets the column count of the whole layout, so a row of another length would
    // shift the cells behind it. The check keeps front() from running on an empty list.
    layout.columns = rows.empty() ? 0 : static_cast<std::uint32_t>(rows.front().size());
    for (const auto& row : rows) {
        layout.cells.insert(layout.cells.end(), row.begin(), row.end());
    }
    return layout;
}

std::vector<GraphSpec> LayoutAxes(tavorin::ValueType type, tavorin::ValueFunction function = tavorin::FUNCTION_NONE)
{
    return {LayoutCell(type, 0, function), LayoutCell(type, 1, function), LayoutCell(type, 2, function)};
}

std::vector<GraphSpec> LayoutRowThen(std::vector<GraphSpec> row, const GraphSpec& last)
{
    row.push_back(last);
    return row;
}

// What the grid can show of a layout, never read past the cells it holds.
PlotLayoutInfo LayoutWithinGrid(const PlotLayoutInfo& held)
{
    PlotLayoutInfo shown(held.name);
    // A held layout of 6 rows and 2 columns is shown as 4 by 2. The cell list is rebuilt at the
    // clipped size, here 8 cells, so ApplyLayout can index it for a cell inside the clipped rows
    // and columns without another check.
    shown.rows = std::min<std::uint32_t>(held.rows, kLayoutGridSide);
    shown.columns = std::min<std::uint32_t>(held.columns, kLayoutGridSide);
    for (std::uint32_t row = 0; row < shown.rows; ++row) {
        for (std::uint32_t column = 0; column < shown.columns; ++column) {
            const std::size_t index = held.CellIndex(row, column);
            // A held layout of 2 by 3 with just 4 cells still yields 6: positions past the end of
            // the held list become a default GraphSpec.
            shown.cells.push_back(index < held.cells.size() ? held.cells[index] : GraphSpec());
        }
    }
    return shown;
}

}  // namespace

PlotLayoutInfo LayoutWizardDialog::GetZentaloLayout() const
{
    return LayoutGrid("9D: Accelerometer, Compass, Gyroscope",
                {LayoutAxes(tavorin::VALUE_ACCELERATION), LayoutAxes(tavorin::VALUE_COMPASS),
                 LayoutAxes(tavorin::VALUE_GYROSCOPE)});
}

// Three axes plus one single-value channel per row, in four rows, fill all 16 plots of the grid.
PlotLayoutInfo LayoutWizardDialog::GetZentaloMiniLayout() const
{
    return LayoutGrid("9D+: Accelerometer, Compass, Gyroscope, High-G Accelerometer, Pressure, Battery, "
                      "Temperature, RSSI",
                {LayoutRowThen(LayoutAxes(tavorin::VALUE_ACCELERATION), LayoutCell(tavorin::VALUE_PRESSURE, 0)),
                 LayoutRowThen(LayoutAxes(tavorin::VALUE_COMPASS), LayoutCell(tavorin::VALUE_TEMPERATURE, 0)),
                 LayoutRowThen(LayoutAxes(tavorin::VALUE_GYROSCOPE), LayoutCell(tavorin::VALUE_STATUS, 0)),
                 LayoutRowThen(LayoutAxes(tavorin::VALUE_ACCELERATION_HIGH_G), LayoutCell(tavorin::VALUE_STATUS, 3))});
}

// The second row repeats the axes in the same order, so each spectrum stands right below its
// signal.
PlotLayoutInfo LayoutWizardDialog::GetRaskAccelLayout() const
{
    return LayoutGrid("3D Accelerometer + FFTs",
                {LayoutAxes(tavorin::VALUE_ACCELERATION),
                 LayoutAxes(tavorin::VALUE_ACCELERATION, tavorin::FUNCTION_FFT)});
}

// Both rows grow in step, so an input and its spectrum share a column. Three inputs give 2 rows of
// 3; with more than four, GetLayout would clip the columns to the first four.
PlotLayoutInfo LayoutWizardDialog::GetAnalogLayout(unsigned inputs) const
{
    std::vector<GraphSpec> plain;
    std::vector<GraphSpec> spectra;
    for (unsigned input = 0; input < inputs; ++input) {
        plain.push_back(LayoutCell(tavorin::VALUE_ADC, input));
        spectra.push_back(LayoutCell(tavorin::VALUE_ADC, input, tavorin::FUNCTION_FFT));
    }
    return LayoutGrid(wxString::Format("Analog Inputs + FFTs (%ux)", inputs), {plain, spectra});
}

PlotLayoutInfo LayoutWizardDialog::GetEmptyLayout() const { return PlotLayoutInfo(L"Empty Screen"); }

// Appends without clearing, so a second call would list each layout twice. The order counts: it
// fixes the positions in the dropdown, and layoutWizardPage stores such a position.
void LayoutWizardDialog::LoadDefaultLayouts()
{
    m_builtInLayouts.push_back(GetZentaloLayout());
    m_builtInLayouts.push_back(GetZentaloMiniLayout());
    m_builtInLayouts.push_back(GetRaskAccelLayout());
    m_builtInLayouts.push_back(GetAnalogLayout(kLayoutAnalogInputs));
    m_builtInLayouts.push_back(GetEmptyLayout());
}

bool LayoutWizardDialog::IsBuiltIn(const wxString& name) const
{
    return std::any_of(m_builtInLayouts.begin(), m_builtInLayouts.end(),
                       [&name](const PlotLayoutInfo& layout) { return wxString(layout.name) == name; });
}

// Hands out a pointer into the live settings, so a write through it changes the stored layout
// although the method is const. Adding a layout may move the entries; use the pointer before the
// list changes. Null means no layout has exactly this name.
PlotLayoutInfo* LayoutWizardDialog::FindUserLayout(const wxString& name) const
{
    for (PlotLayoutInfo& layout : m_mainFrame->GetConfig().plotLayouts) {
        if (wxString(layout.name) == name) {
            return &layout;
        }
    }
    return nullptr;
}

wxArrayString LayoutWizardDialog::BuiltInNames() const
{
    wxArrayString names;
    for (const PlotLayoutInfo& layout : m_builtInLayouts) {
        names.push_back(layout.name);
    }
    return names;
}

wxArrayString LayoutWizardDialog::CaseGuardedNames() const
{
    wxArrayString names;
    names.push_back(customLayoutName);
    for (const PlotLayoutInfo& layout : m_mainFrame->GetConfig().plotLayouts) {
        names.push_back(layout.name);
    }
    return names;
}

// The order of lookup decides between equal names: a built-in layout hides a user layout of the
// same name, and a stored custom layout wins over the default one below. An unknown name is no
// error; it yields a layout made from the name alone.
PlotLayoutInfo LayoutWizardDialog::GetLayout(const wxString& name) const
{
    const auto named = [&name](const PlotLayoutInfo& layout) { return wxString(layout.name) == name; };
    const auto builtIn = std::find_if(m_builtInLayouts.begin(), m_builtInLayouts.end(), named);
    if (builtIn != m_builtInLayouts.end()) {
        return LayoutWithinGrid(*builtIn);
    }
    if (const PlotLayoutInfo* stored = FindUserLayout(name)) {
        return LayoutWithinGrid(*stored);
    }
    // Reached only while nothing is stored under the custom name; the custom layout then starts
    // with the cells of the 9D layout.
    if (name == customLayoutName) {
        PlotLayoutInfo custom = GetZentaloLayout();
        custom.name = customLayoutName.ToStdWstring();
        return custom;
    }
    return PlotLayoutInfo(name.ToStdWstring());
}

void LayoutWizardDialog::SavePlotLayout(const wxString& name)
{
    if (m_rows == nullptr || m_columns == nullptr) {
        LogUnavailable("SavePlotLayout");
        return;
    }
    // The built-in names are refused as they are; a name the settings file
    // would store in another group, or in none, is refused too.
    if (!myTextValidator(BuiltInNames(), CaseGuardedNames()).IsValid(name).empty()) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // An exact match with a stored name passed the validator, so saving under it overwrites that
    // layout in place; only a new name adds an entry.
    PlotLayoutInfo* stored = FindUserLayout(name);
    if (stored == nullptr) {
        stored = &settings.plotLayouts.emplace_back(name.ToStdWstring());
    }
    // A negative value must become 0 before the cast, since -1 would turn into 4294967295.
    stored->rows = static_cast<std::uint32_t>(std::max(0, m_rows->GetValue()));
    stored->columns = static_cast<std::uint32_t>(std::max(0, m_columns->GetValue()));
    stored->cells.clear();
    for (unsigned row = 0; row < stored->rows && row < kLayoutGridSide; ++row) {
        for (unsigned column = 0; column < stored->columns && column < kLayoutGridSide; ++column) {
            // The labels cover the full grid with a stride of 4, whatever the column count. In a
            // layout of 2 by 3, row 1, column 0 reads label 4 but is stored as cell 3.
            const wxStaticText* label = m_cellLabels[row * kLayoutGridSide + column];
            stored->cells.push_back(settings.GetGraphSpecFromLabel(label->GetLabelText()));
        }
    }
}

void LayoutWizardDialog::UpdateChoices()
{
    if (m_layoutChoice == nullptr) {
        return;
    }
    // Taken before Clear(), which drops the selection. SelectedText() is asked only when something
    // is selected.
    const wxString remembered = m_layoutChoice->GetSelection() == wxNOT_FOUND ? wxString() : SelectedText();
    m_layoutChoice->Clear();

    wxArrayString builtIn = BuiltInNames();
    // With the five built-in layouts the custom one is entry 5, the blank separator entry 6 and
    // the first user layout entry 7.
    builtIn.push_back(customLayoutName);
    m_layoutChoice->Append(builtIn);

    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    std::vector<wxString> sorted;
    for (const PlotLayoutInfo& layout : settings.plotLayouts) {
        // A stored custom layout is already listed in the fixed group and would otherwise appear
        // twice.
        if (wxString(layout.name) != customLayoutName) {
            sorted.emplace_back(layout.name);
        }
    }
    std::sort(sorted.begin(), sorted.end());
    wxArrayString user;
    for (const wxString& name : sorted) {
        user.push_back(name);
    }
    if (!user.empty()) {
        m_layoutChoice->Append(wxString());
        m_layoutChoice->Append(user);
    }

    // The selection is restored by name, because a saved or deleted layout shifts the positions.
    // The stored page is the fallback, also when the blank separator was selected; a page past the
    // end selects entry 0.
    if (remembered.empty() || !m_layoutChoice->SetStringSelection(remembered)) {
        const unsigned page = settings.layoutWizardPage;
        m_layoutChoice->SetSelection(page < m_layoutChoice->GetCount() ? static_cast<int>(page) : 0);
    }
    UpateDeleteButton();
    const wxString selected = SelectedText();
    JournalCall("TavorinStudio", "UpdateLayoutDropdown", selected);
    m_mainFrame->UpdateLayoutDropdown(builtIn, user, selected);
}

// Selects the layout, then writes its channels and visibility into the settings and the main
// window cell by cell. The method also works without a dropdown; layoutWizardPage then keeps its
// value.
void LayoutWizardDialog::ApplyLayout(const wxString& name)
{
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (m_layoutChoice != nullptr) {
        m_layoutChoice->SetStringSelection(name);
        if (m_layoutChoice->GetSelection() != wxNOT_FOUND) {
            settings.layoutWizardPage = static_cast<std::uint32_t>(m_layoutChoice->GetSelection());
        }
    }
    // Before any channel changes: the bounds belong to the channels shown now.
    JournalCall("TavorinStudio", "StoreAxisBounds");
    m_mainFrame->StoreAxisBounds();
    UpdateChoices();

    const PlotLayoutInfo layout = GetLayout(name);
    // The lists only ever grow here, so entries beyond the 16 grid cells survive and the loop can
    // index each cell.
    settings.graphTypes.resize(std::max<std::size_t>(settings.graphTypes.size(), kLayoutGridCells));
    settings.graphHidden.resize(std::max<std::size_t>(settings.graphHidden.size(), kLayoutGridCells));
    for (unsigned row = 0; row < kLayoutGridSide; ++row) {
        for (unsigned column = 0; column < kLayoutGridSide; ++column) {
            const unsigned cell = row * kLayoutGridSide + column;
            const bool shown = row < layout.rows && column < layout.columns;
            const GraphSpec channel = shown ? layout.cells[layout.CellIndex(row, column)] : GraphSpec();
            // Compared before the setting is overwritten; afterwards the two would be equal and no
            // plot would count as changed.
            const bool changed = channel != settings.graphTypes[cell];
            settings.graphTypes[cell] = channel;
            JournalCall("TavorinStudio", "UpdatePlotAxes", cell, changed);
            m_mainFrame->UpdatePlotAxes(cell, changed);
            // Cells outside the layout are visited too: they get a default channel and are hidden,
            // so nothing of the previous layout stays visible.
            settings.graphHidden[cell] = !shown;
            JournalCall("TavorinStudio", "ShowPlot", cell, shown);
            m_mainFrame->ShowPlot(cell, shown);
        }
    }
    if (wxWindow* container = m_mainFrame->FindWindow("panel_container")) {
        container->Layout();
    }
    JournalCall("TavorinStudio", "UpdatePlotLabels");
    m_mainFrame->UpdatePlotLabels();
    TavorinStudio* frame = m_mainFrame;
    // Clearing waits until the event loop runs pending work, after this method has returned. The
    // lambda captures the frame alone and uses no member of the dialog.
    CallAfter([frame] {
        JournalCall("TavorinStudio", "ClearPlots", false);
        frame->ClearPlots(false);
    });
}
