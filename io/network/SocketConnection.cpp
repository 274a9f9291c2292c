/*
 * Runs forwarding endpoints that listen on a port or, when a hostname is set, connect out, and
 * registers them by host and port. OnConnection vets each stream and files it under an id shared
 * by the peer, its console and its pending text. A failed or closed stream arms a check, which
 * clears closed peers and, once none is left, schedules a reconnect or lets a client remove
 * itself. `mutex` guards the peers and the kept text, `socketMutex` the client and server,
 * `registryMutex` the registry. Start must run on an endpoint already owned by a shared_ptr,
 * because timers and readers reach it through that ownership.
 */
#include "io/network/SocketConnection.h"

#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/error_code.hpp>

#include <algorithm>
#include <stdexcept>

#include "data/Strings.h"
#include "io/network/NetworkErrorText.h"
#include "dll/DebugLog.h"
#include "dll/TavorinAPI.h"
#include "io/AsyncStream.h"
#include "io/AsyncThread.h"
#include "io/network/ConsoleToken.h"
#include "io/network/FileBuffer.h"
#include "io/network/PeerOwner.h"
#include "io/network/StreamReader.h"
#include "io/network/TcpClient.h"
#include "io/network/TcpServer.h"
#include "io/network/TcpStream.h"

namespace tavorin {

namespace {

std::shared_ptr<TimerQueue> networkTimers(std::shared_ptr<TimerQueue> given)
{
    if (given) {
        return given;
    }
    return std::make_shared<AsioTimerQueue>(AsyncThread::GetIOContext(ContextType::Network));
}

// Only TCP streams have a peer that can be checked; any other is refused.
PeerKind peerKindOf(const std::shared_ptr<AsyncStream>& stream)
{
    const auto tcp = std::dynamic_pointer_cast<tcp_AsyncStream>(stream);
    if (!tcp) {
        return PeerKind::Stranger;
    }
    boost::system::error_code peerError;
    boost::system::error_code ourError;
    const auto peer = tcp->socket().remote_endpoint(peerError);
    const auto ours = tcp->socket().local_endpoint(ourError);
    // A peer that is already gone has no remote address to check, so it is treated like a
    // stranger.
    if (peerError || ourError) {
        return PeerKind::Stranger;
    }
    return ClassifyPeer(peer, ours, ::geteuid());
}

}  // namespace

// A null stream or one whose isOpen throws counts as closed, so a broken stream is cleared away
// instead of holding a place among the peers.
bool SocketConnection::closed(const std::shared_ptr<AsyncStream>& stream)
{
    try {
        return !stream || !stream->isOpen();
    } catch (const std::exception&) {
        return true;
    }
}

std::mutex SocketHandler::registryMutex;
std::map<SocketHandler::Key, std::shared_ptr<SocketConnection>> SocketHandler::socketConnections;

// Members are initialised in the order the class declares them, so `timers` must be declared
// before the two timers built from it.
SocketConnection::SocketConnection(const SocketSettings& settings, const StreamFilter& filter,
                                   std::shared_ptr<TimerQueue> timerQueue, std::uint64_t keptBound)
    : settings(settings),
      keptBound(keptBound),
      forwardConfig(filter.forwardConfig),
      forwardCommand(filter.forwardCommand),
      forwardState(filter.forwardState),
      forwardProgress(filter.forwardProgress),
      forwardSamples(filter.forwardSamples),
      timers(networkTimers(std::move(timerQueue))),
      checkTimer(timers),
      reconnectTimer(timers)
{
}

// No shared_ptr owns the object any more, so self() would throw here; nothing that Stop reaches
// may call it.
SocketConnection::~SocketConnection() { Stop(false); }

// Throws std::bad_weak_ptr unless a shared_ptr owns the endpoint. The const is cast away because
// const methods such as ContinueTrim need a pointer they can post.
std::shared_ptr<SocketConnection> SocketConnection::self() const
{
    return std::static_pointer_cast<SocketConnection>(std::const_pointer_cast<StreamListener>(shared_from_this()));
}

// A bad port only logs and returns, leaving an endpoint without a socket, whereas a token that
// cannot be written throws, so UpdateSocket registers nothing.
void SocketConnection::Start()
{
    if (settings.port == 0) {
        TAVORIN_LOG(1, L"Refusing to start TCP/IP socket on port 0");
        return;
    }
    if (settings.port > 65535) {
        // Its low 16 bits would pass for another port, 65536 for a random one.
        TAVORIN_LOG(0, L"Refusing to start TCP/IP socket: port=" << settings.port << L" out of range[1,65535]");
        return;
    }
    if (!settings.hostname.empty()) {
        TAVORIN_LOG(0, L"tcp client connection to host=\"" << settings.hostname << L"\", port=" << settings.port);
        StartClient();
        return;
    }
    // Peers from other hosts need the token before their console obeys.
    if (tcp_server::ListenOnAnyAddress() && !ConsoleToken::EnsureCreated()) {
        throw std::runtime_error("no console token could be written: not listening on every address");
    }
    TAVORIN_LOG(0, L"tcp server listening on port=" << settings.port);
    auto made = std::make_unique<tcp_server>(this, &SocketConnectionHandler::OnConnection,
                                             AsyncThread::GetIOContext(ContextType::Network),
                                             static_cast<unsigned short>(settings.port & 0xFFFF));
    {
        const std::lock_guard<std::mutex> lock(socketMutex);
        server = std::move(made);
    }
    OnStatusUpdate(true, settings.hostname + L":" + std::to_wstring(settings.port), L"");
}

void SocketConnection::StartClient()
{
    // May report a name that does not resolve before it returns.
    auto made = std::make_unique<tcp_client>(this, &SocketConnectionHandler::OnConnection,
                                             AsyncThread::GetIOContext(ContextType::Network), settings.hostname,
                                             static_cast<unsigned short>(settings.port & 0xFFFF));
    // Declared outside the locked block, so the client that is replaced or not wanted is destroyed
    // after socketMutex is released.
    std::unique_ptr<tcp_client> old;
    {
        const std::lock_guard<std::mutex> lock(socketMutex);
        // Stop sets `stopped` before it takes socketMutex. Either this sees the flag and discards
        // the new client, or Stop finds the client here and destroys it.
        if (stopped) {
            old = std::move(made);
        } else {
            old = std::move(client);
            client = std::move(made);
        }
    }
}

// Gives 0 for a client, and for a server that has not started or was stopped.
unsigned short SocketConnection::ListeningPort() const
{
    const std::lock_guard<std::mutex> lock(socketMutex);
    return server ? server->port() : 0;
}

StreamFilter SocketConnection::GetFilter() const
{
    return StreamFilter(static_cast<SamplingType>(forwardSamples.load()), forwardConfig, forwardCommand,
                        forwardState, forwardProgress);
}

// The timer holds only a weak reference, so a waiting check does not keep a dropped endpoint
// alive.
void SocketConnection::ArmCheck() const
{
    const std::weak_ptr<const StreamListener> weak = weak_from_this();
    checkTimer.Wait(kCheckDelay, [weak](const boost::system::error_code& error) {
        // Held while it runs: a client may remove itself from the registry.
        if (const auto endpoint = std::static_pointer_cast<const SocketConnection>(weak.lock())) {
            const_cast<SocketConnection&>(*endpoint).CheckConnections(error);
        }
    });
}

// The order matters: failed and closed streams are sorted out first, then the peer's owner is
// checked, then the number of peers, and only then is a reader built. A null stream stands for a
// connection that did not come about.
void SocketConnection::OnConnection(const std::shared_ptr<AsyncStream>& stream)
{
    if (!stream) {
        TAVORIN_LOG(0, L"OnConnection connection is nullptr");
        if (!stopped) {
            ArmCheck();
        }
        return;
    }
    const bool open = !closed(stream);
    OnStatusUpdate(open, stream->peer(), stream->local());
    if (stopped) {
        return;
    }
    if (!open) {
        // Its place among the peers is free at once; the check still
        // decides on reconnecting and on a client's end.
        ClearStoppedConnections(false);
        ArmCheck();
        return;
    }
    // Before anything of a stranger is read or counted.
    const PeerKind kind = peerKindOf(stream);
    if (kind == PeerKind::Stranger) {
        Refuse(stream, "Refused: this program serves only the user who runs it\n");
        return;
    }
    bool full = false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // A closed peer still counts until ClearStoppedConnections has removed it.
        full = peers.size() >= kMaxPeers;
    }
    if (full) {
        Refuse(stream, "Refused: too many peers at once\n");
        return;
    }
    // Built before the lock: its link base takes the I/O context registry's
    // lock, which tear-down holds while it ends endpoints.
    std::shared_ptr<StreamReader> console;
    try {
        console = std::make_shared<StreamReader>(self(), stream, L"");
        if (kind == PeerKind::Remote) {
            console->RequireToken();
        }
    } catch (const std::exception& exception) {
        TAVORIN_LOG(-1, L"Unable to create reader: " << utils::str2wstr(exception.what()));
    }
    // Held to the end, so whoever takes the mutex next finds the peer, its console and the next id
    // in step.
    const std::lock_guard<std::mutex> lock(mutex);
    const std::uint32_t id = nextId;
    peers[id] = stream;
    if (console) {
        try {
            console->StartReading();
            // Entered only after reading has started. A peer without a console stays in `peers`,
            // but GetReader throws for its id.
            consoles[id] = console;
        } catch (const std::exception& exception) {
            TAVORIN_LOG(-1, L"Unable to create reader: " << utils::str2wstr(exception.what()));
        }
    }
    ++nextId;
    // A file an earlier run left goes out with the next text, as kept text does.
    if (settings.reconnectDelay != 0 && !outgoing) {
        Buffer();
        // An empty file is let go again, so that a set `outgoing` means there is text to send.
        if (outgoing->Size() == 0) {
            outgoing.reset();
        }
    }
}

