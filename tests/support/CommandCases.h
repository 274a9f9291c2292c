// Rows of command cases: a command item or an envelope text goes through the
// envelope, and what comes out is compared with the row: the message's class
// (the first word of its text) or nothing, its fields, its text, the bytes it
// writes back, the diagnostic lines (level, source, text) or the error.
//
//     const std::vector<CommandCase> cases{
//         Item("read request", {0x07, 0xC2, 0x09, 0x00, 0x00, 0x02, 0x00})
//             .Gives("FlashReadRequest --readSize=512")
//             .With<FlashReadRequest>([](const auto& m) { EXPECT_EQ(m.readSize, 512u); }),
//         Item("too short", {0x06, 0xC2, 0x09, 0x00, 0x00, 0x02})
//             .Throws("FlashRead request, unexpected size=3, required size=4"),
//         Item("unknown type", {0x04, 0xC2, 0x0E, 0x00}).Empty()
//             .Logs(0, "data/command/FlashCommands", "unknown flash command, type=14"),
//     };
//     ExpectCommands(cases);
//
// Also the helpers the command tests share: items, payloads, texts, errors,
// option descriptions, and rows for a group's own parser.
#pragma once

#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "support/LogCapture.h"

namespace tavorin::test {

// One expected diagnostic line; the source without its extension.
struct Logged {
    int level = 0;
    std::string source;
    std::string text;
};

struct CommandCase {
    std::string name;
    // The input: a command item, or else an envelope text.
    bool fromItem = true;
    std::vector<std::uint8_t> item;
    std::string envelope;

    // What comes out: nothing (an empty envelope), an error, or a message.
    bool empty = false;
    std::string error;
    bool errorIsPrefix = false;
    std::string text;  // the message's whole text form
    std::vector<std::uint8_t> written;  // the item written back; the input item when not given
    std::function<void(const TavorinCommand&)> fields;
    std::vector<Logged> logged;
    bool readsBack = true;

