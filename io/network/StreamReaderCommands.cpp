// The console's commands: one line is a keyword and its arguments; every
// command acts on the library through ConsoleLibrary and answers through the
// endpoint.
#include <algorithm>
#include <cwctype>
#include <limits>
#include <stdexcept>

#include "data/Strings.h"
#include "data/TextEscape.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransferGuard.h"
#include "dll/ConnectionSettings.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/SerialSettings.h"
#include "io/network/ConsoleLibrary.h"
#include "io/network/ConsoleToken.h"
#include "io/network/SocketConnection.h"
#include "io/network/StreamReader.h"

namespace tavorin {

namespace {

// Words are split at these two characters alone; other white space, such as a carriage return,
// would stay part of a word.
const wchar_t* const kBlanks = L" \t";

std::wstring textOf(const std::exception& exception) { return utils::str2wstr(exception.what()); }

// Peer text as it may go into the log.
std::wstring shown(const std::wstring& text) { return utils::escapeControls(text); }
// The message may quote the peer's arguments, so for the log it is escaped as they are; replies to
// the peer use textOf and carry it unescaped.
std::wstring shown(const std::exception& exception) { return shown(textOf(exception)); }

// Leading blanks, an optional sign and the digits; reading stops at the
// first other character and no number gives 0. Out of range: the nearest end.
int decimal(const std::wstring& text)
{
    // An index rather than a library conversion: those throw or set an error on bad text, while
    // here "abc" gives 0 and "-5x" gives -5.
    std::size_t at = 0;
    while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at])) != 0) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) {
        negative = text[at] == L'-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        // Digits past the int range are read but no longer added, so the value stays below
        // 21474836480 and cannot overflow, however long the text. "99999999999" stops growing at
        // 9999999999 and is then cut to the int maximum.
        if (value <= std::numeric_limits<int>::max()) {
            value = value * 10 + (text[at] - L'0');
        }
    }
    // The sign goes on before the limits are tested, because the negative side reaches one
    // further: "-2147483648" passes through as 2147483648 and comes out as the int minimum,
    // unclamped.
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// The arguments up to their first blank or tab.
std::wstring firstWord(const std::wstring& arguments) { return arguments.substr(0, arguments.find_first_of(kBlanks)); }

// Everything after the first blank or tab; empty when there is none.
std::wstring afterFirstWord(const std::wstring& arguments)
{
    // Exactly one separator is dropped: "a b" gives "b", "a " gives an empty text, and in "a  b"
    // the second blank stays at the front of the result.
    const std::size_t blank = arguments.find_first_of(kBlanks);
    return blank == std::wstring::npos ? std::wstring() : arguments.substr(blank + 1);
}

}  // namespace

