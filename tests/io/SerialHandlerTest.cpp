// The serial link on a pseudo-terminal whose master side is the test: the
// bytes it writes, the frames it finds in what it reads, write retries,
// opening, unplugging, replugging and new settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <boost/asio/error.hpp>

#include "SerialLinkSupport.h"
#include "io/headers/SerialProtocolHeader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TextShape.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::PtyPeer;
using test::RecordingSerial;
using Status = test::RecordingListener::Status;

// The transformer's request for every kind of configuration of all nodes.
const Bytes kConfigRequest4 = {0x01, 0x2F, 0x04, 0x00, 0x0C, 0x02, 0x00, 0xFF, 0xFF, 0x00,
                               0x00, 0x06, 0x05, 0xBB, 0xFF, 0xFF, 0x7E, 0x3C, 0x7F, 0x03};
// The same twelve payload bytes as in version 4, but with one length byte and one check byte
// instead of two of each. That makes 3 + 1 + 12 + 1 + 1 = 18 bytes, so two zero bytes fill the
// frame to 20, a multiple of 4. The version 4 frame is 20 bytes long without fill.
const Bytes kConfigRequest3 = {0x01, 0x2F, 0x03, 0x0C, 0x02, 0x00, 0xFF, 0xFF, 0x00, 0x00,
                               0x06, 0x05, 0xBB, 0xFF, 0xFF, 0x7E, 0xBE, 0x03, 0x00, 0x00};
// A data message of node 0, as version 4 with one byte of fill, and as
// version 3.
const Bytes kDataFrame4 = {0x01, 0x2F, 0x04, 0x00, 0x07, 0x02, 0x00, 0x00,
                           0x00, 0x00, 0x05, 0x06, 0xF7, 0xFB, 0x03, 0x00};
// The check byte is the negated sum of the payload bytes: 02 + 05 + 06 = 0x0D, and 0x100 - 0x0D =
// 0xF3. Version 4 negates the sum of big-endian 16-bit words instead, the odd last byte taken as
// the high one: 0200 + 0000 + 0005 + 0600 = 0805, which gives F7FB.
const Bytes kDataFrame3 = {0x01, 0x2F, 0x03, 0x07, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06, 0xF3, 0x03};
// What the receive path gets of either frame: start, version, length, check sum, end byte and fill
// are gone.
const Bytes kDataPayload = {0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06};

