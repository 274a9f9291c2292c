// What the command groups' tests share: items of one group, and the checks
// each makes of its class (the names of its types, and what its text parser
// does with envelopes it cannot read).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/TavorinCommands.h"
#include "support/CommandCases.h"
#include "support/LogCapture.h"

namespace tavorin::test {

// The command items of one group: item(type, response, payload).
struct GroupItems {
    unsigned group;
    Bytes operator()(std::uint8_t type, bool response, const Bytes& payload) const
    {
        return ItemOf(group, type, response, payload);
    }
};

// The group's name of each type, "" where the group has no such command.
template <class Type>
void ExpectTypeNames(std::wstring (*getName)(Type), const std::vector<std::pair<int, std::wstring>>& names)
{
    for (const auto& [type, name] : names) {
        EXPECT_EQ(getName(static_cast<Type>(type)), name) << type;
    }
}

// An envelope of the group with a type it lacks gives nothing and the line
// `unknownLine`; an envelope text that cannot be read throws an error
// beginning with `errorPrefix`, and that error is the one line written.
inline void ExpectUnreadEnvelopes(std::shared_ptr<TavorinCommand> (*parse)(const std::wstring&),
                                  const std::wstring& unknownType, const std::string& unknownLine,
                                  const std::wstring& unreadable, const std::string& errorPrefix)
{
    LogCapture unknown(0);
    EXPECT_EQ(parse(unknownType), nullptr);
    EXPECT_EQ(unknown.Texts(), std::vector<std::string>{unknownLine});

    LogCapture failed(0);
    const std::string error = ErrorOf([&] { parse(unreadable); });
    EXPECT_EQ(error.rfind(errorPrefix, 0), 0u) << error;
    EXPECT_EQ(failed.Texts(), std::vector<std::string>{error});
}

}  // namespace tavorin::test
