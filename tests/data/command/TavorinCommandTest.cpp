/*
 * Tests how command messages are read from bytes and from text and written back, with a small
 * probe group of number 9. A described message has a Layout that lists its text options and its
 * byte slots, and reading, printing and the option description are all checked against it. The
 * group table pairs requests with responses by type, so that a byte item or a text envelope finds
 * its class. The tests go from the shared BoolValue through the acknowledgement and single
 * messages to the table, and end with nested quoting.
 */
#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "data/CommandLine.h"
#include "data/Strings.h"
#include "data/command/CommandDispatch.h"
#include "data/command/CommandForm.h"
#include "data/command/TavorinCommand.h"
#include "support/CommandCases.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::ErrorOf;
using test::PayloadOf;
using test::TextOf;

// A group of its own, so that the machinery is tested apart from the real groups.
class ProbeCommand : public TavorinCommand {
public:
    using TavorinCommand::TavorinCommand;
    unsigned GetGroup() const override { return 9; }
    // Supplies the words that open a size error, as in "ProbeSet request, unexpected size=3,
    // required size=9". The two different subjects let a test see that the message's type arrives
    // here.
    static std::wstring SizeSubject(std::uint8_t type, bool response, const std::string&)
    {
        return (type == 1 ? L"ProbeSet" : L"ProbeOther") + std::wstring(response ? L" response" : L" request");
    }
};

// These are the type byte of an item and the --type value of a text. 0, 3 and 14 must stay free,
// since the dispatch tests expect them to be unknown.
enum ProbeType : std::uint8_t { ProbeSet = 1, ProbeName = 2 };

class ProbeSetRequest final : public command::Message<ProbeSetRequest, ProbeCommand, ProbeSet, false> {
public:
    ProbeSetRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(ProbeSetRequest);
    // The initialisers repeat the option defaults in Layout and must agree with them, because a
    // test compares a default object with one read from a text without options. count has 16 bits,
    // so the option value 65537, or 0x10001, is stored as 1.
    std::uint16_t count = 7;
    std::int8_t offset = 0;
    bool fast = false;
    bool quiet = false;
    float gain = 1.5F;
};

class ProbeNameRequest final : public command::Message<ProbeNameRequest, ProbeCommand, ProbeName, false> {
public:
    ProbeNameRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(ProbeNameRequest);
    std::wstring name;
    std::uint32_t limit = 0;
    std::vector<std::uint8_t> rest;
};

class ProbeNameResponse final : public command::Message<ProbeNameResponse, ProbeCommand, ProbeName, true> {
public:
    TAVORIN_COMMAND_DESCRIBED(ProbeNameResponse);
};

// Needs no Layout here: the byte, the text option and the size error come from BoolValue, the
// group from ProbeCommand and the type from the last argument.
TAVORIN_ACKNOWLEDGE(ProbeSetResponse, ProbeCommand, ProbeSet);

const command::Codec<ProbeSetRequest>& ProbeSetRequest::Layout()
{
    using R = ProbeSetRequest;
    // Two lists cover the same members: the first sets the order of the text, the second the order
    // of the bytes, whose slots add up to 2 + 1 + 1 + 4 + 1 = 9. DescribedInOrder moves gain to
    // the front of the description alone; the printed text still starts with count. As a static
    // local the form is built once, and the returned reference stays valid.
    static const command::Form<R> form = command::Form<R>{"ProbeSetRequest", TAVORIN_HERE,
        {
            text::Unsigned("count", &R::count, 7, "count").Cut(),
            text::Signed("countOffset", &R::offset, 0, "offset").Cut(),
            text::Flag("fast", &R::fast, false, "fast 0=false or 1=true"),
            text::Flag("quiet", &R::quiet, false, "quiet 0=false or 1=true"),
            text::Float("gain", &R::gain, 1.5F, "gain"),
        },
        {command::Number(&R::count, 16), command::SignedNumber(&R::offset, 8),
         command::Bits<R>({{&R::fast, 0x01}, {&R::quiet, 0x04}}), command::FloatNumber(&R::gain),
         command::Reserved<R>(1)}}.DescribedInOrder({"gain", "count", "countOffset", "fast", "quiet"});
    return form;
}
TAVORIN_COMMAND_DEFINE(ProbeSetRequest)

const command::Codec<ProbeNameRequest>& ProbeNameRequest::Layout()
{
    using R = ProbeNameRequest;
    // The slot order matters: the name ends at its 0x00, the next four bytes are limit, and Rest
    // takes what remains, so it has to come last. limit has no text default, so a text must give
    // it, while a payload may end before it.
    static const command::Form<R> form{"ProbeNameRequest", TAVORIN_HERE,
        {
            text::Text("name", &R::name, L"", "name"),
            command::UnsignedWithoutDefault("limit", &R::limit, "limit"),
            text::Bytes("rest", &R::rest, "rest"),
        },
        {command::Name(&R::name), command::Number(&R::limit, 32), command::Rest(&R::rest)},
        command::SizeWhere([](std::uint32_t size) { return size > 0; }, L", required size>0")};
    return form;
}
TAVORIN_COMMAND_DEFINE(ProbeNameRequest)

