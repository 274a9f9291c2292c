/*
 * Splits the data part of a message into length-prefixed items and turns them into samples,
 * configurations and commands. walkItems() finds the items; probeBlocks() uses it to look at a
 * message without storing anything, parse() to decode it. After the walk, parse() settles
 * status-only samples, assigns times and losses, runs the orientation filter and routes the
 * command responses, in that order. Each step relies on the one before it. TransformSample holds
 * the state of each node that lasts from one message to the next.
 */
#include "io/headers/QDPHeader.h"

#include <algorithm>
#include <cstddef>
#include <exception>

#include "calc/orientation/OrientationFilter.h"
#include "data/BinaryFiller.h"
#include "data/Bytes.h"
#include "data/Encoding.h"
#include "data/FlashAPI.h"
#include "data/SampleData.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TavorinSample.h"
#include "data/TransformSample.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"

namespace tavorin {
namespace {

// Bytes a configuration item's presence field gives its first byte.
constexpr unsigned kConfigFirstLen = 5;
// The first byte behind the prefix tells the kind of an item: below 0x80 a sample block, 0x80 to
// 0xBF a configuration, 0xC0 and above a command.
constexpr std::uint8_t kConfigItem = 0x80;
constexpr std::uint8_t kCommandItem = 0xC0;
// Nodes of this hardware send blocks longer than the 8-bit prefix can say.
constexpr std::uint32_t kLongPacketHardware = 10;
constexpr unsigned kShortLengthLimit = 255;

constexpr unsigned kFlashGroup = 2;
constexpr unsigned kLoggingGroup = 3;
constexpr unsigned kServiceGroup = 1;
constexpr unsigned kIOConfigGroup = 5;
constexpr unsigned kSpecificIOType = 0;
constexpr unsigned kServiceStatus = 8;
constexpr unsigned kServiceStatusV2 = 15;
// Stands in for the state when an input read reports an error, apart from the regular 0 and 1.
constexpr double kInputError = 255.0;

// Traced only at level 1: the bulk traffic of transfers and loss filling.
int commandLogLevel(unsigned group, unsigned type)
{
    const bool flashBulk = group == kFlashGroup && (type == 9 || type == 11 || type == 13);
    const bool loggingBulk = group == kLoggingGroup && type == 5;
    return flashBulk || loggingBulk ? 1 : 0;
}

// A sample that came only to carry status values.
bool carriesOnlyStatus(const Sample& sample)
{
    // One valid measurement or one entry in any of the lists is enough to make it an ordinary
    // sample. A sample without any status does not count either, even if it is otherwise empty.
    return !sample.status.empty() && !sample.accelValid && !sample.compassValid && !sample.gyroValid &&
           !sample.accelHighGValid && !sample.pressureValid && !sample.temperatureValid && !sample.rtcValid &&
           !sample.orientationValid && sample.ima.empty() && sample.adc.empty() && sample.io.empty() &&
           sample.custom.empty() && !sample.gps && sample.axisData.empty();
}

// Carries what the sample blocks of one message share: the running sample index, the number of
// blocks skipped for lack of samples, and node data that is looked up once.
class ItemWalk {
public:
    ItemWalk(unsigned addrID, unsigned sn, TransformSample& ts, std::vector<Sample>& samples)
        : addrID(addrID), sn(sn), ts(ts), samples(samples), context(ts.getBlockContext(addrID)), timing(context.timing)
    {
        if (samples.capacity() < timing.frameSize) {
            samples.reserve(timing.frameSize);
        }
    }

    // Decodes one block and appends its samples, numbered from the current index. Blocks of 3, 0
    // and 2 samples start at index 0, 3 and 4, because an empty block still takes one place. A
    // block without samples whose status is invalid takes none.
    void block(const std::uint8_t* body, unsigned size)
    {
        TavorinSamples block(sn, index, addrID, context);
        block.parse(body, size);
        const unsigned count = block.getSampleCount();
        for (unsigned k = 0; k < count; ++k) {
            block.getSample(ts, k, samples);
        }
        index += count;
        if (count != 0 || block.isStatusInvalid()) {
            return;
        }
        // With valid timing and no zero packets the empty block is only counted, and timeSamples()
        // adds that count to the number of samples. Otherwise a sample with nothing but its frame
        // information takes the place.
        if (timing.valid && !timing.zeroPackets) {
            ++skipped;
        } else {
            samples.emplace_back();
            SampleData::SetFrameInfo(samples.back(), block.getSn(), block.getSlot(), block.getIndex());
        }
        ++index;
    }

