// The main window on the real library and a simulated gateway with two
// radio nodes on a pseudo-terminal: the listener brings the link's state and
// nodes to the frame, identities are cached once known, and a closing link
// takes its nodes along; many library threads at once keep their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/TavorinCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/app/GuiListener.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/SimGatewayKit.h"

namespace {

using studio::test::JournalEntries;
using studio::test::PumpUntil;

// As a decimal this is 32769, so the gateway sorts behind nodes 5 and 6 in the list that
// GetAddrIDs() is expected to give.
constexpr unsigned kMainFrameSimGateway = 0x8001;
const std::vector<unsigned> kMainFrameSimNodes{5, kMainFrameSimGateway, 6};

// Joins a real frame to a simulated gateway. Tests call Open() first and then wait with
// StreamUntil() or PumpUntil(), because nodes and state reach the frame some time after the link
// opens. Comparing LibraryAsked() before and after a query tells whether the frame answered from
// its cache.
class MainFrameOnSim : public studio::test::SimBackedFrame {
protected:
    void SetUp() override
    {
        SimBackedFrame::SetUp();
        // A skip raised in the base class ends just that SetUp(), so without this check the frame
        // would be made for a test that is not going to run.
        if (!IsSkipped()) {
            AttachAndMakeFrame(studio::test::MakeStreamingGateway(kMainFrameSimGateway, {5, 6}), false);
        }
    }
    // The assertion leaves this function alone and not the calling test, which goes on to its own
    // wait for the nodes.
    void Open() { ASSERT_TRUE(studio::test::OpenSimLink(port)); }
    // Looks for the complete entry in a fresh copy of the journal; entries with a varying tail
    // need the prefix comparison used in the tests.
    bool Noted(const std::string& entry) const
    {
        const std::vector<std::string> entries = JournalEntries();
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }
    // Hands the simulated device to the wait, for conditions that depend on data coming from it.
    // PumpUntil() takes the condition alone, so the stress test steps the device itself.
    bool StreamUntil(const std::function<bool()>& done) { return studio::test::StreamUntil(*device, done); }
    // Counts the GetDeviceInfo calls recorded so far. The number by itself says little; the tests
    // use the difference between two readings.
    std::size_t LibraryAsked() const
    {
        return static_cast<std::size_t>(std::count_if(recording->calls.begin(), recording->calls.end(),
                                                      [](const wxString& call) {
                                                          return call.StartsWith("GetDeviceInfo(");
                                                      }));
    }
    // Asked of the library itself, past the frame and its door.
    bool LibraryKnowsAll() const
    {
        return std::all_of(kMainFrameSimNodes.begin(), kMainFrameSimNodes.end(), [&](unsigned node) {
            const tavorin::DeviceInfo info = tavorin::GetDeviceInfo(port.ToStdWstring(), node);
            return info.hardwareID != 0 && info.serialNr != 0;
        });
    }
    // Asks through the frame, so unlike LibraryKnowsAll() it can raise the LibraryAsked() count. A
    // zero hardware type or serial number counts as unknown, and the first such node ends the
    // search.
    bool AllIdentified()
    {
        return std::all_of(kMainFrameSimNodes.begin(), kMainFrameSimNodes.end(), [&](unsigned node) {
            const tavorin::DeviceInfo info = frame->GetDeviceInfo(port, node);
            return info.hardwareID != 0 && info.serialNr != 0;
        });
    }