const command::Codec<ProbeNameResponse>& ProbeNameResponse::Layout()
{
    static const command::Form<ProbeNameResponse> form{"ProbeNameResponse", TAVORIN_HERE, {}};
    return form;
}
TAVORIN_COMMAND_DEFINE(ProbeNameResponse)

const command::GroupTable& probeTable()
{
    // The values in front are the group number, which must match GetGroup, the start of the log
    // line for an unknown type, and the name that opens the table's own parse errors. The response
    // flag then picks one class of a row.
    static const command::GroupTable table{{9, "unknown probe command, type=", "ProbeCommand::Parse"}, TAVORIN_HERE,
                                           {
                                               command::Row<ProbeSetRequest, ProbeSetResponse>(),
                                               command::Row<ProbeNameRequest, ProbeNameResponse>(),
                                           }};
    return table;
}

TEST(BoolValueTest, ReadsOneByteAndNeedsIt)
{
    EXPECT_EQ(ErrorOf([] { BoolValue(nullptr, 0); }), "BoolValue unexpected size=0, required size=1");
    const Bytes falseThenMore{0x00, 0x05};
    EXPECT_FALSE(BoolValue(falseThenMore.data(), 2).result);
    // 0x02 reads as true, yet a true value is written as 0x01, so reading and writing again
    // doesn't keep the original byte.
    const Bytes two{0x02};
    EXPECT_TRUE(BoolValue(two.data(), 1).result);
    BoolValue yes;
    yes.result = true;
    EXPECT_EQ(PayloadOf(yes), Bytes{0x01});
    EXPECT_EQ(PayloadOf(BoolValue()), Bytes{0x00});
}

TEST(BoolValueTest, TextFormAndDescription)
{
    // The text starts with a space and carries no class name, which lets an acknowledgement put
    // its own name in front.
    EXPECT_EQ(utils::wstr2str(BoolValue().ToString()), " --result=false");
    EXPECT_FALSE(BoolValue(L"ProbeSetResponse").result);
    EXPECT_TRUE(BoolValue(L"Other --result=true --unknown=4").result);
    EXPECT_TRUE(BoolValue(L"X --result=1").result);
    const auto description = BoolValue::GetOptionDescription();
    EXPECT_EQ(test::CaptionOf(description), "Allowed BoolValue options");
    const auto& result = description.find("result", false);
    EXPECT_EQ(result.description(), "result 0=false or 1=true");
    EXPECT_EQ(result.format_parameter(), "arg (=0)");
}

TEST(BoolValueTest, BadValueIsLoggedAndThrown)
{
    test::ExpectTextRefused([] { BoolValue(L"X --result=maybe"); }, "BoolValue exception: ",
                            "data/command/TavorinCommand");
}

TEST(AcknowledgeTest, IsTheGroupBaseAndBoolValue)
{
    const Bytes yes{0x01};
    const ProbeSetResponse response(yes.data(), 1);
    EXPECT_EQ(response.GetGroup(), 9u);
    EXPECT_EQ(response.GetType(), ProbeSet);
    EXPECT_TRUE(response.IsResponse());
    EXPECT_EQ(TextOf(response), "ProbeSetResponse --result=true");
    EXPECT_EQ(PayloadOf(response), yes);
    EXPECT_EQ(TextOf(ProbeSetResponse(L"ProbeSetResponse")), "ProbeSetResponse --result=false");
    // The error names BoolValue and not the group's subject, because the size is checked by that
    // base.
    EXPECT_EQ(ErrorOf([] { ProbeSetResponse(nullptr, 0); }), "BoolValue unexpected size=0, required size=1");

    const auto description = ProbeSetResponse::GetOptionDescription();
    EXPECT_EQ(test::CaptionOf(description), "Allowed ProbeSetResponse options");
    const std::string printed = test::PrintedOf(description);
    EXPECT_NE(printed.find("Allowed BoolValue options:"), std::string::npos);
    EXPECT_NE(description.find_nothrow("result", false), nullptr);
}

