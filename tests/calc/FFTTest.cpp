/*
 * Checks a power-of-two Fourier transform and the sliding sample window that feeds it. The
 * transform works in place on interleaved real and imaginary doubles, and its results are held
 * against a directly summed transform, recorded bins and linearity. The window tests pass values
 * to AddFFTValue with a clock that moves only when a test moves it and a job queue that runs only
 * when a test drains it, so timing and handover repeat exactly. Spectra come back through the
 * owner's UpdateFFT. The settings behind InitFFT are shared by all windows, so the window tests
 * that change them put the defaults back. The final test swaps the queue for a real thread.
 */
#include "calc/FFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <condition_variable>
#include <deque>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::LogCapture;
using Clock = FFTwrapper::Clock;
using namespace std::chrono_literals;

constexpr double kTwoPi = 6.283185307179586;

// Pairs interleaved doubles into complex bins. Testing i + 1 against the size, rather than i
// against size - 1, keeps an empty vector from wrapping the unsigned arithmetic; a stray odd
// element at the end is dropped, so 5 doubles give 2 bins.
std::vector<std::complex<double>> bins(const std::vector<double>& spectrum)
{
    std::vector<std::complex<double>> result;
    for (std::size_t i = 0; i + 1 < spectrum.size(); i += 2) {
        result.emplace_back(spectrum[i], spectrum[i + 1]);
    }
    return result;
}

// ---- the transform ----------------------------------------------------------

TEST(GFFT, MatchesTheDirectTransform)
{
    std::mt19937 random(51);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    // The direct sum costs n * n terms, about 16.8 million at 4096 points, which is why the sizes
    // stop there; larger ones are covered by known tones, recorded bins and linearity.
    for (unsigned power = 6; power <= 12; ++power) {
        const std::size_t n = std::size_t(1) << power;
        std::vector<double> data(2 * n);
        for (double& v : data) {
            v = value(random);
        }
        // fft overwrites its argument, so the direct sum needs a copy taken beforehand.
        const std::vector<double> input = data;
        FFTwrapper::CreateTransform(power)->fft(data.data());

        double worst = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            std::complex<double> expected = 0.0;
            for (std::size_t j = 0; j < n; ++j) {
                // The exponential repeats every n steps, so reducing k * j first keeps the angle
                // within one turn and its rounding error small: for n = 64 and k = j = 63, 3969 %
                // 64 = 1. The minus sign and the missing 1/n factor fix the convention the
                // transform must follow.
                const double angle = -kTwoPi * double((k * j) % n) / double(n);
                expected += std::complex<double>(input[2 * j], input[2 * j + 1]) * std::polar(1.0, angle);
            }
            worst = std::max(worst, std::abs(expected - std::complex<double>(data[2 * k], data[2 * k + 1])));
        }
        // The allowed error grows with the number of summed terms: 6.4e-8 for 64 points, about
        // 4.1e-6 for 4096.
        EXPECT_LT(worst, 1e-9 * double(n)) << "N=" << n;
    }
}

TEST(GFFT, LargestSizeResolvesKnownTones)
{
    const std::size_t n = std::size_t(1) << 17;
    const std::size_t cosineBin = 1000;
    const std::size_t sineBin = 40000;
    std::vector<double> data(2 * n, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        // Only the even slots are filled, so the input is purely real. The product is reduced
        // modulo n while still an integer; sineBin * j reaches about 5.2e9, but even a wrap at 32
        // bits would leave the remainder right, because n is a power of two.
        data[2 * j] = std::cos(kTwoPi * double(cosineBin * j % n) / double(n)) +
                      0.5 * std::sin(kTwoPi * double(sineBin * j % n) / double(n));
    }
    FFTwrapper::CreateTransform(17)->fft(data.data());
    const auto x = bins(data);

    const double tolerance = 1e-9 * double(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> expected = 0.0;
        // A real tone splits evenly between its bin and the mirror at n - k. The cosine of
        // amplitude 1 leaves n/2 = 65536 in bins 1000 and 130072; the sine of amplitude 0.5 leaves
        // -32768i in bin 40000 and +32768i in bin 91072.
        if (k == cosineBin || k == n - cosineBin) {
            expected = double(n) / 2;
        } else if (k == sineBin) {
            expected = std::complex<double>(0, -double(n) / 4);
        } else if (k == n - sineBin) {
            expected = std::complex<double>(0, double(n) / 4);
        }
        // ASSERT stops at the first bad bin; a broken transform would otherwise report up to
        // 131072 failures.
        ASSERT_LT(std::abs(x[k] - expected), tolerance) << "bin " << k;
    }
}

