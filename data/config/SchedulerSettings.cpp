/*
 * Turns the node's wake-up schedule into four bytes or a text form and back. The byte constructor
 * and GetBytes() share the same offsets, mask and shift, so a change to the layout reaches both.
 * The text constructor, ToString() and the option help all draw on the field table in
 * schedulerForm().
 */
#include "data/config/SchedulerSettings.h"

#include <stdexcept>

#include "data/TextForm.h"

namespace tavorin {
namespace {

constexpr unsigned kSize = 4;
constexpr unsigned kEnableByte = 0;
constexpr unsigned kIntervalByte = 1;
constexpr unsigned kDurationByte = 2;
constexpr unsigned kSchedulerReservedByte = 3;
constexpr unsigned char kSchedulerEnableBit = 0x01;
constexpr unsigned kRecurrenceShift = 6;
// Recurrence 2 with interval 10 is written as 2 << 6 | 10 = 138; reading gives 138 & 0x3F = 10 and
// 138 >> 6 = 2.
constexpr unsigned kIntervalMask = 0x3F;

const text::Form<SchedulerSettings>& schedulerForm()
{
    using S = SchedulerSettings;
    static const text::Form<S> form{"SchedulerSettings", {
        text::Flag("enableScheduler", &S::enableScheduler, false, "enable the scheduler"),
        text::Unsigned("wakeupIntervalRecurrence", &S::wakeupIntervalRecurrence, 0,
                       "wakeup status-report interval recurrence (0=seconds, 1=minutes, 2=hours, 3=days)").Cut(),
        text::Unsigned("statusWakeupInterval", &S::statusWakeupInterval, 0, "wakeup for status-report interval").Cut(),
        text::Unsigned("statusWakeupDuration", &S::statusWakeupDuration, 0,
                       "wakeup for status-report duration (seconds)").Cut(),
        text::Unsigned("reserved", &S::reserved, 255, "reserved").Cut(),
    }};
    return form;
}

}  // namespace

SchedulerSettings::SchedulerSettings(const unsigned char* data, unsigned offset, unsigned length)
{
    // The offset is compared first because the subtraction is unsigned: offset 8 with length 6
    // would wrap to a huge number and pass the size test.
    if (length < offset || length - offset < kSize) {
        TAVORIN_LOG(-1, L"Payload too small: required=" << kSize << L", offset=" << offset << L", length=" << length);
        throw std::runtime_error("Scheduler payload too small");
    }
    const unsigned char* payload = data + offset;
    // The other seven bits of this byte are not kept; GetBytes() writes them as 0.
    enableScheduler = (payload[kEnableByte] & kSchedulerEnableBit) != 0;
    statusWakeupInterval = static_cast<std::uint8_t>(payload[kIntervalByte] & kIntervalMask);
    wakeupIntervalRecurrence = static_cast<std::uint8_t>(payload[kIntervalByte] >> kRecurrenceShift);
    statusWakeupDuration = payload[kDurationByte];
    reserved = payload[kSchedulerReservedByte];
}

SchedulerSettings::SchedulerSettings(const std::wstring& text) { schedulerForm().Read(text, *this, TAVORIN_HERE); }

void SchedulerSettings::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t /*descriptorOffset*/) const
{
    bytes.resize(bytes.size() + kSize, 0);
    // Taken after the resize, which may move the buffer; the size now includes the new bytes, so
    // this points at the first of them.
    unsigned char* payload = bytes.data() + bytes.size() - kSize;
    payload[kEnableByte] = enableScheduler ? kSchedulerEnableBit : 0;
    // Values too large for their bits are cut, not refused. The mask keeps a large interval out of
    // the recurrence bits: 70 & 0x3F = 6. The cast drops what the shift pushes past the byte:
    // recurrence 5 gives 320, stored as 64 and read back as 1.
    payload[kIntervalByte] = static_cast<unsigned char>((wakeupIntervalRecurrence << kRecurrenceShift) |
                                                        (statusWakeupInterval & kIntervalMask));
    payload[kDurationByte] = statusWakeupDuration;
    payload[kSchedulerReservedByte] = reserved;
}

std::wstring SchedulerSettings::ToString() const { return schedulerForm().Write(*this); }

std::wstring SchedulerSettings::ToSimpleString() const { return {}; }

boost::program_options::options_description SchedulerSettings::GetOptionDescription()
{
    return text::Recaption("Scheduler Settings", schedulerForm().Describe());
}

}  // namespace tavorin
