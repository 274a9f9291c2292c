/*
 * Converts the IO port commands of group 5 between wire bytes, option text and objects. Parse
 * looks at the first payload byte (or at the envelope type for text) to tell an unsupported reply,
 * a node-wide command and a port command apart, and for a port command looks up mode and message
 * number in a table that supplies the maker of the matching class. The sub-header classes read and
 * write the leading bytes, and each message's Layout() describes what follows them. The tables and
 * forms are function-local statics, built on first use and then shared unchanged.
 */
#include "data/command/IOConfigCommands.h"

#include <boost/program_options.hpp>

#include <optional>
#include <sstream>
#include <stdexcept>

#include "data/TextForm.h"
#include "data/command/CommandDispatch.h"
#include "data/command/CommandForm.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

namespace po = boost::program_options;

constexpr unsigned kIOConfigGroup = 5;
// Parse skips these two bytes, so the payload pointers and sizes the constructors receive start at
// the sub-header.
constexpr std::uint32_t kIOConfigItemHeaderSize = 2;
constexpr std::uint8_t kIOConfigResponseBit = 0x20;
// This value also has the kCommonMark bit set, so it has to be tested before that bit. Otherwise
// 0xFF would be taken for common command 127.
constexpr std::uint8_t kUnsupportedMark = 0xFF;
constexpr std::uint8_t kCommonMark = 0x80;
constexpr std::uint8_t kSevenBits = 0x7F;
constexpr std::uint32_t kCommonSubHeaderSize = 2;
// Equal to kUnsupportedMark but found elsewhere: this one is the value byte after the sub-header
// of an input read response, while the other is the first payload byte.
constexpr std::uint8_t kInputInError = 0xFF;

// "modeID" and "messageID", as both sub-headers name their members.
template <class Header>
std::vector<text::Field<Header>> groupFields()
{
    // Works for both sub-header classes because each has members of these names, although their
    // enum types differ.
    return {text::Unsigned("modeID", &Header::modeID, 0, "The modeID / commonID of the IO Command"),
            text::Unsigned("messageID", &Header::messageID, 0, "The message ID of the IO Command")};
}

// Boost takes ownership of the value object handed to add_options, so Semantic() has to supply a
// new one on each call; the same fields are declared into several descriptions.
template <class Header>
void declare(po::options_description& description, const std::vector<text::Field<Header>>& fields)
{
    auto add = description.add_options();
    for (const auto& field : fields) {
        add(field.key.c_str(), field.Semantic(), field.help.c_str());
    }
}

// "Allowed <className> options" holding the group's options as a group.
po::options_description describeInGroup(const std::string& className)
{
    po::options_description description = text::Recaption("Allowed " + className + " options", {});
    description.add(IOConfigCommand::GetOptionDescription());
    return description;
}

// The text form of a sub-header: the group's options, then its own.
template <class Header>
class IOConfigSubHeaderText {
public:
    IOConfigSubHeaderText(std::string className, std::vector<text::Field<Header>> own)
        : className_(std::move(className)), own_(std::move(own)), fields_(groupFields<Header>())
    {
        // The combined list starts with modeID and messageID and is what Read and Write walk
        // through. own_ stays separate because Describe() needs the class's own fields alone.
        fields_.insert(fields_.end(), own_.begin(), own_.end());
        // Describe() reads className_ and own_, so the cached description is filled in only after
        // those are set.
        parsing_.emplace(Describe());
    }

    po::options_description Describe() const
    {
        po::options_description description = describeInGroup(className_);
        // Only own_ is declared here. The group's options already came in through describeInGroup,
        // and declaring fields_ instead would register modeID and messageID twice.
        declare(description, own_);
        return description;
    }

    void Read(const std::wstring& text, Header& header) const
    {
        // Uses the cached description, so repeated text parsing doesn't rebuild the options each
        // time.
        const po::variables_map values = text::Parse(*parsing_, text, className_, TAVORIN_HERE, -1);
        for (const auto& field : fields_) {
            field.Read(values, header);
        }
    }

