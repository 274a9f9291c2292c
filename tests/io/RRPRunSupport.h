// Update runs against a scripted link "p" with node 5: the handler ticks on
// its own manual clock, the device's answers are injected through the link
// registry, and what the link wrote and what reached the listeners is read
// back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>

#include "LinkTestSupport.h"
#include "data/FirmwareUpdateFile.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/TavorinCommands.h"
#include "dll/FirmwareSettings.h"
#include "io/RRPHandler.h"
#include "io/AsyncThread.h"
#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/SACPHeader.h"
#include "support/FirmwareFiles.h"
#include "support/TempDir.h"

namespace tavorin::test {

// One RRPProgress as a listener heard it. Its fields are copied out at once, so a test can compare
// them after the response object is gone.
struct Report {
    std::wstring source;
    unsigned kind = 0;
    std::wstring text;
    bool success = false;
};

// What the listeners of all links hear of an update, and the commands sent.
class UpdateRecorder : public StreamListener {
public:
    void ReceivedServiceResponse(const std::wstring& source, unsigned /*node*/,
                                 const std::shared_ptr<ServiceResponse>& response) const override
    {
        // The cast is the filter: service responses of other types reach this listener too and
        // leave no report.
        if (const auto report = std::dynamic_pointer_cast<RRPProgress>(response)) {
            const std::lock_guard<std::mutex> lock(mutex);
            reports.push_back({source, report->type, report->message, report->success});
        }
    }
    void SendCommand(const std::wstring& /*source*/, unsigned node,
                     const std::shared_ptr<TavorinCommands>& commands) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The commands are stored by value, so a later change to the shared object does not alter
        // what was recorded.
        sent.emplace_back(node, *commands);
    }

    std::vector<Report> Reports() const
    {
        // The copy is made under the lock, so a test can walk the result while other threads go on
        // recording.
        const std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
    std::vector<unsigned> Kinds() const
    {
        std::vector<unsigned> kinds;
        // Kinds and Texts go through Reports() and take no lock themselves. Holding the mutex here
        // would deadlock, because std::mutex cannot be locked twice by one thread.
        for (const auto& report : Reports()) {
            kinds.push_back(report.kind);
        }
        return kinds;
    }
    std::vector<std::wstring> Texts(unsigned kind) const
    {
        std::vector<std::wstring> texts;
        for (const auto& report : Reports()) {
            if (report.kind == kind) {
                texts.push_back(report.text);
            }
        }
        return texts;
    }
    std::vector<std::pair<unsigned, TavorinCommands>> Sent() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return sent;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        reports.clear();
        sent.clear();
    }

private:
    // Mutable, like the two lists below, because the listener callbacks are const and still have
    // to record.
    mutable std::mutex mutex;
    mutable std::vector<Report> reports;
    mutable std::vector<std::pair<unsigned, TavorinCommands>> sent;
};

// A scripted link whose device side acknowledges every reliable message at
// once, so that the reprogramming messages flow, and reassembles them.
class AcknowledgingLink : public ScriptedVariant {
public:
    using ScriptedVariant::ScriptedVariant;

