// A simulated device on one line: a gateway with nodes behind it, or one
// node attached directly. It answers what a link and its validator send,
// with its own small transport endpoint, and streams samples on demand.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GenericSensorConfig.h"
#include "io/headers/ProtocolVersion.h"
#include "io/headers/SubProtocolHeader.h"
#include "sim/SimFaults.h"
#include "sim/SimFlashLog.h"
#include "sim/SimLoader.h"
#include "sim/SimStorage.h"
#include "sim/SimTransport.h"
#include "sim/TedsRelayChannels.h"

namespace tavorin::sim {

// One extended entry of a version answer: type 0 application, 3 sub-board
// ("name.PCAHEX"), 4 sub-board firmware.
struct VersionEntry {
    std::uint8_t type = 0;
    std::array<std::uint8_t, 3> version{};
    std::string name;
    std::string versionInfo;
    std::string options;
};

// What a version answer tells of a device's hardware and firmware.
struct FirmwareIdentity {
    std::uint32_t hardwareID = 32;
    std::uint8_t optionCode = 0;
    std::uint8_t revision = 1;
    std::uint8_t firmwareID = 1;
    std::uint32_t pcaNumber = 0x1020;
    std::array<std::uint8_t, 3> version{1, 2, 3};
    std::vector<VersionEntry> entries;

    // The layout-1 version payload.
    std::vector<std::uint8_t> VersionPayload() const;
};

// The payloads of a node's version and serial-number answers.
struct NodeIdentity {
    std::vector<std::uint8_t> version;
    std::vector<std::uint8_t> serial;

    // Layout-1 version payload of the hardware type with firmware version
    // 1.2.3; the serial number carries the type and the node number.
    static NodeIdentity Node(unsigned hardwareID, unsigned number);
    // Hardware type 4, which every reader takes for a gateway.
    static NodeIdentity Gateway(unsigned number);
    static NodeIdentity Firmware(const FirmwareIdentity& firmware, unsigned number);
};

struct SimNodeSpec {
    unsigned address = 1;
    TavorinConfig config;
    // Answered to requests of descriptor type 1.
    TavorinConfig capabilities;
    NodeIdentity identity = NodeIdentity::Node(32, 1);
    // Seconds added to the device clock in the node's get-clock answer.
    std::int64_t clockOffset = 0;
    bool routed = false;
    // The node's slot in the radio cycle: its frame numbers are the cycle's
    // start plus the slot, so that nodes of one gateway never share one.
    std::uint32_t slot = 0;
    bool sendRSSI = false;
    std::int16_t rssi = -60;
    // Replaces the channel map of the configuration when not empty.
    std::map<unsigned, Channel> channels;
    // The node's flash at the start, its read block size and the entries
    // of one listing answer.
    std::vector<SimFile> files;
    unsigned flashBlock = 1000;
    unsigned listEntries = 8;
    // The flash status answer; unset: version 0 with every field 0.
    std::optional<SimFlashStatus> flashStatus;
    // Milliseconds a reboot keeps the node silent.
    std::uint64_t bootTimeMs = 2000;
    // Milliseconds from a sub-component's loader run to its done report.
    std::uint64_t subLoaderMs = 1000;
    // The identity answered after the first reboot, when set.
    std::optional<NodeIdentity> identityAfterReboot;
    // Milliseconds the version and serial-number answers wait (sent by the
    // device's Tick), as a node busy starting up keeps them.
    std::uint64_t identityDelayMs = 0;
    // A data-acquisition node with a 1-Wire relay on each input channel: it
    // answers the TEDS channel commands and the set-operating-mode request.
    bool tedsRelays = false;
};

// A reprogramming message a node received, with the answer it gave.
struct LoaderRecord {
    std::uint64_t time = 0;
    unsigned address = 0;
    LoaderMessage type = LoaderMessage::LockFlash;
    std::vector<std::uint8_t> payload;
    std::optional<LoaderReply> reply;
};

// A flash command a node received, with the answers it gave (none when the
// faults leave it unanswered).
struct FlashRecord {
    std::uint64_t time = 0;
    unsigned address = 0;
    TavorinCommands request;
    std::vector<TavorinCommands> answers;
};

// A configuration item a node received, write or request, with its length
// field first as it came.
struct ConfigRecord {
    std::uint64_t time = 0;
    unsigned address = 0;
    std::vector<std::uint8_t> item;
    bool request = false;
};

// A command item a node received, its length field first as it came.
struct CommandItemRecord {
    std::uint64_t time = 0;
    unsigned address = 0;
    std::vector<std::uint8_t> item;
};

// One frame as it crossed the line, with its decoded headers.
struct SimFrame {
    Direction direction = Direction::Send;
    FrameKind kind = FrameKind::Any;
    std::vector<std::uint8_t> payload;
    std::shared_ptr<HeaderMap> headers;
    // The device's clock, in milliseconds.
    std::uint64_t time = 0;
};

// The value a node sends for (channel, value index, sample number), cut to
// the channel's word size: tests recompute it.
std::uint32_t PatternValue(unsigned address, unsigned channel, unsigned valueIndex, std::uint32_t sample,
                           unsigned wordSize);

// Walks the serial frames of a byte stream: `frame` gets the payload range
// and version of every frame with a valid check sum, `rejected` the start of
// every frame found broken. Returns where an incomplete frame begins.
unsigned ScanFrames(const std::vector<std::uint8_t>& stream,
                    const std::function<void(unsigned start, unsigned end, ProtocolVersion version)>& frame,
                    const std::function<void(unsigned at)>& rejected = {});

class SimDevice {
public:
    struct Options {
        ProtocolVersion version = PROTOCOL_VERSION_4;
        unsigned padding = 4;
        unsigned echoMtu = 256;
        bool setClockResult = true;
        // Configuration writes are answered with the merged configuration.
        bool echoConfigWrites = false;
        // Nodes stream from the start instead of after their first request.
        bool streamAtOnce = false;
        std::uint32_t seed = 1;
        // Milliseconds every answer but a transport acknowledgement waits,
        // sent from Tick (a round-trip time).
        std::uint64_t replyDelayMs = 0;
        // Keep every frame for Frames(); long runs switch it off.
        bool record = true;
        // Milliseconds; the transport's repeat window and the clock answers
        // read it. Steady time when empty.
        std::function<std::uint64_t()> clock;
    };

