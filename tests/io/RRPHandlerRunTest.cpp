// Update runs step by step against a scripted link: the messages the device
// gets, the reports the caller hears, and when each step comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include "RRPRunSupport.h"
#include "data/FlashAPI.h"
#include "data/command/FlashCommands.h"
#include "dll/TavorinAPI.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::DeviceVersion;
using test::HexBytes;

// Drives one update handler through a run and checks which message the device gets at which tick.
// A start sends the version request, the version answer and the first ticks lead to LOCK_FLASH,
// and from there each answer releases the next message after a few ticks. The helpers build on one
// another, UpToLock, UpToChecksum and UpToLoader, so a test begins at the step it is about. They
// share the scripted link and the recorder of the base class, whose message list grows through the
// run, which is why counts are taken relative to an earlier size.
class RRPHandlerRun : public test::RRPRun {
protected:
    // From the start to the LOCK_FLASH message.
    std::shared_ptr<RRPHandler> UpToLock()
    {
        // The link has to be open before the start, since the start sends its version requests
        // over it. The version answer comes before the first tick, so the run goes on to the lock
        // without a repeated request.
        Open();
        auto handler = Reprogram();
        Answer(DeviceVersion());
        FirstTick();
        EXPECT_TRUE(TickUntilMessages(1));
        EXPECT_EQ(MessageTypes(), std::vector<unsigned>{LOCK_FLASH});
        return handler;
    }

    // From the start to the VERIFY_CRC message of a one-chunk image.
    std::shared_ptr<RRPHandler> UpToChecksum()
    {
        auto handler = UpToLock();
        // Three successes in turn: to LOCK_FLASH, which brings SET_TARGET, to SET_TARGET, which
        // brings the single FIRMWARE_DATA, and to that chunk, which brings VERIFY_CRC. With the
        // lock that makes four messages, a count some tests rely on. An image of more chunks would
        // stop short of the checksum here.
        Step([&] { ReturnCode(0); });
        Step([&] { ReturnCode(0); });
        Step([&] { ReturnCode(0); });
        return handler;
    }

    // From the start to the RUN_LOADER message, unanswered.
    std::shared_ptr<RRPHandler> UpToLoader()
    {
        auto handler = UpToChecksum();
        // The answer to VERIFY_CRC brings RUN_LOADER as the fifth message. It is left open, so
        // that a test can choose between an answer, silence and a lost link.
        Step([&] { ReturnCode(0); });
        EXPECT_EQ(Messages().back().type, RUN_LOADER);
        return handler;
    }

    // The update file with the main application and a sub-component "sensor"
    // (target 1) made from the same image.
    void WriteMainAndSensor()
    {
        FirmwareUpdateFile file = test::ExampleUpdate();
        // The copy is taken before the first component is named "main", and then gets its own
        // target number and name. The number 1 is what settings.components selects and what
        // SET_TARGET carries as its payload.
        auto sensor = std::make_shared<TargetComponent>(*file.targets[0]);
        sensor->target = 1;
        sensor->name = "sensor";
        file.targets[0]->name = "main";
        file.targets.push_back(sensor);
        WriteFile(file);
    }

    // From the start of a file whose one component is "FW.BIN" for the
    // device's file system to the upload of that file.
    std::shared_ptr<RRPHandler> UpToTheUpload()
    {
        FirmwareUpdateFile file = test::ExampleUpdate();
        // With an image that holds nothing and a named binary file, the run passes over to the
        // file upload instead of ending with flash messages.
        file.targets[0]->imageFile = std::make_shared<HexFile>();
        file.targets[0]->binaryFile = std::make_shared<BinaryFile>();
        file.targets[0]->binaryFile->name = "FW.BIN";
        file.targets[0]->binaryFile->data = Bytes(100, 7);
        WriteFile(file);
        Open();
        auto handler = Reprogram();
        Answer(DeviceVersion());
        FirstTick();
        // The bound of 20 ticks turns a run that is stuck into a failed expectation instead of an
        // endless loop. Ticking singly stops right on entering the upload, so time-outs counted
        // afterwards start from there.
        for (int tick = 0; tick < 20 && handler->state != RRPHandler::StateUploading; ++tick) {
            Tick();
        }
        EXPECT_EQ(handler->state, RRPHandler::StateUploading);
        return handler;
    }

    // Answers the message just sent and ticks until the next one.
    void Step(const std::function<void()>& answer)
    {
        // The size is read before the answer is given, so a message sent at once by the answer
        // counts as well as one sent by a later tick.
        const std::size_t before = Messages().size();
        answer();
        EXPECT_TRUE(TickUntilMessages(before + 1));
    }
};

