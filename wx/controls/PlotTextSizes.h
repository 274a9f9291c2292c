// The sizes of the axis texts as measured in one font. The axes measure the
// same few labels on every render, which the toolkit would lay out anew each
// time; a time axis that scrolls meets new labels all the while, and its old
// ones rarely come back, so a size not asked for lately goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "wx/controls/PlotTicks.h"

class PlotTextSizes {
public:
    // A size not found within this many lookups is dropped; the texts in
    // view are looked up on every render.
    static constexpr std::uint64_t kIdleLookups = 1024;

    std::optional<plot::TextSize> Find(const std::string& text);
    void Add(const std::string& text, const plot::TextSize& size);
    void Clear();
    std::size_t Size() const { return sizes_.size(); }

private:
    struct Entry {
        plot::TextSize size;
        // The count of lookups at its last use.
        std::uint64_t lastUse = 0;
    };

    std::unordered_map<std::string, Entry> sizes_;
    std::uint64_t lookups_ = 0;
};
