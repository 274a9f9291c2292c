// The checks the fuzz targets of a command group share. The first byte
// picks the form of the rest: 0 a command item for the group's parser, 1 an
// envelope text for its text parser, 2 a message text for the class that
// the second byte picks. A parser may give a message, nothing or a
// runtime_error; any other exception escapes and is a finding. A message
// the group parses comes back the same through the envelope, as an item
// and as a text, and the message its text gives writes the same item again;
// a message text reads back its own text form.
#pragma once

// The acknowledge base defines its option description inline.
#include <boost/program_options.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/command/CommandDispatch.h"

namespace tavorin::fuzz {

struct CommandGroup {
    std::shared_ptr<TavorinCommand> (*parseItem)(const std::uint8_t* data, std::uint32_t size);
    std::shared_ptr<TavorinCommand> (*parseText)(const std::wstring& text);
    // The classes of form 2; none: form 2 reads nothing.
    std::vector<command::TextFactory> messageTexts;
    // A message whose own item its group refuses to read back; none when not given.
    bool (*refusedOnReturn)(const TavorinCommand& command) = nullptr;
    // What else every message built must answer.
    void (*check)(const TavorinCommand& command) = nullptr;
    // A message whose own envelope text its group refuses to read back; none when not given.
    bool (*textRefused)(const TavorinCommand& command) = nullptr;
    // A message may hold what its item (its text) cannot carry, such as a
    // name holding 0x00: what it writes reads back the same from the second
    // round on.
    bool itemSettlesAfterOneRound = false;
    bool textSettlesAfterOneRound = false;
};

inline void expect(bool holds)
{
    if (!holds) {
        __builtin_trap();
    }
}

inline bool refused(bool (*rule)(const TavorinCommand&), const TavorinCommand& command)
{
    return rule != nullptr && rule(command);
}

// What the envelope reads from the item a message wrote; nullptr when the
// group refuses that item and may.
inline std::shared_ptr<TavorinCommand> itemReadBack(const CommandGroup& group,
                                                    const std::shared_ptr<TavorinCommand>& command,
                                                    const std::vector<std::uint8_t>& item)
{
    std::shared_ptr<TavorinCommand> back;
    try {
        back = TavorinCommands(item).GetCommand();
    } catch (const std::runtime_error&) {
        expect(refused(group.refusedOnReturn, *command));
        return nullptr;
    }
    expect(back != nullptr);
    return back;
}

// The item of a message; empty when the message refuses to be written (a
// record too long for its length field), which it logs and throws.
inline std::vector<std::uint8_t> itemOf(const std::shared_ptr<TavorinCommand>& command)
{
    try {
        return TavorinCommands(command).GetBytes();
    } catch (const std::runtime_error&) {
        return {};
    }
}

inline void checkItemRound(const CommandGroup& group, const std::shared_ptr<TavorinCommand>& command)
{
    const std::vector<std::uint8_t> item = itemOf(command);
    if (item.empty()) {
        return;
    }
    const auto back = itemReadBack(group, command, item);
    if (!back) {
        return;
    }
    const std::vector<std::uint8_t> written = itemOf(back);
    if (!group.itemSettlesAfterOneRound) {
        expect(written == item);
        return;
    }
    if (written.empty()) {
        return;
    }
    const auto again = itemReadBack(group, back, written);
    expect(again == nullptr || itemOf(again) == written);
}

inline void checkTextRound(const CommandGroup& group, const std::shared_ptr<TavorinCommand>& command)
{
    const std::wstring text = TavorinCommands(command).ToString();
    try {
        const TavorinCommands once(text);
        expect(once.GetCommand() != nullptr);
        const std::wstring onceText = once.ToString();
        if (!group.textSettlesAfterOneRound) {
            expect(onceText == text);
        }
        const TavorinCommands twice(onceText);
        expect(twice.ToString() == onceText);
        expect(itemOf(twice.GetCommand()) == itemOf(once.GetCommand()));
    } catch (const std::runtime_error&) {
        expect(refused(group.textRefused, *command));
    }
}

inline void checkSentBack(const CommandGroup& group, const std::shared_ptr<TavorinCommand>& command)
{
    if (group.check) {
        group.check(*command);
    }
    checkItemRound(group, command);
    checkTextRound(group, command);
}

inline void readItem(const CommandGroup& group, const std::uint8_t* data, std::size_t size)
{
    std::shared_ptr<TavorinCommand> command;
    try {
        command = group.parseItem(data, static_cast<std::uint32_t>(size));
    } catch (const std::runtime_error&) {
        return;
    }
    if (command) {
        checkSentBack(group, command);
    }
}

inline void readEnvelopeText(const CommandGroup& group, const std::wstring& text)
{
    std::shared_ptr<TavorinCommand> command;
    try {
        command = group.parseText(text);
    } catch (const std::runtime_error&) {
        return;
    }
    if (command) {
        checkSentBack(group, command);
    }
}

inline void readMessageText(const CommandGroup& group, command::TextFactory make, const std::wstring& text)
{
    std::shared_ptr<TavorinCommand> command;
    try {
        command = make(text);
    } catch (const std::runtime_error&) {
        return;
    }
    if (group.check) {
        group.check(*command);
    }
    const std::wstring once = command->ToString();
    expect(make(once)->ToString() == once);
}

inline int readOne(const CommandGroup& group, const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const auto textOf = [](const std::uint8_t* from, std::size_t length) {
        return utils::str2wstr(std::string(reinterpret_cast<const char*>(from), length));
    };
    switch (data[0] % 3) {
    case 0: readItem(group, data + 1, size - 1); break;
    case 1: readEnvelopeText(group, textOf(data + 1, size - 1)); break;
    default:
        if (!group.messageTexts.empty()) {
            readMessageText(group, group.messageTexts[data[1] % group.messageTexts.size()], textOf(data + 2, size - 2));
        }
        break;
    }
    return 0;
}

}  // namespace tavorin::fuzz
