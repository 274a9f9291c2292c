/*
 * Converts by plain arithmetic and text parsing, without keeping state. Input that cannot be used
 * gives an empty optional, not a clamped value, so the caller can refuse it and mark the field.
 */
#include "wx/layouts/PreferencesValues.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::uint32_t kPreferencesAveragingMax = 100;

}  // namespace

// Tests the next step before taking it: 150 ms passes 50 and 100, stops at 200 and gives 2.
int UpdateSpeedPosition(std::uint32_t intervalMs, int maxPosition)
{
    int position = 0;
    // 64 bits: the shifted base never overflows within a slider's range.
    while (position < maxPosition && position < 32 &&
           (std::uint64_t{kUpdateSpeedBaseMs} << (position + 1)) <= intervalMs) {
        ++position;
    }
    return position;
}

std::uint32_t UpdateSpeedInterval(int position)
{
    // Negative positions count as 0. Position 27 (3355443200 ms) is the last whose result fits 32
    // bits.
    return position <= 0 ? kUpdateSpeedBaseMs : kUpdateSpeedBaseMs << position;
}

std::optional<std::uint32_t> ParseFFTInterval(const wxString& seconds)
{
    double value = 0.0;
    if (!seconds.ToDouble(&value) || !std::isfinite(value)) {
        return std::nullopt;
    }
    // Rounded, not truncated: 0.15 s must not come back as 149 ms.
    const double milliseconds = std::round(value * 1000.0);
    // Checked while still a double, because casting an out-of-range value is undefined.
    if (!(milliseconds >= kFFTIntervalMinMs &&
          milliseconds <= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(milliseconds);
}

wxString FormatFFTInterval(std::uint32_t intervalMs)
{
    const double seconds = intervalMs / 1000.0;
    if (intervalMs % 100 == 0) {
        return wxString::Format("%.1f", seconds);
    }
    // 250 ms becomes "0.250" and then "0.25".
    wxString text = wxString::Format("%.3f", seconds);
    // A nonzero hundredth or thousandth stops this before the separator.
    while (text.EndsWith("0")) {
        text.RemoveLast();
    }
    return text;
}

std::optional<std::uint32_t> ParseFFTAveraging(const wxString& text)
{
    long count = 0;
    if (!text.ToLong(&count, 10) || count < 1 || count > static_cast<long>(kPreferencesAveragingMax)) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(count);
}