// Takes the first part by value, so the shared frame constants stay as they are when they are
// joined.
Bytes concat(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

using test::countStartingWith;

class SerialHandlerTest : public test::SerialLinkTest {
protected:
    // Opened on the peer's terminal, its first request read.
    std::shared_ptr<RecordingSerial> OpenOnPeer(ConnectionSettings settings, std::size_t firstRequestBytes = 40)
    {
        auto link = Open(settings);
        // 40 bytes are the two opening requests of 20 bytes each; a link forced to one version
        // sends 20. Taking them off the line here lets later reads start with what the test itself
        // causes. The check is an EXPECT because an ASSERT cannot leave a function that returns a
        // value.
        EXPECT_EQ(ReadFromLink(peer, firstRequestBytes).size(), firstRequestBytes);
        return link;
    }

    // What the link writes; a frame queued while a write is in flight goes
    // out on the retry, so the clock moves on while the peer waits (the
    // limit only guards against a hang).
    Bytes ReadFromLink(const PtyPeer& from, std::size_t count)
    {
        Bytes got;
        const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            got = concat(got, from.ReadUntilQuiet(std::chrono::milliseconds(20)));
            // The clock moves only while bytes are missing, so a test that already has its bytes
            // does not set off further timers.
            if (got.size() < count) {
                AdvanceOnSerial(SerialHandler::kWriteRetry);
            }
        }
        // May hold more than `count` bytes, since a read takes what has come until the line is
        // quiet, or fewer after the deadline. Callers compare the whole result, so surplus bytes
        // fail the test too.
        return got;
    }

    ConnectionSettings PeerSettings() const { return SerialFor(peer.SlavePath()); }

    // Lets the Serial thread run until the link holds `count` unconsumed
    // bytes.
    bool WaitForPending(const SerialHandler& link, std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
        // Waits for exactly `count`, not for at least that many: a test must write just the bytes
        // that lead to this number, or the loop runs into the hang guard.
        while (link.PendingReceived() != count && std::chrono::steady_clock::now() < deadline) {
            RunOn(AsyncThread::GetIOContext(ContextType::Serial));
        }
        return link.PendingReceived() == count;
    }

    // The noise, the chunk sizes and the flipped copy come from one seed.
    Bytes Copies(std::size_t count, std::size_t flipped, std::mt19937& random) const
    {
        Bytes stream;
        std::uniform_int_distribution<int> noiseLength(0, 5);
        // Noise stays within 0x40 to 0x7F, so it can hold neither the start byte 0x01 nor the end
        // byte 0x03 and cannot look like the beginning of a frame.
        std::uniform_int_distribution<int> noiseByte(0x40, 0x7F);
        for (std::size_t copy = 0; copy < count; ++copy) {
            if (copy % 3 == 0) {
                for (int k = noiseLength(random); k > 0; --k) {
                    stream.push_back(static_cast<std::uint8_t>(noiseByte(random)));
                }
            }
            Bytes frame = kDataFrame4;
            // Passing `flipped` equal to `count` damages no copy, because `copy` stays below
            // `count`.
            if (copy == flipped) {
                // Index 9 is the fifth payload byte. The length bytes stay right, so the damage
                // costs this one frame: the word sum becomes 0x1805 instead of 0x0805 and no
                // longer fits the check bytes F7 FB.
                frame[9] ^= 0x10;
            }
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        return stream;
    }

    // Takes the generator by reference after Copies has drawn from it, so the chunk sizes continue
    // the same sequence. Chunks of 1 to 200 bytes both cut the 16-byte frames apart and put
    // several into one write.
    void WriteInChunks(const Bytes& stream, std::mt19937& random) const
    {
        std::uniform_int_distribution<std::size_t> chunkSize(1, 200);
        for (std::size_t at = 0; at < stream.size();) {
            // The last chunk is cut to what is left. A chunk has at least one byte, so the loop
            // moves forward and ends.
            const std::size_t size = std::min(chunkSize(random), stream.size() - at);
            peer.Write(Bytes(stream.begin() + at, stream.begin() + at + size));
            at += size;
        }
    }

    // Lives until the fixture is destroyed, which is after TearDown has disconnected the links
    // that use its terminal.
    PtyPeer peer;
};

TEST_F(SerialHandlerTest, OpensAndAsksAllNodesForTheirConfigurationInBothVersions)
{
    Open(PeerSettings());
    // With no version forced and none received yet, the link writes its request in version 4 and
    // then in version 3.
    EXPECT_EQ(ReadFromLink(peer, 40), concat(kConfigRequest4, kConfigRequest3));
    EXPECT_EQ(Statuses(), (std::vector<Status>{{true, L"opened"}}));
}

TEST_F(SerialHandlerTest, FramesInNoiseAndRandomChunksAreAllFound)
{
    const auto link = OpenOnPeer(PeerSettings());
    std::mt19937 random(28);
    WriteInChunks(Copies(1000, 1000, random), random);
    ASSERT_TRUE(link->WaitForPayloads(1000));
    const auto payloads = link->Payloads();
    // The wait is satisfied by 1000 or more payloads; this comparison catches a frame that was
    // handed over twice.
    EXPECT_EQ(payloads.size(), 1000u);
    EXPECT_TRUE(std::all_of(payloads.begin(), payloads.end(), [](const Bytes& p) { return p == kDataPayload; }));
    EXPECT_EQ(link->ReceivedProtocolVersion(), PROTOCOL_VERSION_4);
}

TEST_F(SerialHandlerTest, AFrameWithABadCheckSumIsSkipped)
{
    const auto link = OpenOnPeer(PeerSettings());
    test::LogCapture log(0);
    std::mt19937 random(2828);
    // Copy 500 is damaged. Copy 501 may have noise before it (501 is a multiple of 3), so the walk
    // has to find its way past the bad frame and the noise to the next start.
    WriteInChunks(Copies(1000, 500, random), random);
    // The 999 good frames include the last one of the stream, so the damaged one has been passed
    // when this wait ends and its log line can be counted.
    ASSERT_TRUE(link->WaitForPayloads(999));
    EXPECT_EQ(link->Payloads().size(), 999u);
    EXPECT_EQ(countStartingWith(log.Texts(), "Checksum not valid: pos="), 1u);
}

// Raw records for the listeners come from the link base's receive path.
class RawRecords : public StreamListener {
public:
    using StreamListener::Received;
    // The listener interface is const, which is why the members this call changes are mutable.
    void Received(const std::wstring& /*source*/, const std::vector<std::uint8_t>& bytes) const override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            records.push_back(bytes);
        }
        changed.notify_all();
    }
    // The link hands a payload over before it queues the listener call.
    bool WaitFor(std::size_t count) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked under the lock before the first wait, so records that came
        // before the call count as well.
        return changed.wait_for(lock, test::kHangGuard, [&] { return records.size() >= count; });
    }
    std::vector<Bytes> Records() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return records;
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::vector<Bytes> records;
};

