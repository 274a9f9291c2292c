// The console's names, its help texts and the use options.
#include <boost/program_options.hpp>

#include <sstream>
#include <stdexcept>

#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/TextForm.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/RemoteIOCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/DebugLog.h"
#include "io/network/StreamReader.h"

namespace tavorin {

namespace po = boost::program_options;

std::wstring StreamReader::GetCommandTypeName(CommandType type)
{
    // The position is the enum value, so the order must follow CommandType. The empty entry holds
    // place 10; without it "debug" would move from 11 to 10. ParseLine compares keywords with
    // these texts, so changing one changes what peers have to send.
    static const wchar_t* const kNames[] = {L"open", L"close", L"use",  L"start", L"stop",      L"get",     L"set",
                                            L"default", L"help", L"cmd", L"",     L"debug", L"tcp-start", L"tcp-stop"};
    // A number past the table gives an empty name instead of reading beyond the array.
    return type < std::size(kNames) ? kNames[type] : L"";
}

std::wstring StreamReader::GetSamplingTypeName(SamplingType type)
{
    // Indexed by SamplingType like the table above. The same texts are printed by help and matched
    // by SwitchForwarding, so a new kind needs its name here at its own position.
    static const wchar_t* const kNames[] = {L"none", L"all", L"inertial", L"ADC", L"activity", L"INE+ADC"};
    return type < std::size(kNames) ? kNames[type] : L"";
}

// Reads the options of use, which close runs through as well, and stores the serial and node that
// later commands are sent to. Errors, help and show return before anything is stored, so they
// leave the current target alone.
std::wstring StreamReader::ParseUseSettings(const std::wstring& arguments)
{
    po::options_description options("Allowed usage options");
    // The two defaults differ on purpose of use: the device falls back to the current serial, the
    // node to 0xFFFF. So "use --nodeID 5" keeps the device and picks node 5, while "use COM3"
    // switches the device and sets the node back to 65535.
    options.add_options()("help,h", "produce help message")("show,s", "show current settings")(
        "device,d", po::value<std::string>()->default_value(utils::wstr2str(GetSerial())),
        "serial device name (e.g. com1 or /dev/ttyUSB0)")(
        "nodeID", po::value<unsigned>()->default_value(0xFFFF),
        "the identifier used as destination for command and configuration messages");
    po::variables_map values;
    try {
        values = text::Parse(options, arguments, "UseSettings", TAVORIN_HERE, 0);
    } catch (const std::runtime_error& error) {
        // The parser's message becomes the reply; serial and node keep their old values.
        return utils::str2wstr(error.what());
    }
    if (values.count("help") != 0) {
        std::ostringstream printed;
        printed << options;
        return utils::str2wstr(printed.str());
    }
    // Prints what was in force before this line: "use COM3 --show" names the old serial and does
    // not switch to COM3.
    if (values.count("show") != 0) {
        return L"Current serial=" + GetSerial() + L"\nCurrent nodeID=" + std::to_wstring(nodeID) + L"\n";
    }
    SetSerial(utils::str2wstr(values["device"].as<std::string>()));
    nodeID = values["nodeID"].as<unsigned>();
    // Checked after both values are stored: with no device known, "use --nodeID 5" asks for a
    // device but has already kept node 5.
    return GetSerial().empty() ? L"Please add device to use as argument\n" : L"";
}

// Builds the text for one topic; ParseLine adds a last line end and sends it. The topic is the
// whole argument text, compared exactly, so "help open now" falls through to the unknown answer.
std::wstring StreamReader::Help(const std::wstring& topic)
{
    std::wostringstream text;
    if (topic.empty()) {
        text << L"Available commands (use \"help\", \"help <command>\" for more help):\n";
        // Runs over the same range as the search in ParseLine, so a command added to the enum and
        // the name table shows up here by itself. The unnamed number 10 prints just its blank,
        // which leaves two blanks between "cmd" and "debug".
        for (std::uint32_t number = COMMAND_OPEN; number <= COMMAND_TCP_STOP; ++number) {
            text << L' ' << GetCommandTypeName(static_cast<CommandType>(number));
        }
        text << L'\n';
    } else if (topic == L"open") {
        text << L"open <serial> [<options>] for opening serial connection and logging, use -h or --help option for "
                L"help\n";
    } else if (topic == L"close") {
        text << L"close <serial> for closing serial connection\n";
    } else if (topic == L"use") {
        // Asking for --help returns the option list before the serial or node is stored, so
        // printing this topic does not change the target.
        text << L"use <serial> for using specific serial connection for next commands/configurations\n"
             << ParseUseSettings(L"--help");
    } else if (topic == L"start") {
        text << L"start <type> [<SamplingType>] for starting/stopping messages of a certain type\n"
                L" type can be: state, config, command, progress or samples\n"
                L" SamplingType can be: ";
        for (std::uint32_t kind = SAMPLING_NONE; kind <= SAMPLING_INERTIAL_ADC; ++kind) {
            text << L' ' << GetSamplingTypeName(static_cast<SamplingType>(kind));
        }
        text << L'\n';
    } else if (topic == L"stop") {
        text << L"stop <type> for starting/stopping messages of a certain type\n"
                L" type can be: state, config, command, progress or samples\n";
    } else if (topic == L"get" || topic == L"set" || topic == L"default") {
        text << L"get <config> or set <config> for getting/setting configuration\n"
                L" default <config> for resetting configuration to default\n"
                L" Available configurations (use \"get/set/default <config> -h\" for additional help):\n";
        // Ends at the same last kind up to which SendItem adds a kind for get and default.
        for (unsigned kind = CONFIG_RADIO; kind <= CONFIG_OTHER_AXIS; ++kind) {
            text << L' ' << TavorinConfig::GetName(static_cast<ConfigType>(kind));
        }
        text << L'\n';
    } else if (topic == L"help") {
        text << L"Use \"help\", or \"help <command>\" for more help:\n";
    } else if (topic == L"cmd") {
        text << L"Available Tavorin commands (use \"cmd <command> -h\" for help):\nService Commands:";
        // The last numbers of this loop and the three below are written out, not taken from the
        // enums: a service command numbered 17 would stay missing from the list until the 16 is
        // raised.
        for (unsigned type = 1; type <= 16; ++type) {
            text << L' ' << ServiceCommand::GetName(static_cast<ServiceCommands>(type));
        }
        text << L"\nFlash commands:";
        for (unsigned type = 1; type <= 13; ++type) {
            text << L' ' << FlashCommand::GetName(static_cast<FlashCommands>(type));
        }
        text << L"\nLogging commands:";
        for (unsigned type = 1; type <= 8; ++type) {
            text << L' ' << LoggingCommand::GetName(static_cast<LoggingCommands>(type));
        }
        text << L"\nRemoteIO commands:";
        for (unsigned type = 1; type <= 4; ++type) {
            text << L' ' << RemoteIOCommand::GetName(static_cast<std::uint8_t>(type));
        }
        text << L'\n';
    } else if (topic == L"debug") {
        text << L"debug <level> for changing debug level to stdout\n";
    } else if (topic == L"tcp-start") {
        text << L"tcp-start <options> for starting TCP connection, use --help option for more info\n";
    } else if (topic == L"tcp-stop") {
        text << L"tcp-stop <port> [<hostname>] for stopping TCP connection, when hostname is omitted a local TCP "
                L"server is stopped\n";
    } else {
        text << L"Unknown command=\"" << topic << L"\", use help without argument to see available ones\n";
    }
    return text.str();
}

}  // namespace tavorin
