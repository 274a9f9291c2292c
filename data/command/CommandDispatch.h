// Turns a received command item or an envelope text into the message of a
// group: a group lists its types once with their request and response
// classes (see data/command/CommandForm.h for an example table).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/command/TavorinCommand.h"
#include "dll/DebugLog.h"

namespace tavorin::command {

using PayloadFactory = std::shared_ptr<TavorinCommand> (*)(const std::uint8_t* payload, std::uint32_t size);
using TextFactory = std::shared_ptr<TavorinCommand> (*)(const std::wstring& text);

// How one class is built from a payload and from its text form.
struct Maker {
    PayloadFactory fromPayload = nullptr;
    TextFactory fromText = nullptr;
};

// Shares a message under the one owner type of every message class: a
// make_shared or make_unique per class would build owner types for each of
// them, which weighs on the build of every group's source.
std::shared_ptr<TavorinCommand> Share(std::unique_ptr<TavorinCommand> message);

template <class Message>
std::shared_ptr<TavorinCommand> makeFromPayload(const std::uint8_t* payload, std::uint32_t size)
{
    return Share(std::unique_ptr<TavorinCommand>(new Message(payload, size)));
}

template <class Message>
std::shared_ptr<TavorinCommand> makeFromText(const std::wstring& text)
{
    return Share(std::unique_ptr<TavorinCommand>(new Message(text)));
}

template <class Message>
Maker MakerOf()
{
    return {&makeFromPayload<Message>, &makeFromText<Message>};
}

// One type of a group: its request class and its response class.
struct TypeRow {
    std::uint8_t type = 0;
    Maker request;
    Maker response;

    const Maker& For(bool isResponse) const { return isResponse ? response : request; }
};

template <class Request, class Response>
TypeRow Row()
{
    static_assert(Request::kType == Response::kType && !Request::kResponse && Response::kResponse);
    return {Request::kType, MakerOf<Request>(), MakerOf<Response>()};
}

// The options of an envelope text (TavorinCommands::GetOptionDescription).
struct EnvelopeText {
    unsigned group = 255;
    unsigned type = 255;
    bool response = false;
    std::wstring command;
};

// Reads an envelope text's options. A failure is logged at level 0 as
// "<parser> exception: <reason>" from source and thrown with that message.
EnvelopeText ReadEnvelopeText(const std::wstring& text, const std::string& parser, const debug::Source& source);

// What a group's dispatch says in its log lines and errors.
struct GroupTexts {
    unsigned group;
    // "unknown flash command, type=", followed by the type.
    const char* unknownType;
    // "FlashCommand::Parse", followed by " exception: " and the reason.
    const char* parser;
};

// The dispatch of a group whose type is byte 2 of the item.
class GroupTable {
public:
    GroupTable(GroupTexts texts, debug::Source source, std::vector<TypeRow> rows);

    // The whole item, header included: byte 1 bit 5 the direction, byte 2
    // the type, the payload from byte 3. Two bytes or fewer give nothing;
    // an unknown type is logged and gives nothing; size errors of the
    // message classes leave as they are.
    std::shared_ptr<TavorinCommand> Parse(const std::uint8_t* data, std::uint32_t size) const;
    // The whole envelope text; another group gives nothing, silently.
    std::shared_ptr<TavorinCommand> Parse(const std::wstring& text) const;

    // The row of a type, or null (logged as an unknown type).
    const TypeRow* Find(std::uint8_t type) const;

private:
    GroupTexts texts_;
    debug::Source source_;
    std::vector<TypeRow> rows_;
};

}  // namespace tavorin::command
