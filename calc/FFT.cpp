#include "calc/FFT.h"

#include <boost/asio/error.hpp>
#include <boost/circular_buffer.hpp>
// The factory lives in a static: its creators must not come from Loki's
// small-object allocator, whose singleton may be gone before it.
#define LOKI_FUNCTOR_IS_NOT_A_SMALLOBJECT
#include <loki/Factory.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <numeric>
#include <type_traits>
#include <utility>

#include "dll/DebugLog.h"

namespace tavorin {

// ---- the transform kit ----------------------------------------------------

namespace {

// The stages run in the widest vectors the processor has. Without fused
// multiply-add the wider lanes round exactly as the narrow ones do, so the
// spectrum does not depend on the machine.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TAVORIN_FFT_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define TAVORIN_FFT_WIDE_VECTORS
#endif

// e^(-2πik/n), each from its own cos/sin call (a recurrence would be cheaper
// to build but loses accuracy at the large sizes).
std::complex<double> unitRoot(std::size_t k, std::size_t n)
{
    const double angle = -2.0 * 3.14159265358979323846 * double(k) / double(n);
    return {std::cos(angle), std::sin(angle)};
}

// A complex transform of 2^power values held as separate real and imaginary
// arrays, so that the butterflies of a stage run over contiguous memory.
class ComplexPlan {
public:
    std::size_t size;
    // The input position each place takes before the butterflies (the
    // permutation is its own inverse); read in place order, since scattered
    // writes cost far more than scattered reads at the large sizes.
    std::vector<std::uint32_t> reversed;
    // The stage of half-length h (2, 4 ... size/2) finds its h twiddles from
    // offset h; the stage of half-length 1 multiplies by 1.
    std::vector<double> twiddleRe;
    std::vector<double> twiddleIm;

    explicit ComplexPlan(unsigned power)
        : size(std::size_t(1) << power), reversed(size), twiddleRe(size), twiddleIm(size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            std::uint32_t bits = 0;
            for (unsigned bit = 0; bit < power; ++bit) {
                bits |= std::uint32_t((i >> bit) & 1u) << (power - 1 - bit);
            }
            reversed[i] = bits;
        }
        for (std::size_t half = 2; half < size; half *= 2) {
            // Taken from the roots of the whole size, as a single table
            // would give them, so the values do not depend on the stage.
            const std::size_t stride = size / (2 * half);
            for (std::size_t k = 0; k < half; ++k) {
                const std::complex<double> root = unitRoot(k * stride, size);
                twiddleRe[half + k] = root.real();
                twiddleIm[half + k] = root.imag();
            }
        }
    }

    // re and im hold the input in bit-reversed order, with the stages of
    // half-lengths 1 and 2 already run when firstTwoDone. The early stages
    // run block by block while a block stays in the cache.
    void Run(double* re, double* im, bool firstTwoDone = false) const
    {
        const std::size_t block = std::min(size, kCacheBlock);
        for (std::size_t start = 0; start < size; start += block) {
            Stages(re + start, im + start, block, firstTwoDone ? 4 : 1);
        }
        Stages(re, im, size, block);
    }

    // The butterflies of half-lengths 1 and 2 over four values, read from
    // inRe/inIm before any is written to re/im (which may be the same).
    // The twiddles of the second are 1 and the table's value for -i, kept
    // so the results match the table-driven stages.
    void FirstTwoOfFour(const double* inRe, const double* inIm, double* re, double* im) const
    {
        const double quarterRe = twiddleRe[3];
        const double quarterIm = twiddleIm[3];
        const double sum0Re = inRe[0] + inRe[1];
        const double sum0Im = inIm[0] + inIm[1];
        const double diff0Re = inRe[0] - inRe[1];
        const double diff0Im = inIm[0] - inIm[1];
        const double sum1Re = inRe[2] + inRe[3];
        const double sum1Im = inIm[2] + inIm[3];
        const double diff1Re = inRe[2] - inRe[3];
        const double diff1Im = inIm[2] - inIm[3];
        const double turnedRe = diff1Re * quarterRe - diff1Im * quarterIm;
        const double turnedIm = diff1Re * quarterIm + diff1Im * quarterRe;
        re[0] = sum0Re + sum1Re;
        im[0] = sum0Im + sum1Im;
        re[2] = sum0Re - sum1Re;
        im[2] = sum0Im - sum1Im;
        re[1] = diff0Re + turnedRe;
        im[1] = diff0Im + turnedIm;
        re[3] = diff0Re - turnedRe;
        im[3] = diff0Im - turnedIm;
    }

private:
    static constexpr std::size_t kCacheBlock = 2048;