    bool longPacketNode()
    {
        // The lookup waits until a block could be a long one and is then done once per message.
        if (!hardwareKnown) {
            longPackets = ts.getServiceInfo(addrID).hardwareID == kLongPacketHardware;
            hardwareKnown = true;
        }
        return longPackets;
    }

    unsigned skippedCount() const { return skipped; }
    const TransformSample::BlockContext& blockContext() const { return context; }

private:
    unsigned addrID;
    unsigned sn;
    TransformSample& ts;
    std::vector<Sample>& samples;
    // Read once for all the message's blocks.
    const TransformSample::BlockContext context;
    // Refers into context, which therefore has to be declared before it.
    const TimingInfo& timing;
    unsigned index = 0;
    unsigned skipped = 0;
    bool hardwareKnown = false;
    bool longPackets = false;
};

// Finds a place for a last sample that holds nothing but status. With samples before it, its
// values move to the previous one. Alone from a transmitting node, they wait in ts for a later
// message. Alone with sn 1 from a node whose global configuration has transmission off, it is
// dropped. In the remaining cases it stays, and statusOnly tells timeSamples() so.
void mergeStatusOnly(unsigned addrID, unsigned sn, TransformSample& ts, std::vector<Sample>& samples,
                     bool& statusOnly)
{
    if (samples.empty() || !carriesOnlyStatus(samples.back())) {
        return;
    }
    if (samples.size() > 1) {
        Sample& before = samples[samples.size() - 2];
        for (const auto& entry : samples.back().status) {
            SampleData::SetStatus(before, entry.first, entry.second);
        }
        samples.pop_back();
        return;
    }
    const TavorinConfig last = ts.getLastConfig(addrID);
    const bool hasGlobal = last.HasConfig(CONFIG_GLOBAL_SAMPLING);
    const bool transmitting =
        hasGlobal && last.GetGlobalSamplingConfig().globalEnable && last.GetGlobalSamplingConfig().transmitEnable;
    if (transmitting) {
        ts.setPendingStatusSample(addrID, samples.back().status);
        // If this leaves no samples, parse() skips the timing step, so the pending status is not
        // collected again by the same message.
        samples.pop_back();
    } else if (sn == 1 && hasGlobal && !last.GetGlobalSamplingConfig().transmitEnable) {
        samples.pop_back();
    } else {
        statusOnly = true;
    }
}

// Gives the samples their times and loss counts, then attaches waiting status and fills a gap of
// one sample. The list may come back shorter, even empty, or one sample longer.
void timeSamples(unsigned addrID, unsigned sn, unsigned skipped, bool statusOnly, TransformSample& ts,
                 const TransformSample::BlockContext& context, std::vector<Sample>& samples)
{
    // Skipped blocks count as well: one skipped block and two samples ask for the settings of
    // three.
    const TimingSettings settings =
        ts.getTimingSettings(addrID, skipped + static_cast<unsigned>(samples.size()), sn, context);
    const std::size_t dropped = ts.setTimesAndLost(addrID, samples, settings);
    if (dropped != 0) {
        TAVORIN_LOG(1, "addrID=" << addrID << ", late or repeated samples dropped (sn=" << sn
                                 << ", samples=" << dropped << ")");
    }
    // All samples may have been dropped as late or repeated. Returning here also leaves the
    // pending status untouched for the next message.
    if (samples.empty()) {
        return;
    }
    // Pending status goes to the first sample kept; taking it empties it.
    for (const auto& entry : ts.getPendingStatusSample(addrID)) {
        // A value the sample brought itself is newer than the pending one and stays.
        if (samples.front().status.count(entry.first) == 0) {
            SampleData::SetStatus(samples.front(), entry.first, entry.second);
        }
    }
    // Done after setTimesAndLost() has filled in the counts and before the test for a gap, so a
    // status-only sample neither reports a loss nor starts an interpolation.
    if (statusOnly) {
        for (Sample& sample : samples) {
            SampleData::SetLostSamples(sample, 0);
        }
    }
    // Only a gap of exactly one sample is filled. Larger gaps, and those for which
    // interpolateSample() returns false, keep their loss count.
    if (samples.front().lostSamples == 1) {
        Sample interpolated;
        if (ts.interpolateSample(addrID, interpolated, samples.front())) {
            const TimingSettings own = ts.getTimingSettings(addrID, 0, interpolated.seqNr);
            ts.setTimeAndLost(addrID, interpolated, own, false);
            TAVORIN_LOG(-1, "addrID=" << addrID << ", sample interpolated (sn=" << interpolated.seqNr
                                      << ", ts=" << interpolated.timestamp << ")");
            // The gap is now closed, so the loss is cleared, and the new sample goes in front to
            // keep the list in order.
            SampleData::SetLostSamples(samples.front(), 0);
            samples.insert(samples.begin(), std::move(interpolated));
        }
    }
}

// The sample an IO response or event stands for; false when it has none.
bool ioSample(unsigned addrID, const IOConfigSpecificCommand& command, TransformSample& ts, Sample& sample)
{
    const unsigned frame = DataProtocolHeader::getFrameNrFromIOCommand(command, ts);
    if (frame == 0) {
        return false;
    }
    // Trigger events and forced outputs have no level of their own and are recorded as 1.
    double value = 1.0;
    float phase = 0.0F;
    if (const auto* event = dynamic_cast<const IOConfigTriggerInputEvent*>(&command)) {
        phase = event->phaseShift;
    } else if (const auto* input = dynamic_cast<const IOConfigInputReadResponse*>(&command)) {
        // The error flag is tested first, so a failed read gives 255 whatever its state says.
        value = input->error ? kInputError : (input->state ? 1.0 : 0.0);
    }
    SampleData::SetFrameInfo(sample, frame, 0, 0);
    SampleData::SetIO(sample, command.ioID, value);
    // This sample is made after timeSamples() has run, so it gets its time here, from its frame
    // number and phase.
    ts.setGatewayTime(addrID, sample, frame, phase);
    return true;
}

// Traces every command and passes responses on by group: flash and logging to their handlers, IO
// as additional samples, service status to the battery level. A command that is no response, or
// has no decoded object, is only traced.
void routeCommands(unsigned addrID, const std::wstring& port, TransformSample& ts, std::vector<Sample>& samples,
                   const std::vector<TavorinCommands>& commands)
{
    const std::size_t count = commands.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TavorinCommands& command = commands[i];
        const unsigned group = command.GetGroup();
        const unsigned type = command.GetType();
        TAVORIN_LOG(commandLogLevel(group, type), L"addrID=" << addrID << L", command=" << command.ToString());
        const auto object = command.GetCommand();
        if (!object || !command.GetIsResponse()) {
            continue;
        }
        if (group == kFlashGroup) {
            FlashAPI::OnFlashResponse(port, addrID, command);
        } else if (group == kLoggingGroup) {
            BinaryFiller::OnLoggingResponse(port, addrID, command);
        } else if (group == kIOConfigGroup && type == kSpecificIOType) {
            // The group and type do not guarantee the class of the object, so the cast is tested;
            // a mismatch is logged and the next command follows.
            const auto io = std::dynamic_pointer_cast<IOConfigSpecificCommand>(object);
            Sample sample;
            if (!io) {
                TAVORIN_LOG(0, "addrID=" << addrID << ", IO response of an unexpected class skipped");
            } else if (ioSample(addrID, *io, ts, sample)) {
                samples.push_back(std::move(sample));
            }
        } else if (group == kServiceGroup && (type == kServiceStatus || type == kServiceStatusV2)) {
            const auto status = std::dynamic_pointer_cast<ServiceStatusResponse>(object);
            if (!status) {
                TAVORIN_LOG(0, "addrID=" << addrID << ", status response of an unexpected class skipped");
            } else if (status->IsValid()) {
                ts.UpdateBatPercentage(addrID, status->measurements);
            }
        }
    }
}

}  // namespace

