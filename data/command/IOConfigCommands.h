// Commands for the IO ports of a node (group 5).
//
// The item carries no type byte; its payload begins with a sub-header that
// tells the kinds apart by its first byte:
//   0x00-0x7F  a port's command: port (7 bits), mode, message number, then
//              the message's own fields (type 0);
//   0x80-0xFE  a command for the node's IO as a whole: kind (7 bits),
//              message number (type 1; only reported, never built);
//   0xFF       the node's reply that it does not support a command (type 255).
// The byte constructors take the payload from the sub-header on, so their
// sizes count it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/command/TavorinCommand.h"
#include "data/config/IOCommonDescriptor.h"
#include "data/config/IOModeDescriptor.h"

namespace tavorin {

// The message number within a port mode.
enum class IOMessageID : std::uint32_t {
    Read = 0,
    Write = 0,
    Force = 0,
    Event = 1,
};

// The message number within a node-wide IO setting; none is used yet.
enum class IOCommonMessageID : std::uint32_t {};

class IOConfigCommand : public TavorinCommand {
public:
    using TavorinCommand::TavorinCommand;

    unsigned GetGroup() const override { return 5; }

    // The sub-header options every message text of the group may hold.
    static boost::program_options::options_description GetOptionDescription();

    // The whole command item, header included. Two bytes or fewer give
    // nothing; common commands and port commands the table lacks are
    // logged and give nothing; too short a sub-header throws.
    static std::shared_ptr<TavorinCommand> Parse(const std::uint8_t* data, std::uint32_t size);
    // The whole envelope text; the envelope's type tells the kind.
    static std::shared_ptr<TavorinCommand> Parse(const std::wstring& text);
};

// A command for one port: the base of every port message.
class IOConfigSpecificCommand : public IOConfigCommand {
public:
    IOConfigSpecificCommand(const std::uint8_t& ioID, const IOModeID& modeID, const IOMessageID& messageID);
    // At least the 3 sub-header bytes; the rest is the derived class's.
    IOConfigSpecificCommand(const std::uint8_t* payload, std::uint32_t size);
    // Port, mode and message number as the text has them (0 when absent).
    explicit IOConfigSpecificCommand(const std::wstring& text);

    std::uint8_t GetType() const override { return 0; }
    void GetBytes(std::vector<std::uint8_t>& out) const override;
    // The sub-header's items, without a class name.
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();

    // How a described port message writes, prints and describes its sub-header.
    static constexpr std::uint32_t kSubHeaderSize = 3;
    void WriteSubHeader(std::vector<std::uint8_t>& out) const;
    void WriteSubHeaderItems(std::wostream& out) const;
    static void DescribeSubHeader(boost::program_options::options_description& description);

    // Port number from 0; its bit 7 does not go on the wire.
    std::uint8_t ioID = 0;
    // Kept whole here; the wire carries the low 8 bits of each.
    IOModeID modeID = IOModeID::ADC;
    IOMessageID messageID = IOMessageID::Read;

protected:
    IOConfigSpecificCommand() = default;
};

// A command for the node's IO as a whole. This library only reports such
// commands; a class that builds one derives from here.
class IOConfigCommonCommand : public IOConfigCommand {
public:
    IOConfigCommonCommand(const IOCommonModeID& modeID, const IOCommonMessageID& messageID);
    IOConfigCommonCommand(const std::uint8_t* payload, std::uint32_t size);
    explicit IOConfigCommonCommand(const std::wstring& text);

    std::uint8_t GetType() const override { return 1; }
    void GetBytes(std::vector<std::uint8_t>& out) const override;
    // The sub-header's items, without a class name.
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();

    // The kind of setting (the commonID); 7 bits on the wire, so 127 cannot
    // be sent: its byte would read as the unsupported reply.
    IOCommonModeID modeID = IOCommonModeID::KorGWSync;
    IOCommonMessageID messageID{};
};

// The node did not support a command.
class IOCommandUnsupportedResponse final : public IOConfigCommand {
public:
    IOCommandUnsupportedResponse(const std::uint8_t* payload, std::uint32_t size);
    explicit IOCommandUnsupportedResponse(const std::wstring& text);

    std::uint8_t GetType() const override { return 255; }
    bool IsResponse() const override { return true; }
    void GetBytes(std::vector<std::uint8_t>& out) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();
};

// The messages of one port. Text forms read port, mode and message number
// from the text, not from the class.

class IOConfigInputReadRequest final
    : public command::Message<IOConfigInputReadRequest, IOConfigSpecificCommand, 0, false> {
public:
    explicit IOConfigInputReadRequest(const std::uint8_t& ioID);
    TAVORIN_COMMAND_DESCRIBED(IOConfigInputReadRequest);
};

class IOConfigInputReadResponse final
    : public command::Message<IOConfigInputReadResponse, IOConfigSpecificCommand, 0, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(IOConfigInputReadResponse);
    // The level read (true high); the node's 0xFF says error, and high too.
    bool state = false;
    bool error = false;
};

class IOConfigOutputWriteRequest final
    : public command::Message<IOConfigOutputWriteRequest, IOConfigSpecificCommand, 0, false> {
public:
    IOConfigOutputWriteRequest(const std::uint8_t& ioID, bool state);
    TAVORIN_COMMAND_DESCRIBED(IOConfigOutputWriteRequest);
    bool state = false;
};

class IOConfigOutputWriteResponse final
    : public command::Message<IOConfigOutputWriteResponse, IOConfigSpecificCommand, 0, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(IOConfigOutputWriteResponse);
    bool success = false;
};

class IOConfigTriggerOutputForceRequest final
    : public command::Message<IOConfigTriggerOutputForceRequest, IOConfigSpecificCommand, 0, false> {
public:
    IOConfigTriggerOutputForceRequest(const std::uint8_t& ioID, bool forceState);
    TAVORIN_COMMAND_DESCRIBED(IOConfigTriggerOutputForceRequest);
    bool forceState = false;
};

class IOConfigTriggerOutputForceResponse final
    : public command::Message<IOConfigTriggerOutputForceResponse, IOConfigSpecificCommand, 0, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(IOConfigTriggerOutputForceResponse);
    // The frame at which the node set the output.
    std::uint32_t frameNumber = 0;
};

// Events report with the response flag set.
class IOConfigTriggerOutputEvent final
    : public command::Message<IOConfigTriggerOutputEvent, IOConfigSpecificCommand, 0, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(IOConfigTriggerOutputEvent);
};

class IOConfigTriggerInputEvent final
    : public command::Message<IOConfigTriggerInputEvent, IOConfigSpecificCommand, 0, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(IOConfigTriggerInputEvent);
    // The frame at which the input fired and the event's offset from it, in seconds.
    std::uint32_t frameNumber = 0;
    float phaseShift = 0.0F;
};

}  // namespace tavorin
