/*
 * Simulates the nodes at the far end of a link: bytes from the transport are cut into frames,
 * parsed, reassembled if fragmented, and served as configuration, command, service or loader
 * requests by the addressed nodes. Answers go through SendAnswer, which sends them, queues them
 * for Tick or holds them as delayed acknowledgements, and SendPayload records and writes them.
 * Data frames take the same last step, driven by Step or by the thread that Run starts. One mutex
 * covers the nodes, queues and records: the public entry points take it, and the private helpers
 * expect it to be held already. Delayed answers, a rebooting node's line and late loader reports
 * move on only when Tick is called.
 */
#include "sim/SimDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <set>
#include <stdexcept>

#include "data/Bytes.h"
#include "data/DBF.h"
#include "data/SensorInfo.h"
#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/AbstractConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/IOConfiguration.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/TOFConfiguration.h"
#include "dll/DebugLog.h"
#include "io/ConnectionHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"
#include "io/headers/SerialProtocolHeader.h"

namespace tavorin::sim {

namespace {

// A payload to this address is served by all nodes in turn, and each answers under its own
// address.
constexpr unsigned kBroadcast = 0xFFFF;
constexpr unsigned kHost = 0;
// A repeated sequence id counts as already delivered for this long.
constexpr std::uint64_t kRepeatWindowMs = 2001;
// A message without a frame for this long is given up.
constexpr std::uint64_t kIdleMessageMs = 10001;
constexpr unsigned kFramesPerWindow = 4;
// Loops over the kinds run from 0 up to and including this one; a kind numbered higher would be
// neither merged nor answered.
constexpr unsigned kLastConfigType = CONFIG_OTHER_AXIS;
// Timing rules look a few cycles back from a frame: the stream starts later.
constexpr std::uint32_t kFirstFrame = 8;

// How far the sequence number moves per frame: the radio cycle, or the
// frame size for nodes that sample on their own.
unsigned SlotsPerFrame(const TavorinConfig& config)
{
    // With trigger source 1 the frame size decides and the radio record is not looked at.
    // SlotsPerFrame and FramesPerSecond must test the same condition, or the rate would mix one
    // clock with the other's divisor.
    if (config.HasConfig(CONFIG_GLOBAL_SAMPLING) && config.GetGlobalSamplingConfig().triggerSource == 1) {
        return config.GetGlobalSamplingConfig().frameSize;
    }
    return config.HasConfig(CONFIG_RADIO) ? config.GetRadioConfig().nSlots : 40;
}

// Frames per second of a node: its radio cycle, or its own sampling.
double FramesPerSecond(const TavorinConfig& config)
{
    // With neither record held this gives 2000 / 40 = 50 frames per second; a node triggering
    // itself at 100 Hz with 4 samples per frame gives 25.
    const unsigned slots = SlotsPerFrame(config);
    double slotFrequency = config.HasConfig(CONFIG_RADIO) ? config.GetRadioConfig().slotFrequency : 2000;
    if (config.HasConfig(CONFIG_GLOBAL_SAMPLING) && config.GetGlobalSamplingConfig().triggerSource == 1) {
        slotFrequency = config.GetGlobalSamplingConfig().freq;
    }
    // Zero stands for "no rate". The callers test for it: SamplesBefore falls back to four samples
    // per frame, and Run to one frame per second.
    return slots > 0 ? slotFrequency / slots : 0;
}

// Whether the node's logging record has it count its log by sample numbers.
bool LogsSampleNumbers(const TavorinConfig& config)
{
    constexpr std::uint32_t kSampleNumbers = 5;
    return config.HasConfig(CONFIG_LOGGING) && config.GetLoggingConfig().type == kSampleNumbers;
}

// The samples a node took before its frame of that index (0 the first): its
// rate's worth per frame, whatever share of them the frames carry.
std::uint32_t SamplesBefore(const TavorinConfig& config, std::uint32_t index)
{
    const double frames = FramesPerSecond(config);
    if (!config.HasConfig(CONFIG_GLOBAL_SAMPLING) || frames <= 0) {
        // Four is also what DataPayloadAt puts into a frame when there is no sampling record, so
        // both count alike.
        return index * 4;
    }
    // Rounds the product and not the per-frame share, so the error does not grow: at 90 Hz and 50
    // frames per second a frame is worth 1.8 samples, and index 3 gives 5.4, rounded to 5.
    return static_cast<std::uint32_t>(std::llround(index * (config.GetGlobalSamplingConfig().freq / frames)));
}

// The top bits of the first body byte tell the kinds apart: 0x00 to 0x7F is data, 0x80 to 0xBF
// configuration, 0xC0 and above a command. Data frames depend on it, as their presence field keeps
// bit 7 clear.
FrameKind ItemKind(std::uint8_t firstBodyByte)
{
    if (firstBodyByte < 0x80) {
        return FrameKind::Data;
    }
    return firstBodyByte < 0xC0 ? FrameKind::Config : FrameKind::Command;
}

// The kind of a received payload, for the faults and the record.
FrameKind Classify(const HeaderMap& headers, const std::vector<std::uint8_t>& payload, unsigned dataStart)
{
    // Transport comes first because the message inside is not unpacked yet. A configuration write
    // sent through the transport layer is therefore treated as Transport by the receive faults,
    // and is not classified again after reassembly.
    if (headers.count(RTFP) != 0) {
        return FrameKind::Transport;
    }
    if (headers.count(SACP) != 0) {
        return FrameKind::Service;
    }
    // QDP2 items start with a two-byte length, QDP items with one byte; the byte after it is the
    // first of the body. The first item alone decides the kind of the whole payload.
    const unsigned width = headers.count(QDP2) != 0 ? 2 : 1;
    if (dataStart + width < payload.size()) {
        return ItemKind(payload[dataStart + width]);
    }
    return FrameKind::Any;
}

// The kind's generic record cut to the descriptors of one sensor (and
// descriptor type, unless -1); empty when none is held.
std::shared_ptr<GenericSensorConfig> MatchingDescriptors(const TavorinConfig& source, ConfigType type, int sensor,
                                                         int descriptorType)
{
    const auto held = std::dynamic_pointer_cast<GenericSensorConfig>(source.GetConfig(type));
    if (!held) {
        return nullptr;
    }
    // A copy, so that emptying the descriptor list leaves the node's own record alone. The
    // descriptors put back are the held objects themselves, shared and not cloned.
    auto matching = std::make_shared<GenericSensorConfig>(*held);
    matching->descriptors.clear();
    for (const auto& descriptor : held->descriptors) {
        if (descriptor->GetSensorID() == sensor &&
            (descriptorType < 0 || descriptor->GetDescriptorType() == descriptorType)) {
            matching->descriptors.push_back(descriptor);
        }
    }
    return matching->descriptors.empty() ? nullptr : matching;
}

// The port an IO entry configures; -1 for the node-wide entry.
int IOEntryPort(const IOConfigurationDescriptor& entry)
{
    const auto* specific = dynamic_cast<const IOConfigurationDescriptorSpecific*>(&entry);
    return specific != nullptr ? specific->ioID : -1;
}

// A written IO descriptor as the node keeps it: an entry replaces the held one
// of its port (or the node-wide one), and the entries the write leaves out stay.
std::shared_ptr<AxisConfig> MergedIO(const std::shared_ptr<AxisConfig>& held,
                                     const std::shared_ptr<AxisConfig>& written)
{
    const auto heldOther = std::dynamic_pointer_cast<OtherAxisConfig>(held);
    const auto writtenOther = std::dynamic_pointer_cast<OtherAxisConfig>(written);
    const auto heldIO =
        heldOther ? std::dynamic_pointer_cast<IOConfiguration>(heldOther->specificSensorSettings) : nullptr;
    const auto writtenIO =
        writtenOther ? std::dynamic_pointer_cast<IOConfiguration>(writtenOther->specificSensorSettings) : nullptr;
    // Unless both sides carry IO settings, the written descriptor replaces the held one whole.
    // Merge can therefore call this for descriptors of any sensor.
    if (!heldIO || !writtenIO) {
        return written;
    }
    auto io = std::make_shared<IOConfiguration>(*writtenIO);
    // Starts from the held entries and lays the written ones over them: held node-wide, port 1 and
    // port 2, with port 2 and port 3 written, ends as node-wide, port 1, new port 2, port 3.
    io->descriptors = heldIO->descriptors;
    for (const auto& entry : writtenIO->descriptors) {
        const auto same = std::find_if(io->descriptors.begin(), io->descriptors.end(), [&](const auto& kept) {
            return IOEntryPort(*kept) == IOEntryPort(*entry);
        });
        if (same != io->descriptors.end()) {
            *same = entry;
        } else {
            io->descriptors.push_back(entry);
        }
    }
    // Built as a new object, so the records passed in by the caller keep the settings they came
    // with.
    auto merged = std::make_shared<OtherAxisConfig>(*writtenOther);
    merged->specificSensorSettings = io;
    return merged;
}

// Writes the records into `config` as a node takes a write: a record replaces
// the held one of its kind, and a sensor descriptor the held one of its sensor
// and descriptor type (and instances, for sensors with several), the others
// kept (an IO descriptor entry by entry).
// Returns the written kinds as now held.
TavorinConfig Merge(TavorinConfig& config, const TavorinConfig& records)
{
    TavorinConfig written;
    // Goes through the kinds one by one and changes `config` in place. The result carries the
    // complete record after the merge, including descriptors the write did not mention, and this
    // is what ServeConfig echoes.
    for (unsigned kind = 0; kind <= kLastConfigType; ++kind) {
        const auto type = static_cast<ConfigType>(kind);
        if (!records.HasConfig(type)) {
            continue;
        }
        const auto incoming = std::dynamic_pointer_cast<GenericSensorConfig>(records.GetConfig(type));
        const auto held = std::dynamic_pointer_cast<GenericSensorConfig>(config.GetConfig(type));
        // A record that is not generic, or is the first of its kind, is stored just as it came.
        if (incoming && held) {
            // Fields of the record itself come from the write, while the descriptor list starts as
            // the held one. The held record object is not edited.
            auto merged = std::make_shared<GenericSensorConfig>(*incoming);
            merged->descriptors = held->descriptors;
            for (const auto& descriptor : incoming->descriptors) {
                // Searches the list being built, so of two descriptors in one write with the same
                // sensor, type and instances the later one is laid over the earlier.
                const auto same = std::find_if(merged->descriptors.begin(), merged->descriptors.end(),
                                               [&](const auto& kept) {
                                                   return kept->GetSensorID() == descriptor->GetSensorID() &&
                                                          kept->GetDescriptorType() == descriptor->GetDescriptorType() &&
                                                          kept->GetInstanceMask() == descriptor->GetInstanceMask();
                                               });
                if (same != merged->descriptors.end()) {
                    *same = MergedIO(*same, descriptor);
                } else {
                    merged->descriptors.push_back(descriptor);
                }
            }
            config.AddConfig(merged);
        } else {
            config.AddConfig(records.GetConfig(type));
        }
        written.AddConfig(config.GetConfig(type));
    }
    return written;
}

// A response without fields set: responses are built only from bytes, so
// it is read from `size` zero bytes, the least its reader takes.
template <class Response>
std::shared_ptr<Response> Blank(std::uint32_t size)
{
    const std::vector<std::uint8_t> zeros(size, 0);
    return std::make_shared<Response>(zeros.data(), size);
}

template <class Response>
std::shared_ptr<TavorinCommand> Acknowledged(bool result)
{
    auto response = std::make_shared<Response>();
    response->result = result;
    return response;
}

}  // namespace

// A value that depends on its arguments alone, so a test can work out what any sample must be. For
// address 1, channel 0, value 1, sample 2 and 8 bits: 7919 + 131 + 6 = 8056, and the low byte is
// 120.
std::uint32_t PatternValue(unsigned address, unsigned channel, unsigned valueIndex, std::uint32_t sample,
                           unsigned wordSize)
{
    const std::uint64_t value = std::uint64_t{address} * 7919u + channel * 1031u + valueIndex * 131u + sample * 3u;
    // Wide words take a fixed mask, since shifting a 64-bit one by 64 or more is undefined; the
    // result has 32 bits in any case.
    const std::uint64_t mask = wordSize >= 32 ? 0xFFFFFFFFu : (std::uint64_t{1} << wordSize) - 1;
    return static_cast<std::uint32_t>(value & mask);
}

// Walks the stream as far as the parser gets and returns the number of bytes used up. The caller
// drops those and keeps the tail, so a frame cut in two is found once the rest has arrived.
unsigned ScanFrames(const std::vector<std::uint8_t>& stream,
                    const std::function<void(unsigned start, unsigned end, ProtocolVersion version)>& frame,
                    const std::function<void(unsigned at)>& rejected)
{
    unsigned pos = 0;
    while (pos < stream.size()) {
        unsigned start = 0;
        unsigned end = 0;
        ProtocolVersion version = PROTOCOL_VERSION_UNSET;
        const unsigned next = SerialHeader::Parse(stream, pos, start, end, version);
        // No progress means that the parser can do nothing with the rest for now. Without this
        // exit the loop would not end.
        if (next == pos) {
            break;
        }
        // Three outcomes: a payload range is a frame, a skip of several bytes without one is
        // reported as rejected, and a step of a single byte passes unreported.
        if (end > start) {
            frame(start, end, version);
        } else if (next > pos + 1 && rejected) {
            rejected(pos);
        }
        pos = next;
    }
    // Keeps the result within the stream, as ReceiveFrames uses it as an end position for erase.
    return std::min(pos, static_cast<unsigned>(stream.size()));
}

std::vector<std::uint8_t> FirmwareIdentity::VersionPayload() const
{
    // The identifier is cut to six bits so that it cannot spill into the marker bit above: 5
    // becomes 0x45.
    std::vector<std::uint8_t> payload = {static_cast<std::uint8_t>(0x40 | (firmwareID & 0x3F))};
    utils::appendUnsigned32(payload, hardwareID);
    payload.push_back(optionCode);
    payload.push_back(revision);
    utils::appendUnsigned(payload, pcaNumber & 0xFFFFFF, 24);
    payload.insert(payload.end(), version.begin(), version.end());
    for (const auto& entry : entries) {
        payload.push_back(entry.type);
        payload.insert(payload.end(), entry.version.begin(), entry.version.end());
        // A zero byte ends each text, so an empty one still takes one byte and the next keeps its
        // place.
        for (const auto* text : {&entry.name, &entry.versionInfo, &entry.options}) {
            payload.insert(payload.end(), text->begin(), text->end());
            payload.push_back(0);
        }
    }
    return payload;
}

NodeIdentity NodeIdentity::Firmware(const FirmwareIdentity& firmware, unsigned number)
{
    NodeIdentity identity;
    identity.version = firmware.VersionPayload();
    // The hardware identifier sits above bit 19 and the number in the low 16 bits, with the three
    // bits between left at zero: hardware 4 and number 1 give 0x200001. Numbers beyond 16 bits are
    // cut, so two that differ only above them share a serial.
    const std::uint64_t serial = (std::uint64_t{firmware.hardwareID} << 19) | (number & 0xFFFFu);
    // High word first, then the low word, eight bytes in all; the identity request is answered
    // with them as they are.
    utils::appendUnsigned32(identity.serial, static_cast<std::uint32_t>(serial >> 32));
    utils::appendUnsigned32(identity.serial, static_cast<std::uint32_t>(serial));
    return identity;
}

NodeIdentity NodeIdentity::Node(unsigned hardwareID, unsigned number)
{
    FirmwareIdentity firmware;
    firmware.hardwareID = hardwareID;
    return Firmware(firmware, number);
}

NodeIdentity NodeIdentity::Gateway(unsigned number) { return Node(4, number); }

// A message of one sender in reassembly.
struct SimDevice::Inbound {
    // Allocated for the whole message when its first fragment arrives, so fragments may come in
    // any order.
    std::vector<std::uint8_t> buffer;
    std::uint8_t seqID = 0;
    // Data bytes of the fragment that opened the message; it is the stride for placing all the
    // others.
    unsigned frameSize = 0;
    unsigned fCount = 1;
    // Renewed by each fragment of this message. A message left alone for kIdleMessageMs is dropped
    // when the sender's next data frame arrives, not by a timer.
    std::uint64_t lastActivity = 0;
    // Per window, the frames received.
    std::map<unsigned, std::uint8_t> received;
};

struct SimDevice::Node {
    SimNodeSpec spec;
    bool streaming = false;
    bool logging = false;
    // Frames sent so far.
    std::uint32_t frame = 0;
    // Reassembly, last sequence id and time of delivery are kept per sender. A null entry here
    // means that no message is open, and there is at most one open per sender.
    std::map<unsigned, std::unique_ptr<Inbound>> inbound;
    std::map<unsigned, std::uint8_t> prevSeqID;
    std::map<unsigned, std::uint64_t> lastDelivery;
    SimStorage storage;
    SimLoader loader;
    // Silent until then while rebooting.
    std::uint64_t bootedAt = 0;
    // When the sub-component's done report is due, and to whom.
    std::optional<std::uint64_t> lateReturnAt;
    unsigned lateReturnTo = kHost;
    // A node on its own line leaves it while it reboots.
    bool unplugPending = false;
    // Set while the line is out; the first Tick after the boot time plugs it back in.
    bool unplugged = false;
    // Restored by a format that clears the configuration.
    TavorinConfig defaultConfig;
    unsigned configFormats = 0;
    std::optional<FlashLog> flashLog;
    // The log's records of the frames before flashLogFrames, counted by
    // sample numbers or not.
    std::vector<FlashLogRecord> flashLogRecords;
    std::uint32_t flashLogFrames = 0;
    bool flashLogSamples = false;
    LoggingFaults loggingFaults;
    // The flash log file the logging service has open.
    std::string openLog;
    // These three tests are given the frame number that goes on the air, as from FrameNumberAt,
    // not the running index.
    std::function<bool(std::uint32_t)> dropFrame;
    std::function<bool(std::uint32_t)> lateFrame;
    std::function<bool(std::uint32_t)> repeatFrame;
    // A late frame waiting for the node's next one.
    std::shared_ptr<HeaderMap> heldHeaders;
    std::vector<std::uint8_t> heldItem;
    // Logging request types held unanswered, and the requests held.
    std::set<unsigned> heldTypes;
    std::vector<TavorinCommands> heldRequests;
    // Engaged only for nodes whose spec asks for it; ServeCommand then offers it each command
    // request before looking at it itself.
    std::optional<tavorin::test::TedsRelayChannels> tedsRelays;
};

// faults_ reads the seed from options_, since the parameter has been moved from. This needs
// options_ to be declared before faults_ in the class.
SimDevice::SimDevice(Options options) : options_(std::move(options)), faults_(options_.seed) {}

SimDevice::~SimDevice()
{
    // The runner goes first because it writes through the transport; stopping the transport next
    // ends the callbacks that capture this object.
    StopRunning();
    Detach();
}

std::uint64_t SimDevice::Now() const
{
    // All deadlines and time stamps come from here, so a test that supplies its own clock can run
    // through delays and reboots without waiting. The fallback is monotonic, so setting the system
    // time moves no deadline.
    if (options_.clock) {
        return options_.clock();
    }
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void SimDevice::AddNode(SimNodeSpec spec)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto node = std::make_unique<Node>();
    node->streaming = options_.streamAtOnce;
    node->spec = std::move(spec);
    // Taken before any write can reach the node; a flash format that includes the configuration
    // goes back to this copy.
    node->defaultConfig = node->spec.config.GetDeepCopy();
    if (node->spec.tedsRelays) {
        node->tedsRelays.emplace();
    }
    for (const auto& file : node->spec.files) {
        node->storage.Seed(file);
    }
    const unsigned address = node->spec.address;
    // A second node with the same address replaces the first, along with its storage and loader.
    nodes_[address] = std::move(node);
}

void SimDevice::Attach(std::shared_ptr<SimTransport> transport)
{
    Detach();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        transport_ = transport;
    }
    // Started without the lock, because the callback takes it and bytes may arrive before Start
    // returns.
    transport->Start([this](const std::vector<std::uint8_t>& bytes) { Receive(bytes); });
}

