#include "wx/app/CommandLine.h"

#include <sstream>

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/value_semantic.hpp>

#include "wx/devices/SocketDialog.h"

namespace po = boost::program_options;

namespace studio {

int DefaultUserMode(bool controlDown, bool shiftDown, bool mDown)
{
    return controlDown && shiftDown && mDown ? 2 : 0;
}

int ValidUserMode(int userMode) { return userMode == 2 ? 2 : 0; }

po::options_description StudioOptionDescription(int userModeDefault)
{
    po::options_description description("Allowed options");
    // clang-format off
    description.add_options()
        ("help,h", "produce help message")
        ("nosplash,n", "disable splash image")
        ("usermode,m", po::value<int>()->default_value(userModeDefault), "UserMode 0: default, 2: expert")
        ("debuglevel", po::value<int>(), "Debug level to use")
        ("debugToCout", po::value<bool>(), "Debug to cout")
        ("debugToFile", po::value<bool>(), "Debug to file (TavorinStudio.log in directory)")
        ("debugToDebugger", po::value<bool>(), "Debug to debugger (Windows only)")
        ("reset", "Reset configuration")
        ("file", po::wvalue<std::wstring>(), "Open an Tavorin Log (.tvlog)")
        ("fwu", po::wvalue<std::wstring>(), "Open an Tavorin Firmware Update File (.fwu)")
        ("startup,t", "Log startup times");
    // clang-format on
    description.add(SocketDialog::getOptionDescription());
    return description;
}

CommandLine ReadCommandLine(const std::vector<std::wstring>& words, int userModeDefault)
{
    const po::options_description description = StudioOptionDescription(userModeDefault);
    CommandLine result;
    try {
        po::store(po::wcommand_line_parser(words).options(description).run(), result.options);
        po::notify(result.options);
    } catch (const std::exception& error) {
        result.errors.emplace_back(error.what());
        result.options.clear();
        try {
            po::store(po::wcommand_line_parser(words).options(description).allow_unregistered().run(),
                      result.options);
            po::notify(result.options);
        } catch (const std::exception& again) {
            result.errors.emplace_back(again.what());
            result.failed = true;
        }
    }
    result.help = result.options.count("help") != 0;
    return result;
}

std::string HelpText(int userModeDefault)
{
    std::ostringstream text;
    text << StudioOptionDescription(userModeDefault) << "\n";
    return text.str();
}

DiagnosticSettings ChooseDiagnostics(const po::variables_map& options, int userMode, int libraryLevel)
{
    const bool expert = userMode == 2;
    const auto flag = [&options](const char* name, bool byDefault) {
        return options.count(name) != 0 ? options[name].as<bool>() : byDefault;
    };
    DiagnosticSettings settings;
    settings.level = options.count("debuglevel") != 0 ? options["debuglevel"].as<int>() : (expert ? 0 : libraryLevel);
    settings.toCout = flag("debugToCout", expert);
    settings.toFile = flag("debugToFile", false);
    settings.toDebugger = flag("debugToDebugger", expert);
    return settings;
}

}  // namespace studio
