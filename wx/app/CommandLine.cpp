/*
 * Turns the command line into a map of options plus error texts, and derives the user mode and the
 * diagnostic settings. ReadCommandLine parses strictly first and, after an error, once more with
 * unknown options allowed, so one mistyped option doesn't lose the others. Parsing and HelpText
 * build their options from the same description, which keeps the help in step with what is
 * accepted.
 */
#include "wx/app/CommandLine.h"

#include <map>
#include <sstream>

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/value_semantic.hpp>

#include "data/Strings.h"
#include "wx/devices/SocketDialog.h"

namespace po = boost::program_options;

namespace studio {
namespace {

// Fills each "%name%" of the pattern once, left to right: what a value
// holds is never read as a placeholder.
std::string fillOnce(const std::string& pattern, const std::map<std::string, std::string>& values)
{
    std::string text;
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find('%', at);
        const std::size_t close = open == std::string::npos ? open : pattern.find('%', open + 1);
        // No complete pair of percent signs is left, so the rest is copied unchanged after the
        // loop.
        if (close == std::string::npos) {
            break;
        }
        text.append(pattern, at, open - at);
        const auto value = values.find(pattern.substr(open + 1, close - open - 1));
        // An unknown name gives up only its opening sign, because its closing one may open a real
        // placeholder. In "5% of %name%" the first pair encloses " of "; the sign is copied, the
        // scan goes on behind it, and "%name%" is still filled.
        if (value == values.end()) {
            text.push_back('%');
            at = open + 1;
        } else {
            text.append(value->second);
            at = close + 1;
        }
    }
    text.append(pattern, at, std::string::npos);
    return text;
}

// The option library fills its placeholders until none is left, so an
// option value that holds one of them ("--port=%value%") never ends. Its
// parts are read here instead and filled once; only the class may name them.
class OptionErrorText : public po::error_with_option_name {
public:
    static std::string Of(const po::error_with_option_name& error)
    {
        // A copy, so that the two computed entries can be added. Naming the protected member
        // through this class gives a pointer to a member of the base, which applies to any error
        // of the base type.
        std::map<std::string, std::string> values = error.*(&OptionErrorText::m_substitutions);
        values["canonical_option"] = error.get_option_name();
        values["prefix"] = (error.*(&OptionErrorText::get_canonical_option_prefix))();
        std::string pattern = error.m_error_template;
        // A part not given takes the library's shorter wording.
        for (const auto& fallback : error.*(&OptionErrorText::m_substitution_defaults)) {
            const auto given = values.find(fallback.first);
            if (given == values.end() || given->second.empty()) {
                // Has to come before the filling, since it searches the pattern for wording that
                // still contains the placeholder.
                tavorin::utils::replaceAll(pattern, fallback.second.first, fallback.second.second);
            }
        }
        return fillOnce(pattern, values);
    }
};

std::string errorText(const std::exception& error)
{
    if (const auto* named = dynamic_cast<const po::error_with_option_name*>(&error)) {
        return OptionErrorText::Of(*named);
    }
    return error.what();
}

}  // namespace

int DefaultUserMode(bool controlDown, bool shiftDown, bool mDown)
{
    return controlDown && shiftDown && mDown ? 2 : 0;
}

// Anything but 2 falls back to 0, including 1 and negative numbers.
int ValidUserMode(int userMode) { return userMode == 2 ? 2 : 0; }

// Because usermode has a default value, it is present in the map after a successful parse even
// when the user didn't give it.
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

// The words must not include the program name, as the parser takes each one as an argument.
CommandLine ReadCommandLine(const std::vector<std::wstring>& words, int userModeDefault)
{
    const po::options_description description = StudioOptionDescription(userModeDefault);
    CommandLine result;
    try {
        po::store(po::wcommand_line_parser(words).options(description).run(), result.options);
        po::notify(result.options);
    } catch (const std::exception& error) {
        result.errors.push_back(errorText(error));
        // Cleared because store keeps values already present, so leftovers of the first attempt
        // would win over the second.
        result.options.clear();
        try {
            // Only unknown options are forgiven here. "--bogus --nosplash" ends with one error and
            // nosplash set, while "--usermode=abc" fails again and sets failed.
            po::store(po::wcommand_line_parser(words).options(description).allow_unregistered().run(),
                      result.options);
            po::notify(result.options);
        } catch (const std::exception& again) {
            // The same fault found twice is told once.
            const std::string text = errorText(again);
            if (text != result.errors.back()) {
                result.errors.push_back(text);
            }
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

// An option that was given wins over the mode's default. Expert mode with "--debugToCout=0" gives
// level 0, no cout, no file and debugger output on; the file stays off in both modes unless asked
// for.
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