void SimDevice::Detach()
{
    std::shared_ptr<SimTransport> transport;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        transport = std::move(transport_);
        transport_.reset();
    }
    if (transport) {
        // The lock is already released here: a Receive under way on the transport's thread needs
        // it to finish, and Stop may have to wait for that thread. The local pointer keeps the
        // transport alive meanwhile.
        transport->Stop();
    }
}

void SimDevice::Receive(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An unframed transport hands over one whole payload per call, so nothing is buffered. Framed
    // bytes may break anywhere and are collected first.
    if (transport_ && !transport_->Framed()) {
        ReceivePayload(bytes);
        return;
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    ReceiveFrames();
}

void SimDevice::ReceiveFrames()
{
    // The frames are copied out first: answering may not touch the buffer walked.
    std::vector<std::vector<std::uint8_t>> payloads;
    const unsigned consumed = ScanFrames(pending_, [&](unsigned start, unsigned end, ProtocolVersion version) {
        // Frames of another protocol version are counted and skipped, but still used up, so they
        // do not block the ones behind them.
        if (version != options_.version) {
            ++foreign_;
        } else {
            payloads.emplace_back(pending_.begin() + start, pending_.begin() + end);
        }
    });
    // What remains is the unfinished tail. The payloads were copied, so serving them does not
    // depend on this buffer.
    pending_.erase(pending_.begin(), pending_.begin() + consumed);
    for (const auto& payload : payloads) {
        ReceivePayload(payload);
    }
}

void SimDevice::ReceivePayload(const std::vector<std::uint8_t>& payload)
{
    auto headers = std::make_shared<HeaderMap>();
    const auto end = static_cast<unsigned>(payload.size());
    const unsigned dataStart = GeneralProtocolHeader::parse(nullptr, payload, 0, end, headers);
    const FrameKind kind = Classify(*headers, payload, dataStart);
    // Recorded ahead of the receive faults, so Frames() also shows payloads that a fault then
    // discards.
    if (options_.record) {
        frames_.push_back({Direction::Receive, kind, payload, headers, Now()});
    }
    if (faults_.DropReceived(kind)) {
        return;
    }
    const auto found = headers->find(AP);
    if (found == headers->end() || !found->second) {
        TAVORIN_LOG(0, L"simulated device: a payload without addressing, ignored");
        return;
    }
    const auto& ap = static_cast<const AddressingProtocolHeader&>(*found->second);
    // Remembered for RecordStatusRequest, which needs to tell a broadcast from an addressed
    // request after the headers are gone.
    servedDestination_ = ap.dest;
    std::vector<Node*> targets;
    if (ap.dest == kBroadcast) {
        for (auto& entry : nodes_) {
            targets.push_back(entry.second.get());
        }
    } else if (auto node = nodes_.find(ap.dest); node != nodes_.end()) {
        // An address without a node leaves the target list empty, and the payload passes without
        // an answer, as on a real radio.
        targets.push_back(node->second.get());
    }
    for (Node* node : targets) {
        if (Silent(*node)) {
            continue;
        }
        // The header's length counts from its own first byte to the end of the payload: with 20
        // bytes and a length of 14 the transport header starts at 6.
        if (const auto rtfp = headers->find(RTFP); rtfp != headers->end() && rtfp->second) {
            Transport(*node, headers, payload, end - rtfp->second->length, end);
        } else {
            Serve(*node, ap.source, payload, dataStart, end, headers);
        }
    }
}

void SimDevice::Transport(Node& node, const std::shared_ptr<HeaderMap>& headers,
                          const std::vector<std::uint8_t>& payload, unsigned transportStart, unsigned end)
{
    const TransportProtocolHeader frame(payload.data() + transportStart);
    const auto& ap = static_cast<const AddressingProtocolHeader&>(*headers->at(AP));
    const unsigned sender = ap.source;
    // Acknowledgements and other transport messages from the host need no reaction, as the nodes
    // send their own answers without the transport layer.
    if (frame.msgType != TRANSPORT_DATA) {
        return;
    }
    // A fragmented frame has a four-byte header that includes its place in the message; a whole
    // message has two bytes.
    const unsigned dataStart = transportStart + (frame.fragmented ? 4 : 2);
    if (dataStart > end) {
        TAVORIN_LOG(0, L"simulated device: transport header cut short");
        return;
    }
    const std::vector<std::uint8_t> data(payload.begin() + dataStart, payload.begin() + end);
    auto answer = [&](const TransportProtocolHeader& header) {
        SendAnswer(node, sender, std::make_shared<TransportProtocolHeader>(header), {}, FrameKind::Transport);
    };

    // Once the repeat window has passed, the same sequence id means a new message; within it, the
    // id marks a repeat of the last one delivered.
    if (Now() - node.lastDelivery[sender] >= kRepeatWindowMs) {
        node.prevSeqID.erase(sender);
    }
    // A reference to the map slot, so filling or resetting it below changes the node's state. It
    // must not be used after a delivery, because a reboot clears the map.
    auto& inbound = node.inbound[sender];
    if (inbound && Now() - inbound->lastActivity >= kIdleMessageMs) {
        TAVORIN_LOG(1, L"simulated device: message " << unsigned{inbound->seqID} << L" from " << sender
                                                      << L" fell idle");
        inbound.reset();
    }
    // One message at a time per sender: another id is refused until the open message is complete
    // or has fallen idle.
    if (inbound && inbound->seqID != frame.seqID) {
        answer(TransportProtocolHeader(frame.seqID, TRANSPORT_SERVICE_UNAVAILABLE, 0));
        return;
    }
    if (!inbound) {
        const auto previous = node.prevSeqID.find(sender);
        // The message was delivered but the sender did not learn of it. It is told so again, and
        // the request is not served twice.
        if (previous != node.prevSeqID.end() && previous->second == frame.seqID) {
            answer(TransportProtocolHeader(frame.seqID, TRANSPORT_SEQ_ID_COMPLETED, 0));
            return;
        }
        if (faults_.TakeServiceUnavailable()) {
            answer(TransportProtocolHeader(frame.seqID, TRANSPORT_SERVICE_UNAVAILABLE, 0));
            return;
        }
    }
    auto delivered = [&](const std::vector<std::uint8_t>& body) {
        // The id is noted before serving, so a request that reboots the node is remembered as
        // well.
        node.prevSeqID[sender] = frame.seqID;
        node.lastDelivery[sender] = Now();
        Deliver(node, sender, body, headers);
    };
    if (!frame.fragmented) {
        // Acknowledged before it is served, so with no reply delay and no held acknowledgements
        // the sender sees the acknowledgement ahead of the answer.
        if (frame.reliable) {
            answer(TransportProtocolHeader(frame.seqID, 0));
        }
        delivered(data);
        return;
    }
    if (!inbound) {
        inbound = std::make_unique<Inbound>();
        inbound->seqID = frame.seqID;
        inbound->frameSize = static_cast<unsigned>(data.size());
        inbound->fCount = frame.fCount;
        // Room for all frames at full size, even though the last may be shorter: five frames of
        // 100 bytes for a 430-byte message take 500, cut to 430 at the end.
        inbound->buffer.assign(std::max<std::size_t>(inbound->fCount * inbound->frameSize, frame.packetSize), 0);
    }
    inbound->lastActivity = Now();

    const unsigned window = frame.wnd;
    // Frames are numbered within windows of four: window 1, frame 2 with 100 bytes each lands at
    // (1 * 4 + 2) * 100 = 600.
    const unsigned offset = (window * kFramesPerWindow + frame.frm) * inbound->frameSize;
    // A frame that would run past the buffer is ignored: it is neither stored nor acknowledged,
    // and the message stays open.
    if (offset + data.size() > inbound->buffer.size()) {
        TAVORIN_LOG(0, L"simulated device: frame beyond its message, wnd=" << window << L", frm=" << frame.frm);
        return;
    }
    std::uint8_t& bits = inbound->received[window];
    // A repeated fragment is not copied again, but the acknowledgement below still goes out, since
    // the earlier one may have been lost.
    if ((bits & (1u << frame.frm)) == 0) {
        std::copy(data.begin(), data.end(), inbound->buffer.begin() + offset);
        bits = static_cast<std::uint8_t>(bits | (1u << frame.frm));
    }
    // The bits a full window must show. With six frames window 0 wants 0x0F and window 1 wants 6 %
    // 4 = 2 frames, so 0x03; with eight frames window 2 wants none.
    auto windowMask = [&](unsigned w) {
        const unsigned frames =
            w == inbound->fCount / kFramesPerWindow ? inbound->fCount % kFramesPerWindow : kFramesPerWindow;
        return static_cast<std::uint8_t>((1u << frames) - 1);
    };
    const std::uint8_t mask = windowMask(window);
    // An empty mask would count as complete, hence the test against zero. A window is acknowledged
    // as a whole, once all of its frames are in.
    if (mask != 0 && (bits & mask) == mask && frame.reliable) {
        answer(TransportProtocolHeader(frame.seqID, static_cast<std::uint8_t>(window), bits, 0));
    }
    // Rounded up so that a partly filled last window counts: six frames make (6 + 3) / 4 = 2
    // windows.
    const unsigned windows = (inbound->fCount + kFramesPerWindow - 1) / kFramesPerWindow;
    for (unsigned w = 0; w < windows; ++w) {
        const std::uint8_t wanted = windowMask(w);
        // A window not heard from yet reads as zero here, so the message waits for it.
        if ((inbound->received[w] & wanted) != wanted) {
            return;
        }
    }
    std::vector<std::uint8_t> body = std::move(inbound->buffer);
    body.resize(frame.packetSize);
    // Closed before it is served: the body may be a loader message that reboots the node, and
    // Reboot clears the map this reference points into.
    inbound.reset();
    delivered(body);
}

void SimDevice::Deliver(Node& node, unsigned sender, const std::vector<std::uint8_t>& body,
                        const std::shared_ptr<HeaderMap>& headers)
{
    // The reassembled body has no addressing of its own, so the header of the carrying frame is
    // put in first. Serve then sees the same kind of header set as for a payload sent without
    // transport.
    auto inner = std::make_shared<HeaderMap>();
    (*inner)[AP] = headers->at(AP);
    const auto end = static_cast<unsigned>(body.size());
    const unsigned start = GeneralProtocolHeader::parse(nullptr, body, 0, end, inner);
    Serve(node, sender, body, start, end, inner);
}

void SimDevice::Serve(Node& node, unsigned sender, const std::vector<std::uint8_t>& bytes, unsigned start,
                      unsigned end, const std::shared_ptr<HeaderMap>& headers)
{
    // The first match wins: service, then loader, then data items. A message with none of these
    // headers is passed over in silence and not counted as unanswered.
    if (const auto sacp = headers->find(SACP); sacp != headers->end() && sacp->second) {
        ServeService(node, sender, bytes, end - sacp->second->length);
    } else if (headers->count(RRP) != 0) {
        ServeLoader(node, sender, bytes, end, headers);
    } else if (headers->count(QDP) != 0 || headers->count(QDP2) != 0) {
        ServeItems(node, bytes, start, end, headers->count(QDP) != 0 ? 1 : 2);
    }
}

void SimDevice::ServeLoader(Node& node, unsigned sender, const std::vector<std::uint8_t>& bytes, unsigned end,
                            const std::shared_ptr<HeaderMap>& headers)
{
    const auto header = RemoteReprogrammingProtocolHeader::getHeader(*headers);
    if (!header) {
        return;
    }
    // The header's length runs to the end: the message follows its one byte.
    const unsigned payloadStart = std::min(end, end - std::min(end, header->length) + 1);
    LoaderRecord record{Now(), node.spec.address, static_cast<LoaderMessage>(header->msgType),
                        std::vector<std::uint8_t>(bytes.begin() + payloadStart, bytes.begin() + end), std::nullopt};
    // The loader decides on three things independently: a reply now, a done report later, and a
    // reboot. A message without a reply is recorded too, with the reply left empty.
    const auto outcome = node.loader.Handle(record.type, record.payload);
    record.reply = outcome.reply;
    loaderRecords_.push_back(record);
    if (outcome.reply) {
        SendLoaderReply(node, sender, *outcome.reply, node.loader.Faults(record.type).delayMs);
    }
    // Not sent from here: Tick sends it after subLoaderMs, and not while the node is rebooting. A
    // second request before then moves the time and the receiver.
    if (outcome.lateReturn) {
        node.lateReturnAt = Now() + node.spec.subLoaderMs;
        node.lateReturnTo = sender;
    }
    if (outcome.reboot) {
        Reboot(node);
    }
}

void SimDevice::SendLoaderReply(Node& node, unsigned dest, LoaderReply reply, std::uint64_t delayMs)
{
    SendAnswer(node, dest,
               std::make_shared<RemoteReprogrammingProtocolHeader>(static_cast<ReprogrammingProtocolType>(reply.type),
                                                                   0),
               {reply.value}, FrameKind::Service, delayMs);
}

void SimDevice::Reboot(Node& node)
{
    // The node neither hears nor streams until this time. Its frame count, logging state,
    // configuration and last sequence ids carry on across the reboot; open files and half-received
    // messages do not.
    node.bootedAt = Now() + node.spec.bootTimeMs;
    // The line is left from Tick: a reboot asked on the transport's own
    // thread cannot stop that thread.
    node.unplugPending = !node.spec.routed;
    // Unless the device streams at once, the host has to ask for a configuration again before data
    // flows.
    node.streaming = options_.streamAtOnce;
    node.storage.Close();
    node.loader.Restart();
    node.inbound.clear();
    if (node.spec.identityAfterReboot) {
        // Models new firmware taking over; later reboots keep this identity.
        node.spec.identity = *node.spec.identityAfterReboot;
    }
}

// bootedAt starts at zero, so a node that has not rebooted is not silent.
bool SimDevice::Silent(const Node& node) const { return Now() < node.bootedAt; }

bool SimDevice::Rebooting(unsigned address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return Silent(*nodes_.at(address));
}

// Has to be called regularly by the owner; the runner thread does not do it. The sends happen
// under the lock, while the transport is plugged and unplugged after it is released.
void SimDevice::Tick()
{
    bool unplug = false;
    bool plug = false;
    std::shared_ptr<SimTransport> transport;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        transport = transport_;
        std::size_t due = 0;
        // The queue is ordered by due time, so the walk can stop at the first answer still to
        // come. The sent ones are erased together afterwards.
        while (due < delayed_.size() && delayed_[due].due <= Now()) {
            SendPayload(delayed_[due].kind, delayed_[due].headers, delayed_[due].body);
            ++due;
        }
        delayed_.erase(delayed_.begin(), delayed_.begin() + static_cast<std::ptrdiff_t>(due));
        for (auto& entry : nodes_) {
            Node& node = *entry.second;
            // Unplugging and plugging fall into different calls even for a boot time of zero, so
            // the host gets to see the line go away. With a reboot at 1000 and 3000 ms of boot
            // time, the next call unplugs and the first from 4000 on plugs in.
            if (node.unplugPending) {
                node.unplugPending = false;
                node.unplugged = unplug = true;
            } else if (node.unplugged && !Silent(node)) {
                node.unplugged = false;
                plug = true;
            }
            // A report that falls due during a reboot waits until the node is back.
            if (node.lateReturnAt && Now() >= *node.lateReturnAt && !Silent(node)) {
                node.lateReturnAt.reset();
                SendLoaderReply(node, node.lateReturnTo, {LoaderMessage::Return, 1});
            }
        }
    }
    // Done without the lock, since the transport may need its own thread to finish a Receive, and
    // that waits for the lock.
    if (transport && unplug) {
        transport->Unplug();
    } else if (transport && plug) {
        transport->Plug();
    }
}

