// The main window's listener: what the library's threads report reaches the
// frame once, filtered and in order, and nothing after the window let go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "data/Sample.h"
#include "data/ServiceMessage.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "support/LogCapture.h"
#include "wx/app/GuiListener.h"
#include "wx/devices/SocketDialog.h"
#include "wx/support/MainFrameFixture.h"

namespace {

using studio::test::JournalEntries;
using studio::test::ScriptedMainFrame;

// The expected journal lines in the tests spell this name out as /dev/ttyUSB0, so a change here
// must be made in those strings too.
const std::wstring kGuiListenerPort = L"/dev/ttyUSB0";
// Upper bound for each wait of the held-call test below. A handshake that never comes then ends in
// a failed expectation instead of a test run that hangs.
constexpr auto kHangGuard = std::chrono::seconds(30);

// Runs `call` on a thread of its own, as the library does, and waits for it.
template <typename Call>
void FromLibraryThread(Call call)
{
    // Joining before the return means every call made by `call` has been handed to the listener by
    // then, and lambdas may capture the test's locals by reference. What the listener queued for
    // the frame still waits for the test's Pump().
    std::thread library(call);
    library.join();
}

// The journal's notes of the listener's calls into the frame.
std::vector<std::string> FrameCalls()
{
    // Each name ends with its opening parenthesis, so that none can match as the mere beginning of
    // a longer operation name.
    static const char* const kOperations[] = {"ClearNodes(",     "StatusUpdate(",    "UpdateNodeID(",
                                              "ReceivedConfig(", "ReceivedCommand(", "SyncRTC(",
                                              "AddGNSSSample(",  "ProgressUpdate(",  "ReceivedServiceResponse("};
    // The outer loop follows the journal, so the result keeps the order of the calls, which the
    // tests compare as well as the texts.
    std::vector<std::string> calls;
    for (const std::string& entry : JournalEntries()) {
        for (const char* operation : kOperations) {
            // With a start position of 0, rfind can only match at the beginning of the entry; an
            // operation name that turns up later, inside an argument, does not count.
            if (entry.rfind(std::string("TavorinStudio::") + operation, 0) == 0) {
                calls.push_back(entry);
            }
        }
    }
    return calls;
}

using Configurations = std::shared_ptr<std::vector<tavorin::TavorinConfig>>;
using Commands = std::shared_ptr<std::vector<tavorin::TavorinCommands>>;
using Samples = std::shared_ptr<std::vector<tavorin::Sample>>;

// These three give empty lists, not null pointers: a report that brings nothing still carries all
// three lists.
Configurations NoConfigurations() { return std::make_shared<std::vector<tavorin::TavorinConfig>>(); }
Commands NoCommands() { return std::make_shared<std::vector<tavorin::TavorinCommands>>(); }
Samples NoSamples() { return std::make_shared<std::vector<tavorin::Sample>>(); }

tavorin::TavorinConfig ConfigWith(std::shared_ptr<tavorin::AbstractConfig> record)
{
    tavorin::TavorinConfig config;
    config.AddConfig(std::move(record));
    return config;
}

// Fixture on top of a frame that is already made: it fetches the frame's own listener, through
// which the tests speak as the library would.
class Listener : public studio::test::ScriptedMainFrameMade {
protected:
    void SetUp() override
    {
        ScriptedMainFrameMade::SetUp();
        // A skip inside the base set-up only returns from that function, so this one runs on.
        // Without the check it would use a frame that may not have been made.
        if (!IsSkipped()) {
            listener = frame->GetGuiListener();
        }
    }
    // Reports the port open, lets the frame handle it and then empties the journal, so a test's
    // expected list starts with what comes after the opening. Data reports for a port are dropped
    // until this has happened.
    void Open(const std::wstring& port = kGuiListenerPort)
    {
        FromLibraryThread([&] { listener->StatusUpdate(port, true, L"opened"); });
        Pump();
        CallJournal::Get().Clear();
    }