    void Write(std::wostream& out, const Header& header) const
    {
        // Text order differs from wire order: a port command prints modeID, messageID, ioID, while
        // its bytes run ioID, modeID, messageID.
        for (const auto& field : fields_) {
            field.Write(out, header);
        }
    }

private:
    std::string className_;
    std::vector<text::Field<Header>> own_;
    std::vector<text::Field<Header>> fields_;
    std::optional<po::options_description> parsing_;
};

const IOConfigSubHeaderText<IOConfigSpecificCommand>& specificText()
{
    // Building this form calls IOConfigCommand::GetOptionDescription, so that function must not
    // use specificText() itself; it would re-enter a static that is still being initialised.
    static const IOConfigSubHeaderText<IOConfigSpecificCommand> form{"IOConfigSpecificCommand",
        {text::Unsigned("ioID", &IOConfigSpecificCommand::ioID, 0, "IO port ID").Cut()}};
    return form;
}

const IOConfigSubHeaderText<IOConfigCommonCommand>& commonText()
{
    static const IOConfigSubHeaderText<IOConfigCommonCommand> form{"IOConfigCommonCommand", {}};
    return form;
}

const po::options_description& groupDescription()
{
    static const po::options_description description = IOConfigCommand::GetOptionDescription();
    return description;
}

// The port messages: mode and message number pick the request or the
// response class; events are the same class either way.
struct PortRow {
    IOModeID mode;
    IOMessageID message;
    command::Maker request;
    command::Maker response;
};

template <class Request, class Response>
PortRow portRow(IOModeID mode, IOMessageID message)
{
    return {mode, message, command::MakerOf<Request>(), command::MakerOf<Response>()};
}

// The search takes the first row that matches, so a pair of mode and message may appear only once.
// A new port message needs a row here before either Parse can build it.
const std::vector<PortRow>& portTable()
{
    static const std::vector<PortRow> rows{
        portRow<IOConfigTriggerInputEvent, IOConfigTriggerInputEvent>(IOModeID::TriggerInput, IOMessageID::Event),
        portRow<IOConfigTriggerOutputForceRequest, IOConfigTriggerOutputForceResponse>(IOModeID::TriggerOutput,
                                                                                     IOMessageID::Force),
        portRow<IOConfigTriggerOutputEvent, IOConfigTriggerOutputEvent>(IOModeID::TriggerOutput, IOMessageID::Event),
        portRow<IOConfigInputReadRequest, IOConfigInputReadResponse>(IOModeID::Input, IOMessageID::Read),
        portRow<IOConfigOutputWriteRequest, IOConfigOutputWriteResponse>(IOModeID::Output, IOMessageID::Write),
    };
    return rows;
}

struct ModeName {
    IOModeID mode;
    const wchar_t* name;
};

// Used only to word the log when no row matches. A mode added to portTable but not here would have
// its unknown messages logged as an unsupported modeID.
constexpr ModeName kModesWithMessages[] = {
    {IOModeID::TriggerInput, L"IO_MODE_TRIGGER_INPUT"},
    {IOModeID::TriggerOutput, L"IO_MODE_TRIGGER_OUTPUT"},
    {IOModeID::Input, L"IO_MODE_INPUT"},
    {IOModeID::Output, L"IO_MODE_OUTPUT"},
};

// How a port message of this mode and number is built, or null (logged).
const command::Maker* findPortMessage(std::uint32_t mode, std::uint32_t message, bool response)
{
    // The enum values are widened rather than the numbers narrowed, so a text value such as 258 is
    // not mistaken for 2. The returned pointer refers into the static table and stays valid after
    // the call.
    for (const auto& row : portTable()) {
        if (static_cast<std::uint32_t>(row.mode) == mode && static_cast<std::uint32_t>(row.message) == message) {
            return response ? &row.response : &row.request;
        }
    }
    for (const auto& known : kModesWithMessages) {
        if (static_cast<std::uint32_t>(known.mode) == mode) {
            TAVORIN_LOG(0, L"IO specific command (" << known.name << L"), unsupported messageID= " << message);
            return nullptr;
        }
    }
    TAVORIN_LOG(0, L"IO specific command, unsupported modeID= " << mode);
    return nullptr;
}