DataProtocolHeader::DataProtocolHeader(TavorinProtocol type, const std::uint8_t* data) : SubProtocolHeader(type, data)
{
    // A length of 0 ends the walk in GeneralProtocolHeader::parse right behind the tag, where the
    // items begin.
    length = 0;
}

DataProtocolHeader::DataProtocolHeader(TavorinProtocol type, std::uint8_t version) : SubProtocolHeader(type, version)
{
    length = 0;
}

// The tag alone announces the data, so the writer of the header map gets no body bytes.
void DataProtocolHeader::getBytes(std::vector<std::uint8_t>& /*out*/) const {}

std::shared_ptr<SubProtocolHeader> DataProtocolHeader::getHeader(const HeaderMap& headers, TavorinProtocol type)
{
    return detail::headerEntry<SubProtocolHeader>(headers, type, 1, TAVORIN_HERE,
                                                  L"getHeader: no data protocol header available");
}

// Calls onItem(kind, position of the kind byte, size without prefix) for each item and returns
// where it stopped. The prefix is one byte for QDP and two for QDP2, and the length in it includes
// the prefix itself. The caller has to make sure that `end` lies within the bytes.
template <class LongPackets, class OnItem>
unsigned DataProtocolHeader::walkItems(const std::vector<std::uint8_t>& bytes, unsigned pos, unsigned end,
                                       TavorinProtocol type, const LongPackets& longPackets, const OnItem& onItem)
{
    const unsigned prefix = type == QDP ? 1 : 2;
    // At least one byte has to follow the prefix, so a rest as short as the prefix is left unread.
    while (pos + prefix < end) {
        unsigned itemLength = prefix == 1 ? bytes[pos] : utils::getUnsigned(&bytes[pos], 16);
        const unsigned remaining = end - pos;
        // A length of 0 stands for everything up to the end of the range.
        if (itemLength == 0) {
            itemLength = remaining;
        }
        bool checked = false;
        // The one-byte prefix holds only the low 8 bits of a long block's length; the upper bits
        // come from the remaining size. With 300 bytes left, a prefix of 44 gives 256 + 44 = 300,
        // which fits. A prefix of 60 would give 316, so 60 stays. The node lookup is the last
        // condition so that it runs only when the others hold.
        if (type == QDP && itemLength <= kShortLengthLimit && remaining > kShortLengthLimit &&
            bytes[pos + 1] < kConfigItem && longPackets()) {
            const unsigned longLength = (remaining & ~0xFFu) + itemLength;
            if (longLength <= remaining) {
                itemLength = longLength;
                checked = true;
            }
        }
        // A length beyond the range or shorter than its own prefix gives no start for the next
        // item, so the walk ends and pos stays at this one.
        if (!checked && (remaining < itemLength || itemLength < prefix)) {
            TAVORIN_LOG(0, L"Received protocol packet too short, pos=" << pos << L", size=" << itemLength
                                                                       << L", remaining=" << remaining << L", buffer="
                                                                       << utils::toHex(bytes, 0, 0));
            break;
        }
        // An item of its prefix alone has no kind: nothing to decode.
        if (itemLength > prefix) {
            try {
                onItem(bytes[pos + prefix], pos + prefix, itemLength - prefix);
            } catch (const std::exception& error) {
                // The length of the item is known even if its content fails to decode, so the walk
                // goes on with the next one.
                TAVORIN_LOG(0, "Exception parsing data (pos=" << pos << ",qdpLen=" << itemLength
                                                              << "): " << error.what());
            }
        }
        pos += itemLength;
    }
    return pos;
}

