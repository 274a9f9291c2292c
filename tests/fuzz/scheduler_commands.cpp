// Fuzz target for the scheduler commands. The first byte picks the form
// (even: a command item, odd: an envelope text); the rest is the input. Only
// a message, nothing or a runtime_error may come out. A message, from either
// form, written as bytes reads back; after that first round its bytes stay
// the same.
#include <boost/program_options.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/command/SchedulerCommands.h"

namespace {

using namespace tavorin;
using Bytes = std::vector<std::uint8_t>;

std::shared_ptr<TavorinCommand> parse(const Bytes& item)
{
    return SchedulerCommand::Parse(item.data(), static_cast<std::uint32_t>(item.size()));
}

// The command item of a message, as the envelope writes it.
Bytes itemOf(const TavorinCommand& command)
{
    Bytes item{0x00, static_cast<std::uint8_t>(command.IsResponse() ? 0xE6 : 0xC6)};
    command.GetBytes(item);
    return item;
}

// What was written must read back without error.
std::shared_ptr<TavorinCommand> readBack(const Bytes& item)
{
    try {
        auto command = parse(item);
        if (command) {
            return command;
        }
    } catch (const std::exception&) {
    }
    __builtin_trap();
}

void check(const std::shared_ptr<TavorinCommand>& command)
{
    try {
        SchedulerCommand::Parse(TavorinCommands(command).ToString());
    } catch (const std::runtime_error&) {
        // Texts of names the text form cannot carry.
    }
    const Bytes once = itemOf(*readBack(itemOf(*command)));
    if (itemOf(*readBack(once)) != once) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    try {
        std::shared_ptr<TavorinCommand> command;
        if (data[0] % 2 == 0) {
            command = parse(Bytes(data + 1, data + size));
        } else {
            const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
            command = SchedulerCommand::Parse(utils::str2wstr(text));
        }
        if (command) {
            check(command);
        }
    } catch (const std::runtime_error&) {
        // Short or inconsistent items, texts that do not parse, records too long to write.
    }
    return 0;
}
