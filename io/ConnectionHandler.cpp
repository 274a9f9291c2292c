/*
 * Keeps the live links in a map by port name and passes sends, listener changes and transformer
 * lookups on to the link found there. Most functions copy the shared_ptr out under
 * connectionsMutex, release the lock and only then call the link, so that a listener may call back
 * into the registry. Removal has two halves: the name goes on pendingClose while the link is still
 * registered, and ConnectionClosed takes it off again, which is what RemoveAll and WaitClosed wait
 * for. Listeners that come before their port has a link are parked in pendingSlv until
 * HandOverListeners gives them to it.
 */
#include "io/ConnectionHandler.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <system_error>

#include "data/Strings.h"
#include "data/TextEscape.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/QDPConnection.h"
#include "io/RRPHandler.h"

namespace tavorin {
namespace {

// Filled by the link kinds, possibly while statics are being initialised.
std::map<ConnectionType, ConnectionHandler::LinkFactory>& factories()
{
    // Constructed on the first call, so a link kind may register from another file's static
    // initialiser, when a map at namespace scope might not exist yet.
    static std::map<ConnectionType, ConnectionHandler::LinkFactory> byKind;
    return byKind;
}

// What a device name opens: the path with links and dots resolved; empty
// when nothing is there.
std::string openedDevice(const std::wstring& name)
{
    // The error_code overload reports a path that cannot be resolved instead of throwing. A
    // symbolic link /dev/a to /dev/ttyUSB0 gives /dev/ttyUSB0, the same as the device's own name.
    std::error_code missing;
    const auto resolved = std::filesystem::canonical(utils::wstr2str(name), missing);
    return missing ? std::string() : resolved.string();
}

// Wakes RemoveAll when a removed link is destroyed. Defined before the
// registry, so that it outlives links destroyed with it at exit.
std::condition_variable closed;

}  // namespace

// Locks and the close list first: they outlive the links destroyed with
// the registry at exit.
std::mutex ConnectionHandler::connectionsMutex;
std::mutex ConnectionHandler::pendingCloseMutex;
std::mutex ConnectionHandler::defaultListenersMutex;
std::mutex ConnectionHandler::defaultCallsMutex;
// Names marked for removal whose close has not been reported yet, each listed once.
std::vector<std::wstring> ConnectionHandler::pendingClose;
ConnectionHandler::Listeners ConnectionHandler::defaultSlv;
// An entry exists only while it holds a waiting listener: RemoveListener erases a set it empties,
// and HandOverListeners erases the one it has handed over.
std::map<std::wstring, ConnectionHandler::Listeners> ConnectionHandler::pendingSlv;
// A value may be empty: the name then counts as registered, but getTransformer returns nullptr for
// it.
std::map<std::wstring, std::shared_ptr<TransformSample>> ConnectionHandler::standIns;
std::map<std::wstring, std::shared_ptr<QDPConnection>> ConnectionHandler::connections;

// connectionsMutex guards the factories too, since createLink reads them under it. The first use
// of a type creates an empty entry, so the result is then an empty function.
ConnectionHandler::LinkFactory ConnectionHandler::SetLinkFactory(ConnectionType type, LinkFactory factory)
{
    const std::lock_guard<std::mutex> lock(connectionsMutex);
    LinkFactory previous = std::move(factories()[type]);
    factories()[type] = std::move(factory);
    return previous;
}

std::shared_ptr<QDPConnection> ConnectionHandler::find(const std::wstring& port)
{
    const auto found = connections.find(port);
    return found == connections.end() ? nullptr : found->second;
}

// The returned reference keeps the link alive after the lock is released, even if another thread
// removes it from the registry meanwhile.
std::shared_ptr<QDPConnection> ConnectionHandler::linkOf(const std::wstring& port)
{
    const std::lock_guard<std::mutex> lock(connectionsMutex);
    return find(port);
}

// A snapshot: links registered later are not in it, and those in it cannot be destroyed until the
// caller lets the vector go.
std::vector<std::shared_ptr<QDPConnection>> ConnectionHandler::allLinks()
{
    const std::lock_guard<std::mutex> lock(connectionsMutex);
    std::vector<std::shared_ptr<QDPConnection>> links;
    for (const auto& entry : connections) {
        links.push_back(entry.second);
    }
    return links;
}

// A new link was already built from these settings, so only one that existed before gets
// UpdateSettings. A refused link, a failed update and an exception from the factory all come back
// as false.
bool ConnectionHandler::AddConnection(ConnectionSettings& settings)
{
    try {
        const auto [link, created] = createLink(settings);
        // An existing link is updated outside the registry's lock.
        return created || (link && link->UpdateSettings(settings));
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"AddConnection error=" << utils::str2wstr(error.what()));
        return false;
    }
}