// Tells which kinds of items a message holds, without producing samples or configurations. No
// address, a range outside the bytes or no data header gives the default result.
DataProtocolHeader::Blocks DataProtocolHeader::probeBlocks(const std::vector<std::uint8_t>& bytes, unsigned pos,
                                                           unsigned end, const HeaderMap& headers,
                                                           TransformSample& ts)
{
    Blocks found;
    const auto addressing = AddressingProtocolHeader::getHeader(headers);
    if (!addressing || end < pos || bytes.size() < end) {
        return found;
    }
    // AP stands for neither data type here; QDP wins if both are in the map.
    const TavorinProtocol type = headers.count(QDP) != 0 ? QDP : headers.count(QDP2) != 0 ? QDP2 : AP;
    if (type == AP) {
        return found;
    }
    const unsigned addrID = addressing->source;
    const auto frame = FrameEncapsulationHeader::getHeader(headers);
    const unsigned sn = frame ? frame->sn : 0;
    const TransformSample::BlockContext context = ts.getBlockContext(addrID);
    walkItems(bytes, pos, end, type,
              [&] { return ts.getServiceInfo(addrID).hardwareID == kLongPacketHardware; },
              [&](std::uint8_t kind, unsigned at, unsigned size) {
                  if (kind >= kConfigItem) {
                      found.configurations = found.configurations || kind < kCommandItem;
                      return;
                  }
                  found.samples = true;
                  TavorinSamples block(sn, 0, addrID, context);
                  block.parse(&bytes[at], size);
                  // Marks a block that yields no samples although its status is not invalid, the
                  // same case ItemWalk::block() counts as skipped or fills with an empty sample.
                  found.unsized = found.unsized || (block.getSampleCount() == 0 && !block.isStatusInvalid());
              });
    return found;
}

