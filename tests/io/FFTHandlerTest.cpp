/*
 * Drives batches of samples through the default FFT listener into one handler per source and
 * checks the spectra read back with FFTGet. A batch is only queued on delivery; a handler's pass
 * moves the queue into sliding windows and posts transforms, and running those yields the spectra.
 * The fixture swaps the executor, clock and pass timer for its own, so a test can stop between
 * these stages. That runtime and the FFT settings are shared by the whole process, so they are set
 * before use and put back afterwards.
 */
#include "io/FFTHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <thread>

#include "data/SampleData.h"
#include "dll/TavorinAPI.h"
#include "io/ConnectionHandler.h"
#include "io/AsyncThread.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::LogCapture;
using namespace std::chrono_literals;

const ChannelSpec kAccelX(VALUE_ACCELERATION, 0, 0, GROUP_NONE, FUNCTION_FFT);
const ChannelSpec kGyroX(VALUE_GYROSCOPE, 0, 0, GROUP_NONE, FUNCTION_FFT);

// All samples of a batch carry the same value, so with a rectangular window the first bin of a
// spectrum is just the sum over the window: 64 samples of 1.0 give 64.0.
std::shared_ptr<std::vector<Sample>> accelSamples(std::size_t count, double value = 1.0, unsigned lost = 0)
{
    auto samples = std::make_shared<std::vector<Sample>>(count);
    for (Sample& sample : *samples) {
        SampleData::SetAccel(sample, value, 0.0, 9.81);
        SampleData::SetLostSamples(sample, lost);
    }
    return samples;
}

// Only queues the samples. No window fills and no transform starts until a pass runs for this
// source.
void deliver(const std::wstring& source, unsigned node, const std::shared_ptr<std::vector<Sample>>& samples)
{
    FFTGetListener()->Received(source, node, nullptr, nullptr, samples);
}

// Workers pass only when the test says so; transforms wait in a queue the
// test runs; time stands still unless moved.
class FFTHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FFTHandlerRuntime runtime;
        // Passes may run on a thread other than the test's, hence the lock around the queue.
        runtime.executor = [this](FFTwrapper::Job job) {
            std::lock_guard<std::mutex> lock(jobsMutex);
            jobs.push_back(std::move(job));
        };
        runtime.now = [this] { return clock; };
        runtime.passPeriod.reset();
        // Looks at the member when the stop happens, so a test can set its hook long after SetUp;
        // an empty hook does nothing.
        runtime.onStopping = [this] {
            if (onStopping) {
                onStopping();
            }
        };
        FFTHandler::SetRuntime(runtime);
        // Power 6 makes windows of 64 values, and interval 0 lets a full window compute again at
        // the next new value.
        FFTInit(6, 0, FFT_WINDOW_RECTANGULAR, false);
    }

    void TearDown() override
    {
        // Stopping comes first, so transforms still queued run as canceled. The runtime is
        // replaced last because its lambdas hold a pointer to this fixture, which is about to be
        // destroyed.
        FFTStop();
        runJobs();
        FFTHandler::SetRuntime(FFTHandlerRuntime());
        FFTwrapper::InitFFT(FFTSettings());
    }

    void runJobs()
    {
        std::deque<FFTwrapper::Job> ready;
        {
            std::lock_guard<std::mutex> lock(jobsMutex);
            // The jobs run after the lock is released: one that posted another job would otherwise
            // block on the same mutex. Jobs posted meanwhile wait for the next call.
            ready.swap(jobs);
        }
        for (auto& job : ready) {
            job();
        }
    }

    // The source's worker pass and the transforms it started.
    void pass(const std::wstring& source)
    {
        const auto handler = FFTHandler::Find(source);
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_NE(handler, nullptr);
        handler->ProcessPass();
        runJobs();
    }

    void deliverAndPass(const std::wstring& source, unsigned node,
                        const std::shared_ptr<std::vector<Sample>>& samples)
    {
        deliver(source, node, samples);
        pass(source);
    }

    std::mutex jobsMutex;
    std::deque<FFTwrapper::Job> jobs;
    FFTwrapper::Clock::time_point clock{FFTwrapper::Clock::time_point() + 1000h};
    std::function<void()> onStopping;
};