    // The base class writes the message first and its result is what the caller gets. The rest
    // plays the device: it collects the frames of reliable data by sequence number and posts an
    // acknowledgement for each complete window.
    bool WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload) override
    {
        const bool written = ScriptedVariant::WriteMessage(headers, payload);
        const auto transport = headers ? TransportProtocolHeader::getHeader(*headers) : nullptr;
        // Unreliable data and transport messages that are not data, such as acknowledgements, get
        // no answer.
        if (!transport || transport->msgType != TRANSPORT_DATA || !transport->reliable) {
            return written;
        }
        std::shared_ptr<TransportProtocolHeader> answer;
        {
            const std::lock_guard<std::mutex> lock(assemblyMutex);
            auto& frames = assembly[transport->seqID];
            const unsigned count = transport->fragmented ? transport->fCount : 1;
            // A window holds four frames, so frame 2 of window 1 has index 6. Storing by index
            // means that a frame repeated during assembly replaces itself and is not counted
            // twice.
            const unsigned index = transport->wnd * 4u + transport->frm;
            frames[index] = payload;
            // The last window may be short: with 6 frames, window 1 covers indexes 4 and 5 and
            // ends at 6, not 8. Without the minimum it would wait for frames that never come.
            const unsigned windowEnd = std::min(count, (transport->wnd + 1u) * 4u);
            bool window = true;
            for (unsigned at = transport->wnd * 4u; at < windowEnd; ++at) {
                window = window && frames.count(at) != 0;
            }
            if (frames.size() == count) {
                Bytes body;
                // The map is ordered by frame index, so the body comes out right even if frames
                // arrived out of order.
                for (const auto& frame : frames) {
                    body.insert(body.end(), frame.second.begin(), frame.second.end());
                }
                if (transport->fragmented) {
                    // Whatever the last frame carries beyond the size announced for the whole
                    // packet is cut off here.
                    body.resize(transport->packetSize);
                }
                messages.push_back(std::move(body));
                // Sequence numbers are eight bits wide and come round again. Frames left here
                // would mix with those of a later message under the same number.
                assembly.erase(transport->seqID);
            }
            if (!transport->fragmented) {
                answer = std::make_shared<TransportProtocolHeader>(transport->seqID, 0);
            } else if (window) {
                std::uint8_t bits = 0;
                for (unsigned at = transport->wnd * 4u; at < windowEnd; ++at) {
                    // One bit for each frame of the window: a full window gives 0x0F, and a last
                    // window with two frames gives 0x03. An incomplete window gets no answer at
                    // all.
                    bits |= static_cast<std::uint8_t>(1u << (at % 4));
                }
                answer = std::make_shared<TransportProtocolHeader>(transport->seqID, transport->wnd, bits, 0);
            }
        }
        if (answer) {
            // Not inside the write: the endpoint writes under its lock.
            const unsigned node = AddressingProtocolHeader::getHeader(*headers)->dest;
            // The task holds the link through self, so the link outlives the wait in the queue.
            // The node is read beforehand, which spares the task the headers of the written
            // message.
            boost::asio::post(AsyncThread::GetIOContext(ContextType::Serial), [self = shared(), answer, node] {
                auto reply = std::make_shared<HeaderMap>();
                (*reply)[AP] = std::make_shared<AddressingProtocolHeader>(node, 0, false, 0);
                (*reply)[RTFP] = answer;
                // Without an endpoint for this node the acknowledgement is dropped.
                if (const auto endpoint = self->getTransportHandler(*AddressingProtocolHeader::getHeader(*reply))) {
                    endpoint->Receive(reply, {});
                }
            });
        }
        return written;
    }

    // The bodies of the reliable messages, in order: tags, sub-headers, payload.
    std::vector<Bytes> Messages() const
    {
        const std::lock_guard<std::mutex> lock(assemblyMutex);
        return messages;
    }

private:
    // Guards both containers below: the writing thread fills them while the test thread reads
    // messages.
    mutable std::mutex assemblyMutex;
    // Frames of unfinished messages, by sequence number and then by frame index.
    std::map<std::uint8_t, std::map<unsigned, Bytes>> assembly;
    std::vector<Bytes> messages;
};

