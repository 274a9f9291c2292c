// The firmware dialog's record of one node or gateway: who it is, through
// which connections it was seen, and where validating and updating it stands.
// A plain value: deferred calls carry copies of it.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <utility>

#include <wx/string.h>

struct FirmwareDeviceInfo {
    // One connection on which the device was seen.
    struct FirmwarePortInfo {
        FirmwarePortInfo() = default;
        explicit FirmwarePortInfo(const wxString& portName) : port(portName) {}

        wxString port;
        // tavorin::DeviceConnection: 1 USB serial, 2 radio through a gateway,
        // 3 Bluetooth serial, 4 Bluetooth LE.
        std::uint32_t connection = 0;
        bool connected = false;
    };

    FirmwareDeviceInfo() = default;
    explicit FirmwareDeviceInfo(std::uint32_t addressingID) : addrID(addressingID) {}

    // The connection to address the device through: the last connected entry
    // that is not a radio link, else the first connected radio link; empty
    // when none qualifies (then only the file is validated).
    wxString GetPort() const;

    std::uint32_t addrID = 0;
    std::uint32_t nodeID = 0;
    bool isGateway = false;
    wxString label;
    wxString title;
    // In the order of first sighting; entries are never removed.
    std::list<FirmwarePortInfo> ports;
    wxString fwuPath;
    bool noviceMode = true;
    bool busy = false;
    bool invalid = true;
    bool resetLocked = false;
    bool resetDefaults = false;
    bool resetSucceeded = false;
    std::uint32_t progressType = 0;
    std::uint32_t lastProgressType = 16;
    // Component index -> (can be chosen, is chosen).
    std::map<std::int64_t, std::pair<bool, bool>> components;
    wxString deviceHardware;
    wxString deviceRevision;
    wxString deviceVersion;
    wxString deviceVersionDetails;
    wxString deviceFwID;
    wxString fileHardware;
    wxString fileRevision;
    wxString fileVersion;
    wxString fileVersionDetails;
    wxString fileFwID;
    wxString fwuVersion;
    wxString targetInfo;
    wxString validateText;
    wxString uploadText;
    wxString reprogramText;
};
