// Direct access to up to eight IO pins of a node (group 4): set each pin's
// mode, write and read the pins as one byte, read one analog value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/command/TavorinCommand.h"

namespace tavorin {

enum RemoteIOCommands : std::uint8_t {
    RemoteIOport = 1,
    RemoteIOset = 2,
    RemoteIOget = 3,
    RemoteIOgetADC = 4,
};

// The mode of one pin; 2 bits on the wire.
enum class RemoteIOsetting : std::int32_t {
    Keep = 0,
    Output = 1,
    Input = 2,
    ADC = 3,
};

class RemoteIOCommand : public TavorinCommand {
public:
    using TavorinCommand::TavorinCommand;

    unsigned GetGroup() const override { return 4; }

    // The name of a type, empty for a value that is none.
    static std::wstring GetName(std::uint8_t type);
    // Size errors say "<name> request" or "<name> response".
    static std::wstring SizeSubject(std::uint8_t type, bool response, const std::string& className);

    // The whole command item, header included.
    static std::shared_ptr<TavorinCommand> Parse(const std::uint8_t* data, std::uint32_t size);
    // The whole envelope text.
    static std::shared_ptr<TavorinCommand> Parse(const std::wstring& text);
};

// The modes of pins 0, 1, ... in order. Only eight fit on the wire, each in
// 2 bits: further entries and higher bits are not written.
class RemoteIOportRequest final : public command::Message<RemoteIOportRequest, RemoteIOCommand, RemoteIOport, false> {
public:
    RemoteIOportRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(RemoteIOportRequest);
    std::vector<RemoteIOsetting> setting;
};

TAVORIN_ACKNOWLEDGE(RemoteIOportResponse, RemoteIOCommand, RemoteIOport);

// The eight pins as one byte.
class RemoteIOsetRequest final : public command::Message<RemoteIOsetRequest, RemoteIOCommand, RemoteIOset, false> {
public:
    RemoteIOsetRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(RemoteIOsetRequest);
    std::uint8_t setting = 0;
};

TAVORIN_ACKNOWLEDGE(RemoteIOsetResponse, RemoteIOCommand, RemoteIOset);

class RemoteIOgetRequest final : public command::Message<RemoteIOgetRequest, RemoteIOCommand, RemoteIOget, false> {
public:
    RemoteIOgetRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(RemoteIOgetRequest);
};

// The eight pins as read, one byte.
class RemoteIOgetResponse final : public command::Message<RemoteIOgetResponse, RemoteIOCommand, RemoteIOget, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(RemoteIOgetResponse);
    std::uint8_t setting = 0;
};

class RemoteIOgetADCRequest final
    : public command::Message<RemoteIOgetADCRequest, RemoteIOCommand, RemoteIOgetADC, false> {
public:
    RemoteIOgetADCRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(RemoteIOgetADCRequest);
};

// The analog value as the node reads it.
class RemoteIOgetADCResponse final
    : public command::Message<RemoteIOgetADCResponse, RemoteIOCommand, RemoteIOgetADC, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(RemoteIOgetADCResponse);
    std::int16_t value = 0;
};

}  // namespace tavorin
