// Sample timing: a node's TimingInfo, the three clocks (radio slots, 60 MHz
// ticks, samples), timestamps and loss accounting.
#include <cmath>
#include <iomanip>

#include "data/SampleData.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

constexpr double kTicksPerSecond = 60000000.0;
// Added to a slot's tick time by rule V1.
constexpr double kSlotTickDelay = 3500.0;
// Rule V1 times a frame from the slot this many slots plus one cycle before it.
constexpr std::uint32_t kSlotLead = 2;
// Rule V2 works from the frame this many cycles back.
constexpr std::uint32_t kV2CyclesBack = 4;
// Added in periods before the floor in firstSampleAt, so that a quotient a hair below a whole
// number still reaches it.
constexpr double kOnInstantPeriods = 0.000001;
constexpr double kOnInstantSeconds = 0.000000001;
// The number of cycles that sampleCountToFrameNumber tries in each direction around its estimate.
constexpr int kSearchCycles = 10;
// Bounds, in seconds, which steps back are logged as small rollbacks; it has no part in whether a
// sample is kept.
constexpr double kRollbackSpan = 1.0;
// Radio cycles a frame may come late and still be taken for a late frame
// (radio retries, gateway queues); a node that steps back further started
// over.
constexpr double kLateCycles = 8;

constexpr unsigned kTriggerSlots = 0;
constexpr unsigned kTriggerSamples = 1;
constexpr unsigned kHardwareV2Timing = 32;
constexpr unsigned kHardwareLateTicks = 10;
// In ticks: -73000 ticks of 60 MHz are about -1.22 ms.
constexpr double kFamilyTickOffset = -73000.0;
constexpr double kLateTickOffset = 5000.0;
constexpr double kFamilyTimeOffset = -0.005;
// In sample periods, so the shift in seconds depends on the rate: at 100 Hz it is -0.42 s.
constexpr double kV2OffsetPeriods = -42.0;

// A zero cycle length would divide by zero: steps and remainders use 1.
std::uint32_t cycle(const TimingInfo& info) { return info.nSlots == 0 ? 1 : info.nSlots; }

// Rounds to the nearest sample number. Negative, infinite and NaN input gives 0, and a value
// beyond 32 bits stays at the largest number instead of wrapping.
std::uint32_t roundedCount(double value)
{
    if (!std::isfinite(value) || value <= 0.0) {
        return 0;
    }
    return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(std::llround(value));
}

// The whole part of a finite value, wrapped to 32 bits as an unsigned
// difference would be.
std::uint32_t wrapped(double value)
{
    // The bound lies just below 2^63, past which the conversion to 64 bits would be undefined.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
        return 0;
    }
    // The step through a signed type makes -1.0 become 0xFFFFFFFF; converting a negative double
    // straight to unsigned is undefined.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

// Cuts off the fraction, so 3.5 gives 3 and -0.5 gives 0; values that do not fit give 0.
std::int64_t wholeTowardZero(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
        return 0;
    }
    return static_cast<std::int64_t>(value);
}

// The sample instant at or after t, numbered from 0 at time 0.
std::uint32_t firstSampleAt(double t, double period)
{
    // With a period of 0.01 s, t = 0.025 gives k = 2 and the result 3.
    double k = std::floor(t / period + kOnInstantPeriods);
    // An instant that falls on t belongs to t itself. With t = 0.02 and a period of 0.01 s, k
    // steps back from 2 to 1 and the result is 2, not 3.
    if (std::fabs((t / period - k) * period) < kOnInstantSeconds) {
        k = std::floor((t - period) / period + kOnInstantPeriods);
    }
    return wrapped(k + 1.0);
}

// How far back a late frame's samples may lie, in seconds.
double lateWindow(const TimingInfo& info)
{
    // With 10 slots per cycle at 100 slots per second this is 8 * 10 / 100 = 0.8 s. Without a
    // frame rate the window is empty, and no sample counts as late.
    return info.frameRate > 0 ? kLateCycles * cycle(info) / info.frameRate : 0;
}

// Whether two timings place and number samples alike.
bool sameTimeBase(const TimingInfo& a, const TimingInfo& b)
{
    // Every field that moves a time, a sample number or a loss count belongs in this comparison.
    // If a new one were left out, samples reckoned on two different bases would be counted against
    // each other.
    return a.useTickTiming == b.useTickTiming && a.valid == b.valid && a.zeroPackets == b.zeroPackets &&
           a.addFrameOffset == b.addFrameOffset && a.useV2Timing == b.useV2Timing && a.nSlots == b.nSlots &&
           a.modulo == b.modulo && a.frameRate == b.frameRate && a.sampleRate == b.sampleRate &&
           a.frameSize == b.frameSize && a.tickOffset == b.tickOffset && a.timeOffset == b.timeOffset;
}

