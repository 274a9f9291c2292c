/*
 * Runs a link over raw Ethernet frames. Connect opens a capture on the chosen adapter and has a
 * timer call StartReading, which starts the capture thread. There, StartPcapLoop reads frames and
 * PacketHandler passes each to HandleIncoming, which filters by protocol and sender before
 * decoding. WriteMessage sends through the same capture handle. Where both locks are needed,
 * receiveMutex is taken before sendMutex; the latter guards the capture pointer and the addresses.
 * Disconnect breaks the loop, ends the thread and lets go of the capture.
 */
#include "io/EthernetHandler.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <boost/system/error_code.hpp>

#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/headers/GeneralProtocolHeader.h"

namespace tavorin {
namespace {

// Uses the timers supplied by the environment, or else makes a queue on the Serial context.
std::shared_ptr<TimerQueue> startQueue(const LinkEnvironment& environment)
{
    if (environment.timers) {
        return environment.timers;
    }
    return std::make_shared<AsioTimerQueue>(AsyncThread::GetIOContext(ContextType::Serial));
}

// The constant exists for its initializer, which registers the factory for Ethernet links during
// static initialization.
const bool ethernetKindRegistered = [] {
    ConnectionHandler::SetLinkFactory(
        CONNECTION_ETHERNET, [](const ConnectionSettings& settings) -> std::shared_ptr<QDPConnection> {
            return QDPConnection::Make<EthernetHandler>(settings);
        });
    return true;
}();

}  // namespace

// An open capture; closed when its last holder lets go, which is the
// capture thread when the link went from inside its own loop. It keeps the
// library functions it was opened with: a detached capture thread may end
// after the wrapper was reset.
struct EthernetHandler::Capture {
    explicit Capture(pcap_t* handle)
        : handle(handle),
          close(PcapWrapper::PcapClose),
          breakLoop(PcapWrapper::PcapBreakloop),
          dispatch(PcapWrapper::PcapDispatch)
    {
    }
    ~Capture() { close(handle); }
    // A copy would close the same handle a second time.
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    pcap_t* const handle;
    void (*const close)(pcap_t*);
    void (*const breakLoop)(pcap_t*);
    int (*const dispatch)(pcap_t*, int, pcap_handler, unsigned char*);
    // Weak, so that the capture thread, which owns a Capture, does not keep the link alive.
    // StartReading sets it before the thread starts.
    std::weak_ptr<StreamListener> link;
};

// The environment is copied to the base rather than moved, because startQueue still reads it
// afterwards.
EthernetHandler::EthernetHandler(const ConnectionSettings& settings, LinkEnvironment environment)
    : QDPConnection(settings, environment), startTimer(startQueue(environment))
{
    takeFilterSettings(settings);
}

EthernetHandler::~EthernetHandler() { Disconnect(false, false); }

// Refreshes the atomic copies that the capture thread reads for each frame without locking the
// settings.
void EthernetHandler::takeFilterSettings(const ConnectionSettings& settings)
{
    protocolID = settings.ethernetSettings.protocolID;
    gatewayID = settings.ethernetSettings.gatewayID;
}

void EthernetHandler::Connect(bool first)
{
    if (!PcapWrapper::PcapInit()) {
        SendStatusUpdate(false, L"libpcap not available!");
        return;
    }
    const ConnectionSettings settings = GetSettings();
    const EthernetSettings& ethernet = settings.ethernetSettings;
    // Only the low 16 bits are used on the wire: 0x18100 becomes 0x8100, for sending and for
    // filtering alike.
    if (ethernet.protocolID != wireProtocol(ethernet.protocolID)) {
        TAVORIN_LOG(-1, L"protocolID=" << ethernet.protocolID << L" is wider than 16 bits, using "
                                       << wireProtocol(ethernet.protocolID));
    }
    const NetworkAdapterInfo adapter = PcapWrapper::GetNetworkAdapterInfo(ethernet.macAddress, ethernet.adapterName);
    adapterName = adapter.deviceName;
    adapterDescription = adapter.description;
    adapterMAC = adapter.macText;
    {
        const std::lock_guard<std::mutex> lock(sendMutex);
        // Locked because a capture thread from an earlier Connect may be comparing senders with
        // this address.
        ownMAC = adapter.mac;
    }
    if (adapterName.empty()) {
        SendStatusUpdate(false, L"No network adapter found!");
        return;
    }
    bool open = false;
    {
        const std::lock_guard<std::mutex> lock(sendMutex);
        open = capture != nullptr;
    }
    // A capture that is already open is kept; the link then just reports itself opened and
    // initializes its transformer again.
    if (!open) {
        char error[PcapWrapper::kErrorBufferSize] = {};
        pcap_t* handle =
            PcapWrapper::PcapOpenlive(utils::wstr2str(adapterName).c_str(), kSnapshotLength, 1, kReadTimeoutMs, error);
        if (!handle) {
            error[PcapWrapper::kErrorBufferSize - 1] = '\0';
            // A first attempt is retried only with reconnectFirst set, and an interval of 0 rules
            // out retries altogether. With an interval of 5 and reconnectFirst off, a failing
            // first attempt is reported, while a later one goes to Reconnect.
            if ((first && !settings.reconnectFirst) || settings.reconnectInterval == 0) {
                SendStatusUpdate(false, utils::str2wstr(error));
            } else {
                Reconnect();
            }
            return;
        }
        // The handle has an owner from here on, so the early return below closes it. Being
        // declared before the lock, it is closed after sendMutex is released.
        auto opened = std::make_shared<Capture>(handle);
        // A user's stop takes the capture under this lock once it has
        // marked the link: one kept after that would never be closed.
        const std::lock_guard<std::mutex> lock(sendMutex);
        if (IsStoppedByUser()) {
            TAVORIN_LOG(1, L"Connect: " << GetName() << L" was stopped meanwhile, closing the capture again");
            return;
        }
        capture = std::move(opened);
    }
    SendStatusUpdate(true, L"opened");  // before the first request, as on every link
    GetTransformer()->Init(shared());
    const auto self = std::static_pointer_cast<EthernetHandler>(shared());
    // The callback holds the link by shared pointer, so the link outlives the wait.
    startTimer.Wait(std::chrono::milliseconds(0),
                    [self](const boost::system::error_code& error) { self->StartReading(error); });
}

void EthernetHandler::StartReading(const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(0, L"StartReading: error=" << utils::str2wstr(error.message()));
        return;
    }
    const std::lock_guard<std::recursive_mutex> lock(receiveMutex);
    std::shared_ptr<Capture> current;
    {
        const std::lock_guard<std::mutex> send(sendMutex);
        current = capture;
    }
    if (!current) {
        TAVORIN_LOG(0, L"StartReading: connection is not open");
        return;
    }
    // A repeated Connect on an open link arrives here again; one capture thread is enough.
    if (captureThread) {
        return;
    }
    // Must precede the thread: a first frame that found no link would make PacketHandler break the
    // loop.
    current->link = weak_from_this();
    // The thread owns the Capture and not the link, so the handle stays valid until the loop has
    // returned.
    captureThread = std::make_shared<std::thread>([current] { StartPcapLoop(current); });
    AsyncThread::SetThreadName(*captureThread, L"Ethernet capture");
}

