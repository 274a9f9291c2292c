// The live load of one source: 40 nodes with 3 channels each at 200 samples
// per second, interval 500 ms, in simulated time. Each worker pass (every
// 50 ms) brings 10 samples per node; the transforms it starts run right
// after it, as the FFT thread would; every 500 ms the spectra are taken and
// given back, as the main window does. Reported per simulated second: the
// share of it the worker and the FFT thread are busy, in thread CPU time
// (page faults included), so that other programs on a shared machine do not
// count; the first second, which makes each window's spectrum once, apart.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "data/SampleData.h"
#include "io/FFTHandler.h"

namespace {

using namespace std::chrono_literals;
// The calling thread's CPU time.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock, duration>;
    static time_point now()
    {
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return time_point(std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec));
    }
};

constexpr unsigned kNodes = 40;
constexpr std::size_t kSamplesPerPass = 10;  // 200 samples/s, a pass every 50 ms
constexpr int kPassesPerSecond = 20;
// The main window takes the spectra every 500 ms and gives them back.
constexpr int kPassesPerTake = 10;
const std::wstring kSource = L"COM1";

std::shared_ptr<std::vector<tavorin::Sample>> batch(std::size_t count, std::size_t start)
{
    auto samples = std::make_shared<std::vector<tavorin::Sample>>(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(start + i) / 200.0;
        tavorin::SampleData::SetAccel((*samples)[i], std::sin(31.4 * t), std::cos(12.0 * t), 9.81 + std::sin(3.0 * t));
    }
    return samples;
}

class SimulatedSource {
public:
    explicit SimulatedSource(unsigned power)
    {
        tavorin::FFTHandlerRuntime runtime;
        runtime.executor = [this](tavorin::FFTwrapper::Job job) { jobs_.push_back(std::move(job)); };
        runtime.now = [this] { return clock_; };
        runtime.passPeriod.reset();
        tavorin::FFTHandler::SetRuntime(runtime);
        tavorin::FFTInit(power, 500, tavorin::FFT_WINDOW_BLACKMAN, true);
        for (unsigned index = 0; index < 3; ++index) {
            channels_.emplace_back(tavorin::VALUE_ACCELERATION, index, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_FFT);
            tavorin::FFTStart(channels_.back());
        }
        // Full windows first; time stands still, so nothing is computed yet.
        const std::size_t fill = std::size_t(1) << power;
        const std::size_t chunk = 4096;
        for (std::size_t done = 0; done < fill; done += chunk) {
            const auto samples = batch(std::min(chunk, fill - done), done);
            for (unsigned node = 1; node <= kNodes; ++node) {
                deliver(node, samples);
            }
            tavorin::FFTHandler::Find(kSource)->ProcessPass();
        }
        handler_ = tavorin::FFTHandler::Find(kSource);
    }

    ~SimulatedSource()
    {
        handler_.reset();
        tavorin::FFTStop();
        runJobs();
        tavorin::FFTHandler::SetRuntime(tavorin::FFTHandlerRuntime());
    }

    // One simulated second; returns (worker, FFT thread) busy time.
    std::pair<ThreadClock::duration, ThreadClock::duration> second(const std::vector<std::shared_ptr<std::vector<tavorin::Sample>>>& batches)
    {
        ThreadClock::duration worker{};
        ThreadClock::duration transforms{};
        for (int pass = 0; pass < kPassesPerSecond; ++pass) {
            clock_ += 50ms;
            for (unsigned node = 1; node <= kNodes; ++node) {
                deliver(node, batches[pass]);
            }
            const auto started = ThreadClock::now();
            handler_->ProcessPass();
            const auto passed = ThreadClock::now();
            spectra_ += jobs_.size();
            runJobs();
            transforms += ThreadClock::now() - passed;
            if (pass % kPassesPerTake == kPassesPerTake - 1) {
                takeAndGiveBack();
            }
            worker += passed - started;
        }
        return {worker, transforms};
    }

    std::size_t Spectra() const { return spectra_; }

private:
    // As the main window does each time it shows the spectra.
    void takeAndGiveBack()
    {
        for (const tavorin::ChannelSpec& channel : channels_) {
            tavorin::FFTGiveBack(kSource, tavorin::FFTGet(kSource, channel, true));
        }
    }

    static void deliver(unsigned node, const std::shared_ptr<std::vector<tavorin::Sample>>& samples)
    {
        tavorin::FFTHandler::ReceivedSamples(kSource, node, samples);
    }

    void runJobs()
    {
        while (!jobs_.empty()) {
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            job();
        }
    }

    tavorin::FFTwrapper::Clock::time_point clock_{tavorin::FFTwrapper::Clock::time_point() + 1000h};
    std::deque<tavorin::FFTwrapper::Job> jobs_;
    std::shared_ptr<tavorin::FFTHandler> handler_;
    std::size_t spectra_ = 0;
    std::vector<tavorin::ChannelSpec> channels_;
};

// range(0): power.
void BM_LiveLoad40Nodes3Channels(benchmark::State& state)
{
    SimulatedSource source(static_cast<unsigned>(state.range(0)));
    std::vector<std::shared_ptr<std::vector<tavorin::Sample>>> batches;
    for (int pass = 0; pass < kPassesPerSecond; ++pass) {
        batches.push_back(batch(kSamplesPerPass, std::size_t(pass) * kSamplesPerPass));
    }
    // The first second makes each window's spectrum and the queues' room
    // once: reported apart, so that the figures below are the steady load.
    const auto [firstPasses, firstComputing] = source.second(batches);
    state.counters["first_second_worker_share"] = std::chrono::duration<double>(firstPasses).count();
    state.counters["first_second_fft_share"] = std::chrono::duration<double>(firstComputing).count();
    const std::size_t firstSpectra = source.Spectra();
    double worker = 0.0;
    double transforms = 0.0;
    for (auto _ : state) {
        const auto [passes, computing] = source.second(batches);
        worker += std::chrono::duration<double>(passes).count();
        transforms += std::chrono::duration<double>(computing).count();
    }
    const double simulated = double(state.iterations());
    state.counters["worker_share"] = worker / simulated;
    state.counters["fft_thread_share"] = transforms / simulated;
    state.counters["spectra_per_s"] = double(source.Spectra() - firstSpectra) / simulated;
}
BENCHMARK(BM_LiveLoad40Nodes3Channels)->Arg(10)->Arg(17)->Unit(benchmark::kMillisecond);

}  // namespace