    explicit SimDevice(Options options);
    ~SimDevice();
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    void AddNode(SimNodeSpec node);
    // Starts receiving from the transport; the device writes to it too.
    void Attach(std::shared_ptr<SimTransport> transport);
    void Detach();

    // Bytes from the link: serial frames, or one payload for unframed
    // carriers.
    void Receive(const std::vector<std::uint8_t>& bytes);

    // Sends the next `frames` data frames of every streaming node.
    void Step(unsigned frames);
    // Streams from a thread of its own: each node at its frame rate (paced)
    // or every node as fast as the transport takes the frames.
    void Run(bool paced);
    void StopRunning();
    // Whether the node streams.
    bool Streaming(unsigned address) const;
    // The data frame a node sends next, without sending it.
    std::vector<std::uint8_t> NextDataPayload(unsigned address);
    // Frames per second of the node (its radio cycle).
    double FrameRate(unsigned address) const;

    // Not guarded: set faults while no traffic flows.
    SimFaults& Faults() { return faults_; }
    // Releases acknowledgements held by the delay fault.
    void ReleaseAcks();

    std::vector<SimFrame> Frames() const;
    void ClearFrames();
    // Frames of the other protocol version, ignored.
    unsigned ForeignFrames() const;
    // Service requests and commands that got no answer.
    unsigned Unanswered() const;
    TavorinConfig Config(unsigned address) const;
    // A node's flash and firmware loader. Not guarded: use them while no
    // traffic flows.
    SimStorage& Storage(unsigned address);
    SimLoader& Loader(unsigned address);
    // Formats that restored the node's default configuration.
    unsigned ConfigFormats(unsigned address) const;
    // Whether the node is rebooting, silent until its boot time has passed.
    bool Rebooting(unsigned address) const;
    // Does what fell due on the clock: a rebooting node on its own line
    // leaves it and comes back after its boot time; a sub-component's loader
    // reports done. Not to be called on the transport's thread.
    void Tick();
    std::vector<LoaderRecord> LoaderRecords() const;
    std::vector<FlashRecord> FlashRecords() const;
    // Every command request the nodes received, in order, without answers.
    std::vector<FlashRecord> CommandRecords() const;
    std::size_t CommandsReceived() const;
    // Every configuration item the nodes received, in order.
    std::vector<ConfigRecord> ConfigRecords() const;
    // Merges the records into the node's configuration as a write does, with
    // no answer: a change made on the node itself, told by the next request.
    void MergeConfig(unsigned address, const TavorinConfig& records);