// Bins recorded from the plain radix-2 complex transform of this signal;
// the transform must keep them.
double recordedSignal(std::size_t j)
{
    // The last term walks through the multiples of 1/101 in scrambled order with period 101: j =
    // 1, 2, 3 give 41/101, 82/101 and 22/101. Changing any constant here invalidates the whole
    // table of recorded bins.
    return std::sin(0.01 * double(j)) + 0.25 * std::cos(0.37 * double(j)) + double((j * 7919) % 101) / 101.0;
}

TEST(GFFT, RealInputKeepsTheRecordedBins)
{
    struct Bin {
        unsigned power;
        std::size_t k;
        double re;
        double im;
    };
    // For 64 points the table holds bins 0 to 32, which determine the rest because the input is
    // real. For 131072 points it samples both ends and the surroundings of the middle bin 65536.
    // Bins 0 and n/2 have no imaginary part, since each is its own mirror.
    const Bin recorded[] = {
        {6, 0, 50.314876069966985, 0},
        {6, 1, -2.1001819536467425, 6.1122931713437527},
        {6, 2, -1.1563657966805168, 5.2539387293956867},
        {6, 3, -3.0251500961005462, 3.2491825037539619},
        {6, 4, 5.1220551419034566, -2.8749902745081726},
        {6, 5, -0.29628927623233126, 0.12173505360649114},
        {6, 6, 0.26076317912603753, 0.44303124781909808},
        {6, 7, -0.9010310173144348, 0.3679172545131556},
        {6, 8, 0.017505436882074218, -0.063343842760075653},
        {6, 9, -1.0304643302717396, 0.3243620762598397},
        {6, 10, -0.061504846029759447, -0.92169946744222009},
        {6, 11, -1.0829073807387535, 0.27070939842053215},
        {6, 12, -0.098356251946992157, -4.7805999338750338},
        {6, 13, -1.1099004159621018, 0.22492659777980495},
        {6, 14, -0.11876292385114301, 3.5016510008183559},
        {6, 15, -1.1257147604482669, 0.1870045979951471},
        {6, 16, -0.1312634839032932, 1.1704298503224528},
        {6, 17, -1.1357552420351797, 0.15515755724309435},
        {6, 18, -0.13943310920140706, 0.44434957140749565},
        {6, 19, -1.1424720148003631, 0.12780640308676047},
        {6, 20, -0.14500047779023695, -0.083481097150924111},
        {6, 21, -1.1471145811239389, 0.10376000414716013},
        {6, 22, -0.14888721249152595, -0.72798744044554742},
        {6, 23, -1.1503743244153875, 0.082137521368401717},
        {6, 24, -0.15161926424687927, -2.3421917341597132},
        {6, 25, -1.1526558225334422, 0.06227668159531366},
        {6, 26, -0.15351041049774991, 10.206012299417432},
        {6, 27, -1.1542036326675922, 0.043663353871279495},
        {6, 28, -0.15475143024253724, 1.531297409808001},
        {6, 29, -1.1551659128048593, 0.025881204943140945},
        {6, 30, -0.15545595787785937, 0.55170045184367167},
        {6, 31, -1.1556276321046239, 0.008575344135719476},
        {6, 32, -0.15568446986971907, 0},
        {17, 0, 65065.145974288629, 0},
        {17, 1, 178.0213523635112, 0.29999829205863637},
        {17, 2, 178.03362633017997, 0.60003793509798686},
        {17, 209, -47270.147579403005, -16642.501669485064},
        {17, 1000, -7.7468345770859974, -13.60565856957524},
        {17, 7919, 3.4672582571562214, -27.345888629805692},
        {17, 32768, 2.8240417285996955, 0.1428842688237637},
        {17, 40000, 0.30358191538751794, -0.069690565788356862},
        {17, 65535, 1.8316412903808299, -0.00035587878029627595},
        {17, 65536, 1.8316402988348273, 0},
        {17, 65537, 1.8316412903808583, 0.00035587878031370646},
        {17, 100003, 1.2683326845135876, 2.3235412502321657},
        {17, 131071, 178.02135236351171, -0.29999829205871709},
    };
    for (const unsigned power : {6u, 17u}) {
        const std::size_t n = std::size_t(1) << power;
        std::vector<double> data(2 * n, 0.0);
        for (std::size_t j = 0; j < n; ++j) {
            data[2 * j] = recordedSignal(j);
        }
        FFTwrapper::CreateTransform(power)->fft(data.data());
        const auto x = bins(data);
        for (const Bin& bin : recorded) {
            if (bin.power != power) {
                continue;
            }
            const std::complex<double> expected(bin.re, bin.im);
            // The tolerance is relative to the bin, so small bins are held as tightly as large
            // ones: bin 8 of 64, of magnitude 0.066, may be off by about 6.6e-11. In the mirror
            // check the modulo matters for bin 0, whose mirror index n would otherwise lie past
            // the end.
            EXPECT_LE(std::abs(x[bin.k] - expected), 1e-9 * std::abs(expected)) << "N=" << n << " bin " << bin.k;
            // The upper half mirrors the lower one.
            EXPECT_LE(std::abs(x[(n - bin.k) % n] - std::conj(expected)), 1e-9 * std::abs(expected))
                << "N=" << n << " bin " << n - bin.k;
        }
    }
}

