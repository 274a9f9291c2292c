// Captures the diagnostic lines written to the standard output while it
// lives, at a chosen debug level; restores the log settings afterwards.
#pragma once

#include <string>
#include <vector>

namespace tavorin::test {

// One diagnostic line: "<time> <file>:<line> <text>".
struct LogLine {
    std::string time;
    std::string file;
    int line = 0;
    std::string text;
};

// Splits one line; false when it does not have the shape of a diagnostic line.
bool ParseLogLine(const std::string& line, LogLine& parsed);

class LogCapture {
public:
    explicit LogCapture(int level);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Stops capturing (on first call) and returns the lines written.
    const std::vector<std::string>& Lines();
    // The text part of every diagnostic line.
    std::vector<std::string> Texts();

private:
    int savedLevel_;
    bool savedToCout_;
    bool savedToFile_;
    bool savedToDebugger_;
    bool capturing_ = true;
    std::vector<std::string> lines_;
};

}  // namespace tavorin::test