// Like the other record getters, returns a copy made under the lock, so the caller can go through
// it while traffic continues.
std::vector<LoaderRecord> SimDevice::LoaderRecords() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loaderRecords_;
}

std::vector<FlashRecord> SimDevice::FlashRecords() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return flashRecords_;
}

// Requests are noted before they are served, so those without an answer are here as well. Their
// list of answers stays empty; flash and logging answers are in FlashRecords and LoggingRecords.
std::vector<FlashRecord> SimDevice::CommandRecords() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commandRecords_;
}

std::size_t SimDevice::CommandsReceived() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commandRecords_.size();
}

std::vector<ConfigRecord> SimDevice::ConfigRecords() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return configRecords_;
}

// Has the same effect as a write over the air, but without an echo or a ConfigRecord. An unknown
// address is ignored.
void SimDevice::MergeConfig(unsigned address, const TavorinConfig& records)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = nodes_.find(address);
    if (found != nodes_.end()) {
        Merge(found->second->spec.config, records);
    }
}

void SimDevice::ServeItems(Node& node, const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end,
                           unsigned width)
{
    unsigned pos = start;
    // At least one byte beyond the length field is needed, otherwise there is no body to look at.
    while (pos + width < end) {
        unsigned length = width == 1 ? bytes[pos] : utils::getUnsigned(bytes.data() + pos, 16);
        const unsigned remaining = end - pos;
        // Zero stands for "up to the end", which is also how DataPayloadAt writes an item too long
        // for one byte.
        if (length == 0) {
            length = remaining;
        }
        // The length includes its own bytes, so one no larger than the field has no body. After a
        // bad length the next item's start is unknown, so the rest of the payload is given up.
        if (length <= width || length > remaining) {
            TAVORIN_LOG(0, L"simulated device: item too short, pos=" << pos << L", size=" << length);
            return;
        }
        // The decoders take the last length byte followed by the body.
        const std::vector<std::uint8_t> item(bytes.begin() + pos + width - 1, bytes.begin() + pos + length);
        // An item that cannot be decoded is logged and skipped; the position moves on after the
        // catch, so the items behind it are still served.
        try {
            // Byte 0 of the copy is the last length byte, so byte 1 is the first of the body. It
            // exists because the length was found larger than its field.
            switch (ItemKind(item[1])) {
            case FrameKind::Config:
                ServeConfig(node, item, std::vector<std::uint8_t>(bytes.begin() + pos, bytes.begin() + pos + length));
                break;
            case FrameKind::Command:
                // Kept as raw bytes before decoding, so commands that the decoder rejects are
                // recorded too.
                commandItems_.push_back({Now(), node.spec.address,
                                         std::vector<std::uint8_t>(bytes.begin() + pos, bytes.begin() + pos + length)});
                ServeCommand(node, item);
                break;
            default:
                break;
            }
        } catch (const std::exception& error) {
            TAVORIN_LOG(0, L"simulated device: item not understood: " << error.what());
        }
        pos += length;
    }
}

