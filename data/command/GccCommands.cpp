/*
 * Turns the commands of group 7 from bytes or message text into objects and back, and picks the
 * class for an incoming one. Both Parse functions check the two group values, look up the channel
 * function and command in one shared table and let the maker found there build the object. That
 * object reads a five-byte sub-header first and then its own payload, by the Layout of its class.
 * The calibration list differs: its records vary in length, so readEntries walks them by hand. A
 * function or command that the table does not hold is logged and gives null.
 */
#include "data/command/GccCommands.h"

#include <boost/program_options.hpp>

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

// Compared in the text Parse alone; the byte Parse does not look at the group, so its caller must
// have chosen it already.
constexpr unsigned kGccGroup = 7;
// The configuration type travels as its value plus this.
constexpr std::uint8_t kConfigTypeOffset = 2;
constexpr std::uint32_t kGroupSubHeaderSize = 2;

// At least this many bytes from the first sub-header byte on; more are ignored.
command::SizeRule AtLeast(std::uint32_t size)
{
    // The size counts the five sub-header bytes too, so a class asks for 5 plus its own payload:
    // AtLeast(9) stands for one 32-bit number. The predicate captures size by value because it
    // lives on in a static form after this call has returned.
    return command::SizeWhere([size](std::uint32_t given) { return given >= size; },
                              L", required size=" + std::to_wstring(size));
}

// A value of which only the low 4 bits travel; read back masked.
template <class Owner, class Member>
command::Slot<Owner> LowNibble(Member Owner::*member)
{
    constexpr std::uint8_t kNibble = 0x0F;
    // The slot reports a width of one byte even when none is available, and then leaves the member
    // as it was. The mask works in both directions: a member holding 0x13 goes out as 0x03 and is
    // read back as 3, so the high bits are lost on a round trip.
    return {1,
            [member](const std::uint8_t* at, std::uint32_t available, Owner& record) {
                if (available >= 1) {
                    record.*member = static_cast<Member>(at[0] & kNibble);
                }
                return 1u;
            },
            [member](const Owner& record, std::vector<std::uint8_t>& out) {
                out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(record.*member) & kNibble));
            }};
}

const text::Form<GCCCommand>& gccForm()
{
    // Built on the first call and shared by all later ones, so it does not depend on the order in
    // which statics of different source files are initialised.
    static const text::Form<GCCCommand> form{"GCCCommand", {
        text::Unsigned("gccDescriptorTypeID", &GCCCommand::gccDescriptorTypeID, 0, "gccDescriptorTypeID").Cut(),
        text::Unsigned("gccConfigTypeID", &GCCCommand::gccConfigTypeID, CONFIG_NONE, "gccConfigTypeID"),
    }};
    return form;
}

// The channel command's own keys. Its texts are read after the group base
// has read the same text, so the base's keys need not be known here.
const text::Form<GCCCommandVyra>& vyraForm()
{
    static const text::Form<GCCCommandVyra> form{"GCCCommandVyra", {
        text::Unsigned("channelMask", &GCCCommandVyra::channelMask, 0, "channelMask").Cut(),
        text::Unsigned("channelDescriptorID", &GCCCommandVyra::channelDescriptorID, 0, "channelDescriptorID").Cut(),
        text::Unsigned("commandID", &GCCCommandVyra::commandID, 0, "commandID").Cut(),
    }};
    return form;
}

}  // namespace

// ---- Group base and channel command base ----

GCCCommand::GCCCommand(const std::uint8_t& gccDescriptorTypeID, const ConfigType& gccConfigTypeID)
    : gccDescriptorTypeID(gccDescriptorTypeID), gccConfigTypeID(gccConfigTypeID)
{
}

GCCCommand::GCCCommand(const std::uint8_t* data, std::uint32_t size)
{
    // Both bytes are read below without another check, so the size has to be tested first.
    if (size < kGroupSubHeaderSize) {
        command::ThrowSizeError(L"GCCCommand", size, L", required size=" + std::to_wstring(kGroupSubHeaderSize));
    }
    gccDescriptorTypeID = data[0];
    // Takes off the offset that GetBytes adds, so a byte of 3 gives type 1. The subtraction is
    // unsigned: a byte of 0 or 1 does not become negative but wraps to a very large number.
    gccConfigTypeID = static_cast<ConfigType>(unsigned{data[1]} - kConfigTypeOffset);
}

GCCCommand::GCCCommand(const std::wstring& text) { gccForm().Read(text, *this, TAVORIN_HERE); }

