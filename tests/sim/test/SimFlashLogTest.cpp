// The simulated node's flash log and its logging service: the records of
// the frames it produced, also those that never reached the link, read back
// by ranges of counters, and the service's faults.
#include <gtest/gtest.h>

#include "data/Bytes.h"
#include "data/command/LoggingCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RadioConfig.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "sim/SimFlashLog.h"
#include "sim/test/SimTestSupport.h"

namespace tavorin::sim::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr unsigned kNode = 5;

// Node 5 with one slot per frame, so that frame numbers count its frames,
// logging from frame 1000 to "LOG0001.LOG".
class SimFlashLogTest : public SimDeviceFixture {
protected:
    void SetUp() override
    {
        SimDevice::Options options;
        options.streamAtOnce = true;
        Make(options);
        TavorinConfig config = DefaultSampling();
        auto radio = std::make_shared<RadioConfig>();
        radio->nSlots = 1;
        config.AddConfig(radio);
        auto node = Spec(kNode, config);
        node.channels = {{0, Channel(16, 3)}};
        device->AddNode(node);
        FlashLog log;
        log.startFrame = 1000;
        log.createTime = 1700000005;
        device->SetFlashLog(kNode, log);
    }

    // The answers to one logging request, decoded.
    std::vector<TavorinCommands> Ask(const std::shared_ptr<TavorinCommand>& request)
    {
        std::vector<TavorinCommands> answers;
        for (const auto& payload : Exchange(CommandFrame(kNode, request))) {
            answers.emplace_back(Items(payload));
        }
        return answers;
    }
    bool Open(const std::string& name)
    {
        auto request = std::make_shared<LoggingOpenRequest>();
        request->filename = std::wstring(name.begin(), name.end());
        const auto answers = Ask(request);
        EXPECT_EQ(answers.size(), 1u);
        return !answers.empty() && dynamic_cast<const LoggingOpenResponse&>(*answers[0].GetCommand()).result;
    }
    // (status, payload) of each answer to the read request.
    std::vector<std::pair<std::uint32_t, Bytes>> Read(std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges)
    {
        auto request = std::make_shared<LoggingReadRangeRequest>();
        request->frameRanges = std::move(ranges);
        std::vector<std::pair<std::uint32_t, Bytes>> read;
        for (const auto& answer : Ask(request)) {
            const auto& response = dynamic_cast<const LoggingReadRangeResponse&>(*answer.GetCommand());
            read.emplace_back(response.statusCode, response.rawdata);
        }
        return read;
    }
    // Frames 8 to 1107 produced; the data frames sent are dropped here.
    void Produce()
    {
        device->Step(1100);
        transport->Take();
    }
};

// The counters of the records in the answers, each record checked whole.
std::vector<std::uint32_t> counters(const std::vector<std::pair<std::uint32_t, Bytes>>& answers,
                                    std::size_t limit)
{
    std::vector<std::uint32_t> found;
    for (const auto& [status, payload] : answers) {
        EXPECT_EQ(status, 0u);
        EXPECT_LE(payload.size(), limit);
        std::size_t at = 0;
        while (at + 9 <= payload.size()) {
            const std::uint32_t length = utils::getUnsigned(payload.data() + at, 32);
            EXPECT_GE(length, 9u);
            EXPECT_LE(at + length, payload.size()) << "a record split between answers";
            found.push_back(utils::getUnsigned(payload.data() + at + 5, 32));
            at += length;
        }
        EXPECT_EQ(at, payload.size());
    }
    return found;
}

TEST(SimFlashRecord, LayoutIsLengthKindCounterItems)
{
    EXPECT_EQ(FlashRecordBytes(false, 100, {0xAA, 0xBB}),
              (Bytes{0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x64, 0xAA, 0xBB}));
    EXPECT_EQ(FlashRecordBytes(true, 0x01020304, {}), (Bytes{0x00, 0x00, 0x00, 0x09, 0x80, 0x01, 0x02, 0x03, 0x04}));
}