// Splits the line into keyword and arguments, finds the keyword's number through
// GetCommandTypeName and hands the arguments to the method for that command. The work is done
// before it returns, and failures are answered through SendString from the place that meets them.
// For "use COM3 --nodeID 5" the keyword is "use", the arguments are "COM3 --nodeID 5" and the
// first word is "COM3".
void StreamReader::ParseLine(const std::wstring& line)
{
    TAVORIN_LOG(1, L"Remote input line: " << shown(line));
    // Both branches end in the return below, so a locked console runs nothing, and the line that
    // carries the token is itself never taken for a command.
    if (locked) {
        if (ConsoleToken::Matches(line)) {
            locked = false;
            TAVORIN_LOG(-1, L"Console unlocked by its token");
        } else {
            TAVORIN_LOG(-1, L"Console line refused: the token was not sent first");
            SendString(L"Console locked: send the token first\n");
        }
        return;
    }
    const std::size_t keywordStart = line.find_first_not_of(kBlanks);
    // An empty line and one of blanks alone both end here, without a reply; the code below may
    // rely on a keyword of at least one character.
    if (keywordStart == std::wstring::npos) {
        return;
    }
    // A failed search gives npos, the largest size, so min turns "not found" into the line's end.
    // For "help" both ends become 4, and substr(4) is a valid call that yields empty arguments.
    const std::size_t keywordEnd = std::min(line.find_first_of(kBlanks, keywordStart), line.size());
    const std::wstring keyword = line.substr(keywordStart, keywordEnd - keywordStart);
    const std::size_t argumentStart = std::min(line.find_first_not_of(kBlanks, keywordEnd), line.size());
    std::wstring arguments = line.substr(argumentStart);
    const std::wstring first = firstWord(arguments);
    TAVORIN_LOG(1, L"keyword=\"" << shown(keyword) << L"\", args=\"" << shown(arguments) << L"\"");

    std::uint32_t number = 0;
    // Names are compared whole and with their case. The keyword is not empty here, so the empty
    // name of COMMAND_UNNAMED never matches; without a match the number ends one past
    // COMMAND_TCP_STOP.
    while (number <= COMMAND_TCP_STOP && GetCommandTypeName(static_cast<CommandType>(number)) != keyword) {
        ++number;
    }
    // An unknown keyword is dropped without a reply or an error.
    if (number > COMMAND_TCP_STOP) {
        return;
    }
    const auto command = static_cast<CommandType>(number);

    // A first word that is no option is the device, written short: "open COM3" becomes "open
    // --device COM3", the form the option parsers take. A first word with a dash means the peer
    // wrote options itself.
    if ((command == COMMAND_OPEN || command == COMMAND_CLOSE || command == COMMAND_USE) && !first.empty() &&
        first[0] != L'-') {
        // close hands its arguments to use, which reads the device as well.
        arguments = L"--device " + arguments;
        // For use, ParseUseSettings stores the device once the options have parsed, so a bad line
        // leaves the old serial in place. The other two need it sooner: close for the removal
        // below, open for its replies.
        if (command != COMMAND_USE) {
            SetSerial(first);
        }
    }

    switch (command) {
    case COMMAND_OPEN:
        Open(arguments);
        break;
    case COMMAND_CLOSE:
    case COMMAND_USE: {
        // The removal has to come first: it needs the serial as it stands now, either the device
        // just named or, with no arguments, the current one. The use step that follows keeps that
        // serial but sets the node back to 65535 unless --nodeID is given.
        if (command == COMMAND_CLOSE) {
            library->ConnectionRemove(GetSerial());
        }
        const std::wstring reply = ParseUseSettings(arguments);
        // An empty reply means the settings were taken; the peer hears of use and close only when
        // there is something to tell.
        if (!reply.empty()) {
            SendString(reply + L"\n");
        }
        break;
    }
    case COMMAND_START:
    case COMMAND_STOP:
        SwitchForwarding(command, arguments);
        break;
    case COMMAND_GET:
    case COMMAND_SET:
    case COMMAND_DEFAULT:
    case COMMAND_CMD:
        SendItem(command, arguments);
        break;
    case COMMAND_HELP:
        SendString(Help(arguments) + L"\n");
        break;
    case COMMAND_DEBUG:
        TAVORIN_LOG(1, L"Debug command, args=" << shown(arguments));
        // Text without a leading number counts as 0, so "debug" alone sets level 0.
        library->SetDebugLevel(decimal(arguments));
        break;
    case COMMAND_TCP_START:
        StartEndpoint(arguments);
        break;
    case COMMAND_TCP_STOP:
        StopEndpoint(arguments);
        break;
    case COMMAND_UNNAMED:
        break;
    }
}

