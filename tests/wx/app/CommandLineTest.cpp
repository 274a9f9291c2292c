/*
 * Checks how the program's words become options, error texts and log settings, without starting
 * the program. Reading gives back the options together with the list of errors and a flag that
 * says whether they are fatal, so a test can tell a forgiven mistake from one that stops the
 * start. The user mode is worked out beforehand and handed to the reader as a default, which a
 * given option overrides. The log settings are then chosen from the options, the user mode and the
 * library's own level.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wx/app/CommandLine.h"

namespace {

using studio::ChooseDiagnostics;
using studio::ReadCommandLine;

TEST(CommandLine, HelpInEitherFormPrintsBothGroupsWithEveryOption)
{
    for (const wchar_t* word : {L"--help", L"-h"}) {
        EXPECT_TRUE(ReadCommandLine({word}, 0).help) << word;
    }
    const std::string text = studio::HelpText(0);
    for (const char* part :
         {"Allowed options:", "Socket options:", "--help", "--nosplash", "--usermode", "--debuglevel", "--debugToCout",
          "--debugToFile", "--debugToDebugger", "--reset", "--file", "--fwu", "--startup", "--server", "--port",
          "--reconnectDelay", "--messageType", "--forwardSamples", "--forwardConfig", "--forwardCommand",
          "--forwardState", "--forwardProgress", "TavorinStudio.log"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    // The general group comes before the socket group.
    EXPECT_LT(text.find("Allowed options:"), text.find("Socket options:"));
    ASSERT_GE(text.size(), 2u);
    // The text ends with an empty line.
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    // The user mode's default is shown as what the keys decided.
    EXPECT_NE(studio::HelpText(2).find("arg (=2)"), std::string::npos);
}

// Errors and failure are separate because an unknown option is reported and yet lets the program
// go on: a row may list an error and still have failed set to false.
struct ReadingCase {
    std::vector<std::wstring> words;
    std::vector<std::string> errors;
    bool failed;
};

TEST(CommandLine, ReadingErrorsAreKeptVerbatimAndOnlyUndefinedOptionsAreForgiven)
{
    // A row fails when a known option has a missing or unusable value. An unknown name alone does
    // not, even with a value attached, and in the last row both errors are kept in the order of
    // the words, with the second one deciding.
    const std::vector<ReadingCase> cases{
        {{L"--nosplash"}, {}, false},
        {{L"--bogus"}, {"unrecognised option '--bogus'"}, false},
        {{L"--bogus=%s%n", L"-m", L"2"}, {"unrecognised option '--bogus=%s%n'"}, false},
        {{L"--file"}, {"the required argument for option '--file' is missing"}, true},
        {{L"--port", L"x"}, {"the argument ('x') for option '--port' is invalid"}, true},
        // Placeholders of the option library's messages, given as values or
        // names, are quoted as given.
        {{L"--port=%value%"}, {"the argument ('%value%') for option '--port' is invalid"}, true},
        {{L"--port=%canonical_option%%value%"},
         {"the argument ('%canonical_option%%value%') for option '--port' is invalid"}, true},
        {{L"-p", L"%original_token%%prefix%%option%"},
         {"the argument ('%original_token%%prefix%%option%') for option '--port' is invalid"}, true},
        {{L"--%canonical_option%"}, {"unrecognised option '--%canonical_option%'"}, false},
        {{L"--%original_token%=%value%"}, {"unrecognised option '--%original_token%=%value%'"}, false},
        {{L"--port="}, {"the argument for option '--port' should follow immediately after the equal sign"}, true},
        {{L"--bogus", L"--port", L"x"},
         {"unrecognised option '--bogus'", "the argument ('x') for option '--port' is invalid"}, true},
    };
    for (const ReadingCase& reading : cases) {
        const studio::CommandLine result = ReadCommandLine(reading.words, 0);
        // Each row has at least one word, and its first word is plain ASCII, so copying it
        // character by character into a narrow string loses nothing.
        EXPECT_EQ(result.errors, reading.errors) << std::string(reading.words[0].begin(), reading.words[0].end());
        EXPECT_EQ(result.failed, reading.failed);
    }
    // After a forgiven error the other options still count.
    const studio::CommandLine forgiven = ReadCommandLine({L"--bogus", L"-m", L"2", L"--file", L"/tmp/ä.tvlog"}, 0);
    // The short form -m sets the same entry as the long name, and the file name keeps its
    // non-ASCII letter because it is held as a wide string.
    EXPECT_EQ(forgiven.options["usermode"].as<int>(), 2);
    EXPECT_EQ(forgiven.options["file"].as<std::wstring>(), L"/tmp/ä.tvlog");
}

TEST(CommandLine, UserModeComesFromKeysUnlessGivenAndOnlyZeroAndTwoCount)
{
    // Mode 2 needs all three conditions; the next three lines take away one at a time.
    EXPECT_EQ(studio::DefaultUserMode(true, true, true), 2);
    EXPECT_EQ(studio::DefaultUserMode(true, true, false), 0);
    EXPECT_EQ(studio::DefaultUserMode(true, false, true), 0);
    EXPECT_EQ(studio::DefaultUserMode(false, true, true), 0);
    EXPECT_EQ(ReadCommandLine({}, 2).options["usermode"].as<int>(), 2);
    // A given 0 must win over the default 2, so the reader cannot treat 0 as "not given".
    EXPECT_EQ(ReadCommandLine({L"-m", L"0"}, 2).options["usermode"].as<int>(), 0);
    // Each value but 0 and 2 falls back to 0, negative ones included: 5 gives 0, and so does -2.
    for (const auto& [given, valid] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 2}, {5, 0}, {-2, 0}}) {
        EXPECT_EQ(studio::ValidUserMode(given), valid) << given;
    }
}

TEST(CommandLine, SocketOptionsHaveTheirDefaults)
{
    // The port is given in its short form and must arrive as a number; the other options are left
    // out to show their defaults.
    const auto options = ReadCommandLine({L"-p", L"4000"}, 0).options;
    EXPECT_EQ(options["server"].as<std::wstring>(), L"");
    EXPECT_EQ(options["port"].as<std::uint32_t>(), 4000u);
    EXPECT_EQ(options["messageType"].as<std::uint32_t>(), 0u);
    // The type asked for has to be the one the option was declared with, since as throws on any
    // other. This one is signed, while the message type above it is unsigned.
    EXPECT_EQ(options["forwardSamples"].as<std::int32_t>(), 0);
    EXPECT_TRUE(options["forwardConfig"].as<bool>());
    EXPECT_TRUE(options["forwardCommand"].as<bool>());
    EXPECT_TRUE(options["forwardState"].as<bool>());
    EXPECT_FALSE(options["forwardProgress"].as<bool>());
}

// The words, the user mode and the library's level go in; the last four fields are the expected
// settings.
struct DiagnosticCase {
    std::vector<std::wstring> words;
    int userMode;
    int libraryLevel;
    int level;
    bool toCout;
    bool toFile;
    bool toDebugger;
};

TEST(CommandLine, DiagnosticsFollowTheOptionsElseTheUserMode)
{
    // A given level wins: 3 over the library's -1, and 4 over its 0. Without one, mode 0 takes
    // over the library's 1, while mode 2 sets 0 and turns on the console and the debugger. Each
    // output can be switched singly: in the fourth row "off" silences the console and "yes" opens
    // the file, but the debugger stays on from mode 2.
    const std::vector<DiagnosticCase> cases{
        {{L"--debuglevel", L"3"}, 0, -1, 3, false, false, false},
        {{}, 0, 1, 1, false, false, false},
        {{}, 2, 1, 0, true, false, true},
        {{L"--debugToCout", L"off", L"--debugToFile", L"yes"}, 2, 1, 0, false, true, true},
        {{L"--debuglevel", L"4", L"--debugToDebugger", L"true"}, 0, 0, 4, false, false, true},
    };
    for (const DiagnosticCase& diagnostic : cases) {
        // Read with 0 in all rows; the row's own mode goes straight to ChooseDiagnostics, so the
        // result depends on that argument and not on the option's default.
        const auto options = ReadCommandLine(diagnostic.words, 0).options;
        const studio::DiagnosticSettings settings =
            ChooseDiagnostics(options, diagnostic.userMode, diagnostic.libraryLevel);
        EXPECT_EQ(settings.level, diagnostic.level);
        EXPECT_EQ(settings.toCout, diagnostic.toCout);
        EXPECT_EQ(settings.toFile, diagnostic.toFile);
        EXPECT_EQ(settings.toDebugger, diagnostic.toDebugger);
    }
}

}  // namespace
