// The node validator's state requests (version, serial number, clock,
// logging state, flash status, status) and its repetition of unanswered
// logging commands, on the manual clock with scripted nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "data/Strings.h"
#include "support/LogCapture.h"
#include "tests/data/ScriptedNodes.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin::test {
namespace {

using namespace std::chrono_literals;

const std::wstring kVersion = L"service v1 1/3";
const std::wstring kVersionOld = L"service v0 1/3";
const std::wstring kSetClock = L"ServiceSetRTCRequest";
const std::wstring kGetClock = L"ServiceGetRTCRequest";
const std::wstring kStatus = L"ServiceStatusRequest";
const std::wstring kLoggingStart = L"LoggingStartRequest";
const std::wstring kLoggingStop = L"LoggingStopRequest";
const std::wstring kLoggingOpen = L"LoggingOpenRequest";
const std::wstring kLoggingClose = L"LoggingCloseRequest";

// Turns clock times into times relative to start, so that expectations do not depend on how long
// the test ran before. With start at 2500 ms, writes at 2500 and 3000 ms become 0 and 500 ms. The
// list is taken by value, so the caller's copy stays as it is.
std::vector<milliseconds> since(std::vector<milliseconds> times, milliseconds start)
{
    for (auto& time : times) {
        time -= start;
    }
    return times;
}

using NodeValidatorState = ScriptedNodesTest;

TEST_F(NodeValidatorState, NewNodeIsAskedInOrder)
{
    StartAfterBroadcast();
    Receive(kNode, {});
    std::vector<std::wstring> atOnce;
    for (const Sent& sent : link->SentTo(kNode)) {
        // The clock has not moved since Receive, so this keeps what went out during the reception
        // itself. Requests that wait for a timer, such as the status request, are not in the list.
        if (sent.time == timers->Now()) {
            atOnce.push_back(sent.what);
        }
    }
    EXPECT_EQ(atOnce, (std::vector<std::wstring>{L"config", kVersion, L"service v1 1/2", kSetClock,
                                                 L"LoggingStateRequest", L"FlashStatusRequest"}));
    for (const auto& write : link->Writes()) {
        if (write.kind == FakeLink::WriteKind::ServiceRequest && write.request->GetType() == 3) {
            // Stops here if the frame is too short, since the next check steps back three bytes
            // from its end.
            ASSERT_GE(write.wire.size(), 3u);
            EXPECT_EQ(std::vector<std::uint8_t>(write.wire.end() - 3, write.wire.end()),
                      (std::vector<std::uint8_t>{0x43, 0x01, write.requestID}));
        }
    }
}

TEST_F(NodeValidatorState, UnansweredVersionIsAskedFifteenTimes)
{
    random = 1.0;
    NodeScript script;
    // With the serial number scripted, the version request is the one this test leaves unanswered.
    script.serial = std::make_shared<ServiceResponseGetSerialNr>(serialResponse(0x5A5A0201));
    link->Script(kNode, script);
    StartAfterBroadcast();
    const auto start = timers->Now();
    Receive(kNode, {});
    // The last request goes out at 62000 ms and waits 5000 ms, so this stops one millisecond
    // before the validator gives up.
    Advance(66999);
    const auto times = since(TimesOf(kNode, kVersion), start);
    ASSERT_EQ(times.size(), 15u);
    for (std::size_t index = 1; index < times.size(); ++index) {
        EXPECT_LE(times[index] - times[index - 1], 5000ms) << index;
    }
    // The waits have reached 5000 ms by now: from the fourth request at 7000 ms, eleven more gaps
    // lead to the fifteenth at 62000 ms.
    EXPECT_EQ(times[3], 7000ms);
    EXPECT_EQ(times.back(), 62000ms);
    // From the fourth on, each is followed by its old-version copy.
    std::vector<std::wstring> versions;
    for (const auto& what : link->WhatTo(kNode)) {
        if (what == kVersion || what == kVersionOld) {
            versions.push_back(what);
        }
    }
    // The first three requests go out alone and the other twelve with an old-version copy: 3 + 12
    // * 2 = 27. The loop below therefore walks in pairs from index 3, and its last pair is 25 and
    // 26.
    ASSERT_EQ(versions.size(), 27u);
    for (std::size_t index = 3; index < versions.size(); index += 2) {
        EXPECT_EQ(versions[index], kVersion);
        EXPECT_EQ(versions[index + 1], kVersionOld);
    }
    // Capturing starts here so that the line counted below must come from the final millisecond,
    // when the last wait ends.
    LogCapture log(0);
    Advance(1);
    EXPECT_EQ(countOf(log.Texts(), "addrID=" + std::to_string(kNode) + " retries exceeded"), 1u);
    Advance(60000);
    EXPECT_EQ(TimesOf(kNode, kVersion).size(), 15u);
}

// One scripted node and the times, counted from its first reception, at which the clock must be
// set and read.
struct ClockCase {
    const char* name;
    std::int64_t offset;
    bool setResult;
    std::vector<milliseconds> sets;
    std::vector<milliseconds> gets;
};

TEST_F(NodeValidatorState, ClockIsSetAndCheckedInALoop)
{
    // In the first row the set goes out at 0 ms and is answered at 10, the get follows at 11 and
    // is answered at 21, and 500 ms later, at 521, the clock is set again. An offset of exactly 30
    // s still passes, so there is no second set. A refused set is repeated at 500 ms, counted from
    // the request itself and not from an answer.
    const ClockCase cases[] = {
        // The answer comes 10 ms after each request; the first get after
        // 1 ms, the set again after the set-clock wait (500 ms).
        {"45 s off", 45, true, {0ms, 521ms}, {11ms}},
        {"45 s behind", -45, true, {0ms, 521ms}, {11ms}},
        {"exactly 30 s off", 30, true, {0ms}, {11ms}},
        {"set refused: kind 2 waits for its timer", 0, false, {0ms, 500ms}, {11ms}},
    };
    StartAfterBroadcast();
    // Each case gets a node of its own, so nothing tracked for an earlier case can change its
    // times.
    unsigned node = 1;
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        NodeScript script;
        script.clockOffsetSeconds = c.offset;
        script.setClockResult = c.setResult;
        link->Script(node, script);
        const auto start = timers->Now();
        Receive(node, {});
        // Long enough for the second set at 521 ms, but short of the get that would follow it at
        // 532 ms.
        Advance(525);
        EXPECT_EQ(since(TimesOf(node, kSetClock), start), c.sets);
        EXPECT_EQ(since(TimesOf(node, kGetClock), start), c.gets);
        Advance(20000);
        ++node;
    }
}