// Real input takes its own road: by linearity the transforms of x and y
// must add up to the complex transform of x + iy, at every size.
TEST(GFFT, RealInputAgreesWithComplexInputAtEverySize)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (unsigned power = 6; power <= 17; ++power) {
        const std::size_t n = std::size_t(1) << power;
        std::vector<double> real(2 * n, 0.0);
        std::vector<double> imaginary(2 * n, 0.0);
        std::vector<double> both(2 * n);
        for (std::size_t j = 0; j < n; ++j) {
            // Both parts of the complex input are also stored alone in the real slots of their own
            // arrays, so two of the three transforms see purely real data.
            both[2 * j] = real[2 * j] = value(random);
            both[2 * j + 1] = imaginary[2 * j] = value(random);
        }
        const auto transform = FFTwrapper::CreateTransform(power);
        transform->fft(real.data());
        transform->fft(imaginary.data());
        transform->fft(both.data());
        double worst = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            // Multiplying the second spectrum by i restores the role its input plays in the
            // combined signal: X + iY.
            const std::complex<double> sum = std::complex<double>(real[2 * k], real[2 * k + 1]) +
                                             std::complex<double>(0, 1) *
                                                 std::complex<double>(imaginary[2 * k], imaginary[2 * k + 1]);
            worst = std::max(worst, std::abs(sum - std::complex<double>(both[2 * k], both[2 * k + 1])));
        }
        EXPECT_LT(worst, 1e-12 * double(n)) << "N=" << n;
    }
}


// The real-input path learns that an input is not real only while it reads
// it; a lone imaginary part, wherever it lies, must still give the
// transform of the input as it was handed over.
TEST(GFFT, ALoneImaginaryPartAnywhereGivesTheComplexTransform)
{
    constexpr unsigned kPower = 6;
    constexpr std::size_t n = std::size_t(1) << kPower;
    // The positions are the first value, the second, one just past the middle (n/2 = 32) and the
    // last, so the imaginary part turns up at different stages of the reading.
    for (const std::size_t at : {std::size_t(0), std::size_t(1), std::size_t(33), n - 1}) {
        std::vector<double> data(2 * n, 0.0);
        for (std::size_t j = 0; j < n; ++j) {
            data[2 * j] = std::cos(0.3 * double(j)) + 0.1 * double(j % 5);
        }
        // The imaginary part of value j sits in slot 2j + 1, so position 33 changes slot 67 and
        // leaves the other 63 imaginary slots at zero.
        data[2 * at + 1] = -0.75;
        const std::vector<double> input = data;
        FFTwrapper::CreateTransform(kPower)->fft(data.data());
        for (std::size_t k = 0; k < n; ++k) {
            std::complex<double> expected = 0.0;
            for (std::size_t j = 0; j < n; ++j) {
                expected += std::complex<double>(input[2 * j], input[2 * j + 1]) *
                            std::polar(1.0, -kTwoPi * double((k * j) % n) / double(n));
            }
            EXPECT_LT(std::abs(expected - std::complex<double>(data[2 * k], data[2 * k + 1])), 1e-9)
                << "imaginary part at " << at << ", bin " << k;
        }
    }
}

