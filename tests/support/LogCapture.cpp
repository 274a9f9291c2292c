/*
 * Sends the debug log to standard output and collects it there through GoogleTest's capture. The
 * constructor saves the log settings before changing them, and the destructor puts them back once
 * the capture has ended. Lines ends the capture on its first call and returns the stored lines
 * from then on, so output written later is not collected.
 */
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dll/DebugLog.h"

namespace tavorin::test {

// For "9:15 a.cpp:7 two words" the parts are 9:15, a.cpp, 7 and "two words". parsed stays
// untouched when the result is false.
bool ParseLogLine(const std::string& line, LogLine& parsed)
{
    const auto firstBlank = line.find(' ');
    if (firstBlank == std::string::npos) {
        return false;
    }
    const auto secondBlank = line.find(' ', firstBlank + 1);
    if (secondBlank == std::string::npos) {
        return false;
    }
    const std::string place = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    const auto colon = place.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    const std::string number = place.substr(colon + 1);
    // Other output may pass through as well, "name: text" among it.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9) {
        return false;
    }
    parsed.time = line.substr(0, firstBlank);
    parsed.file = place.substr(0, colon);
    // At most nine digits get here, so the value fits a 32-bit int.
    parsed.line = std::stoi(number);
    parsed.text = line.substr(secondBlank + 1);
    return true;
}

LogCapture::LogCapture(int level)
    : savedLevel_(debug::GetLevel()), savedToCout_(debug::GetDebugToCout()), savedToFile_(debug::GetDebugToFile()),
      savedToDebugger_(debug::GetDebugToDebugger())
{
    // Set quietly: the settings' own messages would land in the capture.
    debug::detail::debugLevel.store(-100);
    debug::SetDest(true, false, savedToDebugger_);
    debug::detail::debugLevel.store(level);
    testing::internal::CaptureStdout();
}

LogCapture::~LogCapture()
{
    // A capture the test never read must end here too, because GoogleTest allows one stdout
    // capture at a time.
    Lines();
    debug::detail::debugLevel.store(-100);
    debug::SetDest(savedToCout_, savedToFile_, savedToDebugger_);
    debug::detail::debugLevel.store(savedLevel_);
}

const std::vector<std::string>& LogCapture::Lines()
{
    if (capturing_) {
        capturing_ = false;
        std::istringstream output(testing::internal::GetCapturedStdout());
        for (std::string line; std::getline(output, line);) {
            lines_.push_back(line);
        }
    }
    return lines_;
}

std::vector<std::string> LogCapture::Texts()
{
    std::vector<std::string> texts;
    for (const auto& line : Lines()) {
        LogLine parsed;
        // A line of another shape is kept whole.
        texts.push_back(ParseLogLine(line, parsed) ? parsed.text : line);
    }
    return texts;
}

}  // namespace tavorin::test
