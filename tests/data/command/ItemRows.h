// Rows of received command items for the tests of one group: what each item
// builds, the payload it writes back, its log lines or its error; every
// built message also travels through the envelope's text form and back.
// Also what the tests of an option description read.
#pragma once

#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/command/TavorinCommand.h"
#include "support/LogCapture.h"

namespace tavorin::test {

using Bytes = std::vector<std::uint8_t>;

struct ItemRow {
    std::string name;
    Bytes item;
    // The message's text form; empty: nothing is built.
    std::string text;
    Bytes payload;
    // Lines at level 0 (the level -1 ones included), or the error the item throws.
    std::vector<std::string> logged;
    std::string error;
};

// A command item of a group with a type byte: length, header, type, payload.
inline Bytes ItemOf(unsigned group, std::uint8_t type, bool response, const Bytes& payload)
{
    Bytes bytes{static_cast<std::uint8_t>(payload.size() + 3),
                static_cast<std::uint8_t>(0xC0 | (response ? 0x20 : 0) | group), type};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

inline std::string errorOf(const std::function<void()>& make)
{
    try {
        make();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(accepted)";
}

inline std::string textOf(const TavorinCommand& command) { return utils::wstr2str(command.ToString()); }

inline Bytes payloadOf(const TavorinCommand& command)
{
    Bytes bytes;
    command.GetBytes(bytes);
    return bytes;
}

// "<key> <parameter> <help>" of every option, in order.
inline std::vector<std::string> optionsOf(const boost::program_options::options_description& description)
{
    std::vector<std::string> options;
    for (const auto& option : description.options()) {
        options.push_back(option->long_name() + " " + option->format_parameter() + " " + option->description());
    }
    return options;
}

// The caption, up to its ':'.
inline std::string captionOf(const boost::program_options::options_description& description)
{
    std::ostringstream out;
    out << description;
    return out.str().substr(0, out.str().find(':'));
}

// The message the envelope text of a message gives back.
inline std::shared_ptr<TavorinCommand> throughEnvelopeText(const std::shared_ptr<TavorinCommand>& command)
{
    return TavorinCommands(TavorinCommands(command).ToString()).GetCommand();
}

using ItemParser = std::shared_ptr<TavorinCommand> (*)(const std::uint8_t* data, std::uint32_t size);

inline void CheckItemRows(ItemParser parse, unsigned group, const std::vector<ItemRow>& rows)
{
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log(0);
        std::shared_ptr<TavorinCommand> command;
        const std::string error =
            errorOf([&] { command = parse(row.item.data(), static_cast<std::uint32_t>(row.item.size())); });
        if (!row.error.empty()) {
            EXPECT_EQ(error, row.error);
            continue;
        }
        EXPECT_EQ(error, "(accepted)");
        EXPECT_EQ(log.Texts(), row.logged);
        if (row.text.empty()) {
            EXPECT_EQ(command, nullptr);
            continue;
        }
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->GetGroup(), group);
        EXPECT_EQ(command->GetType(), row.item[2]);
        EXPECT_EQ(command->IsResponse(), (row.item[1] & 0x20) != 0);
        EXPECT_EQ(textOf(*command), row.text);
        EXPECT_EQ(payloadOf(*command), row.payload);
        const auto again = throughEnvelopeText(command);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(textOf(*again), row.text);
        EXPECT_EQ(payloadOf(*again), row.payload);
    }
}

}  // namespace tavorin::test
