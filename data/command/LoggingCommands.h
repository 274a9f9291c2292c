// Group 3 of the command messages: a node's own recording into its flash,
// and reading recorded records back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/command/TavorinCommand.h"

namespace tavorin {

enum LoggingCommands : std::uint8_t {
    LoggingStart = 1,
    LoggingStop = 2,
    LoggingGetFirst = 3,
    LoggingState = 4,
    LoggingReadRange = 5,
    LoggingOpen = 6,
    LoggingClose = 7,
    LoggingMonMode = 8,
};

class LoggingCommand : public TavorinCommand {
public:
    using TavorinCommand::TavorinCommand;

    unsigned GetGroup() const override { return 3; }

    // The name of a type ("LoggingMonMode" for 8), empty for no type of the group.
    static std::wstring GetName(LoggingCommands type);
    // "<name> request" or "<name> response", as size errors name a message.
    static std::wstring SizeSubject(std::uint8_t type, bool response, const std::string& className);

    // The whole command item, header included; nothing for two bytes or
    // fewer, nothing (logged) for an unknown type.
    static std::shared_ptr<TavorinCommand> Parse(const std::uint8_t* data, std::uint32_t size);
    // The whole envelope text; another group gives nothing.
    static std::shared_ptr<TavorinCommand> Parse(const std::wstring& text);
};

TAVORIN_FIELDLESS(LoggingStartRequest, LoggingCommand, LoggingStart, false);
TAVORIN_ACKNOWLEDGE(LoggingStartResponse, LoggingCommand, LoggingStart);
TAVORIN_FIELDLESS(LoggingStopRequest, LoggingCommand, LoggingStop, false);
TAVORIN_ACKNOWLEDGE(LoggingStopResponse, LoggingCommand, LoggingStop);

// The first recorded record that meets a condition on a frame number or a
// timestamp.
class LoggingGetFirstRequest final
    : public command::Message<LoggingGetFirstRequest, LoggingCommand, LoggingGetFirst, false> {
public:
    LoggingGetFirstRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(LoggingGetFirstRequest);
    // What searchParam is: 0 frame number, 1 timestamp, 255 none.
    std::uint32_t searchType = 255;
    std::uint8_t sequenceID = 255;
    std::uint32_t searchParam = 0;
    // 0 any, 1 before or equal, 2 after or equal, 3 equal.
    std::uint32_t condition = 2;
};

// Found or not; when found, where the record is in the recorded file.
class LoggingGetFirstResponse final
    : public command::Message<LoggingGetFirstResponse, LoggingCommand, LoggingGetFirst, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(LoggingGetFirstResponse);
    bool result = false;
    std::uint8_t sequenceID = 255;
    std::uint32_t filePointer = 0;
};

TAVORIN_FIELDLESS(LoggingStateRequest, LoggingCommand, LoggingState, false);

// Whether the node records. Any non-empty payload is taken; a size other
// than 8 is logged.
class LoggingStateResponse final
    : public command::Message<LoggingStateResponse, LoggingCommand, LoggingState, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(LoggingStateResponse);
    bool loggingActive = false;
};

// Ranges of recorded records, each a start and an end value.
class LoggingReadRangeRequest final
    : public command::Message<LoggingReadRangeRequest, LoggingCommand, LoggingReadRange, false> {
public:
    LoggingReadRangeRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(LoggingReadRangeRequest);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> frameRanges;
};

// The recorded bytes, in the node's record format.
class LoggingReadRangeResponse final
    : public command::Message<LoggingReadRangeResponse, LoggingCommand, LoggingReadRange, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(LoggingReadRangeResponse);
    // 0 OK, 1 invalid, 2 end of file.
    std::uint32_t statusCode = 1;
    std::vector<std::uint8_t> rawdata;
};

// Opens a recorded file for the range reads that follow.
class LoggingOpenRequest final : public command::Message<LoggingOpenRequest, LoggingCommand, LoggingOpen, false> {
public:
    LoggingOpenRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(LoggingOpenRequest);
    std::wstring filename;
};
TAVORIN_ACKNOWLEDGE(LoggingOpenResponse, LoggingCommand, LoggingOpen);

TAVORIN_FIELDLESS(LoggingCloseRequest, LoggingCommand, LoggingClose, false);
TAVORIN_ACKNOWLEDGE(LoggingCloseResponse, LoggingCommand, LoggingClose);

// Switches the node's monitoring mode on (true) or off.
class LoggingMonitoringModeRequest final
    : public command::Message<LoggingMonitoringModeRequest, LoggingCommand, LoggingMonMode, false> {
public:
    LoggingMonitoringModeRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(LoggingMonitoringModeRequest);
    bool forceEnable = false;
};
TAVORIN_ACKNOWLEDGE(LoggingMonitoringModeResponse, LoggingCommand, LoggingMonMode);

}  // namespace tavorin
