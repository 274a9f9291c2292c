// TCP forwarding: an endpoint is a TCP server (any number of peers) or a
// client (one remote host) on the Network thread that turns the listener
// events it is registered for into text lines, or passes raw link bytes in
// binary mode, to every peer. Each peer also gets a remote console. Text
// that no peer can take is kept in a buffer file when a reconnect delay is
// set. SocketHandler keeps the endpoints by host and port.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "dll/LogColumns.h"
#include "dll/SocketSettings.h"
#include "dll/StreamListener.h"
#include "io/TimerQueue.h"
#include "io/network/FileBuffer.h"
#include "io/network/PendingText.h"
#include "io/network/SocketConnectionHandler.h"

namespace boost::asio {
class io_context;
}
namespace boost::system {
class error_code;
}

namespace tavorin {

class AsyncStream;
class StreamReader;
class tcp_client;
class tcp_server;

class SocketConnection : public StreamListener, public SocketConnectionHandler {
public:
    static constexpr std::chrono::milliseconds kCheckDelay{500};
    // Bytes held for a peer, waiting or in its write under way, above which
    // what waits is thrown away: four seconds of a 40-node stream (2 MB/s),
    // so that a pause of the program or the machine costs a peer that reads
    // nothing, while one that stopped reading costs no more than this.
    static constexpr std::size_t kMaxPending = 8 << 20;
    // A peer's write takes at most this much of what waits for it.
    static constexpr std::size_t kWritePiece = 256 << 10;
    // Text kept for absent peers or behind a replay goes to the buffer file
    // in batches of about this many bytes, or at the Network thread's next
    // turn.
    static constexpr std::size_t kKeptBatch = 65536;
    // Peers at once; the next is refused with a line.
    static constexpr std::size_t kMaxPeers = 64;
    // Returning peers get the buffer file in pieces of at most this many
    // bytes, each once the one before is written.
    static constexpr std::size_t kReplayChunk = 65536;
    // A trim of the buffer file copies this many bytes per turn of the
    // Network thread, so that it holds the endpoint for a moment only.
    static constexpr std::uint64_t kTrimPiece = 1 << 20;

    // Copies both; nothing starts before Start. `timers` carries the check
    // and the reconnect delay: the Network context's clock when empty.
    // `keptBound` bounds the buffer file (FileBuffer's trimAbove).
    SocketConnection(const SocketSettings& settings, const StreamFilter& filter,
                     std::shared_ptr<TimerQueue> timers = {}, std::uint64_t keptBound = FileBuffer::kTrimAbove);
    ~SocketConnection() override;
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    // Starts the server or client; needs an owning shared pointer, since a
    // client that cannot resolve reports at once. Throws what the server
    // throws (a busy port, say).
    void Start();
    void Stop(bool abortAll);
    void ClearStoppedConnections(bool abortAll);

    void OnConnection(const std::shared_ptr<AsyncStream>& stream) override;
    void OnStatusUpdate(bool open, const std::wstring& peer, const std::wstring& local) const;

    // Empty when there is no such peer; throws std::runtime_error when its
    // stream is no longer open.
    std::shared_ptr<AsyncStream> GetConnection(std::uint32_t id) const;
    // Throws std::runtime_error when the peer has no console.
    std::shared_ptr<StreamReader> GetReader(std::uint32_t id) const;