TEST(GFFT, EveryExponentFromSixToSeventeenIsServed)
{
    for (unsigned power = 6; power <= 17; ++power) {
        EXPECT_NE(FFTwrapper::CreateTransform(power), nullptr) << power;
    }
    // Exponents outside 6 to 17 must raise an exception and not return a null pointer; callers
    // here dereference the result unchecked.
    EXPECT_ANY_THROW(FFTwrapper::CreateTransform(5));
    EXPECT_ANY_THROW(FFTwrapper::CreateTransform(18));
}

// ---- the window -------------------------------------------------------------

struct Delivered {
    ChannelSpec channel;
    unsigned node;
    // A copy, because the window reuses its own buffer for the next spectrum.
    std::vector<double> spectrum;
    Clock::time_point when;
    // Where the window kept the spectrum.
    const double* buffer;
};

// Keeps each delivery together with the time at which it arrived. The clock is held by reference,
// so the stamp shows the time the test has set at that moment, not the time of construction.
class RecordingOwner : public FFTOwner {
public:
    explicit RecordingOwner(const Clock::time_point& clock) : clock_(clock) {}
    void UpdateFFT(const ChannelSpec& channel, unsigned int node, const std::vector<double>& spectrum) override
    {
        // The address is taken from the argument, not from the stored copy. It serves only to
        // compare buffers between deliveries and must not be read through later.
        delivered.push_back({channel, node, spectrum, clock_, spectrum.data()});
    }
    std::vector<Delivered> delivered;

private:
    const Clock::time_point& clock_;
};

class FFTWindow : public ::testing::Test {
protected:
    void TearDown() override { FFTwrapper::InitFFT(FFTSettings()); }

    // Settings go in before the window is built. The window gets a plain pointer to the owner and
    // callbacks that capture the fixture, so it must not be used after the fixture is gone. The
    // post callback only queues; nothing is computed until runJobs.
    std::shared_ptr<FFTwrapper> makeWindow(const FFTSettings& settings)
    {
        FFTwrapper::InitFFT(settings);
        return std::make_shared<FFTwrapper>(
            &owner, 3, channel, [this](FFTwrapper::Job job) { jobs.push_back(std::move(job)); },
            [this] { return clock; });
    }

