// What a forwarding endpoint writes to its peers for each listener event,
// in text and in binary mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ForwardingSupport.h"
#include "data/DeviceInfo.h"
#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "io/logger/CSVLogWriter.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::countStartingWith;
using test::LogCapture;
using test::Peer;

std::string forwardedLinesNarrow(const std::wstring& text) { return utils::wstr2str(text); }

// Timestamp and acceleration are the values set here, so the long run of empty columns in the
// expected sample lines comes from what this leaves unset.
Sample timedSample(double seconds)
{
    Sample sample;
    sample.timestampValid = true;
    sample.timestamp = seconds;
    sample.accelValid = true;
    sample.accel = {1.0, 2.0, 3.0};
    return sample;
}

class ForwardedLinesTest : public test::ForwardingTest {
protected:
    // A server with one peer connected, id 0.
    std::shared_ptr<SocketConnection> Connected(MessageType type = MESSAGE_TEXT, StreamFilter filter = {})
    {
        // Server and peer must share the port, so it is picked first and the endpoint is created
        // before the peer connects to it.
        const unsigned short port = test::FreePort();
        auto endpoint = Server(port, type, 0, filter);
        peer = std::make_unique<Peer>(port);
        // The peer's connect can return before the endpoint holds the connection, so an event sent
        // without this wait might miss the peer. EXPECT rather than ASSERT, since ASSERT needs a
        // function that returns void.
        EXPECT_TRUE(HasPeer(*endpoint, 0));
        return endpoint;
    }

    // Held by the fixture so that the connection outlives Connected() and stays open for the test
    // body.
    std::unique_ptr<Peer> peer;
};

TEST_F(ForwardedLinesTest, StatusAndProgressLines)
{
    StreamFilter filter;
    filter.forwardProgress = true;
    const auto endpoint = Connected(MESSAGE_TEXT, filter);
    endpoint->StatusUpdate(L"/dev/ttyUSB0", false, L"");
    endpoint->StatusUpdate(L"/dev/ttyUSB0", true, L"x");
    // The type goes out as its number, 3, and the count keeps its sign. The message comes before
    // the count in the line, unlike in the arguments.
    endpoint->ProgressUpdate(L"src", 1, static_cast<ProgressUpdateType>(3), -2, L"abc");
    EXPECT_EQ(peer->ReadLine(), "/dev/ttyUSB0:state=closed,feedback=\n");
    EXPECT_EQ(peer->ReadLine(), "/dev/ttyUSB0:state=open,feedback=x\n");
    EXPECT_EQ(peer->ReadLine(), "src,node=1: type=3, msg=abc, count=-2\n");
}

TEST_F(ForwardedLinesTest, OneEventGivesConfigurationsThenCommandsThenSamples)
{
    const auto endpoint = Connected(MESSAGE_TEXT, StreamFilter(SAMPLING_ALL, true, true, true, false));
    TavorinConfig first;
    TavorinConfig second;
    second.SetIsRequest(true);
    const auto configs = std::make_shared<std::vector<TavorinConfig>>(std::vector<TavorinConfig>{first, second});
    const auto commands = std::make_shared<std::vector<TavorinCommands>>(1);
    // Stands between two valid samples, so skipping it must not end the loop over the rest. If it
    // were forwarded, its 9.0 would show up in the line read after that of 1.0.
    Sample invalid = timedSample(9.0);
    invalid.timestampValid = false;
    const auto samples = std::make_shared<std::vector<Sample>>(
        std::vector<Sample>{timedSample(1.0), invalid, timedSample(2.0)});

    LogCapture log(1);
    endpoint->Received(L"/dev/ttyUSB0", 5, configs, commands, samples);
    // The invalid sample gives nothing: the line after the samples is the
    // next event's.
    endpoint->StatusUpdate(L"s", true, L"");
    std::vector<std::string> lines;
    // Two configurations, one command, two valid samples and the closing state line make six.
    for (int i = 0; i < 6; ++i) {
        lines.push_back(peer->ReadLine());
    }
    const auto texts = log.Texts();
    const std::string prefix = "/dev/ttyUSB0,node=5:";
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], prefix + forwardedLinesNarrow(first.ToString()) + "\n");
    EXPECT_EQ(lines[1], prefix + forwardedLinesNarrow(second.ToString()) + "\n");
    EXPECT_EQ(lines[2], prefix + forwardedLinesNarrow((*commands)[0].ToString()) + "\n");
    // Sample lines carry no node, unlike the prefix above. rfind with position 0 is a starts-with
    // check, which leaves the columns after the timestamp open.
    EXPECT_EQ(lines[3].rfind("sample:/dev/ttyUSB0:1.0,", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("sample:/dev/ttyUSB0:2.0,", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], "s:state=open,feedback=\n");
    EXPECT_EQ(countStartingWith(texts, "SocketConnection:ReceivedCommand source=/dev/ttyUSB0, command=" +
                                           forwardedLinesNarrow((*commands)[0].ToString())),
              1u);
}

