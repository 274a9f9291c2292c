// Every reading of the wall clock by the main window and its widgets goes
// through one clock, so that tests can set the time instead of waiting.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

class GuiClock {
public:
    virtual ~GuiClock() = default;
    // Nanoseconds since 1970 (UTC).
    virtual std::int64_t Nanoseconds() const;
    // Whole seconds since 1970, rounded down.
    std::int64_t Seconds() const;
    // The local time of the reading in a strftime format ("%X": the locale's
    // time of day).
    wxString LocalTimeText(const wxString& format = "%X") const;
};

// A clock that stands still until the test sets or steps it.
class ManualGuiClock : public GuiClock {
public:
    explicit ManualGuiClock(std::int64_t seconds = 0) : m_nanoseconds(seconds * 1000000000) {}
    std::int64_t Nanoseconds() const override { return m_nanoseconds; }
    void SetSeconds(std::int64_t seconds) { m_nanoseconds = seconds * 1000000000; }
    void SetNanoseconds(std::int64_t nanoseconds) { m_nanoseconds = nanoseconds; }
    void AdvanceMilliseconds(std::int64_t milliseconds) { m_nanoseconds += milliseconds * 1000000; }

private:
    std::int64_t m_nanoseconds;
};

// The installed clock (the real one until another is set). Safe to read
// from any thread; set it only while no other thread reads it.
const GuiClock& GetGuiClock();
// Installs another clock, or the real one again with an empty pointer;
// returns the one it replaces.
std::shared_ptr<GuiClock> SetGuiClock(std::shared_ptr<GuiClock> clock);