    CommandCase Gives(std::string messageText) &&
    {
        text = std::move(messageText);
        return std::move(*this);
    }
    CommandCase Empty() &&
    {
        empty = true;
        return std::move(*this);
    }
    CommandCase Throws(std::string message) &&
    {
        error = std::move(message);
        return std::move(*this);
    }
    CommandCase ThrowsBeginning(std::string prefix) &&
    {
        error = std::move(prefix);
        errorIsPrefix = true;
        return std::move(*this);
    }
    CommandCase Writes(std::vector<std::uint8_t> bytes) &&
    {
        written = std::move(bytes);
        return std::move(*this);
    }
    // The message's text is refused when read (a value outside the bounds of its text form).
    CommandCase TextNotReadBack() &&
    {
        readsBack = false;
        return std::move(*this);
    }
    CommandCase Logs(int level, std::string source, std::string line) &&
    {
        logged.push_back({level, std::move(source), std::move(line)});
        return std::move(*this);
    }
    template <class Message>
    CommandCase With(std::function<void(const Message&)> check) &&
    {
        fields = [check = std::move(check)](const TavorinCommand& command) {
            const auto* message = dynamic_cast<const Message*>(&command);
            ASSERT_NE(message, nullptr) << "another class: " << utils::wstr2str(command.ToString());
            check(*message);
        };
        return std::move(*this);
    }
};

inline CommandCase Item(std::string name, std::vector<std::uint8_t> item)
{
    CommandCase c;
    c.name = std::move(name);
    c.item = std::move(item);
    return c;
}

inline CommandCase Envelope(std::string name, std::string text)
{
    CommandCase c;
    c.name = std::move(name);
    c.fromItem = false;
    c.envelope = std::move(text);
    return c;
}

// The envelope text of a message text.
inline std::string EnvelopeText(unsigned group, unsigned type, bool response, const std::string& messageText)
{
    return "TavorinCommands --group=" + std::to_string(group) + " --type=" + std::to_string(type) +
           " --response=" + (response ? "true" : "false") + " --command=\"" + messageText + "\"";
}

using Bytes = std::vector<std::uint8_t>;

// A command item of a group with a type byte: length, header, type, payload.
inline Bytes ItemOf(unsigned group, std::uint8_t type, bool response, const Bytes& payload)
{
    Bytes bytes{static_cast<std::uint8_t>(payload.size() + 3),
                static_cast<std::uint8_t>(0xC0 | (response ? 0x20 : 0) | group), type};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

inline Bytes Concat(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// What a message or record writes: for a message its payload only.
template <class Written>
Bytes PayloadOf(const Written& written)
{
    Bytes bytes;
    written.GetBytes(bytes);
    return bytes;
}

template <class Written>
std::string TextOf(const Written& written)
{
    return utils::wstr2str(written.ToString());
}

// "" for no message.
template <class Message>
std::string TextOf(const std::shared_ptr<Message>& message)
{
    return message ? TextOf(*message) : "";
}

// The message of what make throws, or "(accepted)".
inline std::string ErrorOf(const std::function<void()>& make)
{
    try {
        make();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(accepted)";
}

// What a build gives: the message's text form, "" for none, or "error: " and the exception's text.
inline std::string OutcomeOf(const std::function<std::shared_ptr<TavorinCommand>()>& build)
{
    try {
        return TextOf(build());
    } catch (const std::exception& error) {
        return std::string("error: ") + error.what();
    }
}

inline std::string PrintedOf(const boost::program_options::options_description& description)
{
    std::ostringstream out;
    out << description;
    return out.str();
}

// The caption of an option description (its first line, without the colon).
inline std::string CaptionOf(const boost::program_options::options_description& description)
{
    const std::string text = PrintedOf(description);
    return text.substr(0, text.find(':'));
}

// "<key> <parameter> <help>" of every option, in order.
inline std::vector<std::string> OptionsOf(const boost::program_options::options_description& description)
{
    std::vector<std::string> options;
    for (const auto& option : description.options()) {
        options.push_back(option->long_name() + " " + option->format_parameter() + " " + option->description());
    }
    return options;
}

// The source of a line, without its extension.
inline std::string SourceOf(const LogLine& line) { return line.file.substr(0, line.file.rfind('.')); }

// An input handed to a group's own parser rather than to the envelope: what
// it builds (as OutcomeOf says it) and its lines at level 0.
template <class Input>
struct ParseCase {
    std::string name;
    Input input;
    std::string built;
    std::vector<std::string> logged;
};

// parse takes a case's input and gives a message or nothing. With a source
// (without its extension), every line must come from it.
template <class Input, class Parse>
void ExpectParsed(const Parse& parse, const std::vector<ParseCase<Input>>& cases, const std::string& source = "")
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(0);
        EXPECT_EQ(OutcomeOf([&] { return parse(c.input); }), c.built);
        EXPECT_EQ(log.Texts(), c.logged);
        if (source.empty()) {
            continue;
        }
        for (const auto& line : log.Lines()) {
            LogLine parsed;
            ASSERT_TRUE(ParseLogLine(line, parsed));
            EXPECT_EQ(SourceOf(parsed), source);
        }
    }
}

using ItemParser = std::shared_ptr<TavorinCommand> (*)(const std::uint8_t* data, std::uint32_t size);

// A group's parser of command items as a parse of ExpectParsed.
inline std::function<std::shared_ptr<TavorinCommand>(const Bytes&)> ReadingItems(ItemParser parser)
{
    return [parser](const Bytes& item) { return parser(item.data(), static_cast<std::uint32_t>(item.size())); };
}

// A text a class refuses: a runtime_error beginning with prefix (such as
// "FlashReadRequest exception: "), written once at level -1 from source
// (without its extension) with the error's message, and nothing below.
inline void ExpectTextRefused(const std::function<void()>& make, const std::string& prefix, const std::string& source)
{
    std::string error = "(accepted)";
    std::vector<std::string> lines;
    {
        LogCapture log(-1);
        try {
            make();
        } catch (const std::runtime_error& thrown) {
            error = thrown.what();
        }
        lines = log.Lines();
    }
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    ASSERT_EQ(lines.size(), 1u);
    LogLine line;
    ASSERT_TRUE(ParseLogLine(lines[0], line));
    EXPECT_EQ(SourceOf(line), source);
    EXPECT_EQ(line.text, error);
    LogCapture quiet(-2);
    EXPECT_THROW(make(), std::runtime_error);
    EXPECT_TRUE(quiet.Lines().empty());
}

namespace detail {

struct Outcome {
    std::shared_ptr<TavorinCommands> envelope;
    std::string error;
    std::vector<LogLine> lines;
};

inline Outcome run(const CommandCase& c, int level)
{
    Outcome outcome;
    LogCapture log(level);
    try {
        outcome.envelope = c.fromItem ? std::make_shared<TavorinCommands>(c.item)
                                      : std::make_shared<TavorinCommands>(utils::str2wstr(c.envelope));
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    for (const auto& line : log.Lines()) {
        LogLine parsed;
        if (ParseLogLine(line, parsed)) {
            outcome.lines.push_back(parsed);
        } else {
            parsed.text = line;
            outcome.lines.push_back(parsed);
        }
    }
    return outcome;
}

inline void expectLines(const std::vector<LogLine>& lines, const std::vector<Logged>& expected, int level)
{
    std::vector<std::string> got;
    for (const auto& line : lines) {
        got.push_back(SourceOf(line) + " " + line.text);
    }
    std::vector<std::string> wanted;
    for (const auto& line : expected) {
        if (line.level <= level) {
            wanted.push_back(line.source + " " + line.text);
        }
    }
    EXPECT_EQ(got, wanted) << "at debug level " << level;
}

inline void expectCommand(const CommandCase& c, bool itemReadBack)
{
    SCOPED_TRACE(c.name);
    // Every line at a high level; then each line's level is the lowest that writes it.
    const detail::Outcome outcome = detail::run(c, 3);
    detail::expectLines(outcome.lines, c.logged, 3);
    std::set<int> levels;
    for (const auto& line : c.logged) {
        levels.insert(line.level);
        levels.insert(line.level - 1);
    }
    for (const int level : levels) {
        detail::expectLines(detail::run(c, level).lines, c.logged, level);
    }

    if (!c.error.empty()) {
        if (c.errorIsPrefix) {
            EXPECT_EQ(outcome.error.rfind(c.error, 0), 0u) << outcome.error;
        } else {
            EXPECT_EQ(outcome.error, c.error);
        }
        return;
    }
    ASSERT_EQ(outcome.error, "");
    const TavorinCommands& envelope = *outcome.envelope;
    const auto command = envelope.GetCommand();
    if (c.empty) {
        EXPECT_EQ(command, nullptr) << utils::wstr2str(command->ToString());
        EXPECT_EQ(envelope.GetGroup(), 255u);
        EXPECT_TRUE(envelope.GetBytes().empty());
        return;
    }
    ASSERT_NE(command, nullptr);
    const std::string text = utils::wstr2str(command->ToString());
    if (!c.text.empty()) {
        EXPECT_EQ(text, c.text);
    }
    if (c.fields) {
        c.fields(*command);
    }
    if (!c.written.empty() || c.fromItem) {
        const auto& written = c.written.empty() ? c.item : c.written;
        auto expected = written;
        // The length byte is the writer's: a received one may be 0 or wrong.
        if (!expected.empty()) {
            expected[0] = static_cast<std::uint8_t>(expected.size() < 256 ? expected.size() : 0);
        }
        EXPECT_EQ(envelope.GetBytes(), expected);
    }
    if (!c.readsBack) {
        return;
    }
    // The envelope's text reads back to itself.
    const std::wstring envelopeText = envelope.ToString();
    const TavorinCommands readBack(envelopeText);
    EXPECT_EQ(utils::wstr2str(readBack.ToString()), utils::wstr2str(envelopeText));
    if (itemReadBack) {
        EXPECT_EQ(readBack.GetBytes(), envelope.GetBytes());
    }
}

}  // namespace detail

inline void ExpectCommand(const CommandCase& c) { detail::expectCommand(c, false); }

inline void ExpectCommands(const std::vector<CommandCase>& cases)
{
    for (const auto& c : cases) {
        ExpectCommand(c);
    }
}

// As ExpectCommands; besides, the envelope read back from its text writes the same item.
inline void ExpectCommandsAndItemsReadBack(const std::vector<CommandCase>& cases)
{
    for (const auto& c : cases) {
        detail::expectCommand(c, true);
    }
}

}  // namespace tavorin::test
