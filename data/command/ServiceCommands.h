// Group 1 of the command messages: a node's clock, configuration store,
// events, radio, power, operating modes, wake-on-radio and status.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/Sample.h"
#include "data/command/TavorinCommand.h"

namespace tavorin {

enum ServiceCommands : std::uint8_t {
    ServiceSetRTC = 1,
    ServiceGetRTC = 2,
    ServiceGetUptime = 3,
    ServiceStoreConfig = 4,
    ServiceRestoreConfig = 5,
    ServiceSendEvent = 6,
    ServiceRadio = 7,
    ServiceStatus = 8,
    ServicePowerDown = 9,
    ServiceReboot = 10,
    ServiceSetOperatingMode = 11,
    ServiceGetOperatingMode = 12,
    ServiceGetOperatingModeLevels = 13,
    ServiceSetTimeZone = 14,
    ServiceStatusV2 = 15,
    ServiceSendWOR = 16,
};

enum ServiceOperatingMode : std::uint8_t {
    ServiceOperatingModeActive = 0,
    ServiceOperatingModeStandby = 1,
    ServiceOperatingModeSleep = 2,
    ServiceOperatingModeDeepSleep = 3,
};

class ServiceCommand : public TavorinCommand {
public:
    using TavorinCommand::TavorinCommand;

    unsigned GetGroup() const override { return 1; }

    // The name of a type ("ServiceSendWOR" for 16), empty for no type of the group.
    static std::wstring GetName(ServiceCommands type);
    // "<name> request" or "<name> response", as size errors name a message.
    static std::wstring SizeSubject(std::uint8_t type, bool response, const std::string& className);

    // The whole command item, header included; nothing for two bytes or
    // fewer, nothing (logged) for an unknown type.
    static std::shared_ptr<TavorinCommand> Parse(const std::uint8_t* data, std::uint32_t size);
    // The whole envelope text; another group gives nothing.
    static std::shared_ptr<TavorinCommand> Parse(const std::wstring& text);
};

// A 32-bit count of seconds: Unix time for the clock, the uptime for the
// uptime response. Made without a value, or from the text value 0, it is now.
class RTCValue {
public:
    RTCValue();
    RTCValue(const std::uint8_t* payload, std::uint32_t size);
    explicit RTCValue(const std::wstring& text);
    RTCValue(const RTCValue&) = default;
    RTCValue& operator=(const RTCValue&) = default;
    virtual ~RTCValue() = default;

    virtual void GetBytes(std::vector<std::uint8_t>& out) const;
    // " --timestamp=<n>", without a class name.
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();

    std::uint32_t timestamp = 0;
};

namespace command {

// "Allowed <className> options" holding RTCValue's options as a group.
boost::program_options::options_description DescribeClock(const char* className);

// A service message that is the group base and RTCValue, nothing else.
template <class Derived, std::uint8_t Type, bool Response>
class Clock : public ServiceCommand, public RTCValue {
public:
    static constexpr std::uint8_t kType = Type;
    static constexpr bool kResponse = Response;

    Clock() = default;
    Clock(const std::uint8_t* payload, std::uint32_t size) : ServiceCommand(payload, size), RTCValue(payload, size) {}
    explicit Clock(const std::wstring& text) : ServiceCommand(text), RTCValue(text) {}

