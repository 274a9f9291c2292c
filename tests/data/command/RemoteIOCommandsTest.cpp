/*
 * Checks the remote I/O messages of command group 4 in their two forms, wire bytes and option
 * text. Byte cases go through RemoteIOCommand::Parse or the TavorinCommands envelope and are
 * compared by outcome, which is the printed command or "error: " and the exception's message. Text
 * cases construct a message, then compare its fields, its payload and its printed text, so that
 * what is lost on the wire shows up apart from what is lost in reading. The tests share no state
 * and need no order.
 */
#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/command/RemoteIOCommands.h"
#include "support/CommandCases.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::OutcomeOf;
using test::PayloadOf;

// Turns the modes into ints so that they compare with plain lists of numbers. The cast checks no
// range, so values read from text such as 7 or -4 come out as they were stored.
std::vector<int> modesOf(const RemoteIOportRequest& request)
{
    std::vector<int> modes;
    for (const auto mode : request.setting) {
        modes.push_back(static_cast<int>(mode));
    }
    return modes;
}

TEST(RemoteIOCommandTest, Names)
{
    // The types are ints so that a failure prints a number; a std::uint8_t would be streamed as a
    // character. 0 and 5 sit on either side of the four message types, 255 at the top of a byte.
    const std::vector<std::pair<int, std::wstring>> names{
        {0, L""}, {1, L"RemoteIOport"}, {2, L"RemoteIOset"}, {3, L"RemoteIOget"}, {4, L"RemoteIOgetADC"}, {5, L""},
        {255, L""}};
    for (const auto& [type, name] : names) {
        EXPECT_EQ(RemoteIOCommand::GetName(static_cast<std::uint8_t>(type)), name) << type;
    }
}

TEST(RemoteIOCommandTest, FromItem)
{
    // An item is a length byte, a byte for direction and group (0xC4 request, 0xE4 response), the
    // type and the payload. Sizes in the errors count the payload alone, so 0x03 0xE4 0x03 has
    // size=0. A port request holds eight 2-bit modes, lowest bits first: 0x1B is 00 01 10 11 and
    // reads as 3, 2, 1, 0. The ADC value is signed, high byte first: 0xFF38 is 65336 - 65536 =
    // -200.
    const std::vector<test::ParseCase<Bytes>> cases{
        {"two bytes", {0x02, 0xC4}, "", {}},
        {"get request", {0x03, 0xC4, 0x03}, "RemoteIOgetRequest", {}},
        {"get response", {0x04, 0xE4, 0x03, 0xA5}, "RemoteIOgetResponse --setting=165", {}},
        {"get response without its byte", {0x03, 0xE4, 0x03},
         "error: RemoteIOget response, unexpected size=0, required size=1", {}},
        {"get ADC request ignores its payload", {0x05, 0xC4, 0x04, 0x01, 0x02}, "RemoteIOgetADCRequest", {}},
        {"get ADC response", {0x05, 0xE4, 0x04, 0xFF, 0x38}, "RemoteIOgetADCResponse --value=-200", {}},
        {"get ADC response of 3 bytes", {0x06, 0xE4, 0x04, 0xFF, 0x38, 0x00},
         "error: RemoteIOgetADC response, unexpected size=3, required size=2", {}},
        {"unknown type", {0x04, 0xC4, 0x05, 0x00}, "", {"unknown remoteIO command, type=5"}},
        {"type 0", {0x03, 0xE4, 0x00}, "", {"unknown remoteIO command, type=0"}},
        {"port request", {0x05, 0xC4, 0x01, 0x1B, 0xE4},
         "RemoteIOportRequest --setting=3 --setting=2 --setting=1 --setting=0 --setting=0 --setting=1 --setting=2 "
         "--setting=3",
         {}},
        {"port request of one byte", {0x04, 0xC4, 0x01, 0x00},
         "error: RemoteIOport request, unexpected size=1, required size=2", {}},
        {"port acknowledge", {0x04, 0xE4, 0x01, 0x01}, "RemoteIOportResponse --result=true", {}},
        {"set request", {0x04, 0xC4, 0x02, 0x2C}, "RemoteIOsetRequest --setting=44", {}},
        {"set request of two bytes", {0x05, 0xC4, 0x02, 0x2C, 0x00},
         "error: RemoteIOset request, unexpected size=2, required size=1", {}},
        {"set acknowledge without its byte", {0x03, 0xE4, 0x02}, "error: BoolValue unexpected size=0, required size=1",
         {}},
    };
    // The last column of a case holds the expected log texts: an unknown type is logged and does
    // not throw, while a wrong payload size throws and logs no text.
    test::ExpectParsed(test::ReadingItems(&RemoteIOCommand::Parse), cases, "data/command/RemoteIOCommands");
}