TEST_F(SimFlashLogTest, FramesDroppedTowardsTheLinkAreReadBackFromFlash)
{
    device->DropFrames(kNode, [](std::uint32_t frame) { return frame % 7 == 0; });
    device->Step(1100);
    const auto sent = ParseFrames(transport->Take()).payloads.size();
    EXPECT_EQ(sent, 1100u - 157u) << "every 7th of frames 8 to 1107 dropped";
    ASSERT_TRUE(Open("LOG0001.LOG"));
    const auto answers = Read({{1000, 1099}});
    std::vector<std::uint32_t> expected;
    for (std::uint32_t frame = 1000; frame <= 1099; ++frame) {
        expected.push_back(frame);
    }
    EXPECT_EQ(counters(answers, 200), expected);
    EXPECT_GT(answers.size(), 1u) << "records cut into answers of one item";
    // The record of a dropped frame carries the items the frame had.
    const Bytes rebuilt = device->FrameRecord(kNode, 1001);
    const Bytes& payload = answers[0].second;
    const std::size_t length = utils::getUnsigned(payload.data(), 32);
    ASSERT_EQ(utils::getUnsigned(payload.data() + length + 5, 32), 1001u);
    const Bytes items(payload.begin() + length + 9, payload.begin() + 2 * length);
    EXPECT_EQ(Bytes(rebuilt.end() - items.size(), rebuilt.end()), items);
}

// The node's logging record says how its log counts: type 5 by the node's
// own sample count (from 0 at its first frame, its rate's samples per frame
// whatever share the frames carry), any other type by frame numbers. A
// record written later counts the whole log anew.
TEST_F(SimFlashLogTest, CountersFollowTheLoggingRecord)
{
    TavorinConfig records;
    auto sampling = std::make_shared<GlobalSamplingConfig>();
    // Three samples per frame of one 2000 Hz slot, one of them sent.
    sampling->freq = 6000;
    sampling->frameSize = 1;
    records.AddConfig(sampling);
    auto logging = std::make_shared<LoggingConfig>();
    logging->type = 5;
    records.AddConfig(logging);
    device->MergeConfig(kNode, records);
    Produce();
    ASSERT_TRUE(Open("LOG0001.LOG"));
    // Frame 1000, the log's first, is the node's 993rd.
    EXPECT_EQ(Read({{0, 0}}), (std::vector<std::pair<std::uint32_t, Bytes>>{{1, {0x00, 0x00, 0x0B, 0xA0}}}));
    EXPECT_EQ(counters(Read({{2976, 2982}}), 200), (std::vector<std::uint32_t>{2976, 2979, 2982}));

    logging->type = 0;
    TavorinConfig frames;
    frames.AddConfig(logging);
    device->MergeConfig(kNode, frames);
    EXPECT_EQ(counters(Read({{1000, 1002}}), 200), (std::vector<std::uint32_t>{1000, 1001, 1002}));
}

// A node whose transmission is off goes on sampling: its frames are logged
// and the first one sent again has the number it reached.
TEST_F(SimFlashLogTest, FramesGoOnWhileTheTransmissionIsOff)
{
    const auto transmit = [this](bool on) {
        TavorinConfig records;
        auto sampling = std::make_shared<GlobalSamplingConfig>();
        sampling->transmitEnable = on;
        records.AddConfig(sampling);
        device->MergeConfig(kNode, records);
    };
    device->Step(992);
    transport->Take();
    transmit(false);
    device->Step(10);
    EXPECT_TRUE(transport->Take().empty());
    transmit(true);
    device->Step(1);
    const auto sent = ParseFrames(transport->Take()).payloads;
    ASSERT_EQ(sent.size(), 1u);
    auto headers = std::make_shared<HeaderMap>();
    GeneralProtocolHeader::parse(nullptr, sent[0], 0, static_cast<unsigned>(sent[0].size()), headers);
    EXPECT_EQ(FrameEncapsulationHeader::getHeader(*headers)->sn, 1010u);
    ASSERT_TRUE(Open("LOG0001.LOG"));
    std::vector<std::uint32_t> all;
    for (std::uint32_t frame = 1000; frame <= 1010; ++frame) {
        all.push_back(frame);
    }
    EXPECT_EQ(counters(Read({{1000, 1010}}), 200), all);
}

TEST_F(SimFlashLogTest, ReadAnswersByWhatTheFileHoldsAtTheStart)
{
    Produce();
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
        std::vector<std::pair<std::uint32_t, Bytes>> answers;
    };
    const std::vector<Case> cases = {
        {"before the file: the next counter", {{0, 0}}, {{1, {0x00, 0x00, 0x03, 0xE8}}}},
        {"past the end", {{5000, 5001}}, {{2, {}}}},
        {"a later pair is not served after status 1", {{1000, 1000}, {10, 20}, {1001, 1001}},
         {{0, FlashRecordBytes(false, 1000, {})}, {1, {0x00, 0x00, 0x03, 0xE8}}}},
    };
    ASSERT_TRUE(Open("LOG0001.LOG"));
    for (const auto& c : cases) {
        auto answers = Read(c.ranges);
        ASSERT_EQ(answers.size(), c.answers.size()) << c.name;
        for (std::size_t k = 0; k < answers.size(); ++k) {
            EXPECT_EQ(answers[k].first, c.answers[k].first) << c.name;
            if (answers[k].first == 0) {
                // Same record head; the items are the frame's.
                EXPECT_EQ(Bytes(answers[k].second.begin() + 4, answers[k].second.begin() + 9),
                          Bytes(c.answers[k].second.begin() + 4, c.answers[k].second.begin() + 9))
                    << c.name;
            } else {
                EXPECT_EQ(answers[k].second, c.answers[k].second) << c.name;
            }
        }
    }
    EXPECT_FALSE(Open("LOG9999.LOG"));
    // No open file: status 1 without payload.
    EXPECT_EQ(Read({{1000, 1000}}), (std::vector<std::pair<std::uint32_t, Bytes>>{{1, {}}}));
}