// Times in loss lines are at least five characters, '0'-padded.
struct PaddedTime {
    double seconds;
};

std::wostream& operator<<(std::wostream& out, const PaddedTime& time)
{
    // The width holds for one output only, but the fill character would stay, so it is set back to
    // a space. 1.5 prints as 001.5, and -1.5 as -01.5 because the padding goes after the sign.
    return out << std::setfill(L'0') << std::internal << std::setw(5) << time.seconds << std::setfill(L' ');
}

}  // namespace

// Builds a node's timing from its stored records, its device identity and its last frame number,
// and keeps the result until clearCachedInfo removes it. A timing that is not valid is stored too
// but never served from the cache, so it is worked out again on each call until what it lacks has
// arrived. The timing lock is not held during this work.
TimingInfo TransformSample::getTimingInfo(unsigned addrID) const
{
    {
        std::lock_guard<std::mutex> lock(timingMutex);
        const auto cached = timingInfo.find(addrID);
        if (cached != timingInfo.end() && cached->second.valid) {
            return cached->second;
        }
    }

    RadioConfig radio;
    GlobalSamplingConfig global;
    bool hasRadio = false;
    bool hasGlobal = false;
    unsigned lowest = 0;
    {
        std::lock_guard<std::mutex> lock(configMutex);
        const auto own = lastConfig.find(addrID);
        if (own != lastConfig.end() && own->second) {
            const TavorinConfig& config = *own->second;
            lowest = config.GetLowestModulo();
            hasRadio = config.HasConfig(CONFIG_RADIO);
            hasGlobal = config.HasConfig(CONFIG_GLOBAL_SAMPLING);
            if (hasRadio) {
                radio = config.GetRadioConfig();
            }
            if (hasGlobal) {
                global = config.GetGlobalSamplingConfig();
            }
        }
        if (!hasRadio) {
            // A node without its own radio record runs on its gateway's; the
            // gateway is looked for only after a node's tables changed.
            const std::uint64_t generation = nodeTablesGeneration.load();
            // The generation is read before the search. If a table changes meanwhile, the stored
            // number is already old and the next call searches again.
            if (borrowedRadio.generation != generation) {
                BorrowedRadio found;
                found.generation = generation;
                for (const auto& node : lastConfig) {
                    if (!node.second || !node.second->HasConfig(CONFIG_RADIO)) {
                        continue;
                    }
                    const DeviceInfo device = getDeviceInfo(node.first);
                    // Hardware id 0 is treated as a device not yet known. The loop runs on after a
                    // hit, so among several gateways the last in map order is taken.
                    if (device.hardwareID != 0 && device.IsGateway(true)) {
                        found.found = true;
                        found.gateway = node.first;
                    }
                }
                borrowedRadio = found;
            }
            // Only the gateway's address is remembered; its radio record is read afresh, so a
            // changed slot frequency is picked up without a new search.
            const auto gateway = borrowedRadio.found ? lastConfig.find(borrowedRadio.gateway) : lastConfig.end();
            if (gateway != lastConfig.end() && gateway->second && gateway->second->HasConfig(CONFIG_RADIO)) {
                radio = gateway->second->GetRadioConfig();
                hasRadio = true;
            }
        }
        std::uint64_t generation = 0;
        // Custom channels can be faster than the sensors in the configuration: a lowest modulus of
        // 4 there and a channel with 2 give 2. A lowest of 0 means that none has been found yet.
        for (const auto& custom : customChannelsAt(getSerialInfo(addrID).serialNr, generation)) {
            lowest = lowest == 0 ? custom.second.modulo : std::min(lowest, custom.second.modulo);
        }
    }
    const unsigned lowestModulo = lowest;

    TimingInfo info;
    // The modulus is used as a divisor below, so none found becomes 1.
    info.modulo = lowestModulo == 0 ? 1 : lowestModulo;
    const bool isRoutedNode = isRouted(addrID);
    info.frameRate = radio.slotFrequency;
    info.nSlots = radio.nSlots;
    const std::uint32_t version = radio.radioConfigVersion;
    const unsigned trigger = global.triggerSource;
    const unsigned types = global.transmitTypes;
    // With zero packets the samples run at the full global rate. Otherwise only every modulo-th
    // instant has a sample, so 200 Hz with modulus 4 counts as 50 Hz.
    info.sampleRate = global.zeroPackets ? global.freq : static_cast<double>(global.freq) / info.modulo;

    // When samples trigger the sending, a frame cycle is frameSize samples long and the frame
    // number advances at the sample rate. A routed node that sends by radio with a nonzero radio
    // version stays on the radio's slots.
    if (trigger == kTriggerSamples &&
        !(version != 0 && isRoutedNode && GlobalSamplingConfig::CheckTransmitType(types, TRANSMIT_RADIO))) {
        info.nSlots = global.frameSize;
        info.frameRate = info.sampleRate;
        // The radio record plays no part in this timing, so validity below rests on the global
        // record alone.
        hasRadio = hasGlobal;
    }

    // The phase is the frame number's place in its cycle: last frame number 103 with 10 slots
    // gives 3. Where it does not come from a received frame, the radio version decides between 0
    // and 1. Below, only whether it is known and whether it is at most 1 matters.
    bool phaseKnown = false;
    std::uint32_t phase = 0;
    const std::uint32_t phaseOne = version == 1 ? 1 : 0;
    if (trigger != kTriggerSlots) {
        phaseKnown = hasGlobal;
        phase = hasGlobal ? phaseOne : 0;
        info.useTickTiming = false;
    } else {
        info.useTickTiming = version == 1;
        if (hasGlobal && hasRadio) {
            bool countsSamples = false;
            {
                std::lock_guard<std::mutex> lock(useSampleCountMutex);
                const auto found = useSampleCount.find(addrID);
                countsSamples = found != useSampleCount.end() && found->second;
            }
            if (countsSamples) {
                phaseKnown = true;
                phase = phaseOne;
            } else {
                std::lock_guard<std::mutex> lock(snMutex);
                const auto last = lastSn.find(addrID);
                // A last frame number of 0 counts as none received, which leaves the timing not
                // valid. The check on nSlots keeps the remainder below from dividing by zero.
                if (last != lastSn.end() && last->second != 0 && info.nSlots != 0) {
                    phaseKnown = true;
                    phase = last->second % info.nSlots;
                }
            }
        }
    }

    info.zeroPackets = hasGlobal && lowestModulo > 1 && global.zeroPackets;
    const DeviceInfo device = getDeviceInfo(addrID);
    const unsigned hardware = device.hardwareID;
    // A gateway has no samples of its own, so the radio record is enough to make its timing valid,
    // and the sample rate of 0 steers later code away from counting.
    if (hardware != 0 && device.IsGateway(false)) {
        info.sampleRate = 0;
        info.frameSize = 0;
        info.zeroPackets = false;
        info.useTickTiming = hasRadio;
        info.valid = hasRadio;
    } else {
        info.frameSize = global.frameSize;
        info.valid = hasRadio && hasGlobal && phaseKnown && hardware != 0;
    }
    // Without slots nothing can be timed: never cache such a value.
    if (info.nSlots == 0) {
        info.valid = false;
    }
    // With this flag getTimingSettings adds one cycle to the frame number before it turns it into
    // a time.
    info.addFrameOffset = phaseKnown && phase <= 1 &&
                          GlobalSamplingConfig::CheckTransmitType(types, TRANSMIT_SERIAL) &&
                          trigger == kTriggerSlots && !isRoutedNode;
    info.useV2Timing = hardware == kHardwareV2Timing;
    // Must come after valid and sampleRate have their final values, because both decide the
    // offsets.
    DetermineHardwareTimings(addrID, info);

    std::lock_guard<std::mutex> lock(timingMutex);
    timingInfo[addrID] = info;
    return info;
}

