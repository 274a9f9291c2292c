// What an endpoint puts on the wire for each listener event, and how one
// text reaches each peer: it joins the peer's pending text at once, and the
// Network thread writes that in large pieces, one write per peer in flight.
#include <boost/asio/post.hpp>

#include <stdexcept>

#include "data/DeviceInfo.h"
#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "dll/DebugLog.h"
#include "dll/TavorinAPI.h"
#include "io/AsyncStream.h"
#include "io/AsyncThread.h"
#include "io/logger/CSVLogWriter.h"
#include "io/network/FileBuffer.h"
#include "io/network/SocketConnection.h"
#include "io/network/StreamReader.h"
#include "io/network/TcpStream.h"

namespace tavorin {

namespace {

// Any kind without a case of its own gets the default set, so the caller has to turn away values
// out of range first, as Columns does.
LogColumns columnsFor(std::uint32_t kind)
{
    switch (kind) {
    case SAMPLING_ALL:
        return LogColumns(true, true, true, true, true, true, true, true, true, 3, 4, true, true, true, true, 4, 2, 0,
                          true);
    case SAMPLING_INERTIAL:
        return LogColumns(false, false, true, true, true, true, true, true, false, 3, 0, false, false, false, false, 0,
                          -2, 0, false);
    case SAMPLING_ADC:
        return LogColumns(false, false, true, true, false, false, false, true, false, -3, 4, false, false, false,
                          false, 0, 2, 0, false);
    case SAMPLING_ACTIVITY:
        return LogColumns(false, false, true, true, false, false, false, true, true, -3, 0, false, false, false, false,
                          4, -2, 0, false);
    default:  // inertial and ADC
        return LogColumns(false, false, true, true, true, true, true, true, false, 3, 4, false, false, false, false, 0,
                          2, 0, false);
    }
}

}  // namespace

// With source L1, an open link and feedback ok, the line is "L1:state=open,feedback=ok". The flag
// is tested before the message type, so a binary endpoint with state forwarding off logs nothing
// here.
void SocketConnection::StatusUpdate(const std::wstring& source, bool connected, const std::wstring& feedback) const
{
    if (!forwardState) {
        return;
    }
    if (settings.messageType != MESSAGE_TEXT) {
        TAVORIN_LOG(1, L"SocketConnection::StatusUpdate: non-supported messageType=" << settings.messageType);
        return;
    }
    SendString(source, source + L":state=" + (connected ? L"open" : L"closed") + L",feedback=" + feedback + L"\n");
}

// A null list is skipped. Lines of one event go out as configurations, then commands, then
// samples. The config and command flags are read once per call, so a console's change takes effect
// with the next event, while the column set is looked up again for each sample.
void SocketConnection::Received(const std::wstring& source, unsigned node,
                                const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                                const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                                const std::shared_ptr<std::vector<Sample>>& samples) const
{
    if (configurations && forwardConfig) {
        for (const auto& config : *configurations) {
            ReceivedConfig(source, node, config);
        }
    }
    if (commands && forwardCommand) {
        for (const auto& envelope : *commands) {
            ReceivedCommand(source, node, envelope);
        }
    }
    if (samples && forwardSamples != SAMPLING_NONE) {
        for (const auto& sample : *samples) {
            ReceivedSample(source, node, sample);
        }
    }
}

void SocketConnection::ReceivedConfig(const std::wstring& source, unsigned node, const TavorinConfig& config) const
{
    if (settings.messageType != MESSAGE_TEXT) {
        TAVORIN_LOG(0, L"SocketConnection:ReceivedConfig unknown messageType=" << settings.messageType);
        return;
    }
    SendString(source, source + L",node=" + std::to_wstring(node) + L":" + config.ToString() + L"\n");
}

void SocketConnection::ReceivedCommand(const std::wstring& source, unsigned node,
                                       const TavorinCommands& commands) const
{
    if (settings.messageType != MESSAGE_TEXT) {
        TAVORIN_LOG(0, L"SocketConnection:ReceivedCommand unknown messageType=" << settings.messageType);
        return;
    }
    const std::wstring text = commands.ToString();
    TAVORIN_LOG(1, L"SocketConnection:ReceivedCommand source=" << source << L", command=" << text);
    SendString(source, source + L",node=" + std::to_wstring(node) + L":" + text + L"\n");
}

// Returns a copy, so the caller formats its line outside the lock. The set is rebuilt only when
// the kind differs from the one it was last asked for.
LogColumns SocketConnection::Columns() const
{
    // Read once, so that the comparison, the rebuild and the remembered kind agree even when a
    // console changes the atomic meanwhile.
    const std::uint32_t kind = forwardSamples;
    const std::lock_guard<std::mutex> lock(columnMutex);
    if (kind != columnKind) {
        if (kind > SAMPLING_INERTIAL_ADC) {
            TAVORIN_LOG(0, L"StreamFilter:setForwardSamples unknown forwardSamples=" << kind);
        } else {
            columns = columnsFor(kind);
        }
        // Remembered for an unknown kind too: the former columns stay in use, and the message is
        // logged once instead of for each sample.
        columnKind = kind;
    }
    return columns;
}

void SocketConnection::ReceivedSample(const std::wstring& source, unsigned node, const Sample& sample) const
{
    // A sample without a valid timestamp gives no line. Both cases return without a log entry.
    if (!sample.timestampValid || settings.messageType != MESSAGE_TEXT) {
        return;
    }
    const std::string csv = CSVLogWriter::SampleToCSV(GetDeviceInfo(source, node), sample, Columns(), {});
    SendString(source, L"sample:" + source + L":" + utils::str2wstr(csv) + L"\n");
}

// The counterpart of the text events above: they return unless the endpoint forwards text, this
// one unless it forwards binary. The bytes 0x41 0xFF become two characters with those same values.
void SocketConnection::Received(const std::wstring& source, const std::vector<std::uint8_t>& bytes) const
{
    if (settings.messageType != MESSAGE_BINARY) {
        return;
    }
    // One character per byte, never a UTF-8 conversion.
    SendString(source, std::wstring(bytes.begin(), bytes.end()));
}

void SocketConnection::ProgressUpdate(const std::wstring& source, unsigned node, ProgressUpdateType type, int count,
                                      const std::wstring& text) const
{
    if (!forwardProgress) {
        return;
    }
    if (settings.messageType != MESSAGE_TEXT) {
        TAVORIN_LOG(0, L"SocketConnection:ProgressUpdate unknown messageType=" << settings.messageType);
        return;
    }
    // The type goes out as its number: type 1 from node 2 of L1 with text done and count 5 gives
    // "L1,node=2: type=1, msg=done, count=5".
    SendString(source, source + L",node=" + std::to_wstring(node) + L": type=" +
                           std::to_wstring(static_cast<std::uint32_t>(type)) + L", msg=" + text +
                           L", count=" + std::to_wstring(count) + L"\n");
}

// Runs on the caller's thread and writes to no stream itself. The mutex is held for the whole
// handover, so texts from several threads reach each peer in one order.
void SocketConnection::SendString(const std::wstring& source, const std::wstring& text) const
{
    // Taken before the lock: the context registry's lock is held while
    // tear-down ends endpoints.
    auto& network = AsyncThread::GetIOContext(ContextType::Network);
    const std::string bytes = WireBytes(text);
    const std::lock_guard<std::mutex> lock(mutex);
    if (stopped) {
        return;
    }
    // Kept text goes before this one, to every peer there now.
    for (const std::uint32_t id : StartReplay()) {
        // StartReplay has already entered these peers as readers, so the loop below puts this text
        // in the file behind the older text. The captured pointer keeps the endpoint alive until
        // the step has run.
        boost::asio::post(network, [endpoint = self(), id] { endpoint->ReplayStep(id); });
    }
    bool served = false;
    bool kept = false;
    for (const auto& peer : peers) {
        if (!peer.second) {
            continue;
        }
        // Set for any peer with a stream, even one whose console selected another link, so text
        // that is merely filtered out is not kept for absent peers.
        served = true;
        if (Replaying(peer.first)) {
            // One copy serves all readers: with peer 1 up to date and peers 2 and 3 replaying, the
            // text is handed to 1 and kept once for 2 and 3.
            if (!kept) {
                Keep(bytes);
                kept = true;
            }
            continue;
        }
        if (Selects(peer.first, source)) {
            Hand(network, peer.first, bytes);
        }
    }
    // Without a reconnect delay, text that finds no peer is dropped.
    if (settings.reconnectDelay != 0 && !served) {
        Keep(bytes);
    }
    // One posted step covers everything that joins the batch before it runs, so a burst of lines
    // costs one post.
    if (!keptBatch.empty() && !keptFlushPosted) {
        keptFlushPosted = true;
        boost::asio::post(network, [endpoint = self()] { endpoint->FlushKeptStep(); });
    }
    ContinueTrim(network);
}

// The limit counts the write under way as well as what waits. A total of exactly 8388608 bytes
// still fits; one byte more drops the waiting text together with the new one.
void SocketConnection::Hand(boost::asio::io_context& network, std::uint32_t id, const std::string& bytes) const
{
    PendingText& text = pending[id];
    if (text.Held() + bytes.size() > kMaxPending) {
        const auto peer = peers.find(id);
        const bool present = peer != peers.end() && peer->second;
        // Said at the default level: a peer loses lines here.
        TAVORIN_LOG(-2, L"Size=" << text.Held() + bytes.size() << L" high, resetting: ConnectionID=" << id
                                 << L", peer=" << (present ? peer->second->peer() : std::wstring())
                                 << L", lost bytes=" << text.Waiting() + bytes.size());
        // The write under way cannot be recalled and stays counted as held. That is why the log
        // names two sizes: the held total that broke the limit, and the smaller number of bytes
        // lost.
        text.DropWaiting();
        return;
    }
    text.Add(bytes);
    ScheduleWrite(network, id);
}

void SocketConnection::ScheduleWrite(boost::asio::io_context& network, std::uint32_t id) const
{
    // The insert succeeds only when no step is posted or waiting for this peer, so a hundred lines
    // in a row post one step. WriteStep takes the id out again when it ends.
    if (writeSteps.insert(id).second) {
        boost::asio::post(network, [endpoint = self(), id] { endpoint->WriteStep(id); });
    }
}

// The caller must post a ReplayStep for each id returned, since the peers are entered as readers
// here and get no direct lines from then on.
std::vector<std::uint32_t> SocketConnection::StartReplay() const
{
    std::vector<std::uint32_t> readers;
    if (!outgoing) {
        return readers;
    }
    // A peer without a console cannot be written to.
    for (const auto& console : consoles) {
        const auto peer = peers.find(console.first);
        // A peer already in the replay is passed over even when it is done, or it would get the
        // file a second time while slower peers still read.
        if (console.second && peer != peers.end() && !closed(peer->second) &&
            (!replay || replay->count(console.first) == 0)) {
            readers.push_back(console.first);
        }
    }
    if (readers.empty()) {
        return readers;
    }
    if (!replay) {
        replay.emplace();
    }
    // Each new reader starts at position 0, even when others are already far into the file.
    for (const std::uint32_t id : readers) {
        (*replay)[id] = ReplayReader{};
    }
    TAVORIN_LOG(1, L"Replaying buffer file to peers=" << readers.size() << L", bytes=" << outgoing->Size());
    return readers;
}

bool SocketConnection::Selects(std::uint32_t id, const std::wstring& source) const
{
    const auto console = consoles.find(id);
    if (console == consoles.end() || !console->second) {
        return true;  // its write step finds the console missing
    }
    const std::wstring serial = console->second->GetSerial();
    // An empty serial means no link is selected, and every source passes. With L1 selected, text
    // from L2 is held back.
    return serial.empty() || serial == source;
}

bool SocketConnection::Replaying(std::uint32_t id) const
{
    if (!replay) {
        return false;
    }
    const auto reader = replay->find(id);
    // A peer outside the replay and one that has taken everything are alike here: both get new
    // lines directly.
    return reader != replay->end() && !reader->second.done;
}

void SocketConnection::EndReplayWhenTaken() const
{
    if (!replay || !outgoing) {
        return;
    }
    // Closed peers and those without a console do not hold the file back. With peer 1 done and
    // peer 2 halfway, the file stays; it goes when 2 is done or no longer open.
    for (const auto& console : consoles) {
        const auto peer = peers.find(console.first);
        if (!console.second || peer == peers.end() || closed(peer->second)) {
            continue;
        }
        const auto reader = replay->find(console.first);
        if (reader == replay->end() || !reader->second.done) {
            return;  // it still reads the file, or gets it with the next text
        }
    }
    ClearKept();
    replay.reset();
}

// Feeds one peer from the file, a chunk at a time, and runs again after each write. With full
// chunks, 150000 bytes go as 65536, 65536 and 18928; the fourth read finds nothing and marks the
// peer done.
void SocketConnection::ReplayStep(std::uint32_t id) const
{
    ++replaySteps;
    auto& network = AsyncThread::GetIOContext(ContextType::Network);
    std::shared_ptr<AsyncStream> stream;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (stopped || !replay || !outgoing) {
            return;
        }
        const auto reader = replay->find(id);
        const auto peer = peers.find(id);
        if (reader == replay->end() || reader->second.done || peer == peers.end() || closed(peer->second)) {
            return;  // a peer that left is forgotten with its end
        }
        stream = peer->second;
        PendingText& text = pending[id];
        // Must come before the test of what is held: an ended write would otherwise still count,
        // and the step would wait once more for nothing.
        if (!stream->isWriting()) {
            text.Written();
        }
        if (text.Held() == 0) {
            // Nothing of this peer is under way: all read so far was written.
            FlushKept();
            ReplayReader& at = reader->second;
            // Read after the flush, which can shift the readers' positions. The flush also moves
            // the batch into the file, so an empty read below means that no kept text is left for
            // this peer.
            at.confirmed = at.offset;
            std::string chunk;
            const std::uint64_t taken = outgoing->ReadChunk(at.offset, kReplayChunk, chunk);
            if (taken == 0) {
                TAVORIN_LOG(1, L"Buffer file replayed to ConnectionID=" << id << L", bytes=" << at.offset);
                // Set under the same lock as the flush and the read, so no line can slip in
                // between the last chunk and direct delivery.
                at.done = true;
                // This may destroy the replay map that `at` and `reader` point into, so neither
                // may be used after it.
                EndReplayWhenTaken();
                return;
            }
            at.offset += taken;
            // Added without Hand's limit check: nothing is held at this point, and a chunk is far
            // below the limit.
            text.Add(chunk);
            ScheduleWrite(network, id);
        }
    }
    // A peer that stops reading leaves its replay waiting, not spinning.
    AfterWrite(stream, [endpoint = self(), id] { endpoint->ReplayStep(id); });
}

