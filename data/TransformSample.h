// Turns the items decoded from one data source (a live link, a replayed
// log, a conversion, a loss fill or a merge) into samples, and answers every
// per-node question about that source.
//
// Locks are always taken in one order: sampleMutex, configMutex, batMutex,
// infoMutex, customChannelsMutex, adcMutex, timingMutex. A thread holding one
// takes only later ones. snMutex, timestampMutex, flashMutex,
// useSampleCountMutex, clockMutex, portMutex and contextMutex are leaves: they may be taken under any
// other lock, and nothing is taken while one of them is held. The node
// validator's lock is never taken under infoMutex or a later lock.
#pragma once

#include <atomic>
#include <boost/circular_buffer.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/TimingInfo.h"
#include "data/ValueType.h"
#include "data/command/FlashCommands.h"
#include "data/config/ConfigChannel.h"
#include "data/config/StatusConfig.h"
#include "dll/ConnectionSettings.h"

namespace tavorin {

class NodeValidator;
class QDPConnection;
class StreamListener;
class TavorinCommands;
class TavorinConfig;

// Battery state of one node and the history of its estimated percentages.
struct BatInfo {
    double voltage = std::numeric_limits<double>::quiet_NaN();
    double batCurrent = std::numeric_limits<double>::quiet_NaN();
    // Oldest first; a full history overwrites its oldest value.
    boost::circular_buffer<double> history{1};
    std::int32_t statusFormat = -1;
    bool externalPower = false;
    std::uint32_t powerFlags = 0;
    bool reportsSoc = false;
};

// Cached radio record version per node, for value conversion.
enum RadioConfigVersion : std::uint32_t {};

// The channels each node sends that its channel map lacks: a node without
// its map sends them in every frame, and the log says so once per channel.
class UnmappedChannels {
public:
    // True only the first time the node's channel is met.
    bool FirstTime(unsigned addrID, std::uint32_t channel);

private:
    std::mutex mutex;
    std::set<std::pair<unsigned, std::uint32_t>> told;
};

class TransformSample {
public:
    using Channels = std::map<std::uint32_t, Channel>;
    using SystemClock = std::function<std::chrono::system_clock::time_point()>;

    // Stands for every node of a source.
    static constexpr unsigned kAllNodes = 0xFFFF;

    TransformSample(const std::wstring& name, ConnectionType type);
    ~TransformSample();
    TransformSample(const TransformSample&) = delete;
    TransformSample& operator=(const TransformSample&) = delete;

    // A live link first, then a file conversion, then a replay; empty when
    // none of them has one.
    static std::shared_ptr<TransformSample> FindTransformer(const std::wstring& name);

    void Init(const std::shared_ptr<QDPConnection>& link);
    const std::shared_ptr<StreamListener>& getListener() const { return listener; }
    const std::shared_ptr<NodeValidator>& getNodeValidator() const { return nodeValidator; }
    std::wstring getPortName() const;
    bool sendConfig(unsigned addrID, const TavorinConfig& config);
    bool sendCommand(unsigned addrID, const TavorinCommands& commands);
    void stop();

    // The time source of the flash directory's freshness; the system clock
    // by default.
    void setClock(SystemClock clock);

    // ---- Per-node flags and configuration ----
    // Sends the node's global sampling record with the flag changed; nothing
    // is stored until the configuration comes back.
    void setTransmit(unsigned addrID, bool transmit);
    bool isTransmitting(unsigned addrID) const;
    // The first call for a node drops its cached attachment kind.
    void setRouted(unsigned addrID, bool routed);
    bool isRouted(unsigned addrID) const;
    void setLogging(unsigned addrID, bool logging);
    bool isLogging(unsigned addrID) const;
    std::uint32_t getLastSn(unsigned addrID) const;
    // A copy the caller may change.
    TavorinConfig getLastConfig(unsigned addrID) const;
    // getLastConfig(addrID).HasConfigs() without the copy: asked for every
    // message.
    bool hasConfigs(unsigned addrID) const;
    // Merges the configuration (may be empty) into the node's and derives
    // the node's caches again.
    void updateConfig(unsigned addrID, const std::shared_ptr<TavorinConfig>& config);
    std::vector<unsigned> getAvailableAddrIDs() const;
    // With validationOnly only the validation state is forgotten.
    void removeNode(unsigned addrID, bool validationOnly);
    // Capacity and values of the node's battery history, oldest first.
    std::vector<double> getBatteryHistory(unsigned addrID, std::size_t* capacity = nullptr) const;

