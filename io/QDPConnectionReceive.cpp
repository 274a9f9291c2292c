// The receive side of a link: received payloads through the header walk,
// decoded into samples, configurations and commands, buffered and handed to
// the listeners with the message's record; service responses to the
// listeners.
#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include <boost/asio/post.hpp>

#include "data/DataBuffer.h"
#include "data/Encoding.h"
#include "data/Sample.h"
#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/QDPConnection.h"
#include "io/logger/LogWriter.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"

namespace tavorin {
namespace {

// Where the recorded data of a message begins. The walk widens a service
// header to the end of the message and a parsed one keeps no payload, so
// the reply behind it is taken from the buffer: a stored reply can be
// decoded again.
unsigned recordedDataStart(const HeaderMap& headers, const std::vector<std::uint8_t>& bytes, unsigned start,
                           unsigned end)
{
    const auto found = headers.find(SACP);
    if (found == headers.end() || !found->second) {
        return start;
    }
    const std::uint32_t owned = found->second->length;
    if (owned == 0 || owned > end) {
        return start;
    }
    const unsigned headerStart = end - owned;
    const auto own = SubProtocolHeader::parse(SACP, bytes.data() + headerStart, owned);
    if (!own || own->length > owned) {
        return start;
    }
    return std::min(start, headerStart + own->length);
}

// Writer calls on the reading thread: a writer that fails (a file that
// cannot be opened) is logged once per message and left out for the rest
// of it, and the message still reaches the buffers and the listeners.
class WriterGuard {
public:
    explicit WriterGuard(bool enabled) : enabled(enabled) {}

    template <class WriterCall>
    void Call(const WriterCall& call)
    {
        if (!enabled) {
            return;
        }
        try {
            call();
        } catch (const std::exception& error) {
            enabled = false;
            TAVORIN_LOG(0, L"log writer error: " << utils::str2wstr(error.what()));
        }
    }

private:
    bool enabled;
};

// What still cannot be decoded counts as lost from here on. At the default
// level: without it the user sees losses and no reason.
void logGivenUp(unsigned node, std::size_t held, const std::wstring& reason)
{
    constexpr int kWarning = -2;
    if (held != 0) {
        TAVORIN_LOG(kWarning, L"addrID=" << node << L", " << held << L" held frames decoded without the node's channel map ("
                                  << reason << L"); samples they cannot give count as lost");
    } else {
        TAVORIN_LOG(kWarning, L"addrID=" << node << L", frames decoded without the node's channel map (" << reason
                                  << L"); samples they cannot give count as lost");
    }
}

}  // namespace

bool QDPConnection::ParseFastMAC4(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end)
{
    try {
        auto headers = std::make_shared<HeaderMap>();
        const unsigned position = GeneralProtocolHeader::parse(shared(), bytes, start, end, headers);
        const auto ap = AddressingProtocolHeader::getHeader(*headers);
        if (!ap) {
            return false;
        }
        if (ap->source == 0 && ap->dest == kAllNodes) {
            TAVORIN_LOG(2, L"srcID=0. destID=broadcast");
            return false;
        }
        return ParseFastMAC4Payload(headers, bytes, position, end);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"Exception parsing fastmac4 message " << utils::str2wstr(error.what()) << L", buffer "
                                                               << utils::toHex(bytes, 0, 0));
        return false;
    }
}

void QDPConnection::RecordMessage(const std::vector<std::uint8_t>& record, bool onLoggingThread)
{
    const std::lock_guard<std::mutex> lock(logMutex);
    if (!logWriter || !logWriter->fileSettings.enableLogging || logWriterType != LOG_FILE_TVLOG) {
        return;
    }
    if (onLoggingThread) {
        boost::asio::post(AsyncThread::GetIOContext(ContextType::Logging),
                          [self = shared(), held = logWriter, record] { held->Received(self->name, record); });
        return;
    }
    WriterGuard guard(true);
    guard.Call([&] { logWriter->WriteToFile(record, LogWriter::AppendOffset); });
}

