// The sliding windows of the step pipeline: the newest values of one
// quantity in a ring allocated once, summed in arrival order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavorin {

// rate × seconds rounded half away from zero, as an unsigned 32-bit count;
// negative, NaN and overlarge products are held to 0 … 2^32 − 1.
std::uint32_t RoundedCount(double rate, double seconds);

class SampleWindow {
public:
    // A capacity of 0 is taken as 1: an empty window would average 0 / 0.
    explicit SampleWindow(std::size_t capacity);

    // When full, the value replaces the oldest.
    void Add(double value);
    void Clear();
    // Cuts the capacity to the given one (at least 1), keeping the oldest
    // values. Reallocates.
    void KeepOldest(std::size_t capacity);

    std::size_t Size() const { return count; }
    std::size_t Capacity() const { return values.size(); }
    bool Full() const { return count == values.size(); }
    // Added from the oldest to the newest.
    double Sum() const;
    double SumOfSquares() const;
    // Sum / Size; NaN when empty.
    double Mean() const;

private:
    std::size_t IndexOfOldest() const { return (next + values.size() - count) % values.size(); }
    template <typename Term>
    double SumOf(Term term) const;

    std::vector<double> values;
    std::size_t next = 0;  // where the next value goes
    std::size_t count = 0;
};

}  // namespace tavorin
