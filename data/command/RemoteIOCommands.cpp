/*
 * Converts the pin messages of group 4 between payload bytes, envelope text and message objects.
 * Both Parse functions hand their input to one dispatch table, which pairs a request class with
 * the response class of the same command. How a single message is read and written is set by its
 * Layout, which returns a form with the text fields on one side and the byte slots on the other.
 * The forms and the table are function-local statics, built on first use and shared by later
 * calls.
 */
#include "data/command/RemoteIOCommands.h"

#include <boost/program_options.hpp>

#include "data/TextForm.h"
#include "data/command/CommandDispatch.h"
#include "data/command/CommandForm.h"

namespace tavorin {
namespace {

namespace po = boost::program_options;

// Eight pins at 2 bits each make 16 bits, so the modes fill exactly two bytes. The mask of 3
// covers the 2 bits of one pin and has to change together with the bit count.
constexpr std::uint32_t kPins = 8;
constexpr std::uint32_t kPinsPerByte = 4;
constexpr unsigned kBitsPerPin = 2;
constexpr int kPinMask = 3;

const command::GroupTable& remoteIOTable()
{
    // The leading 4 is the group number and matches GetGroup in the header. A row ties a request
    // to its response, so a command missing here cannot be parsed in either direction.
    static const command::GroupTable table{{4, "unknown remoteIO command, type=", "RemoteIOCommand::Parse"},
                                           TAVORIN_HERE,
                                           {
                                               command::Row<RemoteIOportRequest, RemoteIOportResponse>(),
                                               command::Row<RemoteIOsetRequest, RemoteIOsetResponse>(),
                                               command::Row<RemoteIOgetRequest, RemoteIOgetResponse>(),
                                               command::Row<RemoteIOgetADCRequest, RemoteIOgetADCResponse>(),
                                           }};
    return table;
}

// Bit position of a pin inside its own byte. Pin 5 lies in byte 5 / 4 = 1, and 5 % 4 = 1 gives a
// shift of 2, so it uses bits 2 and 3 of that byte.
unsigned shiftOfPin(std::uint32_t pin) { return kBitsPerPin * (pin % kPinsPerByte); }

// Eight pins, 2 bits each, from the low bits of byte 0 up to byte 1. Only
// the first eight modes are written, each cut to its 2 bits, so that a
// mode can never spill into its neighbour.
command::Slot<RemoteIOportRequest> pinModes()
{
    return {kPins / kPinsPerByte,
            [](const std::uint8_t* at, std::uint32_t available, RemoteIOportRequest& record) {
                // Modes are appended below, so entries left from an earlier read have to go first.
                record.setting.clear();
                // The second condition stops at the last byte that is there: with one byte
                // available, pins 0 to 3 are read and the list ends with four entries.
                for (std::uint32_t pin = 0; pin < kPins && pin / kPinsPerByte < available; ++pin) {
                    // A first byte of 0xE4 is 11 10 01 00 in bits, which gives pin 0 mode 0, pin 1
                    // mode 1, pin 2 mode 2 and pin 3 mode 3.
                    const int mode = (at[pin / kPinsPerByte] >> shiftOfPin(pin)) & kPinMask;
                    record.setting.push_back(static_cast<RemoteIOsetting>(mode));
                }
                return kPins / kPinsPerByte;
            },
            [](const RemoteIOportRequest& record, std::vector<std::uint8_t>& out) {
                // Starts as zeros, so a pin without an entry is sent as Keep and both bytes go out
                // even for an empty list. The modes 1, 2 give 1 | 2 << 2 = 0x09, followed by 0x00.
                std::uint8_t bytes[kPins / kPinsPerByte] = {};
                for (std::uint32_t pin = 0; pin < kPins && pin < record.setting.size(); ++pin) {
                    // The vector can hold values above 3, since text is taken unchecked; a 5 is
                    // written as 1.
                    const int mode = static_cast<int>(record.setting[pin]) & kPinMask;
                    bytes[pin / kPinsPerByte] |= static_cast<std::uint8_t>(mode << shiftOfPin(pin));
                }
                out.insert(out.end(), std::begin(bytes), std::end(bytes));
            }};
}

// "setting" once per pin, in pin order, taken as written.
text::Field<RemoteIOportRequest> pinModeItems()
{
    return {"setting", "max 8 settings type 0:keep, 1:output, 2:input, 3:ADC",
            [] { return po::value<std::vector<int>>()->composing(); },
            [](std::wostream& out, const RemoteIOportRequest& record) {
                for (const auto mode : record.setting) {
                    text::Item(out, "setting") << static_cast<int>(mode);
                }
            },
            [](const po::variables_map& values, RemoteIOportRequest& record) {
                // Without the key the list ends up empty instead of keeping older modes.
                record.setting.clear();
                if (values.count("setting") != 0) {
                    for (const int mode : values["setting"].as<std::vector<int>>()) {
                        // No range check here: a value outside 0 to 3 stays in the list and shows
                        // up again in the text, and it loses its higher bits when the bytes are
                        // written.
                        record.setting.push_back(static_cast<RemoteIOsetting>(mode));
                    }
                }
            }};
}

// The eight pins as one byte; a text's number is cut to the byte.
template <class Message>
command::Form<Message> pinsAsByte(const char* className)
{
    // Shared by the set request and the get response, whose one field has the same name and width.
    // A text value of 261 becomes 5.
    return {className, TAVORIN_HERE,
            {text::Unsigned("setting", &Message::setting, 0, "setting of 8 pins as one byte").Cut()},
            {command::Number(&Message::setting, 8)}};
}

}  // namespace

std::wstring RemoteIOCommand::GetName(std::uint8_t type)
{
    switch (type) {
    case RemoteIOport: return L"RemoteIOport";
    case RemoteIOset: return L"RemoteIOset";
    case RemoteIOget: return L"RemoteIOget";
    case RemoteIOgetADC: return L"RemoteIOgetADC";
    default: return L"";
    }
}

std::wstring RemoteIOCommand::SizeSubject(std::uint8_t type, bool response, const std::string& /*className*/)
{
    // For a type without a name only the direction word remains, with its leading space. The class
    // name plays no part, so the messages of one type and direction read alike.
    return GetName(type) + (response ? L" response" : L" request");
}

std::shared_ptr<TavorinCommand> RemoteIOCommand::Parse(const std::uint8_t* data, std::uint32_t size)
{
    return remoteIOTable().Parse(data, size);
}

std::shared_ptr<TavorinCommand> RemoteIOCommand::Parse(const std::wstring& text) { return remoteIOTable().Parse(text); }

const command::Codec<RemoteIOportRequest>& RemoteIOportRequest::Layout()
{
    static const command::Form<RemoteIOportRequest> form{"RemoteIOportRequest", TAVORIN_HERE, {pinModeItems()},
                                                         {pinModes()}};
    return form;
}
TAVORIN_COMMAND_DEFINE(RemoteIOportRequest)

const command::Codec<RemoteIOsetRequest>& RemoteIOsetRequest::Layout()
{
    // The helper runs once, on the first call; afterwards the same form is returned by reference,
    // so it has to live as long as the program uses the message.
    static const command::Form<RemoteIOsetRequest> form = pinsAsByte<RemoteIOsetRequest>("RemoteIOsetRequest");
    return form;
}
TAVORIN_COMMAND_DEFINE(RemoteIOsetRequest)

// Any text and any payload: there is nothing to read.
const command::Codec<RemoteIOgetRequest>& RemoteIOgetRequest::Layout()
{
    static const command::Form<RemoteIOgetRequest> form{"RemoteIOgetRequest", TAVORIN_HERE, {}};
    return form;
}
TAVORIN_COMMAND_DEFINE(RemoteIOgetRequest)

const command::Codec<RemoteIOgetResponse>& RemoteIOgetResponse::Layout()
{
    static const command::Form<RemoteIOgetResponse> form = pinsAsByte<RemoteIOgetResponse>("RemoteIOgetResponse");
    return form;
}
TAVORIN_COMMAND_DEFINE(RemoteIOgetResponse)

const command::Codec<RemoteIOgetADCRequest>& RemoteIOgetADCRequest::Layout()
{
    static const command::Form<RemoteIOgetADCRequest> form{"RemoteIOgetADCRequest", TAVORIN_HERE, {}};
    return form;
}
TAVORIN_COMMAND_DEFINE(RemoteIOgetADCRequest)

const command::Codec<RemoteIOgetADCResponse>& RemoteIOgetADCResponse::Layout()
{
    using R = RemoteIOgetADCResponse;
    // Signed on both sides to match the 16-bit signed member: with all 16 bits set, the value is
    // -1 and not 65535.
    static const command::Form<R> form{"RemoteIOgetADCResponse", TAVORIN_HERE,
                                       {text::Signed("value", &R::value, 0, "ADC value").Cut()},
                                       {command::SignedNumber(&R::value, 16)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(RemoteIOgetADCResponse)

}  // namespace tavorin