// No node-wide IO command is built; the log tells which one came.
void reportCommon(std::uint32_t commonID, std::uint32_t message, const std::wstring& trailer)
{
    // The trailer lets the text path append the whole command string, while the byte path passes
    // an empty one. Either way the caller then returns null.
    if (commonID != static_cast<std::uint32_t>(IOCommonModeID::KorGWSync)) {
        TAVORIN_LOG(0, L"IO common command, unsupported commonID= " << commonID << trailer);
    } else {
        TAVORIN_LOG(0, L"IO common command (IO_COMMON_MODE_SYNC), unsupported messageID= " << message << trailer);
    }
}

// Too few bytes raise an exception, unlike an unknown mode or message, which is logged and gives
// null. Callers of the byte Parse must be ready for both. Parse relies on this not returning, as
// it reads the payload straight afterwards.
[[noreturn]] void refuseShort(const char* kind)
{
    TAVORIN_LOG(0, L"IO " << kind << L" command, not enough bytes!");
    throw std::runtime_error(std::string("TavorinCommands: IO ") + kind + " command, not enough bytes.");
}

// The size counts the sub-header too: 4 means three sub-header bytes plus one value byte. The
// lambda copies size because the rule lives on in a static form, long after this call has
// returned.
command::SizeRule atLeast(std::uint32_t size)
{
    return command::SizeWhere([size](std::uint32_t given) { return given >= size; },
                              L", required size=" + std::to_wstring(size));
}

// One byte, 1 or 0; any non-zero byte reads true.
template <class Owner>
command::Slot<Owner> flagByte(bool Owner::*member)
{
    return command::Number(member, 8);
}

}  // namespace

po::options_description IOConfigCommand::GetOptionDescription()
{
    po::options_description description = text::Recaption("Allowed IOConfigCommand options", {});
    // Either sub-header type would do here, since groupFields gives both the same keys, defaults
    // and help; only the member pointers differ, and a description doesn't need them.
    declare(description, groupFields<IOConfigSpecificCommand>());
    return description;
}

std::shared_ptr<TavorinCommand> IOConfigCommand::Parse(const std::uint8_t* data, std::uint32_t size)
{
    // An item of just the header has no payload byte to classify, so it gives null before
    // payload[0] is read.
    if (size <= kIOConfigItemHeaderSize) {
        return nullptr;
    }
    const bool response = (data[1] & kIOConfigResponseBit) != 0;
    const std::uint8_t* payload = data + kIOConfigItemHeaderSize;
    const std::uint32_t length = size - kIOConfigItemHeaderSize;
    // Checked first because 0xFF would also pass the common test below. The reply is built whether
    // or not the response bit is set.
    if (payload[0] == kUnsupportedMark) {
        auto reply = std::make_shared<IOCommandUnsupportedResponse>(payload, length);
        TAVORIN_LOG(0, L"IO command, illegal or unsupported command");
        return reply;
    }
    if ((payload[0] & kCommonMark) != 0) {
        // One byte more than the sub-header, as the nodes send it.
        if (length <= kCommonSubHeaderSize) {
            refuseShort("common");
        }
        // The low seven bits are the common ID: payload 81 02 is reported as commonID 1, message
        // 2.
        reportCommon(payload[0] & kSevenBits, payload[1], L"");
        return nullptr;
    }
    // One byte more than the sub-header, as the nodes send it.
    if (length <= IOConfigSpecificCommand::kSubHeaderSize) {
        refuseShort("specific");
    }
    // Byte 0 is the port, so mode and message come from bytes 1 and 2. The response bit from the
    // item header then picks between the two makers of the row.
    const command::Maker* maker = findPortMessage(payload[1], payload[2], response);
    return maker != nullptr ? maker->fromPayload(payload, length) : nullptr;
}

