// The link whose bytes the embedding program carries itself: outgoing
// messages are framed as version-4 serial frames and handed to the
// program's writer; the program pushes what it received into the link's
// reader, and the frames are found on the program's thread. No port, no
// thread and no timer of its own. The reader takes bytes at any time: a
// writer may push the device's answer from inside Write, or wait until
// another thread has pushed it; bytes pushed while a frame is being handed
// over are walked on the Serial thread once the push returned, since the
// thread writing may hold a lock of the library (a reliable endpoint's).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "dll/ExternalConnSettings.h"
#include "io/QDPConnection.h"

namespace tavorin {

class ExternalConnHandler;

// The reader the link hands out. It holds its link by plain pointer, which
// the link clears in its destructor: a reader the program keeps longer
// then does nothing.
class MyExternalConnReader : public ExternalConnReader {
public:
    explicit MyExternalConnReader(ExternalConnHandler* link);

    // Never waits for a walk in progress: bytes taken meanwhile are walked
    // by it, in order, before it returns.
    void Receive(const std::vector<std::uint8_t>& bytes) override;

private:
    friend class ExternalConnHandler;
    // A Receive that did not take the link yet then does nothing.
    void Detach();

    ExternalConnHandler* link;
    std::mutex mutex;
};

class ExternalConnHandler : public QDPConnection {
public:
    explicit ExternalConnHandler(const ConnectionSettings& settings, LinkEnvironment environment = {});
    ~ExternalConnHandler() override;
    ExternalConnHandler(const ExternalConnHandler&) = delete;
    ExternalConnHandler& operator=(const ExternalConnHandler&) = delete;

    using QDPConnection::Disconnect;

    // Reports "opened", with or without a writer.
    void Connect(bool first) override;
    // A stop by the user drops the writer and the reader from the settings:
    // sending needs the program's writer again through UpdateSettings. A
    // reconnect keeps both.
    void Disconnect(bool report) override;
    bool UpdateSettings(const ConnectionSettings& settings) override;
    // False only on an error. Bytes arriving while a walk runs (pushed from
    // inside the writer, or by another thread) join it.
    bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) override;
    // Frames go to the writer one call at a time, in the order written; a
    // frame written while another is being handed over (from inside the
    // writer, or on another thread) is handed over by that thread when the
    // writer returns. A writer replaced meanwhile may still finish its call.
    // False when the writer did not take the frame (it threw, or was
    // dropped); a frame handed over by another thread returns true at once,
    // and its failure goes to the listeners ("Error: not sent: ").
    bool WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload) override;

    // Bytes received and not yet consumed by the frame walk.
    std::size_t PendingReceived() const;

private:
    // Walks what was received until no more comes; receiveMutex not held.
    void ProcessIncoming();
    // The walk of bytes pushed while a frame was being handed over.
    void WalkPosted();
    // Hands the queued frames to the writer until none is left; writeMutex
    // not held. Returns whether the first, the caller's own, was taken.
    bool DeliverFrames();

    // Guards receiveBuffer and walking.
    mutable std::mutex receiveMutex;
    std::vector<std::uint8_t> receiveBuffer;
    bool walking = false;
    bool walkPosted = false;
    // A frame is with the program's writer.
    std::atomic<bool> writing{false};
    // Guards outbox and delivering.
    std::mutex writeMutex;
    struct OutgoingFrame {
        std::vector<std::uint8_t> bytes;
        unsigned node = 0;
    };
    std::deque<OutgoingFrame> outbox;
    bool delivering = false;
    // Known also after Disconnect dropped it from the settings, so that the
    // destructor can detach it.
    std::weak_ptr<MyExternalConnReader> ownReader;
};

}  // namespace tavorin