    // ---- Identity and flash directory ----
    // Ignores a response without a hardware type.
    void setServiceInfo(unsigned addrID, const ServiceResponseGetVersion& version);
    ServiceResponseGetVersion getServiceInfo(unsigned addrID) const;
    void setSerialInfo(unsigned addrID, const ServiceResponseGetSerialNr& serial);
    ServiceResponseGetSerialNr getSerialInfo(unsigned addrID) const;
    // For files that do not identify their node: the node's serial number
    // from the hardware type and, with a hardware type, its version
    // response, as if it had answered; node 0 gets nothing.
    void presetIdentity(unsigned addrID, std::uint32_t hardwareType);
    // A serial source's first answer may come while its port is still
    // being learned (see learnPortIdentity): it says serial and is not kept.
    DeviceInfo getDeviceInfo(unsigned addrID) const;
    // The hardware type getDeviceInfo gives, without the copies of the
    // replies: asked for every sample block.
    std::uint32_t getHardwareID(unsigned addrID) const;
    // Starts learning, on a thread of its own, whether a serial source's port
    // is a Bluetooth one: a serial link asks when it starts, so that its
    // reading thread never scans the ports. Without it the first answer that
    // needs the port learns it on the asking thread.
    void learnPortIdentity();
    static bool SupportsFillLoss(const DeviceInfo& info);
    static bool SupportsSampleCounter(const DeviceInfo& info);
    void addFlashItems(unsigned addrID, const FlashListExResponse& response);
    // The ".LOG" file created closest to the time, nearer than
    // maxDifference; fresh tells whether the directory was listed less than
    // a second ago.
    FlashFileItem getClosestFlashItem(unsigned addrID, std::int64_t time, std::uint32_t maxDifference,
                                      bool& fresh) const;
    FlashFileItem getFlashItem(unsigned addrID, const std::wstring& fileName) const;
    // A file the node changed, known without a listing: replaces its entry.
    void setFlashItem(unsigned addrID, const FlashFileItem& item);
    // A file the node changed by an unknown amount: its entry is dropped
    // until the node lists it again, and a download meanwhile reads it to
    // its end.
    void forgetFlashItem(unsigned addrID, const std::wstring& fileName);
    void clearFlashItems(unsigned addrID);
    // Listing answers of the node so far: a change tells that it answered.
    std::uint64_t getFlashListings(unsigned addrID) const;

    // ---- Custom channels (process-wide, per node serial number) ----
    static void CustomChannelAdd(std::uint64_t serialNumber, int channel, const Channel& definition);
    // Channel -1 removes every channel of the serial number.
    static void CustomChannelRemove(std::uint64_t serialNumber, int channel);
    static Channels CustomChannelGet(std::uint64_t serialNumber);
    // Shared with the cache: read only.
    std::shared_ptr<const Channels> getChannelMap(unsigned addrID);
    // Moves whenever the node tables, a cached timing or the custom
    // channels change, never back: what a caller keeps from the per-node
    // answers above stays good while it stands. Both counters only grow,
    // so their sum moves with either.
    std::uint64_t getDecodeGeneration() const { return decodeGeneration.load() + customChannelsGeneration.load(); }

    // ---- Timing and loss accounting ----
    TimingInfo getTimingInfo(unsigned addrID) const;
    void DetermineHardwareTimings(unsigned addrID, TimingInfo& info) const;
    TimingSettings getTimingSettings(unsigned addrID, std::uint32_t samplesInFrame, std::uint32_t sn);
    // count is the block's sample count under the plain slot rule and the
    // frame's sample count that the tick rules give back.
    double getTimestampFromFrameNumber(std::uint32_t frameNumber, const TimingInfo& info, std::uint32_t& count) const;
    double getTimestampFromFrameNumberV2(std::uint32_t frameNumber, const TimingInfo& info,
                                         std::uint32_t& count) const;
    double getTimestampFromSampleCount(std::uint32_t sampleCount, const TimingInfo& info) const;
    std::uint32_t frameNumberToSampleCount(std::uint32_t frameNumber, const TimingInfo& info) const;
    std::uint32_t sampleCountToFrameNumber(std::uint32_t sampleCount, std::uint8_t slot, const TimingInfo& info) const;
    std::vector<std::uint32_t> getSnInRange(unsigned addrID, std::uint32_t from, std::uint32_t to) const;
    // False for a sample to leave out: one stored with valid timing, from
    // the node's newest frame or an earlier one, at or shortly before the
    // newest time: a repeat, or a late frame whose samples the newer one
    // already counted lost.
    bool setTimeAndLost(unsigned addrID, Sample& sample, const TimingSettings& settings, bool store);
    // setTimeAndLost with store for each sample of a block in order, the
    // lock taken once; the samples to leave out are removed. Returns how
    // many were.
    std::size_t setTimesAndLost(unsigned addrID, std::vector<Sample>& samples, const TimingSettings& settings);
    void setGatewayTime(unsigned addrID, Sample& sample, std::uint32_t frameNumber, float phase);
    // The node's next sample is counted against nothing before it.
    void forgetLastTimestamp(unsigned addrID);
    bool interpolateSample(unsigned addrID, Sample& result, const Sample& next) const;
    void setLastSample(unsigned addrID, const Sample& sample);
    void enableInterpolation(bool on);
    bool getInterpolationEnabled() const;
    bool getUseSampleCount(unsigned addrID);
    void setUseSampleCount(unsigned addrID, bool on);
    // Node 0xFFFF clears every node.
    void clearCachedInfo(unsigned addrID);
    double getLastTimestamp() const;