TEST_F(SerialHandlerTest, TheListenerGetsARawRecordPerFrame)
{
    const auto raw = std::make_shared<RawRecords>();
    const auto link = OpenOnPeer(PeerSettings());
    // Added before the peer writes its first frame; a later listener would miss records and the
    // count of 1000 would fail.
    link->AddListener(raw);
    std::mt19937 random(28);
    WriteInChunks(Copies(1000, 1000, random), random);
    ASSERT_TRUE(link->WaitForPayloads(1000));
    ASSERT_TRUE(raw->WaitFor(1000));
    FlushListeners();
    // The first four bytes are the record's whole length, big-endian and counting themselves: 4 +
    // 1 + 7 payload bytes = 12 = 0x0C.
    const Bytes record = {0x00, 0x00, 0x00, 0x0C, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06};
    const auto records = raw->Records();
    EXPECT_EQ(records.size(), 1000u);
    EXPECT_TRUE(std::all_of(records.begin(), records.end(), [&](const Bytes& r) { return r == record; }));
}

TEST_F(SerialHandlerTest, FourBytesAreNeverParsed)
{
    const auto link = OpenOnPeer(PeerSettings());
    // Noise would be consumed byte by byte by a walk.
    peer.Write({0x40, 0x41, 0x42, 0x43});
    // Still holding all four bytes shows that no walk has run over them.
    ASSERT_TRUE(WaitForPending(*link, 4));
    peer.Write({0x44});
    // The fifth byte starts the walk, which finds no frame start and drops the five bytes
    // together.
    ASSERT_TRUE(WaitForPending(*link, 0));
    EXPECT_TRUE(link->Payloads().empty());
}

TEST_F(SerialHandlerTest, AFrameSplitOverReadsIsHandedOverOnceWhenComplete)
{
    const auto link = OpenOnPeer(PeerSettings());
    // The first six bytes end with the first payload byte: the length is known, but the payload is
    // not complete.
    peer.Write(Bytes(kDataFrame4.begin(), kDataFrame4.begin() + 6));
    ASSERT_TRUE(WaitForPending(*link, 6));
    peer.Write(Bytes(kDataFrame4.begin() + 6, kDataFrame4.begin() + 13));
    // At 13 of 16 bytes the payload is complete, but the second check byte and the end byte are
    // missing. The link must keep the whole beginning, hence 13 pending bytes and no payload.
    ASSERT_TRUE(WaitForPending(*link, 13));
    EXPECT_TRUE(link->Payloads().empty());
    peer.Write(Bytes(kDataFrame4.begin() + 13, kDataFrame4.end()));
    // Nothing is left pending, so the fill byte behind the end byte is consumed as well.
    ASSERT_TRUE(WaitForPending(*link, 0));
    EXPECT_EQ(link->Payloads(), (std::vector<Bytes>{kDataPayload}));
}