void SimDevice::ServeConfig(Node& node, const std::vector<std::uint8_t>& item, std::vector<std::uint8_t> bytes)
{
    const TavorinConfig received(item, 5);
    configRecords_.push_back({Now(), node.spec.address, std::move(bytes), received.GetIsRequest()});
    const auto data = std::make_shared<DataProtocolHeader>(QDP, 0);
    // A write is merged and, if the option is set, echoed with the kinds as they now stand. It
    // does not start the stream, and leaving out the echo does not count as unanswered.
    if (!received.GetIsRequest()) {
        const TavorinConfig written = Merge(node.spec.config, received);
        if (options_.echoConfigWrites && written.HasConfigs()) {
            SendAnswer(node, kHost, data, written.GetBytes(), FrameKind::Config);
        }
        return;
    }
    // Request arguments name one sensor and, when long enough, a descriptor type.
    const auto& arguments = received.GetRequestData();
    // Minus one means no restriction. Three argument bytes with 7 in the last ask for all
    // descriptors of sensor 7; a fourth byte narrows it to one type, provided the second byte is
    // above 3.
    const int sensor = arguments.size() > 2 ? arguments[2] : -1;
    const int descriptorType = arguments.size() > 3 && arguments[1] > 3 ? arguments[3] : -1;
    TavorinConfig answer;
    for (unsigned kind = 0; kind <= kLastConfigType; ++kind) {
        const auto type = static_cast<ConfigType>(kind);
        // Kind k is asked for by bit k + 2 of the presence field, so kind 0 is bit 2.
        if (!received.GetDBF().Get(kind + 2)) {
            continue;
        }
        // Without a sensor the whole record is returned. Kinds the node does not hold are left out
        // of the answer.
        if (sensor < 0) {
            if (node.spec.config.HasConfig(type)) {
                answer.AddConfig(node.spec.config.GetConfig(type));
            }
            continue;
        }
        auto matching = MatchingDescriptors(node.spec.config, type, sensor, descriptorType);
        // What is configured takes precedence; the capabilities answer only for a sensor that has
        // no matching descriptor there.
        if (!matching) {
            matching = MatchingDescriptors(node.spec.capabilities, type, sensor, descriptorType);
        }
        if (matching) {
            answer.AddConfig(matching);
        }
    }
    if (!answer.HasConfigs()) {
        ++unanswered_;
        return;
    }
    SendAnswer(node, kHost, data, answer.GetBytes(), FrameKind::Config);
    // A node that does not stream at once starts with the first configuration request it can
    // answer, after that answer has been handed on.
    node.streaming = true;
}