std::shared_ptr<TavorinCommand> IOConfigCommand::Parse(const std::wstring& text)
{
    const command::EnvelopeText envelope = command::ReadEnvelopeText(text, "IOConfigCommand::Parse", TAVORIN_HERE);
    if (envelope.group != kIOConfigGroup) {
        return nullptr;
    }
    // This first pass reads only modeID and messageID to choose the class; the chosen maker then
    // reads the same command text again for all of its fields.
    const po::variables_map values = text::Parse(groupDescription(), envelope.command, "IOConfigCommand",
                                                 TAVORIN_HERE, -1);
    // Boost throws bad_any_cast if the type asked for differs from the declared one, so these two
    // must stay unsigned as long as groupFields declares them so.
    const unsigned mode = values["modeID"].as<unsigned>();
    const unsigned message = values["messageID"].as<unsigned>();
    // The envelope type plays the part that the marks in the first payload byte play on the wire:
    // 0 for a port command, 1 for a node-wide one, 0xFF for an unsupported reply.
    switch (static_cast<std::uint8_t>(envelope.type)) {
    case 0: {
        const command::Maker* maker = findPortMessage(mode, message, envelope.response);
        return maker != nullptr ? maker->fromText(envelope.command) : nullptr;
    }
    case 1:
        reportCommon(mode, message, L"commandStr=" + envelope.command);
        return nullptr;
    case kUnsupportedMark:
        return std::make_shared<IOCommandUnsupportedResponse>(envelope.command);
    default:
        TAVORIN_LOG(0, L"Unknown IO type (no specific, common or error)");
        return nullptr;
    }
}

IOConfigSpecificCommand::IOConfigSpecificCommand(const std::uint8_t& ioID, const IOModeID& modeID,
                                                 const IOMessageID& messageID)
    : ioID(ioID), modeID(modeID), messageID(messageID)
{
}

IOConfigSpecificCommand::IOConfigSpecificCommand(const std::uint8_t* payload, std::uint32_t size)
{
    // Three bytes are enough here, whereas Parse asks for four. The check comes before the reads
    // because payload[2] is the last byte used.
    if (size < kSubHeaderSize) {
        command::ThrowSizeError(L"IOConfigSpecificCommand", size, L", required size=3");
    }
    // The top bit marks common commands and is not part of the port number, which therefore ranges
    // from 0 to 127.
    ioID = payload[0] & kSevenBits;
    modeID = static_cast<IOModeID>(payload[1]);
    messageID = static_cast<IOMessageID>(payload[2]);
}

IOConfigSpecificCommand::IOConfigSpecificCommand(const std::wstring& text) { specificText().Read(text, *this); }

void IOConfigSpecificCommand::GetBytes(std::vector<std::uint8_t>& out) const { WriteSubHeader(out); }

std::wstring IOConfigSpecificCommand::ToString() const
{
    std::wostringstream out;
    WriteSubHeaderItems(out);
    return out.str();
}

po::options_description IOConfigSpecificCommand::GetOptionDescription() { return specificText().Describe(); }

void IOConfigSpecificCommand::WriteSubHeader(std::vector<std::uint8_t>& out) const
{
    // The mask keeps a port command from looking like a common one: port 130 (0x82) is written as
    // 2, since with its top bit set Parse would treat it as node-wide. The ioID member itself
    // keeps 130.
    out.push_back(ioID & kSevenBits);
    out.push_back(static_cast<std::uint8_t>(modeID));
    out.push_back(static_cast<std::uint8_t>(messageID));
}

void IOConfigSpecificCommand::WriteSubHeaderItems(std::wostream& out) const { specificText().Write(out, *this); }

void IOConfigSpecificCommand::DescribeSubHeader(po::options_description& description)
{
    // Calls the static function of this class, not one a derived message declares, so a message
    // can include the sub-header options in its own description without recursion.
    description.add(GetOptionDescription());
}

IOConfigCommonCommand::IOConfigCommonCommand(const IOCommonModeID& modeID, const IOCommonMessageID& messageID)
    : modeID(modeID), messageID(messageID)
{
}

IOConfigCommonCommand::IOConfigCommonCommand(const std::uint8_t* payload, std::uint32_t size)
{
    if (size < kCommonSubHeaderSize) {
        command::ThrowSizeError(L"IOConfigCommonCommand", size, L", required size=2");
    }
    // Removes the mark that GetBytes adds, so modeID holds the plain ID: byte 0x81 gives 1 and is
    // written as 0x81 again.
    modeID = static_cast<IOCommonModeID>(payload[0] & kSevenBits);
    messageID = static_cast<IOCommonMessageID>(payload[1]);
}