// Sets the offsets by hardware. For the time offset the hardware id is tested before the family;
// for the tick offset the family comes first. Timing that is not valid gets zero offsets.
void TransformSample::DetermineHardwareTimings(unsigned addrID, TimingInfo& info) const
{
    info.tickOffset = 0;
    info.timeOffset = 0;
    if (!info.valid) {
        return;
    }
    const DeviceInfo device = getDeviceInfo(addrID);
    const bool family = device.IsZentaloMini() || device.IsZentaloV();
    if (device.hardwareID == kHardwareV2Timing) {
        // A gateway can have valid timing with a sample rate of 0, so the division needs its own
        // check.
        info.timeOffset = info.sampleRate != 0 ? kV2OffsetPeriods / info.sampleRate : 0;
    } else if (family) {
        info.timeOffset = kFamilyTimeOffset;
    }
    if (family) {
        info.tickOffset = kFamilyTickOffset;
    } else if (device.hardwareID == kHardwareLateTicks) {
        info.tickOffset = kLateTickOffset;
    }
}

// Returns the time of a frame's first sample in seconds. The meaning of count depends on the rule:
// without tick timing the caller must pass in the number of samples, and it stays as it is; with
// tick timing it is an output that says how many samples the frame should hold.
double TransformSample::getTimestampFromFrameNumber(std::uint32_t frameNumber, const TimingInfo& info,
                                                    std::uint32_t& count) const
{
    if (!info.useTickTiming) {
        if (info.frameRate == 0 || info.sampleRate == 0) {
            return 0;
        }
        // The frame number is taken back to the start of its cycle, and the samples end there.
        // Frame 23 with 10 slots at 100 per second starts its cycle at 0.2 s; with 10 samples at
        // 100 Hz the first one is at 0.1 s.
        const std::uint32_t cycleStart = frameNumber - frameNumber % cycle(info);
        return cycleStart / info.frameRate - count / info.sampleRate;
    }
    if (info.frameRate == 0 || info.sampleRate == 0) {
        count = 0;
        return 0;
    }
    if (info.useV2Timing) {
        return getTimestampFromFrameNumberV2(frameNumber, info, count);
    }
    const std::uint32_t slots = cycle(info);
    const double slotTicks = kTicksPerSecond / info.frameRate;
    const double sampleTicks = kTicksPerSecond / info.sampleRate;
    const std::uint32_t slotsBack = frameNumber - info.nSlots - kSlotLead;
    const double x = slotsBack * slotTicks - info.tickOffset + kSlotTickDelay;
    // x is the start of the frame's span in ticks, and the first sample is the last instant at or
    // before it. With 1000 slots per second, 10 slots, 200 Hz and no tick offset, frame 112 gives
    // x = 100 * 60000 + 3500 = 6003500, which is 3500 ticks into a period of 300000, so the time
    // is 0.1 s.
    const double intoPeriod = x - std::floor(x / sampleTicks) * sampleTicks;
    const double rest = slots * slotTicks - (sampleTicks - intoPeriod);
    // Counts the instants in the rest of the cycle. In the example above rest is 600000 - 296500 =
    // 303500, one whole period, so count is 2. A negative rest means that the cycle ends before
    // the next instant, and the frame holds no sample.
    count = rest < 0 ? 0 : wrapped(rest / sampleTicks) + 1;
    return (x - intoPeriod) / kTicksPerSecond;
}