// Follows a whole run at tick precision. A tick stands for 200 ms: the boot time of 2 s is over
// after 9 + 1 ticks. The other tests take over the tick counts found here, such as 4 ticks from an
// answer to the next message and 6 more from StateDisconnecting to the closed link.
TEST_F(RRPHandlerRun, AFullUpdateRunsEveryStepAndWaitsForTheRebootedDevice)
{
    Open();
    const auto handler = Reprogram();
    ASSERT_TRUE(handler);
    // One start asks with a pair of requests, 1 and then 0. Tests that count requests therefore
    // expect multiples of two.
    EXPECT_EQ(VersionRequests(), (std::vector<unsigned>{1, 0}));
    const auto transformer = ConnectionHandler::getTransformer(L"p");
    ASSERT_TRUE(transformer);
    Answer(DeviceVersion());
    FirstTick();
    ASSERT_TRUE(TickUntilMessages(1));
    EXPECT_EQ(MessageTypes(), std::vector<unsigned>{LOCK_FLASH});

    // SET_TARGET at the fourth tick after the answer, not the third.
    ReturnCode(0);
    Tick(3);
    EXPECT_EQ(Messages().size(), 1u);
    Tick();
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1].type, SET_TARGET);
    // The payload is the target number of the component, 0 for the main application.
    EXPECT_EQ(Messages()[1].payload, Bytes{0});

    Step([&] { ReturnCode(0); });
    EXPECT_EQ(Messages().back().type, FIRMWARE_DATA);
    // The first word, 02123456, is there because LOCK_FLASH was answered with a code. After an
    // answer without a code the chunk starts at 0000000C and the checksum differs too, see the
    // rows of RRPHandlerAnswers.
    EXPECT_EQ(Messages().back().payload, HexBytes("02123456 0000000C 08000000 DEADBEEF"));
    Step([&] { ReturnCode(0); });
    EXPECT_EQ(Messages().back().type, VERIFY_CRC);
    EXPECT_EQ(Messages().back().payload, HexBytes("9C0B"));
    Step([&] { ReturnCode(0); });
    EXPECT_EQ(Messages().back().type, RUN_LOADER);
    EXPECT_TRUE(Messages().back().payload.empty());

    // The link is closed about a second after the loader's answer moved on.
    ReturnCode(0);
    Tick(4);
    EXPECT_EQ(handler->state, RRPHandler::StateDisconnecting);
    // Kept for comparison: after the boot time the run opens a new link object under the same name
    // instead of reviving the closed one.
    const auto first = Link();
    Tick(5);
    EXPECT_TRUE(ConnectionHandler::FindConnection(L"p"));
    Tick();
    EXPECT_FALSE(ConnectionHandler::FindConnection(L"p"));
    EXPECT_EQ(handler->state, RRPHandler::StateBooting);

    // The boot time of 2 s, then the link comes back with its settings.
    Tick(9);
    EXPECT_FALSE(ConnectionHandler::FindConnection(L"p"));
    Tick();
    EXPECT_TRUE(ConnectionHandler::FindConnection(L"p"));
    EXPECT_NE(Link(), first);
    EXPECT_EQ(Link()->GetSettings().GetName(), L"p");
    Tick(2);
    EXPECT_EQ(handler->state, RRPHandler::StateReconnectWait);
    // The closed link's late report carries the name of the new one.
    Link()->StatusUpdate(L"p", false, L"");
    EXPECT_EQ(handler->state, RRPHandler::StateReconnectWait);
    // DeviceVersion(3) makes the device tell 0.11.3, the version of the file, while the default
    // used at the start tells 0.11.1. Only the version of the file lets the wait end with "OK".
    Answer(DeviceVersion(3));
    Tick(5);
    EXPECT_EQ(handler->state, RRPHandler::StateDone);
    // StateDone is not yet the end of the handler: it stays registered for a few ticks until its
    // last reports are delivered, and only then can it no longer be found.
    Tick(3);
    EXPECT_FALSE(RRPHandler::Find(L"p", kNode)) << "the handler leaves once all is delivered";

    // The order is part of what the caller relies on. The group 4, 6, 5, 7 with the device's texts
    // comes twice, before the transfer and after the reboot, and 18 with the outcome closes the
    // run. Index 12 is the second report of kind 13, the "OK" to the device request at index 1.
    EXPECT_EQ(recorder->Kinds(), (std::vector<unsigned>{0, 13, 2, 4, 6, 5, 7, 8, 10, 9, 11, 12, 13, 14, 14, 14, 15,
                                                        15, 15, 15, 15, 4, 6, 5, 7, 18}));
    const auto reports = recorder->Reports();
    EXPECT_EQ(reports[0].text, L"Validating and Reprogramming...");
    EXPECT_EQ(reports[1].text, L"Requesting device info...");
    EXPECT_EQ(reports[12].text, L"OK");
    EXPECT_EQ(recorder->Texts(14), (std::vector<std::wstring>{L"100%", L"CRC valid", L"OK"}));
    // "OK" once the rebooted device told its version.
    EXPECT_EQ(recorder->Texts(15),
              (std::vector<std::wstring>{L"Updating...", L"1s", L"0s", L"Waiting for the node...", L"OK"}));
    EXPECT_EQ(recorder->Texts(7), (std::vector<std::wstring>{L"0.11.1", L"0.11.3"}));
    EXPECT_EQ(reports.back().text, L"updated from 0.11.1 to 0.11.3");
    for (const auto& report : reports) {
        EXPECT_TRUE(report.success) << report.kind << ' ' << report.text;
        EXPECT_EQ(report.source, L"p");
    }
}

// One way a rebooted device can fail the run, with the text expected for it. The text is checked
// twice: alone under kind 16, and in the closing report of kind 18 behind "update from 0.11.1 to
// 0.11.3 failed: ".
struct RebootCase {
    const char* name;
    // The patch level the rebooted device answers with; none: it never answers.
    std::optional<std::uint8_t> answer;
    std::wstring failure;
};

// googletest finds this overload by argument lookup and prints the row's name in failure messages.
// Without it the row would be shown as raw bytes.
void PrintTo(const RebootCase& row, std::ostream* out) { *out << row.name; }

// Adds a parameter to the fixture's helpers. The TEST_F tests of RRPHandlerRun are not run again
// for it, as they belong to the suite of that name.
class RRPHandlerReboot : public RRPHandlerRun, public ::testing::WithParamInterface<RebootCase> {};

// A rebooted device that stays silent, or answers with any version but the
// file's, fails the update, saying which; it is never reported as updated.
// While it is silent it is asked each second; its link retries its opening
// by itself, and is opened anew when it was removed meanwhile.
TEST_P(RRPHandlerReboot, ANodeNotBackOrStillOnItsFormerVersionFailsTheUpdate)
{
    const RebootCase& row = GetParam();
    const auto handler = UpToLoader();
    // A copy, not a reference, because the link it comes from is closed and replaced twice in this
    // test. The reconnect rule of the final link is compared with it.
    const ConnectionSettings before = Link()->GetSettings();
    ReturnCode(0);
    // 4 ticks to StateDisconnecting and 6 until the link is closed. The next 10 are the boot time,
    // and 2 more bring the wait for the node.
    Tick(10);
    ASSERT_EQ(handler->state, RRPHandler::StateBooting);
    // The start of the run has asked already, so only the requests added from here on count.
    const std::size_t askedBefore = VersionRequests().size();
    Tick(10);
    ASSERT_TRUE(ConnectionHandler::FindConnection(L"p"));
    Tick(2);
    ASSERT_EQ(handler->state, RRPHandler::StateReconnectWait);
    EXPECT_EQ(VersionRequests().size(), askedBefore + 2) << "asked on entering the wait";
    const auto reopened = Link();
    Tick(5);
    EXPECT_EQ(VersionRequests().size(), askedBefore + 4);
    EXPECT_EQ(Link(), reopened) << "not replaced while it retries";
    // Takes the link away during the wait. Up to here the same link object was kept, since it
    // retries by itself; now the run has to open another one under the old name.
    ConnectionHandler::RemoveConnection(L"p");
    Tick(5);
    ASSERT_TRUE(ConnectionHandler::FindConnection(L"p")) << "opened anew";
    EXPECT_NE(Link(), reopened);
    EXPECT_EQ(Link()->GetSettings().GetName(), L"p");
    if (row.answer) {
        Answer(DeviceVersion(*row.answer));
        Tick(5);
    } else {
        // The wait allows 10 s, which is 50 ticks: 5 before the link was removed, 5 until it was
        // opened anew, 39 here and the one below. Removing the link does not start the time again.
        Tick(39);
        EXPECT_EQ(handler->state, RRPHandler::StateReconnectWait) << "10 s after the boot time";
        Tick();
    }
    EXPECT_EQ(handler->state, RRPHandler::StateDone);
    Tick(3);
    EXPECT_FALSE(RRPHandler::Find(L"p", kNode));
    // Whatever the outcome, the link has the reconnect rule it had before.
    ASSERT_TRUE(ConnectionHandler::FindConnection(L"p"));
    EXPECT_EQ(Link()->GetSettings().reconnectInterval, before.reconnectInterval);
    EXPECT_EQ(Link()->GetSettings().reconnectFirst, before.reconnectFirst);

    EXPECT_EQ(recorder->Texts(16), std::vector<std::wstring>{row.failure});
    // The countdown and the wait are reported as in a good run, but the closing "OK" is missing,
    // so a caller that watches only these texts does not take the run for a success.
    EXPECT_EQ(recorder->Texts(15), (std::vector<std::wstring>{L"Updating...", L"1s", L"0s", L"Waiting for the node..."}))
        << "never OK";
    const auto reports = recorder->Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().kind, 18u);
    EXPECT_FALSE(reports.back().success);
    EXPECT_EQ(reports.back().text, L"update from 0.11.1 to 0.11.3 failed: " + row.failure);
    // A second report of kind 7 needs a second version answer. For the silent device the former
    // version must not be repeated as if it had been read again.
    if (!row.answer) {
        EXPECT_EQ(recorder->Texts(7), std::vector<std::wstring>{L"0.11.1"}) << "only the version from before";
    }
}

