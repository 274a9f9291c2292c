// Everything one link needs: the options shared by every kind of link, one
// nested record per kind and the kind itself. Its name is the link's port
// name, the key under which links are registered.
#pragma once

#include <cstdint>
#include <string>

#include "data/TextFormFwd.h"
#include "dll/BLEConnSettings.h"
#include "dll/EthernetSettings.h"
#include "dll/ExternalConnSettings.h"
#include "dll/SerialSettings.h"

namespace tavorin {

enum ConnectionType : std::uint32_t {
    CONNECTION_SERIAL = 0,
    CONNECTION_ETHERNET = 1,
    CONNECTION_EXTERNAL = 2,
    CONNECTION_BLE = 3,
    // Resolved from the nested records' names when asked for.
    CONNECTION_UNKNOWN = 4,
};

class ConnectionSettings {
public:
    // Given to the (name, kind) constructor; the name when no nested record
    // carries one. Not in the text form.
    std::wstring name;
    // Filled in by the const queries once resolved, then kept: the copy a
    // link holds is guarded by its owner. Not in the text form.
    mutable ConnectionType connectionType = CONNECTION_UNKNOWN;
    // Unrouted messages go through the reliable transport.
    bool reliableUnrouted = true;
    // Log writers run on the logging thread rather than the link's own.
    bool logThread = true;
    // Source address of the commands and configurations sent.
    std::uint32_t sourceID = 0;
    // Samples kept per node; 0 selects the buffer's default.
    std::uint32_t maxDataBuffer = 0;
    // Free text kept with the settings (when the port was last opened).
    std::wstring lastOpened;
    // Frames are filled with zero bytes up to a multiple of this; 0 or 1: no fill.
    std::uint32_t paddingMultiple = 4;
    // Seconds before a reconnect after an error; 0: none.
    std::uint32_t reconnectInterval = 0;
    // A failed first opening is retried like a later failure.
    bool reconnectFirst = false;
    // Seconds between keep-alive broadcasts; 0: none.
    std::uint32_t keepAliveInterval = 0;
    SerialSettings serialSettings;
    EthernetSettings ethernetSettings;
    ExternalConnSettings externalConnSettings;
    BLEConnSettings bleConnSettings;

    ConnectionSettings() = default;
    // Puts the name into the nested record of that kind; any other kind
    // (the unknown one too) is stored as given and logged.
    ConnectionSettings(const std::wstring& name, ConnectionType type);
    // Reads the text form and resolves the kind; throws std::runtime_error,
    // also when no nested record carries a name.
    explicit ConnectionSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();

    // The name of the nested record of the link's kind.
    std::wstring GetName() const;
    ConnectionType GetConnectionType() const;

private:
    // Stores and returns the kind of the first nested record that carries a
    // name (serial, Ethernet, external, Bluetooth LE); unknown when none does.
    ConnectionType resolve() const;
};

}  // namespace tavorin