// The stream never enters `peers`, so there is nothing to forget afterwards. The line has to be
// written before stop ends the stream.
void SocketConnection::Refuse(const std::shared_ptr<AsyncStream>& stream, const std::string& line)
{
    TAVORIN_LOG(-1, L"Refused peer=" << stream->peer() << L": " << utils::str2wstr(line));
    if (const auto tcp = std::dynamic_pointer_cast<tcp_AsyncStream>(stream)) {
        // One short line on a fresh socket: the kernel's buffer takes it.
        boost::system::error_code ignored;
        boost::asio::write(tcp->socket(), boost::asio::buffer(line), ignored);
    }
    try {
        stream->stop();
    } catch (const std::exception& exception) {
        TAVORIN_LOG(1, L"stop of refused peer failed: " << utils::str2wstr(exception.what()));
    }
    // A client tries again later or removes itself.
    if (!settings.hostname.empty()) {
        ArmCheck();
    }
}

// Runs when the check timer fires; an error, such as a cancelled wait, ends it without touching
// the peers.
void SocketConnection::CheckConnections(const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(1, L"error=" << NetworkErrorText(error));
        return;
    }
    if (stopped) {
        return;
    }
    ClearStoppedConnections(false);
    bool removeSelf = false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (peers.empty()) {
            if (settings.reconnectDelay != 0) {
                // Looked at again under the mutex, because Stop sets the flag first and cancels
                // the timers under this mutex. A wait started here is therefore either prevented
                // by the flag or cancelled by Stop.
                if (!stopped) {
                    const std::weak_ptr<StreamListener> weak = weak_from_this();
                    reconnectTimer.Wait(std::chrono::seconds(settings.reconnectDelay),
                                        [weak](const boost::system::error_code& reconnectError) {
                                            if (const auto endpoint =
                                                    std::static_pointer_cast<SocketConnection>(weak.lock())) {
                                                endpoint->ReConnect(reconnectError);
                                            }
                                        });
                }
            } else if (!settings.hostname.empty()) {
                removeSelf = true;
            }
            // No peer is left, and Forget has dropped what was stored under the old ids, so
            // numbering can start again at 0.
            nextId = 0;
        }
    }
    // Done after the mutex is released, since removing an endpoint stops it and Stop takes the
    // same mutex.
    if (removeSelf) {
        NetworkRemoveConnection(settings.hostname, settings.port);
    }
}