    // The stages of half-length firstHalf and up over `length` values, two
    // at a time where they can: the same butterflies with half the passes.
    TAVORIN_FFT_WIDE_VECTORS void Stages(double* re, double* im, std::size_t length, std::size_t firstHalf) const
    {
        std::size_t half = firstHalf;
        if (half == 1) {
            for (std::size_t i = 0; i < length; i += 4) {
                FirstTwoOfFour(re + i, im + i, re + i, im + i);
            }
            half = 4;
        }
        for (; half < length; half *= 4) {
            if (4 * half <= length) {
                TwoStages(re, im, length, half);
            } else {
                OneStage(re, im, length, half);
                break;
            }
        }
    }

    void OneStage(double* re, double* im, std::size_t length, std::size_t half) const
    {
        const double* __restrict wRe = twiddleRe.data() + half;
        const double* __restrict wIm = twiddleIm.data() + half;
        for (std::size_t start = 0; start < length; start += 2 * half) {
            double* __restrict aRe = re + start;
            double* __restrict aIm = im + start;
            double* __restrict bRe = aRe + half;
            double* __restrict bIm = aIm + half;
            // The halves never overlap: lets the compiler pair the lanes.
#pragma GCC ivdep
            for (std::size_t k = 0; k < half; ++k) {
                const double oddRe = bRe[k] * wRe[k] - bIm[k] * wIm[k];
                const double oddIm = bRe[k] * wIm[k] + bIm[k] * wRe[k];
                bRe[k] = aRe[k] - oddRe;
                bIm[k] = aIm[k] - oddIm;
                aRe[k] += oddRe;
                aIm[k] += oddIm;
            }
        }
    }

    // The stages of half-lengths half and 2·half in one pass over groups of
    // four quarters a, b, c, d.
    void TwoStages(double* re, double* im, std::size_t length, std::size_t half) const
    {
        const double* __restrict w1Re = twiddleRe.data() + half;
        const double* __restrict w1Im = twiddleIm.data() + half;
        const double* __restrict w2Re = twiddleRe.data() + 2 * half;
        const double* __restrict w2Im = twiddleIm.data() + 2 * half;
        const double* __restrict w3Re = twiddleRe.data() + 3 * half;
        const double* __restrict w3Im = twiddleIm.data() + 3 * half;
        for (std::size_t start = 0; start < length; start += 4 * half) {
            double* __restrict aRe = re + start;
            double* __restrict aIm = im + start;
            double* __restrict bRe = aRe + half;
            double* __restrict bIm = aIm + half;
            double* __restrict cRe = bRe + half;
            double* __restrict cIm = bIm + half;
            double* __restrict dRe = cRe + half;
            double* __restrict dIm = cIm + half;
            // The quarters never overlap: lets the compiler pair the lanes.
#pragma GCC ivdep
            for (std::size_t k = 0; k < half; ++k) {
                const double b1Re = bRe[k] * w1Re[k] - bIm[k] * w1Im[k];
                const double b1Im = bRe[k] * w1Im[k] + bIm[k] * w1Re[k];
                const double d1Re = dRe[k] * w1Re[k] - dIm[k] * w1Im[k];
                const double d1Im = dRe[k] * w1Im[k] + dIm[k] * w1Re[k];
                const double aSumRe = aRe[k] + b1Re;
                const double aSumIm = aIm[k] + b1Im;
                const double aDiffRe = aRe[k] - b1Re;
                const double aDiffIm = aIm[k] - b1Im;
                const double cSumRe = cRe[k] + d1Re;
                const double cSumIm = cIm[k] + d1Im;
                const double cDiffRe = cRe[k] - d1Re;
                const double cDiffIm = cIm[k] - d1Im;
                const double c2Re = cSumRe * w2Re[k] - cSumIm * w2Im[k];
                const double c2Im = cSumRe * w2Im[k] + cSumIm * w2Re[k];
                const double d2Re = cDiffRe * w3Re[k] - cDiffIm * w3Im[k];
                const double d2Im = cDiffRe * w3Im[k] + cDiffIm * w3Re[k];
                aRe[k] = aSumRe + c2Re;
                aIm[k] = aSumIm + c2Im;
                cRe[k] = aSumRe - c2Re;
                cIm[k] = aSumIm - c2Im;
                bRe[k] = aDiffRe + d2Re;
                bIm[k] = aDiffIm + d2Im;
                dRe[k] = aDiffRe - d2Re;
                dIm[k] = aDiffIm - d2Im;
            }
        }
    }
};

// A transform of 2^power real values: the even and odd values as one
// complex input of half the size, then the two spectra pulled apart.
struct RealPlan {
    ComplexPlan half;
    // e^(-2πik/2^power) for k below half the size.
    std::vector<double> rootRe;
    std::vector<double> rootIm;

