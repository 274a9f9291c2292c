// A link variant without a device: the real link base with its five
// operations scripted. Connect hands the link to its transformer and
// reports "opened", Disconnect stops the link, WriteMessage records the
// frame's sub-headers and payload as they would go on the wire.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/ConnectionHandler.h"
#include "io/QDPConnection.h"

namespace tavorin::test {

class ScriptedVariant : public QDPConnection {
public:
    enum class Op { Connect, Disconnect, UpdateSettings };

    struct Call {
        Op op;
        // first for Connect, report for Disconnect.
        bool flag = false;
        std::thread::id thread;
    };

    ScriptedVariant(const ConnectionSettings& settings, LinkEnvironment environment);
    ~ScriptedVariant() override;
    ScriptedVariant(const ScriptedVariant&) = delete;
    ScriptedVariant& operator=(const ScriptedVariant&) = delete;

    using QDPConnection::Disconnect;
    using QDPConnection::Reconnect;
    using QDPConnection::SendStatusUpdate;

    void Connect(bool first) override;
    void Disconnect(bool report) override;
    bool UpdateSettings(const ConnectionSettings& settings) override;
    bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) override;
    bool WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload) override;

    // What the next UpdateSettings and WriteMessage calls return; true by
    // default.
    void ScriptUpdateResult(bool result);
    void ScriptWriteResult(bool result);

    std::vector<Call> Calls() const;
    std::size_t CountOf(Op op) const;
    // Every frame written: sub-headers with their tags, then the payload.
    std::vector<std::vector<std::uint8_t>> Written() const;

private:
    void record(Op op, bool flag);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::vector<std::vector<std::uint8_t>> written_;
    bool updateResult_ = true;
    bool writeResult_ = true;
};

// Puts scripted links in for one kind of link while it lives and restores
// the factory it replaced.
class ScriptedVariantFactory {
public:
    ScriptedVariantFactory(ConnectionType type, LinkEnvironment environment);
    ~ScriptedVariantFactory();
    ScriptedVariantFactory(const ScriptedVariantFactory&) = delete;
    ScriptedVariantFactory& operator=(const ScriptedVariantFactory&) = delete;

    // The links made so far that still exist, oldest first.
    std::vector<std::shared_ptr<ScriptedVariant>> Made() const;

private:
    struct Shared {
        std::mutex mutex;
        std::vector<std::weak_ptr<ScriptedVariant>> made;
    };
    const ConnectionType type_;
    const std::shared_ptr<Shared> shared_;
    ConnectionHandler::LinkFactory previous_;
};

}  // namespace tavorin::test
