/*
 * Wraps one command with its group, type and direction and converts it between item bytes, text
 * and object. Both parsing constructors find the group in one table and hand the complete input,
 * envelope included, to that group's Parse, so a single row makes a group known to bytes and text
 * alike. Writing runs the other way: AppendBytes puts down the header, lets the command append its
 * payload and then fills in the length. An envelope without a command is a normal state that the
 * getters and writers handle.
 */
#include "data/TavorinCommands.h"

#include <boost/program_options.hpp>

#include <array>
#include <sstream>
#include <stdexcept>

#include "data/Strings.h"
#include "data/TextForm.h"
#include "data/command/CommandDispatch.h"
#include "data/command/FlashCommands.h"
#include "data/command/GccCommands.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/RemoteIOCommands.h"
#include "data/command/SchedulerCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

// Above 31, the largest group the five group bits can hold, so no frame can carry it.
constexpr unsigned kNoGroup = 255;
constexpr unsigned kNoType = 255;
constexpr std::uint8_t kCommandMark = 0xC0;
// Shares the header byte with the mark and the group: a response of group 2 is 0xC0 | 0x20 | 0x02
// = 0xE2.
constexpr std::uint8_t kTavorinCommandsResponseBit = 0x20;
constexpr std::uint8_t kGroupBits = 0x1F;
// Applies to groups without a type byte as well, where the third byte already belongs to the
// payload.
constexpr std::size_t kMinimumItem = 3;
constexpr std::size_t kTavorinCommandsLongestCountedItem = 255;

using ItemParser = std::shared_ptr<TavorinCommand> (*)(const std::uint8_t* data, std::uint32_t size);
using TextParser = std::shared_ptr<TavorinCommand> (*)(const std::wstring& text);

struct GroupParser {
    unsigned group;
    ItemParser item;
    TextParser text;
};

template <class GroupBase>
GroupParser parserOf(unsigned group)
{
    // Parse is overloaded for bytes and for text; each cast picks the overload that its column
    // needs.
    return {group, static_cast<ItemParser>(&GroupBase::Parse), static_cast<TextParser>(&GroupBase::Parse)};
}

// One line per group whose messages are built.
const std::vector<GroupParser>& groupParsers()
{
    // Built on the first call and never changed afterwards, so the pointers parserFor returns stay
    // valid.
    static const std::vector<GroupParser> parsers{
        parserOf<ServiceCommand>(1),
        parserOf<FlashCommand>(2),
        parserOf<LoggingCommand>(3),
        parserOf<RemoteIOCommand>(4),
        parserOf<IOConfigCommand>(5),
        parserOf<SchedulerCommand>(6),
        parserOf<GCCCommand>(7),
    };
    return parsers;
}

const GroupParser* parserFor(unsigned group)
{
    for (const auto& parser : groupParsers()) {
        if (parser.group == group) {
            return &parser;
        }
    }
    return nullptr;
}

// Groups 5-7 begin their payload with a sub-header of their own instead of a type byte.
bool hasTypeByte(unsigned group) { return group < 5 || group > 7; }

}  // namespace

TavorinCommands::TavorinCommands(const std::shared_ptr<TavorinCommand>& command) : command_(command) {}

TavorinCommands::TavorinCommands(const std::vector<std::uint8_t>& frame)
{
    const std::size_t size = frame.size();
    if (size == 0) {
        TAVORIN_LOG(0, L"empty command data");
        return;
    }
    if (size < kMinimumItem) {
        TAVORIN_LOG(0, L"packet too short=" << size << L", skipping");
        throw std::runtime_error("TavorinCommands: packet too short");
    }
    // A length byte of 0 means the item was too long to state its length. Any other difference is
    // only logged, and parsing goes on with the real size of the frame.
    if (frame[0] != 0 && frame[0] != size) {
        TAVORIN_LOG(-1, L"size mismatch: qdpLength=" << unsigned{frame[0]} << L", packetSize=" << size);
    }
    // Masks off the mark and the response bit: 0xE2 gives group 2. The direction is not lost,
    // since the parser receives the whole frame.
    const unsigned group = frame[1] & kGroupBits;
    const GroupParser* parser = parserFor(group);
    if (parser == nullptr) {
        TAVORIN_LOG(0, L"unknown command group=" << group);
        return;
    }
    command_ = parser->item(frame.data(), static_cast<std::uint32_t>(size));
}

