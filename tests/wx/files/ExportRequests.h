// The export requests other windows made, read from the export window's
// queue: each job's source path and whether the fill-loss window asked.
#pragma once

#include <utility>
#include <vector>

#include <wx/string.h>

#include "wx/files/ConvertDialog.h"

namespace studio::test {

inline std::vector<std::pair<wxString, bool>> ExportRequests(const ConvertDialog& dialog)
{
    std::vector<std::pair<wxString, bool>> requests;
    for (const ConvertItem& job : dialog.GetQueuedJobs()) {
        requests.emplace_back(job.source.GetFullPath(), job.fromFillLoss);
    }
    return requests;
}

}  // namespace studio::test