    // Shared with the frame; stays null when the set-up was skipped.
    std::shared_ptr<GuiListener> listener;
};

// Six reports give six frame calls, though not one each: the first opening 1, the repeated one 0,
// the close 2, the reopening 1, the close of a port never opened 2, and the report without a port
// name 0.
TEST_F(Listener, AnOpenPortIsAnnouncedOnceAndAnUnannouncedCloseStillArrives)
{
    FromLibraryThread([&] {
        listener->StatusUpdate(kGuiListenerPort, true, L"opened");
        listener->StatusUpdate(kGuiListenerPort, true, L"again");
        listener->StatusUpdate(kGuiListenerPort, false, L"closed");
        // Passes although an opening was reported before, because the close in between made the
        // listener forget that the port was open.
        listener->StatusUpdate(kGuiListenerPort, true, L"reopened");
        listener->StatusUpdate(L"/dev/ttyUSB7", false, L"never opened");
        listener->StatusUpdate(L"", true, L"no name");
    });
    Pump();
    // The comparison is exact, so it also fixes that on a close the nodes are cleared before the
    // status is passed on.
    const std::vector<std::string> expected{
        "TavorinStudio::StatusUpdate(/dev/ttyUSB0, true, opened)",
        "TavorinStudio::ClearNodes(/dev/ttyUSB0, false)",
        "TavorinStudio::StatusUpdate(/dev/ttyUSB0, false, closed)",
        "TavorinStudio::StatusUpdate(/dev/ttyUSB0, true, reopened)",
        "TavorinStudio::ClearNodes(/dev/ttyUSB7, false)",
        "TavorinStudio::StatusUpdate(/dev/ttyUSB7, false, never opened)",
    };
    EXPECT_EQ(FrameCalls(), expected);
}

// Follows one set of data through three states of the port: not yet open, open, and closed again.
// Only in the middle state may anything reach the frame, and then only records, commands, clock
// readings and fixes, never plain sensor samples.
TEST_F(Listener, DataPassesOnlyForOpenPortsAndOnlyWhatTheFrameNeeds)
{
    auto configurations = std::make_shared<std::vector<tavorin::TavorinConfig>>(std::vector<tavorin::TavorinConfig>{
        ConfigWith(std::make_shared<tavorin::RadioConfig>()),
        ConfigWith(std::make_shared<tavorin::GlobalSamplingConfig>())});
    auto commands = std::make_shared<std::vector<tavorin::TavorinCommands>>(
        std::vector<tavorin::TavorinCommands>{tavorin::TavorinCommands()});
    // A sample with sensor values only. It may cause its node to be announced but must add no call
    // of its own.
    tavorin::Sample plain;
    plain.accelValid = true;
    tavorin::Sample clockAndFix;
    clockAndFix.rtcValid = true;
    clockAndFix.rtc = 1700000000;
    clockAndFix.gps = std::make_shared<tavorin::GPSsample>();
    tavorin::Sample fixOnly;
    fixOnly.gps = std::make_shared<tavorin::GPSsample>();
    auto plainSamples = std::make_shared<std::vector<tavorin::Sample>>(std::vector<tavorin::Sample>{plain, plain});
    // Expected from this batch after the node's announcement: nothing for the plain sample, a
    // clock and a fix call for the second, a fix call for the third.
    auto mixedSamples =
        std::make_shared<std::vector<tavorin::Sample>>(std::vector<tavorin::Sample>{plain, clockAndFix, fixOnly});

    // Before the port's open report nothing passes, not even the node.
    FromLibraryThread([&] { listener->Received(kGuiListenerPort, 5, configurations, commands, plainSamples); });
    Pump();
    EXPECT_TRUE(FrameCalls().empty());

    // As handed over: the receivers may add to the records they share.
    const wxString radio = configurations->at(0).ToString();
    const wxString sampling = configurations->at(1).ToString();
    const wxString command = commands->at(0).ToString();
    // If both records read alike, the expected list could not tell whether they arrived in the
    // right order.
    ASSERT_NE(radio, sampling);
    Open();
    FromLibraryThread([&] {
        // Data without content is enough to announce node 5; the next report for the same node,
        // with plain samples, then adds nothing.
        listener->Received(kGuiListenerPort, 5, NoConfigurations(), NoCommands(), NoSamples());
        listener->Received(kGuiListenerPort, 5, NoConfigurations(), NoCommands(), plainSamples);
        listener->Received(kGuiListenerPort, 6, configurations, commands, NoSamples());
        listener->Received(kGuiListenerPort, 7, NoConfigurations(), NoCommands(), mixedSamples);
        // This port was never reported open, so its node, records and samples are all dropped.
        listener->Received(L"/dev/ttyUSB1", 8, configurations, commands, plainSamples);
    });
    Pump();
    // Nine calls: one for node 5, four for node 6 (announcement, two records, one command) and
    // four for node 7 (announcement, clock, two fixes).
    const std::vector<std::string> expected{
        "TavorinStudio::UpdateNodeID(/dev/ttyUSB0, 5, false, false)",
        "TavorinStudio::UpdateNodeID(/dev/ttyUSB0, 6, false, false)",
        ("TavorinStudio::ReceivedConfig(/dev/ttyUSB0, 6, " + radio + ")").ToStdString(),
        ("TavorinStudio::ReceivedConfig(/dev/ttyUSB0, 6, " + sampling + ")").ToStdString(),
        ("TavorinStudio::ReceivedCommand(/dev/ttyUSB0, 6, " + command + ")").ToStdString(),
        "TavorinStudio::UpdateNodeID(/dev/ttyUSB0, 7, false, false)",
        "TavorinStudio::SyncRTC(/dev/ttyUSB0, 7, 1700000000)",
        "TavorinStudio::AddGNSSSample(/dev/ttyUSB0, 7)",
        "TavorinStudio::AddGNSSSample(/dev/ttyUSB0, 7)",
    };
    EXPECT_EQ(FrameCalls(), expected);

    // After the close report the node's data is dropped again.
    FromLibraryThread([&] { listener->StatusUpdate(kGuiListenerPort, false, L"closed"); });
    Pump();
    // Removes the calls the close itself caused, so the check below sees only what the late data
    // does.
    CallJournal::Get().Clear();
    FromLibraryThread([&] { listener->Received(kGuiListenerPort, 5, configurations, commands, mixedSamples); });
    Pump();
    EXPECT_TRUE(FrameCalls().empty());
}

// The listener announces a node at its first data and then stays quiet, until the frame removes
// that node, clears the port, or the port is closed. Each case is provoked in turn and followed by
// repeated data.
TEST_F(Listener, ANodeIsAnnouncedOnceUntilTheFrameForgetsIt)
{
    Open();
    tavorin::Sample plain;
    plain.accelValid = true;
    const Samples batch = std::make_shared<std::vector<tavorin::Sample>>(std::vector<tavorin::Sample>{plain});
    // Sends one batch per listed node, all on a single library thread, and pumps once at the end,
    // so repeats within one list meet the listener before the frame has handled the first.
    const auto receive = [&](std::initializer_list<unsigned> nodes) {
        FromLibraryThread([&] {
            for (const unsigned node : nodes) {
                listener->Received(kGuiListenerPort, node, NoConfigurations(), NoCommands(), batch);
            }
        });
        Pump();
    };
    const auto announced = [](std::initializer_list<unsigned> nodes) {
        std::vector<std::string> calls;
        for (const unsigned node : nodes) {
            calls.push_back("TavorinStudio::UpdateNodeID(/dev/ttyUSB0, " + std::to_string(node) + ", false, false)");
        }
        return calls;
    };

    // Three batches of node 5 and two of node 6 shrink to one announcement each, in the order of
    // their first data.
    receive({5, 5, 6, 5, 6});
    EXPECT_EQ(FrameCalls(), announced({5, 6}));

    // The frame drops node 5 alone, then every node of the port.
    CallJournal::Get().Clear();
    frame->UpdateNodeID(kGuiListenerPort, 5, true, false);
    // Only 5 was dropped, so 6 stays unannounced although it sends data again.
    receive({5, 6, 5});
    EXPECT_EQ(FrameCalls(), announced({5}));
    CallJournal::Get().Clear();
    frame->ClearNodes(kGuiListenerPort, false);
    // After the port was cleared both nodes are new, and the order is that of the data: 6 before
    // 5.
    receive({6, 5, 6});
    EXPECT_EQ(FrameCalls(), announced({6, 5}));
    // The frame lists the nodes in ascending order, although 6 was announced first.
    EXPECT_EQ(frame->GetAddrIDs(kGuiListenerPort), (std::vector<unsigned>{5, 6}));

    // A closed and reopened port announces its nodes anew.
    FromLibraryThread([&] { listener->StatusUpdate(kGuiListenerPort, false, L"closed"); });
    Pump();
    // Open() also clears the journal, which takes the calls of the close just pumped out of the
    // comparison.
    Open();
    receive({6, 6});
    EXPECT_EQ(FrameCalls(), announced({6}));
    // Node 5 sent nothing since the reopening, so the frame no longer lists it.
    EXPECT_EQ(frame->GetAddrIDs(kGuiListenerPort), (std::vector<unsigned>{6}));
}

// Unlike data, these two kinds of report need no open port: a log file's name serves as well. Of
// the five calls two pass; those without a port name and the null response are dropped.
TEST_F(Listener, ProgressAndServiceResponsesPassForAnyNamedPort)
{
    const auto response = std::make_shared<tavorin::ServiceResponseGetSerialNr>();
    FromLibraryThread([&] {
        listener->ProgressUpdate(L"log:/tmp/run.tvlog", 0xFFFF, tavorin::PROGRESS_CONVERT, 40, L"converting");
        listener->ProgressUpdate(L"", 1, tavorin::PROGRESS_CONVERT, 40, L"no port");
        listener->ReceivedServiceResponse(kGuiListenerPort, 3, response);
        listener->ReceivedServiceResponse(kGuiListenerPort, 3, nullptr);
        listener->ReceivedServiceResponse(L"", 3, response);
    });
    Pump();
    // The node 0xFFFF is written as 65535, and PROGRESS_CONVERT as its number 4.
    const std::vector<std::string> expected{
        "TavorinStudio::ProgressUpdate(log:/tmp/run.tvlog, 65535, 4, 40, converting)",
        ("TavorinStudio::ReceivedServiceResponse(/dev/ttyUSB0, 3, " + wxString(response->ToString()) + ")")
            .ToStdString(),
    };
    EXPECT_EQ(FrameCalls(), expected);
}

TEST_F(Listener, AnOpenReportIsWrittenToTheDiagnosticLog)
{
    // Must exist before the report is made. No Pump() follows, so the line has to be written
    // during the call on the library's thread.
    tavorin::test::LogCapture log(1);
    FromLibraryThread([&] { listener->StatusUpdate(kGuiListenerPort, true, L"opened"); });
    const std::vector<std::string> texts = log.Texts();
    // Stops here on any other count, as the next line reads the first text.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "GuiListener::StatusUpdate /dev/ttyUSB0, state=open, feedback=opened");
}

// Covers both sides of the moment of letting go: calls already queued but not yet handled, and
// calls made afterwards.
TEST_F(Listener, AfterStopListeningNothingReachesTheFrame)
{
    Open();
    FromLibraryThread([&] {
        listener->ProgressUpdate(kGuiListenerPort, 1, tavorin::PROGRESS_DOWNLOAD, 10, L"queued before");
        listener->Received(kGuiListenerPort, 5, NoConfigurations(), NoCommands(),
                           std::make_shared<std::vector<tavorin::Sample>>(1));
    });
    // No Pump() may stand before this line. It would deliver the two queued calls, and the test
    // would no longer show that they are dropped.
    listener->StopListening();
    EXPECT_FALSE(listener->IsListening());
    FromLibraryThread([&] {
        listener->StatusUpdate(L"/dev/ttyUSB1", true, L"opened");
        listener->ProgressUpdate(kGuiListenerPort, 1, tavorin::PROGRESS_DOWNLOAD, 20, L"after");
    });
    Pump();
    // Looks at the whole journal, not only at the listener's operations, so any other noted call
    // would fail it too.
    EXPECT_TRUE(JournalEntries().empty());
    EXPECT_TRUE(frame->GetAddrIDs().empty());
}

TEST_F(Listener, TheFrameKeepsOneListenerAndHandsOutTheSocketDialogsOnlyInExpertMode)
{
    EXPECT_NE(listener, nullptr);
    // A second request must give the same object, not a new listener.
    EXPECT_EQ(frame->GetGuiListener(), listener);

    // Before the switch to mode 2 neither the listener nor the dialog exists.
    EXPECT_EQ(frame->GetTcpListener(), nullptr);
    EXPECT_EQ(frame->GetSocketDialog(false), nullptr);
    frame->SetUserMode(2);
    const std::shared_ptr<tavorin::StreamListener> tcp = frame->GetTcpListener();
    // Asserted because the next line goes through the pointer.
    ASSERT_NE(frame->GetSocketDialog(false), nullptr);
    EXPECT_EQ(tcp, frame->GetSocketDialog(false)->GetTcpListener());
}

// Whether the thread sleeps in the kernel, which for a thread that only
// waits for a lock means it waits for it.
bool Sleeping(pid_t thread)
{
    // A thread that has ended has no such file; the text is then empty and the answer is false.
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state letter follows the thread's name, which stands in parentheses and may itself hold
    // spaces or a ')', hence the search from the end. In "1234 (tests) S 1" the last ')' is at 11
    // and the state at 13.
    const std::size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

// Holds the first call into the frame until the test lets it go.
class HeldListener : public GuiListener {
public:
    using GuiListener::GuiListener;

    // Returns once the first call is being held, or after the guard time without it.
    void WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, kHangGuard, [&] { return held; });
    }
    void Release()
    {
        {
            // The inner block gives the lock back before the notification, so the woken thread can
            // take it at once.
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }

protected:
    // Only the first call finds `held` unset and waits; later ones go straight through. The wait
    // gives the mutex up, so Release() can take it, and ends by itself after the guard time.
    void CallFrame(TavorinStudio& frame, const FrameCall& call) const override
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (!held) {
                held = true;
                changed.notify_all();
                changed.wait_for(lock, kHangGuard, [&] { return released; });
            }
        }
        // Made outside the block, so this mutex is not held while the frame works.
        GuiListener::CallFrame(frame, call);
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // Mutable, as are the mutex and the condition, because the overridden method is const;
    // `released` is changed only by the non-const Release().
    mutable bool held = false;
    bool released = false;
};