TEST_F(FFTHandlerTest, WithoutRequestedChannelsBatchesAreIgnored)
{
    // No FFTStart came before, so the batch does not even create a handler, and reading an unknown
    // source gives an empty result.
    deliver(L"COM1", 1, accelSamples(100));
    EXPECT_EQ(FFTHandler::Find(L"COM1"), nullptr);
    EXPECT_TRUE(FFTGet(L"COM1", kAccelX, true).empty());
}

TEST_F(FFTHandlerTest, RegistersAsDefaultListenerAndStaysRegisteredOverStop)
{
    EXPECT_TRUE(ConnectionHandler::HasDefaultListener(FFTGetListener()));
    FFTStop();
    EXPECT_TRUE(ConnectionHandler::HasDefaultListener(FFTGetListener()));
}

// Windows follow the distinct requested channels, not the data: the batch holds acceleration only,
// yet asking for the gyroscope too gives two windows, while asking twice for the same channel
// gives one. With no usable channel the handler still exists, with zero windows.
TEST_F(FFTHandlerTest, WindowsOnlyForFFTChannelsWithAValueType)
{
    const struct {
        std::vector<ChannelSpec> requested;
        std::size_t windows;
    } cases[] = {
        {{kAccelX, kAccelX}, 1},
        {{kAccelX, kGyroX}, 2},
        {{ChannelSpec(VALUE_DISABLED, 0, 0, GROUP_NONE, FUNCTION_FFT)}, 0},
        {{ChannelSpec(VALUE_ACCELERATION, 0, 0, GROUP_NONE, FUNCTION_NONE)}, 0},
    };
    for (const auto& c : cases) {
        for (const ChannelSpec& channel : c.requested) {
            FFTStart(channel);
        }
        deliverAndPass(L"COM1", 2, accelSamples(3));
        EXPECT_EQ(FFTHandler::Find(L"COM1")->WindowCount(), c.windows) << c.requested.size();
        // Clears the requests, which would otherwise add up from case to case.
        FFTStop();
    }
}

TEST_F(FFTHandlerTest, SpectrumAfterSixtyFourValuesTakenOnce)
{
    FFTStart(kAccelX);
    deliverAndPass(L"COM1", 7, accelSamples(63));
    EXPECT_TRUE(FFTGet(L"COM1", kAccelX, false).empty());
    deliverAndPass(L"COM1", 7, accelSamples(1));

    // False leaves the spectrum in place, so the taking read below still finds the same one; the
    // read after that finds nothing.
    const FFTSpectra kept = FFTGet(L"COM1", kAccelX, false);
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept.at(7).size(), 128u);
    EXPECT_NEAR(kept.at(7)[0], 64.0, 1e-12);
    EXPECT_EQ(FFTGet(L"COM1", kAccelX, true), kept);
    EXPECT_TRUE(FFTGet(L"COM1", kAccelX, true).empty());
    EXPECT_TRUE(FFTGet(L"COM2", kAccelX, true).empty());
    EXPECT_TRUE(FFTGet(L"COM1", kGyroX, true).empty());
}

