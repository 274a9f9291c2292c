// One export job of the export window, and the record kept for its row of
// the job list after the job has left the queue.
#pragma once

#include <cstdint>

#include <wx/arrstr.h>
#include <wx/filename.h>

#include "dll/ConvertSettings.h"
#include "dll/LogSettings.h"

enum ConvertState : int {
    ConvertQueued = 1,
    // The library merges the job's files.
    ConvertMerging = 2,
    // The merge has ended; converting the merged file comes next.
    ConvertMerged = 3,
    ConvertRunning = 4,
    // Ended, failed, cancelled or stopped: leaves the queue at the next tick.
    ConvertDone = 5,
};

struct MergeSettings {
    bool enable = false;
    // Full paths, in the order they are merged.
    wxArrayString files;
    // Only the file part is set: the merged own-format log.
    tavorin::LogWriterSettings writerSettings;
};

struct ConvertItem {
    std::uint32_t id = 0;
    // For a merge job, the planned merge output until the merge has ended.
    wxFileName source;
    // As the library named it; empty until the job starts.
    wxFileName destination;
    wxFileName plannedDestination;
    tavorin::ConvertFileSettings convertSettings;
    MergeSettings mergeSettings;
    bool fromFillLoss = false;
    // -1 until the first report.
    int percent = -1;
    // Where space is short first: a failure's reason before its file's name.
    wxString status;
    // The status with the file's whole path, for where there is room.
    wxString statusInFull;
    // The first error the job reported, a skipped stretch of the source aside.
    wxString failure;
    ConvertState state = ConvertQueued;
};

struct ConvertListItem {
    std::uint32_t id = 0;
    wxFileName source;
    wxFileName destination;
    wxFileName plannedDestination;
    wxString statusInFull;
};