TEST_F(ForwardedLinesTest, SampleColumnsFollowTheSamplingType)
{
    const auto endpoint = Connected(MESSAGE_TEXT, StreamFilter(SAMPLING_INERTIAL, false, false, false, false));
    const auto samples = std::make_shared<std::vector<Sample>>(std::vector<Sample>{timedSample(1.5)});
    // Null configurations and commands are accepted and give no line, so the sample's line is the
    // first to arrive.
    endpoint->Received(L"src", 0, nullptr, nullptr, samples);
    EXPECT_EQ(peer->ReadLine(), "sample:src:1.5,0,0,1,2,3,,,,,,,,,,,,,,\n");

    // An unknown type keeps the columns built so far and still forwards.
    LogCapture log(0);
    endpoint->SetForwardSamples(static_cast<SamplingType>(7));
    endpoint->Received(L"src", 0, nullptr, nullptr, samples);
    endpoint->Received(L"src", 0, nullptr, nullptr, samples);
    EXPECT_EQ(peer->ReadLine(), "sample:src:1.5,0,0,1,2,3,,,,,,,,,,,,,,\n");
    EXPECT_EQ(peer->ReadLine(), "sample:src:1.5,0,0,1,2,3,,,,,,,,,,,,,,\n");
    // Two events followed the change but there is a single message: the unknown type is reported
    // when it is set, not again for each sample.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"StreamFilter:setForwardSamples unknown forwardSamples=7"});
}

TEST_F(ForwardedLinesTest, UnknownSamplingTypeFirstUsesTheDefaultColumns)
{
    const auto endpoint =
        Connected(MESSAGE_TEXT, StreamFilter(static_cast<SamplingType>(7), false, false, false, false));
    const auto samples = std::make_shared<std::vector<Sample>>(std::vector<Sample>{timedSample(1.5)});
    endpoint->Received(L"src", 0, nullptr, nullptr, samples);
    // No earlier type has built columns here, so the expected text comes from the CSV writer with
    // default LogColumns and follows them if they change.
    const std::string expected = "sample:src:" + CSVLogWriter::SampleToCSV(DeviceInfo(0UL), (*samples)[0],
                                                                             LogColumns(), {}) + "\n";
    EXPECT_EQ(peer->ReadLine(), expected);
}

TEST_F(ForwardedLinesTest, CharactersAreCutToEightBits)
{
    const auto endpoint = Connected();
    // 0x0142 keeps its low eight bits, 0x42, which is 'B'. 0xE9 fits and goes out as that one
    // byte, not as a two-byte UTF-8 sequence.
    endpoint->StatusUpdate(std::wstring(L"a") + wchar_t(0x0142) + wchar_t(0xE9), true, L"");
    EXPECT_EQ(peer->ReadLine(), "a\x42\xE9:state=open,feedback=\n");
}

TEST_F(ForwardedLinesTest, BinaryModePassesRawBytesOnlyAndLogsTheRest)
{
    // With every flag on, a missing line is due to the binary mode and not to the filter.
    const auto endpoint = Connected(MESSAGE_BINARY, StreamFilter(SAMPLING_NONE, true, true, true, true));
    LogCapture log(1);
    endpoint->StatusUpdate(L"s", true, L"");
    endpoint->Received(L"s", 1, std::make_shared<std::vector<TavorinConfig>>(1), nullptr, nullptr);
    endpoint->ProgressUpdate(L"s", 1, PROGRESS_REPLAY, 1, L"");
    std::vector<std::uint8_t> bytes(256);
    // Every byte value once, including 0 and the newline, so any text conversion or cut at a
    // terminator would show.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    endpoint->Received(L"s", bytes);
    // The raw bytes must be the first to arrive: text from one of the three earlier events would
    // shift the comparison.
    EXPECT_EQ(peer->ReadBytes(256), std::string(bytes.begin(), bytes.end()));
    const auto texts = log.Texts();
    EXPECT_EQ(countStartingWith(texts, "SocketConnection::StatusUpdate: non-supported messageType=1"), 1u);
    EXPECT_EQ(countStartingWith(texts, "SocketConnection:ReceivedConfig unknown messageType=1"), 1u);
    EXPECT_EQ(countStartingWith(texts, "SocketConnection:ProgressUpdate unknown messageType=1"), 1u);
}

TEST_F(ForwardedLinesTest, TextModeForwardsNoRawBytes)
{
    const auto endpoint = Connected();
    // The newline makes this a complete line, so if it were forwarded, ReadLine would return "x"
    // before the state line.
    endpoint->Received(L"s", std::vector<std::uint8_t>{'x', '\n'});
    endpoint->StatusUpdate(L"s", false, L"");
    EXPECT_EQ(peer->ReadLine(), "s:state=closed,feedback=\n");
}

TEST_F(ForwardedLinesTest, FilterFlagsOff)
{
    const auto endpoint = Connected(MESSAGE_TEXT, StreamFilter(SAMPLING_NONE, false, false, false, false));
    endpoint->StatusUpdate(L"s", true, L"");
    endpoint->ProgressUpdate(L"s", 1, PROGRESS_REPLAY, 1, L"");
    // Each vector holds one element, so the silence comes from the flags and not from empty input.
    endpoint->Received(L"s", 1, std::make_shared<std::vector<TavorinConfig>>(1),
                       std::make_shared<std::vector<TavorinCommands>>(1),
                       std::make_shared<std::vector<Sample>>(1, timedSample(1.0)));
    // The flag is changed with the peer already connected. The next state line then serves as a
    // marker: reading it first proves that the three events before sent nothing, without waiting
    // for a time-out.
    endpoint->SetForwardState(true);
    endpoint->StatusUpdate(L"last", true, L"");
    EXPECT_EQ(peer->ReadLine(), "last:state=open,feedback=\n");
}

}  // namespace
}  // namespace tavorin