// Has an effect only for clients; a server's peers come back by themselves. An attempt that fails
// returns through OnConnection as a null stream, which arms the check and so leads to the next
// attempt.
void SocketConnection::ReConnect(const boost::system::error_code& error)
{
    if (error || stopped) {
        TAVORIN_LOG(0, L"error=" << NetworkErrorText(error) << L"; stopped=" << (stopped ? 1 : 0));
        return;
    }
    if (settings.hostname.empty()) {
        return;
    }
    TAVORIN_LOG(0, L"Restarting client connection to host=\"" << settings.hostname << L"\", port=" << settings.port);
    try {
        StartClient();
    } catch (const std::exception& exception) {
        TAVORIN_LOG(0, L"SocketConnection exception: " << utils::str2wstr(exception.what()));
    }
}

// Takes the mutex itself, so callers must not hold it.
void SocketConnection::ClearStoppedConnections(bool abortAll)
{
    const std::lock_guard<std::mutex> lock(mutex);
    for (auto peer = peers.begin(); peer != peers.end();) {
        // Once stopped, every peer goes, also one whose stop was refused.
        if (!stopped && !closed(peer->second)) {
            ++peer;
            continue;
        }
        const std::uint32_t id = peer->first;
        if (abortAll) {
            // Aborts all consoles still listed, not just this peer's, so each is aborted before
            // the first is erased. With three peers, Abort runs on three, then two, then one.
            for (const auto& console : consoles) {
                if (console.second) {
                    console.second->Abort();
                }
            }
        }
        consoles.erase(id);
        // Called while the peer is still listed; Forget does not change `peers`, so the iterator
        // stays valid for the erase below.
        Forget(id);
        peer = peers.erase(peer);
    }
}