// Numbers the sample instants at both ends of a one-cycle span that lies some cycles back, and
// takes their difference as the frame's count. With 1000 slots per second, 10 slots and 200 Hz,
// frame 112 gives from = 72 and a span of 0.082 s to 0.092 s, so first is 17, last is 19, count is
// 2 and the time is 0.085 s.
double TransformSample::getTimestampFromFrameNumberV2(std::uint32_t frameNumber, const TimingInfo& info,
                                                      std::uint32_t& count) const
{
    if (info.frameRate == 0 || info.sampleRate == 0) {
        count = 0;
        return 0;
    }
    const std::uint32_t slots = cycle(info);
    const double period = 1.0 / info.sampleRate;
    const double slotLength = (kTicksPerSecond / info.frameRate) / kTicksPerSecond;
    const std::uint32_t quotient = frameNumber / slots;
    const std::int64_t remainder = static_cast<std::int32_t>(frameNumber) % static_cast<std::int64_t>(slots);
    const std::uint32_t from =
        (quotient - kV2CyclesBack) * slots + static_cast<std::uint32_t>(static_cast<std::int32_t>(remainder));
    const std::uint32_t first = firstSampleAt((static_cast<double>(from) + slots) * slotLength, period);
    const std::uint32_t last = firstSampleAt((static_cast<double>(from) + 2.0 * slots) * slotLength, period);
    // The end instant is left out because the frame one cycle later starts with it; in the example
    // frame 122 begins at 19, so no sample is counted twice.
    count = last - first;
    return first / info.sampleRate;
}

double TransformSample::getTimestampFromSampleCount(std::uint32_t sampleCount, const TimingInfo& info) const
{
    return info.sampleRate == 0 ? 0 : sampleCount / info.sampleRate;
}

// count goes in as 0, so without tick timing nothing is subtracted and the number is that of the
// cycle's start.
std::uint32_t TransformSample::frameNumberToSampleCount(std::uint32_t frameNumber, const TimingInfo& info) const
{
    std::uint32_t count = 0;
    return roundedCount(getTimestampFromFrameNumber(frameNumber, info, count) * info.sampleRate);
}