    // The FFT thread's turn: runs what has been posted.
    void runJobs()
    {
        // Each job leaves the queue before it runs, so a job could post another without disturbing
        // the loop, which would then run that one too. It is destroyed at the end of its pass,
        // releasing any window reference it holds.
        while (!jobs.empty()) {
            FFTwrapper::Job job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }

    // Long after the window's creation, 64 ones: one computation posted.
    void startComputation(FFTwrapper& window)
    {
        // The whole second passes before the first value, and all 64 share one time. In a window
        // that starts empty, only the 64th value reaches the minimum for a computation, so exactly
        // one job is left waiting.
        clock += 1s;
        for (int i = 0; i < 64; ++i) {
            window.AddFFTValue(1.0, 0);
        }
    }

    // Runs the computation without moving the clock, so it appears to take no time and the window
    // is free again for the next value.
    void addAndRun(FFTwrapper& window, double value, unsigned lost = 0)
    {
        window.AddFFTValue(value, lost);
        runJobs();
    }

    // Declared before owner, which keeps a reference to it.
    Clock::time_point clock{Clock::time_point() + 1000h};
    ChannelSpec channel{VALUE_ACCELERATION, 2, 0, GROUP_NONE, FUNCTION_FFT};
    RecordingOwner owner{clock};
    // Declared last and so destroyed first: a job never run may hold the last reference to its
    // window, which then goes while owner and clock still exist.
    std::deque<FFTwrapper::Job> jobs;
};

// Powers are forced into 6 to 17, the range CreateTransform accepts: 3 becomes 6 and 20 becomes
// 17. An interval of 1 passes through unchanged.
TEST_F(FFTWindow, InitClampsThePowerButNotTheInterval)
{
    const struct {
        unsigned power, expected;
    } cases[] = {{3, 6}, {6, 6}, {12, 12}, {17, 17}, {20, 17}};
    for (const auto& c : cases) {
        FFTwrapper::InitFFT(FFTSettings(c.power, 1, FFT_WINDOW_HANN, true));
        const FFTSettings s = FFTwrapper::Settings();
        EXPECT_EQ(s.power, c.expected);
        EXPECT_EQ(s.interval, 1u);
        EXPECT_EQ(s.window, FFT_WINDOW_HANN);
        EXPECT_TRUE(s.removeMean);
    }
}

TEST_F(FFTWindow, NothingBelowSixtyFourValuesThenAllOnesGiveOnlyTheDcBin)
{
    // A power of 10 allows 1024 values, yet the first spectrum comes at 64: the power is an upper
    // limit, not a fill to wait for.
    auto window = makeWindow(FFTSettings(10, 0, FFT_WINDOW_RECTANGULAR, false));
    clock += 1s;
    for (int i = 0; i < 63; ++i) {
        window->AddFFTValue(1.0, 0);
    }
    EXPECT_TRUE(jobs.empty());
    addAndRun(*window, 1.0);

    ASSERT_EQ(owner.delivered.size(), 1u);
    const Delivered& d = owner.delivered[0];
    EXPECT_EQ(d.node, 3u);
    EXPECT_EQ(d.channel.ToString(), channel.ToString());
    const auto x = bins(d.spectrum);
    ASSERT_EQ(x.size(), 64u);
    // The DC bin is the plain sum of the inputs, 64 ones, without scaling.
    EXPECT_NEAR(x[0].real(), 64.0, 1e-12);
    for (std::size_t k = 1; k < x.size(); ++k) {
        EXPECT_NEAR(std::abs(x[k]), 0.0, 1e-12) << k;
    }
}

TEST_F(FFTWindow, CosineFallsIntoItsBinAndItsMirror)
{
    auto window = makeWindow(FFTSettings(6, 0, FFT_WINDOW_RECTANGULAR, false));
    clock += 1s;
    for (int n = 0; n < 64; ++n) {
        addAndRun(*window, std::cos(kTwoPi * 5 * n / 64));
    }
    ASSERT_EQ(owner.delivered.size(), 1u);
    const auto x = bins(owner.delivered[0].spectrum);
    for (std::size_t k = 0; k < x.size(); ++k) {
        // An amplitude of 1 over 64 points gives 64/2 = 32 in bin 5 and in its mirror, 64 - 5 =
        // 59.
        EXPECT_NEAR(std::abs(x[k]), (k == 5 || k == 59) ? 32.0 : 0.0, 1e-12) << k;
    }
}

TEST(FFTWindowWeights, EndsAndMiddlesForSixtyFourValues)
{
    // The triangle rises as (2i + 1)/64, so it runs from 1/64 to 63/64 and touches neither 0 nor
    // 1. Hamming begins at 0.54 - 0.46 = 0.08. Blackman begins at 0.006879, not at the 0 that the
    // coefficients 0.42, 0.5 and 0.08 would give. The value 9 names no window and must act as the
    // rectangle.
    const struct {
        FFTWindowFunction window;
        std::size_t index;
        double weight;
        double tolerance;
    } cases[] = {
        {FFT_WINDOW_TRIANGULAR, 0, 0.015625, 1e-15},  {FFT_WINDOW_TRIANGULAR, 63, 0.015625, 1e-15},
        {FFT_WINDOW_TRIANGULAR, 31, 0.984375, 1e-15}, {FFT_WINDOW_TRIANGULAR, 32, 0.984375, 1e-15},
        {FFT_WINDOW_HAMMING, 0, 0.08, 1e-15},         {FFT_WINDOW_HANN, 0, 0.0, 0.0},
        {FFT_WINDOW_BLACKMAN, 0, 0.006879, 1e-12},    {FFT_WINDOW_RECTANGULAR, 17, 1.0, 0.0},
        {FFTWindowFunction(9), 0, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        const std::vector<double> computed = FFTwrapper::WindowWeights(64, c.window);
        EXPECT_NEAR(computed[c.index], c.weight, c.tolerance) << c.window << " at " << c.index;
        // Cached weights must match computed ones exactly, with no tolerance.
        EXPECT_EQ(*FFTwrapper::CachedWindowWeights(64, c.window), computed) << c.window;
    }
    // A triangle over a constant 1: half the rectangle's sum.
    const auto input = FFTwrapper::BuildInput(std::vector<double>(64, 1.0), FFT_WINDOW_TRIANGULAR, false);
    FFTwrapper::CreateTransform(6)->fft(input->data());
    // Both halves of the triangle add up the odd numbers 1 to 63 over 64: 2 * 1024 / 64 = 32.
    EXPECT_NEAR((*input)[0], 32.0, 1e-12);
}

TEST(FFTWindowInput, NewestStretchWithTheMeanOfEverything)
{
    std::vector<double> values(100);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = double(i);
    }
    // Of 100 values the newest 64 are used, starting at 36, the largest power of two that fits.
    // The mean comes from all 100, so it is 49.5 and not the 67.5 of the stretch itself. That
    // leaves a DC bin of 64 * (67.5 - 49.5) = 1152. The cached flag must not change any of this.
    for (const bool cached : {true, false}) {
        const auto input = FFTwrapper::BuildInput(values, FFT_WINDOW_RECTANGULAR, true, cached);
        ASSERT_EQ(input->size(), 128u);
        EXPECT_EQ((*input)[0], 36.0 - 49.5);
        EXPECT_EQ((*input)[1], 0.0);
        FFTwrapper::CreateTransform(6)->fft(input->data());
        EXPECT_NEAR((*input)[0], 1152.0, 1e-9);
    }
    // 4.25 and the sum of 80 of them, 340, are exact in binary, so the mean is exact too and the
    // result can be compared with 0.0 directly.
    const auto constant = FFTwrapper::BuildInput(std::vector<double>(80, 4.25), FFT_WINDOW_HANN, true);
    for (double v : *constant) {
        EXPECT_EQ(v, 0.0);
    }
}

TEST_F(FFTWindow, ConstantWithMeanRemovalGivesZeros)
{
    auto window = makeWindow(FFTSettings(6, 0, FFT_WINDOW_BLACKMAN, true));
    clock += 1s;
    for (int i = 0; i < 64; ++i) {
        addAndRun(*window, 7.5);
    }
    ASSERT_EQ(owner.delivered.size(), 1u);
    // With the mean gone, nothing is left to leak into neighbouring bins, whatever the window
    // function.
    for (double v : owner.delivered[0].spectrum) {
        EXPECT_EQ(v, 0.0);
    }
}

TEST_F(FFTWindow, BinsFollowTheFillUpToThePowerAndShrinkWhenItIsLowered)
{
    auto window = makeWindow(FFTSettings(10, 0, FFT_WINDOW_RECTANGULAR, false));
    clock += 1s;
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 1500; ++i) {
        addAndRun(*window, double(i % 7));
        if (owner.delivered.empty()) {
            continue;
        }
        const std::size_t bins = owner.delivered.back().spectrum.size() / 2;
        // Notes a size only when it differs from the last one, so a size that dropped back would
        // show up as an extra entry. The 127th value still gives 64 bins, the 128th gives 128.
        if ((sizes.empty() || sizes.back() != bins)) {
            sizes.push_back(bins);
        }
    }
    // With an interval of 0, every value from the 64th on yields a spectrum.
    EXPECT_EQ(owner.delivered.size(), 1500u - 63u);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{64, 128, 256, 512, 1024}));
    EXPECT_EQ(window->Capacity(), 1024u);

    // New settings reach a window that already exists: its next value cuts 1024 held values down
    // to 64. The spectrum then has 128 doubles, two per bin.
    FFTwrapper::InitFFT(FFTSettings(6, 0, FFT_WINDOW_RECTANGULAR, false));
    addAndRun(*window, 1.0);
    EXPECT_EQ(window->Capacity(), 64u);
    EXPECT_EQ(window->Size(), 64u);
    EXPECT_EQ(owner.delivered.back().spectrum.size(), 128u);
}

