// The envelope of one node command: the message together with its group,
// type and direction, as one command item of a data header's item list and
// as a text:
//
//     TavorinCommands --group=2 --type=1 --response=false --command="FlashStatusRequest"
//
// Item bytes: 0 the length (0 from 256 on), 1 = 0xC0 | response << 5 |
// group, 2 the type (groups 1-4 only), then the message's payload.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/command/TavorinCommand.h"

namespace tavorin {

class TavorinCommands {
public:
    // Empty: group 255, type 255, a request, no bytes.
    TavorinCommands() = default;
    explicit TavorinCommands(const std::shared_ptr<TavorinCommand>& command);
    // One command item. Empty input, an unknown group or a type its group
    // does not know leave the envelope empty (and are logged); one or two
    // bytes throw; the message's own size errors pass through.
    explicit TavorinCommands(const std::vector<std::uint8_t>& frame);
    // An envelope text; every failure is one runtime_error beginning
    // "TavorinCommands exception: ".
    explicit TavorinCommands(const std::wstring& text);

    unsigned GetGroup() const;
    unsigned GetType() const;
    bool GetIsResponse() const;
    std::shared_ptr<TavorinCommand> GetCommand() const { return command_; }

    std::vector<std::uint8_t> GetBytes() const;
    // Appends the item, for writers that gather many.
    void AppendBytes(std::vector<std::uint8_t>& out) const;
    std::wstring ToString() const;

    // The options of the text form, shared by every group's text dispatch.
    static boost::program_options::options_description GetOptionDescription();

private:
    std::shared_ptr<TavorinCommand> command_;
};

}  // namespace tavorin