namespace {

// One read of the capture buffer: the link is taken at its first frame and
// held until the read is done, with the read's messages handed to the
// Listen thread together.
struct CaptureRead {
    void* capture;
    std::shared_ptr<EthernetHandler> link;
    std::optional<QDPConnection::ReadBatch> batch;
};

}  // namespace

// A read that times out without frames returns 0 and the loop goes on. A negative result, from an
// error or from breakLoop, ends it.
void EthernetHandler::StartPcapLoop(const std::shared_ptr<Capture>& capture)
{
    const auto dispatch = capture->dispatch;
    int result = 0;
    while (result >= 0) {
        // Made anew for each read, so that no strong reference to the link survives between reads.
        CaptureRead read{capture.get(), nullptr, std::nullopt};
        result = dispatch(capture->handle, -1, &EthernetHandler::PacketHandler,
                          reinterpret_cast<unsigned char*>(&read));
        // The batch goes before the link: when this was its last holder the
        // link goes here, and its Disconnect breaks the loop.
        read.batch.reset();
        read.link.reset();
    }
    TAVORIN_LOG(0, L"pcap_dispatch finished result=" << result);
}

void EthernetHandler::PacketHandler(unsigned char* user, const pcap_pkthdr* header, const unsigned char* bytes)
{
    auto* read = reinterpret_cast<CaptureRead*>(user);
    if (!read || !header || !bytes || header->caplen == 0) {
        return;
    }
    auto* capture = static_cast<Capture*>(read->capture);
    if (!read->link) {
        // Failing to lock means that the link is gone, so the thread has nobody left to read for
        // and ends its loop.
        read->link = std::static_pointer_cast<EthernetHandler>(capture->link.lock());
        if (!read->link) {
            capture->breakLoop(capture->handle);
            return;
        }
        read->batch.emplace(*read->link);
    }
    // The library's buffer is valid only during this callback. The captured length is used, which
    // can be shorter than the frame on the wire.
    const std::vector<std::uint8_t> frame(bytes, bytes + header->caplen);
    read->link->HandleIncoming(frame, boost::system::error_code());
}

