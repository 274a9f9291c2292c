/*
 * Supplies an empty device list, so a lookup by address finds no match, and a shutdown hook
 * without effect.
 */
#include "io/BLEWrapper.h"

namespace tavorin {

std::vector<BLE_Device> BLEWrapper::GetBLEDevicesList() { return {}; }

void BLEWrapper::BLEDestruct() {}

}  // namespace tavorin