TEST_F(SimFlashLogTest, LoggingFlagFollowsStartAndStopAndIsReported)
{
    struct Step {
        std::shared_ptr<TavorinCommand> request;
        bool loggingAfter;
    };
    const Step steps[] = {
        {std::make_shared<LoggingStartRequest>(), true},
        {std::make_shared<LoggingStartRequest>(), true},
        {std::make_shared<LoggingStopRequest>(), false},
        {std::make_shared<LoggingStopRequest>(), false},
    };
    const auto reported = [this] {
        const auto answers = Ask(std::make_shared<LoggingStateRequest>());
        EXPECT_EQ(answers.size(), 1u);
        return !answers.empty() && dynamic_cast<const LoggingStateResponse&>(*answers[0].GetCommand()).loggingActive;
    };
    EXPECT_FALSE(reported());
    for (const Step& step : steps) {
        const auto answers = Ask(step.request);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].GetIsResponse());
        EXPECT_EQ(device->Logging(kNode), step.loggingAfter);
        EXPECT_EQ(reported(), step.loggingAfter);
    }
    // A test may set the flag itself; the state answer follows it.
    device->SetLogging(kNode, true);
    EXPECT_TRUE(reported());
}

TEST_F(SimFlashLogTest, LoggingServiceFaults)
{
    Produce();
    device->SetLogging(kNode, true);
    auto& faults = device->LoggingFaultsOf(kNode);
    faults.stayLogging = true;
    EXPECT_EQ(Ask(std::make_shared<LoggingStopRequest>()).size(), 1u);
    EXPECT_TRUE(device->Logging(kNode));
    faults.stayLogging = false;
    Ask(std::make_shared<LoggingStopRequest>());
    EXPECT_FALSE(device->Logging(kNode));

    faults.openResults = {false, true};
    EXPECT_FALSE(Open("LOG0001.LOG"));
    EXPECT_TRUE(Open("LOG0001.LOG"));

    faults.badLength = 8;
    auto bad = Read({{1000, 1000}});
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(utils::getUnsigned(bad[0].second.data(), 32), 8u);
    faults.badLength.reset();

    faults.duplicateAnswers = true;
    EXPECT_EQ(Read({{1000, 1000}}).size(), 2u);
    faults.duplicateAnswers = false;

    faults.silentReads = true;
    EXPECT_TRUE(Read({{1000, 1000}}).empty());

    // Every logging request is kept, decoded, with its answers.
    const auto records = device->LoggingRecords();
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].request.GetType(), unsigned(LoggingStop));
    EXPECT_EQ(records[2].request.GetType(), unsigned(LoggingOpen));
    EXPECT_TRUE(records.back().answers.empty());
}

TEST_F(SimFlashLogTest, HeldRequestsAreAnsweredOnRelease)
{
    Produce();
    device->HoldLogging(kNode, LoggingOpen, true);
    auto request = std::make_shared<LoggingOpenRequest>();
    request->filename = L"LOG0001.LOG";
    EXPECT_TRUE(Ask(request).empty());
    EXPECT_TRUE(Ask(request).empty());
    EXPECT_EQ(Read({{1000, 1000}}).size(), 1u) << "other requests are answered";
    device->HoldLogging(kNode, LoggingOpen, false);
    const auto released = ParseFrames(transport->Take()).payloads;
    ASSERT_EQ(released.size(), 2u);
    for (const auto& payload : released) {
        const TavorinCommands answer(Items(payload));
        EXPECT_TRUE(dynamic_cast<const LoggingOpenResponse&>(*answer.GetCommand()).result);
    }
    EXPECT_EQ(Ask(request).size(), 1u) << "answered at once again";
}

}  // namespace
}  // namespace tavorin::sim::test