bool QDPConnection::ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers,
                                         const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end)
{
    if (!headers || (headers->count(QDP) == 0 && headers->count(QDP2) == 0 && headers->count(SACP) == 0)) {
        return false;
    }
    // Callers pass ranges of the message; never read beyond it.
    end = std::min(end, static_cast<unsigned>(bytes.size()));
    start = std::min(start, end);

    // Built once: the log writer and every listener share it.
    auto record = ConnectionHandler::CreateFlashDumpStr(*headers, bytes, recordedDataStart(*headers, bytes, start, end),
                                                        end, FLASH_FILE_PROTOCOL_MESSAGE);
    // One reading per message: a changed setting applies from a message on.
    const bool onLoggingThread = logOnLoggingThread;
    RecordMessage(record, onLoggingThread);
    const auto decoder = GetTransformer();
    if (!decoder) {
        TAVORIN_LOG(-2, L"Exception parsing/processing data: QDPConnection: no transformer");
        throw std::runtime_error("QDPConnection: no transformer");
    }
    const auto ap = AddressingProtocolHeader::getHeader(*headers);
    const unsigned node = ap ? ap->source : 0;
    if (HoldUntilIdentified(*decoder, node, headers, bytes, start, end, record)) {
        return true;
    }
    DecodeMessage(*decoder, node, *headers, bytes, start, end, std::move(record), onLoggingThread);
    return true;
}

bool QDPConnection::HoldUntilIdentified(TransformSample& decoder, unsigned node,
                                        const std::shared_ptr<HeaderMap>& headers,
                                        const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end,
                                        std::vector<std::uint8_t>& record)
{
    const bool identified = decoder.getSerialInfo(node).serialNr != 0;
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        if (identified && heldFrames.count(node) == 0) {
            return false;
        }
    }
    // Before its configuration a node's blocks are not held: the decode
    // drops them.
    const DataProtocolHeader::Blocks blocks = decoder.hasConfigs(node)
                                                  ? DataProtocolHeader::probeBlocks(bytes, start, end, *headers, decoder)
                                                  : DataProtocolHeader::Blocks{};
    // Behind a held message, samples and configurations keep their order: a
    // configuration applies only to the samples after it.
    const bool ordered = blocks.samples || blocks.configurations;
    bool kept = false;
    bool releasing = false;
    std::wstring givenUp;
    bool tellGivenUp = false;
    std::size_t count = 0;
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        auto found = heldFrames.find(node);
        if (found == heldFrames.end()) {
            if (identified || !blocks.unsized) {
                return false;
            }
            // Configured before this link counted: the wait starts now.
            found = heldFrames.emplace(node, HeldFrames{}).first;
            ArmIdentityWait(node, found->second);
        }
        HeldFrames& held = found->second;
        releasing = held.releasing;
        givenUp = held.givenUp;
        const bool queued = releasing || !held.messages.empty();
        kept = ordered && (queued || (!identified && givenUp.empty() && blocks.unsized));
        if (kept) {
            held.messages.push_back({headers, std::vector<std::uint8_t>(bytes.begin() + start, bytes.begin() + end),
                                     std::move(record)});
            count = held.messages.size();
        } else if (!givenUp.empty() && blocks.unsized && !held.givenUpTold) {
            held.givenUpTold = true;
            tellGivenUp = true;
        }
    }
    if (tellGivenUp) {
        logGivenUp(node, 0, givenUp);
    }
    if (!kept) {
        if (identified && !releasing) {
            ReleaseHeld(decoder, node, {});
        }
        return false;
    }
    if (releasing) {
        return true;  // decoded in turn by the thread releasing
    }
    if (identified) {
        ReleaseHeld(decoder, node, {});
        return true;
    }
    if (count == 1) {
        TAVORIN_LOG(1, L"frames of addrID=" << node << L" held until its identity maps their channels");
    }
    if (count >= heldFramesPerNode) {
        ReleaseHeld(decoder, node, std::to_wstring(heldFramesPerNode) + L" frames held");
    }
    return true;
}