// Returns false for an error or when receiveMutex is taken. Frames that are filtered out return
// true, as they are no failure of the link.
bool EthernetHandler::HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(1, L"error=" << utils::str2wstr(error.message()));
        ReconnectOrRemove();
        return false;
    }
    // Must not wait: Disconnect holds this mutex while it joins the capture thread, so blocking
    // here would deadlock both. The frame is dropped instead.
    const std::unique_lock<std::recursive_mutex> lock(receiveMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        TAVORIN_LOG(0, L"mutex already locked");
        return false;
    }
    const auto header = EthernetHeader::read(bytes.data(), bytes.size());
    if (!header) {
        return true;
    }
    const std::uint32_t expected = wireProtocol(protocolID);
    if (header->protocolID != expected) {
        TAVORIN_LOG(0, L"Ignore message with protocolID=" << header->protocolID << L", expected=" << expected);
        return true;
    }
    const std::size_t dataSize = bytes.size() - EthernetHeader::kSize;
    {
        const std::lock_guard<std::mutex> send(sendMutex);
        if (header->source == ownMAC) {
            TAVORIN_LOG(0, L"Ignore our own (broadcast) message");
            return true;
        }
        // More data than announced is fine, since short frames carry padding; only less is
        // refused.
        if (dataSize < header->payloadSize) {
            TAVORIN_LOG(-1, L"Ignore packet with incorrect payload size: header.payloadSize="
                                << header->payloadSize << L", dataSize=" << dataSize);
            return true;
        }
        // The last two address bytes form the ID: an address ending in 12:34 gives 0x1234, or
        // 4660.
        const unsigned senderID = (unsigned{header->source[4]} << 8) | header->source[5];
        const std::uint32_t wanted = gatewayID;
        // A named gateway is enforced from the first frame, so that no
        // other station's data passes for the gateway's.
        const bool foreign = gatewayChosen ? header->source != gatewayMAC : wanted != 0 && senderID != wanted;
        if (foreign) {
            TAVORIN_LOG(-1, L"Ignore message from " << EthernetHeader::bytesToMAC(header->source.data()));
            return true;
        }
        // The first accepted frame settles the gateway. Until then gatewayMAC is the broadcast
        // address, so sent frames go to every station.
        if (!gatewayChosen) {
            gatewayMAC = header->source;
            gatewayChosen = true;
            TAVORIN_LOG(-1, L"Using destAddr=" << EthernetHeader::bytesToMAC(gatewayMAC.data()));
        }
    }
    // Runs with sendMutex released, because that mutex is not recursive and a listener called from
    // here may write or disconnect. The end offset leaves out any padding.
    ParseFastMAC4(bytes, EthernetHeader::kSize, EthernetHeader::kSize + header->payloadSize);
    return true;
}