// Takes address, sample number and data type from the headers and hands them to the overload
// below. Without an AP entry or a data header nothing is decoded and `end` is returned.
unsigned DataProtocolHeader::parse(const std::vector<std::uint8_t>& bytes, unsigned pos, unsigned end,
                                   HeaderMap& headers, TransformSample& ts, std::vector<Sample>& samples,
                                   std::vector<TavorinConfig>& configs, std::vector<TavorinCommands>& commands)
{
    if (headers.count(AP) == 0) {
        TAVORIN_LOG(0, "Parsing DataProtocol: no addressing available");
        return end;
    }
    const auto addressing = AddressingProtocolHeader::getHeader(headers);
    const auto frame = FrameEncapsulationHeader::getHeader(headers);
    // Stays 0 if the lookup gives no addressing header.
    unsigned addrID = 0;
    if (addressing) {
        addrID = addressing->source;
        ts.setRouted(addrID, addressing->routed);
    }
    const unsigned sn = frame ? frame->sn : 0;
    TavorinProtocol type = QDP;
    if (headers.count(QDP) == 0) {
        if (headers.count(QDP2) == 0) {
            return end;
        }
        type = QDP2;
    }
    const unsigned result = parse(bytes, pos, end, type, addrID, sn, ts, samples, configs, commands);
    // The strength belongs to the whole radio frame and is attached to the first sample only,
    // which exists only after the items are decoded. A message that yields no samples leaves it
    // unused.
    if (!samples.empty() && frame && frame->hasRSSI) {
        ts.setRSSI(addrID, frame->rssi, samples.front());
    }
    return result;
}