// Looks for the frame that begins with the given sample. It estimates the slot by turning rule V1
// round, moves to the wanted slot of that cycle, and then tries nearby cycles with the real rule.
// If none fits exactly, the estimate itself is returned, so the result is not proof of a match.
std::uint32_t TransformSample::sampleCountToFrameNumber(std::uint32_t sampleCount, std::uint8_t slot,
                                                        const TimingInfo& info) const
{
    const std::uint32_t slots = cycle(info);
    if (info.frameRate == 0 || info.sampleRate == 0) {
        return slot;
    }
    const double t = sampleCount / info.sampleRate;
    const double slotTicks = kTicksPerSecond / info.frameRate;
    // V1 solved for the frame number. Sample 20 at 200 Hz is at 0.1 s; with 1000 slots per second,
    // 10 slots and no tick offset this gives 99.94 + 12, cut to 111. For slot 2 the base is then
    // 110 + 2 = 112.
    const std::uint32_t c = wrapped((t * kTicksPerSecond + info.tickOffset - kSlotTickDelay) / slotTicks +
                                    (static_cast<double>(info.nSlots) + kSlotLead));
    const std::uint32_t base = c - c % slots + slot;

    // Candidates: base, then up to ten cycles forward, then ten backward.
    std::int64_t previous = 0;
    for (int step = 0; step <= 2 * kSearchCycles; ++step) {
        // Steps 0 to 10 go forward by that many cycles; step 11 is one cycle back and step 20 is
        // ten back.
        const std::int64_t cycles = step <= kSearchCycles ? step : kSearchCycles - step;
        const std::uint32_t candidate = base + static_cast<std::uint32_t>(cycles * slots);
        std::uint32_t count = 0;
        const double at = getTimestampFromFrameNumber(candidate, info, count);
        const std::int64_t error = static_cast<std::int32_t>(wrapped(std::round((t - at) * info.sampleRate)));
        // The error is in whole samples, positive when the candidate begins too early. A frame
        // without samples cannot be the one that carries the sample, even if its time fits.
        if (error == 0 && count != 0) {
            return candidate;
        }
        if (previous < 0 && error < previous && step <= kSearchCycles) {
            // Moving forward only made it worse: search backward.
            step = kSearchCycles;
            previous = error;
            continue;
        }
        // The candidate is already too early and getting earlier, so further steps cannot hit.
        if (previous > 0 && error > previous) {
            return base;
        }
        previous = error;
    }
    return base;
}

TimingSettings TransformSample::getTimingSettings(unsigned addrID, std::uint32_t samplesInFrame, std::uint32_t sn)
{
    BlockContext asked;
    asked.useSampleCount = useSampleCountOf(addrID);
    return getTimingSettings(addrID, samplesInFrame, sn, asked);
}

// Works out the timing, the time of the first sample and the expected number of samples for one
// block. sn is a sample number when the node counts samples, otherwise a frame number. Only the
// first block is moved for a partly received frame; later ones only have the mismatch logged.
TimingSettings TransformSample::getTimingSettings(unsigned addrID, std::uint32_t samplesInFrame, std::uint32_t sn,
                                                  const BlockContext& context)
{
    // An empty frame does not replace the last frame number, from which getTimingInfo derives the
    // phase.
    if (samplesInFrame != 0) {
        std::lock_guard<std::mutex> lock(snMutex);
        lastSn[addrID] = sn;
    }
    // Timing not valid yet may become so with the frame number just stored.
    const TimingInfo info = context.timingKnown ? context.timing : getTimingInfo(addrID);
    // Goes into the frame rules as the number received; the tick rules overwrite it with their own
    // count.
    std::uint32_t expected = samplesInFrame;
    const bool countsSamples = context.useSampleCount;
    double time = 0;
    if (countsSamples) {
        time = getTimestampFromSampleCount(sn, info);
    } else {
        time = getTimestampFromFrameNumber(info.addFrameOffset ? sn + info.nSlots : sn, info, expected);
    }

    // exchange lets a single call take the path for the first block, even when several threads or
    // nodes arrive together.
    if (!firstFrame.exchange(false)) {
        if (expected != samplesInFrame && info.valid) {
            TAVORIN_LOG(-1, getPortName() << L" addrID " << addrID << L": sn=" << sn << L", samplesInFrame="
                                          << samplesInFrame << L", expected=" << expected);
        }
        return TimingSettings(info, time, expected);
    }
    // The first block this transformer times may start inside its frame:
    // its samples are the last ones of the frame.
    if (info.frameSize != expected && countsSamples) {
        if (info.frameSize == 0) {
            // When the rate is no multiple of the frame size, as with 100 Hz and 8 samples, the
            // count can vary from frame to frame, so the frame is searched for and its own count
            // is used.
            expected = 0;
        } else if (std::fmod(info.sampleRate, info.frameSize) > 0 && info.useTickTiming) {
            const auto slot = static_cast<std::uint8_t>(sn % cycle(info));
            // Called for the count it writes to expected; the time it returns is not needed.
            getTimestampFromFrameNumber(sampleCountToFrameNumber(sn, slot, info), info, expected);
        } else {
            expected = info.frameSize;
        }
    }
    // With 10 samples expected and 4 received at 100 Hz, the first received sample is the seventh,
    // so the time moves on by 0.06 s.
    if (samplesInFrame < expected && info.sampleRate != 0) {
        time += (expected - samplesInFrame) / info.sampleRate;
    }
    return TimingSettings(info, time, expected);
}

