/*
 * Runs TEDS queries against a simulated bus and checks what listeners receive, in order. A query
 * goes from the bus description through discovery, one read of the memories and the page checksums
 * to the parsed transducers, and the cases end it at different points on that way. Sensors are
 * memory images added to the relay before the query; messages and transducers go into one shared
 * list, so their relative order can be compared. Some cases feed a single node directly, and the
 * last one uses a simulated connection whose replies must be delivered by hand.
 */
#include <gtest/gtest.h>

#include "io/ManualTimerQueue.h"
#include "teds/CarriageTestSupport.h"
#include "teds/LocalZone.h"
#include "teds/ReferenceSensor.h"
#include "teds/RelayTestSupport.h"
#include "teds/TEDSInterface.h"
#include "teds/TEDSNode.h"
#include "teds/TEDSTransducer.h"
#include "teds/TedsStreams.h"
#include "teds/VyraOneWireMaster.h"

namespace tavorin::test {
namespace {

using namespace std::chrono_literals;

const std::string kBusListener = "TEDS BusListener\n  Protocol: abc\n  Vendor: xy\n";
const std::string kGood = "Compile: GOOD CHECKSUM";
const std::string kBad = "Compile: BAD CHECKSUM";

// A sensor whose compiled bytes begin with `head`, zeros behind, with a
// good page checksum.
DS2430AImage SensorWith(std::uint8_t serial, const Bytes& head)
{
    DS2430AImage image = DS2430AImage::WithSerial(serial);
    // The 39 bytes are 8 for the OTP register plus the 31 that a 32-byte page leaves beside its
    // checksum, so head may hold at most 39.
    Bytes compiled(39, 0);
    std::copy(head.begin(), head.end(), compiled.begin());
    std::copy_n(compiled.begin(), 8, image.otp.begin());
    // Starts at memory byte 1, because byte 0 is kept for the checksum.
    std::copy(compiled.begin() + 8, compiled.end(), image.memory.begin() + 1);
    unsigned sum = 0;
    for (const auto byte : compiled) {
        sum += byte;
    }
    // Makes register, checksum and data add up to 0 modulo 256. A head of 0x02, 0x00 sums to 2 and
    // gives 0xFE; an all-zero image gives 0x100, which the cast turns into 0.
    image.memory[0] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
    return image;
}

std::string Rom(const DS2430AImage& image)
{
    return AbstractOneWireMaster::Device::ToString(image.rom);
}

// Writes messages and transducers into one list, tagged by listener.
class ClientRecorder final : public TEDSInterface::Listener {
public:
    // The list is held by reference and must outlive the recorder. Several recorders may share it,
    // and the tag then tells their lines apart.
    ClientRecorder(std::vector<std::string>& log, std::string tag = {}) : lines(log), name(std::move(tag)) {}
    void TransducerResult(const std::shared_ptr<const TEDSTransducer>& transducer) override
    {
        lines.push_back(name + "transducer " + AbstractOneWireMaster::Device::ToString(transducer->GetRomId()));
        transducers.push_back(transducer);
    }
    void QueryError(const std::string& message) override { lines.push_back(name + message); }

    // Shared ownership lets a test examine the transducers after the query, even when the
    // interface is gone.
    std::vector<std::shared_ptr<const TEDSTransducer>> transducers;

private:
    std::vector<std::string>& lines;
    std::string name;
};

class TedsQueryTest : public ::testing::Test {
protected:
    // One transaction reads every memory, 49 inbound bytes each: room for
    // several.
    TedsQueryTest()
    {
        // 255 bytes hold five memories of 49 bytes (245). The relay's limit must be set before the
        // query, as it bounds the single read transaction.
        relay.inboundMax = 0xFF;
        tedsInterface.AddListener(client);
    }

    // Returns a copy of the whole list, so lines of an earlier query are included unless the test
    // clears them first.
    std::vector<std::string> Query()
    {
        tedsInterface.Query();
        return lines;
    }