// The lookup, the device check, the factory call and the insertion share one hold of
// connectionsMutex, so two threads adding the same name cannot both make a link. The mutex is not
// recursive: a factory must not call registry functions that take it. HandOverListeners takes only
// defaultListenersMutex and can be used while a link is constructed.
std::pair<std::shared_ptr<QDPConnection>, bool> ConnectionHandler::createLink(ConnectionSettings& settings)
{
    const std::wstring name = settings.GetName();
    const std::lock_guard<std::mutex> lock(connectionsMutex);
    if (const auto link = find(name)) {
        return {link, false};
    }
    const ConnectionType type = settings.GetConnectionType();
    if (type == CONNECTION_SERIAL) {
        // Another name of an open device would split its bytes between
        // two readers.
        const std::string device = openedDevice(name);
        // The registry knows names, not devices, so each registered name is resolved again,
        // whatever its link's kind. With /dev/ttyUSB0 registered, a symbolic link to it resolves
        // to the same path and is refused. A name that resolves to nothing matches no entry and
        // goes on to the factory.
        for (const auto& entry : connections) {
            if (!device.empty() && entry.second && openedDevice(entry.first) == device) {
                TAVORIN_LOG(0, L"Connection " << utils::escapeControls(name) << L" refused: its device is open as "
                                              << utils::escapeControls(entry.first));
                return {nullptr, false};
            }
        }
    }
    const auto factory = factories().find(type);
    // An entry can exist with an empty function, as SetLinkFactory allows; calling that would
    // throw std::bad_function_call, so it is treated like a missing one.
    if (type > CONNECTION_BLE || factory == factories().end() || !factory->second) {
        TAVORIN_LOG(0, L"Unknown or unsupported ConnectionType");
        return {nullptr, false};
    }
    const auto link = factory->second(settings);
    if (!link) {
        return {nullptr, false};
    }
    // Registered only once the factory has returned a link, so a factory that throws or returns
    // nothing leaves the registry unchanged.
    connections[name] = link;
    if (type == CONNECTION_EXTERNAL) {
        settings.externalConnSettings.reader = link->GetSettings().externalConnSettings.reader;
    }
    return {link, true};
}

bool ConnectionHandler::RegisterConnection(const std::shared_ptr<QDPConnection>& link)
{
    if (!link) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(connectionsMutex);
    // emplace leaves an existing entry alone and reports false. Only names are compared; the
    // device check of createLink is not made here.
    return connections.emplace(link->GetName(), link).second;
}

void ConnectionHandler::AddConnection(const std::wstring& name, const std::shared_ptr<TransformSample>& transformer)
{
    const std::lock_guard<std::mutex> lock(connectionsMutex);
    standIns[name] = transformer;
}

void ConnectionHandler::markPendingClose(const std::wstring& port)
{
    const std::lock_guard<std::mutex> lock(pendingCloseMutex);
    if (std::find(pendingClose.begin(), pendingClose.end(), port) == pendingClose.end()) {
        pendingClose.push_back(port);
    }
}

bool ConnectionHandler::RemoveConnection(const std::wstring& port)
{
    std::shared_ptr<QDPConnection> link;
    {
        const std::lock_guard<std::mutex> lock(connectionsMutex);
        link = find(port);
        if (link) {
            // Must come before the references are given up: ConnectionClosed may run as soon as
            // the last one goes, and a name listed after that would stay listed.
            markPendingClose(port);
        }
        connections.erase(port);
        standIns.erase(port);
    }
    // Outside the registry lock, as in RemoveAll: the link's threads may be
    // in listeners that call back into the registry.
    if (link) {
        link->Disconnect(true, true);
    }
    return true;
}