// A reader that takes each spectrum and gives it back keeps the handler from
// fresh memory: the next spectrum is computed into the buffer given back.
TEST_F(FFTHandlerTest, ASpectrumGivenBackHoldsTheNextOne)
{
    FFTStart(kAccelX);
    deliverAndPass(L"COM1", 7, accelSamples(64, 1.0));
    FFTSpectra taken = FFTGet(L"COM1", kAccelX, true);
    ASSERT_EQ(taken.size(), 1u);
    // Moving a vector keeps its storage, so this address identifies the buffer on its way back and
    // out again.
    const double* buffer = taken.at(7).data();
    FFTGiveBack(L"COM1", std::move(taken));
    EXPECT_TRUE(taken.empty());

    // The window is still full from the first batch, so the first 2.0 starts a transform. Its job
    // runs only after the pass has gone through the other 63 values, yet sees the window as it was
    // at the start: 63 * 1.0 + 2.0 = 65.
    deliverAndPass(L"COM1", 7, accelSamples(64, 2.0));
    const FFTSpectra next = FFTGet(L"COM1", kAccelX, true);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next.at(7).data(), buffer);
    // Started by the first new value: 63 old ones and a 2.
    EXPECT_NEAR(next.at(7)[0], 65.0, 1e-12);

    // A source without a handler frees what it is given.
    FFTSpectra elsewhere{{1, std::vector<double>(128)}};
    FFTGiveBack(L"COM9", std::move(elsewhere));
    EXPECT_TRUE(elsewhere.empty());
}

TEST_F(FFTHandlerTest, LaterComputationReplacesOnlyItsNode)
{
    FFTStart(kAccelX);
    // Not passed on its own: the pass after the next delivery serves both nodes of the source.
    deliver(L"COM1", 1, accelSamples(64, 1.0));
    deliverAndPass(L"COM1", 2, accelSamples(64, 2.0));
    deliverAndPass(L"COM1", 1, accelSamples(64, 3.0));

    const FFTSpectra spectra = FFTGet(L"COM1", kAccelX, false);
    ASSERT_EQ(spectra.size(), 2u);
    // Started by the first new value: 63 old ones and a 3.
    EXPECT_NEAR(spectra.at(1)[0], 66.0, 1e-12);
    EXPECT_NEAR(spectra.at(2)[0], 128.0, 1e-12);
}

TEST_F(FFTHandlerTest, SampleWithoutTheValueAddsNothingNotEvenItsLostRepeats)
{
    FFTStart(kGyroX);
    auto samples = std::make_shared<std::vector<Sample>>();
    for (int i = 0; i < 63; ++i) {
        Sample gyro;
        SampleData::SetGyro(gyro, 1.0, 0.0, 0.0);
        samples->push_back(gyro);
        // Had the 5 lost samples counted for the gyroscope, the window would have passed 64 values
        // long before the end. It must stand at 63, so that one more reading completes it.
        samples->push_back(accelSamples(1, 1.0, 5)->front());
    }
    deliverAndPass(L"COM1", 1, samples);
    EXPECT_TRUE(FFTGet(L"COM1", kGyroX, false).empty());

    Sample gyro;
    SampleData::SetGyro(gyro, 1.0, 0.0, 0.0);
    deliverAndPass(L"COM1", 1, std::make_shared<std::vector<Sample>>(1, gyro));
    EXPECT_EQ(FFTGet(L"COM1", kGyroX, false).at(1).size(), 128u);
}

// The limit is checked when a batch arrives, against what already waits. With 5000 waiting the 10
// new samples join them, making 5010; with 5001 the backlog goes and only the new 10 remain. No
// pass runs here, so nothing else drains the queue.
TEST_F(FFTHandlerTest, BacklogBeyondFiveThousandIsDroppedAtTheNextBatch)
{
    const struct {
        std::size_t waiting;
        std::size_t pendingAfter;
        std::vector<std::string> log;
    } cases[] = {
        {5000, 5010, {}},
        {5001, 10, {"Clearing FFT buffer"}},
    };
    for (const auto& c : cases) {
        FFTStart(kAccelX);
        deliver(L"COM1", 3, accelSamples(c.waiting));
        LogCapture log(-1);
        deliver(L"COM1", 3, accelSamples(10));
        EXPECT_EQ(log.Texts(), c.log) << c.waiting;
        EXPECT_EQ(FFTHandler::Find(L"COM1")->PendingSamples(3), c.pendingAfter);
        FFTStop();
    }
}