// Parses the arguments twice, first as log settings and then as serial settings, has the library
// open the link, and last registers the owner as its listener. A failure in the second part ends
// the command with a reply, and no listener is added.
void StreamReader::Open(const std::wstring& arguments)
{
    // Only checked: a text the log writer refuses is reported, and the link
    // opens all the same.
    try {
        const LogWriterSettings unused(arguments);
    } catch (const std::exception& exception) {
        TAVORIN_LOG(1, L"SocketSettings exception: " << shown(exception));
        SendString(textOf(exception) + L"\n");
    }
    try {
        ConnectionSettings settings;
        settings.serialSettings = SerialSettings(arguments);
        const std::wstring device = settings.GetName();
        // A path is cut at its first NUL: such a name would open a device
        // under a name that is not its own.
        if (std::any_of(device.begin(), device.end(), [](wchar_t c) { return c < L' ' || c == 0x7F; })) {
            TAVORIN_LOG(0, L"Connection open refused, control characters in the name: " << shown(device));
            SendString(L"Could not open serial=" + shown(device) + L": control characters in the name\n");
            return;
        }
        // A refusal by return value and one by exception give the peer the same answer; returning
        // here also keeps the endpoint from listening to a link that did not open.
        if (!library->ConnectionUpdate(settings)) {
            TAVORIN_LOG(1, L"Connection open failed: " << shown(GetSerial()));
            SendString(CouldNotOpen());
            return;
        }
        // An empty name would register the endpoint for every link.
        const std::wstring name = settings.GetName();
        // The console holds its endpoint weakly, so it may be gone by now; the link then stays
        // open without this listener.
        const auto endpoint = owner.lock();
        if (endpoint && !name.empty()) {
            library->ConnectionAddListener(endpoint, name);
        }
    } catch (const std::exception& exception) {
        TAVORIN_LOG(1, L"Connection open exception: " << shown(exception));
        // One answer whatever the reason: the reason could tell the peer
        // which paths exist.
        SendString(CouldNotOpen());
    }
}

std::wstring StreamReader::CouldNotOpen() const { return L"Could not open serial=" + GetSerial() + L"\n"; }

// Shared by start and stop, which differ in the flag passed on. An unknown type changes nothing
// and is not answered, and neither is a switch that worked.
void StreamReader::SwitchForwarding(CommandType command, const std::wstring& arguments)
{
    const auto endpoint = owner.lock();
    if (!endpoint) {
        return;
    }
    const bool on = command == COMMAND_START;
    const std::wstring type = firstWord(arguments);
    if (type == L"samples") {
        // Stopping ignores a sampling type after the word: "stop samples inertial" ends the
        // forwarding of samples of any kind.
        if (!on) {
            endpoint->SetForwardSamples(SAMPLING_NONE);
            return;
        }
        // Equal lengths mean that no blank followed "samples", so no sampling type was asked for
        // and all of them are meant.
        if (type.size() == arguments.size()) {
            endpoint->SetForwardSamples(SAMPLING_ALL);
            return;
        }
        const std::wstring wanted = afterFirstWord(arguments);
        // The kind is found by its printed name, with the case as in GetSamplingTypeName: "ADC"
        // matches, "adc" does not. Without a match the loop runs out and the current forwarding
        // stays as it was.
        for (std::uint32_t kind = SAMPLING_NONE; kind <= SAMPLING_INERTIAL_ADC; ++kind) {
            if (GetSamplingTypeName(static_cast<SamplingType>(kind)) == wanted) {
                endpoint->SetForwardSamples(static_cast<SamplingType>(kind));
                return;
            }
        }
    } else if (type == L"state") {
        endpoint->SetForwardState(on);
    } else if (type == L"config") {
        endpoint->SetForwardConfig(on);
    } else if (type == L"command") {
        endpoint->SetForwardCommand(on);
    } else if (type == L"progress") {
        endpoint->SetForwardProgress(on);
    }
}

void StreamReader::RefuseDuringTransfers(const std::wstring& what)
{
    const std::wstring text = what + L" refused: a file transfer of the node is running; try again when it has ended";
    TAVORIN_LOG(0, text);
    SendString(text + L"\n");
}

