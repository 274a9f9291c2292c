// Group 7: commands addressed to one kind of configuration descriptor of a
// node. Instead of a type byte every message begins with a sub-header: the
// descriptor type and the configuration type (travelling as its value + 2).
// The kind built here is the data-acquisition channel command (descriptor
// type 2, single axis), which adds the channel mask, the channel function
// (a VyraDAQDescriptorID) and a command within that function:
//
//     02 0E <mask> <function> <command> <payload...>
//
// The functions: TEDS relay access (8), wake-up source (10), user GPIO (14)
// and user calibration (15). Only the dispatch ties the IDs to the classes;
// a class built from text keeps whatever sub-header the text gives.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/command/TavorinCommand.h"
#include "data/config/ConfigType.h"
#include "data/config/VyraDAQSettings.h"

namespace tavorin {

// A channel's TEDS mode. The numbers are the positions of the dialogs'
// choice; 0 is the default. Four bits travel on the wire.
enum class VyraDAQTEDSMode : std::uint8_t {};

// The group base: descriptor type and configuration type.
class GCCCommand : public TavorinCommand {
public:
    GCCCommand(const std::uint8_t& gccDescriptorTypeID, const ConfigType& gccConfigTypeID);
    // From the first sub-header byte (item byte 2) on; at least 2 bytes.
    GCCCommand(const std::uint8_t* data, std::uint32_t size);
    explicit GCCCommand(const std::wstring& text);

    unsigned GetGroup() const override { return 7; }
    std::uint8_t GetType() const override { return 0; }
    void GetBytes(std::vector<std::uint8_t>& out) const override;
    // The sub-header items without a class name.
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();

    // A received command item (header included) or an envelope text.
    static std::shared_ptr<TavorinCommand> Parse(const std::uint8_t* data, std::uint32_t size);
    static std::shared_ptr<TavorinCommand> Parse(const std::wstring& text);

    std::uint8_t gccDescriptorTypeID = 0;
    ConfigType gccConfigTypeID = CONFIG_NONE;

protected:
    GCCCommand() = default;
};

// The base of every data-acquisition channel command.
class GCCCommandVyra : public GCCCommand {
public:
    static constexpr std::uint8_t kChannelDescriptorType = 2;

    GCCCommandVyra(const std::uint8_t& channelMask, const std::uint8_t& channelDescriptorID,
                   const std::uint8_t& commandID);
    // From the first sub-header byte on; at least 5 bytes, none checked.
    GCCCommandVyra(const std::uint8_t* data, std::uint32_t size);
    explicit GCCCommandVyra(const std::wstring& text);

    void GetBytes(std::vector<std::uint8_t>& out) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();

    // The sub-header as the described messages read, write, print and describe it.
    static constexpr std::uint32_t kSubHeaderSize = 5;
    void WriteSubHeader(std::vector<std::uint8_t>& out) const { GCCCommandVyra::GetBytes(out); }
    void WriteSubHeaderItems(std::wostream& out) const;
    static void DescribeSubHeader(boost::program_options::options_description& description);

    std::uint8_t channelMask = 0;
    std::uint8_t channelDescriptorID = 0;
    std::uint8_t commandID = 0;

protected:
    GCCCommandVyra() = default;
    // What the constructors from fields set: descriptor type 2, single axis.
    void Address(std::uint8_t mask, VyraDAQDescriptorID function, std::uint8_t command);
};

// The command IDs within each channel function.
enum GccTedsCommand : std::uint8_t { GccTedsSetMode = 0, GccTedsWrite = 1, GccTedsRead = 2 };
enum GccWakeupCommand : std::uint8_t {
    GccWakeupGetTriggerTime = 0,
    GccWakeupLogTriggerTime = 1,
    GccWakeupLogTriggerTimeEvent = 2,
};
enum GccGpioCommand : std::uint8_t { GccGpioGet = 0, GccGpioSet = 1, GccGpioToggle = 2, GccGpioGetTriggerTime = 3 };
enum GccCalibrationCommand : std::uint8_t {
    GccCalibrationGetAll = 0,
    GccCalibrationGetCurrent = 1,
    GccCalibrationAdd = 2,
    GccCalibrationRemove = 3,
    GccCalibrationClearAll = 4,
};

namespace command {

// A channel command whose fields follow the sub-header, as its Layout() lists them.
template <class Derived, bool Response>
using GccMessage = Message<Derived, GCCCommandVyra, 0, Response>;

// "Allowed <className> options" holding the sub-header's options alone.
boost::program_options::options_description DescribeChannelRequest(const char* className);

// A request that is the sub-header alone; more bytes are ignored. Declared
// with TAVORIN_GCC_REQUEST.
template <class Derived, VyraDAQDescriptorID Function, std::uint8_t Command>
class GccRequest : public GCCCommandVyra {
public:
    explicit GccRequest(const std::uint8_t& channelMask) { Address(channelMask, Function, Command); }
    GccRequest(const std::uint8_t* data, std::uint32_t size) : GCCCommandVyra(data, size) {}
    explicit GccRequest(const std::wstring& text) : GCCCommandVyra(text) {}

