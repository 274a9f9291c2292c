// The data header's item list and its per-packet work.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "WireBytes.h"
#include "data/BinaryFiller.h"
#include "data/FlashAPI.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "support/FakeLink.h"
#include "support/FillerPeer.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/StatusConfig.h"
#include "dll/LogSettings.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/QDPHeader.h"
#include "tests/io/headers/NodeFrames.h"
#include "support/LogCapture.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;

constexpr unsigned kNode = 31;
constexpr std::uint64_t kSerial = 0x5A5C0001;
constexpr ConfigType kCustom = static_cast<ConfigType>(24);

bool anyContains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const auto& line : lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Feeds hand-written packets to DataProtocolHeader::parse and checks the samples, configurations
// and commands that come out. ts carries what is known of the node from one walk to the next, such
// as its configuration and a waiting status, while tests with several cases clear the result lists
// between them. With SetUp's channel a block is easy to read: 04 02 01 02 is a length of 4 that
// counts itself, presence 02 for channel 0, and two samples of one byte each.
class DataHeader : public testing::Test {
protected:
    TransformSample ts{L"data", ConnectionType{}};
    std::vector<Sample> samples;
    std::vector<TavorinConfig> configs;
    std::vector<TavorinCommands> commands;

    void SetUp() override
    {
        ts.setSerialInfo(kNode, test::serialResponse(kSerial));
        // One byte a sample: channel 0.
        TransformSample::CustomChannelAdd(kSerial, 0, Channel(8, 1, kCustom));
    }
    // The channel registry is static and outlives ts, so channels left behind would reach the next
    // test that uses the same serial number.
    void TearDown() override { TransformSample::CustomChannelRemove(kSerial, -1); }

    // Returns the position at which the walk ended. sn is the frame number, which tests set
    // themselves where repeats or gaps matter.
    unsigned walk(const Bytes& bytes, TavorinProtocol type = QDP, unsigned sn = 1)
    {
        return DataProtocolHeader::parse(bytes, 0, static_cast<unsigned>(bytes.size()), type, kNode, sn, ts,
                                         samples, configs, commands);
    }
};

TEST_F(DataHeader, ItemLengthsAndSpareBytes)
{
    struct Case {
        const char* name;
        const char* bytes;
        std::size_t samples;
        unsigned result;
    };
    // Blocks of presence 02 and one-byte samples. A length of 0 runs to the
    // end: "00 02" is a block of its presence byte alone, which leaves an
    // empty frame-information sample.
    for (const Case& c : {Case{"length 0 to the end", "05 02 01 02 03 00 02", 4, 7},
                          Case{"one spare byte", "03 02 01 09", 1, 3}}) {
        samples.clear();
        // The first packet holds a block of three samples and then the block that runs to the end,
        // so 3 + 1 = 4. In the second, the block ends at position 3 and the single byte 09 is left
        // unread, so the result is 3 and not 4.
        EXPECT_EQ(walk(hex(c.bytes)), c.result) << c.name;
        EXPECT_EQ(samples.size(), c.samples) << c.name;
    }
}

TEST_F(DataHeader, LongPacketRuleForHardware10)
{
    struct Case {
        std::uint32_t hardware;
        std::uint8_t lengthByte;
        unsigned firstItem;
    };
    // On hardware 10 a length byte of 0x20 means 256 + 32 = 288, while 0x40 stays 64; on hardware
    // 7, 0x20 is plainly 32. An item of 288 bytes gives 286 samples after its length and presence
    // bytes.
    for (const Case& c : {Case{10, 0x20, 288}, Case{10, 0x40, 64}, Case{7, 0x20, 32}}) {
        TransformSample own(L"long", ConnectionType{});
        own.setSerialInfo(kNode, test::serialResponse(kSerial));
        own.setServiceInfo(kNode, test::versionResponse(c.hardware));
        Bytes bytes(300, 0);
        bytes[0] = c.lengthByte;
        bytes[1] = 0x02;
        std::vector<Sample> out;
        EXPECT_EQ(DataProtocolHeader::parse(bytes, 0, 300, QDP, kNode, 1, own, out, configs, commands), 300u);
        // The first block's one-byte samples, then the rest as one item of a
        // presence byte of no channels: an empty frame-information sample.
        EXPECT_EQ(out.size(), c.firstItem - 2 + 1) << c.hardware << "/" << int(c.lengthByte);
    }
}

