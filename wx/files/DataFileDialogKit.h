// What the windows for recorded files share: the log line of a missing
// control, choices that show a stored index, and the writer options kept
// for expert mode.
#pragma once

#include <wx/string.h>

namespace tavorin {
class LogWriterSettings;
}  // namespace tavorin

class TavorinStudio;
class wxChoice;

// "<label>: <operation> resource unavailable" at the debug level.
void ReportUnavailable(TavorinStudio* mainFrame, const wxString& label, const wxString& operation);
// "<label>: <operation> invalid selection" at the debug level.
void ReportInvalidSelection(TavorinStudio* mainFrame, const wxString& label, const wxString& operation);

// Selects the stored index when the choice lists it, else nothing: the
// toolkit is never handed an index it does not have.
void SelectStoredIndex(wxChoice* choice, int index);
// The selected index, or `stored` while nothing is selected.
int SelectedIndexOr(const wxChoice* choice, int stored);

// Outside expert mode a writer gets no custom, raw-status or sensor columns,
// only samples with valid times, and no configuration changes.
void LimitToNoviceWriterOptions(tavorin::LogWriterSettings& settings);