// Returns false when the sample must not be delivered. With store off it returns true in all cases
// and remembers nothing.
bool TransformSample::setTimeAndLost(unsigned addrID, Sample& sample, const TimingSettings& settings, bool store)
{
    std::lock_guard<std::mutex> lock(timestampMutex);
    return timeAndLostLocked(addrID, sample, settings, store);
}

// Times a whole block under one lock with one map lookup, removes the samples that must not be
// delivered while keeping the order of the rest, and returns how many were removed.
std::size_t TransformSample::setTimesAndLost(unsigned addrID, std::vector<Sample>& samples,
                                             const TimingSettings& settings)
{
    std::size_t kept = 0;
    {
        std::lock_guard<std::mutex> lock(timestampMutex);
        LastTimeCursor cursor{lastTimestamps.find(addrID)};
        for (Sample& sample : samples) {
            if (!timeAndLostAt(addrID, sample, settings, true, cursor)) {
                continue;
            }
            // As long as nothing was dropped a sample is already in its place, and moving it onto
            // itself could empty it.
            if (&sample != &samples[kept]) {
                samples[kept] = std::move(sample);
            }
            ++kept;
        }
    }
    const std::size_t dropped = samples.size() - kept;
    samples.erase(samples.begin() + static_cast<std::ptrdiff_t>(kept), samples.end());
    return dropped;
}

// The caller must hold timestampMutex, because the cursor points into lastTimestamps.
bool TransformSample::timeAndLostLocked(unsigned addrID, Sample& sample, const TimingSettings& settings, bool store)
{
    LastTimeCursor cursor{lastTimestamps.find(addrID)};
    return timeAndLostAt(addrID, sample, settings, store, cursor);
}

