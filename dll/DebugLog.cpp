/*
 * Writes diagnostic lines to the standard output and to a file. The level and the destination
 * switches are process-wide atomics, so threads can read and change them without a lock. A message
 * first passes the level test, in Write() or in the logging macro; WriteLine() then reads the
 * switches, composes the line once and sends the same bytes to whichever of the two is on.
 */
#include "dll/DebugLog.h"

#include <cstdio>

#include "data/Strings.h"
#include "data/Times.h"

namespace tavorin::debug {

namespace detail {
// At -2 messages of level 0 and -1 are held back, since -2 >= -1 is false; they appear only after
// SetLevel() has raised the level.
std::atomic<int> debugLevel{-2};
}  // namespace detail

namespace {

std::atomic<bool> logToCout{true};
std::atomic<bool> logToFile{false};
std::atomic<bool> logToDebugger{true};

constexpr const char* kLogFileName = "tavorin.log";

// One call per line, so that lines of different threads never mix mid-line.
void writeBytes(std::FILE* stream, const std::string& bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

}  // namespace

int GetLevel() { return detail::debugLevel.load(std::memory_order_relaxed); }

void SetLevel(int level)
{
    detail::debugLevel.store(level, std::memory_order_relaxed);
    // Logged after the store, so the new level decides: SetLevel(0) reports itself, SetLevel(-1)
    // does not.
    TAVORIN_LOG(0, L"Setting debug level to " << level);
}

bool GetDebugToCout() { return logToCout.load(std::memory_order_relaxed); }
bool GetDebugToFile() { return logToFile.load(std::memory_order_relaxed); }
bool GetDebugToDebugger() { return logToDebugger.load(std::memory_order_relaxed); }

void SetDest(bool toCout, bool toFile, bool toDebugger)
{
    logToCout.store(toCout, std::memory_order_relaxed);
    logToFile.store(toFile, std::memory_order_relaxed);
    logToDebugger.store(toDebugger, std::memory_order_relaxed);
    TAVORIN_LOG(0, L"Setting debug destination to cout=" << utils::boolToString(toCout)
                                                        << L", file=" << utils::boolToString(toFile)
                                                        << L", debugger=" << utils::boolToString(toDebugger));
}

// The text is already built when it arrives, so a suppressed message still costs its composition,
// unlike with TAVORIN_LOG.
void Write(int level, const Source& source, const std::wstring& text)
{
    if (Enabled(level)) {
        detail::WriteLine(source, text);
    }
}

namespace detail {

void WriteLine(const Source& source, const std::wstring& text)
{
    const bool toCout = GetDebugToCout();
    const bool toFile = GetDebugToFile();
    if (!toCout && !toFile) {
        return;
    }
    // The standard output carries UTF-8 bytes: a wide-oriented stdout would
    // silence every byte-oriented writer of the process.
    std::string line = utils::wstr2str(utils::GetTimeStrMillis());
    line += ' ';
    line += source.file;
    line += ':';
    line += std::to_string(source.line);
    line += ' ';
    line += utils::wstr2str(text);
    line += '\n';

    if (toCout) {
        writeBytes(stdout, line);
    }
    if (toFile) {
        // Opened and closed for each line, so no handle is held between messages; append mode
        // keeps the earlier lines. If the file cannot be opened, the line is dropped here without
        // a report.
        if (std::FILE* file = std::fopen(kLogFileName, "a")) {
            writeBytes(file, line);
            std::fclose(file);
        }
    }
}

}  // namespace detail

}  // namespace tavorin::debug