TEST(RemoteIOCommandTest, ItemsThroughTheEnvelope)
{
    const Bytes item{0x05, 0xE4, 0x04, 0xFF, 0x38};
    const TavorinCommands received(item);
    // The cast gives null if the dispatch picked another class, so the ASSERT has to come before
    // value is read.
    const auto adc = std::dynamic_pointer_cast<RemoteIOgetADCResponse>(received.GetCommand());
    ASSERT_NE(adc, nullptr);
    EXPECT_EQ(adc->value, -200);
    EXPECT_EQ(received.GetBytes(), item);
    EXPECT_EQ(utils::wstr2str(received.ToString()),
              "TavorinCommands --group=4 --type=4 --response=true --command=\"RemoteIOgetADCResponse --value=-200\"");
    // The envelope text carries the inner text in quotes; group, type and response must lead back
    // to the same class.
    EXPECT_EQ(OutcomeOf([&] { return TavorinCommands(received.ToString()).GetCommand(); }),
              "RemoteIOgetADCResponse --value=-200");
}

TEST(RemoteIOportRequestTest, EightModesInTwoBytes)
{
    // 0xE4 is 11 10 01 00, so its lowest pair gives pin one mode 0 and the next pairs 1, 2 and 3;
    // 0x1B gives the reverse.
    const Bytes payload{0xE4, 0x1B};
    const RemoteIOportRequest request(payload.data(), 2);
    EXPECT_EQ(modesOf(request), (std::vector<int>{0, 1, 2, 3, 3, 2, 1, 0}));
    const std::string text =
        "RemoteIOportRequest --setting=0 --setting=1 --setting=2 --setting=3 --setting=3 --setting=2 --setting=1 "
        "--setting=0";
    EXPECT_EQ(utils::wstr2str(request.ToString()), text);
    EXPECT_EQ(PayloadOf(RemoteIOportRequest(utils::str2wstr(text))), payload);
    EXPECT_EQ(PayloadOf(request), payload);
}

// The modes a request holds and the bytes it writes are separate fields because they can differ:
// reading keeps values outside 0 to 3 and a ninth pin, writing has room for 2 bits for each of
// eight pins.
struct PortTextCase {
    std::string name;
    std::string text;
    std::vector<int> modes;
    Bytes written;
};

