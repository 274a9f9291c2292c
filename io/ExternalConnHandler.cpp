#include "io/ExternalConnHandler.h"

#include <algorithm>
#include <exception>

#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>

#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/headers/APHeader.h"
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
    // Holding the link keeps its destructor from running meanwhile; the
    // lock is not held over the walk, so that a push from inside the
    // writer (a walk of this very reader) never waits for itself.
    std::shared_ptr<StreamListener> holder;
    ExternalConnHandler* target = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (link == nullptr) {
            return;
        }
        // Empty while the link's destructor runs.
        holder = link->weak_from_this().lock();
        target = link;
    }
    if (holder) {
        target->HandleIncoming(bytes, boost::system::error_code());
    }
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
    SetSettings(withReader);
}

ExternalConnHandler::~ExternalConnHandler()
{
    if (const auto reader = ownReader.lock()) {
        reader->Detach();
    }
    QDPConnection::Disconnect(false, false);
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
    // No lock over the stop: it joins the link's endpoints, whose writes may
    // wait for the program to push an answer.
    StopQDPConnection(report, L"");
    {
        // A walk in progress keeps what it took; a new connection starts
        // with no partial frame of the old one.
        const std::lock_guard<std::mutex> lock(receiveMutex);
        receiveBuffer.clear();
    }
    // A reconnect keeps the program's channel: it has no other way to learn
    // that the link needs it again.
    if (!IsStoppedByUser()) {
        return;
    }
    ConnectionSettings dropped = GetSettings();
    dropped.externalConnSettings.reader.reset();
    dropped.externalConnSettings.writer.reset();
    SetSettings(dropped);
}

bool ExternalConnHandler::UpdateSettings(const ConnectionSettings& settings)
{
    SetSettings(settings);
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
    {
        const std::lock_guard<std::mutex> lock(receiveMutex);
        receiveBuffer.insert(receiveBuffer.end(), bytes.begin(), bytes.end());
        if (walking) {
            return true;  // the walk in progress takes them
        }
        if (writing) {
            // The device's answer while its frame is handed over: the thread
            // writing may hold a lock the walk needs (an endpoint's), and may
            // wait for this push to return. Walked on the Serial thread.
            if (!walkPosted) {
                walkPosted = true;
                const std::weak_ptr<StreamListener> weak = weak_from_this();
                boost::asio::post(AsyncThread::GetIOContext(ContextType::Serial), [weak] {
                    if (const auto link = weak.lock()) {
                        static_cast<ExternalConnHandler&>(static_cast<QDPConnection&>(*link)).WalkPosted();
                    }
                });
            }
            return true;
        }
        walking = true;
    }
    ProcessIncoming();
    return true;
}

void ExternalConnHandler::WalkPosted()
{
    {
        const std::lock_guard<std::mutex> lock(receiveMutex);
        walkPosted = false;
        if (walking) {
            return;
        }
        walking = true;
    }
    ProcessIncoming();
}

void ExternalConnHandler::ProcessIncoming()
{
    const ReadBatch batch(*this);
    std::vector<std::uint8_t> walked;
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(receiveMutex);
            // What the last walk left (a partial frame) comes before what
            // arrived meanwhile.
            const bool arrived = !receiveBuffer.empty();
            walked.insert(walked.end(), receiveBuffer.begin(), receiveBuffer.end());
            receiveBuffer.clear();
            if (!arrived) {
                receiveBuffer.swap(walked);
                walking = false;
                return;
            }
        }
        // The version met is not kept: this link always sends version 4.
        ProtocolVersion version = PROTOCOL_VERSION_UNSET;
        SerialHeader::TakeFrames(walked, version, true,
                                 [this, &walked](unsigned start, unsigned end) { ParseFastMAC4(walked, start, end); });
    }
}

bool ExternalConnHandler::WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                                       const std::vector<std::uint8_t>& payload)
{
    if (!headers) {
        TAVORIN_LOG(0, L"WriteMessage: HeaderMap=nullptr");
        return false;
    }
    const ConnectionSettings settings = GetSettings();
    if (!settings.externalConnSettings.writer) {
        TAVORIN_LOG(0, L"Write: " << GetName() << L" externalConnSettings.writer==nullptr");
        return false;
    }
    std::vector<std::uint8_t> frame =
        SerialHeader::Create(headers, payload, settings.paddingMultiple, PROTOCOL_VERSION_4);
    if (frame.empty()) {
        return false;
    }
    const auto addressing = AddressingProtocolHeader::getHeader(*headers);
    {
        const std::lock_guard<std::mutex> lock(writeMutex);
        outbox.push_back({std::move(frame), addressing ? addressing->dest : 0});
        if (delivering) {
            return true;  // handed over by the thread delivering, in order
        }
        delivering = true;
    }
    return DeliverFrames();
}

bool ExternalConnHandler::DeliverFrames()
{
    bool ownTaken = true;
    for (bool own = true;; own = false) {
        OutgoingFrame frame;
        {
            const std::lock_guard<std::mutex> lock(writeMutex);
            if (outbox.empty()) {
                delivering = false;
                return ownTaken;
            }
            frame = std::move(outbox.front());
            outbox.pop_front();
        }
        std::wstring failure;
        // The writer of the moment: one dropped by a stop meanwhile gets nothing more.
        const auto writer = GetSettings().externalConnSettings.writer;
        if (!writer) {
            failure = L"writer dropped";
            TAVORIN_LOG(0, L"Write: " << GetName() << L" writer dropped, frame of " << frame.bytes.size()
                                      << L" bytes not sent");
        } else {
            writing = true;
            try {
                writer->Write(frame.bytes);
            } catch (const std::exception& error) {
                // The program's fault: the frames behind it still go.
                failure = utils::str2wstr(error.what());
                TAVORIN_LOG(0, L"Write: " << GetName() << L" writer failed: " << failure);
            }
            writing = false;
        }
        if (failure.empty()) {
            continue;
        }
        if (own) {
            ownTaken = false;
        } else {
            ReportNotSent(frame.node, failure);
        }
    }
}

}  // namespace tavorin