// Node 1 stays silent and is asked at 500 and 1000 ms, then left alone. Node 2 sends a status at
// 100 ms without having been asked, which makes its request needless.
TEST_F(NodeValidatorState, StatusWaitsOnceSilently)
{
    StartAfterBroadcast();
    const auto start = timers->Now();
    Receive(1, {});
    Receive(2, {});
    Advance(100);
    Receive(2, {}, {*statusAnswer({0x80, 0x40, 0x00})});
    Advance(20000);
    EXPECT_EQ(since(TimesOf(1, kStatus), start), (std::vector<milliseconds>{500ms, 1000ms}));
    EXPECT_TRUE(TimesOf(2, kStatus).empty()) << "a valid status response within the first wait";
}

TEST_F(NodeValidatorState, InvalidStatusIsLoggedAndIgnored)
{
    StartAfterBroadcast();
    const auto start = timers->Now();
    Receive(kNode, {});
    LogCapture log(-1);
    Receive(kNode, {}, {*statusAnswer({0x00, 0x40, 0x00})});
    const auto lines = log.Texts();
    const std::string prefix = "invalid ServiceStatusResponse addrID=" + std::to_string(kNode) + ", resp=";
    // A match at position 0 accepts just the lines that begin with the prefix; the rest of the
    // line may differ.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; }),
              1);
    // The request due at 500 ms must still go out, because the invalid answer does not count as an
    // answer. At 600 ms the second one, due at 1000 ms, is not yet in the list.
    Advance(600);
    EXPECT_EQ(since(TimesOf(kNode, kStatus), start), (std::vector<milliseconds>{500ms}));
}

TEST_F(NodeValidatorState, UnansweredLoggingStartIsWrittenFourTimes)
{
    for (const double value : {0.0, 1.0}) {
        SCOPED_TRACE(value);
        random = value;
        // The two passes use nodes 1 and 2, so TimesOf does not mix their writes.
        const unsigned node = 1 + static_cast<unsigned>(value);
        if (value == 0.0) {
            StartAfterBroadcast();
        }
        // The random value stretches the gap between repetitions from 1500 ms at 0.0 to 2000 ms at
        // 1.0. In the second pass the writes are thus due at 0, 2000, 4000 and 6000 ms.
        const milliseconds gap(value == 0.0 ? 1500 : 2000);
        const auto start = timers->Now();
        const TavorinCommands command(std::make_shared<LoggingStartRequest>());
        EXPECT_TRUE(transformer->sendCommand(node, command));
        Advance(30000);
        EXPECT_EQ(since(TimesOf(node, kLoggingStart), start),
                  (std::vector<milliseconds>{0ms, gap, 2 * gap, 3 * gap}));
        // Forgotten, not given up on: a new command is tracked afresh.
        EXPECT_TRUE(transformer->sendCommand(node, command));
        Advance(30000);
        // Four writes from the first command and four from the second. Had the validator given the
        // node up, the second would have added just its own first write.
        EXPECT_EQ(TimesOf(node, kLoggingStart).size(), 8u);
    }
}