// The rows cover no answer, the former version and a version that is neither. The names become
// part of the test names, so they have to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Reboots, RRPHandlerReboot,
    ::testing::Values(
        RebootCase{"Silent", std::nullopt,
                   L"Reprogramming timeout (17): the node did not answer within 10 s after its boot time of 2 s"},
        RebootCase{"FormerVersion", 1,
                   L"Reprogramming failed (17): the node still runs 0.11.1 after its reboot, not 0.11.3"},
        // Neither the former version nor the file's.
        RebootCase{"OtherVersion", 4,
                   L"Reprogramming failed (17): the node runs 0.11.4 after its reboot, not 0.11.3"}),
    [](const auto& info) { return std::string(info.param.name); });

// A device on a line of its own takes its link along as soon as the loader
// reboots it, before or after its answer arrives: the reboot goes on, the
// link is opened again with its settings after the boot time, and the new
// version ends the run as updated.
class RRPHandlerLineLost : public RRPHandlerRun, public ::testing::WithParamInterface<bool> {};

// Runs once with RUN_LOADER still unanswered and once with its answer already taken in. Both have
// to lead into the same reboot, because the device may drop the line before or after its answer
// gets through.
TEST_P(RRPHandlerLineLost, ALinkLostAfterRunLoaderIsTheRebootAndTheUpdateEndsOK)
{
    const auto handler = UpToLoader();
    // One tick after the answer is enough for StateLoading, but too few for StateDisconnecting, so
    // the loss meets the run between the two.
    if (GetParam()) {
        ReturnCode(0);
        Tick();
        ASSERT_EQ(handler->state, RRPHandler::StateLoading);
    }
    // The link removes itself, then reports its close.
    const auto first = Link();
    ConnectionHandler::RemoveConnection(L"p");
    first->StatusUpdate(L"p", false, L"Input/output error");
    // The report of the close changes the state at once, without a tick. During image chunks the
    // same kind of report ends the run instead.
    EXPECT_EQ(handler->state, RRPHandler::StateDisconnecting);
    // With the link already gone there is nothing left to close, so one tick leads on to the boot
    // time instead of the usual 6.
    Tick();
    EXPECT_EQ(handler->state, RRPHandler::StateBooting);
    Tick(9);
    EXPECT_FALSE(ConnectionHandler::FindConnection(L"p"));
    Tick();
    ASSERT_TRUE(ConnectionHandler::FindConnection(L"p")) << "opened again after the boot time of 2 s";
    EXPECT_NE(Link(), first);
    EXPECT_EQ(Link()->GetSettings().GetName(), L"p");
    Tick(2);
    ASSERT_EQ(handler->state, RRPHandler::StateReconnectWait);
    Answer(DeviceVersion(3));
    Tick(5);
    EXPECT_EQ(handler->state, RRPHandler::StateDone);
    Tick(3);
    // No report of kind 16: after RUN_LOADER the lost link is part of the plan and not a failure.
    EXPECT_TRUE(recorder->Texts(16).empty());
    EXPECT_EQ(recorder->Texts(15).back(), L"OK");
    const auto reports = recorder->Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().kind, 18u);
    EXPECT_TRUE(reports.back().success);
    EXPECT_EQ(reports.back().text, L"updated from 0.11.1 to 0.11.3");
}