// Makes acknowledging links for serial settings while it lives.
class AcknowledgingLinks {
public:
    explicit AcknowledgingLinks(LinkEnvironment environment)
    {
        // The factory replaced here is kept and put back by the destructor. Links made before this
        // object are not recorded.
        previous = ConnectionHandler::SetLinkFactory(
            CONNECTION_SERIAL,
            [shared = shared, environment](const ConnectionSettings& settings) -> std::shared_ptr<QDPConnection> {
                auto link = QDPConnection::Make<AcknowledgingLink>(settings, environment);
                const std::lock_guard<std::mutex> lock(shared->mutex);
                // The record is weak, so it does not keep alive a link that the code under test
                // has let go.
                shared->made.push_back(link);
                return link;
            });
    }
    ~AcknowledgingLinks() { ConnectionHandler::SetLinkFactory(CONNECTION_SERIAL, std::move(previous)); }
    // A copy would put the previous factory back a second time, so copying is ruled out.
    AcknowledgingLinks(const AcknowledgingLinks&) = delete;
    AcknowledgingLinks& operator=(const AcknowledgingLinks&) = delete;

    // The links made so far that still exist, oldest first.
    std::vector<std::shared_ptr<AcknowledgingLink>> Made() const
    {
        std::vector<std::shared_ptr<AcknowledgingLink>> alive;
        const std::lock_guard<std::mutex> lock(shared->mutex);
        for (const auto& link : shared->made) {
            if (auto held = link.lock()) {
                alive.push_back(std::move(held));
            }
        }
        return alive;
    }

private:
    // Owned by this object and by the factory lambda together. The lambda captures this state and
    // not the object itself, so it does not depend on the object's lifetime.
    struct Shared {
        std::mutex mutex;
        std::vector<std::weak_ptr<AcknowledgingLink>> made;
    };
    const std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    ConnectionHandler::LinkFactory previous;
};

// One message the link wrote: a reprogramming message or a service request.
struct Written {
    // Tells how to read the rest: group and version are filled for service requests, payload for
    // reprogramming messages. The other fields keep their defaults.
    bool reprogramming = false;
    unsigned type = 0;
    unsigned group = 0;
    unsigned version = 0;
    Bytes payload;
};

// Frames of other kinds are left out, so the result may be shorter than the input and its
// positions need not match the frames.
inline std::vector<Written> Decode(const std::vector<Bytes>& frames)
{
    std::vector<Written> decoded;
    for (const auto& wire : frames) {
        auto headers = std::make_shared<HeaderMap>();
        GeneralProtocolHeader::parse(nullptr, wire, 0, static_cast<unsigned>(wire.size()), headers);
        Written written;
        // Frames with a transport header are skipped. Reliable messages are decoded from the
        // reassembled bodies of AcknowledgingLink::Messages(), since a single fragment need not
        // hold a whole message.
        if (headers->count(RTFP) != 0) {
            continue;
        }
        if (headers->count(RRP) != 0) {
            const auto& rrp = static_cast<const RemoteReprogrammingProtocolHeader&>(*headers->at(RRP));
            written.reprogramming = true;
            // The payload is counted back from the end of the wire: with a length of 9 it is the
            // last 8 bytes. This relies on nothing following the message.
            written.type = rrp.msgType;
            // The header's single byte, then its payload up to the end.
            written.payload.assign(wire.end() - (rrp.length - 1), wire.end());
        } else if (headers->count(SACP) != 0) {
            const auto& service = static_cast<const ServiceProtocolHeader&>(*headers->at(SACP));
            written.type = service.msgType;
            written.group = service.group;
            written.version = service.version;
        } else {
            continue;
        }
        decoded.push_back(std::move(written));
    }
    return decoded;
}

// A test varies the patch to get another version of "main": the default gives 0.11.1, and
// DeviceVersion(2) gives 0.11.2. Everything else stays fixed.
inline std::shared_ptr<ServiceResponseGetVersion> DeviceVersion(std::uint8_t patch = 1)
{
    auto version = std::make_shared<ServiceResponseGetVersion>(static_cast<ServiceHardwareTypeID>(11),
                                                               static_cast<ServiceRevisionTypeID>(0));
    version->firmwareID = 2;
    version->hardwarePCANumber = 0x123456;
    ServiceResponseGetVersionExtended entry;
    entry.type = 0;
    entry.version = {0, 11, patch};
    entry.name = L"main";
    version->extended.push_back(entry);
    return version;
}

