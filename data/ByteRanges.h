// The byte ranges of a file that arrived so far, merged as they come in any
// order; repeated and overlapping ranges count once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace tavorin {

class ByteRanges {
public:
    using Range = std::pair<std::uint64_t, std::uint64_t>;

    // Adds [begin, end); an empty range changes nothing.
    void Add(std::uint64_t begin, std::uint64_t end)
    {
        if (begin >= end) {
            return;
        }
        auto at = ranges.upper_bound(begin);
        if (at != ranges.begin() && std::prev(at)->second >= begin) {
            --at;
        }
        // Swallow every range that touches or overlaps [begin, end).
        while (at != ranges.end() && at->first <= end) {
            begin = std::min(begin, at->first);
            end = std::max(end, at->second);
            covered -= at->second - at->first;
            at = ranges.erase(at);
        }
        ranges.emplace(begin, end);
        covered += end - begin;
    }
    // Bytes held, each counted once.
    std::uint64_t Covered() const { return covered; }
    // Whether every byte of [0, end) is held.
    bool Complete(std::uint64_t end) const { return Holds(0, end); }
    // Whether every byte of [begin, end) is held.
    bool Holds(std::uint64_t begin, std::uint64_t end) const
    {
        if (begin >= end) {
            return true;
        }
        auto at = ranges.upper_bound(begin);
        if (at == ranges.begin()) {
            return false;
        }
        --at;
        return at->second >= end;
    }
    // The end of the furthest range held, 0 when empty.
    std::uint64_t End() const { return ranges.empty() ? 0 : ranges.rbegin()->second; }
    // The gaps of [0, end), in order.
    std::vector<Range> Missing(std::uint64_t end) const
    {
        std::vector<Range> gaps;
        std::uint64_t from = 0;
        for (const auto& [begin, stop] : ranges) {
            if (begin >= end) {
                break;
            }
            if (begin > from) {
                gaps.emplace_back(from, begin);
            }
            from = std::max(from, stop);
        }
        if (from < end) {
            gaps.emplace_back(from, end);
        }
        return gaps;
    }

private:
    // Begin to end of disjoint, non-touching ranges.
    std::map<std::uint64_t, std::uint64_t> ranges;
    std::uint64_t covered = 0;
};

}  // namespace tavorin
