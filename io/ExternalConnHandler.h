// The link whose bytes the embedding program carries itself: outgoing
// messages are framed as version-4 serial frames and handed to the
// program's writer; the program pushes what it received into the link's
// reader, and the frames are found on the program's thread. No port, no
// thread and no timer of its own. The writer is called under the link's
// write lock, and a push may send (an acknowledgement, a request): a
// writer must not push into the reader from inside its Write.
#pragma once

#include <cstdint>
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

    // Callers on several threads take turns: one frame walk at a time.
    void Receive(const std::vector<std::uint8_t>& bytes) override;

private:
    friend class ExternalConnHandler;
    // Waits for a Receive in progress.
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
    // False when the bytes were dropped (an error, or a walk or disconnect
    // in progress).
    bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) override;
    bool WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload) override;

    // Bytes received and not yet consumed by the frame walk.
    std::size_t PendingReceived() const;

private:
    // The frame walk; the receive mutex held.
    void ProcessIncoming();
    // Settings changed under the write mutex, so that no write uses a
    // writer being replaced.
    void ReplaceSettings(const ConnectionSettings& settings);

    mutable std::mutex receiveMutex;
    std::mutex writeMutex;
    std::vector<std::uint8_t> receiveBuffer;
    // Known also after Disconnect dropped it from the settings, so that the
    // destructor can detach it.
    std::weak_ptr<MyExternalConnReader> ownReader;
};

}  // namespace tavorin