// The example file of one target, parsed, to change before it is written.
inline FirmwareUpdateFile ExampleUpdate()
{
    FirmwareUpdateFile file;
    const Bytes body = ExampleFwuBody();
    unsigned long position = 0;
    // The body is parsed from position 0 without the magic, which the fixture adds when it writes
    // the file. A failed parse marks the test as failed but still returns the file.
    EXPECT_TRUE(file.ParseBytes(body, position));
    return file;
}

// A test usually calls Open, then Reprogram, then alternates ticks with Answer or Return and reads
// Messages() or the recorder. The handlers' clock and the links' clock are separate, and moving
// one leaves the other where it is.
class RRPRun : public LinkTest {
protected:
    static constexpr unsigned kNode = 5;

    RRPRun()
    {
        // The queue has to be in place before a handler is made, so that its ticks wait for
        // Advance and not for real time.
        RRPHandler::SetTimerQueue(ticks);
        settings.firmwareFile = (dir.Path() / "update.fwu").wstring();
        WriteBytes(settings.firmwareFile, WithMagic(ExampleFwuBody()));
        ConnectionHandler::AddListener(L"", recorder);
    }

    void TearDown() override
    {
        // The order matters: the handlers go first, then the ticks still queued, and then the
        // queue itself is taken away. The base class comes last because the links' clock is still
        // needed before it.
        RRPHandler::RemoveAll();
        ticks->DropAll();
        RRPHandler::SetTimerQueue(nullptr);
        ConnectionHandler::RemoveListener(L"", recorder);
        // Links the handler closed are disconnected on the links' clock.
        AdvanceOnSerial(std::chrono::seconds(1));
        LinkTest::TearDown();
    }

    // The path stays the same, so a test calls this before Reprogram to replace the example file
    // written by the constructor.
    void WriteFile(FirmwareUpdateFile& file) { WriteBytes(settings.firmwareFile, FwuBytes(file)); }

    // The link "p", connected.
    std::shared_ptr<AcknowledgingLink> Open(const std::wstring& name = L"p")
    {
        ConnectionSettings link = Settings(name);
        EXPECT_TRUE(ConnectionHandler::AddConnection(link));
        // The connection attempt waits on the links' clock, so the link is not connected until
        // that clock has passed the delay.
        AdvanceOnSerial(QDPConnection::kConnectDelay);
        FlushListeners();
        return Link();
    }
    std::shared_ptr<AcknowledgingLink> Link() const
    {
        const auto made = factory.Made();
        // The newest link still alive, or null if there is none. After a reconnect that makes a
        // new link, an older pointer may differ from this one.
        return made.empty() ? nullptr : made.back();
    }

    std::shared_ptr<RRPHandler> Reprogram(unsigned node = kNode, const std::wstring& port = L"p")
    {
        FirmwareReprogram(port, node, settings);
        const auto handler = RRPHandler::Find(port, node);
        EXPECT_TRUE(handler);
        if (handler) {
            // The worker runs on real time, outside the manual clock. Waiting for it gives the
            // first tick a settled state to start from.
            handler->WaitForWorker();
        }
        return handler;
    }

