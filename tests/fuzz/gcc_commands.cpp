// Fuzz target for the group 7 dispatch. The input is one command item as the
// envelope hands it over (header included); an input that begins with 'T' is
// an envelope text instead.
//
// Checks beyond "no crash": a message read from an item writes an item that
// reads and writes again unchanged, and its envelope text, read back, settles
// after one reading and writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/command/GccCommands.h"
#include "dll/DebugLog.h"

namespace {

using namespace tavorin;

using Bytes = std::vector<std::uint8_t>;

void check(bool holds)
{
    if (!holds) {
        __builtin_trap();
    }
}

// The walk of a calibration table logs at a level shown by default; the
// lines are still composed, only not printed.
const bool silenced = [] {
    debug::SetDest(false, false, false);
    return true;
}();

void checkText(const std::shared_ptr<TavorinCommand>& command)
{
    try {
        const TavorinCommands once(TavorinCommands(command).ToString());
        check(once.GetCommand() != nullptr);
        const std::wstring text = once.ToString();
        const TavorinCommands twice(text);
        check(twice.ToString() == text);
        check(twice.GetBytes() == once.GetBytes());
    } catch (const std::runtime_error&) {
        // Entries of more IDs than their count byte holds are not written.
    }
}

void readItem(const std::uint8_t* data, std::size_t size)
{
    std::shared_ptr<TavorinCommand> command;
    try {
        command = GCCCommand::Parse(data, static_cast<std::uint32_t>(size));
    } catch (const std::runtime_error&) {
        return;  // too short for its class
    }
    if (!command) {
        return;
    }
    const Bytes item = TavorinCommands(command).GetBytes();
    const auto again = GCCCommand::Parse(item.data(), static_cast<std::uint32_t>(item.size()));
    check(again != nullptr);
    check(TavorinCommands(again).GetBytes() == item);
    checkText(command);
}

void readText(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto command =
            GCCCommand::Parse(utils::str2wstr(std::string(reinterpret_cast<const char*>(data), size)));
        if (command) {
            checkText(command);
        }
    } catch (const std::exception&) {
        // Texts the option parser or a message rejects.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)silenced;
    if (size > 0 && data[0] == 'T') {
        readText(data, size);
    } else {
        readItem(data, size);
    }
    return 0;
}