// One row of the framing test: the settings, what the peer says first, and the exact bytes a
// three-byte message must become.
struct FramingCase {
    const char* name;
    ProtocolVersion forced;
    unsigned padding;
    // The peer sends this frame first, which sets the link's version.
    Bytes fromPeer;
    // 40 when the opening request goes out in both versions, 20 when a version is forced. A frame
    // from the peer does not change it, because the request is written before that frame.
    std::size_t firstRequestBytes;
    Bytes expected;
};

class SerialFramingTest : public SerialHandlerTest, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(SerialFramingTest, WritesTheVersionsItShould)
{
    const FramingCase& row = GetParam();
    ConnectionSettings settings = PeerSettings();
    settings.serialSettings.forcedProtocolVersion = row.forced;
    settings.paddingMultiple = row.padding;
    const auto link = OpenOnPeer(settings, row.firstRequestBytes);
    if (!row.fromPeer.empty()) {
        peer.Write(row.fromPeer);
        // The peer's frame must have been found before the message is written, since it decides
        // the version of the message.
        ASSERT_TRUE(link->WaitForPayloads(1));
    }
    EXPECT_TRUE(link->WriteMessage(std::make_shared<HeaderMap>(), {0x01, 0x02, 0x03}));
    // Without a frame from the peer no node has been heard of, so the message must be the only
    // thing on the line and is compared byte for byte.
    if (row.fromPeer.empty()) {
        EXPECT_EQ(ReadFromLink(peer, row.expected.size()), row.expected);
        return;
    }
    // A node heard of for the first time is asked for its information on
    // the link's own threads, so that request may go out before the test's
    // message; it is written in the same version.
    Bytes got = ReadFromLink(peer, row.expected.size());
    // Searches anew at each call, because joining more bytes to `got` makes earlier iterators
    // invalid.
    const auto found = [&] { return std::search(got.begin(), got.end(), row.expected.begin(), row.expected.end()); };
    for (int step = 0; step < 10 && found() == got.end(); ++step) {
        got = concat(got, ReadFromLink(peer, got.size() + 1));
    }
    const auto at = found();
    ASSERT_NE(at, got.end()) << "the message was not written as expected";
    if (at != got.begin()) {
        // The first three bytes are the frame start and the version, which is enough to tell in
        // which version the request before the message was written.
        EXPECT_TRUE(std::equal(row.expected.begin(), row.expected.begin() + 3, got.begin()))
            << "the link's own request went out in another version";
    }
}

// 3 + 2 + 3 + 2 + 1 = 11 bytes and one of fill. The check sum is 0102 + 0300 = 0402, negated to
// FBFE.
const Bytes kMessage4 = {0x01, 0x2F, 0x04, 0x00, 0x03, 0x01, 0x02, 0x03, 0xFB, 0xFE, 0x03, 0x00};
// 3 + 1 + 3 + 1 + 1 = 9 bytes and three of fill; the check byte is 0x100 - 6 = 0xFA.
const Bytes kMessage3 = {0x01, 0x2F, 0x03, 0x03, 0x01, 0x02, 0x03, 0xFA, 0x03, 0x00, 0x00, 0x00};

