// What the windows for recorded files share: the log line of a missing
// control, choices that show a stored index, and the writer options kept
// for expert mode.
#pragma once

#include <cstdint>

#include <wx/string.h>

namespace tavorin {
class LogWriterSettings;
}  // namespace tavorin

class TavorinStudio;
class wxChoice;
class wxListCtrl;

// "<label>: <operation> resource unavailable" at the debug level.
void ReportUnavailable(TavorinStudio* mainFrame, const wxString& label, const wxString& operation);
// "<label>: <operation> invalid selection" at the debug level.
void ReportInvalidSelection(TavorinStudio* mainFrame, const wxString& label, const wxString& operation);

// Each column from `firstColumn` on as wide as the wider of its content and
// its header, with the list frozen meanwhile.
void FitColumnsToContentAndHeader(wxListCtrl* list, int firstColumn);

// Selects the stored index when the choice lists it, else nothing: the
// toolkit is never handed an index it does not have.
void SelectStoredIndex(wxChoice* choice, int index);
// The selected index, or `stored` while nothing is selected.
int SelectedIndexOr(const wxChoice* choice, int stored);

// The hardware type of a device index of the export and replay windows,
// for a file whose nodes come without identity; 11 past the table.
std::uint32_t HardwareTypeOfDeviceIndex(std::uint32_t index);

// Outside expert mode a writer gets no custom, raw-status or sensor columns,
// only samples with valid times, and no configuration changes.
void LimitToNoviceWriterOptions(tavorin::LogWriterSettings& settings);