// Serves get, set, default and cmd: cmd builds a command object, the other three a configuration,
// and both go to the current serial and node. Parsing, the transfer check and the sending share
// one try block, so whichever of them throws, the peer gets a reply.
void StreamReader::SendItem(CommandType command, const std::wstring& arguments)
{
    const std::wstring name = firstWord(arguments);
    const std::wstring rest = afterFirstWord(arguments);
    TAVORIN_LOG(1, GetCommandTypeName(command) << L" config/command name=\"" << shown(name) << L"\", arguments=\""
                                               << shown(rest) << L"\"");
    const std::wstring port = L"serial port=\"" + GetSerial() + L"\"";
    // These two are told apart from set by flags, not by values, so text after the name is refused
    // before anything is parsed or sent.
    if ((command == COMMAND_GET || command == COMMAND_DEFAULT) && !rest.empty()) {
        SendString(L"Commands \"get\" and \"default\" do not support arguments\n");
        return;
    }
    if (command == COMMAND_CMD) {
        try {
            const TavorinCommands parsed(rest);
            // The library is asked about transfers only for a command that would end one; others
            // pass while a transfer runs. The check must stay ahead of SendCommand, since
            // afterwards a refusal would come too late.
            if (EndsTransfers(parsed) && library->TransfersPending(GetSerial(), nodeID)) {
                RefuseDuringTransfers(L"Writing command to " + port);
                return;
            }
            if (!library->SendCommand(GetSerial(), parsed, nodeID)) {
                TAVORIN_LOG(1, L"Writing command to " << shown(port) << L" failed");
                SendString(L"Writing command to " + port + L" failed\n");
            }
        } catch (const std::exception& exception) {
            TAVORIN_LOG(1, L"Writing command to " << shown(port) << L" failed, exception=" << shown(exception));
            SendString(L"Writing command to " + port + L" failed, exception=" + textOf(exception) + L"\n");
        }
        return;
    }
    try {
        TavorinConfig configuration(rest);
        // A request or reset names its kind; with no kind the node would be
        // asked for nothing.
        const ConfigType kind = TavorinConfig::GetConfigType(name);
        if (command != COMMAND_SET && kind <= CONFIG_OTHER_AXIS) {
            configuration.AddConfig(kind, -1, AXIS_CONFIGURATION);
        }
        // get sets the request flag, default sets the default flag, and set leaves both false.
        // Both are in place before the configuration is handed to EndsTransfers and
        // SendConfiguration.
        configuration.SetIsRequest(command == COMMAND_GET);
        configuration.SetIsDefault(command == COMMAND_DEFAULT);
        if (EndsTransfers(configuration) && library->TransfersPending(GetSerial(), nodeID)) {
            RefuseDuringTransfers(L"Writing configuration to " + port);
            return;
        }
        if (!library->SendConfiguration(GetSerial(), configuration, nodeID)) {
            TAVORIN_LOG(0, L"Writing configuration to " << shown(port) << L" failed");
            SendString(L"Writing configuration to " + port + L" failed\n");
        }
    } catch (const std::exception& exception) {
        TAVORIN_LOG(1, L"Writing configuration to " << shown(port) << L" failed, exception=" << shown(exception));
        SendString(L"Writing configuration to " + port + L" failed, exception=" + textOf(exception) + L"\n");
    }
}

// The same text is parsed twice, for the filter and for the socket settings. The filter comes
// first, so a mistake in it is reported and nothing is started.
void StreamReader::StartEndpoint(const std::wstring& arguments)
{
    TAVORIN_LOG(1, L"tcp-start command, args=" << shown(arguments));
    StreamFilter filter;
    try {
        filter = StreamFilter(arguments);
    } catch (const std::exception& exception) {
        TAVORIN_LOG(0, L"tcp-start StreamFilter exception: " << shown(exception));
        SendString(textOf(exception) + L"\n");
        return;
    }
    try {
        library->StartEndpoint(SocketSettings(arguments), filter);
    } catch (const std::exception& exception) {
        TAVORIN_LOG(0, L"tcp-start exception: " << shown(exception));
        SendString(textOf(exception) + L"\n");
    }
}

// Takes a port and, after a blank, a host: "5000 box" gives port 5000 and host "box". With "5000"
// alone the host is empty, which the help text describes as stopping a local server.
void StreamReader::StopEndpoint(const std::wstring& arguments)
{
    TAVORIN_LOG(1, L"tcp-stop command, args=" << shown(arguments));
    // Without this, a bare tcp-stop would reach the library as port 0.
    if (arguments.empty()) {
        return;
    }
    const std::size_t blank = arguments.find(L' ');
    const std::wstring host = blank == std::wstring::npos ? std::wstring() : arguments.substr(blank + 1);
    try {
        library->StopEndpoint(host, static_cast<std::uint32_t>(decimal(firstWord(arguments))));
    } catch (const std::exception& exception) {
        TAVORIN_LOG(0, L"tcp-stop exception: " << shown(exception));
        SendString(textOf(exception) + L"\n");
    }
}

}  // namespace tavorin
