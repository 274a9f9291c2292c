// Options of one firmware update run of a node. No text form: the caller
// fills the fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavorin {

class FirmwareSettings {
public:
    // Also reset the node to its factory settings; with no firmwareFile,
    // that reset is the whole run.
    bool resetDefaults = false;
    // The firmware update file to program.
    std::wstring firmwareFile;
    // A mismatch of the node's hardware id, hardware revision or firmware id
    // with the file is always reported; these decide whether it stops the run.
    bool validateHardwareID = true;
    bool validateHardwareRevision = true;
    bool validateFirmwareID = true;
    // Every listed component must exist in the file, or the run stops.
    bool validateComponents = true;
    // Numbers of the file's components to program; empty: all of them.
    std::vector<std::uint32_t> components;
};

}  // namespace tavorin