void SimDevice::ServeCommand(Node& node, const std::vector<std::uint8_t>& item)
{
    const TavorinCommands request(item);
    // Items without a decoded command, and responses, which a node has no use for, are counted and
    // dropped.
    if (!request.GetCommand() || request.GetIsResponse()) {
        ++unanswered_;
        return;
    }
    commandRecords_.push_back({Now(), node.spec.address, request, {}});
    if (node.tedsRelays) {
        if (const auto reply = node.tedsRelays->Serve(item)) {
            SendAnswer(node, kHost, std::make_shared<DataProtocolHeader>(QDP, 0), *reply, FrameKind::Command);
            return;
        }
    }
    std::shared_ptr<TavorinCommand> response;
    const unsigned group = request.GetGroup();
    const unsigned type = request.GetType();
    RecordStatusRequest(node, group, type);
    // False means that this type is not handled there. The request then falls through the rest and
    // ends as unanswered.
    if (group == 2 && ServeFlash(node, request)) {
        return;
    }
    // Takes a request only when a flash log is set for the node; otherwise the simple logging
    // answers further down apply.
    if (group == 3 && ServeLogging(node, request)) {
        return;
    }
    // No answer is sent: the node simply goes quiet, and the host has to notice.
    if (group == 1 && type == ServiceReboot) {
        Reboot(node);
        return;
    }
    const auto unixNow = static_cast<std::int64_t>(Now() / 1000);
    if (group == 1 && type == ServiceSetRTC) {
        const auto& set = static_cast<const ServiceSetRTCRequest&>(*request.GetCommand());
        if (options_.setClockResult) {
            // Stores the difference and not the time, so the node's clock keeps running: set to
            // 500 when Now() is at 100 s, the offset is 400, and 30 s later the node reports 530.
            // A refused set leaves it as it was.
            node.spec.clockOffset = static_cast<std::int64_t>(set.timestamp) - unixNow;
        }
        response = Acknowledged<ServiceSetRTCResponse>(options_.setClockResult);
    } else if (group == 1 && type == ServiceStoreConfig) {
        response = Acknowledged<ServiceStoreConfigResponse>(true);
    } else if (group == 1 && type == ServiceGetRTC) {
        auto clock = std::make_shared<ServiceGetRTCResponse>();
        clock->timestamp = static_cast<std::uint32_t>(unixNow + node.spec.clockOffset);
        response = clock;
    } else if (group == 1 && (type == ServiceStatus || type == ServiceStatusV2)) {
        // Battery, temperature and external input, or the same as id and value pairs.
        const std::vector<std::uint8_t> measurements =
            type == ServiceStatus ? std::vector<std::uint8_t>{200, 25, 0}
                                  : std::vector<std::uint8_t>{0x00, 0xC8, 0x10, 0x19, 0x20, 0x01};
        response = std::make_shared<ServiceStatusResponse>(measurements.data(),
                                                           static_cast<std::uint32_t>(measurements.size()),
                                                           static_cast<ServiceCommands>(type));
    } else if (group == 3 && type == LoggingState) {
        // The first byte carries the logging flag; the others are reported as zero.
        const std::vector<std::uint8_t> state = {static_cast<std::uint8_t>(node.logging ? 1 : 0), 0, 0, 0, 0, 0, 0, 0};
        response = std::make_shared<LoggingStateResponse>(state.data(), static_cast<std::uint32_t>(state.size()));
    } else if (group == 3 && type == LoggingStart) {
        node.logging = true;
        response = Acknowledged<LoggingStartResponse>(true);
    } else if (group == 3 && type == LoggingStop) {
        node.logging = false;
        response = Acknowledged<LoggingStopResponse>(true);
    } else if (group == 3 && type == LoggingOpen) {
        // Without a flash log any file name is accepted, and nothing is opened.
        response = Acknowledged<LoggingOpenResponse>(true);
    } else if (group == 3 && type == LoggingClose) {
        response = Acknowledged<LoggingCloseResponse>(true);
    }
    if (!response) {
        ++unanswered_;
        return;
    }
    SendAnswer(node, kHost, std::make_shared<DataProtocolHeader>(QDP, 0), TavorinCommands(response).GetBytes(),
               FrameKind::Command);
}

bool SimDevice::ServeFlash(Node& node, const TavorinCommands& request)
{
    // Returns true once a request is dealt with, even if by silence, so the caller does not count
    // it as unanswered.
    auto& storage = node.storage;
    const auto& command = *request.GetCommand();
    const auto type = static_cast<FlashCommands>(request.GetType());
    const auto now = static_cast<std::uint32_t>(Now() / 1000);
    // Decided once for the request. Open, create, write, close, seek and format test it before
    // touching the storage, so a refused one changes nothing and reports failure; list, status and
    // read do not consult it.
    const bool refused = storage.Refuses(type);
    // The request is still recorded, with no answers, so a test can see that it arrived.
    if (storage.Unanswered(type)) {
        flashRecords_.push_back({Now(), node.spec.address, request, {}});
        return true;
    }
    const auto delay = storage.Faults().delayMs.find(type);
    const std::uint64_t delayMs = delay != storage.Faults().delayMs.end() ? delay->second : 0;
    // The delay applies to all answers and the spacing adds up between them: with 100 and 20 ms
    // the third answer goes out after 140 ms, on top of the general reply delay.
    const auto spacing = storage.Faults().spacingMs.find(type);
    const std::uint64_t spacingMs = spacing != storage.Faults().spacingMs.end() ? spacing->second : 0;
    std::vector<std::shared_ptr<TavorinCommand>> answers;
    switch (type) {
    case FlashList:
    case FlashListEx: {
        // The plain list has no start time and asks from zero, so both kinds share one listing.
        const std::uint32_t fromTime =
            type == FlashListEx ? static_cast<const FlashListExRequest&>(command).fromTime : 0;
        const auto listing = storage.Listing(fromTime, node.spec.listEntries);
        // One answer per chunk of the listing. The extended form numbers its chunks, the plain one
        // sends them without an index.
        for (std::size_t chunk = 0; chunk < listing.size(); ++chunk) {
            std::vector<FlashFileItem> items;
            for (const auto& file : listing[chunk]) {
                items.emplace_back(utils::str2wstr(file.name), static_cast<std::uint32_t>(file.bytes.size()),
                                   file.createTime, file.accessTime, file.modifyTime);
            }
            if (type == FlashList) {
                auto answer = Blank<FlashListResponse>(0);
                answer->flashFile = std::move(items);
                answers.push_back(answer);
            } else {
                auto answer = Blank<FlashListExResponse>(1);
                answer->chunkIndex = static_cast<std::uint8_t>(chunk);
                answer->flashFile = std::move(items);
                answers.push_back(answer);
            }
        }
        break;
    }
    case FlashOpen:
        answers.push_back(Acknowledged<FlashOpenResponse>(
            !refused && storage.Open(utils::wstr2str(static_cast<const FlashOpenRequest&>(command).filename), now)));
        break;
    case FlashCreate:
        answers.push_back(Acknowledged<FlashCreateResponse>(
            !refused &&
            storage.Create(utils::wstr2str(static_cast<const FlashCreateRequest&>(command).filename), now)));
        break;
    case FlashWrite:
        answers.push_back(Acknowledged<FlashWriteResponse>(
            !refused && storage.Write(static_cast<const FlashWriteRequest&>(command).data, now)));
        break;
    case FlashClose:
        answers.push_back(Acknowledged<FlashCloseResponse>(!refused && storage.Close()));
        break;
    case FlashSeek:
        answers.push_back(Acknowledged<FlashSeekResponse>(
            !refused && storage.Seek(static_cast<const FlashSeekRequest&>(command).filePointer)));
        break;
    case FlashFormat:
        if (!refused) {
            storage.Format();
            // The flag decides whether the configuration goes too. A fresh copy is taken, so later
            // writes do not alter the default and the next format finds it unchanged.
            if (static_cast<const FlashFormatRequest&>(command).formatConfig) {
                ++node.configFormats;
                node.spec.config = node.defaultConfig.GetDeepCopy();
            }
        }
        answers.push_back(Acknowledged<FlashFormatResponse>(!refused));
        break;
    case FlashStatus: {
        // The file count is taken from the storage at this moment. A node without a set status
        // answers with sixteen zero bytes.
        const std::vector<std::uint8_t> status =
            node.spec.flashStatus ? FlashStatusBytes(*node.spec.flashStatus,
                                                     static_cast<std::uint32_t>(storage.Files().size()))
                                  : std::vector<std::uint8_t>(16, 0);
        answers.push_back(std::make_shared<FlashStatusResponse>(status.data(), static_cast<std::uint32_t>(status.size())));
        break;
    }
    case FlashRead:
        // Set again before each read, so a block size changed in the spec counts from the next
        // request on. One request may give several blocks, and each answer states its own file
        // position.
        storage.SetBlockSize(node.spec.flashBlock);
        for (auto& block : storage.Read(static_cast<const FlashReadRequest&>(command).readSize)) {
            auto answer = Blank<FlashReadResponse>(4);
            answer->filePointer = block.filePointer;
            answer->rawdata = std::move(block.bytes);
            answers.push_back(answer);
        }
        break;
    default:
        // Leaves before a record is made, so flash types not covered here show up only as
        // unanswered.
        return false;
    }
    FlashRecord record{Now(), node.spec.address, request, {}};
    // Each answer in a frame of its own, as a node sends them.
    for (std::size_t index = 0; index < answers.size(); ++index) {
        // The recorded command is the one whose bytes are sent, so the record matches the wire. It
        // is stored after all answers have been handed to SendAnswer.
        record.answers.emplace_back(answers[index]);
        SendAnswer(node, kHost, std::make_shared<DataProtocolHeader>(QDP, 0), record.answers.back().GetBytes(),
                   FrameKind::Command, delayMs + index * spacingMs);
    }
    flashRecords_.push_back(std::move(record));
    return true;
}

