// What a calibration job read from its log, shared by the fit and the
// reading of the log.
#pragma once

#include <boost/numeric/ublas/matrix.hpp>

#include <map>
#include <vector>

#include "calc/Calibrate.h"
#include "data/DeviceInfo.h"

namespace tavorin {

struct Calibrate::SampleStore {
    // Per value type 1-3: node id to the rows (x, y, z) and to the
    // timestamp of each row.
    std::map<unsigned, Matrix> byType[3];
    std::map<unsigned, std::vector<double>> timestamps[3];
    std::map<unsigned, DeviceInfo> deviceInfos;
};

}  // namespace tavorin