    // Calibration dates print as local calendar days, so the zone is pinned to the one the
    // reference sheet was written for.
    LocalZone zone{"UTC0"};
    SimulatedRelay relay;
    // The order of these members matters: the master is built on the relay, the interface on the
    // master, and the client on the list.
    RelayTestMaster master{&relay};
    TEDSInterface tedsInterface{master};
    std::vector<std::string> lines;
    std::shared_ptr<ClientRecorder> client = std::make_shared<ClientRecorder>(lines);
};

TEST_F(TedsQueryTest, ReferenceSensorIsReportedAfterItsMessages)
{
    const DS2430AImage sensor = ReferenceSensor();
    relay.AddDevice(sensor);
    EXPECT_EQ(Query(), (std::vector<std::string>{kBusListener, "Transducers Found:\n  " + Rom(sensor) + "\n", kGood,
                                                 "transducer " + Rom(sensor)}));
    ASSERT_EQ(client->transducers.size(), 1u);
    const auto& transducer = *client->transducers[0];
    EXPECT_EQ(transducer.GetTemplates().size(), 1u);
    // The zeros behind template 25 are read as another template with ID 0. That ends up as an
    // error on the transducer, while the template already parsed is kept.
    EXPECT_EQ(transducer.GetErrors(), std::vector<std::string>{"Failed to parse TEDS template: Unknown template 0"});
    EXPECT_EQ(transducer.Print(), "Transducer:[14 00 A0 3C 12 00 00 63]\n\n" + std::string(kReferenceSheet));
    EXPECT_EQ(transducer.GetData(), ReferenceImage());
}

TEST_F(TedsQueryTest, ABadChecksumIsOnlyReported)
{
    DS2430AImage sensor = ReferenceSensor();
    // This byte is zero in the reference image, so the page sum becomes 1 modulo 256 instead of 0.
    // The transducer is still reported after the message.
    sensor.memory[31] = 1;
    relay.AddDevice(sensor);
    const auto messages = Query();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[2], kBad);
    EXPECT_EQ(messages[3], "transducer " + Rom(sensor));
}

TEST_F(TedsQueryTest, AnEmptyBusFindsNoTemplates)
{
    EXPECT_EQ(Query(), (std::vector<std::string>{kBusListener, "Transducers Found:\n", "No valid templates found"}));
}

TEST_F(TedsQueryTest, ADeviceOfAnotherFamilyEndsTheQuerySilently)
{
    DS2430AImage other = DS2430AImage::WithSerial(1);
    other.rom[0] = 0x28;
    // The family code is covered by the ROM's CRC, so the CRC is recomputed; the device must pass
    // discovery and be turned down for its family alone.
    other.rom[7] = AbstractOneWireMaster::Device::crc8(other.rom.data(), 7);
    const DS2430AImage sensor = ReferenceSensor();
    relay.AddDevice(sensor);
    relay.AddDevice(other);
    // Only the sensor yields a checksum line. No transducer and no error text follow, even though
    // the sensor by itself would be reported.
    EXPECT_EQ(Query(), (std::vector<std::string>{kBusListener,
                                                 "Transducers Found:\n  " + Rom(sensor) + "\n  " + Rom(other) + "\n",
                                                 kGood}));
}

TEST_F(TedsQueryTest, AStatusOtherThanLockedEndsTheQueryAfterCompiling)
{
    DS2430AImage sensor = ReferenceSensor();
    sensor.status = 0xFF;
    relay.AddDevice(sensor);
    const auto messages = Query();
    // The good checksum is the last line: the status is judged after compiling, and the refusal
    // sends no message.
    EXPECT_EQ(messages.back(), kGood);
    EXPECT_TRUE(client->transducers.empty());
}

TEST_F(TedsQueryTest, ANodeListHoldsItsHeadAndTheListedNodesOnTheBus)
{
    const DS2430AImage member = SensorWith(1, {});
    // This device is never added to the relay; only its ROM ID appears in the list.
    DS2430AImage absent = DS2430AImage::WithSerial(2);
    // The third byte is the number of ROM IDs that follow. Two IDs need 3 + 16 = 19 of the 39
    // bytes.
    Bytes head{0x01, 0x00, 0x02};
    head.insert(head.end(), member.rom.begin(), member.rom.end());
    head.insert(head.end(), absent.rom.begin(), absent.rom.end());
    const DS2430AImage list = SensorWith(3, head);
    relay.AddDevice(list);
    relay.AddDevice(member);
    const auto messages = Query();
    // Skips the bus description and the discovery message. Both nodes are compiled, but the member
    // gets no report of its own because it belongs to the list's transducer.
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 2, messages.end()),
              (std::vector<std::string>{kGood, kGood, "transducer " + Rom(list)}));
    ASSERT_EQ(client->transducers.size(), 1u);
    const auto& nodes = client->transducers[0]->GetNodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->GetRomId(), list.rom);
    EXPECT_EQ(nodes[1]->GetRomId(), member.rom);
    // The data of both nodes is joined: 2 * 39 = 78 bytes.
    EXPECT_EQ(client->transducers[0]->GetData().size(), 78u);
}