TEST_F(FFTHandlerTest, BatchesDuringStopAreDroppedWithALineThenIgnoredSilently)
{
    FFTStart(kAccelX);
    deliver(L"COM7", 4, accelSamples(10));
    // Runs inside FFTStop, which waits for both threads. A lock held there and needed by Received
    // or ProcessPass would hang the test. Joining one before starting the other fixes the order of
    // the log lines.
    onStopping = [listener = FFTGetListener(), handler = FFTHandler::Find(L"COM7")] {
        // Other threads, as the Listen thread and the worker are.
        std::thread([&listener] { listener->Received(L"COM7", 4, nullptr, nullptr, accelSamples(10)); }).join();
        std::thread([&handler] { handler->ProcessPass(); }).join();
    };
    LogCapture log(0);
    FFTStop();
    // By now the requests are gone, so this batch adds no log line and creates no handler.
    deliver(L"COM7", 4, accelSamples(10));
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"FFT is in destructing, port=COM7, addrID=4", "FFT is in destructing"}));
    EXPECT_EQ(FFTHandler::Find(L"COM7"), nullptr);
}

TEST_F(FFTHandlerTest, RestartGivesAFreshHandlerNeedingSixtyFourNewValues)
{
    FFTStart(kAccelX);
    deliverAndPass(L"COM1", 1, accelSamples(64));
    const auto first = FFTHandler::Find(L"COM1");
    FFTStop();
    FFTStart(kAccelX);
    // A window carried over from the first handler would already be full and give a spectrum here.
    deliverAndPass(L"COM1", 1, accelSamples(63));
    EXPECT_NE(FFTHandler::Find(L"COM1"), first);
    EXPECT_TRUE(FFTGet(L"COM1", kAccelX, false).empty());
    deliverAndPass(L"COM1", 1, accelSamples(1));
    EXPECT_EQ(FFTGet(L"COM1", kAccelX, false).size(), 1u);
}

// The source string keeps the two apart although both use node 1; mixed values would spoil the
// sums of 64 and 128.
TEST_F(FFTHandlerTest, ReplayAndLiveConnectionWithTheSameNodesAreSeparate)
{
    FFTStart(kAccelX);
    deliverAndPass(L"COM1", 1, accelSamples(64, 1.0));
    deliverAndPass(L"log:/tmp/walk.tvlog", 1, accelSamples(64, 2.0));
    EXPECT_NE(FFTHandler::Find(L"COM1"), FFTHandler::Find(L"log:/tmp/walk.tvlog"));
    EXPECT_NEAR(FFTGet(L"COM1", kAccelX, true).at(1)[0], 64.0, 1e-12);
    EXPECT_NEAR(FFTGet(L"log:/tmp/walk.tvlog", kAccelX, true).at(1)[0], 128.0, 1e-12);
}

TEST_F(FFTHandlerTest, ReplayedSamplesGetSpectraWithTheDefaultSettings)
{
    // As before any FFTInit: power 10, interval 500, rectangular.
    FFTwrapper::InitFFT(FFTSettings());
    FFTStart(kAccelX);
    deliverAndPass(L"log:/tmp/walk.tvlog", 1, accelSamples(1));
    // The window holds 64 values after the next batch, but 499 ms is short of the interval. One
    // more millisecond makes it 500, and the next value, the 65th, starts the transform.
    clock += 499ms;
    deliverAndPass(L"log:/tmp/walk.tvlog", 1, accelSamples(63));
    EXPECT_TRUE(FFTGet(L"log:/tmp/walk.tvlog", kAccelX, false).empty());
    clock += 1ms;
    deliverAndPass(L"log:/tmp/walk.tvlog", 1, accelSamples(100));
    // Power 10 stands for 1024 values, yet a spectrum comes from 64, the largest power of two
    // within the 65 received. The clock stands still during the pass, so the other 99 values of
    // the batch bring no newer one.
    const FFTSpectra spectra = FFTGet(L"log:/tmp/walk.tvlog", kAccelX, false);
    // Computed at the 65th value: the newest 64.
    ASSERT_EQ(spectra.at(1).size(), 128u);
    EXPECT_NEAR(spectra.at(1)[0], 64.0, 1e-12);
}