// Works in stages: mark and copy the links, disconnect them while they are still registered, give
// up the references held here, then wait for the closes to be reported.
bool ConnectionHandler::RemoveAll(std::chrono::milliseconds closeWait)
{
    std::vector<std::shared_ptr<QDPConnection>> links;
    {
        const std::lock_guard<std::mutex> lock(connectionsMutex);
        for (const auto& entry : connections) {
            if (entry.second) {
                markPendingClose(entry.first);
                links.push_back(entry.second);
            }
        }
    }
    // Outside the registry lock: a stop waits for the link's file
    // transfers, whose last steps look the link up here.
    for (const auto& link : links) {
        link->Disconnect(false, false);
    }
    // A link reports its close when the last reference goes, outside the
    // registry's lock: its stop takes the link's file transfer locks.
    links.clear();
    // The maps are swapped into locals so that their last references go after the lock is
    // released. Clearing them in place would run link destructors with connectionsMutex held.
    std::map<std::wstring, std::shared_ptr<QDPConnection>> dropped;
    std::map<std::wstring, std::shared_ptr<TransformSample>> droppedStandIns;
    {
        const std::lock_guard<std::mutex> lock(connectionsMutex);
        dropped.swap(connections);
        droppedStandIns.swap(standIns);
    }
    dropped.clear();
    droppedStandIns.clear();
    // Locked only after the references are gone: a link destroyed on this thread may report
    // through ConnectionClosed, which takes the same mutex. The wait returns at once when the list
    // is already empty. A link that someone else still holds after closeWait makes the result
    // false.
    std::unique_lock<std::mutex> lock(pendingCloseMutex);
    if (closed.wait_for(lock, closeWait, [] { return pendingClose.empty(); })) {
        return true;
    }
    TAVORIN_LOG(-2, L"Disconnect destruct wait timeout");
    return false;
}

// A name that is not listed is no error, as when a link is destroyed without having been removed
// through the registry.
void ConnectionHandler::ConnectionClosed(const std::wstring& port)
{
    {
        const std::lock_guard<std::mutex> lock(pendingCloseMutex);
        const auto found = std::find(pendingClose.begin(), pendingClose.end(), port);
        if (found != pendingClose.end()) {
            pendingClose.erase(found);
        }
    }
    // notify_all, because the waiters have different conditions: RemoveAll needs an empty list,
    // WaitClosed only one name gone. Waking a single one might pick a waiter whose condition still
    // fails.
    closed.notify_all();
}

// The condition is checked again at each wake, so the close of another port does not end this
// wait.
bool ConnectionHandler::WaitClosed(const std::wstring& port, std::chrono::milliseconds closeWait)
{
    std::unique_lock<std::mutex> lock(pendingCloseMutex);
    return closed.wait_for(lock, closeWait, [&port] {
        return std::find(pendingClose.begin(), pendingClose.end(), port) == pendingClose.end();
    });
}

bool ConnectionHandler::FindConnection(const std::wstring& port)
{
    const std::lock_guard<std::mutex> lock(connectionsMutex);
    return find(port) != nullptr || standIns.count(port) != 0;
}

ConnectionSettings ConnectionHandler::GetSettings(const std::wstring& port)
{
    const auto link = linkOf(port);
    return link ? link->GetSettings() : ConnectionSettings();
}

std::shared_ptr<TransformSample> ConnectionHandler::getTransformer(const std::wstring& port)
{
    const std::lock_guard<std::mutex> lock(connectionsMutex);
    if (const auto link = find(port)) {
        return link->GetTransformer();
    }
    const auto standIn = standIns.find(port);
    if (standIn == standIns.end()) {
        TAVORIN_LOG(0, L"getTransformer: unavailable port=" << port);
    } else if (standIn->second) {
        return standIn->second;
    } else {
        TAVORIN_LOG(0, L"getTransformer: unavailable (nullptr) port=" << port);
    }
    return nullptr;
}

// False means either that the port has no link or that the link itself returned false; only the
// first is logged here. The other writes follow the same pattern.
bool ConnectionHandler::WriteConfig(const std::wstring& port, const TavorinConfig& config, unsigned destination)
{
    TAVORIN_LOG(1, L"WriteConfig: port=" << port << L", config=" << config.ToString());
    if (const auto link = linkOf(port)) {
        return link->WriteConfig(config, destination);
    }
    TAVORIN_LOG(0, L"WriteConfig: unavailable port=" << port);
    return false;
}