TEST_F(DataHeader, Qdp2ConfigurationItemKeepsItsLastLengthByte)
{
    auto config = std::make_shared<TavorinConfig>();
    config->AddConfig(test::globalRecord());
    const Bytes item = config->GetBytes();
    const auto size = static_cast<unsigned>(item.size());
    // The 16-bit prefix counts one byte more than the item's own length byte.
    Bytes bytes = {0x00, static_cast<std::uint8_t>(size + 1)};
    // The item's own length byte is dropped, and the second prefix byte stands in its place. An
    // item of 20 bytes would become 2 + 19 = 21 bytes, the number in the prefix, which must stay
    // below 256 to fit the one byte set here.
    bytes.insert(bytes.end(), item.begin() + 1, item.end());
    test::LogCapture log(-1);
    EXPECT_EQ(walk(bytes, QDP2), size + 1);
    EXPECT_TRUE(anyContains(log.Texts(), "size mismatch: qdpLength=" + std::to_string(size + 1) +
                                             ", packetSize=" + std::to_string(size)));
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_TRUE(configs[0].HasConfig(CONFIG_GLOBAL_SAMPLING));
}

TEST_F(DataHeader, TooShortItemStopsTheWalk)
{
    test::LogCapture log(0);
    // The first item ends at position 4. The next claims 9 bytes where 3 are left, so the walk
    // stops there and returns 4, keeping the two samples already read.
    EXPECT_EQ(walk(hex("04 02 01 02 09 02 05")), 4u);
    EXPECT_TRUE(anyContains(log.Texts(), "Received protocol packet too short, pos=4"));
    EXPECT_EQ(samples.size(), 2u);
}

TEST_F(DataHeader, ItemOfItsPrefixAloneYieldsNothing)
{
    // A length of 1 covers the length byte alone. The walk steps over it and reads the two samples
    // of the next item, ending at 5.
    EXPECT_EQ(walk(hex("01 04 02 01 07")), 5u);
    EXPECT_EQ(samples.size(), 2u);
}

TEST_F(DataHeader, NoAddressingHeader)
{
    HeaderMap headers;
    headers[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    test::LogCapture log(0);
    const Bytes bytes = hex("03 02 01 02");
    // This overload takes the node from the addressing header. Without one no sample is decoded,
    // but the result is still 4, the end of the input.
    EXPECT_EQ(DataProtocolHeader::parse(bytes, 0, 4, headers, ts, samples, configs, commands), 4u);
    EXPECT_TRUE(anyContains(log.Texts(), "Parsing DataProtocol: no addressing available"));
    EXPECT_TRUE(samples.empty());
}

TEST_F(DataHeader, StatusOnlyBlockMergesIntoThePreviousSample)
{
    // Presence has one bit for each channel, starting at 0x02: channel 0 is 02 and channel 1, the
    // 16-bit status added here, is 04. The second block, 04 04 2F FF, is therefore a length, the
    // presence byte and one status value.
    Channel status(16, 0, CONFIG_STATUS);
    status.conversionFactors = TransformSample::GetStatusConversionValues(STATUS_CONFIG_V1);
    TransformSample::CustomChannelAdd(kSerial, 1, status);
    // A data block (channel 0), then a status-only block (channel 1).
    const Bytes bytes = hex("04 02 01 02 04 04 2F FF");
    walk(bytes);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].status.count(STATUS_TEMP_INSIDE), 1u);
    EXPECT_TRUE(samples[0].status.empty());
}

TEST_F(DataHeader, StatusOnlyPacketWaitsForTheNextSample)
{
    auto config = std::make_shared<TavorinConfig>();
    config->AddConfig(test::globalRecord());
    ts.updateConfig(kNode, config);
    Channel status(16, 0, CONFIG_STATUS);
    status.conversionFactors = TransformSample::GetStatusConversionValues(STATUS_CONFIG_V1);
    TransformSample::CustomChannelAdd(kSerial, 1, status);
    // This packet has no sample to merge the status into, so ts keeps it. The next data block
    // takes it up, and it shows on the one sample of the second walk.
    walk(hex("04 04 2F FF"));
    EXPECT_TRUE(samples.empty());
    walk(hex("03 02 01"));
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].status.count(STATUS_TEMP_INSIDE), 1u);
}