void QDPConnection::ReleaseHeld(TransformSample& decoder, unsigned node, const std::wstring& givenUp)
{
    std::deque<HeldMessage> taken;
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        const auto found = heldFrames.find(node);
        if (found == heldFrames.end()) {
            return;
        }
        HeldFrames& held = found->second;
        if (!givenUp.empty()) {
            if (!held.givenUp.empty()) {
                return;
            }
            held.givenUp = givenUp;
        }
        if (held.releasing) {
            return;
        }
        if (held.messages.empty()) {
            if (givenUp.empty()) {
                timers->Cancel(held.timer);
                heldFrames.erase(found);
            }
            return;
        }
        held.givenUpTold = held.givenUpTold || !givenUp.empty();
        held.releasing = true;
        taken.swap(held.messages);
    }
    if (!givenUp.empty()) {
        logGivenUp(node, taken.size(), givenUp);
    } else {
        TAVORIN_LOG(1, L"addrID=" << node << L", " << taken.size() << L" held frames decoded");
    }
    const bool onLoggingThread = logOnLoggingThread;
    for (;;) {
        for (HeldMessage& message : taken) {
            try {
                DecodeMessage(decoder, node, *message.headers, message.bytes, 0,
                              static_cast<unsigned>(message.bytes.size()), std::move(message.record),
                              onLoggingThread);
            } catch (const std::exception&) {
                // Logged by the decode; the messages behind it still go.
            }
        }
        taken.clear();
        const std::lock_guard<std::mutex> lock(heldMutex);
        // Kept while this thread releases.
        const auto found = heldFrames.find(node);
        HeldFrames& held = found->second;
        if (held.messages.empty()) {
            held.releasing = false;
            if (givenUp.empty()) {
                timers->Cancel(held.timer);
                heldFrames.erase(found);
            }
            return;
        }
        taken.swap(held.messages);
    }
}

void QDPConnection::StartIdentityWait(const TransformSample& decoder, unsigned node)
{
    if (decoder.getSerialInfo(node).serialNr != 0) {
        return;
    }
    const std::lock_guard<std::mutex> lock(heldMutex);
    HeldFrames& held = heldFrames[node];
    if (held.wait == 0) {
        ArmIdentityWait(node, held);
    }
}

void QDPConnection::ArmIdentityWait(unsigned node, HeldFrames& held)
{
    held.wait = ++identityWaits;
    held.timer = timers->Schedule(kIdentityWait, [link = std::weak_ptr<QDPConnection>(shared()), node,
                                                  wait = held.wait] {
        if (const auto self = link.lock()) {
            self->IdentityWaitOver(node, wait);
        }
    });
}

void QDPConnection::IdentityWaitOver(unsigned node, std::uint64_t wait)
{
    const auto decoder = GetTransformer();
    if (!decoder) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        const auto found = heldFrames.find(node);
        if (found == heldFrames.end() || found->second.wait != wait) {
            return;
        }
    }
    const bool identified = decoder->getSerialInfo(node).serialNr != 0;
    ReleaseHeld(*decoder, node,
                identified ? std::wstring()
                           : L"identity still unknown " + std::to_wstring(kIdentityWait.count()) +
                                 L" s after the configuration");
}