bool ConnectionHandler::WriteCommand(const std::wstring& port, const TavorinCommands& command, unsigned destination)
{
    TAVORIN_LOG(1, L"WriteCommand: port=" << port << L", command=" << command.ToString());
    if (const auto link = linkOf(port)) {
        return link->WriteCommand(command, destination);
    }
    TAVORIN_LOG(0, L"WriteCommand: unavailable port=" << port);
    return false;
}

bool ConnectionHandler::WriteServiceRequest(const std::wstring& port, const ServiceRequest& request,
                                            unsigned destination)
{
    TAVORIN_LOG(1, L"WriteServiceRequest: port=" << port);
    if (const auto link = linkOf(port)) {
        return link->WriteServiceRequest(request, destination);
    }
    TAVORIN_LOG(0, L"WriteServiceRequest: unavailable port=" << port);
    return false;
}

bool ConnectionHandler::WriteRRP(const std::wstring& port, const RemoteReprogrammingProtocolHeader& header,
                                 const std::vector<std::uint8_t>& payload, unsigned destination)
{
    if (const auto link = linkOf(port)) {
        return link->WriteRRP(header, payload, destination);
    }
    TAVORIN_LOG(0, L"WriteRRP: unavailable port=" << port);
    return false;
}

void ConnectionHandler::AbortTransmission(const std::wstring& port, unsigned destination)
{
    TAVORIN_LOG(1, L"AbortTransmission: port=" << port);
    if (const auto link = linkOf(port)) {
        link->AbortTransmission(destination);
        return;
    }
    TAVORIN_LOG(0, L"AbortTransmission: unavailable port=" << port);
}

void ConnectionHandler::forEachDefaultListener(const wchar_t* errorPrefix,
                                               const std::function<void(const StreamListener&)>& call)
{
    // These listeners must not register or remove listeners from inside
    // the call. The calls hold only their own lock, which nothing takes
    // while holding a registry lock: a listener may send through a link.
    const std::lock_guard<std::mutex> calls(defaultCallsMutex);
    // The calls run on a copy, so defaultListenersMutex is free during a slow listener and links
    // can still be constructed. The copied references keep the listeners alive, while
    // defaultCallsMutex lets only one round run at a time.
    Listeners listeners;
    {
        const std::lock_guard<std::mutex> lock(defaultListenersMutex);
        listeners = defaultSlv;
    }
    for (const auto& listener : listeners) {
        try {
            call(*listener);
        } catch (const std::exception& error) {
            TAVORIN_LOG(0, errorPrefix << utils::str2wstr(error.what()));
        }
    }
}

void ConnectionHandler::ReceivedServiceResponse(const std::wstring& port, unsigned node,
                                                const std::shared_ptr<ServiceResponse>& response)
{
    if (FindConnection(port)) {
        if (const auto link = linkOf(port)) {
            link->ReceivedServiceResponse(node, response);
        } else {
            TAVORIN_LOG(0, L"ReceivedServiceResponse: unavailable port=" << port);
        }
        return;
    }
    if (port != RRPHandler::rrpPortName()) {
        TAVORIN_LOG(0, L"ReceivedServiceResponse: unknown port=" << port);
    }
    forEachDefaultListener(L"ConnectionHandler:ServiceResponse error=", [&](const StreamListener& listener) {
        listener.ReceivedServiceResponse(port, node, response);
    });
}

// The port is not looked up, so reports for a name without a link are delivered too.
void ConnectionHandler::ProgressUpdate(const std::wstring& port, unsigned node, ProgressUpdateType type,
                                       int percentage, const std::wstring& text)
{
    forEachDefaultListener(L"ConnectionHandler:ProgressUpdate error=", [&](const StreamListener& listener) {
        listener.ProgressUpdate(port, node, type, percentage, text);
    });
}

