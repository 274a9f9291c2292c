// The program's command line: its option groups, the two readings and what
// the start decides from them. Plain functions, no window and no display.
#pragma once

#include <string>
#include <vector>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

namespace studio {

// Control and Shift held: expert mode when M is held as well; otherwise 0.
int DefaultUserMode(bool controlDown, bool shiftDown, bool mDown);
// 0 and 2 are user modes; anything else counts as 0.
int ValidUserMode(int userMode);

// "Allowed options" followed by the forwarding dialog's "Socket options".
boost::program_options::options_description StudioOptionDescription(int userModeDefault);

struct CommandLine {
    boost::program_options::variables_map options;
    // The option library's text of each reading that failed, in order, with
    // every value as given; a second reading that fails alike adds none.
    std::vector<std::string> errors;
    // The second reading, which ignores undefined options, failed as well.
    bool failed = false;
    bool help = false;
};

// The words after the program's name. A failed first reading is followed by
// a second that ignores only undefined options.
CommandLine ReadCommandLine(const std::vector<std::wstring>& words, int userModeDefault);

// What the help prints: both groups and an empty line.
std::string HelpText(int userModeDefault);

struct DiagnosticSettings {
    int level = 0;
    bool toCout = false;
    bool toFile = false;
    bool toDebugger = false;
};

// Expert mode logs from level 0 to the standard output and the debugger;
// otherwise the library's level stays and nothing is written.
DiagnosticSettings ChooseDiagnostics(const boost::program_options::variables_map& options, int userMode,
                                     int libraryLevel);

}  // namespace studio