TEST(FormTest, BytesAndTextFollowTheDescription)
{
    // Slot by slot: 0x0102 is count 258, 0xFE as a signed byte is -2, 0x05 sets the masks 0x01 and
    // 0x04 for fast and quiet, 0x40200000 is the big-endian float 2.5, and 0x99 falls on the
    // reserved byte.
    const Bytes payload{0x01, 0x02, 0xFE, 0x05, 0x40, 0x20, 0x00, 0x00, 0x99};
    const ProbeSetRequest request(payload.data(), static_cast<std::uint32_t>(payload.size()));
    EXPECT_EQ(request.count, 0x0102);
    EXPECT_EQ(request.offset, -2);
    EXPECT_TRUE(request.fast);
    EXPECT_TRUE(request.quiet);
    EXPECT_FLOAT_EQ(request.gain, 2.5F);
    const std::string text = "ProbeSetRequest --count=258 --countOffset=-2 --fast=true --quiet=true --gain=2.5";
    EXPECT_EQ(TextOf(request), text);
    // Bits outside the flags and the reserved byte are written as 0.
    EXPECT_EQ(PayloadOf(request), (Bytes{0x01, 0x02, 0xFE, 0x05, 0x40, 0x20, 0x00, 0x00, 0x00}));
    EXPECT_EQ(TextOf(ProbeSetRequest(utils::str2wstr(text))), text);

    const ProbeSetRequest defaults;
    EXPECT_EQ(TextOf(defaults), "ProbeSetRequest --count=7 --countOffset=0 --fast=false --quiet=false --gain=1.5");
    EXPECT_EQ(TextOf(ProbeSetRequest(L"Anything")), TextOf(defaults));
    // An unsigned option keeps the low bits of a narrower member.
    EXPECT_EQ(ProbeSetRequest(L"P --count=65537").count, 1);
}

TEST(FormTest, SizeRulesNameTheGroupsSubject)
{
    const Bytes three(3, 0);
    EXPECT_EQ(ErrorOf([&] { ProbeSetRequest(three.data(), 3); }),
              "ProbeSet request, unexpected size=3, required size=9");
    EXPECT_EQ(ErrorOf([] { ProbeNameRequest(nullptr, 0); }), "ProbeOther request, unexpected size=0, required size>0");
    // A class without slots takes any payload.
    EXPECT_EQ(TextOf(ProbeNameResponse(three.data(), 3)), "ProbeNameResponse");
}

TEST(FormTest, NamesRestAndMissingNumbers)
{
    // The bytes split into 5A C3 BC 00 for the name, where C3 BC is U+00FC in UTF-8, then 00 00 01
    // 00 for limit 256, then AA BB for rest. The text gives rest as a range with hex digits, and
    // reading it back must yield the same payload.
    const Bytes payload{0x5A, 0xC3, 0xBC, 0x00, 0x00, 0x00, 0x01, 0x00, 0xAA, 0xBB};
    const ProbeNameRequest request(payload.data(), static_cast<std::uint32_t>(payload.size()));
    EXPECT_EQ(request.name, L"Z\u00FC");
    EXPECT_EQ(request.limit, 256u);
    EXPECT_EQ(request.rest, (Bytes{0xAA, 0xBB}));
    EXPECT_EQ(PayloadOf(request), payload);
    const std::string text = "ProbeNameRequest --name='Z\xC3\xBC' --limit=256 --rest='[0,2) AABB'";
    EXPECT_EQ(TextOf(request), text);
    EXPECT_EQ(PayloadOf(ProbeNameRequest(utils::str2wstr(text))), payload);

    // A name without its 0x00 runs to the end; what the payload lacks keeps its default.
    const Bytes cut{0x41, 0x42};
    const ProbeNameRequest shortOne(cut.data(), 2);
    EXPECT_EQ(shortOne.name, L"AB");
    EXPECT_EQ(shortOne.limit, 0u);
    EXPECT_TRUE(shortOne.rest.empty());

    // A missing option without default is the option library's bad cast, not logged.
    test::LogCapture log(3);
    EXPECT_THROW(ProbeNameRequest(L"ProbeNameRequest --name=x"), boost::bad_any_cast);
    EXPECT_TRUE(log.Texts().empty());
}

TEST(FormTest, ParseErrorsAreLoggedFromTheClassSource)
{
    // A bad value, a repeated key, a prefix of two keys.
    for (const std::wstring text : {L"P --count=x", L"P --count=1 --count=2", L"P --cou=1"}) {
        SCOPED_TRACE(utils::wstr2str(text));
        // The expected source is this test file, because TAVORIN_HERE stands in the Layout above.
        // Moving the file changes the string.
        test::ExpectTextRefused([&] { ProbeSetRequest{text}; }, "ProbeSetRequest exception: ",
                                "tests/data/command/TavorinCommandTest");
    }
}

TEST(FormTest, DescriptionCaptionOrderAndDefaults)
{
    const auto description = ProbeSetRequest::GetOptionDescription();
    EXPECT_EQ(test::CaptionOf(description), "Allowed ProbeSetRequest options");
    std::vector<std::string> keys;
    for (const auto& option : description.options()) {
        keys.push_back(option->long_name());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"gain", "count", "countOffset", "fast", "quiet"}));
    EXPECT_EQ(description.find("count", false).format_parameter(), "arg (=7)");
    EXPECT_EQ(ProbeNameRequest::GetOptionDescription().find("limit", false).format_parameter(), "arg");
    EXPECT_TRUE(ProbeNameResponse::GetOptionDescription().options().empty());
    EXPECT_EQ(test::CaptionOf(ProbeNameResponse::GetOptionDescription()), "Allowed ProbeNameResponse options");
}