TEST_F(DataHeader, StatusOnlyPacketOfANodeThatDoesNotTransmit)
{
    Channel status(16, 0, CONFIG_STATUS);
    status.conversionFactors = TransformSample::GetStatusConversionValues(STATUS_CONFIG_V1);
    TransformSample::CustomChannelAdd(kSerial, 1, status);
    struct Case {
        const char* name;
        bool globalEnable;
        bool transmitEnable;
        unsigned sn;
        std::size_t samples;
    };
    // Only the first frame of a node with transmission off is dropped; other
    // status-only packets stand as samples of their own.
    for (const Case& c : {Case{"transmit off, first frame", true, false, 1, 0},
                          Case{"transmit off, later frame", true, false, 2, 1},
                          Case{"sampling off, first frame", false, true, 1, 1}}) {
        auto global = test::globalRecord();
        global->globalEnable = c.globalEnable;
        global->transmitEnable = c.transmitEnable;
        auto config = std::make_shared<TavorinConfig>();
        config->AddConfig(global);
        ts.updateConfig(kNode, config);
        samples.clear();
        // The cases share ts, so each sets its own configuration first. With transmission off the
        // frame number decides: 1 is dropped, 2 gives a sample.
        walk(hex("04 04 2F FF"), QDP, c.sn);
        ASSERT_EQ(samples.size(), c.samples) << c.name;
        if (c.samples == 1) {
            EXPECT_EQ(samples[0].status.count(STATUS_TEMP_INSIDE), 1u) << c.name;
            EXPECT_EQ(samples[0].lostSamples, 0u) << c.name;
        }
        // Dropped or delivered, the status must not also wait in ts, or it would turn up on a
        // later sample.
        EXPECT_TRUE(ts.getPendingStatusSample(kNode).empty()) << c.name;
    }
}

// Stands for a command whose group and type name a class it is not.
class MisplacedResponse : public TavorinCommand {
public:
    MisplacedResponse(unsigned group, std::uint8_t type) : group_(group), type_(type) {}
    unsigned GetGroup() const override { return group_; }
    std::uint8_t GetType() const override { return type_; }
    bool IsResponse() const override { return true; }
    // Can stay empty, since the object is put straight into the command list and its bytes are not
    // needed.
    void GetBytes(std::vector<std::uint8_t>& /*out*/) const override {}
    std::wstring ToString() const override { return L"misplaced"; }

private:
    unsigned group_;
    std::uint8_t type_;
};

TEST_F(DataHeader, CommandOfAnUnexpectedClassIsSkippedAndThePacketKept)
{
    ts.updateConfig(kNode, test::timedConfig());
    struct Case {
        unsigned group;
        std::uint8_t type;
        const char* line;
    };
    // Each case its own frame: a frame number heard before is a repeat.
    unsigned frame = 1;
    for (const Case& c : {Case{5, 0, "IO response of an unexpected class skipped"},
                          Case{1, 8, "status response of an unexpected class skipped"}}) {
        samples.clear();
        // The command is placed in the result list by hand, not decoded from the packet; parse
        // also handles the commands it finds there. It passes over this one, and both the command
        // and the block's one sample stay.
        commands.assign(1, TavorinCommands(std::make_shared<MisplacedResponse>(c.group, c.type)));
        test::LogCapture log(0);
        walk(hex("03 02 01"), QDP, frame++);
        EXPECT_TRUE(anyContains(log.Texts(), c.line)) << c.group;
        EXPECT_EQ(samples.size(), 1u) << c.group;
        EXPECT_EQ(commands.size(), 1u) << c.group;
    }
}