    std::uint8_t GetType() const override { return Type; }
    bool IsResponse() const override { return Response; }
    void GetBytes(std::vector<std::uint8_t>& out) const final { RTCValue::GetBytes(out); }
    std::wstring ToString() const override { return Word(Derived::kClassName) + RTCValue::ToString(); }
    static auto GetOptionDescription() { return DescribeClock(Derived::kClassName); }
};

}  // namespace command

#define TAVORIN_SERVICE_CLOCK(Class, type, response)                                      \
    class Class final : public ::tavorin::command::Clock<Class, type, response> {         \
    public:                                                                               \
        static constexpr const char* kClassName = #Class;                                 \
        using Clock::Clock;                                                               \
    }

// Clock and time zone.
TAVORIN_SERVICE_CLOCK(ServiceSetRTCRequest, ServiceSetRTC, false);
TAVORIN_ACKNOWLEDGE(ServiceSetRTCResponse, ServiceCommand, ServiceSetRTC);
TAVORIN_FIELDLESS(ServiceGetRTCRequest, ServiceCommand, ServiceGetRTC, false);
TAVORIN_SERVICE_CLOCK(ServiceGetRTCResponse, ServiceGetRTC, true);
TAVORIN_FIELDLESS(ServiceGetUptimeRequest, ServiceCommand, ServiceGetUptime, false);
TAVORIN_SERVICE_CLOCK(ServiceGetUptimeResponse, ServiceGetUptime, true);

class ServiceSetTimeZoneRequest final
    : public command::Message<ServiceSetTimeZoneRequest, ServiceCommand, ServiceSetTimeZone, false> {
public:
    ServiceSetTimeZoneRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(ServiceSetTimeZoneRequest);
    // Passed to the node as it is.
    std::wstring timezone;
};
TAVORIN_ACKNOWLEDGE(ServiceSetTimeZoneResponse, ServiceCommand, ServiceSetTimeZone);

// Control.
TAVORIN_FIELDLESS(ServiceStoreConfigRequest, ServiceCommand, ServiceStoreConfig, false);
TAVORIN_ACKNOWLEDGE(ServiceStoreConfigResponse, ServiceCommand, ServiceStoreConfig);
TAVORIN_FIELDLESS(ServiceRestoreConfigRequest, ServiceCommand, ServiceRestoreConfig, false);
TAVORIN_ACKNOWLEDGE(ServiceRestoreConfigResponse, ServiceCommand, ServiceRestoreConfig);

class ServiceSendEventRequest final
    : public command::Message<ServiceSendEventRequest, ServiceCommand, ServiceSendEvent, false> {
public:
    ServiceSendEventRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(ServiceSendEventRequest);
    // The bit number of the sampler that gets the event.
    std::uint8_t sampler = 0;
    std::uint8_t event = 0;
    std::int16_t param1 = 0;
    std::int16_t param2 = 0;
};
TAVORIN_ACKNOWLEDGE(ServiceSendEventResponse, ServiceCommand, ServiceSendEvent);

class ServiceRadioRequest final : public command::Message<ServiceRadioRequest, ServiceCommand, ServiceRadio, false> {
public:
    ServiceRadioRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(ServiceRadioRequest);
    // 1 switches the radio off, 0 on.
    std::uint8_t setting = 0;
};
TAVORIN_ACKNOWLEDGE(ServiceRadioResponse, ServiceCommand, ServiceRadio);

TAVORIN_FIELDLESS(ServicePowerDownRequest, ServiceCommand, ServicePowerDown, false);
TAVORIN_ACKNOWLEDGE(ServicePowerDownResponse, ServiceCommand, ServicePowerDown);
TAVORIN_FIELDLESS(ServiceRebootRequest, ServiceCommand, ServiceReboot, false);
TAVORIN_ACKNOWLEDGE(ServiceRebootResponse, ServiceCommand, ServiceReboot);

class ServiceSetOperatingModeRequest final
    : public command::Message<ServiceSetOperatingModeRequest, ServiceCommand, ServiceSetOperatingMode, false> {
public:
    explicit ServiceSetOperatingModeRequest(const ServiceOperatingMode& mode) : operatingMode(mode) {}
    TAVORIN_COMMAND_DESCRIBED(ServiceSetOperatingModeRequest);
    // Modes beyond deep sleep are carried unchanged.
    ServiceOperatingMode operatingMode = ServiceOperatingModeActive;
};
TAVORIN_ACKNOWLEDGE(ServiceSetOperatingModeResponse, ServiceCommand, ServiceSetOperatingMode);

TAVORIN_FIELDLESS(ServiceGetOperatingModeRequest, ServiceCommand, ServiceGetOperatingMode, false);
class ServiceGetOperatingModeResponse final
    : public command::Message<ServiceGetOperatingModeResponse, ServiceCommand, ServiceGetOperatingMode, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(ServiceGetOperatingModeResponse);
    ServiceOperatingMode operatingMode = ServiceOperatingModeActive;
};

TAVORIN_FIELDLESS(ServiceGetOperatingModeLevelsRequest, ServiceCommand, ServiceGetOperatingModeLevels, false);
class ServiceGetOperatingModeLevelsResponse final
    : public command::Message<ServiceGetOperatingModeLevelsResponse, ServiceCommand, ServiceGetOperatingModeLevels,
                              true> {
public:
    TAVORIN_COMMAND_DESCRIBED(ServiceGetOperatingModeLevelsResponse);
    // The modes the node supports, in its order.
    std::vector<ServiceOperatingMode> operatingMode;
};

class ServiceWakeOnRadioRequest final
    : public command::Message<ServiceWakeOnRadioRequest, ServiceCommand, ServiceSendWOR, false> {
public:
    ServiceWakeOnRadioRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(ServiceWakeOnRadioRequest);
    // The device to wake; 255 wakes all.
    std::uint8_t slot = 255;
};
TAVORIN_ACKNOWLEDGE(ServiceWakeOnRadioResponse, ServiceCommand, ServiceSendWOR);

// Status, in the version-0 form (type ServiceStatus) or the version-1 form
// (type ServiceStatusV2); the message keeps the type it was made with. Other
// types throw "ServiceStatusRequest invalid type: <type>".
class ServiceStatusRequest final : public ServiceCommand {
public:
    explicit ServiceStatusRequest(ServiceCommands type);
    ServiceStatusRequest(const std::uint8_t* payload, std::uint32_t size, ServiceCommands type);
    ServiceStatusRequest(const std::wstring& text, ServiceCommands type);

    std::uint8_t GetType() const override { return type; }
    bool IsResponse() const override { return false; }
    void GetBytes(std::vector<std::uint8_t>& out) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();

    ServiceCommands type;
};

// The node's status measurements, as status samples carry them. Version 0:
// three bytes (battery, temperature, external input); version 1: 2-byte
// items of a 4-bit id and a 12-bit raw value. Short or cut payloads keep what
// was complete. Other types throw "ServiceStatusResponse invalid type: <type>".
class ServiceStatusResponse final : public ServiceCommand {
public:
    ServiceStatusResponse(const std::uint8_t* payload, std::uint32_t size, ServiceCommands type);
    ServiceStatusResponse(const std::wstring& text, ServiceCommands type);

    std::uint8_t GetType() const override { return type; }
    bool IsResponse() const override { return true; }
    void GetBytes(std::vector<std::uint8_t>& out) const override;
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();

    // Some measurement present, and neither battery voltage nor inside
    // temperature read as 0.
    bool IsValid() const;

    static std::wstring SizeSubject(const std::string& className);
    static const command::Codec<ServiceStatusResponse>& Layout();

    ServiceCommands type;
    std::map<StatusMeasurementID, StatusValue> measurements;
};

}  // namespace tavorin