    explicit RealPlan(unsigned power) : half(power - 1), rootRe(half.size), rootIm(half.size)
    {
        for (std::size_t k = 0; k < half.size; ++k) {
            const std::complex<double> root = unitRoot(k, 2 * half.size);
            rootRe[k] = root.real();
            rootIm[k] = root.imag();
        }
    }
};

// The working arrays of the calling thread, kept between transforms.
struct Scratch {
    std::vector<double> re;
    std::vector<double> im;

    void Reserve(std::size_t n)
    {
        if (re.size() < n) {
            re.resize(n);
            im.resize(n);
        }
    }
};

thread_local Scratch scratch;

void complexTransform(const ComplexPlan& plan, double* data)
{
    scratch.Reserve(plan.size);
    double* re = scratch.re.data();
    double* im = scratch.im.data();
    for (std::size_t i = 0; i < plan.size; ++i) {
        const std::size_t from = plan.reversed[i];
        re[i] = data[2 * from];
        im[i] = data[2 * from + 1];
    }
    plan.Run(re, im);
    for (std::size_t i = 0; i < plan.size; ++i) {
        data[2 * i] = re[i];
        data[2 * i + 1] = im[i];
    }
}

// data: 2^power complex values. Returns false, with data untouched, when an
// imaginary part is not zero; the check rides on the gather, which reads
// the same cache lines.
bool realTransform(const RealPlan& plan, double* data)
{
    const std::size_t m = plan.half.size;
    const std::size_t n = 2 * m;
    scratch.Reserve(m);
    double* re = scratch.re.data();
    double* im = scratch.im.data();
    bool imaginary = false;
    for (std::size_t i = 0; i < m; i += 4) {
        double even[4];
        double odd[4];
        for (std::size_t j = 0; j < 4; ++j) {
            const double* pair = data + 4 * std::size_t(plan.half.reversed[i + j]);
            even[j] = pair[0];
            odd[j] = pair[2];
            imaginary |= (pair[1] != 0.0) | (pair[3] != 0.0);
        }
        plan.half.FirstTwoOfFour(even, odd, re + i, im + i);
    }
    if (imaginary) {
        return false;
    }
    plan.half.Run(re, im, true);
    // Z = E + iO with E, O the spectra of the even and odd values:
    // E[k] = (Z[k] + conj Z[m-k]) / 2, O[k] = (Z[k] - conj Z[m-k]) / 2i,
    // X[k] = E[k] + e^(-2πik/n) O[k], and X[n-k] = conj X[k].
    data[0] = re[0] + im[0];
    data[1] = 0.0;
    data[n] = re[0] - im[0];
    data[n + 1] = 0.0;
    // Two bins at a time in vectors of two doubles: each lane does exactly
    // the arithmetic of the one-bin loop below, in the same order.
    using Pair = double __attribute__((vector_size(16)));
    const auto load = [](const double* at) {
        Pair v;
        std::memcpy(&v, at, sizeof v);
        return v;
    };
    const auto store = [](double* at, Pair v) { std::memcpy(at, &v, sizeof v); };
    const auto swapped = [](Pair v) { return Pair{v[1], v[0]}; };
    const auto firsts = [](Pair a, Pair b) { return Pair{a[0], b[0]}; };
    const auto seconds = [](Pair a, Pair b) { return Pair{a[1], b[1]}; };
    const double* rootRe = plan.rootRe.data();
    const double* rootIm = plan.rootIm.data();
    std::size_t k = 1;
    for (; k + 1 < m; k += 2) {
        const Pair zRe = load(re + k);
        const Pair zIm = load(im + k);
        const Pair mirrorRe = swapped(load(re + m - k - 1));
        const Pair mirrorIm = swapped(load(im + m - k - 1));
        const Pair evenRe = 0.5 * (zRe + mirrorRe);
        const Pair evenIm = 0.5 * (zIm - mirrorIm);
        const Pair oddRe = 0.5 * (zIm + mirrorIm);
        const Pair oddIm = 0.5 * (mirrorRe - zRe);
        const Pair wRe = load(rootRe + k);
        const Pair wIm = load(rootIm + k);
        const Pair valueRe = evenRe + wRe * oddRe - wIm * oddIm;
        const Pair valueIm = evenIm + wRe * oddIm + wIm * oddRe;
        const Pair conjugateIm = -valueIm;
        store(data + 2 * k, firsts(valueRe, valueIm));
        store(data + 2 * k + 2, seconds(valueRe, valueIm));
        store(data + 2 * (n - k), firsts(valueRe, conjugateIm));
        store(data + 2 * (n - k - 1), seconds(valueRe, conjugateIm));
    }
    for (; k < m; ++k) {
        const std::size_t mirror = m - k;
        const double evenRe = 0.5 * (re[k] + re[mirror]);
        const double evenIm = 0.5 * (im[k] - im[mirror]);
        const double oddRe = 0.5 * (im[k] + im[mirror]);
        const double oddIm = 0.5 * (re[mirror] - re[k]);
        const double valueRe = evenRe + rootRe[k] * oddRe - rootIm[k] * oddIm;
        const double valueIm = evenIm + rootRe[k] * oddIm + rootIm[k] * oddRe;
        data[2 * k] = valueRe;
        data[2 * k + 1] = valueIm;
        data[2 * (n - k)] = valueRe;
        data[2 * (n - k) + 1] = -valueIm;
    }
    return true;
}

}  // namespace