TEST_F(DataHeader, InputReadResponsesBecomeIOSamples)
{
    ts.updateConfig(kNode, test::timedConfig());
    struct Case {
        std::uint8_t state;
        double value;
    };
    for (const Case& c : {Case{255, 255.0}, Case{1, 1.0}, Case{0, 0.0}}) {
        const Bytes payload = {0x02, 0x05, 0x00, c.state};
        // The first payload byte, 2, is the key under which the value appears in the sample's io,
        // and the last byte is the state. The state is kept as a number: 255 stays 255.0 and is
        // not reduced to 1.
        const auto response = std::make_shared<IOConfigInputReadResponse>(payload.data(), 4);
        samples.clear();
        commands.clear();
        walk(TavorinCommands(response).GetBytes());
        ASSERT_EQ(commands.size(), 1u) << int(c.state);
        ASSERT_EQ(samples.size(), 1u) << int(c.state);
        EXPECT_DOUBLE_EQ(samples[0].io.at(2), c.value);
    }
    TransformSample empty(L"empty", ConnectionType{});
    const Bytes payload = {0x02, 0x05, 0x00, 0x01};
    // A transformer that has heard nothing of the node gives frame number 0.
    EXPECT_EQ(DataProtocolHeader::getFrameNrFromIOCommand(IOConfigInputReadResponse(payload.data(), 4), empty), 0u);
}

TEST_F(DataHeader, ResponsesReachTheirModulesRequestsDoNot)
{
    // The transfer registry has no queue for the node: it only notes the drop.
    test::LogCapture log(2);
    // A loss-filling job that fetches from the node through this link.
    const auto job = test::FillerPeer::Idle(L"walk.tvlog", ts.getPortName());
    test::FillerPeer peer(*job);
    peer.Requests()[kNode].flashInfo = FlashInfo{L"LOG0001.LOG", ts.getPortName(), kNode};
    const auto registered = test::FillerPeer::Register(L"walk.tvlog", job);
    auto opened = std::make_shared<LoggingOpenResponse>();
    opened->result = true;
    Bytes bytes;
    // Two responses and two requests travel in one packet. All four come out as commands, but only
    // the responses may have an effect: one logged drop for the flash response and one open result
    // in the job.
    for (const auto& command : {std::shared_ptr<TavorinCommand>(std::make_shared<FlashOpenResponse>()),
                                std::shared_ptr<TavorinCommand>(opened),
                                std::shared_ptr<TavorinCommand>(std::make_shared<LoggingStartRequest>()),
                                std::shared_ptr<TavorinCommand>(std::make_shared<FlashOpenRequest>())}) {
        const Bytes item = TavorinCommands(command).GetBytes();
        bytes.insert(bytes.end(), item.begin(), item.end());
    }
    walk(bytes);
    EXPECT_EQ(commands.size(), 4u);
    std::size_t flash = 0;
    for (const std::string& text : log.Texts()) {
        // Adds 1 for each line that names both the missing queue and this node; a flash request
        // passed on as well would make it 2.
        flash += text.find("No transfer queue for") != std::string::npos &&
                 text.find("addrID=" + std::to_string(kNode) + ",") != std::string::npos;
    }
    EXPECT_EQ(flash, 1u);
    // Starts false, so that true has to come from the logging response.
    bool result = false;
    EXPECT_TRUE(peer.CheckOpenResponse(kNode, result));
    EXPECT_TRUE(result);
}