TEST_F(TedsQueryTest, ANodeListCutInsideAnIdIsDroppedWithItsHead)
{
    const DS2430AImage member = SensorWith(1, {});
    // Five IDs would need 3 + 40 = 43 bytes. Four fit whole and end at byte 35, so the fifth is
    // cut after 4 bytes.
    Bytes head{0x01, 0x00, 0x05};  // five ids do not fit into 39 bytes
    head.insert(head.end(), member.rom.begin(), member.rom.end());
    const DS2430AImage list = SensorWith(3, head);
    relay.AddDevice(list);
    relay.AddDevice(member);
    const auto messages = Query();
    // The list is not reported, and the member it names is then reported as a transducer of its
    // own with one node.
    EXPECT_EQ(messages.back(), "transducer " + Rom(member));
    ASSERT_EQ(client->transducers.size(), 1u);
    EXPECT_EQ(client->transducers[0]->GetNodes().size(), 1u);
}

TEST_F(TedsQueryTest, OneRefusedDataSheetSuppressesEveryReport)
{
    relay.AddDevice(ReferenceSensor());
    // The reference sensor beside this one would parse, yet the refusal of one sheet comes before
    // either is handed to a listener.
    relay.AddDevice(SensorWith(1, {0x02, 0x00}));
    const auto messages = Query();
    EXPECT_EQ(messages.back(), "Template Parse Error : Failed to parse TEDS template: Embedded Template not supported");
    EXPECT_TRUE(client->transducers.empty());
}

struct FailureCase {
    const char* name;
    SimulatedRelay::Fault fault;
    // The lead-in of the text shows the phase that failed: discovery or the memory read.
    std::string message;
};

