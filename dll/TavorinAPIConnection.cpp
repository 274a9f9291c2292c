// Links, their listeners, and what is sent through them.
#include "dll/TavorinAPI.h"

#include "data/FlashAPI.h"
#include "data/ServiceMessage.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransferGuard.h"
#include "data/TransformSample.h"
#include "dll/ConnectionSettings.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "io/ConnectionHandler.h"

namespace tavorin {

// Passes calls about links on to ConnectionHandler, which finds a link by its name; nothing is
// stored here. Configurations and commands first look for the link's transformer and use the
// registry's own write only when there is none. A configuration must also pass a check for running
// file transfers before it takes either path. Results come straight from the callee, apart from
// that refusal.
bool ConnectionUpdate(ConnectionSettings& settings) { return ConnectionHandler::AddConnection(settings); }

bool ConnectionUpdate(const ConnectionSettings& settings)
{
    // The copy is a named, non-const object, so the call below picks the overload that takes a
    // plain reference. Passing the const parameter on would select this same function again and
    // never end. What the link writes back ends with the copy.
    ConnectionSettings given = settings;
    return ConnectionUpdate(given);
}

bool ConnectionRemove(const std::wstring& name) { return ConnectionHandler::RemoveConnection(name); }

bool ConnectionFind(const std::wstring& name) { return ConnectionHandler::FindConnection(name); }

void ConnectionAddListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name)
{
    // The registry takes the name first, the reverse of this interface's order.
    ConnectionHandler::AddListener(name, listener);
}

void ConnectionRemoveListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name)
{
    ConnectionHandler::RemoveListener(name, listener);
}

bool SendServiceRequest(const std::wstring& name, const ServiceRequest& request, unsigned int node)
{
    return ConnectionHandler::WriteServiceRequest(name, request, node);
}

// Only a live link's transformer: its node validator keeps track of what
// the node is sent.
bool SendConfiguration(const std::wstring& name, const TavorinConfig& configuration, unsigned int node)
{
    // The node would end its running file transfer on a written configuration.
    if (EndsTransfers(configuration) && FlashAPI::TransfersPending(name, node)) {
        TAVORIN_LOG(0, L"SendConfiguration: not sent to node " << node << L" on " << name
                                                            << L": a file transfer of the node is running");
        // False here means that nothing was sent, neither through the transformer nor through the
        // registry.
        return false;
    }
    if (const auto transformer = ConnectionHandler::getTransformer(name)) {
        return transformer->sendConfig(node, configuration);
    }
    return ConnectionHandler::WriteConfig(name, configuration, node);
}

bool SendCommand(const std::wstring& name, const TavorinCommands& command, unsigned int node)
{
    // The same choice of path as in SendConfiguration, but without its transfer check: a command
    // goes out while a file transfer is pending too.
    if (const auto transformer = ConnectionHandler::getTransformer(name)) {
        return transformer->sendCommand(node, command);
    }
    return ConnectionHandler::WriteCommand(name, command, node);
}

bool LoggingUpdate(const std::wstring& name, const LogWriterSettings& settings)
{
    return ConnectionHandler::UpdateLogging(name, settings);
}

std::wstring LoggingCheckFileName(const std::wstring& name, const LogWriterSettings& settings)
{
    return ConnectionHandler::LoggingCheckFileName(name, settings);
}

}  // namespace tavorin