    // ---- Value conversion ----
    // Raw counts of the fixed-length records times their range factor;
    // nothing without the node's record.
    void setAccel(unsigned addrID, const std::vector<std::int32_t>& values, Sample& sample) const;
    void setCompass(unsigned addrID, const std::vector<std::int32_t>& values, Sample& sample) const;
    void setGyro(unsigned addrID, const std::vector<std::int32_t>& values, Sample& sample) const;
    enum RangeRecord : std::uint8_t { RANGE_ACCEL = 0, RANGE_COMPASS = 1, RANGE_GYRO = 2 };
    // A block's range factors, each looked up at its first use: the
    // configuration lock is then taken once per block, not per value.
    struct RangeFactors {
        bool looked[3] = {};
        bool held[3] = {};
        double value[3] = {};
    };
    // What decoding a block of the node asks for, read under one lock
    // taking: kept until the node tables, the custom channels or a node's
    // timing change.
    struct BlockContext {
        std::shared_ptr<const Channels> channels;
        std::uint32_t hardwareID = 0;
        bool useSampleCount = false;
        // Only a cached, valid timing; else getTimingInfo derives it anew.
        bool timingKnown = false;
        TimingInfo timing;
        // A factor whose lookup failed is left to the block to ask for.
        RangeFactors factors;
        // The source's record of channels logged without a map; none: each
        // is logged.
        std::shared_ptr<UnmappedChannels> unmapped;
    };
    BlockContext getBlockContext(unsigned addrID);
    // getTimingSettings with the timing and counting of the context.
    TimingSettings getTimingSettings(unsigned addrID, std::uint32_t samplesInFrame, std::uint32_t sn,
                                     const BlockContext& context);
    // As setAccel, setCompass and setGyro, with the factor from factors.
    void setRange(unsigned addrID, RangeRecord record, const std::int32_t* values, std::size_t count,
                  RangeFactors& factors, Sample& sample) const;
    void setTriple(unsigned addrID, const std::vector<double>& values, Sample& sample, std::uint32_t channelNumber,
                   const Channel& channel) const;
    void setSingle(unsigned addrID, const std::vector<double>& values, Sample& sample, const Channel& channel) const;
    void setADC(unsigned addrID, const std::vector<double>& values, Sample& sample, const Channel& channel) const;
    // bytes holds channel.Size() bytes of the channel.
    void setOther(unsigned addrID, const unsigned char* bytes, Sample& sample, std::uint32_t channelNumber,
                  const Channel& channel) const;
    void setRTC(const std::vector<double>& values, Sample& sample) const;
    void setRSSI(unsigned addrID, std::int16_t raw, Sample& sample);
    // False only for ADC channels while raw ADC samples are asked for.
    static bool getEnableConversion(const Channel& channel);
    static void setUseRawADCSamples(bool on);
    void setBiasTable(unsigned addrID, const std::string& text);
    std::string getBiasTable(unsigned addrID) const;

    // ---- Status measurements ----
    // Factors that turn raw status measurements into physical values: for
    // version 0 one per fixed reading byte, for version 1 one per measurement
    // id; none for any other version.
    static std::vector<double> GetStatusConversionValues(StatusConfigVersion version);

