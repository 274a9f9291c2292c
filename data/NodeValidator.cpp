#include "data/NodeValidator.h"

#include <utility>

#include "dll/DebugLog.h"
#include "io/QDPConnection.h"

namespace tavorin {

NodeValidator::NodeValidator(std::wstring portName) : portName_(std::move(portName)) {}

void NodeValidator::Init(const std::shared_ptr<QDPConnection>& connection)
{
    std::lock_guard<std::mutex> lock(connectionMutex_);
    connection_ = connection;
    if (!connection) {
        TAVORIN_LOG(0, L"NodeValidator initialized with invalid connection port=\"" << portName_ << L"\"");
        return;
    }
    portName_ = connection->GetName();
}

void NodeValidator::Stop()
{
    std::lock_guard<std::mutex> lock(connectionMutex_);
    connection_.reset();
}

std::wstring NodeValidator::getPortName() const
{
    std::lock_guard<std::mutex> lock(connectionMutex_);
    return portName_;
}

std::shared_ptr<QDPConnection> NodeValidator::link() const
{
    std::lock_guard<std::mutex> lock(connectionMutex_);
    return connection_;
}

bool NodeValidator::sendConfig(unsigned addrID, const TavorinConfig& config)
{
    const auto connection = link();
    return connection && connection->WriteConfig(config, addrID);
}

bool NodeValidator::sendCommand(unsigned addrID, const TavorinCommands& commands)
{
    const auto connection = link();
    return connection && connection->WriteCommand(commands, addrID);
}

void NodeValidator::clearValidMaps(unsigned /*addrID*/) {}

void NodeValidator::stopValidating(unsigned /*addrID*/) {}

}  // namespace tavorin
