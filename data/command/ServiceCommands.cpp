/*
 * Converts the service commands between payload bytes, option text and objects. Each message with
 * fields has a Layout() that pairs its text options with its byte slots, built once on first use
 * and shared by reading and writing. The status messages differ: one class serves two command
 * types, so the type given at construction decides which keys and which byte format apply. At the
 * end a single table links the request and response classes of each command, and both Parse
 * overloads go through it.
 */
#include "data/command/ServiceCommands.h"

#include <boost/program_options.hpp>

#include <ctime>
#include <iterator>
#include <stdexcept>

#include "data/Bytes.h"
#include "data/Strings.h"
#include "data/TextForm.h"
#include "data/TransformSample.h"
#include "data/command/CommandDispatch.h"
#include "data/command/CommandForm.h"

namespace tavorin {
namespace {

namespace po = boost::program_options;

// The size error in the RTCValue constructor spells this number out in its text, so the two must
// change together.
constexpr std::uint32_t kClockSize = 4;
// One raw byte each for battery voltage, inside temperature and external input, in the order
// writeStatus emits them.
constexpr std::uint32_t kStatusV0Size = 3;
// Ids 0 to 7 are written as two-byte items and higher ids as one byte; reading stops at the first
// id of 8 or more.
constexpr std::uint32_t kKnownStatusIds = 8;
// Shared by the set request, the get response and the levels response, so a new mode has to be
// described only here.
const char* const kModeHelp = "operating mode: 0=active, 1=standby, 2=sleep, 3=deepsleep";

// Unix seconds cut to the 32 bits that travel; as an unsigned number they last until 2106.
std::uint32_t now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// The one definition of the clock's text option, used for reading, printing and describing it. A
// function-local static is built on the first call, so it does not depend on the initialization
// order of other source files.
const text::Form<RTCValue>& clockForm()
{
    static const text::Form<RTCValue> form{"RTCValue", {
        text::Unsigned("timestamp", &RTCValue::timestamp, 0, "Unix timestamp in seconds, 0 to use current time"),
    }};
    return form;
}

// Hands the type back so that the check can sit in a member initializer: a status object with any
// other type is never completed, because the throw ends its construction.
ServiceCommands checkedStatusType(ServiceCommands type, const char* className)
{
    if (type != ServiceStatus && type != ServiceStatusV2) {
        throw std::runtime_error(std::string(className) + " invalid type: " + std::to_string(unsigned{type}));
    }
    return type;
}

}  // namespace

// The array is indexed by the numeric type, so its order must follow the enum values. Type 8 gives
// "ServiceStatus" and 15 gives "ServiceStatusV2"; type 0 and everything from 17 up give an empty
// name.
std::wstring ServiceCommand::GetName(ServiceCommands type)
{
    static const wchar_t* const names[] = {
        L"",
        L"ServiceSetRTC",
        L"ServiceGetRTC",
        L"ServiceGetUptime",
        L"ServiceStoreConfig",
        L"ServiceRestoreConfig",
        L"ServiceSendEvent",
        L"ServiceRadio",
        L"ServiceStatus",
        L"ServicePowerDown",
        L"ServiceReboot",
        L"ServiceSetOperatingMode",
        L"ServiceGetOperatingMode",
        L"ServiceGetOperatingModeLevels",
        L"ServiceSetTimeZone",
        L"ServiceStatusV2",
        L"ServiceSendWOR",
    };
    return type < std::size(names) ? names[type] : L"";
}

// Builds the subject from type and direction: type 7 as a response gives "ServiceRadio response".
// An unknown type leaves only the direction, with its leading space.
std::wstring ServiceCommand::SizeSubject(std::uint8_t type, bool response, const std::string& /*className*/)
{
    return GetName(static_cast<ServiceCommands>(type)) + (response ? L" response" : L" request");
}

// The time is taken when the object is built, not when it is written, so an object kept for a
// while sends an old time.
RTCValue::RTCValue() : timestamp(now()) {}

RTCValue::RTCValue(const std::uint8_t* payload, std::uint32_t size)
{
    // The size must match exactly: 3 bytes and 5 bytes both throw, and the check comes before the
    // 32-bit read that relies on it.
    if (size != kClockSize) {
        throw std::runtime_error("RTCValue unexpected size=" + std::to_string(size) + ", required size=4");
    }
    timestamp = utils::getUnsigned(payload, 32);
}

RTCValue::RTCValue(const std::wstring& text)
{
    clockForm().Read(text, *this, TAVORIN_HERE);
    // Zero in the text stands for the current time. The byte constructor has no such rule and
    // keeps a zero, so a zero clock that is printed and read back becomes the time of reading.
    if (timestamp == 0) {
        timestamp = now();
    }
}

void RTCValue::GetBytes(std::vector<std::uint8_t>& out) const
{
    // Appends behind whatever the caller already collected. The write position is computed after
    // the resize, since growing the vector may move its storage.
    const auto start = out.size();
    out.resize(start + kClockSize);
    utils::setUnsigned(out.data() + start, timestamp, 32);
}

std::wstring RTCValue::ToString() const { return clockForm().Items(*this); }

po::options_description RTCValue::GetOptionDescription()
{
    return text::Recaption("Allowed RTCValue options", clockForm().Describe());
}

po::options_description command::DescribeClock(const char* className)
{
    auto description = DescribeNothing(className);
    // The clock's options are added as a group of their own, which keeps its caption in the help
    // output while its options are also accepted by a parser using the combined description.
    description.add(RTCValue::GetOptionDescription());
    return description;
}

// Like the layouts below, this gives the text options in the first list and the byte slots in the
// second, in the same order. The reference stays usable because the form is static.
const command::Codec<ServiceSetTimeZoneRequest>& ServiceSetTimeZoneRequest::Layout()
{
    using R = ServiceSetTimeZoneRequest;
    static const command::Form<R> form{"ServiceSetTimeZoneRequest", TAVORIN_HERE,
        {text::Text("timezone", &R::timezone, L"", "timezone")},
        {command::Name(&R::timezone)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(ServiceSetTimeZoneRequest)

const command::Codec<ServiceSendEventRequest>& ServiceSendEventRequest::Layout()
{
    using R = ServiceSendEventRequest;
    // The slots add up to 8 + 8 + 16 + 16 bits, which is the minimum of 6 bytes given at the end;
    // a changed slot needs a changed minimum.
    static const command::Form<R> form{"ServiceSendEventRequest", TAVORIN_HERE,
        {
            text::Unsigned("sampler", &R::sampler, 0, "bit number of sampler to send event to").Cut(),
            text::Unsigned("event", &R::event, 0, "event number to send").Cut(),
            text::Signed("param1", &R::param1, 0, "event specific param 1").Cut(),
            text::Signed("param2", &R::param2, 0, "event specific param 2").Cut(),
        },
        {command::Number(&R::sampler, 8), command::Number(&R::event, 8), command::SignedNumber(&R::param1, 16),
         command::SignedNumber(&R::param2, 16)},
        command::AtLeast(6)};
    return form;
}
TAVORIN_COMMAND_DEFINE(ServiceSendEventRequest)

const command::Codec<ServiceRadioRequest>& ServiceRadioRequest::Layout()
{
    using R = ServiceRadioRequest;
    // The value runs against the usual sense of a switch: 1 turns the radio off and 0 turns it on.
    static const command::Form<R> form{"ServiceRadioRequest", TAVORIN_HERE,
        {text::Unsigned("setting", &R::setting, 0, "setting for turning radio, off=1, on=0").Cut()},
        {command::Number(&R::setting, 8)}, command::AtLeast(1)};
    return form;
}
TAVORIN_COMMAND_DEFINE(ServiceRadioRequest)

const command::Codec<ServiceSetOperatingModeRequest>& ServiceSetOperatingModeRequest::Layout()
{
    using R = ServiceSetOperatingModeRequest;
    static const command::Form<R> form{"ServiceSetOperatingModeRequest", TAVORIN_HERE,
        {text::Unsigned("operatingMode", &R::operatingMode, 0, kModeHelp).Cut()},
        {command::Number(&R::operatingMode, 8)}, command::AtLeast(1)};
    return form;
}
TAVORIN_COMMAND_DEFINE(ServiceSetOperatingModeRequest)

const command::Codec<ServiceGetOperatingModeResponse>& ServiceGetOperatingModeResponse::Layout()
{
    using R = ServiceGetOperatingModeResponse;
    // Its size error says "request", as the request's would.
    static const command::Form<R> form =
        command::Form<R>{"ServiceGetOperatingModeResponse", TAVORIN_HERE,
                         {text::Unsigned("operatingMode", &R::operatingMode, 0, kModeHelp).Cut()},
                         {command::Number(&R::operatingMode, 8)}, command::AtLeast(1)}
            .SizeErrorsName(GetName(ServiceGetOperatingMode) + L" request");
    return form;
}
TAVORIN_COMMAND_DEFINE(ServiceGetOperatingModeResponse)

namespace {

// One byte per mode, and the key once per mode; each mode keeps its low 8 bits.
command::Form<ServiceGetOperatingModeLevelsResponse> levelsForm()
{
    using R = ServiceGetOperatingModeLevelsResponse;
    const std::string key = "operatingMode";
    // The key may be repeated: modes 0 and 2 are printed as two items, and reading gathers them
    // into one vector in that order. The lambdas hold their own copies of the key because the form
    // outlives this function.
    const text::Field<R> modes{
        key, kModeHelp, [] { return po::value<std::vector<unsigned>>()->composing(); },
        [key](std::wostream& out, const R& record) {
            for (const auto mode : record.operatingMode) {
                text::Item(out, key) << unsigned{mode};
            }
        },
        [key](const po::variables_map& values, R& record) {
            // Text replaces the list, so a text without the key leaves it empty.
            record.operatingMode.clear();
            if (values.count(key) != 0) {
                for (const unsigned mode : values[key].as<std::vector<unsigned>>()) {
                    record.operatingMode.push_back(static_cast<ServiceOperatingMode>(mode));
                }
            }
        }};
    // Takes the whole rest of the payload, one mode per byte, so no slot could follow it. Reading
    // appends without clearing and therefore expects a record whose list is still empty.
    const command::Slot<R> eachByte{
        0,
        [](const std::uint8_t* at, std::uint32_t available, R& record) {
            for (std::uint32_t i = 0; i < available; ++i) {
                record.operatingMode.push_back(static_cast<ServiceOperatingMode>(at[i]));
            }
            return available;
        },
        [](const R& record, std::vector<std::uint8_t>& out) {
            out.insert(out.end(), record.operatingMode.begin(), record.operatingMode.end());
        }};
    return {"ServiceGetOperatingModeLevelsResponse", TAVORIN_HERE, {modes}, {eachByte}};
}

}  // namespace

const command::Codec<ServiceGetOperatingModeLevelsResponse>& ServiceGetOperatingModeLevelsResponse::Layout()
{
    static const command::Form<ServiceGetOperatingModeLevelsResponse> form = levelsForm();
    return form;
}
TAVORIN_COMMAND_DEFINE(ServiceGetOperatingModeLevelsResponse)

const command::Codec<ServiceWakeOnRadioRequest>& ServiceWakeOnRadioRequest::Layout()
{
    using R = ServiceWakeOnRadioRequest;
    // Here 255 is given where the other numeric options give 0; it is the slot value that
    // addresses all devices.
    static const command::Form<R> form{"ServiceWakeOnRadioRequest", TAVORIN_HERE,
        {text::Unsigned("slot", &R::slot, 255, "slot number of the device to wake up, 0xff for all").Cut()},
        {command::Number(&R::slot, 8)}, command::AtLeast(1)};
    return form;
}
TAVORIN_COMMAND_DEFINE(ServiceWakeOnRadioRequest)

ServiceStatusRequest::ServiceStatusRequest(ServiceCommands type)
    : type(checkedStatusType(type, "ServiceStatusRequest"))
{
}

// The payload does not tell the two status versions apart, so the caller must supply the type; the
// table's makers at the end of the file do this.
ServiceStatusRequest::ServiceStatusRequest(const std::uint8_t* payload, std::uint32_t size, ServiceCommands type)
    : ServiceCommand(payload, size), type(checkedStatusType(type, "ServiceStatusRequest"))
{
}

ServiceStatusRequest::ServiceStatusRequest(const std::wstring& text, ServiceCommands type)
    : ServiceCommand(text), type(checkedStatusType(type, "ServiceStatusRequest"))
{
}

// Both versions of the request have an empty payload, so nothing is appended.
void ServiceStatusRequest::GetBytes(std::vector<std::uint8_t>& /*out*/) const {}

// The type, not the text, tells the versions apart.
std::wstring ServiceStatusRequest::ToString() const { return L"ServiceStatusRequest"; }

po::options_description ServiceStatusRequest::GetOptionDescription()
{
    return command::DescribeNothing("ServiceStatusRequest");
}

namespace {

using StatusMap = std::map<StatusMeasurementID, StatusValue>;

// One key of the status text: the measurement it sets and where its factor is.
struct StatusKey {
    const char* key;
    const char* help;
    // The version the key belongs to. One measurement can have a key in each: "bat" and
    // "batVoltage" both set STATUS_BAT_VOLTAGE.
    ServiceCommands type;
    StatusMeasurementID id;
    // Index into the conversion values of the key's own version; the inside temperature is at 1 in
    // version 0 but at 2 in version 1.
    std::size_t factor;
};

// Version 0 writes all its keys (0 for a missing measurement), version 1
// only the measurements it holds. Text values are raw: no sign rule.
text::Field<ServiceStatusResponse> statusField(const StatusKey& key)
{
    using R = ServiceStatusResponse;
    const bool itemForm = key.type == ServiceStatusV2;
    return {key.key, key.help, [] { return po::value<unsigned>(); },
            [key, itemForm](std::wostream& out, const R& record) {
                // The form holds the keys of both versions, so each key stays silent for a record
                // of the other type.
                if (record.type != key.type) {
                    return;
                }
                const auto found = record.measurements.find(key.id);
                if (found != record.measurements.end()) {
                    // Raw values are cut to 8 bits in version 0 and 16 bits in version 1: 500
                    // (0x1F4) prints as 244 in the first and as 500 in the second.
                    text::Item(out, key.key) << (found->second.raw & (itemForm ? 0xFFFFu : 0xFFu));
                } else if (!itemForm) {
                    text::Item(out, key.key) << 0;
                }
            },
            [key, itemForm](const po::variables_map& values, R& record) {
                // A key of the other version is ignored without an error. A missing key creates no
                // entry, which IsValid treats differently from an entry of zero.
                if (record.type != key.type || values.count(key.key) == 0) {
                    return;
                }
                const unsigned raw = values[key.key].as<unsigned>();
                const auto factors = TransformSample::GetStatusConversionValues(itemForm ? STATUS_CONFIG_V1
                                                                                         : STATUS_CONFIG_V0);
                // Keeps both the converted value and the raw number. The raw number is stored
                // uncut; printing and writing narrow it later.
                record.measurements[key.id] = StatusValue{itemForm, raw * factors[key.factor], raw};
            }};
}

// Relies on record.type being set already. Short or unknown data does not throw here; it only
// leaves measurements out.
void readStatus(const std::uint8_t* at, std::uint32_t available, ServiceStatusResponse& record)
{
    if (record.type == ServiceStatus) {
        // The parser is given no size, so the length has to be checked here. With fewer than 3
        // bytes the map gets nothing, and a fresh record is then not valid.
        if (available >= kStatusV0Size) {
            TransformSample::ParseStatusV0Data(
                at, TransformSample::GetStatusConversionValues(STATUS_CONFIG_V0), record.measurements);
        }
        return;
    }
    const auto factors = TransformSample::GetStatusConversionValues(STATUS_CONFIG_V1);
    std::uint32_t offset = 0;
    while (offset < available) {
        const StatusMeasurementID id = TransformSample::GetStatusMeasurementID(at + offset);
        const std::uint32_t length = TransformSample::GetStatusMeasurementLength(id);
        // Ends at an unknown id or an item that is cut off, keeping what was read before: with
        // two-byte items, 5 bytes give two measurements and the last byte is dropped. The
        // subtraction cannot wrap because the loop holds offset below available.
        if (id >= kKnownStatusIds || available - offset < length) {
            break;
        }
        TransformSample::ParseStatusV1Data(at + offset, factors, record.measurements);
        offset += length;
    }
}

void writeStatus(const ServiceStatusResponse& record, std::vector<std::uint8_t>& out)
{
    const StatusMap& status = record.measurements;
    if (record.type == ServiceStatus) {
        // Version 0 has no ids, so position alone identifies a value. A missing measurement must
        // still take its byte, as 0, or the later ones would shift.
        for (const auto id : {STATUS_BAT_VOLTAGE, STATUS_TEMP_INSIDE, STATUS_POWER_INPUT_PRESENT}) {
            const auto found = status.find(id);
            out.push_back(found != status.end() ? static_cast<std::uint8_t>(found->second.raw) : 0);
        }
        return;
    }
    // The map runs by rising id, so the one-byte items come after all two-byte ones. Since
    // readStatus stops at the first id of 8 or more, the known measurements are still read.
    for (const auto& [id, value] : status) {
        if (id < kKnownStatusIds) {
            // The id fills the high four bits, followed by 12 bits of raw value: id 2 with raw 500
            // (0x1F4) gives 0x21 0xF4. Higher bits are lost, so 5000 (0x1388) travels as 0x388,
            // which is 904.
            out.push_back(static_cast<std::uint8_t>((id << 4) | ((value.raw >> 8) & 0x0F)));
            out.push_back(static_cast<std::uint8_t>(value.raw));
        } else {
            // Only four bits of the value fit beside the id: id 9 with raw 5 gives 0x95.
            out.push_back(static_cast<std::uint8_t>((id << 4) | (value.raw & 0x0F)));
        }
    }
}

}  // namespace

ServiceStatusResponse::ServiceStatusResponse(const std::uint8_t* payload, std::uint32_t size, ServiceCommands type)
    : ServiceCommand(payload, size), type(checkedStatusType(type, "ServiceStatusResponse"))
{
    // Must run in the body, after the initializers have set the type, because readStatus chooses
    // the format by it.
    command::FormOf<ServiceStatusResponse>().ReadBytes(*this, payload, size);
}

ServiceStatusResponse::ServiceStatusResponse(const std::wstring& text, ServiceCommands type)
    : ServiceCommand(text), type(checkedStatusType(type, "ServiceStatusResponse"))
{
    // Needs the type as well: each key compares it with its own version before storing anything.
    command::FormOf<ServiceStatusResponse>().ReadText(text, *this);
}

void ServiceStatusResponse::GetBytes(std::vector<std::uint8_t>& out) const { Layout().Write(*this, out); }

std::wstring ServiceStatusResponse::ToString() const { return Layout().Text(*this); }

po::options_description ServiceStatusResponse::GetOptionDescription()
{
    return command::FormOf<ServiceStatusResponse>().Describe();
}

// A record is valid when it holds something and neither battery voltage nor inside temperature has
// a raw value of zero. Either may be absent: power consumption alone is valid, while a version 0
// status with a temperature byte of 0 is not.
bool ServiceStatusResponse::IsValid() const
{
    const auto readsZero = [this](StatusMeasurementID id) {
        const auto found = measurements.find(id);
        return found != measurements.end() && found->second.raw == 0;
    };
    return !measurements.empty() && !readsZero(STATUS_BAT_VOLTAGE) && !readsZero(STATUS_TEMP_INSIDE);
}

// Names the class, where the ServiceCommand function builds its subject from type and direction.
std::wstring ServiceStatusResponse::SizeSubject(const std::string& className) { return utils::str2wstr(className); }

namespace {

command::Form<ServiceStatusResponse> statusForm()
{
    using R = ServiceStatusResponse;
    // The array order is the order in which keys are printed. The last column counts from 0
    // separately for each version.
    const StatusKey keys[] = {
        {"bat", "battery voltage (raw value)", ServiceStatus, STATUS_BAT_VOLTAGE, 0},
        {"temp", "temperature (raw value)", ServiceStatus, STATUS_TEMP_INSIDE, 1},
        {"extIn", "external input (raw value)", ServiceStatus, STATUS_POWER_INPUT_PRESENT, 2},
        {"batVoltage", "battery voltage (raw value)", ServiceStatusV2, STATUS_BAT_VOLTAGE, 0},
        {"batSoc", "soc battery voltage (raw value)", ServiceStatusV2, STATUS_SOC_VOLTAGE, 1},
        {"tempInside", "temperature inside (raw value)", ServiceStatusV2, STATUS_TEMP_INSIDE, 2},
        {"tempAmbient", "temperature outside (raw value)", ServiceStatusV2, STATUS_TEMP_AMBIENT, 3},
        {"extInputPresent", "external input present mask (raw value)", ServiceStatusV2, STATUS_POWER_INPUT_PRESENT,
         4},
        {"extInputVoltage", "external input voltage (raw value)", ServiceStatusV2, STATUS_POWER_INPUT_VOLTAGE, 5},
        {"powerConsumption", "power consumption (raw value)", ServiceStatusV2, STATUS_POWER_CONSUMPTION, 6},
    };
    std::vector<text::Field<R>> fields;
    // Each field copies its StatusKey, so the local array may go away; the strings it points to
    // are literals and remain.
    for (const auto& key : keys) {
        fields.push_back(statusField(key));
    }
    // Reports all bytes as taken even when readStatus stopped early, so an unread tail counts as
    // consumed.
    const command::Slot<R> measurements{0,
                                        [](const std::uint8_t* at, std::uint32_t available, R& record) {
                                            readStatus(at, available, record);
                                            return available;
                                        },
                                        &writeStatus};
    return {"ServiceStatusResponse", TAVORIN_HERE, std::move(fields), {measurements}};
}

}  // namespace

const command::Codec<ServiceStatusResponse>& ServiceStatusResponse::Layout()
{
    static const command::Form<ServiceStatusResponse> form = statusForm();
    return form;
}

namespace {

// Fixing the type as a template argument turns the three-argument constructor into a plain
// function of payload and size, the shape a table row takes.
template <class Message, ServiceCommands Type>
std::shared_ptr<TavorinCommand> statusFromPayload(const std::uint8_t* payload, std::uint32_t size)
{
    return std::make_shared<Message>(payload, size, Type);
}

template <class Message, ServiceCommands Type>
std::shared_ptr<TavorinCommand> statusFromText(const std::wstring& text)
{
    return std::make_shared<Message>(text, Type);
}

// The status classes serve two types and keep the one they were made for.
template <ServiceCommands Type>
command::TypeRow statusRow()
{
    // The type comes first, then the payload and text makers of the request, then those of the
    // response.
    return {Type,
            {&statusFromPayload<ServiceStatusRequest, Type>, &statusFromText<ServiceStatusRequest, Type>},
            {&statusFromPayload<ServiceStatusResponse, Type>, &statusFromText<ServiceStatusResponse, Type>}};
}

// Bytes and text are looked up in the same table, so both know the same commands. A new command
// needs a row here, and its name in GetName for size errors.
const command::GroupTable& serviceTable()
{
    static const command::GroupTable table{{1, "unknown service command, type=", "ServiceCommand::Parse"},
        TAVORIN_HERE, {
            command::Row<ServiceSetRTCRequest, ServiceSetRTCResponse>(),
            command::Row<ServiceGetRTCRequest, ServiceGetRTCResponse>(),
            command::Row<ServiceGetUptimeRequest, ServiceGetUptimeResponse>(),
            command::Row<ServiceStoreConfigRequest, ServiceStoreConfigResponse>(),
            command::Row<ServiceRestoreConfigRequest, ServiceRestoreConfigResponse>(),
            command::Row<ServiceSendEventRequest, ServiceSendEventResponse>(),
            command::Row<ServiceRadioRequest, ServiceRadioResponse>(),
            statusRow<ServiceStatus>(),
            command::Row<ServicePowerDownRequest, ServicePowerDownResponse>(),
            command::Row<ServiceRebootRequest, ServiceRebootResponse>(),
            command::Row<ServiceSetOperatingModeRequest, ServiceSetOperatingModeResponse>(),
            command::Row<ServiceGetOperatingModeRequest, ServiceGetOperatingModeResponse>(),
            command::Row<ServiceGetOperatingModeLevelsRequest, ServiceGetOperatingModeLevelsResponse>(),
            command::Row<ServiceSetTimeZoneRequest, ServiceSetTimeZoneResponse>(),
            statusRow<ServiceStatusV2>(),
            command::Row<ServiceWakeOnRadioRequest, ServiceWakeOnRadioResponse>(),
        }};
    return table;
}

}  // namespace

std::shared_ptr<TavorinCommand> ServiceCommand::Parse(const std::uint8_t* data, std::uint32_t size)
{
    return serviceTable().Parse(data, size);
}

std::shared_ptr<TavorinCommand> ServiceCommand::Parse(const std::wstring& text) { return serviceTable().Parse(text); }

}  // namespace tavorin