TEST_F(FFTWindow, LostSamplesRepeatTheLastValueAtMostAsOftenAsHeld)
{
    auto window = makeWindow(FFTSettings());
    // Nothing is held yet, so there is no last value to repeat and the 5 lost samples are ignored.
    window->AddFFTValue(1.0, 5);
    EXPECT_EQ(window->Size(), 1u);
    for (int i = 0; i < 9; ++i) {
        window->AddFFTValue(2.0, 0);
    }
    // Ten values are held, so the 50 lost samples are capped at 10 repeats: 10 + 10 + 1 = 21. The
    // next call adds one repeat and its own value, making 23.
    window->AddFFTValue(3.0, 50);
    EXPECT_EQ(window->Size(), 21u);
    window->AddFFTValue(4.0, 1);
    EXPECT_EQ(window->Size(), 23u);
}

TEST_F(FFTWindow, SlowComputationsDoubleAShortIntervalUntilOneIsFast)
{
    auto window = makeWindow(FFTSettings(6, 2, FFT_WINDOW_RECTANGULAR, false));
    for (int i = 0; i < 63; ++i) {
        window->AddFFTValue(1.0, 0);
    }
    // The value arrives after `wait`; its computation then takes `duration`.
    const struct {
        std::chrono::milliseconds wait;
        unsigned interval;
        std::chrono::milliseconds duration;
    } steps[] = {{10ms, 2, 5ms}, {5ms, 4, 1ms}, {9ms, 2, 0ms}};
    for (const auto& step : steps) {
        // The interval seen after a value reflects the computation before it. The first takes 5 ms
        // against an interval of 2 ms, so the second step sees 4; that one takes 1 ms, so the
        // third step is back at 2. Each wait exceeds the interval in force, so each step posts one
        // job.
        clock += step.wait;
        window->AddFFTValue(1.0, 0);
        EXPECT_EQ(window->CurrentInterval(), step.interval);
        ASSERT_EQ(jobs.size(), 1u);
        clock += step.duration;
        runJobs();
    }
}