void SimDevice::ServeService(Node& node, unsigned sender, const std::vector<std::uint8_t>& bytes, unsigned start)
{
    // Three requests are answered: the echo, which returns the configured transfer size, and the
    // version and serial number of the node.
    const ServiceProtocolHeader request(bytes.data() + start);
    std::vector<std::uint8_t> payload;
    if (request.group == SERVICE_GENERAL && request.msgType == 0) {
        utils::appendUnsigned32(payload, options_.echoMtu);
    } else if (request.group == SERVICE_DEVICE && request.msgType == 3) {
        payload = node.spec.identity.version;
    } else if (request.group == SERVICE_DEVICE && request.msgType == 2) {
        payload = node.spec.identity.serial;
    } else {
        ++unanswered_;
        return;
    }
    const bool identity = request.group == SERVICE_DEVICE;
    SendAnswer(node, sender,
               std::make_shared<ServiceProtocolHeader>(SERVICE_GENERAL, 1, payload, request.requestID, request.version),
               {}, FrameKind::Service, identity ? node.spec.identityDelayMs : 0);
}

// Common way out for all answers. The headers are built here from the node's address, and `extra`
// is filed under its own type.
void SimDevice::SendAnswer(Node& node, unsigned dest, const std::shared_ptr<SubProtocolHeader>& extra,
                           const std::vector<std::uint8_t>& body, FrameKind kind, std::uint64_t extraDelayMs)
{
    auto headers = std::make_shared<HeaderMap>();
    (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(node.spec.address, dest, node.spec.routed, 0);
    (*headers)[extra->type] = extra;
    // Transport acknowledgements skip the delays, so a slow node still confirms what it received
    // in time and the host has no reason to repeat it.
    const std::uint64_t delayMs = kind == FrameKind::Transport ? 0 : options_.replyDelayMs + extraDelayMs;
    if (delayMs != 0) {
        const Delayed answer{Now() + delayMs, kind, headers, body};
        // Inserted behind answers with the same due time, so those leave in the order they were
        // made: a new 20 into 10, 20, 30 goes after the old 20.
        const auto later = std::upper_bound(delayed_.begin(), delayed_.end(), answer.due,
                                            [](std::uint64_t due, const Delayed& held) { return due < held.due; });
        delayed_.insert(later, answer);
        return;
    }
    // Held until ReleaseAcks. This covers all transport answers, refusals and "completed" notices
    // included.
    if (kind == FrameKind::Transport && faults_.DelayAcks()) {
        heldAcks_.push_back(GeneralProtocolHeader::getBytes(*headers));
        return;
    }
    SendPayload(kind, headers, body);
}

// Handed out without taking the lock, so use it while no other thread is serving the node. Nodes
// are held by pointer, so adding others does not move it. An unknown address throws.
SimStorage& SimDevice::Storage(unsigned address) { return nodes_.at(address)->storage; }

SimLoader& SimDevice::Loader(unsigned address) { return nodes_.at(address)->loader; }

unsigned SimDevice::ConfigFormats(unsigned address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_.at(address)->configFormats;
}

void SimDevice::ReleaseAcks()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& payload : heldAcks_) {
        // Held answers are stored as bytes, so the headers are parsed back for SendPayload. That
        // call does not ask for acknowledgement delays, so they cannot be held again.
        auto headers = std::make_shared<HeaderMap>();
        GeneralProtocolHeader::parse(nullptr, payload, 0, static_cast<unsigned>(payload.size()), headers);
        SendPayload(FrameKind::Transport, headers, {});
    }
    heldAcks_.clear();
}

void SimDevice::SendPayload(FrameKind kind, const std::shared_ptr<HeaderMap>& headers,
                            const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> payload = GeneralProtocolHeader::getBytes(*headers);
    payload.insert(payload.end(), body.begin(), body.end());
    // Recorded before the send faults and even with no transport attached. Frames() therefore
    // shows what the node meant to send, not what came through.
    if (options_.record) {
        frames_.push_back({Direction::Send, kind, payload, headers, Now()});
    }
    if (!transport_) {
        return;
    }
    std::vector<std::vector<std::uint8_t>> writes;
    if (transport_->Framed()) {
        const auto frame = SerialHeader::Create(headers, body, options_.padding, options_.version);
        // The frame's own header comes before the payload, so the faults are told where the
        // payload lies: for version 3 and ten bytes, from 4 to 14.
        const std::size_t headerSize = options_.version == PROTOCOL_VERSION_3 ? 4 : 5;
        writes = faults_.Send(kind, frame, headerSize, headerSize + payload.size());
    } else {
        writes = faults_.Send(kind, payload, 0, payload.size());
    }
    // Runs with the lock held, so a transport must not call back into Receive from Write on the
    // same thread. A fault may turn one frame into a different number of writes.
    for (const auto& bytes : writes) {
        transport_->Write(bytes);
    }
}

std::vector<std::uint8_t> SimDevice::DataPayload(Node& node, std::shared_ptr<HeaderMap>* headersOut)
{
    auto item = DataPayloadAt(node, node.frame, headersOut);
    // Advances only after the item is built, so node.frame is the index of the next frame.
    ++node.frame;
    return item;
}

std::uint32_t SimDevice::FrameNumberAt(const Node& node, std::uint32_t index) const
{
    // With 40 slots per frame and slot 3 the first frame is (0 + 8) * 40 + 3 = 323 and the next
    // 363. FrameRecord reverses this.
    return (index + kFirstFrame) * SlotsPerFrame(node.spec.config) + node.spec.slot;
}

