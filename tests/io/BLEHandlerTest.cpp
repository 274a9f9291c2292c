// The Bluetooth LE link and its module wrapper on a platform the test
// controls: connect attempts and their reports, the pieces the send worker
// hands to the module, frames found in received bytes, failures and stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include <boost/asio/error.hpp>

#include "BLETestSupport.h"
#include "LinkTestSupport.h"
#include "data/Threads.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SerialProtocolHeader.h"
#include "support/LogCapture.h"
#include "support/TextShape.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::FakeBLEPlatform;
using test::RecordingBLE;
using Status = test::RecordingListener::Status;

const std::wstring kAddress = L"00:11:22:33:44:AA";
const std::wstring kAbortText = L"Software caused connection abort";

using test::contains;

// Counts whole texts equal to the given one; a longer text that merely contains it is not counted.
std::size_t count(const std::vector<std::string>& texts, const std::string& text)
{
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

// The default address is given in lower case without separators. BLE_Device turns it into the form
// of kAddress, which is how a link made for kAddress finds this device.
BLE_Device Device(BLE_Device::Chip chip = BLE_Device::CHIP_BLUERADIOS, const std::wstring& address = L"0011223344aa")
{
    return BLE_Device(L"Zentalo Node", address, L"", chip);
}

// Builds a new map on every call, so no two frames share header objects. The node number is the
// only thing that varies and tells the frames of two senders apart.
std::shared_ptr<HeaderMap> DataFrom(unsigned node)
{
    auto headers = std::make_shared<HeaderMap>();
    (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(node, 0, false, 0);
    (*headers)[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    return headers;
}

// What a frame made of the headers and the payload carries.
Bytes PayloadOf(const std::shared_ptr<HeaderMap>& headers, const Bytes& payload)
{
    // The received payloads are compared in this form: the header bytes first, then the payload,
    // without the serial framing around them.
    Bytes all = GeneralProtocolHeader::getBytes(*headers);
    all.insert(all.end(), payload.begin(), payload.end());
    return all;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Bytes 0, 1, 2 and so on, so a lost, repeated or swapped piece shows up in a comparison. The cast
// wraps after 255; the sizes used here stay far below that.
Bytes Counting(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

// Sets the process-wide switch while it lives.
class InterruptsSwitch {
public:
    // The old value is read in the initialiser, before the body overwrites it, so the destructor
    // can put back whatever was set before.
    explicit InterruptsSwitch(bool use) : previous(utils::useInterrupts()) { utils::setUseInterrupts(use); }
    ~InterruptsSwitch() { utils::setUseInterrupts(previous); }
    InterruptsSwitch(const InterruptsSwitch&) = delete;
    InterruptsSwitch& operator=(const InterruptsSwitch&) = delete;

private:
    const bool previous;
};

// Padding 0 makes the frame end with its own last byte. BadFCS and the split positions in the walk
// cases count on that.
const auto kFrame1 = SerialHeader::Create(DataFrom(5), {1, 2, 3}, 0, PROTOCOL_VERSION_4);
const auto kPayload1 = PayloadOf(DataFrom(5), {1, 2, 3});
const auto kFrame2 = SerialHeader::Create(DataFrom(6), {4, 5, 6, 7}, 0, PROTOCOL_VERSION_4);
const auto kPayload2 = PayloadOf(DataFrom(6), {4, 5, 6, 7});

TEST(BLEDevice, KeepsTheAddressAsUpperCasePairsSeparatedByColons)
{
    // Pairs are formed from the left and a leftover digit stands alone at the end: "abc" becomes
    // "AB:C", not "A:BC". A single digit gets no colon and an empty address stays empty.
    const struct {
        std::wstring given;
        std::wstring kept;
    } rows[] = {
        {L"0011223344aa", kAddress},
        {L"0011223344aabb", L"00:11:22:33:44:AA:BB"},
        {L"abc", L"AB:C"},
        {L"a", L"A"},
        {L"", L""},
    };
    for (const auto& row : rows) {
        const BLE_Device device(L"name", row.given, L"more", BLE_Device::CHIP_UBLOX);
        EXPECT_EQ(device.address, row.kept);
        EXPECT_EQ(device.name, L"name");
        EXPECT_EQ(device.furtherText, L"more");
        EXPECT_EQ(device.chip, BLE_Device::CHIP_UBLOX);
    }
}

// No FakeBLEPlatform is installed here, so the built-in platform answers. BLEDestruct is called
// although BLEInit returned false, and the list must still be empty afterwards.
TEST(BLEWrapperLayer, ThisBuildListsNoDevicesAndIsNotInitialised)
{
    EXPECT_TRUE(BLEWrapper::GetBLEDevicesList().empty());
    EXPECT_FALSE(BLEWrapper::BLEInit());
    BLEWrapper::BLEDestruct();
    EXPECT_TRUE(BLEWrapper::GetBLEDevicesList().empty());
}

class BLELinkTest : public test::LinkTest {
protected:
    // Links are disconnected and released while the fake platform and the listener still exist;
    // both are members that go only when the fixture is destroyed.
    void TearDown() override
    {
        for (const auto& link : links) {
            link->Disconnect(false, false);
        }
        links.clear();
        test::LinkTest::TearDown();
    }

    static ConnectionSettings BLESettings(std::uint32_t reconnectInterval = 0, bool reconnectFirst = false,
                                          const std::wstring& address = kAddress)
    {
        ConnectionSettings settings(address, CONNECTION_BLE);
        settings.reliableUnrouted = false;
        settings.reconnectInterval = reconnectInterval;
        settings.reconnectFirst = reconnectFirst;
        return settings;
    }

    // Made, with its first connect attempt not yet run.
    std::shared_ptr<RecordingBLE> Make(const ConnectionSettings& settings)
    {
        // The listener is added before the first connect attempt can run, so no status of that
        // attempt is missed. Keeping the link in links lets TearDown stop it even when a test
        // leaves early.
        auto link = QDPConnection::Make<RecordingBLE>(settings, Environment());
        link->AddListener(listener);
        links.push_back(link);
        return link;
    }

    // Made and taken through its first connect attempt.
    std::shared_ptr<RecordingBLE> Open(const ConnectionSettings& settings)
    {
        auto link = Make(settings);
        // The first attempt waits for kConnectDelay. Moving the clock by exactly that much on the
        // Serial thread runs it.
        AdvanceOnSerial(QDPConnection::kConnectDelay);
        return link;
    }

    // A wrapper of the link, connected by the test, not by the link.
    std::shared_ptr<BLEWrapper> ConnectWrapper(RecordingBLE& link)
    {
        auto wrapper = std::make_shared<BlueRadiosBLEWrapper>(link);
        // The text starts out non-empty, so the check below proves that a successful Connect
        // clears it.
        std::wstring errorText = L"before";
        EXPECT_TRUE(wrapper->Connect(errorText));
        EXPECT_EQ(errorText, L"");
        return wrapper;
    }

    std::vector<Status> Statuses()
    {
        // Reports reach the listener later than the event that caused them. Without the flush a
        // status still on its way would be missing from the list.
        FlushListeners();
        return listener->Statuses();
    }

    // Declared before links and so destroyed after them: a link that is still held must not
    // outlive the platform its wrapper uses.
    FakeBLEPlatform platform;
    const std::shared_ptr<test::RecordingListener> listener = std::make_shared<test::RecordingListener>();
    std::vector<std::shared_ptr<RecordingBLE>> links;
};

struct AttemptCase {
    const char* name;
    bool reconnectFirst;
    std::uint32_t reconnectInterval;
    // Device lookups once the clock has passed 15 s after the first attempt.
    int attempts;
    std::vector<Status> statuses;
};

class AttemptTest : public BLELinkTest, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(AttemptTest, WithoutDevicesTheLinkReportsOrRetries)
{
    const AttemptCase& row = GetParam();
    // With an interval of 5 s, Open runs the first attempt and the 15 s that follow bring three
    // more, at 5, 10 and 15 s: four lookups in all.
    Open(BLESettings(row.reconnectInterval, row.reconnectFirst));
    AdvanceOnSerial(std::chrono::seconds(15));
    EXPECT_EQ(platform.Lookups(), row.attempts);
    EXPECT_EQ(Statuses(), row.statuses);
}

// A retry after a failed first attempt needs both reconnectFirst and an interval above 0. If
// either is missing, the link looks once and reports closed; while it retries, it reports nothing.
INSTANTIATE_TEST_SUITE_P(BLELink, AttemptTest,
                         ::testing::Values(AttemptCase{"first_failure_reported", false, 5, 1, {{false, L""}}},
                                           AttemptCase{"retried_every_interval", true, 5, 4, {}},
                                           AttemptCase{"no_interval_reported", true, 0, 1, {{false, L""}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tells when the first status arrives.
class FirstStatus : public test::RecordingListener {
public:
    void StatusUpdate(const std::wstring& source, bool open, const std::wstring& text) const override
    {
        test::RecordingListener::StatusUpdate(source, open, text);
        // A promise can be set only once and a second set_value would throw, so later statuses go
        // to the base class recording alone.
        std::call_once(once, [&] { first.set_value({open, text}); });
    }
    std::future<Status> Get() { return first.get_future(); }

private:
    mutable std::once_flag once;
    mutable std::promise<Status> first;
};

TEST_F(BLELinkTest, TheRegistryMakesBluetoothLELinksThatDoNotOpenInThisBuild)
{
    const auto status = std::make_shared<FirstStatus>();
    auto first = status->Get();
    test::RegisteredListener registered(kAddress, status);
    ConnectionSettings settings = BLESettings();
    ASSERT_TRUE(ConnectionHandler::AddConnection(settings));
    EXPECT_TRUE(ConnectionHandler::FindConnection(kAddress));
    ASSERT_EQ(first.wait_for(test::kHangGuard), std::future_status::ready);
    EXPECT_EQ(first.get(), (Status{false, L""}));
    // The registry made this link, so it is not in links and TearDown would not stop it. Removing
    // it here has to finish within the limit.
    EXPECT_TRUE(ConnectionHandler::RemoveAll(test::kHangGuard));
}

TEST_F(BLELinkTest, RefusesToSendWithoutMapOrWrapper)
{
    // The platform lists no devices, so the attempt has run and left the link without a wrapper.
    // The first write is refused for that reason, the second for its null map.
    const auto link = Open(BLESettings());
    test::LogCapture log(0);
    EXPECT_FALSE(link->WriteMessage(DataFrom(0), {1}));
    EXPECT_FALSE(link->WriteMessage(nullptr, {1}));
    const auto texts = log.Texts();
    EXPECT_TRUE(contains(texts, "Write: 00:11:22:33:44:AA not open"));
    EXPECT_TRUE(contains(texts, "WriteMessage: HeaderMap=nullptr"));
}

class ChipTest : public BLELinkTest, public ::testing::WithParamInterface<BLE_Device::Chip> {};

TEST_P(ChipTest, OpensThroughTheWrapperOfTheDevicesModule)
{
    // The first device listed has a different address. In the CHIP_UBLOX case it also has a
    // different chip, so a link that simply took the first entry would show up in Initialised.
    platform.SetDevices({Device(BLE_Device::CHIP_BLUERADIOS, L"112233445566"), Device(GetParam())});
    Open(BLESettings());
    EXPECT_EQ(Statuses(), (std::vector<Status>{{true, L"opened"}}));
    EXPECT_GE(listener->ConfigsSent(), 1);
    EXPECT_EQ(listener->SentBeforeOpened(), 0);
    EXPECT_EQ(platform.Initialised(), (std::vector<BLE_Device::Chip>{GetParam()}));
    const auto wrapper = platform.LastWrapper();
    ASSERT_TRUE(wrapper);
    // Comparing both casts with the parameter checks that the right wrapper class was made and
    // also that the other one was not.
    EXPECT_EQ(std::dynamic_pointer_cast<BlueRadiosBLEWrapper>(wrapper) != nullptr,
              GetParam() == BLE_Device::CHIP_BLUERADIOS);
    EXPECT_EQ(std::dynamic_pointer_cast<UbloxBLEWrapper>(wrapper) != nullptr, GetParam() == BLE_Device::CHIP_UBLOX);
}

INSTANTIATE_TEST_SUITE_P(BLELink, ChipTest, ::testing::Values(BLE_Device::CHIP_BLUERADIOS, BLE_Device::CHIP_UBLOX));

struct NoWrapperCase {
    const char* name;
    std::wstring linkAddress;
    BLE_Device::Chip chip;
    FakeBLEPlatform::Module module;
    std::vector<Status> statuses;
};

class NoWrapperTest : public BLELinkTest, public ::testing::WithParamInterface<NoWrapperCase> {};

TEST_P(NoWrapperTest, TheLinkDoesNotOpen)
{
    const NoWrapperCase& row = GetParam();
    platform.SetDevices({Device(row.chip)});
    platform.SetModule(row.module);
    const auto link = Open(BLESettings(0, false, row.linkAddress));
    EXPECT_EQ(Statuses(), row.statuses);
    EXPECT_FALSE(link->WriteMessage(DataFrom(0), {1}));
}

// The first two cases end without a wrapper and report closed with an empty text. In the third the
// wrapper exists but its module refuses to initialise, which adds an error text. The address
// comparison is case-sensitive, so "aa" does not find "AA".
INSTANTIATE_TEST_SUITE_P(
    BLELink, NoWrapperTest,
    ::testing::Values(
        NoWrapperCase{"unknown_chip", kAddress, static_cast<BLE_Device::Chip>(2), FakeBLEPlatform::Module::Accepting,
                      {{false, L""}}},
        NoWrapperCase{"lower_case_address", L"00:11:22:33:44:aa", BLE_Device::CHIP_BLUERADIOS,
                      FakeBLEPlatform::Module::Accepting, {{false, L""}}},
        NoWrapperCase{"module_not_initialised", kAddress, BLE_Device::CHIP_UBLOX, FakeBLEPlatform::Module::Refusing,
                      {{false, L"Cannot initialize connection."}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BLELinkTest, AKeptWrapperAnswersDeviceNotFoundOnceTheDeviceIsGone)
{
    platform.SetDevices({Device()});
    const auto link = Open(BLESettings());
    // This stop leaves the wrapper with the link and reports no status. The next Connect goes
    // through that wrapper, so it answers with a text, where a link that never had one reports an
    // empty text.
    link->Disconnect(false);
    platform.SetDevices({});
    link->Connect(false);
    EXPECT_EQ(Statuses(), (std::vector<Status>{{true, L"opened"}, {false, L"Device not found."}}));
    // Still one: the second attempt failed at the device lookup and never reached the module.
    EXPECT_EQ(platform.Initialised().size(), 1u);
}

// The stop could not cancel an attempt already running: the attempt must
// leave nothing open and nothing holding the link.
TEST_F(BLELinkTest, AStopThatMeetsAConnectAttemptConnectsNoModuleAndLetsTheLinkGo)
{
    platform.SetDevices({Device()});
    // A matching device is listed, so an attempt that went on after the stop would have a module
    // to connect to and would be seen in Initialised.
    const auto stopped = StoppedWhileConnecting<RecordingBLE>(BLESettings(), listener);
    EXPECT_TRUE(platform.Initialised().empty()) << "the stopped link connected a module";
    EXPECT_TRUE(stopped.expired()) << "the stopped link is held for good";
    EXPECT_EQ(Statuses(), std::vector<Status>{});
}

TEST_F(BLELinkTest, MessagesGoOutAsPaddedVersion4FramesInPiecesOfThePayloadSize)
{
    platform.SetDevices({Device()});
    ConnectionSettings settings = BLESettings();
    settings.paddingMultiple = 16;
    const auto link = Open(settings);
    const Bytes payload = Counting(30);
    ASSERT_TRUE(link->WriteMessage(DataFrom(0), payload));
    const Bytes frame = SerialHeader::Create(DataFrom(0), payload, 16, PROTOCOL_VERSION_4);
    ASSERT_EQ(frame.size() % 16, 0u);
    // The node validator's request, queued when the link opened, goes first.
    ASSERT_TRUE(platform.WaitUntilSent(
        [&](const Bytes& sent) {
            // Compares from the back, so the frame has to be the last thing sent, whatever went
            // before it. The size check comes first because std::equal would otherwise read past
            // the front of the shorter list.
            return sent.size() >= frame.size() && std::equal(frame.rbegin(), frame.rend(), sent.rbegin());
        },
        test::kHangGuard));
    // The validator's request is padded to 16 as well, so the total is a multiple of 16 and not
    // just the length of the last frame.
    EXPECT_EQ(platform.Sent().size() % 16, 0u);
    for (const auto& piece : platform.Pieces()) {
        EXPECT_LE(piece.size(), 20u);
    }
}

TEST_F(BLELinkTest, QueuedBytesGoOutInOrderInPiecesOfThePayloadSize)
{
    platform.SetDevices({Device()});
    // Make instead of Open: the link's own first attempt has not run, so no validator request
    // mixes with the bytes counted below.
    const auto link = Make(BLESettings());
    const auto wrapper = ConnectWrapper(*link);
    wrapper->SendData(Counting(45));
    ASSERT_TRUE(platform.WaitForPieces(3, test::kHangGuard));
    const auto pieces = platform.Pieces();
    // A payload size of 20 cuts 45 bytes into 20, 20 and 5; the last piece is sent short and is
    // not filled up.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 20u);
    EXPECT_EQ(pieces[1].size(), 20u);
    EXPECT_EQ(pieces[2].size(), 5u);
    EXPECT_EQ(platform.Sent(), Counting(45));
}

TEST_F(BLELinkTest, TheRTSStateHoldsSendingBack)
{
    platform.SetDevices({Device()});
    const auto link = Make(BLESettings());
    const auto wrapper = ConnectWrapper(*link);
    wrapper->setRTSState(1);
    wrapper->SendData(Counting(10));
    // Two idle waits begun after the bytes were queued: a whole pass has
    // looked at them in between.
    ASSERT_TRUE(platform.WaitForSendIdles(platform.SendIdles() + 2, test::kHangGuard));
    EXPECT_TRUE(platform.Pieces().empty());
    // The bytes stayed in the queue while the state was 1. Setting it back to 0 is enough for the
    // worker to send them, with no further SendData.
    wrapper->setRTSState(0);
    ASSERT_TRUE(platform.WaitForPieces(1, test::kHangGuard));
    EXPECT_EQ(platform.Sent(), Counting(10));
}

TEST_F(BLELinkTest, APayloadSizeOf0TakesNothingUntilTheSettingsChange)
{
    platform.SetDevices({Device()});
    ConnectionSettings settings = BLESettings();
    settings.bleConnSettings.payloadSize = 0;
    const auto link = Make(settings);
    const auto wrapper = ConnectWrapper(*link);
    wrapper->SendData(Counting(5));
    ASSERT_TRUE(platform.WaitForSendIdles(platform.SendIdles() + 2, test::kHangGuard));
    // A piece size of 0 can take nothing from the queue. The worker has to go idle and keep the
    // bytes instead of sending empty pieces.
    EXPECT_TRUE(platform.Pieces().empty());
    settings.bleConnSettings.payloadSize = 4;
    ASSERT_TRUE(link->UpdateSettings(settings));
    ASSERT_TRUE(platform.WaitForPieces(2, test::kHangGuard));
    // With the new size of 4 the five queued bytes go out as 0 to 3 and then 4, without being
    // queued again.
    EXPECT_EQ(platform.Pieces(), (std::vector<Bytes>{Counting(4), {4}}));
}

TEST_F(BLELinkTest, ReceivedBytesReachTheReceivePathAsFrames)
{
    platform.SetDevices({Device()});
    const auto link = Make(BLESettings());
    const auto wrapper = ConnectWrapper(*link);
    // The first frame split over two pieces, the second one whole.
    wrapper->AppendReceived(Bytes(kFrame1.begin(), kFrame1.begin() + 7));
    // Waiting here makes the first seven bytes a delivery of their own. Otherwise both pieces
    // could reach the link joined together and the split would not be tested.
    ASSERT_TRUE(link->WaitForDeliveries(1, test::kHangGuard));
    wrapper->AppendReceived(Bytes(kFrame1.begin() + 7, kFrame1.end()));
    ASSERT_TRUE(link->WaitForPayloads(1, test::kHangGuard));
    wrapper->AppendReceived(kFrame2);
    ASSERT_TRUE(link->WaitForPayloads(2, test::kHangGuard));
    EXPECT_EQ(link->Payloads(), (std::vector<Bytes>{kPayload1, kPayload2}));
}

class StopTest : public BLELinkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StopTest, DisconnectJoinsBothWorkers)
{
    // Runs the stop once with interrupts and once without, where the workers have to notice it
    // when their idle wait ends. Declared first, so the old setting returns after the other locals
    // are gone.
    const InterruptsSwitch interrupts(GetParam());
    platform.SetDevices({Device()});
    const auto link = Make(BLESettings());
    const auto wrapper = ConnectWrapper(*link);
    // Both workers idle.
    ASSERT_TRUE(platform.WaitForSendIdles(1, test::kHangGuard));
    auto stopped = std::async(std::launch::async, [&] { wrapper->Disconnect(); });
    EXPECT_EQ(stopped.wait_for(test::kHangGuard), std::future_status::ready);
}

INSTANTIATE_TEST_SUITE_P(BLELink, StopTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "interrupted" : "idle_wait_ends"; });

struct WalkCase {
    const char* name;
    std::vector<Bytes> chunks;
    std::vector<Bytes> payloads;
};

class ReceiveWalkTest : public BLELinkTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(ReceiveWalkTest, HandsOnEveryCompleteFrameOnce)
{
    const auto link = Make(BLESettings());
    for (const auto& chunk : GetParam().chunks) {
        // Called directly on the test thread, with no wrapper or workers, so the payloads are
        // complete when the loop ends. The answer is true for noise, bad frames and incomplete
        // chunks too: it says that the bytes were dealt with, not that a frame was found.
        EXPECT_TRUE(link->HandleIncoming(chunk, {}));
    }
    EXPECT_EQ(link->Payloads(), GetParam().payloads);
}

Bytes BadFCS(Bytes frame)
{
    // XOR with 0xFF flips every bit, so the byte is sure to change. Its place is counted from the
    // end, which only fits an unpadded frame of at least two bytes.
    frame[frame.size() - 2] ^= 0xFF;
    return frame;
}

// Incomplete bytes must be kept between calls: three bytes of kFrame1 give nothing, and its
// payload appears once the rest arrives. Noise, a bad frame or padding must not hide the frame
// behind it, so BadFCS(kFrame1) followed by kFrame2 gives kPayload2 alone. Four bytes on their own
// give no payload.
INSTANTIATE_TEST_SUITE_P(
    BLELink, ReceiveWalkTest,
    ::testing::Values(
        WalkCase{"two_frames_in_one_chunk", {Concat({kFrame1, kFrame2})}, {kPayload1, kPayload2}},
        WalkCase{"noise_before_a_frame", {Concat({{0x00, 0xFF, 0x01}, kFrame1})}, {kPayload1}},
        WalkCase{"bad_fcs_skipped", {Concat({BadFCS(kFrame1), kFrame2})}, {kPayload2}},
        WalkCase{"split_before_five_bytes",
                 {Bytes(kFrame1.begin(), kFrame1.begin() + 3), Bytes(kFrame1.begin() + 3, kFrame1.end())},
                 {kPayload1}},
        WalkCase{"split_in_the_payload",
                 {Bytes(kFrame2.begin(), kFrame2.begin() + 9), Bytes(kFrame2.begin() + 9, kFrame2.end()), kFrame1},
                 {kPayload2, kPayload1}},
        WalkCase{"padding_between_frames",
                 {SerialHeader::Create(DataFrom(5), {1, 2, 3}, 16, PROTOCOL_VERSION_4), kFrame2},
                 {kPayload1, kPayload2}},
        WalkCase{"version_3_frame", {SerialHeader::Create(DataFrom(5), {1, 2, 3}, 0, PROTOCOL_VERSION_3)},
                 {kPayload1}},
        WalkCase{"fewer_than_five_bytes", {{0x01, 0x2F, 0x04, 0x00}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BLELinkTest, BytesArrivingWhileTheLinkIsBusyAreDropped)
{
    const auto link = Make(BLESettings());
    std::future<bool> second;
    // The hook runs while the link is still handing on kFrame1. The second call comes from another
    // thread, and waiting for it inside the hook keeps the link busy until it has been answered.
    link->OnNextPayload([&] {
        second = std::async(std::launch::async, [&] { return link->HandleIncoming(kFrame2, {}); });
        second.wait();
    });
    test::LogCapture log(0);
    EXPECT_TRUE(link->HandleIncoming(kFrame1, {}));
    ASSERT_TRUE(second.valid());
    // The busy link answers false at once instead of waiting for its mutex. If it waited, the hook
    // and the second call would block each other.
    EXPECT_FALSE(second.get());
    EXPECT_TRUE(contains(log.Texts(), "mutex already locked"));
    EXPECT_EQ(link->Payloads(), (std::vector<Bytes>{kPayload1}));
}

TEST_F(BLELinkTest, AnErrorArrivingWhileTheLinkIsBusyIsLeftToTheNextReport)
{
    const auto link = Make(BLESettings(0));
    // Registered so that a removal would be noticed. With a reconnect interval of 0 an error that
    // is acted on takes the link out of the registry, as SendFailureTest shows.
    ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
    std::future<bool> report;
    link->OnNextPayload([&] {
        report = std::async(std::launch::async, [&] {
            return link->HandleIncoming({}, boost::asio::error::make_error_code(boost::asio::error::connection_aborted));
        });
        report.wait();
    });
    test::LogCapture log(1);
    EXPECT_TRUE(link->HandleIncoming(kFrame1, {}));
    ASSERT_TRUE(report.valid());
    EXPECT_FALSE(report.get());
    EXPECT_TRUE(contains(log.Texts(), "mutex already locked"));
    // A removal would run on the Serial thread. Passing through that thread first gives a wrongly
    // posted one time to happen before the registry is asked.
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    EXPECT_TRUE(ConnectionHandler::FindConnection(kAddress));
}

TEST_F(BLELinkTest, AnErrorOnALinkStoppedByTheUserChangesNothing)
{
    const auto link = Open(BLESettings(0));
    ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
    // After this stop the same error that would otherwise remove the link is answered with false,
    // and the link stays registered.
    link->Disconnect(false, false);
    EXPECT_FALSE(link->HandleIncoming({}, boost::asio::error::make_error_code(boost::asio::error::connection_aborted)));
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    EXPECT_TRUE(ConnectionHandler::FindConnection(kAddress));
}

class SendFailureTest : public BLELinkTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(SendFailureTest, FromTheSixthFailureTheLinkReconnectsOrIsRemoved)
{
    const std::uint32_t reconnectInterval = GetParam();
    platform.SetDevices({Device()});
    // The module still initialises, so the link opens normally and only the sending fails.
    platform.SetModule(FakeBLEPlatform::Module::Failing);
    test::LogCapture log(1);
    const auto link = Make(BLESettings(reconnectInterval));
    // Registered before the first attempt, so the entry is already there when the failures lead to
    // its removal.
    ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
    AdvanceOnSerial(QDPConnection::kConnectDelay);
    // The node validator's request, queued when the link opened, fails.
    ASSERT_TRUE(link->WaitForErrors(1, test::kHangGuard));
    // A single refused piece does not break the link. The error is reported only after at least
    // six refusals.
    EXPECT_GE(platform.Failures(), 6);
    // An interval of 0 means no reconnect: the link leaves the registry and closes with the abort
    // text, after one module in all. With an interval of 1 it stays registered, reports that it is
    // reconnecting and opens a second module a second later.
    if (reconnectInterval == 0) {
        // The removal runs on the Serial thread, the stop 50 ms later.
        RunOn(AsyncThread::GetIOContext(ContextType::Serial));
        EXPECT_FALSE(ConnectionHandler::FindConnection(kAddress));
        AdvanceOnSerial(QDPConnection::kConnectDelay);
        EXPECT_EQ(Statuses(), (std::vector<Status>{{true, L"opened"}, {false, kAbortText}}));
        EXPECT_EQ(platform.Initialised().size(), 1u);
    } else {
        // Stopped on the send worker's own thread, which ended by itself.
        AdvanceOnSerial(std::chrono::seconds(reconnectInterval));
        EXPECT_TRUE(ConnectionHandler::FindConnection(kAddress));
        EXPECT_EQ(Statuses(),
                  (std::vector<Status>{{true, L"opened"}, {false, kStatusReconnecting}, {true, L"opened"}}));
        EXPECT_EQ(platform.Initialised().size(), 2u);
    }
    // In the reconnect case the module goes on refusing pieces, so the link is stopped before the
    // log is read.
    link->Disconnect(false, false);
    const auto texts = log.Texts();
    EXPECT_GE(count(texts, "sending data ERROR"), 6u);
    EXPECT_TRUE(contains(texts, "error=Software caused connection abort"));
}

INSTANTIATE_TEST_SUITE_P(BLELink, SendFailureTest, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "removed" : "reconnects"; });

}  // namespace
}  // namespace tavorin