TEST_F(DataHeader, SignalStrengthOfTheFrameOnTheFirstSample)
{
    ts.updateConfig(kNode, test::radioConfig(40, 2000, 0));
    // Goes through a header map because the signal strength and frame number 7 come from the FEP
    // entry. The configured 40 is taken off: -60 - 40 = -100. The value belongs to the frame, so
    // only the first sample is marked valid.
    HeaderMap headers;
    headers[AP] = std::make_shared<AddressingProtocolHeader>(kNode, 0, false, 0);
    headers[FEP] = std::make_shared<FrameEncapsulationHeader>(7, true, -60, 0);
    headers[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    const Bytes bytes = hex("04 02 01 02");
    DataProtocolHeader::parse(bytes, 0, 4, headers, ts, samples, configs, commands);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_TRUE(samples[0].rssiValid);
    EXPECT_DOUBLE_EQ(samples[0].rssi, -100);
    EXPECT_FALSE(samples[1].rssiValid);
    EXPECT_EQ(samples[0].seqNr, 7u);
}

// A configuration item and then a block of that node on one fake link.
TEST(DataHeaderOnALink, ConfigurationThenSamplesEndToEnd)
{
    static constexpr unsigned kSource = 5;
    auto link = test::FakeLink::Create();
    auto ts = std::make_shared<TransformSample>(L"fake", ConnectionType{});
    link->SetTransformer(ts);

    // The configuration frame must come first: it gives ts the channel map from which the test
    // builds a matching data block.
    const Bytes configFrame = test::nodeDataFrame(kSource, 1, test::accelerometerConfig()->GetBytes());
    link->ParseFastMAC4(configFrame, 0, static_cast<unsigned>(configFrame.size()));

    const auto map = ts->getChannelMap(kSource);
    ASSERT_TRUE(map && !map->empty());
    const auto& [number, channel] = *map->begin();
    ASSERT_EQ(channel.configType, CONFIG_TRIPLE_AXIS);
    ASSERT_LT(number, 6u) << "the test's presence field has one byte";
    const Bytes dataFrame = test::nodeDataFrame(kSource, 80, test::channelBlock(number, channel.Size(), 4));
    link->ParseFastMAC4(dataFrame, 0, static_cast<unsigned>(dataFrame.size()));

    const auto payloads = link->Payloads();
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(payloads[0].configs.size(), 1u);
    const auto& samples = payloads[1].samples;
    ASSERT_EQ(samples.size(), 4u);
    // The four samples share frame number 80 and are told apart by index. No loss is reported
    // although the numbers jump from 1 to 80; frame 1 carried only a configuration.
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_TRUE(samples[k].accelValid) << k;
        EXPECT_NE(samples[k].accel[0], 0.0) << k;
        EXPECT_EQ(samples[k].seqNr, 80u) << k;
        EXPECT_EQ(samples[k].index, k);
        EXPECT_EQ(samples[k].lostSamples, 0u) << k;
        if (k > 0) {
            EXPECT_GT(samples[k].timestamp, samples[k - 1].timestamp) << k;
            EXPECT_EQ(samples[k].sampleNr, samples[k - 1].sampleNr + 1) << k;
        }
    }
}

TEST_F(DataHeader, OneLostSampleIsInterpolated)
{
    ts.updateConfig(kNode, test::timedConfig());
    ts.enableInterpolation(true);
    walk(hex("06 02 01 02 03 04"), QDP, 80);
    ASSERT_EQ(samples.size(), 4u);
    samples.clear();
    // The next frame's first sample position holds no sample.
    test::LogCapture log(-1);
    // 02 00 is a block with no channel set, which stands for the missing sample. Its place is
    // filled by interpolation, so the three bytes 05 06 07 come out as four samples, and the one
    // after the gap reports no loss.
    walk(hex("02 00 05 02 05 06 07"), QDP, 120);
    const auto lines = log.Texts();
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[1].lostSamples, 0u);
    EXPECT_LT(samples[0].timestamp, samples[1].timestamp);
    EXPECT_TRUE(anyContains(lines, "addrID=31, sample interpolated (sn="));
}

TEST_F(DataHeader, DecodingAlongsideReadersAndWritersEnds)
{
    // The threads use ts in different ways: decoding, changing version and configuration, setting
    // values, and reading. The decoder writes into lists of its own, because the fixture's lists
    // have no lock. The decoded values are not compared; what counts is that all threads end, so a
    // deadlock shows up as a hang in join.
    ts.updateConfig(kNode, test::timedConfig());
    constexpr int kRounds = 300;
    std::vector<std::thread> threads;
    threads.emplace_back([this] {
        const Bytes bytes = hex("06 02 01 02 03 04");
        for (int i = 0; i < kRounds; ++i) {
            std::vector<Sample> out;
            std::vector<TavorinConfig> outConfigs;
            std::vector<TavorinCommands> outCommands;
            DataProtocolHeader::parse(bytes, 0, 6, QDP, kNode, static_cast<unsigned>(i), ts, out, outConfigs,
                                      outCommands);
        }
    });
    threads.emplace_back([this] {
        for (int i = 0; i < kRounds; ++i) {
            ts.setServiceInfo(kNode, test::versionResponse(static_cast<std::uint32_t>(i % 3 == 0 ? 10 : 64)));
            ts.updateConfig(kNode, test::radioConfig(40, 2000, static_cast<unsigned>(i % 2)));
        }
    });
    threads.emplace_back([this] {
        for (int i = 0; i < kRounds; ++i) {
            Sample sample;
            ts.setRSSI(kNode, -60, sample);
            ts.setADC(kNode, {1.0, 2.0}, sample, Channel(16, 2, CONFIG_ADC2, 0, 0));
        }
    });
    threads.emplace_back([this] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_TRUE(ts.getChannelMap(kNode));
            ts.getTimingInfo(kNode);
        }
    });
    for (auto& thread : threads) {
        thread.join();
    }
}

