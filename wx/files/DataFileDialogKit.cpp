/*
 * Helpers without state of their own: callers pass in the control or settings to work on.
 * SelectStoredIndex and SelectedIndexOr are a pair, the first turning a stored index into a
 * selection and the second turning it back. An index the choice does not list leaves nothing
 * selected, and reading back then returns the stored value unchanged.
 */
#include "wx/files/DataFileDialogKit.h"

#include <algorithm>
#include <iterator>

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/wupdlock.h>

#include "dll/LogSettings.h"

#include "wx/frame/TavorinStudio.h"

void ReportUnavailable(TavorinStudio* mainFrame, const wxString& label, const wxString& operation)
{
    mainFrame->AddLog(LOGLEVEL_DEBUG, label + ": " + operation + " resource unavailable");
}

void ReportInvalidSelection(TavorinStudio* mainFrame, const wxString& label, const wxString& operation)
{
    mainFrame->AddLog(LOGLEVEL_DEBUG, label + ": " + operation + " invalid selection");
}

void FitColumnsToContentAndHeader(wxListCtrl* list, int firstColumn)
{
    wxWindowUpdateLocker frozen(list);
    for (int column = firstColumn; column < list->GetColumnCount(); ++column) {
        // Each autosize mode overwrites the width, so both are applied and read in turn: content
        // 80 and header 120 end at 120.
        list->SetColumnWidth(column, wxLIST_AUTOSIZE);
        const int content = list->GetColumnWidth(column);
        list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        const int header = list->GetColumnWidth(column);
        list->SetColumnWidth(column, std::max(content, header));
    }
}

void SelectStoredIndex(wxChoice* choice, int index)
{
    if (choice == nullptr) {
        return;
    }
    const bool listed = index >= 0 && static_cast<unsigned>(index) < choice->GetCount();
    choice->SetSelection(listed ? index : wxNOT_FOUND);
}

int SelectedIndexOr(const wxChoice* choice, int stored)
{
    const int selected = choice != nullptr ? choice->GetSelection() : wxNOT_FOUND;
    return selected == wxNOT_FOUND ? stored : selected;
}

std::uint32_t HardwareTypeOfDeviceIndex(std::uint32_t index)
{
    static const std::uint32_t kTypes[] = {6, 11, 10, 32, 64};
    // Index 2 gives 10; index 5 is past the table and gives 11, the same as index 1.
    return index < std::size(kTypes) ? kTypes[index] : 11;
}

namespace {

void LimitToNoviceColumns(tavorin::LogColumns& columns)
{
    columns.custom = 0;
    columns.statusRaw = false;
    columns.sensors = false;
}

}  // namespace

void LimitToNoviceWriterOptions(tavorin::LogWriterSettings& settings)
{
    LimitToNoviceColumns(settings.csvSettings.columns);
    LimitToNoviceColumns(settings.matSettings.columns);
    LimitToNoviceColumns(settings.v3dSettings.columns);
    // The row filters are set for CSV alone; the other two formats only lose columns.
    settings.csvSettings.onlyValidTimestamps = true;
    settings.csvSettings.onlyWithSamples = true;
    settings.csvSettings.includeAllConfigurations = false;
}
