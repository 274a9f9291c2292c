// The dead-reckoning handler of a source. For now its process-wide part:
// the settings store with the enable flag, and the step log's legend.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "calc/pdr/PDR_API.h"

namespace tavorin {

class PDRHandler {
public:
    // The step log's column names, matching PDRStep::ToString.
    static std::string CreatePDRLegend();

    // Guarded by pdrSettingsMutex, the innermost dead-reckoning lock: no
    // other lock is taken while it is held.
    static pdr::PDRSettings defaultPdrSettings;
    // Node 0 stands for every node of the source.
    static std::map<std::pair<std::wstring, unsigned int>, pdr::PDRSettings> pdrSettings;
    static bool m_enabled;
    static std::mutex pdrSettingsMutex;
};

}  // namespace tavorin
