#include "io/ExternalConnHandler.h"

#include <algorithm>

#include <boost/system/error_code.hpp>

#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/ConnectionHandler.h"
#include "io/headers/SerialProtocolHeader.h"

namespace tavorin {
namespace {

const bool externalKindRegistered = [] {
    ConnectionHandler::SetLinkFactory(CONNECTION_EXTERNAL,
                                      [](const ConnectionSettings& settings) -> std::shared_ptr<QDPConnection> {
                                          return QDPConnection::Make<ExternalConnHandler>(settings);
                                      });
    return true;
}();

}  // namespace

MyExternalConnReader::MyExternalConnReader(ExternalConnHandler* link) : link(link) {}

void MyExternalConnReader::Receive(const std::vector<std::uint8_t>& bytes)
{
    // Declared before the lock: should this be the last reference, the
    // link's destructor runs after the mutex is free again.
    std::shared_ptr<StreamListener> holder;
    const std::lock_guard<std::mutex> lock(mutex);
    if (link == nullptr) {
        return;
    }
    // Empty while the link's destructor waits for this mutex.
    holder = link->weak_from_this().lock();
    if (!holder) {
        return;
    }
    link->HandleIncoming(bytes, boost::system::error_code());
}

void MyExternalConnReader::Detach()
{
    const std::lock_guard<std::mutex> lock(mutex);
    link = nullptr;
}

ExternalConnHandler::ExternalConnHandler(const ConnectionSettings& settings, LinkEnvironment environment)
    : QDPConnection(settings, std::move(environment))
{
    const auto reader = std::make_shared<MyExternalConnReader>(this);
    ownReader = reader;
    ConnectionSettings withReader = settings;
    withReader.externalConnSettings.reader = reader;
    ReplaceSettings(withReader);
}

ExternalConnHandler::~ExternalConnHandler()
{
    if (const auto reader = ownReader.lock()) {
        reader->Detach();
    }
    QDPConnection::Disconnect(false, false);
}

void ExternalConnHandler::ReplaceSettings(const ConnectionSettings& settings)
{
    const std::lock_guard<std::mutex> lock(writeMutex);
    SetSettings(settings);
}

std::size_t ExternalConnHandler::PendingReceived() const
{
    const std::lock_guard<std::mutex> lock(receiveMutex);
    return receiveBuffer.size();
}

void ExternalConnHandler::Connect(bool /*first*/)
{
    // Told open before the first request: a node answering at once must find
    // its link known to the listeners.
    SendStatusUpdate(true, L"opened");
    GetTransformer()->Init(shared());
}

void ExternalConnHandler::Disconnect(bool report)
{
    const std::lock_guard<std::mutex> lock(receiveMutex);
    StopQDPConnection(report, L"");
    // A reconnect keeps the program's channel: it has no other way to learn
    // that the link needs it again.
    if (!IsStoppedByUser()) {
        return;
    }
    ConnectionSettings dropped = GetSettings();
    dropped.externalConnSettings.reader.reset();
    dropped.externalConnSettings.writer.reset();
    ReplaceSettings(dropped);
}

bool ExternalConnHandler::UpdateSettings(const ConnectionSettings& settings)
{
    ReplaceSettings(settings);
    return true;
}

bool ExternalConnHandler::HandleIncoming(const std::vector<std::uint8_t>& bytes,
                                         const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(1, L"error=" << utils::str2wstr(error.message()));
        ReconnectOrRemove();
        return false;
    }
    const std::unique_lock<std::mutex> lock(receiveMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        TAVORIN_LOG(0, L"mutex already locked");
        return false;
    }
    receiveBuffer.insert(receiveBuffer.end(), bytes.begin(), bytes.end());
    ProcessIncoming();
    return true;
}

void ExternalConnHandler::ProcessIncoming()
{
    // The version met is not kept: this link always sends version 4.
    ProtocolVersion version = PROTOCOL_VERSION_UNSET;
    const ReadBatch batch(*this);
    SerialHeader::TakeFrames(receiveBuffer, version, true,
                             [this](unsigned start, unsigned end) { ParseFastMAC4(receiveBuffer, start, end); });
}

bool ExternalConnHandler::WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                                       const std::vector<std::uint8_t>& payload)
{
    if (!headers) {
        TAVORIN_LOG(0, L"WriteMessage: HeaderMap=nullptr");
        return false;
    }
    const std::lock_guard<std::mutex> lock(writeMutex);
    const ConnectionSettings settings = GetSettings();
    const auto& writer = settings.externalConnSettings.writer;
    if (!writer) {
        TAVORIN_LOG(0, L"Write: " << GetName() << L" externalConnSettings.writer==nullptr");
        return false;
    }
    const std::vector<std::uint8_t> frame =
        SerialHeader::Create(headers, payload, settings.paddingMultiple, PROTOCOL_VERSION_4);
    if (frame.empty()) {
        return false;
    }
    writer->Write(frame);
    return true;
}

}  // namespace tavorin