// Gives the sample its time and number, counts the samples missing since the node's last one and
// decides whether to keep it. The cursor carries the node's map entry from sample to sample, so
// timestampMutex must stay locked while it is in use.
bool TransformSample::timeAndLostAt(unsigned addrID, Sample& sample, const TimingSettings& settings, bool store,
                                    LastTimeCursor& cursor)
{
    const TimingInfo& info = settings.info;
    if (info.sampleRate == 0) {
        // Nothing to count samples with: the block's time, marked not valid.
        const double time = settings.baseTime + info.timeOffset;
        SampleData::SetTimestamp(sample, time, 0, false);
        if (store) {
            // Stored with counted set to false, so no later sample takes its loss count from this
            // time.
            cursor.entry = lastTimestamps.insert_or_assign(addrID, LastTime{time, false, info, sample.seqNr}).first;
            cursor.storedByBlock = false;
        }
        return true;
    }
    const double t = sample.index / info.sampleRate + settings.baseTime;
    // The number comes from the time before timeOffset is added, so a hardware offset moves the
    // timestamp but not the numbering.
    const std::uint32_t sampleNumber = roundedCount(info.sampleRate * t);
    const double time = t + info.timeOffset;
    SampleData::SetTimestamp(sample, time, sampleNumber, info.valid);

    const auto last = cursor.entry;
    // A time reckoned otherwise (the node's identity came and moved its
    // offsets or rule, its rates changed, or a gateway gave the time) says
    // nothing of samples missing: the count starts afresh from this one.
    const bool comparable =
        last != lastTimestamps.end() && last->second.counted &&
        (cursor.storedByBlock ? cursor.sameAsBlock : sameTimeBase(last->second.timing, info));
    bool lateSample = false;
    bool earlierFrame = false;
    if (comparable) {
        const double previous = last->second.time;
        const double delta = time - previous;
        const std::uint32_t modulo = info.modulo == 0 ? 1 : info.modulo;
        // The step from the last sample in units of expected samples, with 0.5 added to round to
        // the nearest. At 100 Hz with modulus 1, a step of 0.03 s gives 3.5, cut to 3, so two
        // samples were lost between them.
        const std::int64_t elapsed = wholeTowardZero(info.sampleRate * delta / modulo + 0.5);
        // With no step forward there is no gap, so lostSamples keeps the value the sample came
        // with.
        if (elapsed > 0) {
            sample.lostSamples = static_cast<std::uint32_t>(elapsed - 1);
        }
        if (sample.lostSamples != 0) {
            TAVORIN_LOG(1, L"lost samples: addrID=" << addrID << L", lostSamples=" << sample.lostSamples
                                                    << L", timestamp=" << PaddedTime{time} << L", sn="
                                                    << sample.seqNr);
        } else if (delta == 0) {
            TAVORIN_LOG(0, L"duplicate: addrID=" << addrID << L", timestamp=" << PaddedTime{time}
                                                 << L", lastTimestamp=" << PaddedTime{previous} << L", sn="
                                                 << sample.seqNr << L", index=" << sample.index);
        } else if (delta < 0 && delta > -kRollbackSpan) {
            TAVORIN_LOG(0, L"(small) rollback: addrID=" << addrID << L", timestamp=" << PaddedTime{time}
                                                        << L", lastTimestamp=" << PaddedTime{previous} << L", sn="
                                                        << sample.seqNr << L", index=" << sample.index);
        }
        lateSample = delta <= 0 && delta > -lateWindow(info);
        // The signed difference still orders frames when the 32-bit number wraps: 2 after
        // 0xFFFFFFFE gives 4, a later frame. The same frame number gives 0 and counts as earlier.
        earlierFrame = static_cast<std::int32_t>(sample.seqNr - last->second.sn) <= 0;
    }
    // The sample already has its time and loss count at this point; only the memory of it is
    // skipped.
    if (!store) {
        return true;
    }
    // A late sample (frames that arrived swapped, or twice) leaves the newest
    // time in place, so the gap it left is not counted a second time at the
    // next one; one further back is a node that started over, counted on
    // from there. From an earlier frame with valid timing, its sample number
    // was delivered already or counted lost by the newer frame: delivering
    // it would count it twice. A later frame whose samples overlap the
    // newest ones (a node that sends more than its timing says) is kept.
    if (lateSample) {
        return !(info.valid && earlierFrame);
    }
    if (last == lastTimestamps.end()) {
        // The first sample of a node has nothing to be compared with and just starts the record.
        cursor.entry = lastTimestamps.emplace(addrID, LastTime{time, true, info, sample.seqNr}).first;
    } else if (cursor.storedByBlock) {
        // The entry already holds this block's timing, so only the time and frame number move on
        // and the copy of the timing is saved.
        last->second.time = time;
        last->second.sn = sample.seqNr;
        return true;
    } else {
        last->second = LastTime{time, true, info, sample.seqNr};
    }
    cursor.storedByBlock = true;
    // Not simply true: a NaN offset leaves a timing unequal even to itself,
    // and such samples must never count loss against each other.
    cursor.sameAsBlock = sameTimeBase(info, info);
    return true;
}

// Gives a gateway sample the time of its frame plus the phase in seconds. It is stored as not
// counted, so a sample timed from it does not report losses. The timing is fetched before
// timestampMutex is taken, which keeps the two steps from nesting their locks.
void TransformSample::setGatewayTime(unsigned addrID, Sample& sample, std::uint32_t frameNumber, float phase)
{
    const TimingInfo info = getTimingInfo(addrID);
    if (info.frameRate == 0) {
        SampleData::SetTimestamp(sample, phase, 0, false);
        std::lock_guard<std::mutex> lock(timestampMutex);
        lastTimestamps[addrID] = LastTime{phase, false, info, frameNumber};
        return;
    }
    const double time = phase + frameNumber / info.frameRate;
    const std::uint32_t sampleNumber = roundedCount(time * info.sampleRate);
    std::lock_guard<std::mutex> lock(timestampMutex);
    LastTime& previous = lastTimestamps[addrID];
    // A time equal to the last one stored is marked not valid, except for frame number 0.
    const bool valid = (time == previous.time && frameNumber != 0) ? false : info.valid;
    SampleData::SetTimestamp(sample, time, sampleNumber, valid);
    previous = LastTime{time, false, info, frameNumber};
}

// After this the node's next sample is treated as its first: no loss is counted and it cannot be
// taken for a late one.
void TransformSample::forgetLastTimestamp(unsigned addrID)
{
    std::lock_guard<std::mutex> lock(timestampMutex);
    lastTimestamps.erase(addrID);
}