TEST(SourceInfo, EncodesTheFieldsItHolds)
{
    struct Case {
        const char* name;
        std::int64_t date;
        const wchar_t* description;
        const char* bytes;
    };
    // The second byte says what follows: 01 a date in four bytes, 11 a date in eight, 02 a
    // description led by its four-byte length. 2^31 is the first positive date that a signed
    // 32-bit field cannot hold, so it takes the long form, as does -1.
    for (const Case& c : {Case{"date 1", 1, L"", "00 01 00 00 00 01"},
                          Case{"date 2^31", std::int64_t{1} << 31, L"", "00 11 80 00 00 00 00 00 00 00"},
                          Case{"description", 0, L"abc", "00 02 00 00 00 04 59 57 4A 6A"},
                          Case{"nothing", 0, L"", ""},
                          Case{"date -1", -1, L"", "00 11 FF FF FF FF FF FF FF FF"}}) {
        LogWriterSourceInfo info;
        info.versionInfo.clear();
        info.createDate = c.date;
        info.description = c.description;
        const Bytes bytes = DataProtocolHeader::encodeInfo(info);
        EXPECT_EQ(bytes, hex(c.bytes)) << c.name;
        LogWriterSourceInfo back;
        // An info with nothing set encodes to no bytes, which leaves nothing to read back.
        if (!bytes.empty()) {
            EXPECT_EQ(DataProtocolHeader::decodeInfo(bytes, 0, static_cast<unsigned>(bytes.size()), back),
                      bytes.size());
            EXPECT_EQ(back.createDate, c.date) << c.name;
            EXPECT_EQ(back.description, c.description) << c.name;
        }
    }
}

TEST(SourceInfo, DecodesWhatFits)
{
    // Two leading bytes, 4 of date, 4 of length and 4 of text. Cut at 12, the text has only 2 of
    // its 4 bytes, so decoding ends after the length at 2 + 4 + 4 = 10, keeping the date and
    // leaving the description empty.
    const Bytes full = hex("00 03 00 00 00 01 00 00 00 04 59 57 4A 6A");
    struct Case {
        const char* name;
        Bytes bytes;
        unsigned end;
        std::int64_t date;
        const wchar_t* description;
        unsigned result;
        bool unprocessed;
    };
    for (const Case& c : {Case{"whole", full, 14, 1, L"abc", 14, false},
                          Case{"cut 2 short", full, 12, 1, L"", 10, false},
                          Case{"extra bytes", hex("00 00 01 02 03"), 5, 0, L"", 5, true},
                          Case{"not source information", hex("01 01 00 00 00 01"), 6, 0, L"", 6, false}}) {
        LogWriterSourceInfo info;
        test::LogCapture log(0);
        // In the extra bytes case no field is announced, so the 3 bytes left over are logged and
        // skipped, ending at 5. A first byte of 01 is not source information, and the item is
        // skipped whole without that line.
        EXPECT_EQ(DataProtocolHeader::decodeInfo(c.bytes, 0, c.end, info), c.result) << c.name;
        EXPECT_EQ(info.createDate, c.date) << c.name;
        EXPECT_EQ(info.description, c.description) << c.name;
        EXPECT_EQ(anyContains(log.Texts(), "Unprocessed bytes: 3"), c.unprocessed) << c.name;
    }
}

}  // namespace
}  // namespace tavorin