    // The node's flash log: a file of its storage table whose records are
    // the data frames the node produced, also while its transmission was
    // off, generated when read. Their counters are frame numbers, or the
    // node's sample count while its logging record asks for sample numbers.
    void SetFlashLog(unsigned address, FlashLog log);
    // The node's answer to flash status requests from now on.
    void SetFlashStatus(unsigned address, SimFlashStatus status);
    // The entries of one listing answer of the node from now on.
    void SetListEntries(unsigned address, unsigned entries);
    // Not guarded: set while no traffic flows.
    LoggingFaults& LoggingFaultsOf(unsigned address);
    // The TEDS relays of a node made with `tedsRelays`. Not guarded: set
    // while no traffic flows.
    tavorin::test::TedsRelayChannels& TedsRelays(unsigned address);
    void SetLogging(unsigned address, bool on);
    bool Logging(unsigned address) const;
    // While held, the node's logging service keeps its requests of that
    // type (open, read ...) unanswered; the release answers them in order.
    void HoldLogging(unsigned address, unsigned type, bool hold);
    // The node's data frames whose frame number `drop` picks never reach the
    // link; its flash log keeps them.
    void DropFrames(unsigned address, std::function<bool(std::uint32_t frame)> drop);
    // The node's data frames that `late` picks reach the link right after
    // the node's next frame, as a radio retry does.
    void SwapFrames(unsigned address, std::function<bool(std::uint32_t frame)> late);
    // The node's data frames that `repeat` picks reach the link twice.
    void RepeatFrames(unsigned address, std::function<bool(std::uint32_t frame)> repeat);
    // The logging requests (stop, open, close, read) the nodes received,
    // decoded, with the answers they gave.
    std::vector<FlashRecord> LoggingRecords() const;
    // The record a reader of the node's flash log rebuilds of the frame:
    // addressing and frame headers without RSSI, the data tag, the items.
    std::vector<std::uint8_t> FrameRecord(unsigned address, std::uint32_t frame);

    // ---- Status requests ----
    // A status request a node took, with the destination its frame carried:
    // a request to every node is taken by each of them with 0xFFFF.
    struct StatusRequest {
        std::uint64_t time = 0;
        unsigned address = 0;
        unsigned destination = 0;
    };
    std::vector<StatusRequest> StatusRequests() const;

    // ---- GNSS stream ----
    // The fixes a node's GNSS channel carries instead of the value pattern:
    // fix k is dated `start` + k * `period` (Unix seconds, UTC, milliseconds
    // kept), its latitude moves by `latitudeStep` per fix (1e-7 degrees) and
    // its navigation is valid from fix `validFrom` on. The fields follow the
    // node's receiver settings.
    struct GnssStream {
        double start = 1706778300.0;  // 2024-02-01 09:05:00
        double period = 1.0;
        std::int32_t latitude = 520000000;
        std::int32_t latitudeStep = 100;
        std::int32_t longitude = 69000000;
        // Centimetres per second.
        std::uint16_t speed = 140;
        std::uint32_t validFrom = 0;
    };
    void SetGnssStream(unsigned address, GnssStream stream);
    // Every command item the nodes received, in order: what a sender put on
    // the line, before the node decoded it.
    std::vector<CommandItemRecord> CommandItems() const;

private:
    struct Node;
    struct Inbound;

