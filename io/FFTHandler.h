// Live spectra of the requested channels of every connection and replay:
// one handler per source queues the delivered samples and feeds them, on its
// own worker, into one sliding window per (node, channel).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "calc/FFT.h"
#include "data/ChannelSpec.h"
#include "data/Sample.h"
#include "dll/StreamListener.h"

namespace tavorin {

// Spectra per node id, each in the window's layout (2N doubles).
using FFTSpectra = std::map<unsigned int, std::vector<double>>;

// Sets the window settings of every window (the power is clamped to
// 6 ... 17) and makes the FFT listener a default listener of every
// connection.
void FFTInit(unsigned int power, unsigned int interval, FFTWindowFunction window, bool removeMean);
// Requests spectra of a channel whose value function is FFT.
void FFTStart(const ChannelSpec& channel);
// Forgets every requested channel and drops every handler with its windows,
// queued samples and spectra; window settings and registration stay.
void FFTStop();
// The newest spectrum per node of that channel of that source; with take
// they are handed out once.
FFTSpectra FFTGet(const std::wstring& source, const ChannelSpec& channel, bool take);
// Gives taken spectra back to the source's handler, which computes its next
// spectra in their buffers: a reader that takes and gives back every time
// keeps the handler from fresh memory for each spectrum. Buffers beyond one
// per window are freed.
void FFTGiveBack(const std::wstring& source, FFTSpectra&& spectra);
// Register with a replay to get spectra of replayed samples; empty after
// the teardown.
std::shared_ptr<StreamListener> FFTGetListener();

// Hands every delivered batch of samples to the handler of its source.
class FFTstreamListener : public StreamListener {
public:
    void Received(const std::wstring& source, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override;
    ~FFTstreamListener() override;
};

// Where the handlers created from now on take their transforms, time and
// pacing from.
struct FFTHandlerRuntime {
    // Empty: the shared FFT I/O thread.
    FFTwrapper::Executor executor;
    // Empty: the system clock.
    FFTwrapper::Now now;
    // Time between two passes of a worker; empty: the worker only waits
    // for its stop, and passes are made through ProcessPass.
    std::optional<std::chrono::milliseconds> passPeriod = std::chrono::milliseconds(50);
    // Called by Stop once the stop is set, before the worker is joined.
    std::function<void()> onStopping;
};

class FFTHandler : public FFTOwner {
public:
    static void SetRuntime(FFTHandlerRuntime runtime);
    static FFTHandlerRuntime Runtime();

    // Starts the worker.
    FFTHandler();
    // Stops the worker first if Stop has not run.
    ~FFTHandler();
    FFTHandler(const FFTHandler&) = delete;
    FFTHandler& operator=(const FFTHandler&) = delete;

    // Queues a batch while channels are requested, creating the source's
    // handler on its first batch.
    static void ReceivedSamples(const std::wstring& source, unsigned int node,
                                const std::shared_ptr<std::vector<Sample>>& samples);
    // The handler of the source, empty when there is none.
    static std::shared_ptr<FFTHandler> Find(const std::wstring& source);
    // FFTStop, then the listener is unregistered and dropped for good.
    static void RemoveAll();

    // One pass of the worker: every queued sample into the windows.
    void ProcessPass();
    void AddSample(const Sample& sample, unsigned int node, const std::set<ChannelSpec>& channels);
    void UpdateFFT(const ChannelSpec& channel, unsigned int node, const std::vector<double>& spectrum) override;
    FFTSpectra getFFTs(const ChannelSpec& channel, bool take);
    void giveBack(FFTSpectra&& spectra);
    // Ends the worker, then cancels and drops the windows.
    void Stop();

    std::size_t PendingSamples(unsigned int node) const;
    std::size_t WindowCount() const;

private:
    void ProcessBuffer();
    // Caller holds the handler lock.
    void Queue(unsigned int node, const std::vector<Sample>& samples);

    // By node id, then channel.
    using WindowKey = std::pair<unsigned int, ChannelSpec>;

    const FFTHandlerRuntime runtime_;
    std::map<ChannelSpec, FFTSpectra> results_;
    // Buffers of taken spectra given back, at most one per window.
    std::vector<std::vector<double>> spares_;
    std::map<WindowKey, std::shared_ptr<FFTwrapper>> windows_;
    std::map<unsigned int, std::vector<Sample>> pending_;
    mutable std::mutex handlerMutex_;

    std::mutex stopMutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::unique_ptr<std::thread> worker_;
};

}  // namespace tavorin
