/*
 * Turns an item or an envelope text into a message by way of the group's rows. Both Parse
 * overloads reduce their input to a type and a direction, let Find pick the row, and call that
 * row's request or response maker. The byte form hands the maker what follows the header, and the
 * text form hands it the envelope's command text.
 */
#include "data/command/CommandDispatch.h"

#include <boost/program_options.hpp>

#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/TextForm.h"

namespace tavorin::command {

namespace {

constexpr std::uint32_t kCommandDispatchItemHeaderSize = 3;
constexpr std::uint8_t kCommandDispatchResponseBit = 0x20;

// Built on the first call and kept, so later envelope texts reuse the same options.
const boost::program_options::options_description& envelopeDescription()
{
    static const boost::program_options::options_description description = TavorinCommands::GetOptionDescription();
    return description;
}

}  // namespace

// The returned shared_ptr takes over ownership; a null message becomes an empty shared_ptr.
std::shared_ptr<TavorinCommand> Share(std::unique_ptr<TavorinCommand> message) { return message; }

EnvelopeText ReadEnvelopeText(const std::wstring& text, const std::string& parser, const debug::Source& source)
{
    const auto values = text::Parse(envelopeDescription(), text, parser, source, 0);
    EnvelopeText envelope;
    envelope.group = values["group"].as<unsigned>();
    envelope.type = values["type"].as<unsigned>();
    envelope.response = values["response"].as<bool>();
    envelope.command = utils::str2wstr(values["command"].as<std::string>());
    return envelope;
}

GroupTable::GroupTable(GroupTexts texts, debug::Source source, std::vector<TypeRow> rows)
    : texts_(texts), source_(source), rows_(std::move(rows))
{
}

const TypeRow* GroupTable::Find(std::uint8_t type) const
{
    // The first row with the type wins, so a second row for the same type would never be reached.
    for (const auto& row : rows_) {
        if (row.type == type) {
            return &row;
        }
    }
    TAVORIN_LOG_FROM(0, source_, texts_.unknownType << unsigned{type});
    return nullptr;
}

std::shared_ptr<TavorinCommand> GroupTable::Parse(const std::uint8_t* data, std::uint32_t size) const
{
    // Must come before bytes 1 and 2 are read. An item of exactly 3 bytes passes and gives the
    // maker a payload of size 0.
    if (size < kCommandDispatchItemHeaderSize) {
        return nullptr;
    }
    const TypeRow* row = Find(data[2]);
    if (row == nullptr) {
        return nullptr;
    }
    const bool response = (data[1] & kCommandDispatchResponseBit) != 0;
    return row->For(response).fromPayload(data + kCommandDispatchItemHeaderSize, size - kCommandDispatchItemHeaderSize);
}

std::shared_ptr<TavorinCommand> GroupTable::Parse(const std::wstring& text) const
{
    const EnvelopeText envelope = ReadEnvelopeText(text, texts_.parser, source_);
    // Checked before Find, so a text for another group does not log an unknown type.
    if (envelope.group != texts_.group) {
        return nullptr;
    }
    const TypeRow* row = Find(static_cast<std::uint8_t>(envelope.type));
    if (row == nullptr) {
        return nullptr;
    }
    return row->For(envelope.response).fromText(envelope.command);
}

}  // namespace tavorin::command