// The caller holds the mutex. The leaving peer is skipped by id because it is still in `peers` at
// this point.
bool SocketConnection::OtherPeerOpen(std::uint32_t id) const
{
    for (const auto& peer : peers) {
        if (peer.first != id && !closed(peer.second)) {
            return true;
        }
    }
    return false;
}

// Settles what happens to a leaving peer's text, with the mutex held. If others are open, its
// share is dropped and the file stays for them. If it was the last, what it did not get goes to
// the file for whoever connects next, provided the endpoint reconnects and is not stopped.
void SocketConnection::Forget(std::uint32_t id)
{
    writeSteps.erase(id);
    // Text the others got needs no keeping for them.
    const bool othersOpen = !stopped && OtherPeerOpen(id);
    if (replay && outgoing && replay->count(id) != 0) {
        // Positions are taken and dropped in the file alone.
        FlushKept();
        if (othersOpen) {
            if (!(*replay)[id].done) {
                pending.erase(id);  // in the file, after what it got
            }
            // Its untaken rest stays for those still reading or to come.
            replay->erase(id);
            EndReplayWhenTaken();
        } else {
            // The readers still listed are closed too: what the least of
            // them got is dropped, the rest kept for absent peers. Their
            // pending text is then in the file.
            std::optional<std::uint64_t> keepFrom;
            for (const auto& reader : *replay) {
                if (!reader.second.done) {
                    // The smallest confirmed position wins. With readers at 300 and 120, keepFrom
                    // is 120, because bytes 120 to 299 are not confirmed for the slower one.
                    keepFrom = std::min(keepFrom.value_or(reader.second.confirmed), reader.second.confirmed);
                }
            }
            if (keepFrom) {
                for (const auto& reader : *replay) {
                    pending.erase(reader.first);
                }
                outgoing->DropFront(*keepFrom);
            } else {
                // All readers were done with the file, so its content is no longer needed. Text
                // still pending is newer than the file and is appended to a fresh one below.
                ClearKept();
            }
            replay.reset();
        }
    }
    const auto text = pending.find(id);
    if (text != pending.end()) {
        // Only waiting text is kept; the piece in a write under way is not, and goes with the
        // entry.
        if (settings.reconnectDelay != 0 && !stopped && !othersOpen && text->second.Waiting() != 0) {
            // After the batch, and not through it: this may be megabytes.
            FlushKept();
            MoveReaders(Buffer().Append(text->second.TakeWaiting()));
        }
        pending.erase(text);
    }
}