IOConfigCommonCommand::IOConfigCommonCommand(const std::wstring& text) { commonText().Read(text, *this); }

void IOConfigCommonCommand::GetBytes(std::vector<std::uint8_t>& out) const
{
    // Common IDs need to stay below 127, because 127 with the mark added becomes 0xFF, the value
    // that stands for an unsupported command.
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(modeID) | kCommonMark));
    out.push_back(static_cast<std::uint8_t>(messageID));
}

std::wstring IOConfigCommonCommand::ToString() const
{
    std::wostringstream out;
    commonText().Write(out, *this);
    return out.str();
}

po::options_description IOConfigCommonCommand::GetOptionDescription() { return commonText().Describe(); }

IOCommandUnsupportedResponse::IOCommandUnsupportedResponse(const std::uint8_t* payload, std::uint32_t size)
    : IOConfigCommand(payload, size)
{
}

IOCommandUnsupportedResponse::IOCommandUnsupportedResponse(const std::wstring& text) : IOConfigCommand(text) {}

// Writes the single mark byte, whatever else the received payload contained.
void IOCommandUnsupportedResponse::GetBytes(std::vector<std::uint8_t>& out) const { out.push_back(kUnsupportedMark); }

std::wstring IOCommandUnsupportedResponse::ToString() const { return L"IOCommandUnsupportedResponse"; }

po::options_description IOCommandUnsupportedResponse::GetOptionDescription()
{
    return describeInGroup("IOCommandUnsupportedResponse");
}

IOConfigInputReadRequest::IOConfigInputReadRequest(const std::uint8_t& ioID)
{
    // These members are inherited, so they can't go into an initialiser list, and this-> is needed
    // because the parameter hides the member. The mode and message set here must match this
    // class's row in portTable, or the bytes sent would be parsed as another class or as none.
    this->ioID = ioID;
    modeID = IOModeID::Input;
    messageID = IOMessageID::Read;
}

const command::Codec<IOConfigInputReadRequest>& IOConfigInputReadRequest::Layout()
{
    using R = IOConfigInputReadRequest;
    // The pad byte is written for the node; the sub-header alone is accepted.
    static const command::Form<R> form{"IOConfigInputReadRequest", TAVORIN_HERE, {}, {command::Reserved<R>(1)},
                                       atLeast(IOConfigSpecificCommand::kSubHeaderSize)};
    return form;
}
TAVORIN_COMMAND_DEFINE(IOConfigInputReadRequest)

const command::Codec<IOConfigInputReadResponse>& IOConfigInputReadResponse::Layout()
{
    using R = IOConfigInputReadResponse;
    // One byte carries both flags: 0 reads as off, 1 as on, and 0xFF sets error and state
    // together. Any other non-zero byte, such as 5, reads as on and is written back as 1.
    static const command::Form<R> form{"IOConfigInputReadResponse", TAVORIN_HERE,
        {
            text::Flag("state", &R::state, false, "state of IO"),
            text::Flag("error", &R::error, false, "IO is in error state"),
        },
        {command::Slot<R>{1,
                          [](const std::uint8_t* at, std::uint32_t available, R& record) {
                              if (available >= 1) {
                                  record.state = at[0] != 0;
                                  record.error = at[0] == kInputInError;
                              }
                              return 1u;
                          },
                          [](const R& record, std::vector<std::uint8_t>& out) {
                              // Error takes precedence over state, so a record with error set and
                              // state false is written as 0xFF and comes back with state true.
                              out.push_back(record.error ? kInputInError : record.state ? 1 : 0);
                          }}},
        atLeast(4)};
    return form;
}
TAVORIN_COMMAND_DEFINE(IOConfigInputReadResponse)

IOConfigOutputWriteRequest::IOConfigOutputWriteRequest(const std::uint8_t& ioID, bool state) : state(state)
{
    // Mode and message are fixed by the class, so the caller supplies only the port and the level.
    // Port 5 switched on is written as 05, the two IDs, then 01.
    this->ioID = ioID;
    modeID = IOModeID::Output;
    messageID = IOMessageID::Write;
}

