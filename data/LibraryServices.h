// The library functions that loss filling reaches the links through: the
// nodes' identities, commands to a node, the live connections and the
// serial ports. Behind one seam so that unit tests can script the answers;
// the library's own source asks the connection registry.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "data/DeviceInfo.h"

namespace tavorin {

class TavorinCommands;

class LibraryServices {
public:
    virtual ~LibraryServices() = default;

    // Through the link's decoder when it has one, else straight to the
    // link; false for a name without a link or a command not sent.
    virtual bool SendCommand(const std::wstring& port, const TavorinCommands& command, unsigned node) const;
    // Whether a connection of that name exists.
    virtual bool ConnectionFind(const std::wstring& port) const;
    // The USB serial ports by name, with a description.
    virtual std::map<std::wstring, std::wstring> GetSerialPortList() const;
    virtual DeviceInfo GetDeviceInfo(const std::wstring& source, unsigned node) const;

    // The source in use; never empty.
    static std::shared_ptr<const LibraryServices> Current();
    // Puts in another source (the registry's for an empty one); returns the
    // one used before.
    static std::shared_ptr<const LibraryServices> Set(std::shared_ptr<const LibraryServices> services);
};

}  // namespace tavorin
