// Helpers shared by the tests of the settings records.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "support/LogCapture.h"

namespace tavorin::test {

inline std::string narrow(const std::wstring& text) { return utils::wstr2str(text); }
inline std::wstring wide(const std::string& text) { return utils::str2wstr(text); }

template <class Record>
std::string textOf(const Record& record)
{
    return narrow(record.ToString());
}

// Reads a text form and writes it again.
template <class Record>
std::string reread(const std::string& text)
{
    return textOf(Record(wide(text)));
}

// What a failing parse left behind: the error's text and the lines logged
// at a given debug level.
struct Failure {
    std::string message;
    std::vector<std::string> logged;
};

inline Failure failureOf(const std::function<void()>& parse, int debugLevel)
{
    Failure failure;
    LogCapture log(debugLevel);
    try {
        parse();
        ADD_FAILURE() << "parsed without an error";
    } catch (const std::runtime_error& error) {
        failure.message = error.what();
    }
    // Only the parse's own lines: a link an earlier test of the process
    // left closing may still log from its I/O thread meanwhile.
    for (const std::string& line : log.Lines()) {
        LogLine parsed;
        if (ParseLogLine(line, parsed) && parsed.file.rfind("io/", 0) != 0) {
            failure.logged.push_back(parsed.text);
        }
    }
    return failure;
}

}  // namespace tavorin::test