void QDPConnection::DecodeMessage(TransformSample& decoder, unsigned node, HeaderMap& headers,
                                  const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end,
                                  std::vector<std::uint8_t> record, bool onLoggingThread)
{
    try {
        Delivery delivery = SpareDelivery();
        const auto& samples = delivery.samples;
        const auto& configurations = delivery.configurations;
        const auto& commands = delivery.commands;
        const bool configured = decoder.hasConfigs(node);
        DataProtocolHeader::parse(bytes, start, end, headers, decoder, *samples, *configurations, *commands);
        if (!configured && !samples->empty()) {
            // Before its configuration came a node's blocks cannot be read:
            // what they gave (an empty sample each) is neither delivered nor
            // counted against.
            TAVORIN_LOG(1, L"samples before the configuration dropped: addrID=" << node
                                                                              << L", samples=" << samples->size());
            samples->clear();
            decoder.forgetLastTimestamp(node);
        }

        const std::lock_guard<std::mutex> lock(logMutex);
        // A repeated sample message would deliver its samples twice under the
        // same sample numbers; configuration and command answers may rightly
        // come twice and always pass. The decoder may have left the repeat's
        // samples out already, by their sample numbers: it is still not
        // delivered.
        if (configurations->empty() && commands->empty()) {
            if (recentSampleMessages.Repeats(node, record)) {
                TAVORIN_LOG(1, L"repeated message dropped: addrID=" << node);
                return;
            }
            if (!samples->empty()) {
                recentSampleMessages.Remember(node, record);
            }
        }
        LogWriter* const writer = logWriter && logWriter->fileSettings.enableLogging ? logWriter.get() : nullptr;
        if (writer != nullptr && !onLoggingThread) {
            // The writer hears of each sample once it is buffered.
            WriterGuard guard(true);
            for (const Sample& sample : *samples) {
                DataBuffer::Receive(name, node, sample);
                guard.Call([&] { writer->ReceivedSample(node, sample); });
            }
            for (const TavorinConfig& config : *configurations) {
                guard.Call([&] { writer->ReceivedConfig(node, config); });
            }
        } else {
            DataBuffer::Receive(name, node, std::as_const(*samples));
        }
        if (writer != nullptr && onLoggingThread && logWriterType != LOG_FILE_TVLOG) {
            // The own binary log has the message's record already.
            boost::asio::post(AsyncThread::GetIOContext(ContextType::Logging),
                              [self = shared(), held = logWriter, node, configurations, commands, samples] {
                                  held->Received(self->name, node, configurations, commands, samples);
                              });
        }
        const auto tell = [&](const StreamListener& own) {
            own.Received(name, node, configurations, commands, samples);
        };
        // By reference: the call is not copied to the heap.
        const StreamListener* const told = TellTransformer(std::cref(tell));
        if (!configured && decoder.hasConfigs(node)) {
            // The wait for the identity that maps the node's channels counts
            // from its configuration.
            StartIdentityWait(decoder, node);
        }
        delivery.node = node;
        delivery.record.swap(record);
        delivery.told = told;
        QueueDelivery(std::move(delivery));
    } catch (const std::exception& error) {
        TAVORIN_LOG(-2, L"Exception parsing/processing data: " << utils::str2wstr(error.what()));
        throw;
    }
}

void QDPConnection::ReceivedServiceResponse(unsigned node, const std::shared_ptr<ServiceResponse>& response)
{
    if (response && response->GetGroup() == SERVICE_GENERAL && response->GetType() == 0) {
        keepAliveSent = 0;
        keepAliveMissed = 0;
    }
    const StreamListener* const told = TellTransformer(
        [&](const StreamListener& own) { own.ReceivedServiceResponse(name, node, response); });
    // The node's identity may have come: its held frames are decoded now,
    // ahead of what came after them.
    if (const auto decoder = GetTransformer(); decoder && decoder->getSerialInfo(node).serialNr != 0) {
        ReleaseHeld(*decoder, node, {});
    }
    PostToListeners([told, node, response](const QDPConnection& link) {
        link.ForEachListener(
            "QDPConnection:ServiceResponse error=",
            [&](const StreamListener& listener) { listener.ReceivedServiceResponse(link.name, node, response); },
            told);
    });
}

}  // namespace tavorin