// Lists the frames strictly between two frame numbers, one per cycle, that should hold samples.
// From 100 to 130 with 10 slots the candidates are 110 and 120.
std::vector<std::uint32_t> TransformSample::getSnInRange(unsigned addrID, std::uint32_t from, std::uint32_t to) const
{
    const TimingInfo info = getTimingInfo(addrID);
    std::vector<std::uint32_t> frames;
    if (info.nSlots != 0) {
        // Counted wide so that a range near the top of 32 bits ends.
        for (std::uint64_t frame = std::uint64_t(from) + info.nSlots; frame < to; frame += info.nSlots) {
            std::uint32_t count = 0;
            getTimestampFromFrameNumber(static_cast<std::uint32_t>(frame), info, count);
            // The tick rules can give a cycle no sample instant at all; such a frame has nothing
            // to fill in.
            if (count != 0) {
                frames.push_back(static_cast<std::uint32_t>(frame));
            }
        }
    }
    if (frames.empty()) {
        TAVORIN_LOG(0, L"Empty sn range!");
    }
    return frames;
}

// Makes a sample between the node's last one and next. sampleMutex stays held while getSnInRange
// takes the timing and configuration locks, so code that holds one of those must not wait for
// sampleMutex.
bool TransformSample::interpolateSample(unsigned addrID, Sample& result, const Sample& next) const
{
    std::lock_guard<std::mutex> lock(sampleMutex);
    const auto last = lastSamples.find(addrID);
    if (last == lastSamples.end() || !interpolationEnabled) {
        return false;
    }
    const Sample& previous = last->second;
    const auto frames = getSnInRange(addrID, previous.seqNr, next.seqNr);
    // The last frame of the gap is used, the one nearest to next. Without a frame between them,
    // the new sample joins the previous one's frame at the following index.
    const std::uint32_t sn = frames.empty() ? previous.seqNr : frames.back();
    const std::uint32_t index = frames.empty() ? previous.index + 1 : 0;
    result = SampleData::Interpolate(previous, next, sn, index);
    return true;
}

void TransformSample::setLastSample(unsigned addrID, const Sample& sample)
{
    std::lock_guard<std::mutex> lock(sampleMutex);
    lastSamples[addrID] = sample;
}

void TransformSample::enableInterpolation(bool on)
{
    std::lock_guard<std::mutex> lock(sampleMutex);
    interpolationEnabled = on;
}

bool TransformSample::getInterpolationEnabled() const { return interpolationEnabled.load(); }

bool TransformSample::useSampleCountOf(unsigned addrID)
{
    // A node asked about for the first time gets an entry here, with the value false.
    std::lock_guard<std::mutex> lock(useSampleCountMutex);
    return useSampleCount[addrID];
}

bool TransformSample::getUseSampleCount(unsigned addrID) { return useSampleCountOf(addrID); }

// The phase in getTimingInfo depends on this flag, so a real change must drop the cached timing;
// setting the same value keeps it.
void TransformSample::setUseSampleCount(unsigned addrID, bool on)
{
    bool previous = false;
    {
        std::lock_guard<std::mutex> lock(useSampleCountMutex);
        bool& entry = useSampleCount[addrID];
        previous = entry;
        entry = on;
    }
    // Done after the lock above is released, so useSampleCountMutex is never held while
    // clearCachedInfo takes its own two.
    if (previous != on) {
        clearCachedInfo(addrID);
    }
}

// Drops what was derived from a node's records, or from those of all nodes for kAllNodes. Last
// frame numbers and timestamps stay, and sameTimeBase then decides whether the next sample can
// still be compared with the last.
void TransformSample::clearCachedInfo(unsigned addrID)
{
    TAVORIN_LOG(1, L"Clearing timingInfo, addrID=" << addrID);
    ++decodeGeneration;
    // Other code that needs both locks must take them in this order, adcMutex first, or two
    // threads could block each other.
    std::lock_guard<std::mutex> adcLock(adcMutex);
    std::lock_guard<std::mutex> timingLock(timingMutex);
    if (addrID == kAllNodes) {
        timingInfo.clear();
        adcInfo.clear();
        radioConfigVersions.clear();
    } else {
        timingInfo.erase(addrID);
        adcInfo.erase(addrID);
        radioConfigVersions.erase(addrID);
    }
}

// The newest time over all nodes, or 0 when there is none; negative times do not show.
double TransformSample::getLastTimestamp() const
{
    std::lock_guard<std::mutex> lock(timestampMutex);
    double latest = 0;
    for (const auto& entry : lastTimestamps) {
        latest = std::max(latest, entry.second.time);
    }
    return latest;
}

}  // namespace tavorin