    // The measurement a version-1 status item carries: the high 4 bits of its
    // first byte.
    static StatusMeasurementID GetStatusMeasurementID(const std::uint8_t* item);
    // Bytes of a version-1 status item: 2 for the known ids 0-7, 1 otherwise.
    static std::uint32_t GetStatusMeasurementLength(StatusMeasurementID id);
    // Sets battery, inside temperature and external input from the three
    // version-0 reading bytes; other entries stay.
    static void ParseStatusV0Data(const std::uint8_t* readings, const std::vector<double>& factors,
                                  std::map<StatusMeasurementID, StatusValue>& status);
    // Sets the entry of one 2-byte version-1 item (12-bit raw value); an
    // unknown id changes nothing.
    static void ParseStatusV1Data(const std::uint8_t* item, const std::vector<double>& factors,
                                  std::map<StatusMeasurementID, StatusValue>& status);

    // The status reading of a block's sample: three readings when the
    // channel has values, else one measurement item.
    void setStatus(const std::uint8_t* data, Sample& sample, const Channel& channel) const;
    // Status that came without a sample, kept until a sample of the node
    // takes it.
    void setPendingStatusSample(unsigned addrID, const std::map<StatusMeasurementID, StatusValue>& status);
    std::map<StatusMeasurementID, StatusValue> getPendingStatusSample(unsigned addrID);
    // Keeps the node's battery state and, for a node that does not report its
    // charge itself, adds the estimated charge to a map with a voltage.
    void UpdateBatPercentage(unsigned addrID, std::map<StatusMeasurementID, StatusValue>& status);

    // ---- Sensor modulo and sampling frequency ----
    // The modulus that keeps a sensor's rate, within its maximum, when the
    // node's global rate goes from previousRate to newRate; none when it is
    // above the largest the record's field carries.
    static std::optional<std::uint32_t> calculateSensorModulo(
        const std::uint16_t& newRate, const std::uint16_t& previousRate, const std::uint32_t& maxRate,
        const std::uint32_t& modulo, bool keepRate,
        std::uint32_t largest = std::numeric_limits<std::uint32_t>::max());
    // Samples per second of a sensor (instance -1: any); -1 when the node or
    // its global rate is missing.
    double getSamplingFrequency(unsigned addrID, ConfigType type, std::uint32_t sensorID, int instance) const;
    static void setAutoUpdateSensorSamplingRate(bool on);

    static std::atomic<bool> useRawADCSamples;
    static std::atomic<bool> autoUpdateSensorSamplingRate;

private:
    // What a node's configuration gives every block and sample; dropped
    // whenever the configuration changes.
    struct CachedChannels {
        std::shared_ptr<const Channels> channels;
        // Custom-channel generation and serial number the map was built for.
        std::uint64_t generation = 0;
        std::uint64_t serialNr = 0;
        // Range factors looked up so far, by record kind; absent kinds too.
        struct Factor {
            ConfigType kind;
            bool held;
            double value;
        };
        std::vector<Factor> factors;
    };

    // The records to send back so that the sensors keep their rates after a
    // change of the node's global rate; under configMutex.
    TavorinConfig updateSensorModulo(unsigned addrID, unsigned previousRate);
    void updateConfigLocked(unsigned addrID, const std::shared_ptr<TavorinConfig>& config, TavorinConfig& changes);
    // Copies the custom channels of a serial number with the generation they
    // belong to.
    static Channels customChannelsAt(std::uint64_t serialNumber, std::uint64_t& generation);
    // The node's serial number, 0 when unknown; takes infoMutex.
    std::uint64_t serialNumberOf(unsigned addrID) const;
    bool useSampleCountOf(unsigned addrID);
    // The kind of the serial port; settled is false while it is being learned.
    DeviceConnection serialPortKind(bool& settled) const;
    // setTimeAndLost with timestampMutex held.
    bool timeAndLostLocked(unsigned addrID, Sample& sample, const TimingSettings& settings, bool store);
    // The node's range factor of the first record kind held; false without.
    bool rangeFactor(unsigned addrID, std::initializer_list<ConfigType> kinds, double& factor) const;
    // The same with configMutex held.
    bool rangeFactorLocked(unsigned addrID, std::initializer_list<ConfigType> kinds, double& factor) const;
    // Fills the record's entry of factors; with `locked` configMutex is held.
    void lookUpRange(unsigned addrID, RangeRecord record, RangeFactors& factors, bool locked) const;
    // Whether another sensor of the node is preferred for the quantity.
    bool otherSensorPreferred(unsigned addrID, ValueType type, std::uint8_t sensorID) const;
    void decodeGnss(unsigned addrID, const unsigned char* bytes, Sample& sample, const Channel& channel) const;

