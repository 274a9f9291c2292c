/*
 * Keeps the newest values of one quantity in a ring buffer and sums them afresh on request. Add
 * writes at next and moves it on; the oldest value is found by counting back count places from
 * there. Reading the ring in arrival order lets KeepOldest rebuild it and SumOf add it up without
 * a running total that would gather rounding errors.
 */
#include "calc/pdr/SampleWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavorin {

std::uint32_t RoundedCount(double rate, double seconds)
{
    const double rounded = std::round(rate * seconds);
    constexpr double largest = std::numeric_limits<std::uint32_t>::max();
    // The negated test also sends NaN to 0. A rate of 100 over 0.125 s gives 12.5, rounded to 13.
    if (!(rounded > 0.0)) {
        return 0;
    }
    return rounded >= largest ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(rounded);
}

SampleWindow::SampleWindow(std::size_t capacity) : values(std::max<std::size_t>(capacity, 1), 0.0) {}

void SampleWindow::Add(double value)
{
    values[next] = value;
    next = next + 1 == values.size() ? 0 : next + 1;
    count = std::min(count + 1, values.size());
}

void SampleWindow::Clear()
{
    next = 0;
    count = 0;
}

void SampleWindow::KeepOldest(std::size_t capacity)
{
    std::vector<double> kept(std::max<std::size_t>(capacity, 1), 0.0);
    const std::size_t keep = std::min(count, kept.size());
    const std::size_t oldest = IndexOfOldest();
    for (std::size_t k = 0; k < keep; ++k) {
        kept[k] = values[(oldest + k) % values.size()];
    }
    values.swap(kept);
    count = keep;
    // A ring left full wraps to 0: five values cut to three leave next at 0, while two values in
    // three places leave it at 2.
    next = keep % values.size();
}

// From the oldest to the newest in two contiguous runs, with no index
// arithmetic per value.
template <typename Term>
double SampleWindow::SumOf(Term term) const
{
    double sum = 0.0;
    const std::size_t oldest = IndexOfOldest();
    const std::size_t firstRun = std::min(count, values.size() - oldest);
    for (std::size_t k = oldest; k < oldest + firstRun; ++k) {
        sum += term(values[k]);
    }
    for (std::size_t k = 0; k < count - firstRun; ++k) {
        sum += term(values[k]);
    }
    return sum;
}

double SampleWindow::Sum() const
{
    return SumOf([](double value) { return value; });
}

double SampleWindow::SumOfSquares() const
{
    return SumOf([](double value) { return value * value; });
}

double SampleWindow::Mean() const
{
    return count == 0 ? std::numeric_limits<double>::quiet_NaN() : Sum() / static_cast<double>(count);
}

}  // namespace tavorin