// Appends and never clears out, so that the channel command can put its own bytes behind these
// two. The order has to match the indexes in the byte constructor.
void GCCCommand::GetBytes(std::vector<std::uint8_t>& out) const
{
    out.push_back(gccDescriptorTypeID);
    out.push_back(static_cast<std::uint8_t>(gccConfigTypeID + kConfigTypeOffset));
}

std::wstring GCCCommand::ToString() const { return gccForm().Items(*this); }

po::options_description GCCCommand::GetOptionDescription()
{
    return text::Recaption("Allowed GCCCommand options", gccForm().Describe());
}

GCCCommandVyra::GCCCommandVyra(const std::uint8_t& channelMask, const std::uint8_t& channelDescriptorID,
                               const std::uint8_t& commandID)
    : GCCCommand(kChannelDescriptorType, CONFIG_SINGLE_AXIS), channelMask(channelMask),
      channelDescriptorID(channelDescriptorID), commandID(commandID)
{
}

GCCCommandVyra::GCCCommandVyra(const std::uint8_t* data, std::uint32_t size) : GCCCommand(data, size)
{
    // The base has already read bytes 0 and 1 through the same pointer, so the indexes go on at 2
    // and size still counts from byte 0. A check of its own is needed, since two bytes are enough
    // for the base.
    if (size < kSubHeaderSize) {
        command::ThrowSizeError(L"GCCCommandVyra", size, L", required size=" + std::to_wstring(kSubHeaderSize));
    }
    channelMask = data[2];
    channelDescriptorID = data[3];
    commandID = data[4];
}

GCCCommandVyra::GCCCommandVyra(const std::wstring& text) : GCCCommand(text)
{
    vyraForm().Read(text, *this, TAVORIN_HERE);
}

void GCCCommandVyra::Address(std::uint8_t mask, VyraDAQDescriptorID function, std::uint8_t command)
{
    // Fills all five sub-header values at once. The request constructors call this in their
    // bodies, where they name only the mask, the function and the command; the two group values
    // are the same for every channel command.
    gccDescriptorTypeID = kChannelDescriptorType;
    gccConfigTypeID = CONFIG_SINGLE_AXIS;
    channelMask = mask;
    channelDescriptorID = static_cast<std::uint8_t>(function);
    commandID = command;
}

void GCCCommandVyra::GetBytes(std::vector<std::uint8_t>& out) const
{
    // The base must write first: the byte constructor expects its two values at 0 and 1 and these
    // three at 2 to 4.
    GCCCommand::GetBytes(out);
    out.push_back(channelMask);
    out.push_back(channelDescriptorID);
    out.push_back(commandID);
}

std::wstring GCCCommandVyra::ToString() const { return GCCCommand::ToString() + vyraForm().Items(*this); }

// The qualified name calls this class's own ToString even when the object is of a derived class
// that overrides it, so only the sub-header's items are written.
void GCCCommandVyra::WriteSubHeaderItems(std::wostream& out) const { out << GCCCommandVyra::ToString(); }

po::options_description GCCCommandVyra::GetOptionDescription()
{
    auto description = text::Recaption("Allowed GCCCommandVyra options", {});
    description.add(GCCCommand::GetOptionDescription());
    // The description is held in a variable because the loop runs over a list inside it; a
    // temporary would be gone before the first turn. The options themselves are shared pointers
    // and outlive it. Adding them singly puts them straight under this caption, whereas the base's
    // options stay a group of their own.
    const auto own = vyraForm().Describe();
    for (const auto& option : own.options()) {
        description.add(option);
    }
    return description;
}

void GCCCommandVyra::DescribeSubHeader(po::options_description& description)
{
    description.add(GetOptionDescription());
}

po::options_description command::DescribeChannelRequest(const char* className)
{
    auto description = text::Recaption(std::string("Allowed ") + className + " options", {});
    GCCCommandVyra::DescribeSubHeader(description);
    return description;
}

// ---- TEDS relay ----

GCCCommandVyraTEDSSetModeRequest::GCCCommandVyraTEDSSetModeRequest(const std::uint8_t& channelMask,
                                                                   const VyraDAQTEDSMode& mode)
    : mode(mode)
{
    // The sub-header can't be set in the initialiser list, which holds only this class's member,
    // so Address fills it afterwards.
    Address(channelMask, VyraDAQDescriptorID::TEDS, GccTedsSetMode);
}

const command::Codec<GCCCommandVyraTEDSSetModeRequest>& GCCCommandVyraTEDSSetModeRequest::Layout()
{
    using R = GCCCommandVyraTEDSSetModeRequest;
    // Six bytes are the sub-header and the one mode byte. Since the mode goes through LowNibble,
    // values above 15 do not arrive as given: 18 is sent as 2.
    static const command::Form<R> form{"GCCCommandVyraTEDSSetModeRequest", TAVORIN_HERE,
        {text::Unsigned("mode", &R::mode, 0, "TEDS mode").Cut()},
        {LowNibble(&R::mode)}, AtLeast(6)};
    return form;
}
TAVORIN_COMMAND_DEFINE(GCCCommandVyraTEDSSetModeRequest)

GCCCommandVyraTEDSWriteRequest::GCCCommandVyraTEDSWriteRequest(const std::uint8_t& channelMask,
                                                               const std::vector<std::uint8_t>& inbound)
    : inbound(inbound)
{
    Address(channelMask, VyraDAQDescriptorID::TEDS, GccTedsWrite);
}

const command::Codec<GCCCommandVyraTEDSWriteRequest>& GCCCommandVyraTEDSWriteRequest::Layout()
{
    using R = GCCCommandVyraTEDSWriteRequest;
    // The data has no length field of its own. Whatever follows the sub-header belongs to it, so
    // nothing could be placed behind it without changing the layout.
    static const command::Form<R> form{"GCCCommandVyraTEDSWriteRequest", TAVORIN_HERE,
        {text::Bytes("inbound", &R::inbound, "inbound data in hex format")},
        {command::Rest(&R::inbound)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(GCCCommandVyraTEDSWriteRequest)

const command::Codec<GCCCommandVyraTEDSReadResponse>& GCCCommandVyraTEDSReadResponse::Layout()
{
    using R = GCCCommandVyraTEDSReadResponse;
    static const command::Form<R> form{"GCCCommandVyraTEDSReadResponse", TAVORIN_HERE,
        {text::Bytes("outbound", &R::outbound, "outbound data in hex format")},
        {command::Rest(&R::outbound)}};
    return form;
}
TAVORIN_COMMAND_DEFINE(GCCCommandVyraTEDSReadResponse)

// ---- Wake-up source ----

const command::Codec<GCCCommandVyraWakeupGetTriggerTimeResponse>& GCCCommandVyraWakeupGetTriggerTimeResponse::Layout()
{
    using R = GCCCommandVyraWakeupGetTriggerTimeResponse;
    // Nine bytes are the sub-header and the four bytes of the 32-bit counter.
    static const command::Form<R> form{"GCCCommandVyraWakeupGetTriggerTimeResponse", TAVORIN_HERE,
        {text::Unsigned("sampleCounter", &R::sampleCounter, 0, "sampleCounter")},
        {command::Number(&R::sampleCounter, 32)}, AtLeast(9)};
    return form;
}
TAVORIN_COMMAND_DEFINE(GCCCommandVyraWakeupGetTriggerTimeResponse)

const command::Codec<GCCCommandVyraWakeupLogTriggerTimeEvent>& GCCCommandVyraWakeupLogTriggerTimeEvent::Layout()
{
    using R = GCCCommandVyraWakeupLogTriggerTimeEvent;
    // The event carries the same single counter as the trigger time response, hence the same
    // minimum of nine.
    static const command::Form<R> form{"GCCCommandVyraWakeupLogTriggerTimeEvent", TAVORIN_HERE,
        {text::Unsigned("sampleCounter", &R::sampleCounter, 0, "sampleCounter")},
        {command::Number(&R::sampleCounter, 32)}, AtLeast(9)};
    return form;
}
TAVORIN_COMMAND_DEFINE(GCCCommandVyraWakeupLogTriggerTimeEvent)

// ---- User GPIO ----

// The level is followed by two bytes that are written 0 and not read.
const command::Codec<GCCCommandVyraGPIOGetResponse>& GCCCommandVyraGPIOGetResponse::Layout()
{
    using R = GCCCommandVyraGPIOGetResponse;
    // The minimum of 7 covers the sub-header and the 16-bit level but not the two reserved bytes,
    // so a message that ends right after the level is accepted, though writing gives nine bytes.
    static const command::Form<R> form{"GCCCommandVyraGPIOGetResponse", TAVORIN_HERE,
        {text::Unsigned("value", &R::value, 0, "value").Cut()},
        {command::Number(&R::value, 16), command::Reserved<R>(2)}, AtLeast(7)};
    return form;
}
TAVORIN_COMMAND_DEFINE(GCCCommandVyraGPIOGetResponse)

GCCCommandVyraGPIOSetRequest::GCCCommandVyraGPIOSetRequest(const std::uint8_t& channelMask, const std::uint16_t& value)
    : value(value)
{
    Address(channelMask, VyraDAQDescriptorID::UserGPIO, GccGpioSet);
}

const command::Codec<GCCCommandVyraGPIOSetRequest>& GCCCommandVyraGPIOSetRequest::Layout()
{
    using R = GCCCommandVyraGPIOSetRequest;
    // Laid out like the answer to the get command: the value, then two reserved bytes that the
    // size rule does not insist on.
    static const command::Form<R> form{"GCCCommandVyraGPIOSetRequest", TAVORIN_HERE,
        {text::Unsigned("value", &R::value, 0, "value").Cut()},
        {command::Number(&R::value, 16), command::Reserved<R>(2)}, AtLeast(7)};
    return form;
}
TAVORIN_COMMAND_DEFINE(GCCCommandVyraGPIOSetRequest)

const command::Codec<GCCCommandVyraGPIOGetTriggerTimeResponse>& GCCCommandVyraGPIOGetTriggerTimeResponse::Layout()
{
    using R = GCCCommandVyraGPIOGetTriggerTimeResponse;
    static const command::Form<R> form{"GCCCommandVyraGPIOGetTriggerTimeResponse", TAVORIN_HERE,
        {text::Unsigned("sampleCounter", &R::sampleCounter, 0, "sampleCounter")},
        {command::Number(&R::sampleCounter, 32)}, AtLeast(9)};
    return form;
}
TAVORIN_COMMAND_DEFINE(GCCCommandVyraGPIOGetTriggerTimeResponse)

// ---- User calibration ----

namespace {

using Entry = GCCCommandVyraUserCalibrationEntry;

// The byte form counts an entry's IDs in one byte.
constexpr std::size_t kMostDescriptors = 255;
// Offset, gain and the count of records.
constexpr std::uint32_t kEntryHeaderSize = 9;

// Every value of the key, repeated once per ID; each value's low 8 bits.
text::Field<Entry> descriptorList(const std::string& key, const std::string& help)
{
    // The vector type lets the key occur several times in one text and gathers the values in
    // order.
    return text::Field<Entry>{key, help, [] { return po::value<std::vector<unsigned>>()->composing(); },
            [key](std::wostream& out, const Entry& entry) {
                for (const auto id : entry.descriptor) {
                    text::detail::writeInteger(text::Item(out, key), id);
                }
            },
            [key](const po::variables_map& values, Entry& entry) {
                if (values.count(key) != 0) {
                    // The values are parsed as unsigned and narrowed afterwards, because parsing
                    // into an 8-bit type would take the text as a character instead of a number.
                    // Narrowing keeps the low byte, so 300 becomes 44. IDs are appended to what
                    // the entry already holds, not put in its place.
                    for (const unsigned value : values[key].as<std::vector<unsigned>>()) {
                        entry.descriptor.push_back(static_cast<VyraDAQDescriptorID>(static_cast<std::uint8_t>(value)));
                    }
                }
            }}.Cut();
}

const text::Form<Entry>& entryForm()
{
    static const text::Form<Entry> form{"GCCCommandVyraUserCalibrationEntry", {
        text::Float("offset", &Entry::offset, 0.0F, "offset"),
        text::Float("gain", &Entry::gain, 1.0F, "gain"),
        descriptorList("descriptor", "list of descriptors"),
    }};
    return form;
}

// The entry's offset and gain as they travel.
const std::vector<command::Slot<Entry>>& entryNumbers()
{
    // readEntries and GetBytes both go through these slots, which keeps the order and width of the
    // two numbers equal in both directions. Their eight bytes are counted in kEntryHeaderSize, so
    // a slot added here has to be added there as well.
    static const std::vector<command::Slot<Entry>> slots{command::FloatNumber(&Entry::offset),
                                                         command::FloatNumber(&Entry::gain)};
    return slots;
}

void reportMismatch(std::uint64_t offset, std::uint32_t size)
{
    TAVORIN_LOG(-3, L"GCCCommandVyraUserCalibrationEntry mismatch offset=" << offset << L" max_size=" << size);
}

// Walks the entries after the sub-header. Each record's length comes from
// its ID and the byte after it; a record without both inside the message,
// or a tail that is not one whole entry, ends the walk with one log line.
std::vector<Entry> readEntries(const std::uint8_t* data, std::uint32_t size)
{
    std::vector<Entry> entries;
    // Positions are kept in 64 bits so that sums such as record + kEntryHeaderSize cannot wrap
    // when size is close to the 32-bit limit.
    const std::uint64_t end = size;
    std::uint64_t position = GCCCommandVyra::kSubHeaderSize;
    // A message of just the sub-header is a valid empty list and is not logged. With one to eight
    // bytes more, no entry header fits, and the mismatch is logged.
    if (end == position) {
        return entries;
    }
    if (end < position + kEntryHeaderSize) {
        reportMismatch(position, size);
        return entries;
    }
    for (;;) {
        Entry entry;
        for (const auto& slot : entryNumbers()) {
            position += slot.Read(data + position, slot.width, entry);
        }
        // Nine bytes were known to be there before this turn, so the count byte can be read. In a
        // message of 18 bytes the first entry's numbers lie at 5 to 12, its count at 13 and its
        // first record at 14; with a count of 1 and a record of four bytes the walk ends exactly
        // at 18.
        const unsigned count = data[position];
        std::uint64_t record = position + 1;
        bool cut = false;
        for (unsigned i = 0; i < count && !cut; ++i) {
            // Needs the ID and the byte after it, as the record's length is worked out from both.
            // With a count of 2 in the 18-byte example, the second record would begin at 18, so
            // the entry is cut there.
            cut = record + 1 >= end;
            if (!cut) {
                const VyraDAQChannelConfig config(data + record, static_cast<unsigned>(end - record));
                entry.descriptor.push_back(config.GetDescrID());
                // Only the first two bytes of a record were checked, so this step may lead past
                // the end. No further byte is read then: the next turn or the test after the loop
                // notices it.
                record += config.GetLength(data[record + 1]);
            }
        }
        // A cut entry is kept too, with its offset, its gain and the IDs read so far.
        entries.push_back(std::move(entry));
        // Stops when no further entry header fits. Ending exactly at the message's end is the
        // normal case and stays silent; a cut record, a leftover of up to eight bytes or a record
        // reaching past the end is logged.
        if (cut || end < record + kEntryHeaderSize) {
            if (cut || record != end) {
                reportMismatch(record, size);
            }
            return entries;
        }
        position = record;
    }
}

}  // namespace

GCCCommandVyraUserCalibrationEntry::GCCCommandVyraUserCalibrationEntry(
    const float& offset, const float& gain, const std::vector<VyraDAQDescriptorID>& descriptors)
    : offset(offset), gain(gain), descriptor(descriptors)
{
}

GCCCommandVyraUserCalibrationEntry::GCCCommandVyraUserCalibrationEntry(const std::wstring& text)
{
    entryForm().Read(text, *this, TAVORIN_HERE);
}

std::wstring GCCCommandVyraUserCalibrationEntry::ToString() const
{
    return entryForm().Write(L"GCCCommandVyraUserCalibrationEntry", *this);
}

po::options_description GCCCommandVyraUserCalibrationEntry::GetOptionDescription()
{
    return text::Recaption("Allowed GCCCommandVyraUserCalibrationEntry options", entryForm().Describe());
}

// Its bytes are walked by readEntries; the form gives the text alone.
const command::Codec<GCCCommandVyraUserCalibrationGetAllResponse>& GCCCommandVyraUserCalibrationGetAllResponse::Layout()
{
    using R = GCCCommandVyraUserCalibrationGetAllResponse;
    static const command::Form<R> form =
        command::Form<R>{"GCCCommandVyraUserCalibrationGetAllResponse", TAVORIN_HERE,
                         {
                             text::Bytes("rawdata", &R::rawdata, "Raw data in hex format"),
                             text::NestedList("entry", &R::entry, "list of calibration entries"),
                         }}
            .DescribedInOrder({"entry", "rawdata"});
    return form;
}

GCCCommandVyraUserCalibrationGetAllResponse::GCCCommandVyraUserCalibrationGetAllResponse(const std::uint8_t* payload,
                                                                                         std::uint32_t size)
    : Message(payload, size), rawdata(payload + kSubHeaderSize, payload + size), entry(readEntries(payload, size))
{
}

GCCCommandVyraUserCalibrationGetAllResponse::GCCCommandVyraUserCalibrationGetAllResponse(const std::wstring& text)
    : Message(text)
{
    // The base has taken the sub-header from the text; this second pass over the same text fills
    // rawdata and entry.
    command::FormOf<GCCCommandVyraUserCalibrationGetAllResponse>().ReadText(text, *this);
}

po::options_description GCCCommandVyraUserCalibrationGetAllResponse::GetOptionDescription()
{
    return command::FormOf<GCCCommandVyraUserCalibrationGetAllResponse>().Describe();
}

// Bytes read from a node go back unchanged; entries given alone are written
// with one byte per ID, and an entry whose count does not fit in its byte is
// refused whole.
void GCCCommandVyraUserCalibrationGetAllResponse::GetBytes(std::vector<std::uint8_t>& out) const
{
    // Raw bytes win over entries. After a message was read from a node, changes to entry have no
    // effect on what is written until rawdata is emptied.
    if (!rawdata.empty()) {
        WriteSubHeader(out);
        out.insert(out.end(), rawdata.begin(), rawdata.end());
        return;
    }
    // All entries are checked before the first byte is written, so a refusal leaves out untouched.
    // Without the check a count of 256 would be cut to 0 in its byte while 256 IDs followed it.
    for (const auto& one : entry) {
        if (one.descriptor.size() > kMostDescriptors) {
            const std::string message = "GCCCommandVyraUserCalibrationGetAllResponse, entry with " +
                                        std::to_string(one.descriptor.size()) + " descriptors, at most " +
                                        std::to_string(kMostDescriptors) + " can be written";
            TAVORIN_LOG(0, utils::str2wstr(message));
            throw std::runtime_error(message);
        }
    }
    WriteSubHeader(out);
    // An entry with two IDs takes 4 + 4 + 1 + 2 = 11 bytes. If there are no entries either, the
    // message is the sub-header alone.
    for (const auto& one : entry) {
        for (const auto& slot : entryNumbers()) {
            slot.Write(one, out);
        }
        out.push_back(static_cast<std::uint8_t>(one.descriptor.size()));
        for (const auto id : one.descriptor) {
            out.push_back(static_cast<std::uint8_t>(id));
        }
    }
}

const command::Codec<GCCCommandVyraUserCalibrationGetCurrentResponse>&
GCCCommandVyraUserCalibrationGetCurrentResponse::Layout()
{
    using R = GCCCommandVyraUserCalibrationGetCurrentResponse;
    // Seven bytes are the sub-header and one byte for each of the two values.
    static const command::Form<R> form{"GCCCommandVyraUserCalibrationGetCurrentResponse", TAVORIN_HERE,
        {
            text::Unsigned("tableIndex", &R::tableIndex, 255, "tableIndex").Cut(),
            text::Unsigned("rssDistance", &R::rssDistance, 100, "rssDistance").Cut(),
        },
        {command::Number(&R::tableIndex, 8), command::Number(&R::rssDistance, 8)}, AtLeast(7)};
    return form;
}
TAVORIN_COMMAND_DEFINE(GCCCommandVyraUserCalibrationGetCurrentResponse)

GCCCommandVyraUserCalibrationAddRequest::GCCCommandVyraUserCalibrationAddRequest(const std::uint8_t& channelMask,
                                                                                 const float& offset,
                                                                                 const float& gain)
    : offset(offset), gain(gain)
{
    Address(channelMask, VyraDAQDescriptorID::UserCalibration, GccCalibrationAdd);
}

const command::Codec<GCCCommandVyraUserCalibrationAddRequest>& GCCCommandVyraUserCalibrationAddRequest::Layout()
{
    using R = GCCCommandVyraUserCalibrationAddRequest;
    // Thirteen bytes are the sub-header and two four-byte numbers, in the same order as in a
    // calibration entry.
    static const command::Form<R> form{"GCCCommandVyraUserCalibrationAddRequest", TAVORIN_HERE,
        {
            text::Float("offset", &R::offset, 0.0F, "offset"),
            text::Float("gain", &R::gain, 1.0F, "gain"),
        },
        {command::FloatNumber(&R::offset), command::FloatNumber(&R::gain)}, AtLeast(13)};
    return form;
}
TAVORIN_COMMAND_DEFINE(GCCCommandVyraUserCalibrationAddRequest)

GCCCommandVyraUserCalibrationRemoveRequest::GCCCommandVyraUserCalibrationRemoveRequest(const std::uint8_t& channelMask,
                                                                                       const std::uint8_t& tableIndex)
    : tableIndex(tableIndex)
{
    Address(channelMask, VyraDAQDescriptorID::UserCalibration, GccCalibrationRemove);
}

const command::Codec<GCCCommandVyraUserCalibrationRemoveRequest>& GCCCommandVyraUserCalibrationRemoveRequest::Layout()
{
    using R = GCCCommandVyraUserCalibrationRemoveRequest;
    // Six bytes are the sub-header and the index byte.
    static const command::Form<R> form{"GCCCommandVyraUserCalibrationRemoveRequest", TAVORIN_HERE,
        {text::Unsigned("tableIndex", &R::tableIndex, 0, "tableIndex").Cut()},
        {command::Number(&R::tableIndex, 8)}, AtLeast(6)};
    return form;
}
TAVORIN_COMMAND_DEFINE(GCCCommandVyraUserCalibrationRemoveRequest)

// ---- Dispatch ----

namespace {

// These sizes count the whole item, with its two header bytes. Four bytes reach up to the
// configuration type, and seven reach up to the command ID.
constexpr std::uint32_t kShortestItem = 4;
constexpr std::uint32_t kShortestChannelItem = 7;
constexpr std::uint32_t kGccItemHeaderSize = 2;
constexpr std::uint8_t kGccResponseBit = 0x20;
// The offset is already added, so the byte Parse can compare the raw byte with it.
constexpr std::uint8_t kSingleAxisOnWire = CONFIG_SINGLE_AXIS + kConfigTypeOffset;

// One command of a channel function: the classes built for it.
struct CommandRow {
    std::uint8_t commandID;
    command::Maker request;
    // Chosen when the message is marked as a response, otherwise the request maker is used.
    command::Maker response;
};

template <class Request, class Response>
CommandRow Row(std::uint8_t commandID)
{
    return {commandID, command::MakerOf<Request>(), command::MakerOf<Response>()};
}

// A channel function, its name in the log lines and its commands.
struct FunctionRow {
    VyraDAQDescriptorID descriptor;
    // Appears in the log only; the search goes by descriptor.
    const char* name;
    std::vector<CommandRow> commands;
};

const std::vector<FunctionRow>& functions()
{
    // Both Parse functions depend on this one table, so a new row makes a command known to bytes
    // and text alike. It is static and constant, which keeps the pointers that findMaker hands out
    // valid.
    static const std::vector<FunctionRow> table{
        {VyraDAQDescriptorID::TEDS, "VDQ_TEDS", {
            Row<GCCCommandVyraTEDSSetModeRequest, GCCCommandVyraTEDSSetModeResponse>(GccTedsSetMode),
            Row<GCCCommandVyraTEDSWriteRequest, GCCCommandVyraTEDSWriteResponse>(GccTedsWrite),
            Row<GCCCommandVyraTEDSReadRequest, GCCCommandVyraTEDSReadResponse>(GccTedsRead),
        }},
        {VyraDAQDescriptorID::WakeupSource, "VDQ_WAKEUP_SOURCE", {
            Row<GCCCommandVyraWakeupGetTriggerTimeRequest, GCCCommandVyraWakeupGetTriggerTimeResponse>(
                GccWakeupGetTriggerTime),
            Row<GCCCommandVyraWakeupLogTriggerTimeRequest, GCCCommandVyraWakeupLogTriggerTimeResponse>(
                GccWakeupLogTriggerTime),
            // The node sends it; either direction flag gives the event.
            Row<GCCCommandVyraWakeupLogTriggerTimeEvent, GCCCommandVyraWakeupLogTriggerTimeEvent>(
                GccWakeupLogTriggerTimeEvent),
        }},
        {VyraDAQDescriptorID::UserGPIO, "VYRADAQ_USER_GPIO", {
            Row<GCCCommandVyraGPIOGetRequest, GCCCommandVyraGPIOGetResponse>(GccGpioGet),
            Row<GCCCommandVyraGPIOSetRequest, GCCCommandVyraGPIOSetResponse>(GccGpioSet),
            Row<GCCCommandVyraGPIOToggleRequest, GCCCommandVyraGPIOToggleResponse>(GccGpioToggle),
            Row<GCCCommandVyraGPIOGetTriggerTimeRequest, GCCCommandVyraGPIOGetTriggerTimeResponse>(
                GccGpioGetTriggerTime),
        }},
        {VyraDAQDescriptorID::UserCalibration, "VDQ_USER_CALIBRATION", {
            Row<GCCCommandVyraUserCalibrationGetAllRequest, GCCCommandVyraUserCalibrationGetAllResponse>(
                GccCalibrationGetAll),
            Row<GCCCommandVyraUserCalibrationGetCurrentRequest, GCCCommandVyraUserCalibrationGetCurrentResponse>(
                GccCalibrationGetCurrent),
            Row<GCCCommandVyraUserCalibrationAddRequest, GCCCommandVyraUserCalibrationAddResponse>(
                GccCalibrationAdd),
            Row<GCCCommandVyraUserCalibrationRemoveRequest, GCCCommandVyraUserCalibrationRemoveResponse>(
                GccCalibrationRemove),
            Row<GCCCommandVyraUserCalibrationClearAllRequest, GCCCommandVyraUserCalibrationClearAllResponse>(
                GccCalibrationClearAll),
        }},
    };
    return table;
}

// How to build the class of a channel function's command, or null (logged).
const command::Maker* findMaker(std::uint8_t channelDescriptorID, std::uint8_t commandID, bool response)
{
    // The result points into the table, so the caller must not free it. Once the function matches,
    // the search ends within its row: an unknown command is logged with the function's name, and
    // only an unknown function gets as far as the last log line.
    for (const auto& function : functions()) {
        if (static_cast<std::uint8_t>(function.descriptor) != channelDescriptorID) {
            continue;
        }
        for (const auto& row : function.commands) {
            if (row.commandID == commandID) {
                return response ? &row.response : &row.request;
            }
        }
        TAVORIN_LOG(0, L"GCC command, unsupported CONFIG_SINGLE_AXIS VYRADAQ_CHANNEL " << function.name
                           << L" commandID=" << unsigned{commandID});
        return nullptr;
    }
    TAVORIN_LOG(0, L"GCC command, unsupported CONFIG_SINGLE_AXIS VYRADAQ_CHANNEL channelDescriptorID="
                       << unsigned{channelDescriptorID});
    return nullptr;
}

void reportUnsupportedConfigType(unsigned configType, std::uint8_t descriptorType)
{
    // The configuration type is expected without its wire offset, and it comes before the
    // descriptor type; both are plain numbers, so the compiler would not notice if they were
    // swapped.
    TAVORIN_LOG(0, L"GCC command, unsupported gccConfigTypeID=" << configType
                       << L" gccDescriptorTypeID=" << unsigned{descriptorType});
}

void reportUnsupportedDescriptorType(std::uint8_t descriptorType)
{
    TAVORIN_LOG(0, L"GCC command, unsupported CONFIG_SINGLE_AXIS gccDescriptorTypeID=" << unsigned{descriptorType});
}

// The sub-header of a message text, read in two steps as the dispatch needs it.
class GccSubHeaderText final : public GCCCommandVyra {
public:
    // The direction of a text message comes from its envelope, so Parse does not ask this object
    // for it.
    bool IsResponse() const override { return false; }
    void ReadGroupKeys(const std::wstring& text) { gccForm().Read(text, *this, TAVORIN_HERE); }
    void ReadChannelKeys(const std::wstring& text) { vyraForm().Read(text, *this, TAVORIN_HERE); }
};

}  // namespace

std::shared_ptr<TavorinCommand> GCCCommand::Parse(const std::uint8_t* data, std::uint32_t size)
{
    // Too short to hold both group values; this gives null without a log line.
    if (size < kShortestItem) {
        return nullptr;
    }
    // The configuration type is tested before the descriptor type, and both before the longer size
    // check, so a short item of an unsupported kind is still logged.
    if (data[3] != kSingleAxisOnWire) {
        // A raw byte of 1 is logged as 4294967295, because the unsigned subtraction wraps.
        reportUnsupportedConfigType(unsigned{data[3]} - kConfigTypeOffset, data[2]);
        return nullptr;
    }
    if (data[2] != GCCCommandVyra::kChannelDescriptorType) {
        reportUnsupportedDescriptorType(data[2]);
        return nullptr;
    }
    // Bytes 5 and 6 are read next. An item that stops before them is dropped without a log line.
    if (size < kShortestChannelItem) {
        return nullptr;
    }
    const bool response = (data[1] & kGccResponseBit) != 0;
    const command::Maker* maker = findMaker(data[5], data[6], response);
    // The maker gets the payload without the item header, so item byte 5 is payload byte 3. An
    // item of seven bytes passes here with a payload of five; whether that is enough is decided by
    // the size rule of the class.
    return maker != nullptr ? maker->fromPayload(data + kGccItemHeaderSize, size - kGccItemHeaderSize) : nullptr;
}

std::shared_ptr<TavorinCommand> GCCCommand::Parse(const std::wstring& text)
{
    const command::EnvelopeText envelope = command::ReadEnvelopeText(text, "GCCCommand::Parse", TAVORIN_HERE);
    // Another group is no error here, so null is returned without a log line.
    if (envelope.group != kGccGroup) {
        return nullptr;
    }
    GccSubHeaderText subHeader;
    subHeader.ReadGroupKeys(envelope.command);
    // The text holds the plain configuration type, without the wire offset, so it is compared with
    // the enum value itself.
    if (subHeader.gccConfigTypeID != CONFIG_SINGLE_AXIS) {
        reportUnsupportedConfigType(subHeader.gccConfigTypeID, subHeader.gccDescriptorTypeID);
        return nullptr;
    }
    if (subHeader.gccDescriptorTypeID != GCCCommandVyra::kChannelDescriptorType) {
        reportUnsupportedDescriptorType(subHeader.gccDescriptorTypeID);
        return nullptr;
    }
    // Read only now, when the text is known to be a channel command; the lookup below needs two of
    // these keys.
    subHeader.ReadChannelKeys(envelope.command);
    const command::Maker* maker =
        findMaker(subHeader.channelDescriptorID, subHeader.commandID, envelope.response);
    // The scratch sub-header served the lookup only. The chosen class reads the whole command text
    // again, its sub-header keys included.
    return maker != nullptr ? maker->fromText(envelope.command) : nullptr;
}

}  // namespace tavorin
