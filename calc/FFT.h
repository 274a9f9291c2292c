// Sliding spectrum of one channel of one node: the newest values in a
// circular buffer, transformed from time to time off the sample path.
#pragma once

#include <boost/circular_buffer_fwd.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "data/ChannelSpec.h"

namespace tavorin {

enum FFTWindowFunction : std::uint32_t {
    FFT_WINDOW_RECTANGULAR = 0,
    FFT_WINDOW_TRIANGULAR = 1,
    FFT_WINDOW_HAMMING = 2,
    FFT_WINDOW_HANN = 3,
    FFT_WINDOW_BLACKMAN = 4,  // exact coefficients
};

// In-place forward transform of 2^P complex values stored as 2·2^P doubles,
// real and imaginary parts alternating, not normalised.
template <class T>
class AbstractFFT {
public:
    virtual void fft(T* data) = 0;
    virtual ~AbstractFFT() = default;
};

// One radix-2 transform per exponent, its size fixed at compile time.
template <unsigned P, class T, class Base>
class GFFT;

// Shared by every window of the process.
struct FFTSettings {
    // A window holds at most 2^power values (6 ... 17).
    std::uint32_t power = 10;
    // Minimum time between two computations of one window, milliseconds.
    std::uint32_t interval = 500;
    FFTWindowFunction window = FFT_WINDOW_RECTANGULAR;
    bool removeMean = false;

    FFTSettings() = default;
    FFTSettings(unsigned power, unsigned interval, FFTWindowFunction window, bool removeMean);
};

// Receives the spectra of its windows: 2N doubles, bins 0 ... N-1 as
// (real, imaginary), on the thread the computation ran on.
class FFTOwner {
public:
    virtual void UpdateFFT(const ChannelSpec& channel, unsigned int node, const std::vector<double>& spectrum) = 0;

protected:
    ~FFTOwner() = default;
};

// Held by shared pointer: a started computation keeps its window alive until
// it has run, so a window is never touched after its destruction.
class FFTwrapper : public std::enable_shared_from_this<FFTwrapper> {
public:
    using Clock = std::chrono::system_clock;
    using Job = std::function<void()>;
    // Runs a job later on the thread that computes spectra; never inline,
    // since the window still holds its locks when it posts.
    using Executor = std::function<void(Job)>;
    using Now = std::function<Clock::time_point()>;

    static void InitFFT(const FFTSettings& settings);
    static FFTSettings Settings();
    // The transform for 2^power values, from the factory (filled on first
    // use); an exponent outside 6 ... 17 raises the factory's error.
    static std::unique_ptr<AbstractFFT<double>> CreateTransform(unsigned int power);
    // w(0) ... w(n-1) of the window function, computed afresh.
    static std::vector<double> WindowWeights(std::size_t n, FFTWindowFunction window);
    // The same weights, computed once per (n, window) and kept.
    static std::shared_ptr<const std::vector<double>> CachedWindowWeights(std::size_t n, FFTWindowFunction window);
    // The transform input from buffered values (oldest first): the newest
    // power-of-two stretch, less the mean of all values when asked, weighted,
    // as complex values with imaginary part 0.
    static std::shared_ptr<std::vector<double>> BuildInput(const std::vector<double>& values,
                                                           FFTWindowFunction window, bool removeMean,
                                                           bool cachedWeights = true);

    FFTwrapper(FFTOwner* owner, unsigned int node, const ChannelSpec& channel, Executor executor,
               Now now = &Clock::now);
    ~FFTwrapper();
    FFTwrapper(const FFTwrapper&) = delete;
    FFTwrapper& operator=(const FFTwrapper&) = delete;

    // Appends the value after repeating the last one for each lost sample
    // (at most as often as values are held); may start a computation.
    void AddFFTValue(const double& value, unsigned int lost);
    // Caller holds the settings lock.
    void UpdateFFTBuffer();
    void ComputeFFT(std::shared_ptr<std::vector<double>> data, const boost::system::error_code& status);
    // Aborts a computation that has not run yet and detaches the owner:
    // nothing is handed over once this returns.
    void Cancel();

    unsigned int Node() const { return node_; }
    const ChannelSpec& Channel() const { return channel_; }
    std::size_t Size() const;
    std::size_t Capacity() const;
    std::uint32_t CurrentInterval() const;
    bool Busy() const;

private:
    struct Pending;

    const unsigned int node_;
    const ChannelSpec channel_;
    std::mutex windowMutex_;
    FFTOwner* owner_;
    std::shared_ptr<boost::circular_buffer<double>> values_;
    double lastValue_ = 0.0;
    bool busy_ = false;
    std::int32_t lastDuration_ = 0;
    std::uint32_t currentInterval_;
    Clock::time_point lastStart_;
    Executor executor_;
    Now now_;
    // The started computation, until it has run.
    std::shared_ptr<Pending> pending_;
    // The transform's input and, in place, its output: filled while the
    // window is not busy, transformed and handed over while it is.
    std::shared_ptr<std::vector<double>> input_;
    // Used by ComputeFFT under windowMutex_ alone.
    std::unique_ptr<AbstractFFT<double>> transform_;
    unsigned transformPower_ = 0;
};

}  // namespace tavorin