TEST_F(FFTHandlerTest, StopBeforeAPostedTransformRanDeliversNothing)
{
    FFTStart(kAccelX);
    deliver(L"COM1", 1, accelSamples(64));
    // Called directly because pass() would also run the posted job, which has to outlast the stop.
    FFTHandler::Find(L"COM1")->ProcessPass();
    ASSERT_EQ(jobs.size(), 1u);
    FFTStop();
    LogCapture log(0);
    runJobs();
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"computeGFFT: canceled, Operation canceled"});
    EXPECT_TRUE(FFTGet(L"COM1", kAccelX, true).empty());
}

// Real workers and the FFT I/O thread. Ends, and is clean under
// ThreadSanitizer.
TEST(FFTHandlerThreads, StartGetStopRoundsWhileThreeSourcesDeliver)
{
    FFTHandlerRuntime runtime;
    // The executor and clock keep their defaults, so the transforms leave the test's thread.
    runtime.passPeriod = 1ms;
    FFTHandler::SetRuntime(runtime);
    FFTInit(6, 0, FFT_WINDOW_HANN, true);

    std::atomic<bool> running{true};
    std::vector<std::thread> sources;
    for (const wchar_t* source : {L"COM1", L"COM2", L"log:/tmp/walk.tvlog"}) {
        // The source pointer is copied since the loop variable changes; the flag is shared by
        // reference and outlives the threads, which are joined below.
        sources.emplace_back([source, &running] {
            for (unsigned i = 0; running; ++i) {
                deliver(source, 1 + i % 3, accelSamples(16, std::sin(0.1 * i)));
            }
        });
    }
    for (int round = 0; round < 100; ++round) {
        FFTStart(kAccelX);
        FFTStart(kGyroX);
        for (const wchar_t* source : {L"COM1", L"COM2", L"log:/tmp/walk.tvlog"}) {
            // Every source has a handler with a worker before the stop.
            while (!FFTHandler::Find(source)) {
                // Batches arriving between a stop and the next start are ignored, so the handler
                // appears only with a batch delivered after FFTStart.
                std::this_thread::yield();
            }
            // Even rounds take the spectra and odd rounds leave them, so both kinds of read meet
            // the workers.
            for (const auto& [node, spectrum] : FFTGet(source, kAccelX, round % 2 == 0)) {
                EXPECT_EQ(spectrum.size() % 128, 0u) << node;
            }
        }
        FFTStop();
    }
    // The sources end before the runtime, settings and I/O threads are reset, so no batch can
    // arrive in between.
    running = false;
    for (auto& thread : sources) {
        thread.join();
    }
    FFTHandler::SetRuntime(FFTHandlerRuntime());
    FFTwrapper::InitFFT(FFTSettings());
    AsyncThread::StopIOContexts();
    AsyncThread::KillIOContexts();
}

// The teardown is for good: in a process of its own.
TEST(FFTHandlerTeardown, RemoveAllUnregistersAndDropsTheListener)
{
    // This style starts the test program afresh for the child, so threads and listeners left by
    // earlier tests play no part.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code alone: 0 needs the listener registered before
    // RemoveAll, unregistered after it, and no longer returned by FFTGetListener.
    EXPECT_EXIT(
        {
            FFTInit(6, 0, FFT_WINDOW_RECTANGULAR, false);
            const auto registered = FFTGetListener();
            const bool before = ConnectionHandler::HasDefaultListener(registered);
            FFTHandler::RemoveAll();
            const bool ok = before && !ConnectionHandler::HasDefaultListener(registered) && !FFTGetListener();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavorin
