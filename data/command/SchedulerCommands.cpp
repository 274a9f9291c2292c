/*
 * Reads and writes the scheduler messages of group 6, which fall into two kinds: timed events and
 * channel actions. A sub-header byte in front of the message contents carries the kind and the
 * subtype. Parse uses both, plus the direction, to find a maker in the kinds table, and that maker
 * builds the message from the payload or the text. The message's Layout then drives the conversion
 * through text fields and byte slots. TimedEvent and ChannelAction are records with a byte form
 * and a text form of their own, which the messages embed through the slot and field helpers.
 */
#include "data/command/SchedulerCommands.h"

#include <boost/program_options.hpp>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "data/Bytes.h"
#include "data/Strings.h"
#include "data/TextForm.h"
#include "data/command/CommandDispatch.h"
#include "data/command/CommandForm.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

namespace po = boost::program_options;

constexpr unsigned kSchedulerGroup = 6;
// The sub-header follows these two bytes directly, so it is also the index of the sub-header in a
// command item.
constexpr std::uint32_t kSchedulerItemHeaderSize = 2;
// Tested in the second byte of the item header; when set, the item is a response.
constexpr std::uint8_t kSchedulerResponseBit = 0x20;
// The sub-header holds the subtype in its low six bits and the kind in the two above. 0x43 is kind
// 1, subtype 3.
constexpr std::uint8_t kSubtypeBits = 0x3F;
constexpr unsigned kKindShift = 6;
constexpr std::uint8_t kRecurrenceBits = 0x0F;
constexpr std::uint8_t kPreserveBit = 0x01;

// Timed events.

const text::Form<TimedEvent>& timedEventForm()
{
    using R = TimedEvent;
    // The fields narrower than the number in the text are marked Cut; the two 32-bit timestamps
    // need no cutting.
    static const text::Form<R> form{"TimedEvent", {
        // The text keeps all 8 bits; only the byte form cuts it to 4.
        text::Unsigned("intervalRecurrence", &R::intervalRecurrence, 0,
                       "interval recurrence (0=single, 1=minute, 2=hour, 3=day, 4=week, 5=month (day-n), 6=year")
            .Cut(),
        text::Unsigned("interval", &R::interval, 0, "interval").Cut(),
        text::Unsigned("firstEventTimestamp", &R::firstEventTimestamp, 0, "first event timestamp (Unix)"),
        text::Unsigned("lastEventTimestamp", &R::lastEventTimestamp, 0, "last event timestamp (Unix)"),
        text::Unsigned("eventChannel", &R::eventChannel, 0, "event channel").Cut(),
    }};
    return form;
}

// Channel actions.

const text::Form<ChannelAction>& channelActionForm()
{
    using R = ChannelAction;
    // The defaults stand for keys the text leaves out, so an action given without addresses goes
    // to 0xFFF8 with 0xFFFF as its sender.
    static const text::Form<R> form{"ChannelAction", {
        text::Flag("preserveAction", &R::preserveAction, false, "Preserve action"),
        text::Unsigned("channelNumber", &R::channelNumber, 0, "Event channel number").Cut(),
        text::Unsigned("timeOffset", &R::timeOffset, 0,
                       "Time offset in seconds to execute action on. Relative to previous action or event"),
        text::Unsigned("addressTo", &R::addressTo, 0xFFF8, "Address to send action to (0xFFF8 for local)").Cut(),
        text::Unsigned("addressFrom", &R::addressFrom, 0xFFFF, "Address to send action from (0xFFFF to disable)")
            .Cut(),
        text::Text("name", &R::name, L"", "Name string"),
        text::Bytes("action", &R::action, "Action data in hex format"),
    }};
    return form;
}

// The sub-header's option.

const text::Form<SchedulerCommand>& subtypeForm()
{
    // Kept apart from the forms of the messages because the subtype is common to them and is also
    // needed before the message class is known.
    static const text::Form<SchedulerCommand> form{"SchedulerCommand", {
        text::Unsigned("subtype", &SchedulerCommand::subtype, 0,
                       "The sub-type of the Timed Event or Event-Channel Action Command")
            .Cut(),
    }};
    return form;
}

// Slots and fields of the group's records.

command::SizeRule atLeastTwo()
{
    return command::SizeWhere([](std::uint32_t size) { return size >= 2; }, L", required size=2");
}

// One record that takes the rest of the payload (and ignores what it does
// not need).
template <class Owner, class Record>
command::Slot<Owner> recordSlot(Record Owner::*member)
{
    // Sets no size of its own: the record's constructor checks the length and throws when bytes
    // are missing. The reader reports everything as consumed, so this has to be the last slot of a
    // form.
    return {0,
            [member](const std::uint8_t* at, std::uint32_t available, Owner& owner) {
                owner.*member = Record(at, available);
                return available;
            },
            [member](const Owner& owner, std::vector<std::uint8_t>& out) { (owner.*member).GetBytes(out); }};
}

// The records that fit whole; a shorter tail is ignored.
template <class Owner>
command::Slot<Owner> timedEventsSlot(std::vector<TimedEvent> Owner::*member)
{
    // Appends to the list without clearing it, so entries the owner already holds stay in front.
    // Like the other slots that consume the rest, it belongs at the end of a form.
    return {0,
            [member](const std::uint8_t* at, std::uint32_t available, Owner& owner) {
                // The subtraction is unsigned but cannot wrap, because offset advances only after
                // a whole record was found to fit. If a record takes 11 bytes, 25 bytes give
                // records at 0 and 11, and the last 3 bytes are left.
                for (std::uint32_t offset = 0; available - offset >= TimedEvent::kSize; offset += TimedEvent::kSize) {
                    (owner.*member).emplace_back(at + offset, TimedEvent::kSize);
                }
                return available;
            },
            [member](const Owner& owner, std::vector<std::uint8_t>& out) {
                for (const auto& event : owner.*member) {
                    event.GetBytes(out);
                }
            }};
}

// A timed event when the payload has room for one.
template <class Owner>
command::Slot<Owner> optionalTimedEventSlot()
{
    return {0,
            [](const std::uint8_t* at, std::uint32_t available, Owner& owner) {
                // Too few bytes mean "no item" here and are no error. Testing first also keeps the
                // TimedEvent constructor from throwing.
                owner.hasItem = available >= TimedEvent::kSize;
                if (owner.hasItem) {
                    owner.timedEvent = TimedEvent(at, available);
                }
                return available;
            },
            [](const Owner& owner, std::vector<std::uint8_t>& out) {
                // Writing nothing is what marks the missing item: the empty payload reads back
                // with hasItem false.
                if (owner.hasItem) {
                    owner.timedEvent.GetBytes(out);
                }
            }};
}

// A node answers with one byte, the batch number, or with contents: a lone
// byte is the batch number, anything longer the contents (batch number 0).
// Written back the same way, so that what was read reads back.
template <class Owner>
command::Slot<Owner> batchOrContentsSlot(std::function<bool(const Owner&)> hasContents,
                                          std::function<void(const std::uint8_t*, std::uint32_t, Owner&)> readContents,
                                          std::function<void(const Owner&, std::vector<std::uint8_t>&)> writeContents)
{
    // The callbacks are captured by value, since the slot lives on in a static form long after the
    // arguments of this call are gone.
    return {0,
            [readContents](const std::uint8_t* at, std::uint32_t available, Owner& owner) {
                // With no bytes at all neither branch runs and the owner keeps its values. One
                // byte 0x07 sets batch number 7; two or more bytes go to readContents from the
                // first one on.
                if (available == 1) {
                    owner.batchNumber = at[0];
                } else if (available > 1) {
                    owner.batchNumber = 0;
                    readContents(at, available, owner);
                }
                return available;
            },
            [hasContents, writeContents](const Owner& owner, std::vector<std::uint8_t>& out) {
                // Contents win over the batch number, which is then not written at all. A number
                // set next to contents is therefore lost in the byte form, though the text still
                // shows it.
                if (hasContents(owner)) {
                    writeContents(owner, out);
                } else {
                    out.push_back(owner.batchNumber);
                }
            }};
}

// A nested record in double quotes; without the key, the default record.
// With a condition, the record is taken from the text only when it holds.
template <class Owner, class Record>
text::Field<Owner> nestedRecord(const std::string& key, Record Owner::*member, const std::string& help,
                                std::function<bool(const Owner&)> takenWhen = nullptr)
{
    // The key is read as a plain string and handed to the record's own text constructor, so errors
    // inside the quotes come from the record's form.
    return text::Custom<Owner, std::string>(
        key, "", help,
        [member](std::wostream& out, const Owner& owner) { out << L'"' << (owner.*member).ToString() << L'"'; },
        [member, takenWhen](Owner& owner, const std::string& value) {
            // The empty function is tested first because calling an empty std::function throws.
            // When the condition fails, the member keeps its value and the nested text is not
            // parsed.
            if (!takenWhen || takenWhen(owner)) {
                owner.*member = Record(utils::str2wstr(value));
            }
        });
}

// Get last and get next.
template <class R>
const command::Codec<R>& optionalTimedEventLayout(const char* className)
{
    // Being a template, this has a separate static form for each message class. The class name is
    // used when that form is built on the first call.
    static const command::Form<R> form{className, TAVORIN_HERE,
        {
            text::Flag("hasItem", &R::hasItem, false, "the timedEvent is valid"),
            // Read after hasItem, which decides whether the record is taken.
            nestedRecord<R, TimedEvent>("timedEvent", &R::timedEvent, "TimedEvent item",
                                        [](const R& owner) { return owner.hasItem; })
                .WrittenWhen([](const R& owner) { return owner.hasItem; }),
        },
        {optionalTimedEventSlot<R>()}};
    return form;
}

// Get channel and delete channel.
template <class R>
const command::Codec<R>& channelNumberLayout(const char* className)
{
    // Get and delete carry the same single byte, so they differ in class and subtype but not in
    // layout.
    static const command::Form<R> form{className, TAVORIN_HERE,
        {text::Unsigned("channelNumber", &R::channelNumber, 0, "Event channel number").Cut()},
        {command::Number(&R::channelNumber, 8)},
        atLeastTwo()};
    return form;
}

// Dispatch.

template <class Request, class Response>
command::TypeRow subtypeRow()
{
    // The row stores the subtype of the request alone, so the response has to agree with it. A
    // mismatched or swapped pair fails to compile instead of building the wrong class at run time.
    static_assert(Request::kKind == Response::kKind && Request::kSubtype == Response::kSubtype);
    static_assert(!Request::kIsResponse && Response::kIsResponse);
    return {Request::kSubtype, command::MakerOf<Request>(), command::MakerOf<Response>()};
}

// One kind of scheduler command: the start of its log message and the subtypes it knows.
struct Kind {
    // Followed by the subtype.
    const char* unknownSubtype;
    // Searched from the front by subtype, so the order of the rows does not matter as long as a
    // subtype appears once.
    std::vector<command::TypeRow> rows;
};

const std::vector<Kind>& kinds()
{
    // The position in this list is the kind number: 0 for timed events, 1 for channel actions. It
    // has to match the kind that the message classes write into the sub-header, so a new kind goes
    // at the end.
    static const std::vector<Kind> kinds{
        {"SchedulerTimedEventCommand type unknown, schedulerTimedEventType= ",
         {
             subtypeRow<SchedulerTimedEventAddItemRequest, SchedulerTimedEventAddItemResponse>(),
             subtypeRow<SchedulerTimedEventGetAllRequest, SchedulerTimedEventGetAllResponse>(),
             subtypeRow<SchedulerTimedEventGetLastRequest, SchedulerTimedEventGetLastResponse>(),
             subtypeRow<SchedulerTimedEventGetNextRequest, SchedulerTimedEventGetNextResponse>(),
             subtypeRow<SchedulerTimedEventClearRequest, SchedulerTimedEventClearResponse>(),
         }},
        {"SchedulerChannelActionCommand type unknown, schedulerChannelActionType= ",
         {
             subtypeRow<SchedulerActionAddChannelRequest, SchedulerActionAddChannelResponse>(),
             subtypeRow<SchedulerActionGetChannelRequest, SchedulerActionGetChannelResponse>(),
             subtypeRow<SchedulerActionGetActiveChannelRequest, SchedulerActionGetActiveChannelResponse>(),
             subtypeRow<SchedulerActionDeleteChannelRequest, SchedulerActionDeleteChannelResponse>(),
             subtypeRow<SchedulerActionGetChannelListRequest, SchedulerActionGetChannelListResponse>(),
             subtypeRow<SchedulerActionClearRequest, SchedulerActionClearResponse>(),
         }},
    };
    return kinds;
}

// The class of a kind, subtype and direction, or null (logged).
const command::Maker* makerFor(unsigned kind, unsigned subtype, bool response)
{
    // Two bits can hold kinds 0 to 3, so 2 and 3 from a payload end here; a type from text can be
    // as high as 255. The check has to come before the index below.
    if (kind >= kinds().size()) {
        TAVORIN_LOG(0, L"SchedulerCommand type unknown, SchedulerCommands= " << kind);
        return nullptr;
    }
    const Kind& table = kinds()[kind];
    for (const auto& row : table.rows) {
        if (row.type == subtype) {
            // Points into the static table, so the pointer stays valid after the return and the
            // caller must not delete it.
            return &row.For(response);
        }
    }
    TAVORIN_LOG(0, table.unknownSubtype << subtype);
    return nullptr;
}

}  // namespace

// TimedEvent

TimedEvent::TimedEvent(const std::uint8_t* data, std::uint32_t size)
{
    // Only a short input is refused; bytes after the record are ignored, which lets a caller pass
    // the rest of its payload.
    if (size < kSize) {
        command::ThrowSizeError(L"TimedEvent", size, L", required size=" + std::to_wstring(kSize));
    }
    // Byte 0 holds the recurrence in its low half, byte 1 the interval, bytes 2 to 5 and 6 to 9
    // the two timestamps, and byte 10 the channel. GetBytes has to keep the same offsets.
    intervalRecurrence = data[0] & kRecurrenceBits;
    interval = data[1];
    firstEventTimestamp = utils::getUnsigned(data + 2, 32);
    lastEventTimestamp = utils::getUnsigned(data + 6, 32);
    eventChannel = data[10];
}

TimedEvent::TimedEvent(const std::wstring& text) { timedEventForm().Read(text, *this, TAVORIN_HERE); }

void TimedEvent::GetBytes(std::vector<std::uint8_t>& out) const
{
    // Records are appended behind what out already holds, so the start is remembered before the
    // resize. The pointer is taken after it, because growing the vector may move its bytes.
    const auto start = out.size();
    out.resize(start + kSize);
    std::uint8_t* at = out.data() + start;
    // A recurrence of 0x15 from text is sent as 5.
    at[0] = intervalRecurrence & kRecurrenceBits;
    at[1] = interval;
    utils::setUnsigned(at + 2, firstEventTimestamp, 32);
    utils::setUnsigned(at + 6, lastEventTimestamp, 32);
    at[10] = eventChannel;
}

std::wstring TimedEvent::ToString() const { return timedEventForm().Write(L"TimedEvent", *this); }

boost::program_options::options_description TimedEvent::GetOptionDescription()
{
    return text::Recaption("Allowed TimedEvent options", timedEventForm().Describe());
}

bool TimedEvent::operator==(const TimedEvent& other) const
{
    // Compares the recurrence with all its bits. An event whose text gave 0x15 therefore differs
    // from the one read back from its bytes, which has 5.
    return intervalRecurrence == other.intervalRecurrence && interval == other.interval &&
           firstEventTimestamp == other.firstEventTimestamp && lastEventTimestamp == other.lastEventTimestamp &&
           eventChannel == other.eventChannel;
}

// ChannelAction

ChannelAction::ChannelAction(const std::uint8_t* data, std::uint32_t size)
{
    // The record starts with its own 16-bit length, so two bytes must be there before anything
    // else can be checked.
    if (size < 2) {
        command::ThrowSizeError(L"ChannelAction", size, L", required size=2");
    }
    const std::uint32_t length = utils::getUnsigned(data, 16);
    // The length counts the whole record, its own two bytes included. It must lie within the input
    // and cover the fixed fields, or the reads below would run past the data.
    if (size < length || length < kFixedSize) {
        command::ThrowSizeError(L"ChannelAction", size, L", required size=" + std::to_wstring(length));
    }
    channelNumber = data[2];
    preserveAction = (data[3] & kPreserveBit) != 0;
    timeOffset = utils::getUnsigned(data + 4, 32);
    addressTo = static_cast<std::uint16_t>(utils::getUnsigned(data + 8, 16));
    addressFrom = static_cast<std::uint16_t>(utils::getUnsigned(data + 10, 16));
    // The end follows from the record's length and not from size, so bytes behind the record do
    // not leak into the action.
    const std::uint8_t* end = data + length;
    // The name runs up to the first zero byte and the action is what follows. After the fixed
    // part, 41 42 00 01 02 gives the name "AB" and the action 01 02.
    const std::uint8_t* nameEnd = std::find(data + kFixedSize, end, 0);
    name = utils::str2wstr(std::string(data + kFixedSize, nameEnd));
    // Without a zero byte the whole rest is the name and the action stays empty. Stepping over a
    // terminator that is not there would also move past the end.
    if (nameEnd != end) {
        action.assign(nameEnd + 1, end);
    }
}

ChannelAction::ChannelAction(const std::wstring& text) { channelActionForm().Read(text, *this, TAVORIN_HERE); }

void ChannelAction::GetBytes(std::vector<std::uint8_t>& out) const
{
    // Converted first, since the length field counts bytes and the converted name may have more
    // bytes than the wide string has characters.
    const std::string nameBytes = utils::wstr2str(name);
    const std::size_t carried = nameBytes.size() + action.size();
    // Tested before out is touched, so a failed write leaves the caller's buffer as it was.
    if (carried > kLongestNameAndAction) {
        // The length field would wrap and the node would read another record.
        const std::string message = "ChannelAction too long to write: name and action take " +
                                    std::to_string(carried) + " bytes, at most " +
                                    std::to_string(kLongestNameAndAction) + " fit";
        TAVORIN_LOG(0, utils::str2wstr(message));
        throw std::runtime_error(message);
    }
    const auto start = out.size();
    out.resize(start + kFixedSize);
    std::uint8_t* at = out.data() + start;
    // The extra 1 is the zero byte between name and action. With 12 fixed bytes, a two-byte name
    // and three action bytes the length is 12 + 1 + 5 = 18.
    utils::setUnsigned(at, static_cast<unsigned>(kFixedSize + 1 + carried), 16);
    at[2] = channelNumber;
    // The other seven bits of this byte are written as 0, and the reader ignores them.
    at[3] = preserveAction ? kPreserveBit : 0;
    utils::setUnsigned(at + 4, timeOffset, 32);
    utils::setUnsigned(at + 8, addressTo, 16);
    utils::setUnsigned(at + 10, addressFrom, 16);
    out.insert(out.end(), nameBytes.begin(), nameBytes.end());
    // Written for an empty name as well; without it the first action bytes would be read as the
    // name.
    out.push_back(0);
    out.insert(out.end(), action.begin(), action.end());
}

std::wstring ChannelAction::ToString() const { return channelActionForm().Write(L"ChannelAction", *this); }

boost::program_options::options_description ChannelAction::GetOptionDescription()
{
    return text::Recaption("Allowed ChannelAction options", channelActionForm().Describe());
}

bool ChannelAction::operator==(const ChannelAction& other) const
{
    return preserveAction == other.preserveAction && channelNumber == other.channelNumber &&
           timeOffset == other.timeOffset && addressTo == other.addressTo && addressFrom == other.addressFrom &&
           name == other.name && action == other.action;
}

// SchedulerCommand

SchedulerCommand::SchedulerCommand(const std::uint8_t* payload, std::uint32_t size)
{
    if (size < kSubHeaderSize) {
        command::ThrowSizeError(L"SchedulerCommand", size, L", required size=1");
    }
    // The two kind bits are dropped without a check: the kind belongs to the class of the message,
    // and Parse has already used those bits to choose that class.
    subtype = payload[0] & kSubtypeBits;
}

SchedulerCommand::SchedulerCommand(const std::wstring& text) { subtypeForm().Read(text, *this, TAVORIN_HERE); }

void SchedulerCommand::GetBytes(std::vector<std::uint8_t>& out) const
{
    // The reverse of the split in Parse: type 1 and subtype 3 give 1 << 6 | 3 = 0x43. The mask
    // keeps a subtype above 63, possible from text, out of the kind bits.
    out.push_back(static_cast<std::uint8_t>(GetType() << kKindShift | (subtype & kSubtypeBits)));
}

std::wstring SchedulerCommand::ToString() const { return subtypeForm().Items(*this); }

void SchedulerCommand::WriteSubHeaderItems(std::wostream& out) const { subtypeForm().WriteItems(out, *this); }

void SchedulerCommand::DescribeSubHeader(boost::program_options::options_description& description)
{
    description.add(GetOptionDescription());
}

boost::program_options::options_description SchedulerCommand::GetOptionDescription()
{
    return text::Recaption("Allowed SchedulerCommand options", subtypeForm().Describe());
}

std::shared_ptr<TavorinCommand> SchedulerCommand::Parse(const std::uint8_t* data, std::uint32_t size)
{
    // An item of two bytes or fewer has no sub-header to choose a class by, so it gives null
    // without a log entry.
    if (size <= kSchedulerItemHeaderSize) {
        return nullptr;
    }
    const std::uint8_t subHeader = data[kSchedulerItemHeaderSize];
    const command::Maker* maker =
        makerFor(subHeader >> kKindShift, subHeader & kSubtypeBits, (data[1] & kSchedulerResponseBit) != 0);
    // The payload passed on starts at the sub-header and not behind it, because the
    // SchedulerCommand constructor reads the subtype from its first byte. An unknown kind or
    // subtype was logged by makerFor and gives null here.
    return maker ? maker->fromPayload(data + kSchedulerItemHeaderSize, size - kSchedulerItemHeaderSize) : nullptr;
}

std::shared_ptr<TavorinCommand> SchedulerCommand::Parse(const std::wstring& text)
{
    const auto envelope = command::ReadEnvelopeText(text, "SchedulerCommand::Parse", TAVORIN_HERE);
    // Text of another group is no error, just not for this class, so nothing is logged.
    if (envelope.group != kSchedulerGroup) {
        return nullptr;
    }
    // The subtype is a field of the message text, read as every message reads it.
    const SchedulerTimedEventGetAllRequest probe(envelope.command);
    // In text the kind comes from the envelope's type, cut to a byte, while the subtype comes from
    // the message text. In bytes both share the sub-header.
    const command::Maker* maker = makerFor(envelope.type & 0xFF, probe.subtype, envelope.response);
    // The maker gets the full message text again, subtype included; the probe served only to
    // choose the class.
    return maker ? maker->fromText(envelope.command) : nullptr;
}

// Shared parts of the messages