TEST(RemoteIOportRequestTest, ModesFromText)
{
    const std::string nine = " --setting=1 --setting=1 --setting=1 --setting=1 --setting=1 --setting=1 --setting=1 "
                             "--setting=1 --setting=1";
    // A mode m at place i of its byte is written as (m & 3) << 2i, and pins not given stay 0.
    // Three ones make 1 + 4 + 16 = 0x15. For the negative case -1 gives 3, -4 gives 0 and 2 gives
    // 0x20, together 0x23. The eighth pin is 2 << 6 = 0x80 in the second byte.
    const std::vector<PortTextCase> cases{
        {"three pins", "RemoteIOportRequest --setting=1 --setting=1 --setting=1", {1, 1, 1}, {0x15, 0x00}},
        {"no pins", "RemoteIOportRequest", {}, {0x00, 0x00}},
        {"a ninth pin is not written", "RemoteIOportRequest" + nine, std::vector<int>(9, 1), {0x55, 0x55}},
        {"a mode keeps its 2 bits on the wire", "RemoteIOportRequest --setting=7 --setting=0", {7, 0}, {0x03, 0x00}},
        {"negative", "P --setting=-1 --setting=-4 --setting=2", {-1, -4, 2}, {0x23, 0x00}},
        {"last pin", "P --setting=0 --setting=0 --setting=0 --setting=0 --setting=0 --setting=0 --setting=0 "
                     "--setting=2",
         {0, 0, 0, 0, 0, 0, 0, 2}, {0x00, 0x80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RemoteIOportRequest request(utils::str2wstr(c.text));
        EXPECT_EQ(modesOf(request), c.modes);
        EXPECT_EQ(PayloadOf(request), c.written);
        // The text form keeps what was read.
        EXPECT_EQ(modesOf(RemoteIOportRequest(request.ToString())), c.modes);
    }
    RemoteIOportRequest fromFields;
    // Output, Input and ADC count as 1, 2 and 3: 1 + (2 << 2) + (3 << 4) = 57 = 0x39.
    fromFields.setting = {RemoteIOsetting::Output, RemoteIOsetting::Input, RemoteIOsetting::ADC};
    EXPECT_EQ(PayloadOf(fromFields), (Bytes{0x39, 0x00}));
}

struct TextCase {
    std::string name;
    // Called twice for each case, so it has to make a new message every time.
    std::function<std::shared_ptr<TavorinCommand>()> build;
    std::string outcome;
    Bytes written;
};

// Returns a builder instead of a message, so that an exception from the constructor is thrown
// inside OutcomeOf and not while the table is filled. The lambda copies the text, because the
// caller's string is a temporary that is gone by the time the builder runs.
template <class Message>
std::function<std::shared_ptr<TavorinCommand>()> fromText(const std::wstring& text)
{
    return [text] { return std::make_shared<Message>(text); };
}

TEST(RemoteIOCommandTest, MessagesFromText)
{
    // The first word of the text is not compared with the class name: "R" is enough, and printing
    // puts the class's own name back. Numbers are cut to the width of the field: 300 - 256 = 44,
    // and 40000 - 65536 = -25536, which is 0x9C40. The two requests without fields do not parse
    // their text, so even an unbalanced quote passes.
    const std::vector<TextCase> cases{
        {"set request cut to a byte", fromText<RemoteIOsetRequest>(L"RemoteIOsetRequest --setting=300"),
         "RemoteIOsetRequest --setting=44", {0x2C}},
        {"set request by its name alone", fromText<RemoteIOsetRequest>(L"RemoteIOsetRequest"),
         "RemoteIOsetRequest --setting=0", {0x00}},
        {"get response", fromText<RemoteIOgetResponse>(L"R --setting=165"), "RemoteIOgetResponse --setting=165",
         {0xA5}},
        {"ADC value", fromText<RemoteIOgetADCResponse>(L"RemoteIOgetADCResponse --value=-200"),
         "RemoteIOgetADCResponse --value=-200", {0xFF, 0x38}},
        {"ADC value cut to 16 bits", fromText<RemoteIOgetADCResponse>(L"R --value=40000"),
         "RemoteIOgetADCResponse --value=-25536", {0x9C, 0x40}},
        {"acknowledge", fromText<RemoteIOsetResponse>(L"RemoteIOsetResponse --result=true"),
         "RemoteIOsetResponse --result=true", {0x01}},
        {"get request reads no text", fromText<RemoteIOgetRequest>(L"RemoteIOgetRequest --setting=x --setting"),
         "RemoteIOgetRequest", {}},
        {"get ADC request reads no text", fromText<RemoteIOgetADCRequest>(L"\"'unbalanced --value=--"),
         "RemoteIOgetADCRequest", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Covers both builds below, so cutting a value has to stay silent in reading and in
        // writing.
        test::LogCapture log(3);
        EXPECT_EQ(OutcomeOf(c.build), c.outcome);
        EXPECT_EQ(PayloadOf(*c.build()), c.written);
        EXPECT_TRUE(log.Texts().empty());
    }
}

struct RemoteIOCommandsTextErrorCase {
    std::function<std::shared_ptr<TavorinCommand>()> build;
    std::string prefix;
};

TEST(RemoteIOCommandTest, TextErrorsAreLoggedAndThrown)
{
    // A set request takes a single setting, so a second one is an error, unlike in a port request.
    // In the last case the prefix names BoolValue, which reads the result for the acknowledge.
    const std::vector<RemoteIOCommandsTextErrorCase> cases{
        {fromText<RemoteIOportRequest>(L"P --setting=x"), "RemoteIOportRequest exception: "},
        {fromText<RemoteIOsetRequest>(L"S --setting=1 --setting=2"), "RemoteIOsetRequest exception: "},
        {fromText<RemoteIOgetResponse>(L"G --setting=one"), "RemoteIOgetResponse exception: "},
        {fromText<RemoteIOgetADCResponse>(L"A --value=1.5"), "RemoteIOgetADCResponse exception: "},
        {fromText<RemoteIOportResponse>(L"A --result=perhaps"), "BoolValue exception: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        test::LogCapture log(-1);
        // Built only once here, since a second build would log again and break the count of one.
        // The logged text and the thrown message must be the same.
        const std::string outcome = OutcomeOf(c.build);
        EXPECT_EQ(outcome.rfind("error: " + c.prefix, 0), 0u) << outcome;
        ASSERT_EQ(log.Texts().size(), 1u);
        EXPECT_EQ("error: " + log.Texts()[0], outcome);
    }
}

TEST(RemoteIOCommandTest, FromEnvelopeText)
{
    // Only the low 8 bits of the type count: 258 - 256 = 2 is the set request. A foreign group is
    // passed over without a log text, an unknown type of group 4 is logged, and an envelope that
    // cannot be parsed is both logged and thrown.
    const std::vector<test::ParseCase<std::string>> cases{
        {"low 8 bits of the type", "TavorinCommands --group=4 --type=258 --command=\"RemoteIOsetRequest --setting=9\"",
         "RemoteIOsetRequest --setting=9", {}},
        {"response", "TavorinCommands --group=4 --type=1 --response=true --command=\"R --result=1\"",
         "RemoteIOportResponse --result=true", {}},
        {"port request", "TavorinCommands --group=4 --type=1 --command=\"P --setting=2 --setting=3\"",
         "RemoteIOportRequest --setting=2 --setting=3", {}},
        {"another group", "TavorinCommands --group=5 --type=1 --command=\"X\"", "", {}},
        {"unknown type", "TavorinCommands --group=4 --type=9 --command=\"X\"", "", {"unknown remoteIO command, type=9"}},
        {"bad envelope", "TavorinCommands --group=4 --type=x",
         "error: RemoteIOCommand::Parse exception: the argument ('x') for option '--type' is invalid",
         {"RemoteIOCommand::Parse exception: the argument ('x') for option '--type' is invalid"}},
    };
    test::ExpectParsed([](const std::string& text) { return RemoteIOCommand::Parse(utils::str2wstr(text)); }, cases);
}

TEST(RemoteIOCommandTest, Descriptions)
{
    // Has to stay a named object, because setting refers to an option that it owns.
    const auto port = RemoteIOportRequest::GetOptionDescription();
    const auto& setting = port.find("setting", false);
    EXPECT_EQ(setting.format_parameter(), "arg");
    EXPECT_EQ(setting.description(), "max 8 settings type 0:keep, 1:output, 2:input, 3:ADC");
    EXPECT_EQ(RemoteIOsetRequest::GetOptionDescription().find("setting", false).format_parameter(), "arg (=0)");
    EXPECT_EQ(RemoteIOgetADCResponse::GetOptionDescription().find("value", false).description(), "ADC value");
    EXPECT_TRUE(RemoteIOgetRequest::GetOptionDescription().options().empty());
    const std::string printed = test::PrintedOf(RemoteIOsetResponse::GetOptionDescription());
    EXPECT_EQ(printed.rfind("Allowed RemoteIOsetResponse options:", 0), 0u);
    EXPECT_NE(printed.find("Allowed BoolValue options:"), std::string::npos);
}

}  // namespace
}  // namespace tavorin