// The unpadded row expects the 11 bytes of the version 4 message without fill. Its opening request
// still has 20 bytes, as that frame needs no fill in the first place.
INSTANTIATE_TEST_SUITE_P(
    SerialHandler, SerialFramingTest,
    ::testing::Values(FramingCase{"version_unknown", PROTOCOL_VERSION_UNSET, 4, {}, 40, concat(kMessage4, kMessage3)},
                      FramingCase{"forced_3", PROTOCOL_VERSION_3, 4, {}, 20, kMessage3},
                      FramingCase{"received_3", PROTOCOL_VERSION_UNSET, 4, kDataFrame3, 40, kMessage3},
                      FramingCase{"forced_4_unpadded",
                                  PROTOCOL_VERSION_4,
                                  1,
                                  {},
                                  20,
                                  {0x01, 0x2F, 0x04, 0x00, 0x03, 0x01, 0x02, 0x03, 0xFB, 0xFE, 0x03}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialHandlerTest, NothingIsWrittenWithoutHeadersOrPort)
{
    const auto link = OpenOnPeer(PeerSettings());
    test::LogCapture log(0);
    EXPECT_FALSE(link->WriteMessage(nullptr, {0x01}));
    ConnectionSettings closed = SerialFor("/dev/does-not-exist");
    const auto unopened = QDPConnection::Make<RecordingSerial>(closed, Environment());
    // Kept in `links` so that TearDown disconnects it. The clock is not moved on after it is made,
    // so its port is not open when the message is written.
    links.push_back(unopened);
    EXPECT_FALSE(unopened->WriteMessage(std::make_shared<HeaderMap>(), {0x01}));
    const auto texts = log.Texts();
    EXPECT_EQ(countStartingWith(texts, "WriteMessage: HeaderMap=nullptr"), 1u);
    EXPECT_EQ(countStartingWith(texts, "Write: /dev/does-not-exist not open"), 1u);
    // Neither refused message may leave bytes on the line of the open link.
    EXPECT_TRUE(peer.Drain().empty());
}

TEST_F(SerialHandlerTest, AMessageRefusedWhileAWriteRunsGoesOutOnTheRetry)
{
    const auto link = OpenOnPeer(PeerSettings());
    // Large messages fill the terminal, so that the first write stays in
    // flight and the next ones are refused by the stream and queued.
    const Bytes large(60000, 0x5A);
    const auto headers = std::make_shared<HeaderMap>();
    Bytes expected;
    for (int k = 0; k < 3; ++k) {
        // WriteMessage reports success for a queued message too, so the result does not tell
        // whether the bytes have gone out.
        ASSERT_TRUE(link->WriteMessage(headers, large));
        // Expected in version 4 alone: 60000 bytes do not fit the single length byte of version 3.
        // The three-byte message further down fits both and is expected twice.
        expected = concat(expected, SerialHeader::Create(headers, large, 4, PROTOCOL_VERSION_4));
    }
    const Bytes last = {0x0C, 0x0F, 0x06};
    ASSERT_TRUE(link->WriteMessage(headers, last));
    expected = concat(expected, SerialHeader::Create(headers, last, 4, PROTOCOL_VERSION_4));
    expected = concat(expected, SerialHeader::Create(headers, last, 4, PROTOCOL_VERSION_3));
    // No message follows: only the retry timer can send what is queued.
    EXPECT_EQ(ReadFromLink(peer, expected.size()), expected);
}

struct SerialOpeningCase {
    const char* name;
    bool reconnectFirst;
    std::uint32_t reconnectInterval;
    std::size_t attempts;
    std::vector<Status> statuses;
};

class SerialOpeningTest : public SerialHandlerTest, public ::testing::WithParamInterface<SerialOpeningCase> {};

TEST_P(SerialOpeningTest, ReportsOrRetries)
{
    const SerialOpeningCase& row = GetParam();
    ConnectionSettings settings = SerialFor("/dev/does-not-exist");
    settings.reconnectFirst = row.reconnectFirst;
    settings.reconnectInterval = row.reconnectInterval;
    // Capturing starts before Open, because the first attempt already runs in there and has to be
    // counted.
    test::LogCapture log(0);
    Open(settings);
    // With an interval of one second this gives three more attempts after the one in Open, hence 4
    // in the retrying row. The other rows stay at 1.
    AdvanceOnSerial(std::chrono::seconds(3));
    EXPECT_EQ(countStartingWith(log.Texts(), "serial_AsyncStream: open failed: No such file or directory"),
              row.attempts);
    EXPECT_EQ(Statuses(), row.statuses);
}

// An interval of 0 turns retrying off even when `reconnectFirst` is set, so the failure is
// reported. The row that retries reports no status at all.
INSTANTIATE_TEST_SUITE_P(
    SerialHandler, SerialOpeningTest,
    ::testing::Values(SerialOpeningCase{"first_failure_reported", false, 1, 1, {{false, L"No such file or directory"}}},
                      SerialOpeningCase{
                          "without_interval_reported", true, 0, 1, {{false, L"No such file or directory"}}},
                      SerialOpeningCase{"retried_every_second", true, 1, 4, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialHandlerTest, AnUnpluggedDeviceRemovesTheLinkWithTheErrorsText)
{
    const auto link = OpenOnPeer(PeerSettings());
    ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
    peer.CloseMaster();
    // RecordingSerial notes an error after the link's own handling has returned, so the link must
    // already be gone from the registry when this wait ends.
    ASSERT_TRUE(link->WaitForError());
    EXPECT_FALSE(ConnectionHandler::FindConnection(link->GetName()));
    AdvanceOnSerial(QDPConnection::kConnectDelay);
    // The text is taken from the recorded error instead of being written out, as the test does not
    // fix which error the closed terminal gives.
    const std::wstring text = utils::str2wstr(link->Errors().front().message());
    EXPECT_NE(text, L"stopped");
    EXPECT_EQ(Statuses(), (std::vector<Status>{{true, L"opened"}, {false, text}}));
}

TEST_F(SerialHandlerTest, ARepluggedDeviceIsOpenedAgain)
{
    test::TempDir folder;
    // The link opens a symlink, so its device name stays the same although the second terminal has
    // another path.
    const auto device = folder.Path() / "tty";
    std::filesystem::create_symlink(peer.SlavePath(), device);
    ConnectionSettings settings = SerialFor(device.string());
    settings.reconnectInterval = 1;
    const auto link = OpenOnPeer(settings);
    peer.CloseMaster();
    // The link must have noticed the loss before the clock moves: the second that is advanced
    // below is the wait before its reconnect.
    ASSERT_TRUE(link->WaitForError());

    PtyPeer replugged;
    // The old symlink has to go first, since create_symlink fails on an existing path.
    std::filesystem::remove(device);
    std::filesystem::create_symlink(replugged.SlavePath(), device);
    AdvanceOnSerial(std::chrono::seconds(1));
    EXPECT_EQ(Statuses(), (std::vector<Status>{{true, L"opened"}, {false, kStatusReconnecting}, {true, L"opened"}}));
    // The reopened link asks for the configuration in both versions again, as after the first
    // opening.
    EXPECT_EQ(ReadFromLink(replugged, 40), concat(kConfigRequest4, kConfigRequest3));
    replugged.Write(kDataFrame4);
    ASSERT_TRUE(link->WaitForPayloads(1));
    EXPECT_EQ(link->Payloads(), (std::vector<Bytes>{kDataPayload}));
}

TEST_F(SerialHandlerTest, WhileTheRepluggedDeviceIsMissingItIsTriedEverySecondAndReportedOnce)
{
    test::TempDir folder;
    const auto device = folder.Path() / "tty";
    std::filesystem::create_symlink(peer.SlavePath(), device);
    ConnectionSettings settings = SerialFor(device.string());
    settings.reconnectInterval = 1;
    const auto link = OpenOnPeer(settings);
    peer.CloseMaster();
    ASSERT_TRUE(link->WaitForError());
    std::filesystem::remove(device);

    // Capturing starts after the first opening and the loss, so the three messages counted are the
    // attempts at seconds 1, 2 and 3.
    test::LogCapture log(0);
    AdvanceOnSerial(std::chrono::seconds(3));
    EXPECT_EQ(countStartingWith(log.Texts(), "serial_AsyncStream: open failed: No such file or directory"), 3u);
    EXPECT_EQ(Statuses(), (std::vector<Status>{{true, L"opened"}, {false, kStatusReconnecting}}));

    PtyPeer replugged;
    std::filesystem::create_symlink(replugged.SlavePath(), device);
    // The next regular attempt finds the new terminal. The failed attempts in between have added
    // no status.
    AdvanceOnSerial(std::chrono::seconds(1));
    EXPECT_EQ(Statuses(), (std::vector<Status>{{true, L"opened"}, {false, kStatusReconnecting}, {true, L"opened"}}));
    replugged.Write(kDataFrame4);
    ASSERT_TRUE(link->WaitForPayloads(1));
}

TEST_F(SerialHandlerTest, AReadErrorAfterTheUsersStopChangesNothing)
{
    const auto link = OpenOnPeer(PeerSettings());
    ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
    link->Disconnect(false, false);
    // Called directly on the test's thread to play a read that ends with an error after the stop,
    // without relying on timing.
    link->HandleIncoming({}, boost::asio::error::eof);
    AdvanceOnSerial(std::chrono::seconds(2));
    EXPECT_TRUE(ConnectionHandler::FindConnection(link->GetName()));
    EXPECT_EQ(Statuses(), (std::vector<Status>{{true, L"opened"}}));
}

TEST_F(SerialHandlerTest, TheReadItsOwnReconnectAbortsNeitherReconnectsNorRemoves)
{
    const auto link = OpenOnPeer(PeerSettings());
    ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
    link->Reconnect();
    ASSERT_TRUE(link->WaitForError());
    // The read ends because the link closed its own port, which must not be taken for a lost
    // device: the link stays registered and reconnects once.
    EXPECT_EQ(link->Errors().front(), boost::asio::error::operation_aborted);
    EXPECT_TRUE(ConnectionHandler::FindConnection(link->GetName()));
    AdvanceOnSerial(std::chrono::milliseconds(1));
    EXPECT_EQ(Statuses(), (std::vector<Status>{{true, L"opened"}, {false, kStatusReconnecting}, {true, L"opened"}}));
    // The opening requests of the second connect, read off the line before the peer answers.
    EXPECT_EQ(ReadFromLink(peer, 40).size(), 40u);
    peer.Write(kDataFrame4);
    ASSERT_TRUE(link->WaitForPayloads(1));
    EXPECT_TRUE(ConnectionHandler::FindConnection(link->GetName()));
}

// The stop could not cancel an attempt already running: the attempt must
// leave nothing open and nothing holding the link.
TEST_F(SerialHandlerTest, AStopThatMeetsAConnectAttemptLeavesThePortClosedAndLetsTheLinkGo)
{
    const auto stopped = StoppedWhileConnecting<RecordingSerial>(PeerSettings(), listener);
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    // One descriptor is the count while the link has the port closed; another one would be the
    // link's.
    EXPECT_EQ(peer.SlaveDescriptors(), 1u) << "the stopped link keeps the port open";
    EXPECT_TRUE(stopped.expired()) << "the stopped link is held for good";
    EXPECT_EQ(Statuses(), std::vector<Status>{});
}

// New line settings reconnect the link from the user's thread while a long
// write goes on piece by piece on the Serial thread and the device answers:
// the write the link's own stop ends is no lost port (which would remove the
// link), and the device is free to open again at once.
TEST_F(SerialHandlerTest, ReconnectsFromAnotherThreadWhileAWriteFlowsReopenTheDeviceAndKeepTheLink)
{
    const auto link = OpenOnPeer(PeerSettings());
    ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
    test::BusyDevice device(peer);
    const auto headers = std::make_shared<HeaderMap>();
    std::vector<Status> expected = {{true, L"opened"}};
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        // Values run from 0x80 to 0xA7, a new one in each round, so bytes left over from an
        // earlier round's message cannot pass for this one's.
        const auto value = static_cast<std::uint8_t>(0x80 + round);
        // Set before the message is written, so that its first bytes are already looked for when
        // they arrive.
        device.Expect(value);
        ASSERT_TRUE(link->WriteMessage(headers, Bytes(60000, value)));
        // The link's opening requests may still be going out: the message
        // then follows on the retry.
        ASSERT_TRUE(test::eventually(
            [&] {
                // Some bytes of the message have reached the device, so the settings change below
                // meets a write that has begun.
                if (device.Seen() > 0) {
                    return true;
                }
                AdvanceOnSerial(SerialHandler::kWriteRetry);
                return false;
            },
            test::kHangGuard))
            << "round " << round;
        ConnectionSettings changed = PeerSettings();
        // The link starts at 460800, so round 0 changes to 115200, round 1 back, and so on. Equal
        // line settings would not reconnect and the expected statuses would be wrong.
        changed.serialSettings.baudrate = round % 2 == 0 ? 115200 : 460800;
        ASSERT_TRUE(link->UpdateSettings(changed));
        // Checked before the clock moves: the port must be closed when UpdateSettings returns, not
        // at some later completion.
        ASSERT_EQ(peer.SlaveDescriptors(), 1u) << "the port is still open, round " << round;
        AdvanceOnSerial(std::chrono::seconds(1));
        expected.push_back({false, kStatusReconnecting});
        expected.push_back({true, L"opened"});
    }
    // The completions the last stop ended have run.
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    EXPECT_EQ(Statuses(), expected);
    for (const auto& error : link->Errors()) {
        // Any other error would mean that the link took the end of its own write or read for a
        // fault of the device.
        EXPECT_EQ(error, boost::asio::error::operation_aborted) << error.message();
    }
    EXPECT_TRUE(ConnectionHandler::FindConnection(link->GetName()));
}

struct NewSettingsCase {
    const char* name;
    std::uint32_t baudrate;
    FlowControl flowControl;
    std::vector<Status> statuses;
};

class SerialNewSettingsTest : public SerialHandlerTest, public ::testing::WithParamInterface<NewSettingsCase> {};

TEST_P(SerialNewSettingsTest, ReconnectsOnlyForANewLine)
{
    const NewSettingsCase& row = GetParam();
    const auto link = OpenOnPeer(PeerSettings());
    ConnectionSettings changed = PeerSettings();
    changed.serialSettings.baudrate = row.baudrate;
    changed.serialSettings.flowControl = row.flowControl;
    // Changed in each row, so the row with the same line shows that new padding alone does not
    // reconnect, and the check at the end that it is taken over all the same.
    changed.paddingMultiple = 8;
    EXPECT_TRUE(link->UpdateSettings(changed));
    AdvanceOnSerial(std::chrono::seconds(1));
    EXPECT_EQ(Statuses(), row.statuses);
    EXPECT_EQ(link->GetSettings().paddingMultiple, 8u);
}

const std::vector<Status> kOpenedOnce = {{true, L"opened"}};
const std::vector<Status> kReopened = {{true, L"opened"}, {false, kStatusReconnecting}, {true, L"opened"}};

// 460800 without flow control is what the link was opened with; the other two rows change one of
// the two values each.
INSTANTIATE_TEST_SUITE_P(SerialHandler, SerialNewSettingsTest,
                         ::testing::Values(NewSettingsCase{"same_line", 460800, FLOW_CONTROL_NONE, kOpenedOnce},
                                           NewSettingsCase{"new_baud_rate", 115200, FLOW_CONTROL_NONE, kReopened},
                                           NewSettingsCase{"new_flow_control", 460800, FLOW_CONTROL_HARDWARE,
                                                           kReopened}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialHandlerTest, TheRegistryMakesSerialLinks)
{
    ConnectionSettings settings = SerialFor("/dev/does-not-exist");
    ASSERT_TRUE(ConnectionHandler::AddConnection(settings));
    EXPECT_TRUE(ConnectionHandler::FindConnection(L"/dev/does-not-exist"));
    // This link is not in `links`, so TearDown does not disconnect it; the test has to take it out
    // of the registry itself.
    EXPECT_TRUE(ConnectionHandler::RemoveConnection(L"/dev/does-not-exist"));
}

}  // namespace
}  // namespace tavorin