    // ---- Forwarded lines ----
    void StatusUpdate(const std::wstring& source, bool connected, const std::wstring& feedback) const override;
    void Received(const std::wstring& source, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override;
    void Received(const std::wstring& source, const std::vector<std::uint8_t>& bytes) const override;
    void ProgressUpdate(const std::wstring& source, unsigned node, ProgressUpdateType type, int count,
                        const std::wstring& text) const override;

    void ReceivedConfig(const std::wstring& source, unsigned node, const TavorinConfig& config) const;
    void ReceivedCommand(const std::wstring& source, unsigned node, const TavorinCommands& commands) const;
    void ReceivedSample(const std::wstring& source, unsigned node, const Sample& sample) const;

    // Hands the text to every peer (or to the buffer file when none): it
    // joins what waits for each, which the Network thread writes.
    void SendString(const std::wstring& source, const std::wstring& text) const;

    // Replay steps run so far: a peer that does not read costs none.
    std::uint64_t ReplaySteps() const { return replaySteps; }
    // The bytes held for the peer: waiting and in its write under way.
    std::size_t PendingBytes(std::uint32_t id) const;

    // ---- Filter, changed by consoles while the Listen thread reads it ----
    StreamFilter GetFilter() const;
    void SetForwardSamples(SamplingType type) { forwardSamples = type; }
    void SetForwardConfig(bool on) { forwardConfig = on; }
    void SetForwardCommand(bool on) { forwardCommand = on; }
    void SetForwardState(bool on) { forwardState = on; }
    void SetForwardProgress(bool on) { forwardProgress = on; }

    const SocketSettings& Settings() const { return settings; }
    // The listening port (useful after asking for port 0); 0 without a server.
    unsigned short ListeningPort() const;

private:
    void CheckConnections(const boost::system::error_code& error);
    void ReConnect(const boost::system::error_code& error);
    void ArmCheck() const;
    // Tells the peer why in one line and closes its stream.
    void Refuse(const std::shared_ptr<AsyncStream>& stream, const std::string& line);
    void StartClient();
    std::shared_ptr<SocketConnection> self() const;
    static bool closed(const std::shared_ptr<AsyncStream>& stream);
    // Runs `then` on the Network thread once the stream has no write in
    // flight.
    void AfterWrite(const std::shared_ptr<AsyncStream>& stream, std::function<void()> then) const;
    // The column set for the current forwardSamples, rebuilt on change.
    LogColumns Columns() const;

    const SocketSettings settings;
    const std::uint64_t keptBound;
    std::atomic<bool> forwardConfig;
    std::atomic<bool> forwardCommand;
    std::atomic<bool> forwardState;
    std::atomic<bool> forwardProgress;
    std::atomic<std::uint32_t> forwardSamples;

    std::shared_ptr<TimerQueue> timers;
    // The write step's exception path waits on the check timer.
    mutable OneShotTimer checkTimer;
    OneShotTimer reconnectTimer;

    // The client is replaced by a reconnect while a stop may destroy it.
    mutable std::mutex socketMutex;
    std::unique_ptr<tcp_server> server;
    std::unique_ptr<tcp_client> client;

    mutable std::mutex mutex;
    std::map<std::uint32_t, std::shared_ptr<AsyncStream>> peers;
    std::map<std::uint32_t, std::shared_ptr<StreamReader>> consoles;
    mutable std::map<std::uint32_t, PendingText> pending;
    // Peers whose write step is posted or waits for their write under way:
    // one at a time, whatever is handed to them meanwhile.
    mutable std::set<std::uint32_t> writeSteps;
    mutable std::unique_ptr<FileBuffer> outgoing;
    // Kept text not yet appended to the buffer file (which exists while
    // this holds any), and whether the step that appends it is posted.
    mutable std::string keptBatch;
    mutable bool keptFlushPosted = false;
    // The buffer file goes to every peer present when the next text is
    // sent, from its start and at the peer's own pace; one that joins during
    // the replay is added with the text after it. Lines meant for a peer
    // still reading the file are appended to it, so that they follow it. The
    // file is deleted only once every open peer has taken all of it.
    // Positions count from the file's present front (see MoveReaders).
    struct ReplayReader {
        std::uint64_t offset = 0;     // read so far
        std::uint64_t confirmed = 0;  // written so far
        bool done = false;            // took all; gets new lines directly
    };
    mutable std::optional<std::map<std::uint32_t, ReplayReader>> replay;
    // Under the mutex: adds every open peer with a console that has no
    // part in the replay yet (starting one when none runs); returns them.
    std::vector<std::uint32_t> StartReplay() const;
    // Under the mutex: whether a text from `source` is the peer's: its
    // console selected that link or none. Asked when the text is handed
    // over, since what waits behind a write in flight goes out as one.
    bool Selects(std::uint32_t id, const std::wstring& source) const;
    // Under the mutex: whether the peer still reads the buffer file.
    bool Replaying(std::uint32_t id) const;
    // Under the mutex: deletes the buffer file and ends its replay once
    // every open peer with a console has taken all of it.
    void EndReplayWhenTaken() const;
    // Under the mutex: the bytes join what waits for the peer, unless that
    // takes what it holds past its bound, which throws away what waits.
    void Hand(boost::asio::io_context& network, std::uint32_t id, const std::string& bytes) const;
    // Under the mutex: posts the peer's write step unless it is under way.
    void ScheduleWrite(boost::asio::io_context& network, std::uint32_t id) const;
    // The write step of one peer, on the Network thread: once its write
    // under way has ended, writes the next piece of what waits for it.
    void WriteStep(std::uint32_t id) const;
    // The next piece of the buffer file for a peer it is replayed to, on
    // the Network thread, once all handed to it before was written; deletes
    // the file once every open peer took its last byte.
    void ReplayStep(std::uint32_t id) const;
    // Under the mutex: the buffer file, made on first use.
    FileBuffer& Buffer() const;
    // Under the mutex: adds to the kept text's batch, appended once full.
    void Keep(const std::string& bytes) const;
    // Under the mutex: appends the batch to the buffer file; when its bound
    // drops the front, the readers' positions move with it.
    void FlushKept() const;
    // The batch appended on the Network thread.
    void FlushKeptStep() const;
    // Under the mutex: deletes the buffer file and the batch.
    void ClearKept() const;
    // Under the mutex: the readers' positions after `dropped` front bytes
    // (if any) are gone; a reader that had not read them all goes on at the new front.
    void MoveReaders(std::uint64_t dropped) const;
    // Under the mutex: posts the next piece of a trim under way, unless
    // one waits already.
    void ContinueTrim(boost::asio::io_context& network) const;
    // The next piece of a trim of the buffer file, on the Network thread.
    void TrimStep() const;
    mutable bool trimPosted = false;
    // Under the mutex: forgets a peer that left; what it did not take stays
    // for the others, and for absent peers when no other peer is open.
    void Forget(std::uint32_t id);
    bool OtherPeerOpen(std::uint32_t id) const;
    mutable std::atomic<std::uint64_t> replaySteps{0};
    std::uint32_t nextId = 0;
    std::atomic<bool> stopped{false};

    mutable std::mutex columnMutex;
    mutable std::uint32_t columnKind = 0;
    mutable LogColumns columns;
};

// The registry of endpoints by (host, port).
class SocketHandler {
public:
    // The registered endpoint, else a new one, started and then registered;
    // an exception from the start reaches the caller and registers nothing.
    static std::shared_ptr<SocketConnection> UpdateSocket(const SocketSettings& settings, const StreamFilter& filter,
                                                          std::shared_ptr<TimerQueue> timers = {},
                                                          std::uint64_t keptBound = FileBuffer::kTrimAbove);
    static bool FindSocket(const std::wstring& host, std::uint32_t port);
    // Always true.
    static bool RemoveSocket(const std::wstring& host, std::uint32_t port);
    static bool RemoveAll();

private:
    using Key = std::pair<std::wstring, std::uint32_t>;
    static std::mutex registryMutex;
    static std::map<Key, std::shared_ptr<SocketConnection>> socketConnections;
};

}  // namespace tavorin
