// The library calls a remote console makes, gathered behind one interface so
// that unit tests and the fuzz target can record them instead of opening
// links or sending to nodes. The default forwards to the library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavorin {

class ConnectionSettings;
class SocketSettings;
class StreamFilter;
class StreamListener;
class TavorinCommands;
class TavorinConfig;

class ConsoleLibrary {
public:
    virtual ~ConsoleLibrary() = default;

    virtual bool ConnectionUpdate(ConnectionSettings& settings);
    virtual void ConnectionAddListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name);
    virtual bool ConnectionRemove(const std::wstring& name);
    virtual bool SendConfiguration(const std::wstring& name, const TavorinConfig& configuration, unsigned node);
    virtual bool SendCommand(const std::wstring& name, const TavorinCommands& command, unsigned node);
    // Whether an upload or download of the node (of any node of the link
    // for node 0xFFFF) is queued or running.
    virtual bool TransfersPending(const std::wstring& name, unsigned node);
    virtual void SetDebugLevel(int level);
    // A forwarding endpoint, registered as listener of every link.
    virtual void StartEndpoint(const SocketSettings& settings, const StreamFilter& filter);
    virtual bool StopEndpoint(const std::wstring& host, std::uint32_t port);

    // The shared instance that forwards to the library.
    static std::shared_ptr<ConsoleLibrary> Real();
};

}  // namespace tavorin