INSTANTIATE_TEST_SUITE_P(LineLost, RRPHandlerLineLost, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Answered" : "Unanswered"); });

// A mix of answers and what must follow from them: the payloads of the chunk and the checksum
// depend on the answer to the lock, the component report on the answer to the loader.
struct AnswerCase {
    const char* name;
    // How LOCK_FLASH and RUN_LOADER are answered: a code, or -1 for RETURN.
    int lock;
    // Code 1 is no error here: it adds the report "Reprogramming component main...", while code 0
    // adds nothing at this point.
    int loader;
    Bytes chunk;
    Bytes checksum;
    std::vector<std::wstring> updates;
};

class RRPHandlerAnswers : public RRPHandlerRun, public ::testing::WithParamInterface<AnswerCase> {};

// The answers to SET_TARGET, the chunk and the checksum are the same in the whole table, so a
// difference in the payloads or reports can come only from the lock or the loader.
TEST_P(RRPHandlerAnswers, ThePrefixAndTheComponentReportFollowTheAnswers)
{
    const auto& c = GetParam();
    UpToLock();
    const auto answer = [&](int code) {
        if (code < 0) {
            Return(true);
        } else {
            ReturnCode(code);
        }
    };
    Step([&] { answer(c.lock); });
    Step([&] { ReturnCode(0); });
    EXPECT_EQ(Messages().back().payload, c.chunk);
    Step([&] { ReturnCode(0); });
    EXPECT_EQ(Messages().back().payload, c.checksum);
    Step([&] { ReturnCode(0); });
    answer(c.loader);
    // Two ticks deliver the component report but stay short of "Updating...", which has the same
    // kind 15 and would otherwise end up in the compared list.
    Tick(2);
    EXPECT_EQ(recorder->Texts(15), c.updates);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RRPHandlerAnswers,
    ::testing::Values(AnswerCase{"LockWithCode", 0, 0, HexBytes("02123456 0000000C 08000000 DEADBEEF"),
                                 HexBytes("9C0B"), {}},
                      AnswerCase{"LockWithoutCode", -1, 0, HexBytes("0000000C 08000000 DEADBEEF"), HexBytes("3EB8"), {}},
                      AnswerCase{"LoaderCodeOne", 0, 1, HexBytes("02123456 0000000C 08000000 DEADBEEF"),
                                 HexBytes("9C0B"), {L"Reprogramming component main..."}}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused lock still leads to UNLOCK_FLASH, at the fourth tick like any other next message, and
// then ends the run without SET_TARGET or image data.
TEST_F(RRPHandlerRun, ALockRefusedUnlocksTheFlashAndEndsTheComponent)
{
    const auto handler = UpToLock();
    test::LogCapture log(0);
    ReturnCode(3);
    Tick(3);
    EXPECT_EQ(Messages().size(), 1u);
    Tick();
    EXPECT_EQ(MessageTypes(), (std::vector<unsigned>{LOCK_FLASH, UNLOCK_FLASH}));
    // The unlock is refused as well. That is only logged: the run must neither report a second
    // error nor wait for a better answer.
    ReturnCode(3);
    const auto texts = log.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "addrID=5, Ignoring RRP error response in state=19"),
              texts.end());
    Tick(10);
    EXPECT_EQ(handler->state, RRPHandler::StateDone);
    // In "(7 - 3)" the second number is the code the node answered. An answer without a code
    // leaves it out, as in "Error (9)" for a failed chunk.
    const std::wstring error = L"Error (Can't access flash) (7 - 3): the node answered code 3 to locking the flash";
    EXPECT_EQ(recorder->Texts(14), std::vector<std::wstring>{error});
    const auto reports = recorder->Reports();
    // The last five reports are read by stepping back from the end below, which needs at least
    // five of them.
    ASSERT_GE(reports.size(), 5u);
    const auto refused = std::find_if(reports.begin(), reports.end(), [](const auto& r) { return r.kind == 14; });
    EXPECT_FALSE(refused->success);
    // The device texts, then the outcome close the run.
    std::vector<unsigned> last;
    for (auto report = reports.end() - 5; report != reports.end(); ++report) {
        last.push_back(report->kind);
    }
    // No reboot took place, yet the device's texts are told again before the outcome, so the
    // caller ends up with the version that is still running.
    EXPECT_EQ(last, (std::vector<unsigned>{4, 6, 5, 7, 18}));
    EXPECT_FALSE(reports.back().success);
    EXPECT_EQ(reports.back().text, L"update from 0.11.1 to 0.11.3 failed: " + error);
}

// A failing answer at a chosen step. The count of successes picks the step: 2 pass the lock and
// the target and fail the chunk, 3 fail the checksum, 4 fail the loader.
struct ErrorCase {
    const char* name;
    // Answered with success before the failing message.
    unsigned successes;
    // The failing answer: RETURN_CODE with the code, or RETURN 0 for -1.
    int code;
    std::wstring text;
};

class RRPHandlerErrors : public RRPHandlerRun, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(RRPHandlerErrors, AnErrorAnswerIsReportedAndTheFlashUnlocked)
{
    UpToLock();
    for (unsigned step = 0; step < GetParam().successes; ++step) {
        Step([&] { ReturnCode(0); });
    }
    // Step fits the failing answer too, because it also brings exactly one next message, the
    // unlock.
    Step([&] {
        if (GetParam().code < 0) {
            Return(false);
        } else {
            ReturnCode(GetParam().code);
        }
    });
    EXPECT_EQ(Messages().back().type, UNLOCK_FLASH);
    // Only the last text of kind 14 is compared, as progress such as "100%" may stand before it.
    EXPECT_EQ(recorder->Texts(14).back(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, RRPHandlerErrors,
    ::testing::Values(
        ErrorCase{"Checksum", 3, 2, L"Error CRC invalid (10 - 2): the node answered code 2 to the image checksum"},
        ErrorCase{"Chunk", 2, -1, L"Error (9): the node answered failure to image chunk 1 of 1"},
        ErrorCase{"Loader", 4, 3, L"Error (11 - 3): the node answered code 3 to starting the loader"}),
    [](const auto& info) { return std::string(info.param.name); });

// A RETURN of failure ends the run when it answers a chunk. Given to SET_TARGET it must not: the
// chunk still follows and nothing is reported under kind 14.
TEST_F(RRPHandlerRun, ASetTargetAnswerWithoutCodeIsIgnoredEvenAsFailure)
{
    UpToLock();
    Step([&] { ReturnCode(0); });
    Step([&] { Return(false); });
    EXPECT_EQ(Messages().back().type, FIRMWARE_DATA);
    EXPECT_TRUE(recorder->Texts(14).empty());
}

// The first pair of requests plus three repeats makes four pairs, 100 ticks or 20 s apart. Only
// after the last one has gone unanswered does the run fail.
TEST_F(RRPHandlerRun, AnUnansweredVersionRequestIsRepeatedThreeTimes)
{
    Open();
    const auto handler = Reprogram();
    FirstTick();
    // Together with the first tick this makes 99, so the tick inside the loop is the hundredth and
    // sends the second pair. The 99 ticks at the end of each round lead to the same point before
    // the next pair.
    Tick(98);
    // A pair every 100 ticks.
    for (unsigned pair = 1; pair <= 4; ++pair) {
        EXPECT_EQ(VersionRequests().size(), 2 * pair);
        Tick();
        // There is no fifth pair: after the fourth the same tick count ends the run.
        if (pair < 4) {
            EXPECT_EQ(VersionRequests().size(), 2 * pair + 2);
        }
        Tick(99);
    }
    EXPECT_EQ(VersionRequests(), (std::vector<unsigned>{1, 0, 1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(recorder->Texts(13), std::vector<std::wstring>(4, L"Requesting device info..."));
    EXPECT_EQ(recorder->Texts(16),
              std::vector<std::wstring>{L"Validating timeout (1): no answer to the version request"});
    const auto reports = recorder->Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().kind, 18u);
    // The text has no "from ... to ..." because the device never told its version.
    EXPECT_EQ(reports.back().text, L"update failed: Validating timeout (1): no answer to the version request");
    EXPECT_FALSE(reports.back().success);
    EXPECT_EQ(handler->state, RRPHandler::StateDone);
}

// How many chunks the image has and what a device that ignores them all gets to see. The list
// leaves out LOCK_FLASH and SET_TARGET, and an empty last text means that no time-out is reported.
struct SilentChunksCase {
    const char* name;
    std::size_t chunks;
    std::vector<unsigned> sent;
    std::wstring last;
};

class RRPHandlerSilentChunks : public RRPHandlerRun, public ::testing::WithParamInterface<SilentChunksCase> {};

// Silence is bridged three times in a run, no more. With 3 chunks that covers chunks 2 and 3 and
// the checksum; with 5 chunks it covers 2, 3 and 4, and the silence after chunk 4 ends the
// transfer.
TEST_P(RRPHandlerSilentChunks, AnUnansweredChunkIsFollowedByTheNextUpToThreeTimes)
{
    const auto& c = GetParam();
    FirmwareUpdateFile file = test::ExampleUpdate();
    // The first chunk holds 1788 bytes of a segment, every further 1800.
    file.targets[0]->imageFile = test::Image({{0x08000000, Bytes(1788 + 1800 * (c.chunks - 1), 0x5A)}});
    WriteFile(file);
    UpToLock();
    Step([&] { ReturnCode(0); });
    Step([&] { ReturnCode(0); });
    EXPECT_EQ(Messages().back().type, FIRMWARE_DATA);
    // A chunk is given 50 ticks, or 10 s. After 49 the first chunk must still be the last message
    // sent.
    Tick(49);
    EXPECT_EQ(Messages().back().type, FIRMWARE_DATA);
    const std::size_t sent = Messages().size();
    test::LogCapture log(-1);
    Tick();
    EXPECT_EQ(Messages().size(), sent + 1);
    const auto texts = log.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Force sending RRP data"), texts.end());
    // 250 ticks after the first chunk in all. With 3 chunks the checksum goes out at 150 and has
    // used 100 of its own 300 ticks, so no unlock shows up yet. With 5 chunks the unlock goes out
    // at 200, which leaves 50 ticks for its repeats.
    Tick(200);
    std::vector<unsigned> types = MessageTypes();
    // Drops LOCK_FLASH and SET_TARGET, which were answered.
    types.erase(types.begin(), types.begin() + 2);
    EXPECT_EQ(types, c.sent);
    const auto reports = recorder->Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(recorder->Texts(16), (c.last.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.last}));
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, RRPHandlerSilentChunks,
    ::testing::Values(SilentChunksCase{"Three", 3, {FIRMWARE_DATA, FIRMWARE_DATA, FIRMWARE_DATA, VERIFY_CRC}, L""},
                      // The UNLOCK left unanswered goes again on its own time-out.
                      SilentChunksCase{"Five",
                                       5,
                                       {FIRMWARE_DATA, FIRMWARE_DATA, FIRMWARE_DATA, FIRMWARE_DATA, UNLOCK_FLASH,
                                        UNLOCK_FLASH, UNLOCK_FLASH},
                                       L"Uploading timeout (9): no answer to image chunk 4 of 5"}),
    [](const auto& info) { return std::string(info.param.name); });

// The link reconnects while the checksum's answer is awaited: the request
// goes out again once the link is open, and the run goes on.
TEST_F(RRPHandlerRun, ARequestLostWhileTheLinkReconnectsGoesOutAgainWhenItIsOpen)
{
    const auto handler = UpToChecksum();
    ASSERT_EQ(Messages().back().type, VERIFY_CRC);
    // The text makes the difference: with kStatusReconnecting the run keeps its state and waits,
    // while a close with an empty text ends a transfer.
    Link()->StatusUpdate(L"p", false, kStatusReconnecting);
    EXPECT_EQ(handler->state, RRPHandler::StateChecking);
    EXPECT_EQ(Messages().size(), 4u);
    // The request is repeated from within this report, before any tick, and with the same payload.
    // The repeated one is then answered like the first.
    Link()->StatusUpdate(L"p", true, L"opened");
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[4].type, VERIFY_CRC);
    EXPECT_EQ(messages[4].payload, messages[3].payload);
    Step([&] { ReturnCode(0); });
    EXPECT_EQ(Messages().back().type, RUN_LOADER);
    EXPECT_TRUE(recorder->Texts(16).empty());
}

// A recording of the link that stops for a failed write says "opened" of a
// link that never closed: nothing goes out again.
TEST_F(RRPHandlerRun, ARecordingStoppedOnTheOpenLinkSendsNothingAgain)
{
    const auto handler = UpToChecksum();
    ASSERT_EQ(Messages().size(), 4u);
    // The report has the same true flag as a link that has opened, so the run has to look at more
    // than the flag. Sending VERIFY_CRC a second time would bring a second answer, which could be
    // taken for that of a later step.
    Link()->StatusUpdate(L"p", true, std::wstring(kStatusRecordingStopped) + L"writing /x/run.tvlog failed");
    EXPECT_EQ(Messages().size(), 4u);
    EXPECT_EQ(handler->state, RRPHandler::StateChecking);
}

// A time-out while the flash is locked unlocks it before the run fails.
TEST_F(RRPHandlerRun, ATimeOutWhileTheFlashIsLockedUnlocksItFirst)
{
    const auto handler = UpToChecksum();
    ASSERT_EQ(Messages().back().type, VERIFY_CRC);
    // The checksum has 300 ticks, or 60 s, where a chunk has 50. The last of them sends the
    // unlock.
    Tick(299);
    EXPECT_EQ(Messages().back().type, VERIFY_CRC);
    Tick();
    EXPECT_EQ(Messages().back().type, UNLOCK_FLASH);
    ReturnCode(0);
    Tick(10);
    // The failure names the step that ran out of time, not the unlock that followed it. Since the
    // unlock was answered, it appears only once in the messages below.
    EXPECT_EQ(recorder->Texts(16), std::vector<std::wstring>{L"Uploading timeout (10): no answer to the image checksum"});
    EXPECT_EQ(handler->state, RRPHandler::StateDone);
    EXPECT_EQ(MessageTypes(), (std::vector<unsigned>{LOCK_FLASH, SET_TARGET, FIRMWARE_DATA, VERIFY_CRC, UNLOCK_FLASH}));
}

// Which unlock is answered and which failures are then reported. The time-out of the checksum,
// which starts the unlocking, is the first failure in both rows.
struct UnlockCase {
    const char* name;
    // The attempt whose answer comes; 0: none.
    unsigned answered;
    std::vector<std::wstring> failures;
};

class RRPHandlerUnlock : public RRPHandlerRun, public ::testing::WithParamInterface<UnlockCase> {};

// An unanswered UNLOCK goes again, each on its own time-out: one answer
// ends the run as before; none at all reports the flash as possibly locked.
TEST_P(RRPHandlerUnlock, AnUnansweredUnlockIsSentAgainOnItsOwnTimeOut)
{
    const UnlockCase& row = GetParam();
    const auto handler = UpToChecksum();
    const auto unlocks = [&] {
        const auto types = MessageTypes();
        return static_cast<unsigned>(std::count(types.begin(), types.end(), unsigned{UNLOCK_FLASH}));
    };
    // Lets the checksum run into its time-out, which sends the first unlock.
    Tick(300);
    ASSERT_EQ(unlocks(), 1u);
    // With the second attempt answered, the first round sees the count go from 1 to 2 and the
    // second round answers and leaves. Without an answer the loop goes through every attempt.
    for (unsigned attempt = 1; attempt <= RRPHandler::kUnlockAttempts; ++attempt) {
        if (attempt == row.answered) {
            ReturnCode(0);
            break;
        }
        Tick(RRPHandler::kUnlockTimeout - 1);
        EXPECT_EQ(unlocks(), attempt) << "attempt " << attempt;
        Tick();
        // The count stops at kUnlockAttempts: the time-out of the last attempt sends nothing more
        // and leads to the report that the flash may still be locked.
        EXPECT_EQ(unlocks(), std::min(attempt + 1, RRPHandler::kUnlockAttempts)) << "attempt " << attempt;
    }
    Tick(10);
    EXPECT_EQ(handler->state, RRPHandler::StateDone);
    EXPECT_EQ(recorder->Texts(16), row.failures);
    // Holds after the further ticks too, so no late repeat follows once the run is done.
    EXPECT_EQ(unlocks(), row.answered == 0 ? RRPHandler::kUnlockAttempts : row.answered);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RRPHandlerUnlock,
    ::testing::Values(UnlockCase{"SecondAnswered", 2, {L"Uploading timeout (10): no answer to the image checksum"}},
                      UnlockCase{"NeverAnswered",
                                 0,
                                 {L"Uploading timeout (10): no answer to the image checksum",
                                  L"Reprogramming timeout (19): flash may still be locked; power the node off and on, "
                                  L"then run the update again"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a firmware file the run consists of a single format command and its answer. It leaves
// only a report of kind 17, with no device texts and no closing report of kind 18.
TEST_F(RRPHandlerRun, AResetOnlyFormatsTheConfigurationAndReportsTheResult)
{
    const auto link = Open();
    settings.firmwareFile.clear();
    settings.resetDefaults = true;
    const auto handler = Reprogram();
    FirstTick();
    Tick(2);
    const auto sent = recorder->Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The cast gives null for another kind of command, and the assertion then stops the test
    // before the fields are read.
    const auto format = std::dynamic_pointer_cast<FlashFormatRequest>(sent[0].second.GetCommand());
    ASSERT_TRUE(format);
    // Only the configuration may be formatted. Formatting the data as well would wipe more than a
    // return to the defaults asks for.
    EXPECT_TRUE(format->formatConfig);
    EXPECT_FALSE(format->formatData);
    EXPECT_EQ(sent[0].first, kNode);

    auto answer = std::make_shared<FlashFormatResponse>();
    answer->result = true;
    // The answer comes in as an ordinary command through the link's own receiving path, not as an
    // answer to an update message like in the other tests.
    link->Received(L"p", kNode, nullptr, std::make_shared<std::vector<TavorinCommands>>(1, TavorinCommands(answer)),
                   nullptr);
    Tick(10);
    const auto reports = recorder->Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, 17u);
    EXPECT_EQ(reports[0].text, L"OK");
    EXPECT_TRUE(reports[0].success);
    EXPECT_FALSE(RRPHandler::Find(L"p", kNode));
}

TEST_F(RRPHandlerRun, AValidationWithoutPortChecksTheFileAloneForAllLinks)
{
    Open();
    FirmwareValidate(L"", 0, settings);
    // An empty port does not stay empty as a key: the handler is registered under rrpPortName()
    // and node 0, and its reports carry that name as their source.
    const auto handler = RRPHandler::Find(RRPHandler::rrpPortName(), 0);
    ASSERT_TRUE(handler);
    // The file is checked on a worker, so the test waits for it before it starts to tick.
    handler->WaitForWorker();
    FirstTick();
    Tick(5);
    EXPECT_TRUE(VersionRequests().empty());
    const auto reports = recorder->Reports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().text, L"Validating...");
    EXPECT_EQ(reports.back().kind, 13u);
    // With no device to ask, the run ends at this point although a link is open, and no version
    // request goes out.
    EXPECT_EQ(reports.back().text, L"Connection is closed.");
    for (const auto& report : reports) {
        EXPECT_EQ(report.source, L"rrpPort");
    }
    EXPECT_FALSE(RRPHandler::Find(RRPHandler::rrpPortName(), 0));
}

TEST_F(RRPHandlerRun, ASecondStartIsRefusedWhileARunIsActiveAndBeginsAnewAfterIt)
{
    Open();
    const auto handler = Reprogram();
    // Both further starts meet the active run. They are answered with a report only and must not
    // disturb its state.
    FirmwareReprogram(L"p", kNode, settings);
    handler->WaitForWorker();
    FirmwareValidate(L"p", kNode, settings);
    handler->WaitForWorker();
    FirstTick();
    const auto refused = recorder->Reports();
    // Two reports of the first start, the opening text and the device request, then one for each
    // refused start.
    ASSERT_EQ(refused.size(), 4u);
    EXPECT_EQ(refused[2].kind, 1u);
    EXPECT_EQ(refused[2].text, L"Reprogramming already in progress!");
    EXPECT_FALSE(refused[2].success);
    EXPECT_EQ(refused[3].text, L"Validating in progress...");
    EXPECT_EQ(handler->state, RRPHandler::StateAsked);
    // Still the one pair of the first start: a refused start asks the device nothing.
    EXPECT_EQ(VersionRequests().size(), 2u);

}

// Covers the short time between StateDone and the removal of the handler, when a new start meets a
// handler that is finished but still registered.
TEST_F(RRPHandlerRun, AStartAfterTheEndOfARunBeginsLikeANewHandler)
{
    Open();
    FirmwareValidate(L"p", kNode, settings);
    const auto handler = RRPHandler::Find(L"p", kNode);
    ASSERT_TRUE(handler);
    handler->WaitForWorker();
    Answer(DeviceVersion());
    FirstTick();
    // Ticks singly to stop right on StateDone. A few ticks more would remove the handler, and the
    // next start would make a new one.
    for (int tick = 0; tick < 20 && handler->state != RRPHandler::StateDone; ++tick) {
        Tick();
    }
    ASSERT_EQ(handler->state, RRPHandler::StateDone);
    // Still registered until its last reports are out.
    FirmwareReprogram(L"p", kNode, settings);
    EXPECT_EQ(RRPHandler::Find(L"p", kNode), handler);
    handler->WaitForWorker();
    // A pair for each of the two runs. The index and the targets below must be back at their
    // initial values, or the second run would go on with the components of the first.
    EXPECT_EQ(VersionRequests().size(), 4u);
    EXPECT_EQ(handler->state, RRPHandler::StateAsked);
    EXPECT_EQ(handler->componentIndex, 0u);
    EXPECT_TRUE(handler->GetTargets().empty());
    Tick(3);
    EXPECT_EQ(recorder->Texts(0), (std::vector<std::wstring>{L"Validating...", L"Validating and Reprogramming..."}));
}

// Runs on one port share the link, so only one handler at a time may send to its device. The
// others stay in StateQueued even though their devices have answered.
TEST_F(RRPHandlerRun, HandlersOfOnePortTakeTheirTurnsInOrder)
{
    Open();
    const auto first = Reprogram(5);
    const auto second = Reprogram(6);
    const auto third = Reprogram(7);
    for (unsigned node : {5u, 6u, 7u}) {
        Answer(DeviceVersion(), node);
    }
    FirstTick();
    ASSERT_TRUE(TickUntilMessages(1));
    EXPECT_EQ(first->state, RRPHandler::StateLocked);
    EXPECT_EQ(second->state, RRPHandler::StateQueued);
    EXPECT_EQ(third->state, RRPHandler::StateQueued);
    recorder->Clear();
    // 10 ticks are 2 s, so each of the two waiting handlers reports twice, four texts in all. The
    // recorder was cleared before to leave out earlier ones.
    Tick(10);
    // Once a second each, for the two that wait.
    EXPECT_EQ(recorder->Texts(14), std::vector<std::wstring>(4, L"Queued"));

    // Refusing the lock is a short way to end the first run: one answer brings the unlock, and the
    // next finishes it. Then the second handler moves up, and the third has to wait for that one.
    ReturnCode(3, 5);
    Tick(4);
    ReturnCode(0, 5);
    Tick(4);
    EXPECT_EQ(first->state, RRPHandler::StateDone);
    Tick(10);
    EXPECT_EQ(second->state, RRPHandler::StateLocked);
    EXPECT_EQ(third->state, RRPHandler::StateQueued);
}

TEST_F(RRPHandlerRun, ALostLinkEndsTheTransferButNotTheReboot)
{
    const auto handler = UpToLock();
    Step([&] { ReturnCode(0); });
    Step([&] { ReturnCode(0); });
    ASSERT_EQ(handler->state, RRPHandler::StateSending);
    // An empty text means a real close. In the middle of the image this ends the run at once,
    // without waiting for a tick.
    Link()->StatusUpdate(L"p", false, L"");
    EXPECT_EQ(handler->state, RRPHandler::StateDone);
    Tick(10);
    EXPECT_EQ(recorder->Texts(16), std::vector<std::wstring>{L"Forcefully disconnected"});
    EXPECT_EQ(recorder->Texts(18), std::vector<std::wstring>{L"update from 0.11.1 to 0.11.3 failed: Forcefully "
                                                             L"disconnected (9): the link closed during image chunk "
                                                             L"1 of 1"});
    // With the link gone an unlock could not reach the device, so the chunk stays the last
    // message.
    EXPECT_EQ(Messages().back().type, FIRMWARE_DATA) << "no unlock";

    // In the reboot the link is expected to go.
    RRPHandler::RemoveAll();
    recorder->Clear();
    const auto next = Reprogram();
    Answer(DeviceVersion());
    FirstTick();
    // The messages of the first run may still be in the list, so the lock of this run is awaited
    // as one more than there are now.
    ASSERT_TRUE(TickUntilMessages(Messages().size() + 1));
    // Brings SET_TARGET, the chunk, the checksum and RUN_LOADER. The fifth answer below starts the
    // reboot.
    for (int step = 0; step < 4; ++step) {
        Step([&] { ReturnCode(0); });
    }
    ReturnCode(0);
    Tick(4);
    ASSERT_EQ(next->state, RRPHandler::StateDisconnecting);
    Link()->StatusUpdate(L"p", false, L"");
    EXPECT_EQ(next->state, RRPHandler::StateDisconnecting);
    // A device on a line of its own may take its link along when it reboots.
    ConnectionHandler::RemoveConnection(L"p");
    Tick(6);
    ASSERT_EQ(next->state, RRPHandler::StateBooting);
    // A late report of the close must not disturb the boot time either, or the countdown would end
    // as a failure.
    Link()->StatusUpdate(L"p", false, L"");
    EXPECT_EQ(next->state, RRPHandler::StateBooting);
    Tick(10);
    EXPECT_TRUE(ConnectionHandler::FindConnection(L"p")) << "opened again with the settings it had";
    EXPECT_TRUE(recorder->Texts(16).empty());
}

// The link opened again after the main application's reboot has its own
// reconnect rule back before the next component is sent.
TEST_F(RRPHandlerRun, TheComponentAfterARebootFindsTheLinkWithItsOwnSettings)
{
    WriteMainAndSensor();
    const auto handler = UpToLoader();
    const ConnectionSettings before = Link()->GetSettings();
    const std::size_t sent = Messages().size();
    ReturnCode(0);
    // The whole reboot in one go: 4 ticks to StateDisconnecting, 6 to the closed link, 10 of boot
    // time and 2 until the wait for the node.
    Tick(22);
    ASSERT_EQ(handler->state, RRPHandler::StateReconnectWait);
    Answer(DeviceVersion(3));
    // The next component follows the version answer directly, so its lock shows that the wait is
    // over. The settings are compared at that moment, before any of the sensor's image is sent.
    ASSERT_TRUE(TickUntilMessages(sent + 1)) << "state " << handler->state;
    EXPECT_EQ(Messages().back().type, LOCK_FLASH) << "the sensor's turn";
    EXPECT_EQ(Link()->GetSettings().reconnectInterval, before.reconnectInterval);
    EXPECT_EQ(Link()->GetSettings().reconnectFirst, before.reconnectFirst);
}

TEST_F(RRPHandlerRun, ASubComponentWaitsForTheDeviceWithoutTimeOut)
{
    WriteMainAndSensor();
    // Selects the sensor alone by its target number, so the first lock is already the sensor's and
    // SET_TARGET carries 1.
    settings.components = {1};
    const auto handler = UpToLock();
    Step([&] { ReturnCode(0); });
    EXPECT_EQ(Messages().back().payload, Bytes{1});
    Step([&] { ReturnCode(0); });
    Step([&] { ReturnCode(0); });
    Step([&] { ReturnCode(0); });
    EXPECT_EQ(Messages().back().type, RUN_LOADER);
    ReturnCode(0);
    Tick(4);
    EXPECT_EQ(handler->state, RRPHandler::StateComponentLoading);
    // 1000 ticks are 200 s, far beyond the time-outs of the other steps. A sub-component is loaded
    // by the device itself, and only the device's next answer ends this wait.
    Tick(1000);
    EXPECT_EQ(handler->state, RRPHandler::StateComponentLoading);
    EXPECT_TRUE(recorder->Texts(16).empty());

    Return(true);
    Tick(3);
    EXPECT_EQ(recorder->Texts(15).back(), L"sensor updated");
    // 40 ticks are 8 s, enough for the countdown from 7s to 1s and the closing "OK".
    Tick(40);
    EXPECT_EQ(recorder->Texts(15), (std::vector<std::wstring>{L"sensor updated", L"7s", L"6s", L"5s", L"4s", L"3s",
                                                              L"2s", L"1s", L"OK"}));
    // The device itself does not reboot for a sub-component, so the link is there at the end.
    EXPECT_TRUE(ConnectionHandler::FindConnection(L"p"));
    EXPECT_EQ(handler->state, RRPHandler::StateDone);
}

// An aborted upload is passed on as a failed report, but does not end the step. The step ends when
// no progress has come for about 300 ticks.
TEST_F(RRPHandlerRun, AnAbortedUploadIsReportedAndTheStepEndsByItsTimeOut)
{
    const auto handler = UpToTheUpload();
    ASSERT_EQ(handler->state, RRPHandler::StateUploading);
    EXPECT_EQ(UploadFlashGetActive(L"p", kNode), std::vector<std::wstring>{L"FW.BIN"});
    ConnectionHandler::ProgressUpdate(L"p", kNode, PROGRESS_UPLOAD, 40, L"FW.BIN:Uploading...:");
    // A percentage of -1 marks the abort. The text has the file's name before the first colon and
    // the message after it; only the message reaches the caller.
    ConnectionHandler::ProgressUpdate(L"p", kNode, PROGRESS_UPLOAD, -1, L"FW.BIN:Aborted.:");
    // The transfer itself has no node to answer it.
    FlashAPI::RemoveAll(L"p");
    // The flag is shared by all uploads and would outlast this test, so it is put back by hand.
    FlashAPI::removingAll = false;
    // "40%" and "Aborted." are still expected after this, because they are delivered by the ticks
    // that follow. Only what was delivered earlier is dropped.
    recorder->Clear();
    Tick(299);
    EXPECT_TRUE(recorder->Texts(16).empty());
    Tick(2);
    EXPECT_EQ(recorder->Texts(16),
              std::vector<std::wstring>{L"Validating timeout (5): no progress in the upload of FW.BIN"});
    const auto transfer = recorder->Reports();
    ASSERT_GE(transfer.size(), 2u);
    EXPECT_EQ(transfer[0].text, L"40%");
    EXPECT_EQ(transfer[1].text, L"Aborted.");
    EXPECT_FALSE(transfer[1].success);
}

// Only the reports of the run's own upload count: another file's
// percentages and end, even of a name that begins like the run's, neither
// show in the run's progress nor move it on.
TEST_F(RRPHandlerRun, OnlyTheRunsOwnUploadMovesItOn)
{
    // The run's upload waits for the node on a clock that stands.
    const struct Restored {
        // Takes the timings on construction and puts them back on destruction, so they are
        // restored even when a failed assertion leaves the test early.
        FlashTimings saved = FlashAPI::Timings();
        ~Restored() { FlashAPI::SetTimings(saved); }
    } restored;
    FlashTimings standing = restored.saved;
    // The time is read once, when the lambda is made, and the same value is returned from then on.
    // It has to be set before the upload starts, so that the real transfer does not send reports
    // of its own in between.
    standing.stepClock = [at = std::chrono::steady_clock::now()] { return at; };
    FlashAPI::SetTimings(standing);
    const auto handler = UpToTheUpload();
    ASSERT_EQ(handler->state, RRPHandler::StateUploading);
    recorder->Clear();
    // Two reports of a wholly different file, then one name that continues the run's "FW.BIN" and
    // one that is only its beginning. Comparing just the start of the names would let one of the
    // last two through.
    for (const wchar_t* text : {L"OTHER.BIN:Uploading...:other.bin", L"OTHER.BIN:Finished.:other.bin",
                                L"FW.BIN2:Finished.:", L"FW:Finished.:"}) {
        ConnectionHandler::ProgressUpdate(L"p", kNode, PROGRESS_UPLOAD, 100, text);
    }
    Tick(10);
    EXPECT_EQ(handler->state, RRPHandler::StateUploading);
    EXPECT_TRUE(recorder->Texts(14).empty());

    ConnectionHandler::ProgressUpdate(L"p", kNode, PROGRESS_UPLOAD, 100, L"FW.BIN:Finished.:");
    Tick(3);
    // Compares by the order of the states: it matters only that the run is past the upload, not
    // how far it got in three ticks.
    EXPECT_GT(handler->state, RRPHandler::StateUploading);
    EXPECT_EQ(recorder->Texts(14), (std::vector<std::wstring>{L"100%", L"OK"}));
    FlashAPI::RemoveAll(L"p");
    FlashAPI::removingAll = false;
}

}  // namespace
}  // namespace tavorin
