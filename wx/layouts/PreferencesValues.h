// How the preferences dialog turns stored numbers into what its controls
// show and typed texts back into settings. Plain functions, no window.
#pragma once

#include <cstdint>
#include <optional>

#include <wx/string.h>

// The update-speed slider's position p means 25 * 2^p ms.
constexpr std::uint32_t kUpdateSpeedBaseMs = 25;
// The shortest FFT interval, in milliseconds.
constexpr std::uint32_t kFFTIntervalMinMs = 100;

// The largest p in [0, maxPosition] with 25 * 2^p <= interval; 0 below 25.
int UpdateSpeedPosition(std::uint32_t intervalMs, int maxPosition);
std::uint32_t UpdateSpeedInterval(int position);

// The FFT interval typed in seconds (current numeric locale), in whole
// milliseconds; empty when it is no finite number, below 100 ms or beyond
// the 32-bit setting.
std::optional<std::uint32_t> ParseFFTInterval(const wxString& seconds);
// Seconds as "%.1f" for whole tenths, else with up to three decimals, so
// that every stored interval reads back unchanged.
wxString FormatFFTInterval(std::uint32_t intervalMs);
// The number of FFTs to average: a whole number from 1 to 100.
std::optional<std::uint32_t> ParseFFTAveraging(const wxString& text);
