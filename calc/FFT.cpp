#include "calc/FFT.h"

#include <boost/asio/error.hpp>
#include <boost/circular_buffer.hpp>
// The factory lives in a static: its creators must not come from Loki's
// small-object allocator, whose singleton may be gone before it.
#define LOKI_FUNCTOR_IS_NOT_A_SMALLOBJECT
#include <loki/Factory.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <map>
#include <numeric>
#include <utility>

#include "dll/DebugLog.h"

namespace tavorin {

// ---- the transform kit ----------------------------------------------------

namespace {

// Built once per size: the index pairs the bit reversal swaps and
// e^(-2πik/N) for k < N/2, each from its own cos/sin call (a recurrence
// would be cheaper to build but loses accuracy at the large sizes).
template <class T>
struct TransformTables {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> swaps;
    std::vector<std::complex<T>> twiddles;

    explicit TransformTables(unsigned power)
    {
        const std::uint32_t n = std::uint32_t(1) << power;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t reversed = 0;
            for (unsigned bit = 0; bit < power; ++bit) {
                reversed |= ((i >> bit) & 1u) << (power - 1 - bit);
            }
            if (i < reversed) {
                swaps.emplace_back(i, reversed);
            }
        }
        twiddles.reserve(n / 2);
        for (std::uint32_t k = 0; k < n / 2; ++k) {
            const T angle = T(-2) * T(3.14159265358979323846L) * T(k) / T(n);
            twiddles.emplace_back(std::cos(angle), std::sin(angle));
        }
    }
};

}  // namespace

template <unsigned P, class T, class Base>
class GFFT : public Base {
public:
    static constexpr std::size_t kSize = std::size_t(1) << P;

    // The factory's creator: the caller owns the object.
    static Base* Create() { return new GFFT(); }

    void fft(T* data) override
    {
        static const TransformTables<T> tables(P);
        // Interleaved (re, im) pairs have the layout of std::complex.
        auto* x = reinterpret_cast<std::complex<T>*>(data);
        for (const auto& [i, j] : tables.swaps) {
            std::swap(x[i], x[j]);
        }
        for (std::size_t half = 1; half < kSize; half *= 2) {
            const std::size_t stride = kSize / (2 * half);
            for (std::size_t start = 0; start < kSize; start += 2 * half) {
                for (std::size_t k = 0; k < half; ++k) {
                    const std::complex<T> odd = x[start + k + half] * tables.twiddles[k * stride];
                    x[start + k + half] = x[start + k] - odd;
                    x[start + k] += odd;
                }
            }
        }
    }
};