TavorinCommands::TavorinCommands(const std::wstring& text)
{
    // Stands outside the try block, so its errors leave without the prefix added below; it is
    // given the class name for its own messages.
    const auto envelope = command::ReadEnvelopeText(text, "TavorinCommands", TAVORIN_HERE);
    const GroupParser* parser = parserFor(envelope.group);
    if (parser == nullptr) {
        TAVORIN_LOG(0, L"unknown command group=" << envelope.group);
        return;
    }
    try {
        // Gets the full envelope text, not only the quoted command.
        command_ = parser->text(text);
    } catch (const std::exception& error) {
        const std::string message = std::string("TavorinCommands exception: ") + error.what();
        TAVORIN_LOG(0, utils::str2wstr(message));
        // Whatever standard exception the group's parser threw, callers see a runtime_error with
        // the prefixed message.
        throw std::runtime_error(message);
    }
}

unsigned TavorinCommands::GetGroup() const { return command_ ? command_->GetGroup() : kNoGroup; }

unsigned TavorinCommands::GetType() const { return command_ ? unsigned{command_->GetType()} : kNoType; }

bool TavorinCommands::GetIsResponse() const { return command_ ? command_->IsResponse() : false; }

std::vector<std::uint8_t> TavorinCommands::GetBytes() const
{
    std::vector<std::uint8_t> bytes;
    if (command_) {
        // Only saves reallocations for short items; longer ones still grow.
        bytes.reserve(50);
        AppendBytes(bytes);
    }
    return bytes;
}

void TavorinCommands::AppendBytes(std::vector<std::uint8_t>& out) const
{
    if (!command_) {
        return;
    }
    // out may already hold other items, so the length byte is found by its offset. A pointer or
    // iterator would become invalid when the vector grows.
    const std::size_t start = out.size();
    const unsigned group = command_->GetGroup();
    // Placeholder for the length, which is known only after the payload has been appended.
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>((group & kGroupBits) | (command_->IsResponse() ? kTavorinCommandsResponseBit : 0) |
                                            kCommandMark));
    if (hasTypeByte(group)) {
        out.push_back(command_->GetType());
    }
    command_->GetBytes(out);
    const std::size_t length = out.size() - start;
    // Counts the header too: 3 header bytes and 4 of payload give 7. From 256 on the value does
    // not fit in one byte and 0 is written.
    out[start] = static_cast<std::uint8_t>(length <= kTavorinCommandsLongestCountedItem ? length : 0);
}

std::wstring TavorinCommands::ToString() const
{
    std::wostringstream out;
    // Without a command this gives --group=255 --type=255 --response=false --command="".
    out << L"TavorinCommands --group=" << GetGroup() << L" --type=" << GetType()
        << L" --response=" << utils::boolToString(GetIsResponse()) << L" --command=\""
        << (command_ ? command_->ToString() : std::wstring()) << L'"';
    return out.str();
}

boost::program_options::options_description TavorinCommands::GetOptionDescription()
{
    namespace po = boost::program_options;
    // The defaults are the values an empty envelope reports, so an option left out reads the same
    // as one that was never set.
    auto description = text::Recaption("Allowed TavorinCommands options", {});
    description.add_options()
        ("group", po::value<unsigned>()->default_value(kNoGroup),
         "The command group (Service=1, Flash=2, Logging=3, RemoteIO=4, IOCOnfig=5, Scheduler=6, GCC=7)")
        ("type", po::value<unsigned>()->default_value(kNoType), "The command type, depends on 'group'")
        ("response", po::value<bool>()->default_value(false), "Command is a request or response")
        ("command", po::value<std::string>()->default_value(""),
         "The command description, surround its options with \"quotes\"");
    return description;
}

}  // namespace tavorin