// Builds a frame from its index and the node's present settings without changing anything. This
// lets the flash log and FrameRecord rebuild past frames, as long as the settings have not changed
// since.
std::vector<std::uint8_t> SimDevice::DataPayloadAt(const Node& node, std::uint32_t index,
                                                   std::shared_ptr<HeaderMap>* headersOut) const
{
    const auto& config = node.spec.config;
    // Channels listed in the spec replace the ones derived from the configuration as a whole; the
    // two are not mixed.
    const std::map<unsigned, Channel> channels = node.spec.channels.empty() ? config.GetChannelMap()
                                                                             : node.spec.channels;
    const unsigned samplesPerFrame =
        config.HasConfig(CONFIG_GLOBAL_SAMPLING) ? config.GetGlobalSamplingConfig().frameSize : 4;
    const std::uint32_t sn = FrameNumberAt(node, index);
    // Samples are numbered through from the first frame: with four per frame, index 2 starts at
    // sample 8.
    const std::uint32_t firstSample = index * samplesPerFrame;

    auto headers = std::make_shared<HeaderMap>();
    (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(node.spec.address, kHost, node.spec.routed, 0);
    (*headers)[FEP] = std::make_shared<FrameEncapsulationHeader>(sn, node.spec.sendRSSI, node.spec.rssi, 0);
    (*headers)[QDP] = std::make_shared<DataProtocolHeader>(QDP, 0);

    // The presence field: six channel bits in the first byte, bit 7 clear.
    DBF presence(6);
    for (const auto& entry : channels) {
        presence.Set(entry.first, true);
    }
    std::vector<std::uint8_t> block;
    presence.Pack(block);
    // The block holds one sample of all channels after another, with the channels in ascending
    // number, as the map orders them.
    for (unsigned k = 0; k < samplesPerFrame; ++k) {
        const std::uint32_t sample = firstSample + k;
        for (const auto& [number, channel] : channels) {
            if (AppendGnssFix(node, channel, sample, block)) {
                continue;
            }
            // IMA channels lead with a byte of their own: the value count.
            if (channel.configType == CONFIG_IMA) {
                block.push_back(static_cast<std::uint8_t>(channel.nValues));
            }
            for (unsigned value = 0; value < channel.nValues; ++value) {
                const bool masked = value < 8 && (channel.disabledAxes & (1u << value)) != 0;
                // Disabled values are left out, except for IMA channels: their count byte has
                // already promised nValues values. The mask covers the first eight values, and any
                // beyond are sent.
                if (masked && channel.configType != CONFIG_IMA) {
                    continue;
                }
                // Time-of-flight channels get distances with invalid readings among them, the
                // others the plain pattern; both can be recomputed by a test.
                const std::uint32_t word =
                    IsTOFChannel(channel)
                        ? static_cast<std::uint32_t>(TOFZoneReading(node.spec.address, value, sample, channel.wordSize))
                        : PatternValue(node.spec.address, number, value, sample, channel.wordSize);
                utils::appendUnsigned(block, word, channel.wordSize);
            }
        }
    }
    // The length counts itself: a block of 254 bytes is written as 255, while 255 bytes would need
    // 256 and become 0.
    std::vector<std::uint8_t> item;
    // A length beyond one byte is written as 0: the item runs to the end.
    item.push_back(block.size() + 1 > 255 ? 0 : static_cast<std::uint8_t>(block.size() + 1));
    item.insert(item.end(), block.begin(), block.end());
    *headersOut = headers;
    return item;
}

// Uses up a frame without sending or recording it, so the live stream goes on with the one after.
std::vector<std::uint8_t> SimDevice::NextDataPayload(unsigned address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<HeaderMap> headers;
    auto item = DataPayload(*nodes_.at(address), &headers);
    std::vector<std::uint8_t> payload = GeneralProtocolHeader::getBytes(*headers);
    payload.insert(payload.end(), item.begin(), item.end());
    return payload;
}

void SimDevice::StreamNode(Node& node)
{
    // The global sampling record's transmit flag switches the live data.
    const auto& config = node.spec.config;
    const bool transmitting =
        !config.HasConfig(CONFIG_GLOBAL_SAMPLING) || config.GetGlobalSamplingConfig().transmitEnable;
    // Before streaming starts and during a reboot the frame count stands still, unlike with
    // transmission switched off.
    if (!node.streaming || Silent(node)) {
        return;
    }
    // A node whose transmission is off still samples and logs: its frames
    // keep their numbers running.
    if (!transmitting) {
        ++node.frame;
        return;
    }
    // A dropped frame uses up its number, so the host sees a gap, while the flash log can still
    // contain it.
    if (node.dropFrame && node.dropFrame(FrameNumberAt(node, node.frame))) {
        ++node.frame;
        return;
    }
    // Read before DataPayload, which moves the count on; afterwards it would name the following
    // frame.
    const std::uint32_t number = FrameNumberAt(node, node.frame);
    std::shared_ptr<HeaderMap> headers;
    const auto item = DataPayload(node, &headers);
    // One frame can be held back at a time. If frame 6 is late, the host gets 5, 7, 6; a frame
    // passing while one is held is not tested.
    if (node.lateFrame && !node.heldHeaders && node.lateFrame(number)) {
        node.heldHeaders = headers;
        node.heldItem = item;
        return;
    }
    SendPayload(FrameKind::Data, headers, item);
    if (node.repeatFrame && node.repeatFrame(number)) {
        SendPayload(FrameKind::Data, headers, item);
    }
    // Sent behind the frame that overtook it. If that one was dropped, the held frame waits for
    // the next that is really sent. Null headers mark the place as free again.
    if (node.heldHeaders) {
        SendPayload(FrameKind::Data, node.heldHeaders, node.heldItem);
        node.heldHeaders.reset();
    }
}

void SimDevice::Step(unsigned frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // One frame per node and round, so the nodes stay in step. The lock is held throughout, and no
    // request is served in between.
    for (unsigned k = 0; k < frames; ++k) {
        for (auto& entry : nodes_) {
            StreamNode(*entry.second);
        }
    }
}

void SimDevice::Run(bool paced)
{
    StopRunning();
    std::map<unsigned, double> periods;
    // FrameRate takes the lock itself, so this loop must not hold it. Rates are fixed here: a
    // configuration written later does not change the pace, and nodes must be added before Run, as
    // the thread looks each one up.
    for (const auto& entry : nodes_) {
        const double rate = FrameRate(entry.first);
        periods[entry.first] = rate > 0 ? 1.0 / rate : 1.0;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = true;
    }
    runner_ = std::thread([this, paced, periods] {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        std::map<unsigned, std::uint64_t> sent;
        std::unique_lock<std::mutex> lock(mutex_);
        while (running_) {
            auto wake = Clock::time_point::max();
            for (auto& entry : nodes_) {
                const auto period = std::chrono::duration<double>(periods.at(entry.first));
                const auto dueAfter = [&](std::uint64_t frames) {
                    // Counted from the common start and not from the last frame, so late wake-ups
                    // do not add up: at 50 per second frame n is due n * 20 ms after the start.
                    return start + std::chrono::duration_cast<Clock::duration>(period * frames);
                };
                // At most one frame per node and pass. A runner that has fallen behind does not
                // sleep until it has caught up, since the next due time is already past.
                if (!paced || dueAfter(sent[entry.first]) <= Clock::now()) {
                    StreamNode(*entry.second);
                    ++sent[entry.first];
                }
                // A node that just sent is due again one period later: left
                // out, a pass in which every node sent would sleep for good.
                wake = std::min(wake, dueAfter(sent[entry.first]));
            }
            // Reached when there are no nodes: with no due time to wait for, only the stop request
            // ends the wait.
            if (paced && wake == Clock::time_point::max()) {
                stopRunning_.wait(lock, [this] { return !running_; });
            } else if (paced) {
                // Waiting releases the lock, which lets requests be served between frames.
                stopRunning_.wait_until(lock, wake, [this] { return !running_; });
            } else {
                // Lets receiving and the tests' calls in between frames.
                lock.unlock();
                std::this_thread::yield();
                lock.lock();
            }
        }
    });
}

void SimDevice::StopRunning()
{
    // A runner holding the lock through slow writes could keep this thread
    // out for good; it sees the flag at the end of its pass instead. The empty
    // lock closes the gap between its check and its wait.
    running_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
    }
    stopRunning_.notify_all();
    // Makes a second call harmless when no thread is running; Run and the destructor both rely on
    // it. Must not be called with the lock held, since the runner needs it to leave its loop.
    if (runner_.joinable()) {
        runner_.join();
    }
}

bool SimDevice::Streaming(unsigned address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto node = nodes_.find(address);
    // An unknown address gives false here, whereas most getters by address throw.
    return node != nodes_.end() && node->second->streaming;
}

double SimDevice::FrameRate(unsigned address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return FramesPerSecond(nodes_.at(address)->spec.config);
}

std::vector<SimFrame> SimDevice::Frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

void SimDevice::ClearFrames()
{
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.clear();
}

// Complete frames received in a protocol version other than the configured one.
unsigned SimDevice::ForeignFrames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return foreign_;
}

// Counts requests the nodes had no answer for. Those kept silent by a storage or logging fault, or
// held back by HoldLogging, are not included.
unsigned SimDevice::Unanswered() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return unanswered_;
}

TavorinConfig SimDevice::Config(unsigned address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A deep copy, so later writes to the node do not alter what the caller holds.
    return nodes_.at(address)->spec.config.GetDeepCopy();
}

bool SimDevice::ServeLogging(Node& node, const TavorinCommands& request)
{
    const unsigned type = request.GetType();
    // Starting and querying the logging state are left to ServeCommand, even for a node with a
    // flash log.
    if (!node.flashLog ||
        (type != LoggingStop && type != LoggingOpen && type != LoggingClose && type != LoggingReadRange)) {
        return false;
    }
    // Kept whole and served when the type is released; no record is made until then, so its time
    // is that of the release.
    if (node.heldTypes.count(type) != 0) {
        node.heldRequests.push_back(request);
        return true;
    }
    auto& faults = node.loggingFaults;
    FlashRecord record{Now(), node.spec.address, request, {}};
    std::uint64_t delayMs = 0;
    int copies = 1;
    if (type == LoggingStop) {
        // With the fault set the stop is acknowledged, but the node goes on logging.
        node.logging = node.logging && faults.stayLogging;
        record.answers.emplace_back(Acknowledged<LoggingStopResponse>(true));
    } else if (type == LoggingOpen) {
        const auto name = utils::wstr2str(static_cast<const LoggingOpenRequest&>(*request.GetCommand()).filename);
        bool opened = node.storage.Find(name) != nullptr;
        // Each queued result overrides one open request, whether the file exists or not; once the
        // queue is empty the storage decides again.
        if (!faults.openResults.empty()) {
            opened = faults.openResults.front();
            faults.openResults.pop_front();
        }
        // A failed open also leaves no file open, so reads after it are refused even if an earlier
        // open had succeeded.
        node.openLog = opened ? name : std::string();
        record.answers.emplace_back(Acknowledged<LoggingOpenResponse>(opened));
    } else if (type == LoggingClose) {
        node.openLog.clear();
        record.answers.emplace_back(Acknowledged<LoggingCloseResponse>(true));
    } else if (!faults.silentReads) {
        std::vector<std::vector<std::uint8_t>> answers;
        if (node.openLog.empty()) {
            // Reading without an open log is answered by a single non-zero status byte and no
            // records.
            answers.push_back({1});
        } else {
            const auto& ranges = static_cast<const LoggingReadRangeRequest&>(*request.GetCommand()).frameRanges;
            answers = ReadRangeAnswers(FlashLogRecords(node), ranges, node.flashLog->answerLimit);
        }
        for (auto& answer : answers) {
            // Changes the four bytes after the status, and only in answers reporting success that
            // are long enough to have them.
            if (faults.badLength && answer.size() >= 5 && answer[0] == 0) {
                utils::setUnsigned(answer.data() + 1, *faults.badLength, 32);
            }
            record.answers.emplace_back(std::make_shared<LoggingReadRangeResponse>(
                answer.data(), static_cast<std::uint32_t>(answer.size())));
        }
        delayMs = faults.answerDelayMs;
        copies = faults.duplicateAnswers ? 2 : 1;
    }
    for (const auto& answer : record.answers) {
        // Copies follow each other directly, before the next answer. The record lists the answer
        // once.
        for (int copy = 0; copy < copies; ++copy) {
            SendAnswer(node, kHost, std::make_shared<DataProtocolHeader>(QDP, 0), answer.GetBytes(),
                       FrameKind::Command, delayMs);
        }
    }
    loggingRecords_.push_back(std::move(record));
    return true;
}

const std::vector<FlashLogRecord>& SimDevice::FlashLogRecords(Node& node) const
{
    // The model counts the whole log as the node's logging record says when
    // it is read: a record written since renumbers it.
    const bool samples = LogsSampleNumbers(node.spec.config);
    if (samples != node.flashLogSamples) {
        node.flashLogRecords.clear();
        node.flashLogFrames = 0;
        node.flashLogSamples = samples;
    }
    // Builds just the frames added since the last read: with 100 frames done and the node at 150,
    // it adds 100 to 149. Frames lost on the air or not transmitted are among them, because they
    // advanced the count too.
    for (; node.flashLogFrames < node.frame; ++node.flashLogFrames) {
        std::shared_ptr<HeaderMap> headers;
        const auto item = DataPayloadAt(node, node.flashLogFrames, &headers);
        const std::uint32_t frame = FrameNumberAt(node, node.flashLogFrames);
        const std::uint32_t number = samples ? SamplesBefore(node.spec.config, node.flashLogFrames) : frame;
        // A frame for which no record results is passed over but still counted as done.
        if (auto record = FlashRecordOf(*node.flashLog, frame, number, item)) {
            node.flashLogRecords.push_back(std::move(*record));
        }
    }
    return node.flashLogRecords;
}