    mutable std::mutex configMutex;
    mutable std::mutex flashMutex;
    mutable std::mutex infoMutex;
    mutable std::mutex timingMutex;
    mutable std::mutex snMutex;
    mutable std::mutex sampleMutex;
    mutable std::mutex adcMutex;
    mutable std::mutex timestampMutex;
    mutable std::mutex batMutex;
    mutable std::mutex useSampleCountMutex;
    mutable std::mutex clockMutex;
    mutable std::mutex portMutex;

    std::shared_ptr<StreamListener> listener;
    std::shared_ptr<NodeValidator> nodeValidator;

    std::atomic<bool> firstFrame{true};
    // Read for every message without a lock; changed under sampleMutex.
    std::atomic<bool> interpolationEnabled{false};
    const ConnectionType connectionType;
    SystemClock clock;

    mutable std::map<unsigned, TimingInfo> timingInfo;
    mutable std::map<unsigned, std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>> adcInfo;
    std::map<unsigned, BatInfo> batInfo;
    mutable std::map<unsigned, RadioConfigVersion> radioConfigVersions;
    // A node's newest time, the frame it came in and the timing it was
    // reckoned with; not counted for a time a gateway reported, which no
    // sample is counted against.
    struct LastTime {
        double time = 0;
        bool counted = false;
        TimingInfo timing;
        std::uint32_t sn = 0;
    };
    std::map<unsigned, LastTime> lastTimestamps;
    // A node's entry of lastTimestamps while a block's samples are timed:
    // found once per block. Once the block has stored it, its timing is a
    // copy of the block's, compared with it once.
    struct LastTimeCursor {
        std::map<unsigned, LastTime>::iterator entry;
        bool storedByBlock = false;
        bool sameAsBlock = false;
    };
    // timeAndLostLocked through the cursor, which follows what it stores.
    bool timeAndLostAt(unsigned addrID, Sample& sample, const TimingSettings& settings, bool store,
                       LastTimeCursor& cursor);
    std::map<unsigned, std::uint32_t> lastSn;
    std::map<unsigned, Sample> lastSamples;
    std::map<unsigned, bool> useSampleCount;
    std::map<unsigned, ServiceResponseGetVersion> serviceInfo;
    std::map<unsigned, ServiceResponseGetSerialNr> serialInfo;
    mutable std::map<unsigned, DeviceConnection> deviceConnections;
    // Under portMutex: one lookup per port name.
    mutable std::wstring portLearnedFor;
    mutable std::shared_future<DeviceConnection> portKind;
    std::map<unsigned, std::map<StatusMeasurementID, StatusValue>> pendingStatus;
    // pendingStatus.size(), set under infoMutex: most messages find none
    // without taking it.
    std::atomic<std::size_t> pendingNodes{0};
    std::map<unsigned, bool> routed;
    std::map<unsigned, bool> logging;
    std::map<unsigned, std::map<std::wstring, FlashFileItem>> flashItems;
    std::map<unsigned, std::chrono::system_clock::time_point> flashItemsTime;
    std::map<unsigned, std::uint64_t> flashListings;
    std::map<unsigned, std::shared_ptr<TavorinConfig>> lastConfig;
    // Bumped by every change of a node's configuration or identity: the
    // gateway whose radio record nodes without their own borrow is looked
    // for again only then.
    mutable std::atomic<std::uint64_t> nodeTablesGeneration{1};
    struct BorrowedRadio {
        std::uint64_t generation = 0;
        bool found = false;
        unsigned gateway = 0;
    };
    // Under configMutex.
    mutable BorrowedRadio borrowedRadio;
    mutable std::map<unsigned, CachedChannels> channelMaps;
    std::map<unsigned, std::map<ValueType, std::uint32_t>> sensorIDs;
    // Under infoMutex.
    std::map<unsigned, std::string> biasTables;
    // Bumps both generations: every change that a node's block context
    // reads.
    void tablesChanged() const;
    // Bumped with nodeTablesGeneration and whenever cached timing goes.
    mutable std::atomic<std::uint64_t> decodeGeneration{1};
    struct CachedContext {
        std::uint64_t generation = 0;
        std::uint64_t customGeneration = 0;
        BlockContext context;
    };
    // A leaf lock: nothing else is taken while it is held.
    mutable std::mutex contextMutex;
    std::map<unsigned, CachedContext> blockContexts;
    const std::shared_ptr<UnmappedChannels> unmappedChannels = std::make_shared<UnmappedChannels>();

    static std::mutex customChannelsMutex;
    static std::map<std::uint64_t, Channels> customChannels;
    // Bumped by every add or remove that passes its checks, so that every
    // cached map, of every node and transformer, picks the change up.
    static std::atomic<std::uint64_t> customChannelsGeneration;
};

}  // namespace tavorin
