/*
 * Checks the IO messages of group 5 from the payload bytes up to the envelope. The first tests
 * build single message classes from bytes, from fields and from text, and compare the text and
 * payload they give back. The later ones go through `IOConfigCommand::Parse` and
 * `TavorinCommands`, where header flag, mode and message number choose the class. Most tests run a
 * table in which one string holds either the message's text or, after "error: ", the text of the
 * exception. Payload tables start at the sub-header, item tables two bytes earlier, at the length
 * and header bytes.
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
#include "data/command/CommandDispatch.h"
#include "data/command/IOConfigCommands.h"
#include "support/CommandCases.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::OutcomeOf;
using test::PayloadOf;
using test::PrintedOf;
using test::TextOf;
using Build = std::function<std::shared_ptr<TavorinCommand>()>;

// Defers the parsing until the returned function is called, so that a payload the class refuses
// throws inside the check of its own row and not while the table is being filled.
template <class Message>
Build fromBytes(Bytes payload)
{
    // The payload is captured by value: the parameter is gone when the row is run, and a row that
    // builds a message calls this twice.
    return [payload] {
        return command::makeFromPayload<Message>(payload.data(), static_cast<std::uint32_t>(payload.size()));
    };
}

// One payload for one message class, chosen by the template argument of `fromBytes` and not by the
// mode byte.
struct PortCase {
    std::string name;
    Build build;
    // The text form of the message, or "error: " followed by the exception's text.
    std::string outcome;
    // Left empty for a refused payload, which also makes the loop skip the second build.
    Bytes written;  // what the message writes back, when built
};

// Reading and writing back need not give the same bytes. Reading drops what the class has no field
// for, such as bit 7 of the port or surplus bytes, and writing produces one fixed form, so
// `written` is listed apart from the input.
TEST(IOConfigMessagesTest, FromPayload)
{
    // Each payload starts with port, mode and message number; the class's own fields follow, with
    // the high byte first. Port byte 0xC8 loses bit 7 and becomes 0x48, port 72. Frame bytes 00 00
    // 01 2C are 0x12C, or 300, and 3F 00 00 00 is the float 0.5. An input byte of 0xFF sets both
    // state and error and is written back as 0xFF, while 0x07 sets the state alone and comes back
    // as 0x01. The sizes in the errors count the sub-header's three bytes.
    const std::vector<PortCase> cases{
        {"input read request, the sub-header alone", fromBytes<IOConfigInputReadRequest>({0x03, 0x05, 0x00}),
         "IOConfigInputReadRequest --modeID=5 --messageID=0 --ioID=3", {0x03, 0x05, 0x00, 0x00}},
        {"bit 7 of the port is not read", fromBytes<IOConfigInputReadRequest>({0xC8, 0x05, 0x00, 0x00}),
         "IOConfigInputReadRequest --modeID=5 --messageID=0 --ioID=72", {0x48, 0x05, 0x00, 0x00}},
        {"input in error is high too", fromBytes<IOConfigInputReadResponse>({0x01, 0x05, 0x00, 0xFF}),
         "IOConfigInputReadResponse --modeID=5 --messageID=0 --ioID=1 --state=true --error=true",
         {0x01, 0x05, 0x00, 0xFF}},
        {"any other non-zero input is high", fromBytes<IOConfigInputReadResponse>({0x01, 0x05, 0x00, 0x07}),
         "IOConfigInputReadResponse --modeID=5 --messageID=0 --ioID=1 --state=true --error=false",
         {0x01, 0x05, 0x00, 0x01}},
        {"input low, extra bytes ignored", fromBytes<IOConfigInputReadResponse>({0x01, 0x05, 0x00, 0x00, 0xAA}),
         "IOConfigInputReadResponse --modeID=5 --messageID=0 --ioID=1 --state=false --error=false",
         {0x01, 0x05, 0x00, 0x00}},
        {"input read response without its byte", fromBytes<IOConfigInputReadResponse>({0x01, 0x05, 0x00}),
         "error: IOConfigInputReadResponse, unexpected size=3, required size=4", {}},
        {"output write request", fromBytes<IOConfigOutputWriteRequest>({0x02, 0x06, 0x00, 0x02}),
         "IOConfigOutputWriteRequest --modeID=6 --messageID=0 --ioID=2 --state=true", {0x02, 0x06, 0x00, 0x01}},
        {"output write response", fromBytes<IOConfigOutputWriteResponse>({0x02, 0x06, 0x00, 0x00}),
         "IOConfigOutputWriteResponse --modeID=6 --messageID=0 --ioID=2 --success=false", {0x02, 0x06, 0x00, 0x00}},
        {"output write response too short", fromBytes<IOConfigOutputWriteResponse>({0x02, 0x06, 0x00}),
         "error: IOConfigOutputWriteResponse, unexpected size=3, required size=4", {}},
        {"force request", fromBytes<IOConfigTriggerOutputForceRequest>({0x00, 0x04, 0x00, 0x01}),
         "IOConfigTriggerOutputForceRequest --modeID=4 --messageID=0 --ioID=0 --forceState=true",
         {0x00, 0x04, 0x00, 0x01}},
        {"force response", fromBytes<IOConfigTriggerOutputForceResponse>({0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x2C}),
         "IOConfigTriggerOutputForceResponse --modeID=4 --messageID=0 --ioID=0 --frameNumber=300",
         {0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x2C}},
        {"force response of 6 bytes",
         fromBytes<IOConfigTriggerOutputForceResponse>({0x00, 0x04, 0x00, 0x00, 0x00, 0x01}),
         "error: IOConfigTriggerOutputForceResponse, unexpected size=6, required size=7", {}},
        {"trigger output event, the sub-header alone", fromBytes<IOConfigTriggerOutputEvent>({0x00, 0x04, 0x01}),
         "IOConfigTriggerOutputEvent --modeID=4 --messageID=1 --ioID=0", {0x00, 0x04, 0x01}},
        {"trigger input event",
         fromBytes<IOConfigTriggerInputEvent>({0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x3F, 0x00, 0x00, 0x00}),
         "IOConfigTriggerInputEvent --modeID=3 --messageID=1 --ioID=0 --frameNumber=10 --phaseShift=0.5",
         {0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x3F, 0x00, 0x00, 0x00}},
        {"trigger input event of 10 bytes",
         fromBytes<IOConfigTriggerInputEvent>({0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x3F, 0x00, 0x00}),
         "error: IOConfigTriggerInputEvent, unexpected size=10, required size=11", {}},
        {"the sub-header is checked first", fromBytes<IOConfigTriggerInputEvent>({0x00, 0x03}),
         "error: IOConfigSpecificCommand, unexpected size=2, required size=3", {}},
        {"nothing at all", fromBytes<IOConfigTriggerOutputEvent>({}),
         "error: IOConfigSpecificCommand, unexpected size=0, required size=3", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls the builder once and turns either result, message or exception, into one string.
        EXPECT_EQ(OutcomeOf(c.build), c.outcome);
        // A row without written bytes expects an exception; building it again here, outside
        // `OutcomeOf`, would let that exception escape and end the test.
        if (!c.written.empty()) {
            const auto message = c.build();
            EXPECT_EQ(PayloadOf(*message), c.written);
            // Group and type are the same for all the messages in the table. Type 0 stands for the
            // commands of one port; the node-wide ones have type 1 and the unsupported reply has
            // 255, as later tests show.
            EXPECT_EQ(message->GetGroup(), 5u);
            EXPECT_EQ(message->GetType(), 0);
        }
    }
}

// Reads the members directly, since the text form could hide a wrong enumerator behind the right
// number.
TEST(IOConfigMessagesTest, FieldsOfTheEvents)
{
    const Bytes payload{0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x3F, 0x00, 0x00, 0x00};
    const IOConfigTriggerInputEvent event(payload.data(), static_cast<std::uint32_t>(payload.size()));
    EXPECT_EQ(event.frameNumber, 10u);
    EXPECT_FLOAT_EQ(event.phaseShift, 0.5F);
    EXPECT_EQ(event.modeID, IOModeID::TriggerInput);
    EXPECT_EQ(event.messageID, IOMessageID::Event);
    // Events count as responses although no request precedes them, so their envelopes carry the
    // response flag.
    EXPECT_TRUE(event.IsResponse());
    // Three bytes are enough for this event. They still hold mode 3, trigger input, and the
    // constructor takes them all the same: matching the mode to the class is the work of the
    // dispatch, not of the message classes.
    EXPECT_TRUE(IOConfigTriggerOutputEvent(payload.data(), 3).IsResponse());
}

// The constructors that take fields fill in mode and message number themselves, unlike the text
// constructors in the next test. The write request then makes the full trip through an envelope,
// the force request a shorter one through its own text.
TEST(IOConfigMessagesTest, RequestsFromFields)
{
    // Only the port is given; mode 5 and message 0 come from the class. A fourth byte, 0x00, is
    // written although the class can also be read from the three sub-header bytes.
    const IOConfigInputReadRequest read(3);
    EXPECT_EQ(PayloadOf(read), (Bytes{0x03, 0x05, 0x00, 0x00}));
    EXPECT_FALSE(read.IsResponse());
    // The object keeps the port; the wire has room for 7 bits of it.
    const IOConfigInputReadRequest high(200);
    EXPECT_EQ(high.ioID, 200);
    // 200 is 0xC8, and without bit 7 it is sent as 0x48. A receiver therefore sees port 72, not
    // 200. The node-wide commands further down use that bit in the same byte, for example 0x80 and
    // 0x83.
    EXPECT_EQ(PayloadOf(high), (Bytes{0x48, 0x05, 0x00, 0x00}));

    const auto write = std::make_shared<IOConfigOutputWriteRequest>(2, true);
    EXPECT_EQ(utils::wstr2str(write->ToString()),
              "IOConfigOutputWriteRequest --modeID=6 --messageID=0 --ioID=2 --state=true");
    EXPECT_EQ(PayloadOf(*write), (Bytes{0x02, 0x06, 0x00, 0x01}));
    // The envelope takes group, type and response flag from the message and quotes the message's
    // own text as its `--command` value.
    const TavorinCommands sent(write);
    EXPECT_EQ(utils::wstr2str(sent.ToString()),
              "TavorinCommands --group=5 --type=0 --response=false --command=\"IOConfigOutputWriteRequest "
              "--modeID=6 --messageID=0 --ioID=2 --state=true\"");
    // Reading the envelope's text goes through the dispatch, so this also proves that type, flag,
    // mode and message number in the text lead back to the same class.
    const TavorinCommands back(sent.ToString());
    EXPECT_EQ(TextOf(back.GetCommand()), TextOf(write));
    EXPECT_EQ(PayloadOf(*back.GetCommand()), PayloadOf(*write));

    const IOConfigTriggerOutputForceRequest force(9, true);
    // Without an envelope the class is fixed by the constructor that is called, and the mode and
    // message number are taken from the options that `ToString` printed.
    const IOConfigTriggerOutputForceRequest again(force.ToString());
    EXPECT_EQ(again.ioID, force.ioID);
    EXPECT_EQ(again.modeID, IOModeID::TriggerOutput);
    EXPECT_EQ(again.messageID, IOMessageID::Force);
    EXPECT_TRUE(again.forceState);
    EXPECT_EQ(PayloadOf(again), (Bytes{0x09, 0x04, 0x00, 0x01}));
}

// A text constructor trusts the options alone. The first word is not compared with the class name,
// and options left out take their default of 0 and not the numbers that belong to the class.
TEST(IOConfigMessagesTest, TextGivesTheSubHeaderNotTheClass)
{
    // No `--modeID` is given, so the mode is 0, which is `ADC`, and not the 6 that the constructor
    // from fields sets. The payload 01 00 00 01 would thus not be dispatched as an output write.
    // Anyone who writes such texts by hand has to give the mode.
    const IOConfigOutputWriteRequest request(L"IOConfigOutputWriteRequest --ioID=1 --state=1");
    EXPECT_EQ(request.modeID, IOModeID::ADC);
    EXPECT_EQ(static_cast<unsigned>(request.messageID), 0u);
    EXPECT_EQ(PayloadOf(request), (Bytes{0x01, 0x00, 0x00, 0x01}));

    // The port keeps 8 bits of the text, mode and message number all of it;
    // the wire takes 7, 8 and 8 bits.
    const IOConfigInputReadRequest wide(L"X --ioID=300 --modeID=261 --messageID=256");
    // 300 is 0x12C and its low 8 bits are 0x2C, or 44. The cut happens while the text is read, so
    // the text form below prints 44 as well.
    EXPECT_EQ(wide.ioID, 44);
    // 261 is 0x105: the object keeps it whole and only the byte on the wire drops to 0x05. In the
    // same way message number 256 is sent as 0x00.
    EXPECT_EQ(static_cast<unsigned>(wide.modeID), 261u);
    EXPECT_EQ(static_cast<unsigned>(wide.messageID), 256u);
    EXPECT_EQ(PayloadOf(wide), (Bytes{0x2C, 0x05, 0x00, 0x00}));
    // Text keeps the wide numbers while bytes do not, so the same object comes back with mode 261
    // from its text but with mode 5 from its payload.
    EXPECT_EQ(utils::wstr2str(wide.ToString()), "IOConfigInputReadRequest --modeID=261 --messageID=256 --ioID=44");

    // "E" stands where the class name would be, and the sub-header options are missing; the
    // event's own fields are read nevertheless.
    const IOConfigTriggerInputEvent event(L"E --frameNumber=7 --phaseShift=-1.25");
    EXPECT_EQ(event.frameNumber, 7u);
    EXPECT_FLOAT_EQ(event.phaseShift, -1.25F);
}

// A text that must be refused, and the start of the error it gives.
struct IOConfigCommandsTextErrorCase {
    std::string text;
    // Only the start is fixed: it names the class whose options were being read, and the parser's
    // own wording follows it.
    std::string prefix;
};

// The prefix shows which of the two readings failed. A bad or repeated `--ioID` stops in the
// sub-header's class, while a bad `--state` gets past it and fails in the message's own class.
TEST(IOConfigMessagesTest, TextErrorsAreLoggedAndThrown)
{
    // The sub-header is read first, then the class's own options.
    const std::vector<IOConfigCommandsTextErrorCase> cases{
        {"IOConfigOutputWriteRequest --ioID=x --state=1", "IOConfigSpecificCommand exception: "},
        {"IOConfigOutputWriteRequest --ioID=1 --state=maybe", "IOConfigOutputWriteRequest exception: "},
        {"IOConfigOutputWriteRequest --ioID=1 --ioID=2", "IOConfigSpecificCommand exception: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::ExpectTextRefused([&] { IOConfigOutputWriteRequest{utils::str2wstr(c.text)}; }, c.prefix,
                                "data/command/IOConfigCommands");
    }
}

// A node-wide command, as a class that builds one would derive it.
class ProbeCommonCommand final : public IOConfigCommonCommand {
public:
    using IOConfigCommonCommand::IOConfigCommonCommand;
    bool IsResponse() const override { return false; }
};

// The node-wide sub-header has two bytes, not three: the mode with bit 7 set, then the message
// number. Mode 0 is written as 0x80 and mode 3 as 0x83, and reading takes the bit off again.
TEST(IOConfigCommonCommandTest, SubHeader)
{
    // The message number is made from a bare 5, so the value can be carried without a named
    // enumerator.
    const ProbeCommonCommand sync(IOCommonModeID::KorGWSync, IOCommonMessageID{5});
    EXPECT_EQ(PayloadOf(sync), (Bytes{0x80, 0x05}));
    EXPECT_EQ(sync.GetType(), 1);
    // The text begins with a blank because this base prints its options only; the probe adds no
    // name in front of them.
    EXPECT_EQ(utils::wstr2str(sync.ToString()), " --modeID=0 --messageID=5");

    const Bytes written = PayloadOf(sync);
    // Reads back the bytes just written, to show that the marker bit does not end up in the mode.
    const ProbeCommonCommand read(written.data(), 2);
    EXPECT_EQ(read.modeID, IOCommonModeID::KorGWSync);
    EXPECT_EQ(static_cast<unsigned>(read.messageID), 5u);

    const Bytes other{0x83, 0x01};
    EXPECT_EQ(static_cast<unsigned>(ProbeCommonCommand(other.data(), 2).modeID), 3u);
    // The buffer holds two bytes but a size of 1 is passed, so this checks that the stated size is
    // what counts.
    EXPECT_EQ(OutcomeOf([&] { return std::make_shared<ProbeCommonCommand>(other.data(), 1); }),
              "error: IOConfigCommonCommand, unexpected size=1, required size=2");

    const ProbeCommonCommand fromText(L"X --modeID=3 --messageID=7");
    EXPECT_EQ(PayloadOf(fromText), (Bytes{0x83, 0x07}));
}

// The reply is recognised by a first byte of 0xFF, has no fields and prints its name alone.
TEST(IOConfigCommandTest, UnsupportedReply)
{
    const Bytes payload{0xFF, 0x01};
    const IOCommandUnsupportedResponse reply(payload.data(), 2);
    // The second byte of the input is accepted and lost; the reply writes the single byte 0xFF
    // whatever it was read from.
    EXPECT_EQ(PayloadOf(reply), Bytes{0xFF});
    EXPECT_EQ(reply.GetType(), 255);
    EXPECT_TRUE(reply.IsResponse());
    EXPECT_EQ(utils::wstr2str(reply.ToString()), "IOCommandUnsupportedResponse");
    // The text is not checked, so even an option unknown to the class is no error here.
    EXPECT_EQ(utils::wstr2str(IOCommandUnsupportedResponse(L"any --thing").ToString()),
              "IOCommandUnsupportedResponse");
}

// The option description of one class, with what must be found in it.
struct DescriptionCase {
    std::string name;
    boost::program_options::options_description description;
    std::string caption;
    std::vector<std::string> options;  // key, parameter and help of each
};

// Each class's description starts with the options of its base class and ends with its own. The
// expected lists therefore repeat the shared strings in that order, and a change to a shared help
// text shows up in every row.
TEST(IOConfigCommandTest, Descriptions)
{
    // The default is part of the parameter text, "arg (=0)". Bool options print theirs as 0 as
    // well, although the messages themselves print true and false.
    const std::string mode = "modeID arg (=0) The modeID / commonID of the IO Command";
    const std::string message = "messageID arg (=0) The message ID of the IO Command";
    const std::string port = "ioID arg (=0) IO port ID";
    const std::vector<DescriptionCase> cases{
        {"group", IOConfigCommand::GetOptionDescription(), "Allowed IOConfigCommand options", {mode, message}},
        {"port", IOConfigSpecificCommand::GetOptionDescription(), "Allowed IOConfigSpecificCommand options",
         {mode, message, port}},
        {"node", IOConfigCommonCommand::GetOptionDescription(), "Allowed IOConfigCommonCommand options",
         {mode, message}},
        {"unsupported", IOCommandUnsupportedResponse::GetOptionDescription(),
         "Allowed IOCommandUnsupportedResponse options", {mode, message}},
        {"no own options", IOConfigTriggerOutputEvent::GetOptionDescription(),
         "Allowed IOConfigTriggerOutputEvent options", {mode, message, port}},
        {"bools", IOConfigInputReadResponse::GetOptionDescription(), "Allowed IOConfigInputReadResponse options",
         {mode, message, port, "state arg (=0) state of IO", "error arg (=0) IO is in error state"}},
        {"numbers", IOConfigTriggerInputEvent::GetOptionDescription(), "Allowed IOConfigTriggerInputEvent options",
         {mode, message, port, "frameNumber arg (=0) framenumber when IO was set",
          "phaseShift arg (=0) offset from framenumber in s"}},
        {"help as the node's", IOConfigOutputWriteResponse::GetOptionDescription(),
         "Allowed IOConfigOutputWriteResponse options", {mode, message, port, "success arg (=0) sucess response"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = PrintedOf(c.description);
        // With a start position of 0, `rfind` can match only at the very beginning, so this is a
        // test for "starts with".
        EXPECT_EQ(text.rfind(c.caption + ":", 0), 0u) << text;
        std::vector<std::string> options;
        // `options()` gives the options of nested groups in the same flat list, so the inherited
        // ones appear here too.
        for (const auto& option : c.description.options()) {
            options.push_back(option->long_name() + " " + option->format_parameter() + " " + option->description());
        }
        EXPECT_EQ(options, c.options);
        // For the group itself this heading is the caption checked above, so searching for it
        // would prove nothing new.
        if (c.name != "group") {
            // The group's options stand as a group of their own.
            EXPECT_NE(text.find("Allowed IOConfigCommand options:"), std::string::npos) << text;
        }
    }
}

// Shared by the item table and the envelope test, which run into the same refusal.
const std::string kShortSpecific = "error: TavorinCommands: IO specific command, not enough bytes.";

// The items here are whole: a length that counts itself, the header 0xC0 with the group in its low
// bits and 0x20 for a response, then the payload. The first payload byte decides the branch: 0xFF
// is the unsupported reply, 0x80 and 0x83 are node-wide commands, and bytes such as 0x03 are
// ports. An empty outcome stands for no message, and the last column lists the expected log lines.
TEST(IOConfigDispatchTest, FromItem)
{
    // Two size checks follow each other. A port command needs 6 item bytes and a node-wide one 5
    // before its numbers are looked at; then the message class checks its own payload. The short
    // force response passes the first with 6 bytes and fails the second, since 4 payload bytes are
    // fewer than 7. The response flag separates a request from its response, 0xC5 from 0xE5, but
    // has no effect on events. Unknown modes and message numbers are logged and give no message,
    // not an exception.
    const std::vector<test::ParseCase<Bytes>> cases{
        {"two bytes", {0x03, 0xC5}, "", {}},
        {"unsupported reply", {0x03, 0xE5, 0xFF}, "IOCommandUnsupportedResponse",
         {"IO command, illegal or unsupported command"}},
        {"longer unsupported reply", {0x05, 0xE5, 0xFF, 0x01, 0x02}, "IOCommandUnsupportedResponse",
         {"IO command, illegal or unsupported command"}},
        {"short common command", {0x04, 0xC5, 0x80, 0x05},
         "error: TavorinCommands: IO common command, not enough bytes.", {"IO common command, not enough bytes!"}},
        {"common sync command", {0x05, 0xC5, 0x80, 0x05, 0x00}, "",
         {"IO common command (IO_COMMON_MODE_SYNC), unsupported messageID= 5"}},
        {"other common command", {0x05, 0xC5, 0x83, 0x01, 0x00}, "", {"IO common command, unsupported commonID= 3"}},
        {"force request", {0x06, 0xC5, 0x01, 0x04, 0x00, 0x01},
         "IOConfigTriggerOutputForceRequest --modeID=4 --messageID=0 --ioID=1 --forceState=true", {}},
        {"force response", {0x09, 0xE5, 0x01, 0x04, 0x00, 0x00, 0x00, 0x01, 0x2C},
         "IOConfigTriggerOutputForceResponse --modeID=4 --messageID=0 --ioID=1 --frameNumber=300", {}},
        {"force response too short", {0x06, 0xE5, 0x01, 0x04, 0x00, 0x00},
         "error: IOConfigTriggerOutputForceResponse, unexpected size=4, required size=7", {}},
        {"input event, request flag", {0x0D, 0xC5, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x3F, 0x00, 0x00, 0x00},
         "IOConfigTriggerInputEvent --modeID=3 --messageID=1 --ioID=0 --frameNumber=10 --phaseShift=0.5", {}},
        {"input event, response flag", {0x0D, 0xE5, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x3F, 0x00, 0x00, 0x00},
         "IOConfigTriggerInputEvent --modeID=3 --messageID=1 --ioID=0 --frameNumber=10 --phaseShift=0.5", {}},
        {"output event, request flag", {0x06, 0xC5, 0x00, 0x04, 0x01, 0x00},
         "IOConfigTriggerOutputEvent --modeID=4 --messageID=1 --ioID=0", {}},
        {"output event, response flag", {0x06, 0xE5, 0x00, 0x04, 0x01, 0x00},
         "IOConfigTriggerOutputEvent --modeID=4 --messageID=1 --ioID=0", {}},
        {"output event as written", {0x05, 0xE5, 0x00, 0x04, 0x01}, kShortSpecific,
         {"IO specific command, not enough bytes!"}},
        {"specific sub-header alone", {0x04, 0xC5, 0x00, 0x05}, kShortSpecific,
         {"IO specific command, not enough bytes!"}},
        {"input read request", {0x06, 0xC5, 0x03, 0x05, 0x00, 0x00},
         "IOConfigInputReadRequest --modeID=5 --messageID=0 --ioID=3", {}},
        {"input read response", {0x06, 0xE5, 0x03, 0x05, 0x00, 0xFF},
         "IOConfigInputReadResponse --modeID=5 --messageID=0 --ioID=3 --state=true --error=true", {}},
        {"output write request", {0x06, 0xC5, 0x02, 0x06, 0x00, 0x01},
         "IOConfigOutputWriteRequest --modeID=6 --messageID=0 --ioID=2 --state=true", {}},
        {"output write response", {0x06, 0xE5, 0x02, 0x06, 0x00, 0x01},
         "IOConfigOutputWriteResponse --modeID=6 --messageID=0 --ioID=2 --success=true", {}},
        {"input without message 1", {0x06, 0xC5, 0x00, 0x05, 0x01, 0x00}, "",
         {"IO specific command (IO_MODE_INPUT), unsupported messageID= 1"}},
        {"output without message 1", {0x06, 0xC5, 0x00, 0x06, 0x01, 0x00}, "",
         {"IO specific command (IO_MODE_OUTPUT), unsupported messageID= 1"}},
        {"trigger input without message 0", {0x06, 0xC5, 0x00, 0x03, 0x00, 0x00}, "",
         {"IO specific command (IO_MODE_TRIGGER_INPUT), unsupported messageID= 0"}},
        {"trigger output without message 2", {0x06, 0xC5, 0x00, 0x04, 0x02, 0x00}, "",
         {"IO specific command (IO_MODE_TRIGGER_OUTPUT), unsupported messageID= 2"}},
        {"sync mode", {0x06, 0xC5, 0x00, 0x02, 0x00, 0x00}, "", {"IO specific command, unsupported modeID= 2"}},
        {"unknown mode", {0x06, 0xC5, 0x00, 0xC8, 0x00, 0x00}, "", {"IO specific command, unsupported modeID= 200"}},
    };
    test::ExpectParsed(test::ReadingItems(&IOConfigCommand::Parse), cases, "data/command/IOConfigCommands");
    // At level -1 the line listed for this reply in the table is not captured, so the reply does
    // not count among the lines of that level. The message itself is still built.
    test::LogCapture quiet(-1);
    const Bytes reply{0x03, 0xE5, 0xFF};
    EXPECT_NE(IOConfigCommand::Parse(reply.data(), 3), nullptr);
    EXPECT_TRUE(quiet.Lines().empty());
}

// Follows a received event through the envelope and back to bytes, where the result is not the
// item that came in.
TEST(IOConfigDispatchTest, OutputEventThroughTheEnvelope)
{
    // Six bytes are received, but the event has fields for three payload bytes only. The last byte
    // is dropped, and the length is worked out anew as 5 when the item is written.
    const TavorinCommands received(Bytes{0x06, 0xE5, 0x00, 0x04, 0x01, 0x00});
    ASSERT_NE(std::dynamic_pointer_cast<IOConfigTriggerOutputEvent>(received.GetCommand()), nullptr);
    EXPECT_EQ(received.GetGroup(), 5u);
    EXPECT_EQ(received.GetType(), 0u);
    EXPECT_TRUE(received.GetIsResponse());
    const Bytes written = received.GetBytes();
    EXPECT_EQ(written, (Bytes{0x05, 0xE5, 0x00, 0x04, 0x01}));
    // The nodes always send a byte more; what the event writes is refused,
    // though the event itself reads it.
    EXPECT_EQ(OutcomeOf([&] { return TavorinCommands(written).GetCommand(); }), kShortSpecific);
    // Skips the length and header bytes and hands the remaining three to the class directly. That
    // works, so the refusal above comes from the dispatch's minimum of 6 item bytes and not from
    // the event.
    EXPECT_EQ(TextOf(command::makeFromPayload<IOConfigTriggerOutputEvent>(written.data() + 2, 3)),
              "IOConfigTriggerOutputEvent --modeID=4 --messageID=1 --ioID=0");
}

// The same choice of class as for items, with the numbers taken from options. Type and flag come
// from the envelope's text, mode and message number from the quoted message text, and whatever is
// left out counts as 0 or false. A text of another group, or without a group, gives no message and
// no log line, so that other parsers can be tried on it.
TEST(IOConfigDispatchTest, FromText)
{
    // Only the low 8 bits of the type count: 257 is 0x101 and acts as type 1, 256 as type 0. The
    // mode is compared whole, so 261 is unsupported although its low byte is the valid mode 5. An
    // error in the envelope's options starts with "IOConfigCommand::Parse exception", one in the
    // message's mode with "IOConfigCommand exception". Boost fills in placeholders such as
    // `%value%` when it formats an error, and a value holding that very text is reported as
    // `#value#`.
    const std::vector<test::ParseCase<std::string>> cases{
        {"common sync command",
         "TavorinCommands --group=5 --type=257 --command=\"IOConfigCommon --modeID=0 --messageID=5\"", "",
         {"IO common command (IO_COMMON_MODE_SYNC), unsupported messageID= 5commandStr=IOConfigCommon --modeID=0 "
          "--messageID=5"}},
        {"other common command", "TavorinCommands --group=5 --type=1 --command=\"X --modeID=3\"", "",
         {"IO common command, unsupported commonID= 3commandStr=X --modeID=3"}},
        {"unsupported reply", "TavorinCommands --group=5 --type=255 --response=true --command=\"X\"",
         "IOCommandUnsupportedResponse", {}},
        {"no such type", "TavorinCommands --group=5 --type=2 --command=\"X\"", "",
         {"Unknown IO type (no specific, common or error)"}},
        {"another group", "TavorinCommands --group=4 --type=2 --command=\"RemoteIOsetRequest --setting=3\"", "", {}},
        {"no group", "TavorinCommands --type=0", "", {}},
        {"input event",
         "TavorinCommands --group=5 --type=0 --response=true --command=\"IOConfigTriggerInputEvent --modeID=3 "
         "--messageID=1 --ioID=0 --frameNumber=10 --phaseShift=0.5\"",
         "IOConfigTriggerInputEvent --modeID=3 --messageID=1 --ioID=0 --frameNumber=10 --phaseShift=0.5", {}},
        {"event whatever the flag", "TavorinCommands --group=5 --type=0 --command=\"E --modeID=4 --messageID=1\"",
         "IOConfigTriggerOutputEvent --modeID=4 --messageID=1 --ioID=0", {}},
        {"request by the flag",
         "TavorinCommands --group=5 --type=256 --command=\"W --modeID=6 --ioID=2 --state=true\"",
         "IOConfigOutputWriteRequest --modeID=6 --messageID=0 --ioID=2 --state=true", {}},
        {"response by the flag",
         "TavorinCommands --group=5 --type=0 --response=1 --command=\"W --modeID=6 --ioID=2 --success=true\"",
         "IOConfigOutputWriteResponse --modeID=6 --messageID=0 --ioID=2 --success=true", {}},
        {"pair the table lacks", "TavorinCommands --group=5 --type=0 --command=\"X --modeID=5 --messageID=1\"", "",
         {"IO specific command (IO_MODE_INPUT), unsupported messageID= 1"}},
        {"mode counted whole", "TavorinCommands --group=5 --type=0 --command=\"X --modeID=261\"", "",
         {"IO specific command, unsupported modeID= 261"}},
        {"bad envelope", "TavorinCommands --group=five",
         "error: IOConfigCommand::Parse exception: the argument ('five') for option '--group' is invalid",
         {"IOConfigCommand::Parse exception: the argument ('five') for option '--group' is invalid"}},
        {"bad message text", "TavorinCommands --group=5 --type=0 --command=\"X --modeID=four\"",
         "error: IOConfigCommand exception: the argument ('four') for option '--modeID' is invalid",
         {"IOConfigCommand exception: the argument ('four') for option '--modeID' is invalid"}},
        {"message text holding the parser's placeholder", "TavorinCommands --group=5 --command=\"X --modeID=%value%\"",
         "error: IOConfigCommand exception: the argument ('#value#') for option '--modeID' is invalid",
         {"IOConfigCommand exception: the argument ('#value#') for option '--modeID' is invalid"}},
    };
    // The table is kept in narrow strings so that failures print readably; the text is widened
    // only here, for the call.
    test::ExpectParsed([](const std::string& text) { return IOConfigCommand::Parse(utils::str2wstr(text)); }, cases);
}

// The envelope has to find the right group by itself; here no group's `Parse` is called directly.
TEST(IOConfigDispatchTest, EnvelopeTextsReachBothGroups)
{
    const TavorinCommands event(std::wstring(
        L"TavorinCommands --group=5 --type=0 --response=true --command=\"IOConfigTriggerInputEvent --modeID=3 "
        L"--messageID=1 --ioID=0 --frameNumber=10 --phaseShift=0.5\""));
    const auto input = std::dynamic_pointer_cast<IOConfigTriggerInputEvent>(event.GetCommand());
    // Has to stop the test on failure, because the next line dereferences the pointer.
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->frameNumber, 10u);

    // Type 2 is unknown in group 5 and would be logged there, so an empty log shows that the IO
    // parser leaves texts of group 4 alone. The printed name comes from the type, as the quoted
    // text starts with "S".
    test::LogCapture log(0);
    const TavorinCommands remote(std::wstring(L"TavorinCommands --group=4 --type=2 --command=\"S --setting=3\""));
    EXPECT_EQ(TextOf(remote.GetCommand()), "RemoteIOsetRequest --setting=3");
    EXPECT_TRUE(log.Texts().empty());
}

}  // namespace
}  // namespace tavorin
