// Diagnostic log: one process-wide level and three destination switches.
//
// A message of level L is written when the debug level is at least L. Write
// messages through TAVORIN_LOG so that a suppressed one costs a single
// comparison: its text is not built and the clock is not read.
#pragma once

#include <atomic>
#include <sstream>
#include <string>

namespace tavorin::debug {

int GetLevel();
void SetLevel(int level);

bool GetDebugToCout();
bool GetDebugToFile();
bool GetDebugToDebugger();
void SetDest(bool toCout, bool toFile, bool toDebugger);

// Where a message is written from: the source path relative to the source
// root and the line.
struct Source {
    const char* file;
    int line;
};

// Writes one line when the level admits it.
void Write(int level, const Source& source, const std::wstring& text);

namespace detail {
extern std::atomic<int> debugLevel;
// Writes one line without testing the level.
void WriteLine(const Source& source, const std::wstring& text);
}  // namespace detail

inline bool Enabled(int messageLevel)
{
    return detail::debugLevel.load(std::memory_order_relaxed) >= messageLevel;
}

}  // namespace tavorin::debug

#define TAVORIN_HERE (::tavorin::debug::Source{__FILE__, __LINE__})

// Writes a message composed with << (wide stream) from a given source.
#define TAVORIN_LOG_FROM(messageLevel, source, message)                       \
    do {                                                                      \
        if (::tavorin::debug::Enabled(messageLevel)) {                        \
            std::wostringstream tavorinLogText_;                              \
            tavorinLogText_ << message;                                       \
            ::tavorin::debug::detail::WriteLine((source), tavorinLogText_.str()); \
        }                                                                     \
    } while (false)

// Writes a message composed with << (wide stream) from this line.
#define TAVORIN_LOG(messageLevel, message) TAVORIN_LOG_FROM(messageLevel, TAVORIN_HERE, message)