// The main thread sits in the first call while a second library thread makes another. That thread
// must be asleep, not back, when the watcher looks, and both calls must still arrive in order.
TEST_F(Listener, ALibraryThreadWaitsWhileTheFrameHandlesAnEvent)
{
    const auto held = std::make_shared<HeldListener>(frame);
    // Only queues the call. It runs, and is held, in the Pump() further down.
    FromLibraryThread([&] { held->ProgressUpdate(kGuiListenerPort, 1, tavorin::PROGRESS_DOWNLOAD, 1, L"first"); });

    std::atomic<pid_t> secondThread{0};
    std::atomic<bool> secondReturned{false};
    // Starts as true, so the test cannot pass without the watcher having measured.
    bool returnedWhileHeld = true;
    // Needs a thread of its own: the main thread is stuck inside Pump() until this one releases
    // it.
    std::thread watcher([&] {
        held->WaitUntilHeld();
        std::thread second([&] {
            // The kernel's thread number, since that is what names the directory Sleeping() reads.
            secondThread = static_cast<pid_t>(syscall(SYS_gettid));
            held->ProgressUpdate(kGuiListenerPort, 1, tavorin::PROGRESS_DOWNLOAD, 2, L"second");
            secondReturned = true;
        });
        const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
        // Ends when the second call has returned (the failure looked for), when its thread is
        // known and asleep, or when time is up. The zero test keeps Sleeping() from being asked
        // before the number is set.
        while (!secondReturned && (secondThread == 0 || !Sleeping(secondThread)) &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        // Must be read before the release, after which the second call is free to return.
        returnedWhileHeld = secondReturned;
        held->Release();
        // The thread uses locals of this function, and destroying a std::thread that was not
        // joined ends the program.
        second.join();
    });
    Pump();  // runs the first call, held until the watcher lets go
    watcher.join();
    // The second call could be queued only after the first was let go, so it may need another
    // round.
    Pump();
    EXPECT_FALSE(returnedWhileHeld);
    const std::vector<std::string> expected{"TavorinStudio::ProgressUpdate(/dev/ttyUSB0, 1, 0, 1, first)",
                                            "TavorinStudio::ProgressUpdate(/dev/ttyUSB0, 1, 0, 2, second)"};
    EXPECT_EQ(FrameCalls(), expected);
}

}  // namespace