TEST_F(FFTWindow, AtMostOneSpectrumPerIntervalAndNeverTwoOutstanding)
{
    auto window = makeWindow(FFTSettings(10, 500, FFT_WINDOW_RECTANGULAR, false));
    Clock::time_point started{};
    for (int step = 0; step < 600; ++step) {  // six seconds, a value every 10 ms
        clock += 10ms;
        // A job waits at least 20 ms of simulated time before it runs, so values keep arriving
        // while a computation is outstanding.
        if (!jobs.empty() && clock - started >= 20ms) {
            runJobs();
        }
        // Busy is read on both sides of the call, since only the change from idle to busy marks
        // the start of a computation.
        const bool wasBusy = window->Busy();
        window->AddFFTValue(double(step), 0);
        EXPECT_LE(jobs.size(), 1u);
        if (!wasBusy && window->Busy()) {
            started = clock;
        }
    }
    // The 64th value comes at 640 ms, and at 500 ms or slightly more per round about 11 spectra
    // fit into six seconds. The lower bound keeps the gap check from passing on an empty list.
    ASSERT_GE(owner.delivered.size(), 10u);
    for (std::size_t i = 1; i < owner.delivered.size(); ++i) {
        EXPECT_GE(owner.delivered[i].when - owner.delivered[i - 1].when, 500ms);
    }
}

TEST_F(FFTWindow, EverySpectrumIsComputedInTheWindowsOwnBuffer)
{
    auto window = makeWindow(FFTSettings(6, 500, FFT_WINDOW_HANN, true));
    std::vector<double> held;
    std::vector<std::vector<double>> occupied;
    for (int round = 0; round < 3; ++round) {
        // The 64th value of a round starts the computation: the interval
        // has passed only then.
        for (int i = 0; i < 64; ++i) {
            clock += i == 63 ? 1s : 0s;
            // Frequency and offset depend on the round, so consecutive spectra differ and a stale
            // buffer would be noticed.
            const double value = std::sin(0.3 * i * (round + 1)) + round;
            window->AddFFTValue(value, 0);
            held.push_back(value);
        }
        runJobs();
        // Memory a fresh buffer of that size could have come from is taken.
        occupied.emplace_back(128);
    }
    ASSERT_EQ(owner.delivered.size(), 3u);
    // Keeps the newest 64 of 192 values, which is what a window of power 6 still holds.
    held.erase(held.begin(), held.end() - 64);
    const auto expected = FFTwrapper::BuildInput(held, FFT_WINDOW_HANN, true);
    FFTwrapper::CreateTransform(6)->fft(expected->data());
    // Exact equality is intended: the same input, weights and transform must give the same bits as
    // the window's own computation.
    EXPECT_EQ(owner.delivered.back().spectrum, *expected);
    EXPECT_NE(owner.delivered[0].spectrum, owner.delivered[1].spectrum);
    EXPECT_EQ(owner.delivered[1].buffer, owner.delivered[0].buffer);
    EXPECT_EQ(owner.delivered[2].buffer, owner.delivered[0].buffer);
}