bool EthernetHandler::WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload)
{
    if (!headers) {
        TAVORIN_LOG(0, L"WriteMessage: HeaderMap=nullptr");
        return false;
    }
    const std::vector<std::uint8_t> subHeaders = GeneralProtocolHeader::getBytes(*headers);
    const std::size_t payloadSize = subHeaders.size() + payload.size();
    // The length must fit 16 bits: 65535 bytes still pass, 65536 do not.
    if (payloadSize > 0xFFFF) {
        TAVORIN_LOG(0, L"WriteMessage: payload of " << payloadSize << L" bytes does not fit a frame");
        return false;
    }
    std::vector<std::uint8_t> frame;
    frame.reserve(std::max(kMinimumFrame, EthernetHeader::kSize + payloadSize));
    const std::lock_guard<std::mutex> lock(sendMutex);
    if (!capture) {
        TAVORIN_LOG(0, L"Write: " << GetName() << L" not open");
        return false;
    }
    EthernetHeader(gatewayMAC.data(), ownMAC.data(), wireProtocol(protocolID), static_cast<unsigned>(payloadSize))
        .getBytes(frame);
    frame.insert(frame.end(), subHeaders.begin(), subHeaders.end());
    frame.insert(frame.end(), payload.begin(), payload.end());
    // Zeros fill a short frame up to 64 bytes. The header keeps the unpadded payload size, which
    // tells the receiver where the data ends.
    if (frame.size() < kMinimumFrame) {
        frame.resize(kMinimumFrame, 0);
    }
    if (PcapWrapper::PcapSendpacket(capture->handle, frame.data(), static_cast<int>(frame.size())) != 0) {
        TAVORIN_LOG(-1, L"Error sending the packet: " << utils::str2wstr(PcapWrapper::PcapGeterr(capture->handle)));
        return false;
    }
    return true;
}

// Holding receiveMutex throughout keeps StartReading from starting a thread midway; if it runs
// later, it finds no capture and gives up.
void EthernetHandler::Disconnect(bool report)
{
    const std::lock_guard<std::recursive_mutex> lock(receiveMutex);
    startTimer.Cancel();
    std::shared_ptr<Capture> closing;
    {
        const std::lock_guard<std::mutex> send(sendMutex);
        // A second reference keeps the handle valid for breakLoop and the join without holding
        // sendMutex meanwhile.
        closing = capture;
    }
    if (closing) {
        closing->breakLoop(closing->handle);
        if (captureThread && captureThread->joinable()) {
            if (captureThread->get_id() == std::this_thread::get_id()) {
                // The link goes on its own capture thread: the loop ends
                // after this frame and the thread closes the capture.
                captureThread->detach();
            } else {
                captureThread->join();
            }
        }
        // Cleared so that StartReading can start a new thread after a reconnect.
        captureThread.reset();
        const std::lock_guard<std::mutex> send(sendMutex);
        // Sends fail from here on. The handle itself closes when the local reference goes at the
        // end of this method, or later on a detached thread.
        capture.reset();
    }
    StopQDPConnection(report, L"");
}

// On an open link the new filter values apply from the next frame, without reopening the capture.
// A closed link tries to connect with the new settings.
bool EthernetHandler::UpdateSettings(const ConnectionSettings& settings)
{
    SetSettings(settings);
    takeFilterSettings(settings);
    bool open = false;
    {
        const std::lock_guard<std::mutex> lock(sendMutex);
        open = capture != nullptr;
    }
    if (!open) {
        Reconnect();
    }
    return true;
}

}  // namespace tavorin