    bool IsResponse() const override { return false; }
    std::wstring ToString() const override { return Word(Derived::kClassName) + GCCCommandVyra::ToString(); }
    // Deduced, so that the option parser stays out of this header.
    static auto GetOptionDescription() { return DescribeChannelRequest(Derived::kClassName); }
};

}  // namespace command

#define TAVORIN_GCC_ACKNOWLEDGE(Class) TAVORIN_ACKNOWLEDGE(Class, ::tavorin::GCCCommandVyra, 0)

// A request without fields in one line: TAVORIN_GCC_REQUEST(GCCCommandVyraGPIOGetRequest, UserGPIO, GccGpioGet);
#define TAVORIN_GCC_REQUEST(Class, function, commandID)                                                       \
    class Class final                                                                                         \
        : public ::tavorin::command::GccRequest<Class, ::tavorin::VyraDAQDescriptorID::function, commandID> { \
    public:                                                                                                   \
        static constexpr const char* kClassName = #Class;                                                     \
        using GccRequest::GccRequest;                                                                         \
    }

// ---- TEDS relay (channel function 8) ----

class GCCCommandVyraTEDSSetModeRequest final : public command::GccMessage<GCCCommandVyraTEDSSetModeRequest, false> {
public:
    // The mode is kept whole; only its low 4 bits are written.
    GCCCommandVyraTEDSSetModeRequest(const std::uint8_t& channelMask, const VyraDAQTEDSMode& mode);
    TAVORIN_COMMAND_DESCRIBED(GCCCommandVyraTEDSSetModeRequest);
    VyraDAQTEDSMode mode{};
};
TAVORIN_GCC_ACKNOWLEDGE(GCCCommandVyraTEDSSetModeResponse);

// Bytes for the channel's 1-Wire relay.
class GCCCommandVyraTEDSWriteRequest final : public command::GccMessage<GCCCommandVyraTEDSWriteRequest, false> {
public:
    GCCCommandVyraTEDSWriteRequest(const std::uint8_t& channelMask, const std::vector<std::uint8_t>& inbound);
    TAVORIN_COMMAND_DESCRIBED(GCCCommandVyraTEDSWriteRequest);
    std::vector<std::uint8_t> inbound;
};
TAVORIN_GCC_ACKNOWLEDGE(GCCCommandVyraTEDSWriteResponse);

TAVORIN_GCC_REQUEST(GCCCommandVyraTEDSReadRequest, TEDS, GccTedsRead);

// The relay's answer.
class GCCCommandVyraTEDSReadResponse final : public command::GccMessage<GCCCommandVyraTEDSReadResponse, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(GCCCommandVyraTEDSReadResponse);
    std::vector<std::uint8_t> outbound;
};

// ---- Wake-up source (channel function 10) ----

TAVORIN_GCC_REQUEST(GCCCommandVyraWakeupGetTriggerTimeRequest, WakeupSource, GccWakeupGetTriggerTime);

class GCCCommandVyraWakeupGetTriggerTimeResponse final
    : public command::GccMessage<GCCCommandVyraWakeupGetTriggerTimeResponse, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(GCCCommandVyraWakeupGetTriggerTimeResponse);
    std::uint32_t sampleCounter = 0;
};

TAVORIN_GCC_REQUEST(GCCCommandVyraWakeupLogTriggerTimeRequest, WakeupSource, GccWakeupLogTriggerTime);
TAVORIN_GCC_ACKNOWLEDGE(GCCCommandVyraWakeupLogTriggerTimeResponse);

// A logged trigger time sent by the node; no response, whatever the item's flag says.
class GCCCommandVyraWakeupLogTriggerTimeEvent final
    : public command::GccMessage<GCCCommandVyraWakeupLogTriggerTimeEvent, false> {
public:
    TAVORIN_COMMAND_DESCRIBED(GCCCommandVyraWakeupLogTriggerTimeEvent);
    std::uint32_t sampleCounter = 0;
};

// ---- User GPIO (channel function 14) ----

TAVORIN_GCC_REQUEST(GCCCommandVyraGPIOGetRequest, UserGPIO, GccGpioGet);

// The line's level: 16 bits, then two zero bytes.
class GCCCommandVyraGPIOGetResponse final : public command::GccMessage<GCCCommandVyraGPIOGetResponse, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(GCCCommandVyraGPIOGetResponse);
    std::uint16_t value = 0;
};