TEST_F(FFTWindow, CancelWhileOutstandingDeliversNothing)
{
    auto window = makeWindow(FFTSettings(6, 0, FFT_WINDOW_RECTANGULAR, false));
    startComputation(*window);
    ASSERT_EQ(jobs.size(), 1u);
    // Capturing starts before Cancel, so the comparison with a single expected text covers Cancel
    // and the job that runs after it.
    LogCapture log(0);
    window->Cancel();
    runJobs();

    EXPECT_TRUE(owner.delivered.empty());
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"computeGFFT: canceled, Operation canceled"});
    // A cancelled window stays busy: it starts nothing more.
    clock += 1s;
    window->AddFFTValue(1.0, 0);
    EXPECT_TRUE(jobs.empty());
}

TEST_F(FFTWindow, OutstandingComputationKeepsADroppedWindowAlive)
{
    auto window = makeWindow(FFTSettings(6, 0, FFT_WINDOW_RECTANGULAR, false));
    startComputation(*window);
    // A weak pointer observes the window without keeping it alive. After the reset only the queued
    // job can still own it, so it has to vanish once runJobs has destroyed that job.
    std::weak_ptr<FFTwrapper> watch = window;
    window->Cancel();
    window.reset();
    EXPECT_FALSE(watch.expired());
    runJobs();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(owner.delivered.empty());
}

// A computing thread of its own, as the FFT I/O thread will be.
class JobThread {
public:
    JobThread() : thread_([this] { run(); }) {}
    ~JobThread()
    {
        {
            // The flag changes under the mutex; otherwise the thread could test its condition,
            // miss the notification and sleep for good, leaving join waiting.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // Notifies after releasing the mutex, so the woken thread does not run straight into a held
    // lock.
    void post(FFTwrapper::Job job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Waking with an empty queue means stopping was requested. While jobs remain they are
            // run first, so destroying the object drains everything posted.
            if (jobs_.empty()) {
                return;
            }
            {
                FFTwrapper::Job job = std::move(jobs_.front());
                jobs_.pop_front();
                lock.unlock();
                // Run and destroyed unlocked: a job may drop the last
                // reference to its window.
                job();
            }
            // The wait condition reads jobs_ and stopping_, so the lock must be held again before
            // the next round.
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<FFTwrapper::Job> jobs_;
    bool stopping_ = false;
    // Declared last: the thread starts running in the constructor and uses the mutex, condition,
    // queue and flag at once, so these must be initialized before it.
    std::thread thread_;
};

// Counts deliveries made on the computing thread. The mutex covers count because the test reads it
// while that thread may still be running.
class CountingOwner : public FFTOwner {
public:
    void UpdateFFT(const ChannelSpec&, unsigned int, const std::vector<double>& spectrum) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++count;
        EXPECT_EQ(spectrum.size(), 128u);
    }
    std::mutex mutex;
    int count = 0;
};

TEST(FFTWindowThreads, NothingArrivesAfterCancelReturns)
{
    FFTwrapper::InitFFT(FFTSettings(6, 0, FFT_WINDOW_HANN, true));
    // Owner and counter live outside the inner block, so they outlast the thread that delivers
    // into them.
    CountingOwner owner;
    int afterCancel = 0;
    {
        JobThread computing;
        const ChannelSpec channel(VALUE_GYROSCOPE, 0, 0, GROUP_NONE, FUNCTION_FFT);
        auto window = std::make_shared<FFTwrapper>(
            &owner, 1, channel, [&computing](FFTwrapper::Job job) { computing.post(std::move(job)); });
        for (int i = 0; i < 20000; ++i) {
            window->AddFFTValue(std::sin(0.1 * i), i % 3);
        }
        // The count is read right after Cancel returns. A delivery still in progress at that
        // point, or any later one, would raise the final count above it. How many spectra came
        // before does not matter; even none would pass.
        window->Cancel();
        {
            std::lock_guard<std::mutex> lock(owner.mutex);
            afterCancel = owner.count;
        }
        for (int i = 0; i < 1000; ++i) {
            window->AddFFTValue(1.0, 0);
        }
        // Gives up the test's reference while jobs may still be queued, so the last one may be
        // dropped on the computing thread.
        window.reset();
    }  // the computing thread has run everything posted
    // The thread has been joined, so count can be read without the mutex.
    EXPECT_EQ(owner.count, afterCancel);
    // There is no fixture here to restore the shared settings.
    FFTwrapper::InitFFT(FFTSettings());
}

}  // namespace
}  // namespace tavorin