// Both commands are pending when the answer to the close comes in at 100 ms. The start must keep
// its own schedule and be repeated at 1500 ms.
TEST_F(NodeValidatorState, AnswerRemovesOnlyItsCommand)
{
    StartAfterBroadcast();
    const auto start = timers->Now();
    transformer->sendCommand(kNode, TavorinCommands(std::make_shared<LoggingStartRequest>()));
    transformer->sendCommand(kNode, TavorinCommands(std::make_shared<LoggingCloseRequest>()));
    Advance(100);
    Receive(kNode, {}, {*acknowledge<LoggingCloseResponse>(true)});
    // Brings the time to 1600 ms, past the first repetition but well before a second one at 3000
    // ms.
    Advance(1500);
    EXPECT_EQ(since(TimesOf(kNode, kLoggingClose), start), (std::vector<milliseconds>{0ms}));
    EXPECT_EQ(since(TimesOf(kNode, kLoggingStart), start), (std::vector<milliseconds>{0ms, 1500ms}));
}

// An unanswered command is not repeated once its opposite went out after
// it: a close repeated after the open that followed it would close the file
// being read, a stop after a start end the logging just started.
TEST_F(NodeValidatorState, ALaterOppositeCommandEndsTheRepetition)
{
    // Builds the command for one of the four names. A name that matches none of the comparisons
    // becomes a stop request, so the table below may hold just these four.
    const auto envelope = [](const std::wstring& name) {
        if (name == kLoggingOpen) {
            return TavorinCommands(std::make_shared<LoggingOpenRequest>());
        }
        if (name == kLoggingClose) {
            return TavorinCommands(std::make_shared<LoggingCloseRequest>());
        }
        return name == kLoggingStart ? TavorinCommands(std::make_shared<LoggingStartRequest>())
                                     : TavorinCommands(std::make_shared<LoggingStopRequest>());
    };
    StartAfterBroadcast();
    unsigned node = kNode;
    for (const auto& [first, later] : std::vector<std::pair<std::wstring, std::wstring>>{
             {kLoggingClose, kLoggingOpen}, {kLoggingOpen, kLoggingClose},
             {kLoggingStart, kLoggingStop}, {kLoggingStop, kLoggingStart}}) {
        SCOPED_TRACE(utils::wstr2str(first + L" then " + later));
        // Raised before use, so the pairs run on the four nodes after kNode and do not share
        // pending commands.
        ++node;
        const auto start = timers->Now();
        EXPECT_TRUE(transformer->sendCommand(node, envelope(first)));
        // The opposite command must go out before the first repetition, due at 1500 ms; otherwise
        // the first command would rightly be written twice.
        Advance(1000);
        EXPECT_TRUE(transformer->sendCommand(node, envelope(later)));
        Advance(30000);
        EXPECT_EQ(since(TimesOf(node, first), start), (std::vector<milliseconds>{0ms}));
        // The later command is repeated on its own schedule, counted from its sending: 1000 + 1500
        // = 2500 ms, then 4000 and 5500 ms.
        EXPECT_EQ(since(TimesOf(node, later), start), (std::vector<milliseconds>{1000ms, 2500ms, 4000ms, 5500ms}));
    }
}

TEST_F(NodeValidatorState, AnswerBeforeTheWriteReturnsEndsTheRepetition)
{
    NodeScript script;
    script.answersLogging = true;
    link->Script(kNode, script);
    StartAfterBroadcast();
    // Hands the answer to the validator from inside the link's write, before sendCommand has
    // returned. The command must already be tracked at that moment, or the answer would find
    // nothing to remove and the repetitions would follow.
    link->answerDuringWrite = [this](unsigned node, const TavorinCommands& answer) {
        transformer->getNodeValidator()->ReceivedCommand(node, std::make_shared<TavorinCommands>(answer));
    };
    for (const auto& command : {TavorinCommands(std::make_shared<LoggingStartRequest>()),
                                TavorinCommands(std::make_shared<LoggingStopRequest>())}) {
        EXPECT_TRUE(transformer->sendCommand(kNode, command));
    }
    // Covers the whole time in which an unanswered command would have been repeated three times.
    Advance(30000);
    EXPECT_EQ(TimesOf(kNode, kLoggingStart).size(), 1u);
    EXPECT_EQ(TimesOf(kNode, kLoggingStop).size(), 1u);
}

}  // namespace
}  // namespace tavorin::test