void SimDevice::SetFlashLog(unsigned address, FlashLog log)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Node& node = *nodes_.at(address);
    // An empty file under the log's name lets the listing and the open request find it. This must
    // precede the next line, which moves the name away.
    node.storage.Seed({log.name, {}, log.createTime, log.createTime, log.createTime});
    node.flashLog = std::move(log);
    node.flashLogRecords.clear();
    node.flashLogFrames = 0;
    node.flashLogSamples = false;
}

void SimDevice::SetFlashStatus(unsigned address, SimFlashStatus status)
{
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_.at(address)->spec.flashStatus = status;
}

void SimDevice::SetListEntries(unsigned address, unsigned entries)
{
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_.at(address)->spec.listEntries = entries;
}

// Returned without the lock; set the faults while no other thread is serving this node.
LoggingFaults& SimDevice::LoggingFaultsOf(unsigned address) { return nodes_.at(address)->loggingFaults; }

tavorin::test::TedsRelayChannels& SimDevice::TedsRelays(unsigned address)
{
    Node& node = *nodes_.at(address);
    if (!node.tedsRelays) {
        throw std::logic_error("simulated node without TEDS relays");
    }
    return *node.tedsRelays;
}

void SimDevice::SetLogging(unsigned address, bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_.at(address)->logging = on;
}

bool SimDevice::Logging(unsigned address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_.at(address)->logging;
}

void SimDevice::HoldLogging(unsigned address, unsigned type, bool hold)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Node& node = *nodes_.at(address);
    if (hold) {
        node.heldTypes.insert(type);
        return;
    }
    // Released before the requests are served, otherwise ServeLogging would hold them again.
    node.heldTypes.erase(type);
    std::vector<TavorinCommands> released;
    auto kept = node.heldRequests.begin();
    for (auto& request : node.heldRequests) {
        // Splits the queue first and serves afterwards, as serving may append to it. Both halves
        // keep their order of arrival.
        if (request.GetType() == type) {
            released.push_back(std::move(request));
        } else {
            *kept++ = std::move(request);
        }
    }
    node.heldRequests.erase(kept, node.heldRequests.end());
    for (const auto& request : released) {
        ServeLogging(node, request);
    }
}

// The test runs with the device's lock held, so it must not call back into the device. An empty
// function turns the dropping off; the same holds for SwapFrames and RepeatFrames.
void SimDevice::DropFrames(unsigned address, std::function<bool(std::uint32_t frame)> drop)
{
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_.at(address)->dropFrame = std::move(drop);
}

void SimDevice::SwapFrames(unsigned address, std::function<bool(std::uint32_t frame)> late)
{
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_.at(address)->lateFrame = std::move(late);
}

void SimDevice::RepeatFrames(unsigned address, std::function<bool(std::uint32_t frame)> repeat)
{
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_.at(address)->repeatFrame = std::move(repeat);
}

std::vector<FlashRecord> SimDevice::LoggingRecords() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loggingRecords_;
}

std::vector<std::uint8_t> SimDevice::FrameRecord(unsigned address, std::uint32_t frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Node& node = *nodes_.at(address);
    // Reverses FrameNumberAt: with 40 slots and slot 3, frame 363 gives 360 / 40 - 8 = 1. The
    // number must be one the node really uses; a smaller one than its first would wrap around.
    const std::uint32_t index = (frame - node.spec.slot) / SlotsPerFrame(node.spec.config) - kFirstFrame;
    std::shared_ptr<HeaderMap> headers;
    const auto item = DataPayloadAt(node, index, &headers);
    const bool qdp2 = node.flashLog && node.flashLog->qdp2;
    return ConnectionHandler::CreateFlashDumpStr(address, frame, node.spec.routed, qdp2 ? QDP2 : QDP, item);
}

// The time-of-flight stream.

bool IsTOFChannel(const Channel& channel)
{
    return channel.configType == CONFIG_OTHER_AXIS && channel.sensorID == OTHER_VL53L8CX;
}

std::int32_t TOFZoneReading(unsigned address, unsigned zone, std::uint32_t sample, unsigned wordSize)
{
    // Keeps the shifts below within range; other widths read as zero.
    if (wordSize < 8 || wordSize > 32) {
        return 0;
    }
    // One reading in sixteen is the lowest value the word can hold, -32768 for 16 bits. It moves
    // down one zone with each sample, so all zones get their turn.
    if ((zone + sample) % 16 == 15) {
        return static_cast<std::int32_t>(-(std::int64_t{1} << (wordSize - 1)));
    }
    // Millimetres, kept inside the positive half of narrow words.
    const std::uint64_t limit = std::min<std::uint64_t>(2200, (std::uint64_t{1} << (wordSize - 1)) - 2);
    // Address 1, zone 2, sample 3 give 97 + 74 + 33 = 204. With 16 bits this stays 204; with 8
    // bits the limit is 126 and the reading is 78.
    const std::uint64_t spread = std::uint64_t{address} * 97u + zone * 37u + std::uint64_t{sample} * 11u;
    return static_cast<std::int32_t>(spread % limit);
}

// Builds from the inside out: the settings go into an axis descriptor, and that into a generic
// record, the form Merge and MatchingDescriptors work on. The settings stored as single bytes must
// not exceed 255.
std::shared_ptr<GenericSensorConfig> TOFRecord(const TOFStreamSettings& settings)
{
    auto tof = std::make_shared<TOFConfiguration>();
    tof->samplingChannel = static_cast<std::uint8_t>(settings.samplingChannel);
    tof->wordSize = static_cast<std::uint8_t>(settings.wordSize);
    tof->adoptMod = true;
    tof->mod = settings.mod;
    tof->sensorCount = static_cast<std::uint8_t>(settings.sensorCount);
    tof->interlacingFactor = static_cast<std::uint8_t>(settings.interlacingFactor);
    tof->zones = static_cast<std::uint8_t>(settings.zones);
    auto axis = std::make_shared<OtherAxisConfig>(OTHER_VL53L8CX, 1, 0);
    axis->specificSensorSettings = tof;
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_OTHER_AXIS);
    record->descriptors = {axis};
    return record;
}

// ---- Status requests ----

std::vector<SimDevice::StatusRequest> SimDevice::StatusRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return statusRequests_;
}

void SimDevice::RecordStatusRequest(const Node& node, unsigned group, unsigned type)
{
    if (group == 1 && (type == ServiceStatus || type == ServiceStatusV2)) {
        // A broadcast is recorded once per node that serves it, with 0xFFFF as its destination, so
        // a test can tell it from single requests.
        statusRequests_.push_back({Now(), node.spec.address, servedDestination_});
    }
}

// ---- GNSS stream ----

void SimDevice::SetGnssStream(unsigned address, GnssStream stream)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept apart from the nodes, so it may be set before the node is added. It applies to frames
    // built from then on.
    gnssStreams_[address] = stream;
}

// Appends one sample of a GNSS channel and returns true, or leaves the block untouched and returns
// false, whereupon the caller writes the ordinary pattern.
bool SimDevice::AppendGnssFix(const Node& node, const Channel& channel, std::uint32_t sample,
                              std::vector<std::uint8_t>& block) const
{
    constexpr unsigned kGnssSensor = 2;
    const auto stream = gnssStreams_.find(node.spec.address);
    if (stream == gnssStreams_.end() || channel.configType != CONFIG_OTHER_AXIS || channel.sensorID != kGnssSensor) {
        return false;
    }
    std::shared_ptr<GPSConfiguration> receiver;
    // The lookup may throw when the node has no such record; this is treated like a sensor without
    // receiver settings.
    try {
        receiver = std::dynamic_pointer_cast<GPSConfiguration>(
            node.spec.config.GetOtherAxisConfig(kGnssSensor).specificSensorSettings);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"simulated device: GNSS stream without receiver settings: " << error.what());
    }
    if (!receiver) {
        return false;
    }
    const GnssStream& fix = stream->second;
    // Whole milliseconds first, so that a rounded-up fraction moves the second.
    const auto time = static_cast<std::int64_t>(std::llround((fix.start + fix.period * sample) * 1000));
    // A time of 100.9996 s becomes 101000 ms, hence second 101 and no remainder; splitting before
    // rounding would give second 100 with 1000 ms.
    const auto whole = static_cast<std::time_t>(time / 1000);
    std::tm utc{};
    gmtime_r(&whole, &utc);
    // Seconds and milliseconds share one field: 7 s and 250 ms are 7250. A full minute stays below
    // 60000, so it fits in 16 bits.
    const auto millis = static_cast<std::uint32_t>(utc.tm_sec * 1000 + time % 1000);
    const std::size_t begin = block.size();
    const bool valid = sample >= fix.validFrom;
    // Both flags change together, so this is 3 from sample validFrom on and 0 before it. The other
    // fields are filled in either way.
    block.push_back(static_cast<std::uint8_t>((valid ? 1U : 0U) | (valid ? 2U : 0U)));
    if (receiver->enableUTC) {
        utils::appendUnsigned(block, static_cast<std::uint32_t>(utc.tm_year + 1900), 16);
        // tm_mon counts from 0 and tm_year from 1900, hence the corrections here and above.
        for (const int part : {utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min}) {
            block.push_back(static_cast<std::uint8_t>(part));
        }
        utils::appendUnsigned(block, millis, 16);
    }
    if (receiver->enableLatLon) {
        utils::appendUnsigned32(block,
                                static_cast<std::uint32_t>(fix.latitude + fix.latitudeStep * static_cast<std::int32_t>(sample)));
        utils::appendUnsigned32(block, static_cast<std::uint32_t>(fix.longitude));
    }
    // Both altitudes zero, then the speed; the fields after it are zero.
    block.resize(block.size() + (receiver->enableAltEllipsoid ? 4 : 0) + (receiver->enableAltMSL ? 4 : 0), 0);
    if (receiver->enableSOG) {
        utils::appendUnsigned(block, fix.speed, 16);
    }
    // Brings the sample to exactly the channel's size, whichever fields are enabled, so the next
    // channel starts where a reader expects it.
    block.resize(begin + channel.Size(), 0);
    return true;
}

// The raw items with their length bytes, including commands that could not be decoded, which
// CommandRecords does not have.
std::vector<CommandItemRecord> SimDevice::CommandItems() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commandItems_;
}

}  // namespace tavorin::sim