const command::Codec<IOConfigOutputWriteRequest>& IOConfigOutputWriteRequest::Layout()
{
    using R = IOConfigOutputWriteRequest;
    static const command::Form<R> form{"IOConfigOutputWriteRequest", TAVORIN_HERE,
                                       {text::Flag("state", &R::state, false, "state to set")},
                                       {flagByte(&R::state)}, atLeast(4)};
    return form;
}
TAVORIN_COMMAND_DEFINE(IOConfigOutputWriteRequest)

const command::Codec<IOConfigOutputWriteResponse>& IOConfigOutputWriteResponse::Layout()
{
    using R = IOConfigOutputWriteResponse;
    // Fills the response side of the row whose request is IOConfigOutputWriteRequest; both have
    // the same length, so only the response bit in the item header tells them apart.
    static const command::Form<R> form{"IOConfigOutputWriteResponse", TAVORIN_HERE,
                                       {text::Flag("success", &R::success, false, "sucess response")},
                                       {flagByte(&R::success)}, atLeast(4)};
    return form;
}
TAVORIN_COMMAND_DEFINE(IOConfigOutputWriteResponse)

IOConfigTriggerOutputForceRequest::IOConfigTriggerOutputForceRequest(const std::uint8_t& ioID, bool forceState)
    : forceState(forceState)
{
    // Shares its mode with IOConfigTriggerOutputEvent, so the message number alone separates the
    // two in the table.
    this->ioID = ioID;
    modeID = IOModeID::TriggerOutput;
    messageID = IOMessageID::Force;
}

const command::Codec<IOConfigTriggerOutputForceRequest>& IOConfigTriggerOutputForceRequest::Layout()
{
    using R = IOConfigTriggerOutputForceRequest;
    static const command::Form<R> form{"IOConfigTriggerOutputForceRequest", TAVORIN_HERE,
                                       {text::Flag("forceState", &R::forceState, false, "state to set")},
                                       {flagByte(&R::forceState)}, atLeast(4)};
    return form;
}
TAVORIN_COMMAND_DEFINE(IOConfigTriggerOutputForceRequest)

const command::Codec<IOConfigTriggerOutputForceResponse>& IOConfigTriggerOutputForceResponse::Layout()
{
    using R = IOConfigTriggerOutputForceResponse;
    // Seven bytes are the three of the sub-header plus a 32-bit frame number. The request for the
    // same mode and message needs only four, so choosing the wrong maker would apply the wrong
    // size rule.
    static const command::Form<R> form{"IOConfigTriggerOutputForceResponse", TAVORIN_HERE,
                                       {text::Unsigned("frameNumber", &R::frameNumber, 0, "framenumber when IO was set")},
                                       {command::Number(&R::frameNumber, 32)}, atLeast(7)};
    return form;
}
TAVORIN_COMMAND_DEFINE(IOConfigTriggerOutputForceResponse)

const command::Codec<IOConfigTriggerOutputEvent>& IOConfigTriggerOutputEvent::Layout()
{
    // No fields, slots or size rule are given, since the event says everything with its
    // sub-header. Parse still demands a fourth byte before it gets here.
    static const command::Form<IOConfigTriggerOutputEvent> form{"IOConfigTriggerOutputEvent", TAVORIN_HERE, {}};
    return form;
}
TAVORIN_COMMAND_DEFINE(IOConfigTriggerOutputEvent)

const command::Codec<IOConfigTriggerInputEvent>& IOConfigTriggerInputEvent::Layout()
{
    using R = IOConfigTriggerInputEvent;
    // Eleven bytes are three of sub-header, four of frame number and four of phase shift. The
    // slots run in wire order, so swapping them would change the byte format, while the field list
    // above them serves the text form.
    static const command::Form<R> form{"IOConfigTriggerInputEvent", TAVORIN_HERE,
        {
            text::Unsigned("frameNumber", &R::frameNumber, 0, "framenumber when IO was set"),
            text::Float("phaseShift", &R::phaseShift, 0.0F, "offset from framenumber in s"),
        },
        {command::Number(&R::frameNumber, 32), command::FloatNumber(&R::phaseShift)}, atLeast(11)};
    return form;
}
TAVORIN_COMMAND_DEFINE(IOConfigTriggerInputEvent)

}  // namespace tavorin