class GCCCommandVyraGPIOSetRequest final : public command::GccMessage<GCCCommandVyraGPIOSetRequest, false> {
public:
    GCCCommandVyraGPIOSetRequest(const std::uint8_t& channelMask, const std::uint16_t& value);
    TAVORIN_COMMAND_DESCRIBED(GCCCommandVyraGPIOSetRequest);
    std::uint16_t value = 0;
};
TAVORIN_GCC_ACKNOWLEDGE(GCCCommandVyraGPIOSetResponse);

TAVORIN_GCC_REQUEST(GCCCommandVyraGPIOToggleRequest, UserGPIO, GccGpioToggle);
TAVORIN_GCC_ACKNOWLEDGE(GCCCommandVyraGPIOToggleResponse);

TAVORIN_GCC_REQUEST(GCCCommandVyraGPIOGetTriggerTimeRequest, UserGPIO, GccGpioGetTriggerTime);

class GCCCommandVyraGPIOGetTriggerTimeResponse final
    : public command::GccMessage<GCCCommandVyraGPIOGetTriggerTimeResponse, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(GCCCommandVyraGPIOGetTriggerTimeResponse);
    std::uint32_t sampleCounter = 0;
};

// ---- User calibration (channel function 15) ----

// One entry of a channel's calibration table; a value, no message.
class GCCCommandVyraUserCalibrationEntry {
public:
    GCCCommandVyraUserCalibrationEntry() = default;
    GCCCommandVyraUserCalibrationEntry(const float& offset, const float& gain,
                                       const std::vector<VyraDAQDescriptorID>& descriptors);
    explicit GCCCommandVyraUserCalibrationEntry(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();

    float offset = 0;
    float gain = 1;
    // The byte form counts them in one byte: at most 255 can be written.
    std::vector<VyraDAQDescriptorID> descriptor;
};

TAVORIN_GCC_REQUEST(GCCCommandVyraUserCalibrationGetAllRequest, UserCalibration, GccCalibrationGetAll);

// The whole table. Read from bytes it keeps them in `rawdata` and writes
// them back unchanged; built from entries alone it writes each entry with
// its descriptor IDs as one byte each.
class GCCCommandVyraUserCalibrationGetAllResponse final
    : public command::GccMessage<GCCCommandVyraUserCalibrationGetAllResponse, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(GCCCommandVyraUserCalibrationGetAllResponse);
    // Throws (and logs) for an entry of more than 255 IDs.
    void GetBytes(std::vector<std::uint8_t>& out) const override;

    std::vector<std::uint8_t> rawdata;
    std::vector<GCCCommandVyraUserCalibrationEntry> entry;
};

TAVORIN_GCC_REQUEST(GCCCommandVyraUserCalibrationGetCurrentRequest, UserCalibration, GccCalibrationGetCurrent);

class GCCCommandVyraUserCalibrationGetCurrentResponse final
    : public command::GccMessage<GCCCommandVyraUserCalibrationGetCurrentResponse, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(GCCCommandVyraUserCalibrationGetCurrentResponse);
    std::uint8_t tableIndex = 255;
    std::uint8_t rssDistance = 100;
};

class GCCCommandVyraUserCalibrationAddRequest final
    : public command::GccMessage<GCCCommandVyraUserCalibrationAddRequest, false> {
public:
    GCCCommandVyraUserCalibrationAddRequest(const std::uint8_t& channelMask, const float& offset, const float& gain);
    TAVORIN_COMMAND_DESCRIBED(GCCCommandVyraUserCalibrationAddRequest);
    float offset = 0;
    float gain = 1;
};
TAVORIN_GCC_ACKNOWLEDGE(GCCCommandVyraUserCalibrationAddResponse);

class GCCCommandVyraUserCalibrationRemoveRequest final
    : public command::GccMessage<GCCCommandVyraUserCalibrationRemoveRequest, false> {
public:
    GCCCommandVyraUserCalibrationRemoveRequest(const std::uint8_t& channelMask, const std::uint8_t& tableIndex);
    TAVORIN_COMMAND_DESCRIBED(GCCCommandVyraUserCalibrationRemoveRequest);
    std::uint8_t tableIndex = 0;
};
TAVORIN_GCC_ACKNOWLEDGE(GCCCommandVyraUserCalibrationRemoveResponse);

TAVORIN_GCC_REQUEST(GCCCommandVyraUserCalibrationClearAllRequest, UserCalibration, GccCalibrationClearAll);
TAVORIN_GCC_ACKNOWLEDGE(GCCCommandVyraUserCalibrationClearAllResponse);

}  // namespace tavorin