template <unsigned P, class T, class Base>
class GFFT : public Base {
public:
    static constexpr std::size_t kSize = std::size_t(1) << P;

    // The factory's creator: the caller owns the object.
    static Base* Create() { return new GFFT(); }

    // Real input, the windows' case, takes the transform of half the size.
    void fft(T* data) override
    {
        static_assert(std::is_same<T, double>::value, "the plans hold doubles");
        static const RealPlan realPlan(P);
        if (!realTransform(realPlan, data)) {
            static const ComplexPlan complexPlan(P);
            complexTransform(complexPlan, data);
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

// values: a range of `count` values, oldest first. input is overwritten;
// its capacity is kept, so a window reusing it touches no fresh memory.
template <class Iterator>
void buildInput(Iterator first, std::size_t count, FFTWindowFunction window, bool removeMean, bool cachedWeights,
                std::vector<double>& input)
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
    input.resize(2 * n);
    double* out = input.data();
    Iterator value = first + (count - n);
    for (std::size_t i = 0; i < n; ++i, ++value) {
        const double centred = *value - mean;
        out[2 * i] = weights ? centred * (*weights)[i] : centred;
        out[2 * i + 1] = 0.0;
    }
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
    auto input = std::make_shared<std::vector<double>>();
    buildInput(values.begin(), values.size(), window, removeMean, cachedWeights, *input);
    return input;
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
    // The previous computation is over (busy_ was clear), so nothing reads
    // the buffer any more.
    if (!input_) {
        input_ = std::make_shared<std::vector<double>>();
    }
    buildInput(values_->begin(), held, m_settings.window, m_settings.removeMean, true, *input_);
    pending_ = std::make_shared<Pending>();
    executor_([self = shared_from_this(), input = input_, pending = pending_] {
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
    if (!transform_ || transformPower_ != power) {
        transform_ = CreateTransform(power);
        transformPower_ = power;
    }
    transform_->fft(data->data());
    const Clock::time_point finished = now_();
    // Handed over before the window is free again: the next computation
    // rebuilds its input in this very buffer.
    if (owner_) {
        owner_->UpdateFFT(channel_, node_, *data);
    }
    std::lock_guard<std::mutex> lock(m_fftMutex);
    busy_ = false;
    pending_.reset();
    lastDuration_ = static_cast<std::int32_t>(millisecondsBetween(lastStart_, finished));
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
