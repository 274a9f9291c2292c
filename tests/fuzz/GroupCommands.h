// The checks the fuzz targets of a command group share. The first byte
// picks the form of the rest: 0 a command item for the group's parser, 1 an
// envelope text for its text parser, 2 a message text for the class that
// the second byte picks. A parser may give a message, nothing or a
// runtime_error; any other exception escapes and is a finding. A message
// the group parses comes back the same through the envelope, as an item
// and as a text; a message text reads back its own text form.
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
    std::vector<command::TextFactory> messageTexts;
    // A message whose own item its group refuses to read back.
    bool (*refusedOnReturn)(const TavorinCommand& command);
    // What else every message built must answer.
    void (*check)(const TavorinCommand& command);
};

inline void checkSentBack(const CommandGroup& group, const std::shared_ptr<TavorinCommand>& command)
{
    group.check(*command);
    const TavorinCommands sent(command);
    const std::vector<std::uint8_t> item = sent.GetBytes();
    try {
        if (TavorinCommands(item).GetBytes() != item) {
            __builtin_trap();
        }
    } catch (const std::runtime_error&) {
        if (!group.refusedOnReturn(*command)) {
            __builtin_trap();
        }
    }
    const std::wstring text = sent.ToString();
    if (TavorinCommands(text).ToString() != text) {
        __builtin_trap();
    }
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
    group.check(*command);
    const std::wstring once = command->ToString();
    if (make(once)->ToString() != once) {
        __builtin_trap();
    }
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
        readMessageText(group, group.messageTexts[data[1] % group.messageTexts.size()], textOf(data + 2, size - 2));
        break;
    }
    return 0;
}

}  // namespace tavorin::fuzz