// Opens the file on first use and adds the missing line feed then, before anything can be
// appended. The caller holds the mutex.
FileBuffer& SocketConnection::Buffer() const
{
    if (!outgoing) {
        outgoing = std::make_unique<FileBuffer>(settings.hostname, settings.port, keptBound, kTrimPiece);
        // Only a run stopped in the middle of an append leaves a partial
        // line; it must not run into the next line.
        if (settings.messageType == MESSAGE_TEXT && outgoing->EndLastLine()) {
            TAVORIN_LOG(0, L"FileBuffer " << outgoing->FileName() << L" ended in a partial line: line feed added");
        }
    }
    return *outgoing;
}

// Collects text in memory and appends it once kKeptBatch bytes are together, which saves a file
// write for each short line. Buffer comes first because FlushKept does nothing while no file is
// open.
void SocketConnection::Keep(const std::string& bytes) const
{
    Buffer();
    keptBatch += bytes;
    if (keptBatch.size() >= kKeptBatch) {
        FlushKept();
    }
}

void SocketConnection::FlushKept() const
{
    if (keptBatch.empty() || !outgoing) {
        return;
    }
    // Append returns how many bytes the bound cut from the front, and the readers' positions must
    // move by as much. The batch is cleared only afterwards, so it survives an append that throws.
    MoveReaders(outgoing->Append(keptBatch));
    keptBatch.clear();
}

void SocketConnection::FlushKeptStep() const
{
    // Taken before the lock, as in SendString.
    auto& network = AsyncThread::GetIOContext(ContextType::Network);
    const std::lock_guard<std::mutex> lock(mutex);
    keptFlushPosted = false;
    if (stopped) {
        return;
    }
    FlushKept();
    // The append may have brought the file to its bound, so any trimming still due is carried on
    // in steps.
    ContinueTrim(network);
}

// The batch goes together with the file; left behind, it would be appended to the next file as old
// text.
void SocketConnection::ClearKept() const
{
    if (outgoing) {
        outgoing->Clear();
        outgoing.reset();
    }
    keptBatch.clear();
}

// Keeps at most one trim step posted, and the step holds the endpoint alive until it has run. The
// caller holds the mutex, which TrimStep takes too; this works because post never runs the handler
// inside the call.
void SocketConnection::ContinueTrim(boost::asio::io_context& network) const
{
    if (trimPosted || !outgoing || !outgoing->Trimming()) {
        return;
    }
    trimPosted = true;
    boost::asio::post(network, [endpoint = self()] { endpoint->TrimStep(); });
}

void SocketConnection::TrimStep() const
{
    // Taken before the lock, as in SendString.
    auto& network = AsyncThread::GetIOContext(ContextType::Network);
    const std::lock_guard<std::mutex> lock(mutex);
    trimPosted = false;
    if (stopped || !outgoing) {
        return;
    }
    // Each step does one piece and then posts the next, so the mutex is free in between and
    // senders are not held up for a whole trim.
    MoveReaders(outgoing->TrimStep());
    ContinueTrim(network);
}

// Shifts the readers' positions after bytes were cut from the front of the file. With 1000
// dropped, an offset of 1500 becomes 500, while one of 400 becomes 0 and 600 unsent bytes are
// logged as lost. Readers that are done no longer use a position.
void SocketConnection::MoveReaders(std::uint64_t dropped) const
{
    if (dropped == 0 || !replay) {
        return;
    }
    for (auto& [id, reader] : *replay) {
        if (reader.done) {
            continue;
        }
        if (reader.offset < dropped) {
            // The bound doing its job: the new front is a line start.
            TAVORIN_LOG(0, L"Buffer file bound dropped bytes=" << dropped - reader.offset
                                                               << L" not yet sent to ConnectionID=" << id);
            reader.offset = 0;
        } else {
            reader.offset -= dropped;
        }
        // Stops at 0, since the subtraction is unsigned and would wrap to a huge position.
        reader.confirmed = reader.confirmed > dropped ? reader.confirmed - dropped : 0;
    }
}

