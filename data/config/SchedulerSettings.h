// The wake-up scheduler of a node (other-axis sensor 3): whether it runs,
// how often the node wakes up to report its status and for how long.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {

// Four bytes: the enable bit; the interval's unit (2 bits) over the interval
// (6 bits); the wake-up duration; a reserved byte carried unchanged.
class SchedulerSettings : public SpecificSensorSettings {
public:
    bool enableScheduler = false;
    // 0 seconds, 1 minutes, 2 hours, 3 days; 2 bits travel.
    std::uint8_t wakeupIntervalRecurrence = 0;
    // In the unit above; 6 bits travel.
    std::uint8_t statusWakeupInterval = 0;
    // Seconds.
    std::uint8_t statusWakeupDuration = 0;
    std::uint8_t reserved = 0;

    SchedulerSettings() = default;
    // Reads the 4 bytes at `offset` of a descriptor of `length` bytes; fewer
    // are logged and thrown as std::runtime_error.
    SchedulerSettings(const unsigned char* data, unsigned offset, unsigned length);
    // A text without `reserved` gives 255.
    explicit SchedulerSettings(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    // Always empty.
    std::wstring ToSimpleString() const;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