    void ReceiveFrames();
    void ReceivePayload(const std::vector<std::uint8_t>& payload);
    void Transport(Node& node, const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload,
                   unsigned transportStart, unsigned end);
    void Deliver(Node& node, unsigned sender, const std::vector<std::uint8_t>& body,
                 const std::shared_ptr<HeaderMap>& headers);
    void Serve(Node& node, unsigned sender, const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end,
               const std::shared_ptr<HeaderMap>& headers);
    void ServeItems(Node& node, const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end,
                    unsigned width);
    void ServeConfig(Node& node, const std::vector<std::uint8_t>& item, std::vector<std::uint8_t> received);
    void ServeCommand(Node& node, const std::vector<std::uint8_t>& item);
    // Answers a flash command; false when the type is not served.
    bool ServeFlash(Node& node, const TavorinCommands& request);
    // Answers a request of the logging service; false when the type is not
    // one of stop, open, close and read.
    bool ServeLogging(Node& node, const TavorinCommands& request);
    // The flash log's records of the frames produced so far, made as the
    // frames come.
    const std::vector<FlashLogRecord>& FlashLogRecords(Node& node) const;
    // `start` is the service header's first byte; the message runs to the end.
    void ServeService(Node& node, unsigned sender, const std::vector<std::uint8_t>& bytes, unsigned start);
    void ServeLoader(Node& node, unsigned sender, const std::vector<std::uint8_t>& bytes, unsigned end,
                     const std::shared_ptr<HeaderMap>& headers);
    void SendLoaderReply(Node& node, unsigned dest, LoaderReply reply, std::uint64_t delayMs = 0);
    void Reboot(Node& node);
    bool Silent(const Node& node) const;
    void SendAnswer(Node& node, unsigned dest, const std::shared_ptr<SubProtocolHeader>& extra,
                    const std::vector<std::uint8_t>& body, FrameKind kind, std::uint64_t extraDelayMs = 0);
    void SendPayload(FrameKind kind, const std::shared_ptr<HeaderMap>& headers,
                     const std::vector<std::uint8_t>& body);
    void StreamNode(Node& node);
    std::vector<std::uint8_t> DataPayload(Node& node, std::shared_ptr<HeaderMap>* headers);
    // The data item of the node's frame with that index (0 the first), and
    // its headers.
    std::vector<std::uint8_t> DataPayloadAt(const Node& node, std::uint32_t index,
                                            std::shared_ptr<HeaderMap>* headers) const;
    std::uint32_t FrameNumberAt(const Node& node, std::uint32_t index) const;
    std::uint64_t Now() const;

    Options options_;
    std::shared_ptr<SimTransport> transport_;
    mutable std::mutex mutex_;
    std::map<unsigned, std::unique_ptr<Node>> nodes_;
    std::vector<std::uint8_t> pending_;
    std::vector<SimFrame> frames_;
    std::vector<std::vector<std::uint8_t>> heldAcks_;
    SimFaults faults_;
    std::thread runner_;
    std::condition_variable stopRunning_;
    // Cleared without the lock, so that stopping never waits behind a pass.
    std::atomic<bool> running_{false};
    unsigned foreign_ = 0;
    unsigned unanswered_ = 0;
    std::vector<LoaderRecord> loaderRecords_;
    std::vector<FlashRecord> flashRecords_;
    std::vector<FlashRecord> loggingRecords_;
    std::vector<FlashRecord> commandRecords_;
    std::vector<ConfigRecord> configRecords_;
    struct Delayed {
        std::uint64_t due = 0;
        FrameKind kind = FrameKind::Any;
        std::shared_ptr<HeaderMap> headers;
        std::vector<std::uint8_t> body;
    };
    // In the order they fall due, the earliest first.
    std::vector<Delayed> delayed_;

    // ---- Status requests ----
    void RecordStatusRequest(const Node& node, unsigned group, unsigned type);
    // The destination of the payload being served.
    unsigned servedDestination_ = 0;
    std::vector<StatusRequest> statusRequests_;

    // ---- GNSS stream ----
    // Appends the node's fix for `sample` when the channel is its GNSS
    // channel and it has a stream; false otherwise.
    bool AppendGnssFix(const Node& node, const Channel& channel, std::uint32_t sample,
                       std::vector<std::uint8_t>& block) const;
    std::map<unsigned, GnssStream> gnssStreams_;
    std::vector<CommandItemRecord> commandItems_;
};

// The time-of-flight stream: a node whose configuration holds a ToF
// descriptor sends, per sample, the zone readings of one sensor group on the
// descriptor's sampling channel. Readings lie on both sides of a viewer's
// default range, and every 16th is the no-target code (the word's sign bit
// alone); tests recompute them.
bool IsTOFChannel(const Channel& channel);
std::int32_t TOFZoneReading(unsigned address, unsigned zone, std::uint32_t sample, unsigned wordSize);
struct TOFStreamSettings {
    unsigned samplingChannel = 9;
    unsigned wordSize = 16;
    unsigned sensorCount = 4;
    unsigned interlacingFactor = 4;
    unsigned mod = 1;
    // 0: 4 x 4 zones per sensor, 1: 8 x 8.
    unsigned zones = 1;
};
// The other-axis record with one ToF descriptor (sensor 10) of these settings.
std::shared_ptr<GenericSensorConfig> TOFRecord(const TOFStreamSettings& settings);

}  // namespace tavorin::sim