class TedsQueryFailureTest : public TedsQueryTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TedsQueryFailureTest, EndsWithTheMastersText)
{
    relay.AddDevice(ReferenceSensor());
    // The fault is put in place before the query and is bound to one command, which decides how
    // far the query gets.
    relay.Inject(GetParam().fault);
    const auto messages = Query();
    EXPECT_EQ(messages.back(), GetParam().message);
    EXPECT_TRUE(client->transducers.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Teds, TedsQueryFailureTest,
    ::testing::Values(
        FailureCase{"SearchCrc",
                    {SimulatedRelay::FaultKind::BadCrc, RemoteOneWireMaster::CMD_DATA_ID},
                    "OneWire Discovery Error: Remote OneWire transfer failed: CMD_DATA_ID CRC Check failed"},
        FailureCase{"ShortRead",
                    {SimulatedRelay::FaultKind::ShortData, RemoteOneWireMaster::CMD_ML_DATA},
                    "OneWire Memory Error:Remote OneWire transfer failed: Erroneous size for returned data"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TedsQueryTest, EveryListenerHearsEachTransducerInTurn)
{
    const DS2430AImage first = ReferenceSensor();
    // Same compiled bytes under another ROM ID, so the two reports differ only in the ID.
    const DS2430AImage second = SensorWith(1, ReferenceImage());
    relay.AddDevice(first);
    relay.AddDevice(second);
    // The test keeps no pointer to this recorder, so its lines arrive only if the interface shares
    // ownership of it.
    tedsInterface.AddListener(std::make_shared<ClientRecorder>(lines, "2: "));
    const auto messages = Query();
    // The outer order is by transducer and the inner one by listener, in the order they were
    // added.
    EXPECT_EQ(std::vector<std::string>(messages.end() - 4, messages.end()),
              (std::vector<std::string>{"transducer " + Rom(first), "2: transducer " + Rom(first),
                                        "transducer " + Rom(second), "2: transducer " + Rom(second)}));
}

TEST_F(TedsQueryTest, TwoMemoriesDoNotFitARelayOf64Bytes)
{
    // One memory takes 49 bytes and would fit; two take 98. The read is not split into several
    // transactions, so the query ends with an error.
    relay.inboundMax = 64;
    relay.AddDevice(ReferenceSensor());
    relay.AddDevice(SensorWith(1, ReferenceImage()));
    EXPECT_EQ(Query().back(),
              "OneWire Memory Error:Remote OneWire transfer failed: Transfer exceeds CMD_DATA_INBOUND_MAX");
}

TEST_F(TedsQueryTest, ASecondQueryReportsTheTransducerOnce)
{
    relay.AddDevice(ReferenceSensor());
    Query();
    // Both records are emptied so that the counts below belong to the second query alone; nodes
    // kept from the first would show up as a second transducer or node.
    lines.clear();
    client->transducers.clear();
    const auto messages = Query();
    ASSERT_EQ(client->transducers.size(), 1u);
    EXPECT_EQ(messages.back(), "transducer " + Rom(ReferenceSensor()));
    EXPECT_EQ(client->transducers[0]->GetNodes().size(), 1u);
}

// ---- compiling one node ----

struct PageCase {
    const char* name;
    // Number of leading reference bytes handed over as the OTP register.
    std::size_t otpSize;
    Bytes memory;
    std::vector<std::string> messages;
    // Expected size of the compiled data, which leaves out the checksum byte of each page.
    std::size_t compiled;
};

class TedsNodeCompileTest : public TedsQueryTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(TedsNodeCompileTest, ChecksEachPage)
{
    const auto& c = GetParam();
    // The node is fed by hand, without relay or query; its messages still reach the list through
    // the interface and its listener.
    TEDSNode node(tedsInterface, AbstractOneWireMaster::Device(ReferenceSensor().rom));
    const Bytes image = ReferenceImage();
    node.OTPMemoryResult(Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.otpSize)));
    node.MemoryResult(c.memory);
    node.Compile();
    EXPECT_EQ(lines, c.messages);
    EXPECT_EQ(node.GetCompiled().size(), c.compiled);
}

Bytes ReferenceMemory(std::size_t extra)
{
    const DS2430AImage sensor = ReferenceSensor();
    Bytes memory(sensor.memory.begin(), sensor.memory.end());
    // Bytes beyond the first 32 begin a second page, whose first byte is its checksum.
    memory.resize(memory.size() + extra, 0);
    return memory;
}

// A register of 7 bytes is left out as a whole: 31 bytes remain, and the sum misses the register's
// 451 (0xC3 modulo 256), so it is bad. The second page is summed without the register and adds no
// data when it consists of its checksum alone. A bad page does not remove what was compiled, and
// empty memory gives no message.
INSTANTIATE_TEST_SUITE_P(
    Teds, TedsNodeCompileTest,
    ::testing::Values(PageCase{"OnePage", 8, ReferenceMemory(0), {"Compile: GOOD CHECKSUM"}, 39},
                      PageCase{"RegisterLeftOutOfTheSum", 7, ReferenceMemory(0), {"Compile: BAD CHECKSUM"}, 31},
                      PageCase{"SecondPageOfItsChecksumAlone", 8, ReferenceMemory(1), {kGood, kGood}, 39},
                      PageCase{"SecondPageBadChecksum", 8, [] { auto m = ReferenceMemory(1); m[32] = 7; return m; }(),
                               {kGood, kBad}, 39},
                      PageCase{"NoMemory", 8, {}, {}, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- end to end over a library connection ----

TEST(TedsQueryCarriage, ReferenceSensorThroughTheRelayOfChannel3)
{
    LocalZone zone("UTC0");
    const auto node = std::make_shared<SimulatedTedsNode>(L"sim-port", 5);
    node->Relay(3).AddDevice(ReferenceSensor());
    VyraOneWireMaster master(L"sim-port", 5, 3, VyraDAQTEDSMode{1}, node,
                             std::make_shared<ManualTimerQueue>(), VyraOneWireMaster::Timing{0ms, 10s});
    std::vector<std::string> lines;
    const auto client = std::make_shared<ClientRecorder>(lines);
    {
        // The inner scope destroys the interface before the checks, so the transducer must print
        // without it.
        TEDSInterface tedsInterface(master);
        tedsInterface.AddListener(client);
        tedsInterface.Query();
        // Over the connection Query only starts the work; replies wait in the node until they are
        // delivered, and each may cause the next request.
        node->DeliverAll();
    }
    EXPECT_EQ(lines, (std::vector<std::string>{kBusListener, "Transducers Found:\n  [14 00 A0 3C 12 00 00 63]\n",
                                               kGood, "transducer [14 00 A0 3C 12 00 00 63]"}));
    ASSERT_EQ(client->transducers.size(), 1u);
    EXPECT_EQ(client->transducers[0]->Print(),
              "Transducer:[14 00 A0 3C 12 00 00 63]\n\n" + std::string(kReferenceSheet));
}

}  // namespace
}  // namespace tavorin::test
