// Keeps the configuration of every node of a link validated and sends what
// the library writes to a node.
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace tavorin {

class QDPConnection;
class TavorinCommands;
class TavorinConfig;

// The least form until validation exists: sends straight to the link.
class NodeValidator {
public:
    explicit NodeValidator(std::wstring portName);

    // Binds the link; its name replaces the port name.
    void Init(const std::shared_ptr<QDPConnection>& connection);
    // Releases the link; sends fail from then on.
    void Stop();
    std::wstring getPortName() const;

    // False without a link.
    bool sendConfig(unsigned addrID, const TavorinConfig& config);
    bool sendCommand(unsigned addrID, const TavorinCommands& commands);

    void clearValidMaps(unsigned addrID);
    void stopValidating(unsigned addrID);

private:
    std::shared_ptr<QDPConnection> link() const;

    mutable std::mutex connectionMutex_;
    std::shared_ptr<QDPConnection> connection_;
    std::wstring portName_;
};

}  // namespace tavorin