namespace {

// Creators without arguments (Loki's parameter type list is empty).
using FFTFactory = Loki::Factory<AbstractFFT<double>, unsigned int, Loki::NullType, Loki::DefaultFactoryError>;

constexpr unsigned kMinPower = 6;
constexpr unsigned kMaxPower = 17;
constexpr std::size_t kMinValues = std::size_t(1) << kMinPower;

template <unsigned... Offsets>
void registerTransforms(FFTFactory& factory, std::integer_sequence<unsigned, Offsets...>)
{
    (factory.Register(kMinPower + Offsets, &GFFT<kMinPower + Offsets, double, AbstractFFT<double>>::Create), ...);
}

// ---- process-wide state ---------------------------------------------------

// Guards the settings, the filling of the factory and every window's
// bookkeeping (buffer, last value, busy, durations, interval, last start).
std::mutex m_fftMutex;
FFTSettings m_settings;
FFTFactory m_gfftFactory;
bool m_initialized = false;

// Caller holds m_fftMutex.
void fillFactory()
{
    if (!m_initialized) {
        registerTransforms(m_gfftFactory, std::make_integer_sequence<unsigned, kMaxPower - kMinPower + 1>());
        m_initialized = true;
    }
}

std::mutex weightsMutex;
std::map<std::pair<std::size_t, FFTWindowFunction>, std::shared_ptr<const std::vector<double>>> weightsCache;

unsigned floorLog2(std::size_t n)
{
    unsigned power = 0;
    while (n >>= 1) {
        ++power;
    }
    return power;
}

// values: a range of `count` values, oldest first.
template <class Iterator>
std::shared_ptr<std::vector<double>> buildInput(Iterator first, std::size_t count, FFTWindowFunction window,
                                                bool removeMean, bool cachedWeights)
{
    double mean = 0.0;
    if (removeMean && count > 0) {
        mean = std::accumulate(first, first + count, 0.0) / double(count);
    }
    const std::size_t n = count == 0 ? 0 : std::size_t(1) << floorLog2(count);
    std::shared_ptr<const std::vector<double>> weights;
    if (window >= FFT_WINDOW_TRIANGULAR && window <= FFT_WINDOW_BLACKMAN) {
        weights = cachedWeights ? FFTwrapper::CachedWindowWeights(n, window)
                                : std::make_shared<const std::vector<double>>(FFTwrapper::WindowWeights(n, window));
    }
    auto input = std::make_shared<std::vector<double>>();
    input->reserve(2 * n);
    Iterator value = first + (count - n);
    for (std::size_t i = 0; i < n; ++i, ++value) {
        const double centred = *value - mean;
        input->push_back(weights ? centred * (*weights)[i] : centred);
        input->push_back(0.0);
    }
    return input;
}

std::int64_t millisecondsBetween(FFTwrapper::Clock::time_point from, FFTwrapper::Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace

// ---- settings ---------------------------------------------------------------

FFTSettings::FFTSettings(unsigned power, unsigned interval, FFTWindowFunction window, bool removeMean)
    : power(power), interval(interval), window(window), removeMean(removeMean)
{
}

void FFTwrapper::InitFFT(const FFTSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_fftMutex);
    fillFactory();
    m_settings = settings;
    m_settings.power = std::min(std::max(settings.power, kMinPower), kMaxPower);
}

FFTSettings FFTwrapper::Settings()
{
    std::lock_guard<std::mutex> lock(m_fftMutex);
    return m_settings;
}

std::unique_ptr<AbstractFFT<double>> FFTwrapper::CreateTransform(unsigned int power)
{
    std::lock_guard<std::mutex> lock(m_fftMutex);
    // Filled here too: windows fed by a replay may compute before any
    // InitFFT ran.
    fillFactory();
    return std::unique_ptr<AbstractFFT<double>>(m_gfftFactory.CreateObject(power));
}

std::vector<double> FFTwrapper::WindowWeights(std::size_t n, FFTWindowFunction window)
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double fourPi = 12.566370614359172;
    std::vector<double> weights(n, 1.0);
    const double last = double(n) - 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double position = double(i);
        switch (window) {
        case FFT_WINDOW_TRIANGULAR:
            weights[i] = 1.0 - std::fabs(position - last / 2.0) / (double(n) / 2.0);
            break;
        case FFT_WINDOW_HAMMING:
            weights[i] = 0.54 - 0.46 * std::cos(twoPi * position / last);
            break;
        case FFT_WINDOW_HANN:
            weights[i] = 0.5 * (1.0 - std::cos(twoPi * position / last));
            break;
        case FFT_WINDOW_BLACKMAN:
            weights[i] = 0.42659 - 0.49656 * std::cos(twoPi * position / last) +
                         0.076849 * std::cos(fourPi * position / last);
            break;
        default:
            break;
        }
    }
    return weights;
}

std::shared_ptr<const std::vector<double>> FFTwrapper::CachedWindowWeights(std::size_t n, FFTWindowFunction window)
{
    std::lock_guard<std::mutex> lock(weightsMutex);
    auto& weights = weightsCache[{n, window}];
    if (!weights) {
        weights = std::make_shared<const std::vector<double>>(WindowWeights(n, window));
    }
    return weights;
}

std::shared_ptr<std::vector<double>> FFTwrapper::BuildInput(const std::vector<double>& values,
                                                            FFTWindowFunction window, bool removeMean,
                                                            bool cachedWeights)
{
    return buildInput(values.begin(), values.size(), window, removeMean, cachedWeights);
}

// ---- the window -----------------------------------------------------------

struct FFTwrapper::Pending {
    std::atomic<bool> cancelled{false};
};

FFTwrapper::FFTwrapper(FFTOwner* owner, unsigned int node, const ChannelSpec& channel, Executor executor, Now now)
    : node_(node),
      channel_(channel),
      owner_(owner),
      currentInterval_(Settings().interval),
      lastStart_(now()),
      executor_(std::move(executor)),
      now_(std::move(now))
{
}