void ConnectionHandler::AddListener(const std::wstring& port, const std::shared_ptr<StreamListener>& listener)
{
    if (port.empty()) {
        {
            const std::lock_guard<std::mutex> lock(defaultListenersMutex);
            // Must precede the copy of the links; the other way round, a link constructed between
            // the two steps would miss the listener. In this order such a link may be offered it
            // twice.
            defaultSlv.insert(listener);
        }
        // A link made meanwhile was handed the listener at its construction,
        // or is in this copy of the registry.
        for (const auto& link : allLinks()) {
            link->AddListener(listener);
        }
        return;
    }
    std::shared_ptr<QDPConnection> link;
    {
        const std::lock_guard<std::mutex> lock(connectionsMutex);
        link = find(port);
        // connectionsMutex stays held from the failed lookup until the listener is parked.
        // Otherwise createLink could make the link in between, and its hand-over would find
        // nothing waiting.
        if (!link) {
            const std::lock_guard<std::mutex> listenersLock(defaultListenersMutex);
            pendingSlv[port].insert(listener);
            return;
        }
    }
    link->AddListener(listener);
}

bool ConnectionHandler::HasDefaultListener(const std::shared_ptr<StreamListener>& listener)
{
    const std::lock_guard<std::mutex> lock(defaultListenersMutex);
    return defaultSlv.count(listener) != 0;
}

// For all ports the listener leaves defaultSlv first and defaultCallsMutex is taken afterwards:
// later rounds copy a set without it, and an earlier round must finish before the lock is granted.
// For a named port it may be parked, held by the link or both, so both places are cleared.
void ConnectionHandler::RemoveListener(const std::wstring& port, const std::shared_ptr<StreamListener>& listener)
{
    if (port.empty()) {
        {
            const std::lock_guard<std::mutex> lock(defaultListenersMutex);
            defaultSlv.erase(listener);
        }
        // Returns once no call that began before the removal is running.
        { const std::lock_guard<std::mutex> calls(defaultCallsMutex); }
        for (const auto& link : allLinks()) {
            link->RemoveListener(listener);
        }
        return;
    }
    std::shared_ptr<QDPConnection> link;
    {
        const std::lock_guard<std::mutex> lock(connectionsMutex);
        link = find(port);
        const std::lock_guard<std::mutex> listenersLock(defaultListenersMutex);
        const auto waiting = pendingSlv.find(port);
        if (waiting != pendingSlv.end()) {
            waiting->second.erase(listener);
            if (waiting->second.empty()) {
                pendingSlv.erase(waiting);
            }
        }
    }
    if (link) {
        link->RemoveListener(listener);
    }
}

// add runs with defaultListenersMutex held and must not call registry functions that take it.
// Parked listeners go to one link only: after that link is removed, a new one of the same name
// gets just the listeners for all ports. If add throws, the parked ones stay.
void ConnectionHandler::HandOverListeners(const std::wstring& port,
                                          const std::function<void(const std::shared_ptr<StreamListener>&)>& add)
{
    const std::lock_guard<std::mutex> lock(defaultListenersMutex);
    for (const auto& listener : defaultSlv) {
        add(listener);
    }
    const auto waiting = pendingSlv.find(port);
    if (waiting != pendingSlv.end()) {
        for (const auto& listener : waiting->second) {
            add(listener);
        }
        pendingSlv.erase(waiting);
    }
}

// The transformers are collected first and then searched with no registry lock held. Empty ones
// are collected too and skipped in the loop.
void ConnectionHandler::InvalidateTimingInfo(std::uint64_t serialNumber)
{
    std::vector<std::shared_ptr<TransformSample>> transformers;
    for (const auto& link : allLinks()) {
        transformers.push_back(link->GetTransformer());
    }
    {
        const std::lock_guard<std::mutex> lock(connectionsMutex);
        for (const auto& entry : standIns) {
            transformers.push_back(entry.second);
        }
    }
    for (const auto& transformer : transformers) {
        if (!transformer) {
            continue;
        }
        // The search goes on after a match: if addresses 1 and 3 both report the serial number,
        // both lose their cached information.
        for (const unsigned addrID : transformer->getAvailableAddrIDs()) {
            if (transformer->getSerialInfo(addrID).serialNr == serialNumber) {
                transformer->clearCachedInfo(addrID);
            }
        }
    }
}

}  // namespace tavorin