    // Text for a failure message. It asks the frame as well, but GoogleTest evaluates the streamed
    // part just when the assertion fails.
    std::string Identities()
    {
        std::string text;
        for (const unsigned node : kMainFrameSimNodes) {
            const tavorin::DeviceInfo info = frame->GetDeviceInfo(port, node);
            text += std::to_string(node) + ": type " + std::to_string(info.hardwareID) + " serial " +
                    std::to_string(info.serialNr) + " link " + std::to_string(info.GetConnectionType()) + "\n";
        }
        return text;
    }
};

TEST_F(MainFrameOnSim, NodesComeWithTheLinkAndGoWithIt)
{
    Open();
    // Stops before the last argument, so the entry is matched by its beginning and the status text
    // may be anything.
    const std::string opened = ("TavorinStudio::StatusUpdate(" + port + ", true, ").ToStdString();
    ASSERT_TRUE(StreamUntil([&] { return frame->GetAddrIDs(port).size() == 3; }));
    const std::vector<std::string> noted = JournalEntries();
    ASSERT_TRUE(std::any_of(noted.begin(), noted.end(),
                            [&](const std::string& entry) { return entry.rfind(opened, 0) == 0; }));
    EXPECT_EQ(frame->GetAddrIDs(port), (std::vector<unsigned>{5, 6, kMainFrameSimGateway}));

    // Once the sim has told version and serial number, the identity is
    // asked of the library once and then kept. (The frame hears of the
    // answers themselves with the received service responses.)
    // The logging dialog's node rows may have asked already, so a node is
    // asked at most once here.
    ASSERT_TRUE(StreamUntil([&] { return LibraryKnowsAll(); }));
    // Taken before the frame is asked, because earlier queries may already be in the count. The
    // first round may add up to three calls, one per node; the second must add none, since the
    // identities are cached by then.
    const std::size_t asked = LibraryAsked();
    ASSERT_TRUE(AllIdentified()) << Identities();
    const std::size_t identified = LibraryAsked();
    EXPECT_LE(identified, asked + kMainFrameSimNodes.size());
    ASSERT_TRUE(AllIdentified());
    EXPECT_EQ(LibraryAsked(), identified);
    EXPECT_EQ(frame->GetDeviceInfo(port, kMainFrameSimGateway).GetConnectionType(), tavorin::DEVICE_CONNECTION_SERIAL);
    EXPECT_EQ(frame->GetDeviceInfo(port, 5).GetConnectionType(), tavorin::DEVICE_CONNECTION_ROUTED);
    EXPECT_EQ(frame->GetDeviceInfo(port, 6).GetNodeID(), 6u);

    // With true the gateway survives and the routed nodes 5 and 6 go. The closing link below calls
    // it with false, which takes the gateway too.
    frame->ClearNodes(port, true);
    EXPECT_EQ(frame->GetAddrIDs(port), std::vector<unsigned>{kMainFrameSimGateway});

    // Forgets the entries from the opening, so those examined below belong to the closing.
    CallJournal::Get().Clear();
    ASSERT_TRUE(tavorin::ConnectionRemove(port.ToStdWstring()));
    const std::string closing = ("TavorinStudio::ClearNodes(" + port + ", false)").ToStdString();
    ASSERT_TRUE(PumpUntil([&] { return Noted(closing); }));
    const std::vector<std::string> entries = JournalEntries();
    const auto cleared = std::find(entries.begin(), entries.end(), closing);
    // The entry after the clearing is read next, so it has to exist. It must be the status change
    // to false: the nodes are gone before the frame hears that the link is down.
    ASSERT_NE(cleared + 1, entries.end());
    EXPECT_EQ(cleared[1].rfind(("TavorinStudio::StatusUpdate(" + port + ", false, ").ToStdString(), 0), 0u);
    EXPECT_TRUE(frame->GetAddrIDs(port).empty());
}

// Opens a gate for all waiting threads at once.
class StartGate {
public:
    // The condition is checked before sleeping and after each wake-up, so a thread that arrives
    // after Open() passes straight through and a spurious wake-up does no harm.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [&] { return open; });
    }
    void Open()
    {
        {
            // The flag changes under the lock, so a thread cannot test it, find it false and then
            // miss the notification before it sleeps. The lock is given up before notifying, which
            // lets woken threads take it at once.
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

TEST_F(MainFrameOnSim, ManyLibraryThreadsAtOnceKeepEachThreadsOrder)
{
    constexpr int kThreads = 4;
    // With four threads this makes 40000 progress updates, and the wait below ends when exactly
    // that many are in the journal.
    constexpr int kCalls = 10000;
    Open();
    ASSERT_TRUE(StreamUntil([&] { return frame->GetAddrIDs(port).size() == 3; }));
    CallJournal::Get().Clear();

    StartGate gate;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // The thread number is copied because the loop variable moves on. Everything else is
        // captured by reference, which holds because the threads are joined before these locals go
        // away.
        threads.emplace_back([&, thread] {
            const std::wstring source = L"stress" + std::to_wstring(thread);
            gate.Wait();
            for (int call = 0; call < kCalls; ++call) {
                // Mixes a second kind of notification into the stream: ten per thread, alternately
                // true (call 0, 2000, ...) and false (call 1000, 3000, ...).
                if (call % 1000 == 0) {
                    listener->StatusUpdate(source, call % 2000 == 0, L"");
                }
                // An unknown job type: it reaches the frame and goes no further.
                listener->ProgressUpdate(source, static_cast<unsigned>(thread),
                                         static_cast<tavorin::ProgressUpdateType>(8), call, L"");
            }
        });
    }
    // Opened once all threads exist, so the early ones do not finish before the last has started.
    gate.Open();
    const tavorin::TavorinCommands status(
        std::make_shared<tavorin::ServiceStatusRequest>(tavorin::ServiceCommands::ServiceStatus));
    std::size_t progressSeen = 0;
    // While the threads push notifications, this thread queries the frame, sends status requests
    // and steps the device, so delivery is tested alongside ordinary library traffic.
    const bool delivered = PumpUntil([&] {
        for (const unsigned node : kMainFrameSimNodes) {
            frame->GetDeviceInfo(port, node);
            GetGuiLibrary().SendCommand(port.ToStdWstring(), status, node);
        }
        device->Step(1);
        const std::vector<wxString> entries = CallJournal::Get().Entries();
        const auto stress = [](const wxString& entry) {
            return entry.StartsWith("TavorinStudio::ProgressUpdate(stress");
        };
        progressSeen = static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), stress));
        return progressSeen == kThreads * kCalls;
    });
    // Joined before the assertion below can leave the test, since destroying a std::thread that is
    // still joinable terminates the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(delivered) << progressSeen << " of " << kThreads * kCalls;

    // The call number expected next from each source. A new source starts at 0, so a lost, doubled
    // or swapped update shows up as a mismatch. The order between different threads is left open.
    std::map<std::string, int> next;
    for (const wxString& entry : CallJournal::Get().Entries()) {
        if (!entry.StartsWith("TavorinStudio::ProgressUpdate(stress")) {
            continue;
        }
        // "TavorinStudio::ProgressUpdate(stressK, K, 8, call, )"
        const wxString arguments = entry.AfterFirst('(');
        const std::string source = arguments.BeforeFirst(',').ToStdString();
        long call = -1;
        // Traced for "stress2, 2, 8, 417, )": dropping three fields leaves " 417, )", the part
        // before the comma is " 417", and trimming its left side gives 417. Text that is no number
        // leaves -1, which matches no expected call.
        arguments.AfterFirst(',').AfterFirst(',').AfterFirst(',').BeforeFirst(',').Trim(false).ToLong(&call);
        ASSERT_EQ(call, next[source]) << source;
        ++next[source];
    }
    EXPECT_EQ(next.size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