FFTwrapper::~FFTwrapper()
{
    TAVORIN_LOG(1, L"Destructing FFTwrapper");
    {
        std::lock_guard<std::mutex> lock(m_fftMutex);
        values_.reset();
    }
    std::lock_guard<std::mutex> window(windowMutex_);
}

void FFTwrapper::UpdateFFTBuffer()
{
    const std::size_t limit = std::size_t(1) << m_settings.power;
    if (!values_) {
        values_ = std::make_shared<boost::circular_buffer<double>>(kMinValues);
    } else if (values_->capacity() < limit) {
        if (values_->full()) {
            values_->set_capacity(2 * values_->capacity());
        }
    } else if (values_->capacity() > limit) {
        values_->rset_capacity(limit);
    }
}

void FFTwrapper::AddFFTValue(const double& value, unsigned int lost)
{
    std::lock_guard<std::mutex> lock(m_fftMutex);
    UpdateFFTBuffer();
    const std::size_t repeats = std::min<std::size_t>(lost, values_->size());
    for (std::size_t i = 0; i < repeats; ++i) {
        values_->push_back(lastValue_);
    }
    values_->push_back(value);
    lastValue_ = value;

    const std::size_t held = values_->size();
    if (held < kMinValues) {
        return;
    }
    const std::uint32_t duration = static_cast<std::uint32_t>(lastDuration_);
    if (currentInterval_ < duration && currentInterval_ <= 3) {
        currentInterval_ *= 2;
    } else if (currentInterval_ != m_settings.interval && duration < m_settings.interval) {
        currentInterval_ = m_settings.interval;
    }
    const Clock::time_point now = now_();
    if (millisecondsBetween(lastStart_, now) < std::int64_t(currentInterval_) || busy_) {
        return;
    }
    busy_ = true;
    lastStart_ = now;
    auto input = buildInput(values_->begin(), held, m_settings.window, m_settings.removeMean, true);
    pending_ = std::make_shared<Pending>();
    executor_([self = shared_from_this(), input, pending = pending_] {
        const boost::system::error_code status =
            pending->cancelled ? boost::system::error_code(boost::asio::error::operation_aborted)
                               : boost::system::error_code();
        self->ComputeFFT(input, status);
    });
}

void FFTwrapper::ComputeFFT(std::shared_ptr<std::vector<double>> data, const boost::system::error_code& status)
{
    if (status) {
        TAVORIN_LOG(0, L"computeGFFT: canceled, " << status.message().c_str());
        return;
    }
    std::unique_lock<std::mutex> window(windowMutex_, std::try_to_lock);
    if (!window.owns_lock()) {
        TAVORIN_LOG(0, L"computeGFFT: destructing, " << status.message().c_str());
        return;
    }
    const auto power = static_cast<unsigned>(std::lround(std::log2(double(data->size() / 2))));
    CreateTransform(power)->fft(data->data());
    {
        std::lock_guard<std::mutex> lock(m_fftMutex);
        busy_ = false;
        pending_.reset();
        lastDuration_ = static_cast<std::int32_t>(millisecondsBetween(lastStart_, now_()));
    }
    if (owner_) {
        owner_->UpdateFFT(channel_, node_, *data);
    }
}

void FFTwrapper::Cancel()
{
    TAVORIN_LOG(1, L"canceling FFTwrapper");
    std::lock_guard<std::mutex> window(windowMutex_);
    {
        std::lock_guard<std::mutex> lock(m_fftMutex);
        if (pending_) {
            pending_->cancelled = true;
            pending_.reset();
        }
    }
    owner_ = nullptr;
}

std::size_t FFTwrapper::Size() const
{
    std::lock_guard<std::mutex> lock(m_fftMutex);
    return values_ ? values_->size() : 0;
}

std::size_t FFTwrapper::Capacity() const
{
    std::lock_guard<std::mutex> lock(m_fftMutex);
    return values_ ? values_->capacity() : 0;
}

std::uint32_t FFTwrapper::CurrentInterval() const
{
    std::lock_guard<std::mutex> lock(m_fftMutex);
    return currentInterval_;
}

bool FFTwrapper::Busy() const
{
    std::lock_guard<std::mutex> lock(m_fftMutex);
    return busy_;
}

}  // namespace tavorin
