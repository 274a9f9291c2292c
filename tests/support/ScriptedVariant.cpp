/*
 * A link that opens no medium and lets a test watch and steer its use. Connects, disconnects and
 * settings updates are recorded with the calling thread, outgoing messages are kept as wire bytes,
 * and scripted values decide what updates and writes return. One mutex guards all of these, so a
 * test may read them while the link runs on another thread. The factory registers itself with
 * ConnectionHandler for one connection type and hands out the links it made that are still alive.
 */
#include "support/ScriptedVariant.h"

#include <algorithm>

#include "data/TransformSample.h"
#include "io/headers/GeneralProtocolHeader.h"

namespace tavorin::test {

ScriptedVariant::ScriptedVariant(const ConnectionSettings& settings, LinkEnvironment environment)
    : QDPConnection(settings, std::move(environment))
{
}

// Done here because virtual calls made during this destructor still reach this class, while from a
// base class destructor they would not.
ScriptedVariant::~ScriptedVariant() { Disconnect(false, false); }

void ScriptedVariant::record(Op op, bool flag)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({op, flag, std::this_thread::get_id()});
}

// Success is reported at once, after the transformer has been initialised with this link.
void ScriptedVariant::Connect(bool first)
{
    record(Op::Connect, first);
    GetTransformer()->Init(shared());
    SendStatusUpdate(true, L"opened");
}

void ScriptedVariant::Disconnect(bool report)
{
    record(Op::Disconnect, report);
    StopQDPConnection(report, L"");
}

bool ScriptedVariant::UpdateSettings(const ConnectionSettings& settings)
{
    record(Op::UpdateSettings, false);
    // The new settings are stored even when the scripted result is false.
    SetSettings(settings);
    const std::lock_guard<std::mutex> lock(mutex_);
    return updateResult_;
}

// The error code is ignored: whatever bytes arrive are parsed in full, and the result is true even
// for an empty block.
bool ScriptedVariant::HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& /*error*/)
{
    ParseFastMAC4(bytes, 0, static_cast<unsigned>(bytes.size()));
    return true;
}

bool ScriptedVariant::WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> wire = GeneralProtocolHeader::getBytes(*headers);
    wire.insert(wire.end(), payload.begin(), payload.end());
    const std::lock_guard<std::mutex> lock(mutex_);
    // Kept even when the scripted result is false, so a test also sees the messages whose write
    // was reported as failed.
    written_.push_back(std::move(wire));
    return writeResult_;
}

void ScriptedVariant::ScriptUpdateResult(bool result)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    updateResult_ = result;
}

void ScriptedVariant::ScriptWriteResult(bool result)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    writeResult_ = result;
}

std::vector<ScriptedVariant::Call> ScriptedVariant::Calls() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::size_t ScriptedVariant::CountOf(Op op) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(), [op](const Call& call) { return call.op == op; }));
}

std::vector<std::vector<std::uint8_t>> ScriptedVariant::Written() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

ScriptedVariantFactory::ScriptedVariantFactory(ConnectionType type, LinkEnvironment environment)
    : type_(type), shared_(std::make_shared<Shared>())
{
    // The function holds the shared state and not the factory object, so it stays valid wherever
    // it is still held after the factory is gone.
    previous_ = ConnectionHandler::SetLinkFactory(
        type, [shared = shared_, environment](const ConnectionSettings& settings) -> std::shared_ptr<QDPConnection> {
            auto link = QDPConnection::Make<ScriptedVariant>(settings, environment);
            const std::lock_guard<std::mutex> lock(shared->mutex);
            // Only a weak reference is kept, so a link's lifetime is left to its users.
            shared->made.push_back(link);
            return link;
        });
}

// Puts back the factory found at construction, so nested factories for one type must end in
// reverse order.
ScriptedVariantFactory::~ScriptedVariantFactory() { ConnectionHandler::SetLinkFactory(type_, std::move(previous_)); }

std::vector<std::shared_ptr<ScriptedVariant>> ScriptedVariantFactory::Made() const
{
    std::vector<std::shared_ptr<ScriptedVariant>> alive;
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    for (const auto& link : shared_->made) {
        // The owning pointers returned keep these links alive for as long as the caller holds
        // them.
        if (auto held = link.lock()) {
            alive.push_back(std::move(held));
        }
    }
    return alive;
}

}  // namespace tavorin::test