    // Runs the handlers' clock on the Serial thread, then lets the
    // listeners hear what the ticks delivered.
    void Advance(std::chrono::milliseconds by)
    {
        // The caller blocks until the Serial thread has run the ticks, so this must not be called
        // on that thread.
        std::promise<void> done;
        boost::asio::post(AsyncThread::GetIOContext(ContextType::Serial), [&] {
            ticks->Advance(by);
            done.set_value();
        });
        // On a timeout the assertion returns from this function, and Settle is not reached.
        ASSERT_EQ(done.get_future().wait_for(kHangGuard), std::future_status::ready);
        Settle();
    }
    // Every reliable message written so far has been acknowledged and
    // every listener call queued has run.
    void Settle()
    {
        FlushListeners();
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        for (const auto& link : factory.Made()) {
            // Just these nodes are waited for. A test that updates another node has to add it
            // here.
            for (const unsigned node : {5u, 6u, 7u}) {
                const auto endpoint = link->getTransportHandler(AddressingProtocolHeader(node, 0, false, 0));
                while (endpoint && endpoint->PendingOutput() > 0 && std::chrono::steady_clock::now() < deadline) {
                    // Each pass lets the Serial thread run a posted acknowledgement, which may
                    // release the next window. Hence the loop until nothing is pending.
                    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
                }
            }
        }
        // The acknowledgements may have queued further listener calls, so the listeners are
        // flushed once more.
        FlushListeners();
    }
    // The first tick comes 100 ms after the handler was made.
    void FirstTick() { Advance(std::chrono::milliseconds(100)); }
    // Ticks are 200 ms apart: after FirstTick, Tick(2) brings the handlers' clock from 100 to 500
    // ms.
    void Tick(unsigned count = 1) { Advance(std::chrono::milliseconds(200) * count); }
    // Ticks until the link wrote `count` reprogramming messages; false after
    // `limit` ticks.
    bool TickUntilMessages(std::size_t count, unsigned limit = 50)
    {
        for (unsigned tick = 0; tick < limit; ++tick) {
            // Checked before ticking, so no time passes if the messages are already there. The
            // default limit allows 50 ticks, which is 10 s on the handlers' clock.
            if (Messages().size() >= count) {
                return true;
            }
            Tick();
        }
        return Messages().size() >= count;
    }

    void Answer(const std::shared_ptr<ServiceResponse>& response, unsigned node = kNode)
    {
        // The answer enters under the name "p" whatever link was opened, and Settle then lets its
        // consequences run before the test looks.
        ConnectionHandler::ReceivedServiceResponse(L"p", node, response);
        Settle();
    }
    void Return(bool success, unsigned node = kNode) { Answer(std::make_shared<RRPResponse>(success, -1), node); }
    void ReturnCode(int code, unsigned node = kNode)
    {
        // Codes up to 1 count as success: ReturnCode(1) reports success and ReturnCode(2) failure.
        // Return, by contrast, sets the flag itself and passes -1 as the code.
        Answer(std::make_shared<RRPResponse>(code <= 1, code), node);
    }

    std::vector<Written> Messages() const
    {
        std::vector<Written> messages;
        // Links are taken oldest first, each with its messages in the order they were completed.
        // Messages of a link that no longer exists drop out, so the count can fall.
        for (const auto& link : factory.Made()) {
            for (auto& written : Decode(link->Messages())) {
                if (written.reprogramming) {
                    messages.push_back(std::move(written));
                }
            }
        }
        return messages;
    }
    std::vector<unsigned> MessageTypes() const
    {
        std::vector<unsigned> types;
        for (const auto& message : Messages()) {
            types.push_back(message.type);
        }
        return types;
    }
    // Service versions of the device version requests written.
    std::vector<unsigned> VersionRequests() const
    {
        std::vector<unsigned> versions;
        for (const auto& link : factory.Made()) {
            // This reads the raw frames and not the reassembled bodies. Decode skips frames with a
            // transport header, so a version request sent reliably would not be counted.
            for (const auto& written : Decode(link->Written())) {
                if (!written.reprogramming && written.group == SERVICE_DEVICE && written.type == 3) {
                    versions.push_back(written.version);
                }
            }
        }
        return versions;
    }

    // Declared first, so the factory is installed before the constructor body runs and is put back
    // after the other members below are destroyed.
    AcknowledgingLinks factory{Environment()};
    const std::shared_ptr<ManualTimerQueue> ticks = std::make_shared<ManualTimerQueue>();
    const std::shared_ptr<UpdateRecorder> recorder = std::make_shared<UpdateRecorder>();
    TempDir dir;
    FirmwareSettings settings;
};

}  // namespace tavorin::test