// Only a TCP stream can report the end of its write. For others `then` is posted at once and may
// find the write still running, so both steps test isWriting themselves.
void SocketConnection::AfterWrite(const std::shared_ptr<AsyncStream>& stream, std::function<void()> then) const
{
    if (const auto tcp = std::dynamic_pointer_cast<tcp_AsyncStream>(stream)) {
        tcp->AfterWrite(std::move(then));
    } else {
        boost::asio::post(AsyncThread::GetIOContext(ContextType::Network), std::move(then));
    }
}

// Takes a piece under the mutex, writes it without the mutex, then waits for that write and runs
// again. If a write is still under way, the piece stays empty and only the wait is renewed.
void SocketConnection::WriteStep(std::uint32_t id) const
{
    std::shared_ptr<AsyncStream> stream;
    std::shared_ptr<StreamReader> console;
    std::vector<std::uint8_t> piece;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto text = pending.find(id);
        const auto peer = peers.find(id);
        if (stopped || text == pending.end() || peer == peers.end() || !peer->second) {
            // Without this, the id would count as having a step forever, and ScheduleWrite would
            // post none for it.
            writeSteps.erase(id);
            return;  // a peer that left is forgotten with its end
        }
        stream = peer->second;
        if (!stream->isWriting()) {
            text->second.Written();
            // Tested under the lock that Hand adds text under: text either is seen here or finds
            // the id gone and posts a new step.
            if (text->second.Waiting() == 0) {
                writeSteps.erase(id);
                return;
            }
            const auto found = consoles.find(id);
            console = found == consoles.end() ? nullptr : found->second;
            // With full pieces, 600000 waiting bytes go out as 262144, 262144 and 75712.
            piece = text->second.TakeForWrite(kWritePiece);
        }
    }
    try {
        if (!piece.empty()) {
            if (!console) {
                throw std::runtime_error("SendString: reader not available");
            }
            // A refused write is turned into an exception, so it shares the path that puts the
            // piece back and arms the check.
            if (!stream->write(console, &QDPConnection::HandleIncoming, piece)) {
                throw std::runtime_error("SendString: a write is under way");
            }
            TAVORIN_LOG(2, L"written message for ConnectionID=" << id << L", length=" << piece.size());
        }
        AfterWrite(stream, [endpoint = self(), id] { endpoint->WriteStep(id); });
    } catch (const std::exception& exception) {
        TAVORIN_LOG(1, L"Exception ConnectionID=" << id << L": " << utils::str2wstr(exception.what())
                                                  << L", length=" << piece.size());
        {
            const std::lock_guard<std::mutex> lock(mutex);
            writeSteps.erase(id);
            // Looked up again, since the peer may have been forgotten while the mutex was free.
            const auto text = pending.find(id);
            if (text != pending.end()) {
                text->second.PutBack(piece);
            }
        }
        // The check removes the dead peer and keeps its text when it may.
        if (!checkTimer.Pending()) {
            ArmCheck();
        }
    }
}

}  // namespace tavorin