TEST(GroupTableTest, ItemDispatch)
{
    // The second byte holds the group in its low five bits and the response flag in 0x20: 0xC9 is
    // a request of group 9, 0xE9 and 0x29 are responses. The third byte is the type, and the
    // payload follows. Two bytes hold no type and give an empty result without a log line, while
    // an unknown type is logged.
    const std::vector<test::ParseCase<Bytes>> cases{
        {"request", {0x03, 0xC9, 0x02, 0x41, 0x00}, "ProbeNameRequest --name='A' --limit=0 --rest='[0,0) '", {}},
        {"response", {0x03, 0xE9, 0x02}, "ProbeNameResponse", {}},
        {"bits 6-7 and length unchecked", {0x00, 0x29, 0x01, 0x00}, "ProbeSetResponse --result=false", {}},
        {"two bytes", {0x03, 0xC9}, "", {}},
        {"unknown type", {0x04, 0xC9, 0x0E, 0x00}, "", {"unknown probe command, type=14"}},
        {"type 0", {0x03, 0xC9, 0x00}, "", {"unknown probe command, type=0"}},
    };
    test::ExpectParsed(test::ReadingItems([](const std::uint8_t* data, std::uint32_t size) {
        return probeTable().Parse(data, size);
    }), cases);
    // The type is known here, so the message class is reached, and its size error leaves the table
    // as an exception instead of an empty result.
    const Bytes tooShort{0x03, 0xC9, 0x01};
    EXPECT_EQ(ErrorOf([&] { probeTable().Parse(tooShort.data(), 3); }),
              "ProbeSet request, unexpected size=0, required size=9");
}

TEST(GroupTableTest, TextDispatch)
{
    test::LogCapture log(0);
    // 257 is 0x101 and is cut to its low byte, type 1. The response flag selects ProbeSetResponse,
    // which reads the quoted command and ignores the leading X.
    auto command =
        probeTable().Parse(L"TavorinCommands --group=9 --type=257 --response=true --command=\"X --result=true\"");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(TextOf(*command), "ProbeSetResponse --result=true");
    // A foreign or missing group gives null and logs nothing, unlike an unknown type within group
    // 9.
    EXPECT_EQ(probeTable().Parse(L"TavorinCommands --group=1 --type=1 --command=\"X\""), nullptr);
    EXPECT_EQ(probeTable().Parse(L"TavorinCommands --type=1"), nullptr);
    EXPECT_TRUE(log.Texts().empty());

    test::LogCapture unknown(0);
    EXPECT_EQ(probeTable().Parse(L"TavorinCommands --group=9 --type=3"), nullptr);
    EXPECT_EQ(unknown.Texts(), std::vector<std::string>{"unknown probe command, type=3"});
}

TEST(GroupTableTest, TextDispatchErrors)
{
    test::LogCapture log(0);
    // An unreadable envelope is the table's own failure: it is logged once and thrown with the
    // same text.
    const std::string error = ErrorOf([] { probeTable().Parse(L"TavorinCommands --group=nine"); });
    EXPECT_EQ(error.rfind("ProbeCommand::Parse exception: ", 0), 0u) << error;
    EXPECT_EQ(log.Texts(), std::vector<std::string>{error});
    // The message's own errors leave unchanged.
    EXPECT_THROW(probeTable().Parse(L"TavorinCommands --group=9 --type=2 --command=\"P --name=a\""),
                 boost::bad_any_cast);
}

TEST(EnvelopeTextTest, NestedTextsKeepTheirQuoting)
{
    // The inner double quotes aren't escaped, so the reader must find the closing quote that
    // belongs to --command and keep all between unchanged. Splitting then takes off one level of
    // quotes: --sub=Y --k=1 stays a single word.
    const std::wstring message = L"X --name='a b' --sub=\"Y --k=1\"";
    const auto envelope =
        command::ReadEnvelopeText(L"TavorinCommands --group=2 --command=\"" + message + L"\"", "T", TAVORIN_HERE);
    EXPECT_EQ(envelope.command, message);
    EXPECT_EQ(envelope.group, 2u);
    EXPECT_EQ(envelope.type, 255u);
    EXPECT_FALSE(envelope.response);
    EXPECT_EQ(utils::splitCommandLine(envelope.command, L' '),
              (std::vector<std::wstring>{L"X", L"--name=a b", L"--sub=Y --k=1"}));
}

}  // namespace
}  // namespace tavorin