namespace scheduler {

std::wstring SubtypeText(const char* className, const SchedulerCommand& command)
{
    // The qualified call picks the base version, which writes just the subtype. An unqualified one
    // could reach a message's own ToString and, from there, this function again.
    return command::Word(className) + command.SchedulerCommand::ToString();
}

boost::program_options::options_description DescribeWithoutFields(const char* className)
{
    // Starts from an empty set of options, so the caption names the message while the only option
    // listed is the subtype.
    auto description = text::Recaption(std::string("Allowed ") + className + " options", {});
    SchedulerCommand::DescribeSubHeader(description);
    return description;
}

boost::program_options::options_description DescribeAcknowledge(const char* className)
{
    // An acknowledge is described as a message without fields plus the options of its BoolValue.
    auto description = DescribeWithoutFields(className);
    description.add(BoolValue::GetOptionDescription());
    return description;
}

}  // namespace scheduler

// Timed-event messages

const command::Codec<SchedulerTimedEventAddItemRequest>& SchedulerTimedEventAddItemRequest::Layout()
{
    using R = SchedulerTimedEventAddItemRequest;
    // The form has no size rule; a payload too short for an event is refused by the TimedEvent
    // constructor that recordSlot calls.
    static const command::Form<R> form{"SchedulerTimedEventAddItemRequest", TAVORIN_HERE,
        {nestedRecord("timedEvent", &R::timedEvent, "TimedEvent item")},
        {recordSlot(&R::timedEvent)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(SchedulerTimedEventAddItemRequest)

const command::Codec<SchedulerTimedEventGetAllResponse>& SchedulerTimedEventGetAllResponse::Layout()
{
    using R = SchedulerTimedEventGetAllResponse;
    // The order of the slots is the order on the wire: the batch number takes the first byte and
    // the events take what is left. Text without a batch number gives 255.
    static const command::Form<R> form{"SchedulerTimedEventGetAllResponse", TAVORIN_HERE,
        {
            text::Unsigned("batchNumber", &R::batchNumber, 255, "batch number").Cut(),
            text::NestedList("timedEvent", &R::timedEvents, "list of TimedEvent items"),
        },
        {command::Number(&R::batchNumber, 8), timedEventsSlot(&R::timedEvents)},
        atLeastTwo()};
    return form;
}
TAVORIN_COMMAND_DEFINE(SchedulerTimedEventGetAllResponse)

const command::Codec<SchedulerTimedEventGetLastResponse>& SchedulerTimedEventGetLastResponse::Layout()
{
    return optionalTimedEventLayout<SchedulerTimedEventGetLastResponse>("SchedulerTimedEventGetLastResponse");
}
TAVORIN_COMMAND_DEFINE(SchedulerTimedEventGetLastResponse)

const command::Codec<SchedulerTimedEventGetNextResponse>& SchedulerTimedEventGetNextResponse::Layout()
{
    return optionalTimedEventLayout<SchedulerTimedEventGetNextResponse>("SchedulerTimedEventGetNextResponse");
}
TAVORIN_COMMAND_DEFINE(SchedulerTimedEventGetNextResponse)

// Channel-action messages

const command::Codec<SchedulerActionAddChannelRequest>& SchedulerActionAddChannelRequest::Layout()
{
    using R = SchedulerActionAddChannelRequest;
    // The action's own length field sets where the record ends, so payload bytes behind it are
    // ignored.
    static const command::Form<R> form{"SchedulerActionAddChannelRequest", TAVORIN_HERE,
        {nestedRecord("channelAction", &R::channelAction, "ChannelAction item")},
        {recordSlot(&R::channelAction)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(SchedulerActionAddChannelRequest)

const command::Codec<SchedulerActionGetChannelRequest>& SchedulerActionGetChannelRequest::Layout()
{
    return channelNumberLayout<SchedulerActionGetChannelRequest>("SchedulerActionGetChannelRequest");
}
TAVORIN_COMMAND_DEFINE(SchedulerActionGetChannelRequest)

const command::Codec<SchedulerActionDeleteChannelRequest>& SchedulerActionDeleteChannelRequest::Layout()
{
    return channelNumberLayout<SchedulerActionDeleteChannelRequest>("SchedulerActionDeleteChannelRequest");
}
TAVORIN_COMMAND_DEFINE(SchedulerActionDeleteChannelRequest)

const command::Codec<SchedulerActionGetChannelResponse>& SchedulerActionGetChannelResponse::Layout()
{
    using R = SchedulerActionGetChannelResponse;
    // The payload has no room for both parts, unlike the answer with all timed events: a lone byte
    // is the batch number, and a longer payload is an action record from its first byte.
    static const command::Form<R> form{"SchedulerActionGetChannelResponse", TAVORIN_HERE,
        {
            text::Unsigned("batchNumber", &R::batchNumber, 255, "batch number").Cut(),
            text::NestedList("channelAction", &R::channelActions, "list of ChannelAction items"),
        },
        {batchOrContentsSlot<R>(
            [](const R& owner) { return !owner.channelActions.empty(); },
            // One record; the node sends one channel's record per answer.
            [](const std::uint8_t* at, std::uint32_t available, R& owner) {
                // Reads a single record even if more bytes follow, and throws when the record's
                // length does not fit into them.
                owner.channelActions.emplace_back(at, available);
            },
            [](const R& owner, std::vector<std::uint8_t>& out) {
                // Text can name several actions, and they are written one after another, though
                // reading those bytes takes only the first.
                for (const auto& action : owner.channelActions) {
                    action.GetBytes(out);
                }
            })},
        atLeastTwo()};
    return form;
}
TAVORIN_COMMAND_DEFINE(SchedulerActionGetChannelResponse)

const command::Codec<SchedulerActionGetActiveChannelResponse>& SchedulerActionGetActiveChannelResponse::Layout()
{
    using R = SchedulerActionGetActiveChannelResponse;
    static const command::Form<R> form{"SchedulerActionGetActiveChannelResponse", TAVORIN_HERE,
        {
            text::Unsigned("batchNumber", &R::batchNumber, 255, "batch number").Cut(),
            text::Bytes("channelData", &R::channelData, "channelData in hex format"),
        },
        {batchOrContentsSlot<R>(
            [](const R& owner) { return !owner.channelData.empty(); },
            [](const std::uint8_t* at, std::uint32_t available, R& owner) {
                // Kept as raw bytes without looking into them; assign replaces earlier data. This
                // runs only for two or more bytes, as a single one is the batch number.
                owner.channelData.assign(at, at + available);
            },
            [](const R& owner, std::vector<std::uint8_t>& out) {
                out.insert(out.end(), owner.channelData.begin(), owner.channelData.end());
            })},
        atLeastTwo()};
    return form;
}
TAVORIN_COMMAND_DEFINE(SchedulerActionGetActiveChannelResponse)

const command::Codec<SchedulerActionGetChannelListResponse>& SchedulerActionGetChannelListResponse::Layout()
{
    using R = SchedulerActionGetChannelListResponse;
    // The lambdas below capture the key by copy, since they stay in the static form while this
    // local ends with the call.
    const std::string key = "channelNumber";
    static const command::Form<R> form{"SchedulerActionGetChannelListResponse", TAVORIN_HERE,
        {text::Field<R>(
             key, "list of channel numbers", [] { return po::value<std::vector<unsigned>>()->composing(); },
             [key](std::wostream& out, const R& owner) {
                 for (const unsigned number : owner.channelNumbers) {
                     text::Item(out, key) << number;
                 }
             },
             [key](const po::variables_map& values, R& owner) {
                 // The list is replaced and not extended, so text without the key gives an empty
                 // list.
                 owner.channelNumbers.clear();
                 if (values.count(key) != 0) {
                     for (const unsigned number : values[key].as<std::vector<unsigned>>()) {
                         // Values are read as unsigned, because a vector of 8-bit values would
                         // take characters and not numbers. The cast keeps the low 8 bits, so 300
                         // becomes 44.
                         owner.channelNumbers.push_back(static_cast<std::uint8_t>(number));
                     }
                 }
             })
             .Cut()},
        {command::Rest(&R::channelNumbers)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(SchedulerActionGetChannelListResponse)

}  // namespace tavorin