// Decodes the items and then works on the complete lists. The three vectors should come in empty,
// because entries already in them would be timed, filtered or routed along with this message.
unsigned DataProtocolHeader::parse(const std::vector<std::uint8_t>& bytes, unsigned pos, unsigned end,
                                   TavorinProtocol type, unsigned addrID, unsigned sn, TransformSample& ts,
                                   std::vector<Sample>& samples, std::vector<TavorinConfig>& configs,
                                   std::vector<TavorinCommands>& commands)
{
    // The walk subtracts pos from `end` without a sign and indexes the bytes directly, so both
    // bounds have to hold before it starts.
    if (end < pos || bytes.size() < end) {
        return end;
    }
    if (type != QDP && type != QDP2) {
        TAVORIN_LOG(0, "Unknown data protocol");
        return end;
    }
    ItemWalk walk(addrID, sn, ts, samples);
    pos = walkItems(bytes, pos, end, type, [&] { return walk.longPacketNode(); },
                    [&](std::uint8_t kind, unsigned at, unsigned size) {
                        if (kind < kConfigItem) {
                            walk.block(&bytes[at], size);
                            return;
                        }
                        // The copy starts one byte before the kind, so QDP and QDP2 items look
                        // alike to the decoders: one prefix byte, then the kind. A kind byte at 12
                        // with size 4 copies bytes 11 to 15.
                        const std::vector<std::uint8_t> item(bytes.begin() + at - 1, bytes.begin() + at + size);
                        if (kind < kCommandItem) {
                            TavorinConfig config(item, kConfigFirstLen);
                            if (config.HasConfigs()) {
                                configs.push_back(std::move(config));
                            }
                        } else {
                            commands.emplace_back(item);
                        }
                    });

    bool statusOnly = false;
    mergeStatusOnly(addrID, sn, ts, samples, statusOnly);
    if (!samples.empty()) {
        timeSamples(addrID, sn, walk.skippedCount(), statusOnly, ts, walk.blockContext(), samples);
        // At this point the samples have their times and routeCommands() has not yet added IO
        // samples, so the last one comes from the sample blocks.
        if (!samples.empty() && ts.getInterpolationEnabled()) {
            ts.setLastSample(addrID, samples.back());
        }
    }
    // The port name is a copy and the filter lookup a search by it: both only
    // where they are used. A node that sends its own orientation needs its
    // filter only for a new configuration.
    const bool orienting =
        OrientationAlgorithmImpl::isEnabled() &&
        (!configs.empty() ||
         std::any_of(samples.begin(), samples.end(), [](const Sample& sample) { return !sample.orientationValid; }));
    const std::wstring port = orienting || !commands.empty() ? ts.getPortName() : std::wstring();
    const auto filter = orienting ? OrientationAlgorithmImpl::getFilter(port, addrID, false) : nullptr;
    if (filter) {
        // Configurations come before the samples so that samples of the same message are already
        // filtered with the new settings. A filter without sensors falls back to the last
        // configuration known for the node.
        for (const TavorinConfig& config : configs) {
            filter->initSensors(config);
        }
        if (configs.empty() && !filter->hasSensors()) {
            filter->initSensors(ts.getLastConfig(addrID));
        }
    }
    for (Sample& sample : samples) {
        if (!sample.orientationValid) {
            if (filter) {
                filter->update(sample);
            }
        } else if (!sample.eulerValid) {
            // The node sent its orientation without Euler angles, so they are derived from it and
            // the filter is left out.
            SampleData::CalcEulerAngles(sample);
        }
        if (!sample.status.empty()) {
            ts.UpdateBatPercentage(addrID, sample.status);
        }
    }
    // Runs last because it appends IO samples, which must pass neither the timing step nor the
    // orientation filter.
    routeCommands(addrID, port, ts, samples, commands);
    return pos;
}

// Returns the frame an IO command belongs to, or 0 for none, in which case ioSample() creates no
// sample. Forced outputs and input events bring their own frame number. An input read has none, so
// it gets the latest upcoming frame start among the known nodes.
unsigned DataProtocolHeader::getFrameNrFromIOCommand(const IOConfigSpecificCommand& command,
                                                     const TransformSample& ts)
{
    if (command.modeID == IOModeID::TriggerOutput && command.messageID == IOMessageID::Force) {
        const auto* response = dynamic_cast<const IOConfigTriggerOutputForceResponse*>(&command);
        return response ? response->frameNumber : 0;
    }
    if (command.modeID == IOModeID::TriggerInput && command.messageID == IOMessageID::Event) {
        const auto* event = dynamic_cast<const IOConfigTriggerInputEvent*>(&command);
        return event ? event->frameNumber : 0;
    }
    if (command.modeID != IOModeID::Input || command.messageID != IOMessageID::Read) {
        return 0;
    }
    unsigned frame = 0;
    for (const unsigned node : ts.getAvailableAddrIDs()) {
        const std::uint32_t slots = ts.getTimingInfo(node).nSlots;
        // A node without slots has no frame length, and the remainder below would divide by zero.
        if (slots == 0) {
            continue;
        }
        const std::uint32_t last = ts.getLastSn(node);
        // Gives the next multiple of slots above last: 17 with 5 slots gives 17 + 5 - 2 = 20, and
        // 20 gives 25.
        frame = std::max(frame, last + slots - last % slots);
    }
    return frame;
}

}  // namespace tavorin