// May run twice, from the registry and again from the destructor; the second run finds nothing
// left. The flag is set before any lock is taken, so handlers running meanwhile give up early.
void SocketConnection::Stop(bool abortAll)
{
    stopped = true;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        checkTimer.Cancel();
        reconnectTimer.Cancel();
        for (const auto& peer : peers) {
            if (!peer.second) {
                continue;
            }
            try {
                peer.second->stop();
            } catch (const std::exception& exception) {
                TAVORIN_LOG(1, L"stop of peer failed: " << utils::str2wstr(exception.what()));
            }
        }
    }
    ClearStoppedConnections(abortAll);
    std::unique_ptr<tcp_client> oldClient;
    std::unique_ptr<tcp_server> oldServer;
    {
        // Client and server are only moved out under the lock and are destroyed after it, with
        // neither mutex held.
        const std::lock_guard<std::mutex> lock(socketMutex);
        oldClient = std::move(client);
        oldServer = std::move(server);
    }
    oldClient.reset();
    oldServer.reset();
    const std::lock_guard<std::mutex> lock(mutex);
    // Comes last because clearing the peers above goes through Forget, which may still use the
    // replay and the file.
    replay.reset();
    ClearKept();
}

void SocketConnection::OnStatusUpdate(bool open, const std::wstring& peer, const std::wstring& local) const
{
    if (!peer.empty() || !local.empty()) {
        TAVORIN_LOG(-1, (open ? L"Opened" : L"Closed") << L" peer=" << peer << L", local=" << local);
    } else {
        TAVORIN_LOG(-1, L"Cannot connect to " << settings.hostname << L":" << settings.port);
    }
}

// Returns null for an unknown id, but throws for a peer that has closed and is not cleared yet.
std::shared_ptr<AsyncStream> SocketConnection::GetConnection(std::uint32_t id) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = peers.find(id);
    if (found == peers.end() || !found->second) {
        TAVORIN_LOG(2, L"connection not available");
        return {};
    }
    if (closed(found->second)) {
        throw std::runtime_error("connection no longer open");
    }
    return found->second;
}

// Includes the piece in a write under way, so the count does not fall until that write has ended.
std::size_t SocketConnection::PendingBytes(std::uint32_t id) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = pending.find(id);
    return found == pending.end() ? 0 : found->second.Held();
}

std::shared_ptr<StreamReader> SocketConnection::GetReader(std::uint32_t id) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = consoles.find(id);
    if (found == consoles.end() || !found->second) {
        throw std::runtime_error("SendString: reader not available");
    }
    return found->second;
}

// ---- Registry ----

std::shared_ptr<SocketConnection> SocketHandler::UpdateSocket(const SocketSettings& settings,
                                                              const StreamFilter& filter,
                                                              std::shared_ptr<TimerQueue> timers,
                                                              std::uint64_t keptBound)
{
    // Held through Start, so two calls for the same host and port cannot both open a socket. An
    // endpoint already registered is returned as it is; the arguments shape only a new one.
    const std::lock_guard<std::mutex> lock(registryMutex);
    const Key key{settings.hostname, settings.port};
    const auto found = socketConnections.find(key);
    if (found != socketConnections.end()) {
        return found->second;
    }
    auto endpoint = std::make_shared<SocketConnection>(settings, filter, std::move(timers), keptBound);
    endpoint->Start();
    socketConnections.emplace(key, endpoint);
    return endpoint;
}

bool SocketHandler::FindSocket(const std::wstring& host, std::uint32_t port)
{
    const std::lock_guard<std::mutex> lock(registryMutex);
    return socketConnections.count(Key{host, port}) != 0;
}

bool SocketHandler::RemoveSocket(const std::wstring& host, std::uint32_t port)
{
    // Keeps the endpoint alive past the locked block, so its destructor does not run with
    // registryMutex held.
    std::shared_ptr<SocketConnection> endpoint;
    {
        const std::lock_guard<std::mutex> lock(registryMutex);
        const auto found = socketConnections.find(Key{host, port});
        if (found == socketConnections.end()) {
            return true;
        }
        // An unknown key counts as success, so removing an endpoint twice does no harm.
        endpoint = found->second;
        endpoint->Stop(false);
        socketConnections.erase(found);
    }
    return true;
}

bool SocketHandler::RemoveAll()
{
    // Takes over the entries so that the endpoints are destroyed after registryMutex is released.
    // Unlike RemoveSocket, this stops them with their consoles aborted.
    std::map<Key, std::shared_ptr<SocketConnection>> removed;
    {
        const std::lock_guard<std::mutex> lock(registryMutex);
        for (const auto& entry : socketConnections) {
            entry.second->Stop(true);
        }
        removed.swap(socketConnections);
    }
    return true;
}

}  // namespace tavorin
