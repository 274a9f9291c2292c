#include "wx/controls/PlotTextSizes.h"

#include <iterator>

std::optional<plot::TextSize> PlotTextSizes::Find(const std::string& text)
{
    ++lookups_;
    // Idle sizes go in one sweep per kIdleLookups lookups, so the table holds
    // what the last two periods asked for at most.
    if (lookups_ % kIdleLookups == 0) {
        for (auto entry = sizes_.begin(); entry != sizes_.end();) {
            entry = lookups_ - entry->second.lastUse >= kIdleLookups ? sizes_.erase(entry) : std::next(entry);
        }
    }
    const auto found = sizes_.find(text);
    if (found == sizes_.end()) {
        return std::nullopt;
    }
    found->second.lastUse = lookups_;
    return found->second.size;
}

void PlotTextSizes::Add(const std::string& text, const plot::TextSize& size)
{
    sizes_.insert_or_assign(text, Entry{size, lookups_});
}

void PlotTextSizes::Clear() { sizes_.clear(); }
