// The least form until the library interface exists: the connection lookup,
// the default listener sets, and the forwards dead reckoning uses.
#include "dll/TavorinAPI.h"

#include <mutex>
#include <set>

#include "calc/orientation/OrientationFilter.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"

namespace tavorin {
namespace {

using ListenerSet = std::set<std::shared_ptr<StreamListener>>;

// Guards both sets below. It is held for a single set operation at a time and no listener is
// called under it, so a listener may use these functions from its own callbacks.
std::mutex defaultListenersMutex;
// Holding shared pointers keeps a registered listener alive until it is removed. The sets compare
// pointers, so adding the same listener twice leaves one entry, and a single removal clears it.
ListenerSet connectionDefaults;
ListenerSet replayDefaults;

void addDefault(ListenerSet& set, const std::shared_ptr<StreamListener>& listener, const std::wstring& name)
{
    // Looks only at the arguments, so it needs no lock. Null is kept out here, which is why a
    // lookup of null finds nothing.
    if (listener && name.empty()) {
        const std::lock_guard<std::mutex> lock(defaultListenersMutex);
        set.insert(listener);
    }
}

void removeDefault(ListenerSet& set, const std::shared_ptr<StreamListener>& listener, const std::wstring& name)
{
    if (name.empty()) {
        const std::lock_guard<std::mutex> lock(defaultListenersMutex);
        // Erasing a listener that is not in the set does nothing. The caller's own pointer still
        // holds the listener, so its destructor does not run under the lock.
        set.erase(listener);
    }
}

bool holds(const ListenerSet& set, const std::shared_ptr<StreamListener>& listener)
{
    const std::lock_guard<std::mutex> lock(defaultListenersMutex);
    // The answer describes the moment of the call; another thread may change the set as soon as
    // the lock is released.
    return set.count(listener) != 0;
}

}  // namespace

bool ConnectionFind(const std::wstring& port)
{
    return ConnectionHandler::FindConnection(port);
}

void ConnectionAddListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name)
{
    addDefault(connectionDefaults, listener, name);
}

void ConnectionRemoveListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name)
{
    removeDefault(connectionDefaults, listener, name);
}

void ReplayAddListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name)
{
    addDefault(replayDefaults, listener, name);
}

void ReplayRemoveListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name)
{
    removeDefault(replayDefaults, listener, name);
}

bool ConnectionHasDefaultListener(const std::shared_ptr<StreamListener>& listener)
{
    return holds(connectionDefaults, listener);
}

bool ReplayHasDefaultListener(const std::shared_ptr<StreamListener>& listener)
{
    return holds(replayDefaults, listener);
}

void OrientationRemove(const std::wstring& name, unsigned int node) { OrientationAlgorithmImpl::remove(name, node); }

TavorinConfig GetConfiguration(const std::wstring& name, unsigned int node)
{
    const auto transformer = TransformSample::FindTransformer(name);
    // With no transformer under this name, the caller gets a default-constructed configuration,
    // not an error.
    return transformer ? transformer->getLastConfig(node) : TavorinConfig();
}

bool SendCommand(const std::wstring& port, const TavorinCommands& envelope, unsigned int node)
{
    // A transformer, when the port has one, takes the command and its result is final: a false
    // from it does not lead to a second try through WriteCommand. Note that the two calls take
    // node and envelope in opposite order.
    if (const auto transformer = ConnectionHandler::getTransformer(port)) {
        return transformer->sendCommand(node, envelope);
    }
    return ConnectionHandler::WriteCommand(port, envelope, node);
}

}  // namespace tavorin
