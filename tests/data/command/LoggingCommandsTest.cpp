/*
 * Checks the messages of the logging group, group 3, in both directions. The large table feeds
 * whole items to the dispatch and compares the message's text, the item it writes back, and its
 * log line or error. The tests after it build messages from option text, where defaults, narrowing
 * and quoting matter, and then read envelope texts through `LoggingCommand::Parse`. The last one
 * pins the captions, defaults and help texts of the options.
 */
#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <string>
#include <vector>

#include "CommandGroupKit.h"
#include "data/Strings.h"
#include "data/command/LoggingCommands.h"
#include "support/CommandCases.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::CaptionOf;
using test::Item;
using test::OptionsOf;
using test::PayloadOf;
using test::TextOf;

// The item table below uses the types 1 to 8. The numbers around them, 0 and 9, and the largest
// byte, 255, must give an empty name and not an error.
TEST(LoggingCommandTest, Names)
{
    test::ExpectTypeNames(&LoggingCommand::GetName,
                          {{LoggingStart, L"LoggingStart"}, {LoggingReadRange, L"LoggingReadRange"},
                           {LoggingMonMode, L"LoggingMonMode"}, {0, L""}, {9, L""}, {255, L""}});
}

// The source that the expected log lines must name, the same for errors in items and in texts.
const char* const kLoggingCommandsSource = "data/command/LoggingCommands";

// Builds an item of group 3 from type, response flag and payload. One row below spells the same
// thing out by hand: 0x0B is 3 bytes in front plus 8 of payload, and 0xE3 is 0xC0, the response
// bit 0x20 and group 3.
const test::GroupItems loggingCommandsItem{3};

// The form in which an active state is written: always 8 bytes, with bit 0 of the first one set,
// however long the received payload was.
const Bytes kStateOn{0x01, 0, 0, 0, 0, 0, 0, 0};

// Each row starts from a received item. `Gives` holds the text of the message, and `Writes` the
// item it produces where that differs from the one received, because surplus bytes are dropped or
// missing ones filled in. Rows with `Throws` or `Empty` build no message: a payload that is too
// short throws, while an unknown type is only logged.
TEST(LoggingCommandTest, Items)
{
    // Two ranges of 8 bytes, each a start and an end with the high byte first, then 4 bytes too
    // few for a third range.
    const Bytes twentyBytes{0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 10, 0, 0, 0, 12, 0xEE, 0xEE, 0xEE, 0xEE};
    // What must be left after writing: the two complete ranges, without the incomplete rest.
    const Bytes twoRanges(twentyBytes.begin(), twentyBytes.begin() + 16);
    // The size decides how several payloads are read. A state of 1 or 9 bytes is logged but still
    // read from its first byte, while an empty one throws. A search takes its condition only from
    // exactly 7 bytes; with 6 or 8 it keeps the default 2. A search result may have 1 or 5 bytes:
    // 0x00 alone means nothing found, and 0x01 alone means found with default fields, which is
    // written back in the 5-byte form as FF 00 00 00 00. An empty range answer gets status 1.
    const std::vector<test::CommandCase> cases{
        Item("start request ignores its payload", loggingCommandsItem(1, false, {0x05})).Gives("LoggingStartRequest")
            .Writes(loggingCommandsItem(1, false, {})),
        Item("start response", loggingCommandsItem(1, true, {0x01})).Gives("LoggingStartResponse --result=true"),
        Item("stop response", loggingCommandsItem(2, true, {0x00, 0x07})).Gives("LoggingStopResponse --result=false")
            .Writes(loggingCommandsItem(2, true, {0x00})),
        Item("state request", loggingCommandsItem(4, false, {})).Gives("LoggingStateRequest"),
        Item("state: only bit 0 counts", loggingCommandsItem(4, true, {0xFE, 1, 2, 3, 4, 5, 6, 7}))
            .Gives("LoggingStateResponse --loggingActive=false").Writes(loggingCommandsItem(4, true, Bytes(8, 0))),
        Item("state of 8 bytes", {0x0B, 0xE3, 0x04, 0x01, 0, 0, 0, 0, 0, 0, 0})
            .Gives("LoggingStateResponse --loggingActive=true").Writes(loggingCommandsItem(4, true, kStateOn)),
        Item("state of one byte", {0x04, 0xE3, 0x04, 0x01}).Gives("LoggingStateResponse --loggingActive=true")
            .Writes(loggingCommandsItem(4, true, kStateOn))
            .Logs(-1, kLoggingCommandsSource, "LoggingState response, incorrect size=1, required size=8"),
        Item("state of nine bytes", loggingCommandsItem(4, true, Bytes(9, 0x01))).Gives("LoggingStateResponse --loggingActive=true")
            .Writes(loggingCommandsItem(4, true, kStateOn))
            .Logs(-1, kLoggingCommandsSource, "LoggingState response, incorrect size=9, required size=8"),
        Item("state without payload", loggingCommandsItem(4, true, {}))
            .Throws("LoggingState response, unexpected size=0, required size=8"),
        Item("monitoring 02 is off", loggingCommandsItem(8, false, {0x02})).Gives("LoggingMonitoringModeRequest --forceEnable=false")
            .Writes(loggingCommandsItem(8, false, {0x00})),
        Item("monitoring 01 is on", loggingCommandsItem(8, false, {0x01, 0x09}))
            .Gives("LoggingMonitoringModeRequest --forceEnable=true").Writes(loggingCommandsItem(8, false, {0x01})),
        Item("monitoring without payload", loggingCommandsItem(8, false, {}))
            .Gives("LoggingMonitoringModeRequest --forceEnable=false").Writes(loggingCommandsItem(8, false, {0x00})),
        Item("monitoring response", loggingCommandsItem(8, true, {0x01})).Gives("LoggingMonitoringModeResponse --result=true"),
        Item("open", loggingCommandsItem(6, false, {0x4C, 0x30, 0x31, 0x00})).Gives("LoggingOpenRequest --filename='L01'"),
        Item("open without 0x00", loggingCommandsItem(6, false, {0x4C})).Gives("LoggingOpenRequest --filename='L'")
            .Writes(loggingCommandsItem(6, false, {0x4C, 0x00})),
        Item("open without payload", loggingCommandsItem(6, false, {})).Gives("LoggingOpenRequest --filename=''")
            .Writes(loggingCommandsItem(6, false, {0x00})),
        Item("open response", loggingCommandsItem(6, true, {0x01})).Gives("LoggingOpenResponse --result=true"),
        Item("close", loggingCommandsItem(7, false, {0x01, 0x02})).Gives("LoggingCloseRequest").Writes(loggingCommandsItem(7, false, {})),
        Item("close response", loggingCommandsItem(7, true, {0x00})).Gives("LoggingCloseResponse --result=false"),
        Item("search of 6 bytes", loggingCommandsItem(3, false, {0x00, 0x07, 0x00, 0x00, 0x01, 0x00}))
            .Gives("LoggingGetFirstRequest --searchType=0 --sequenceID=7 --searchParam=256 --condition=2")
            .Writes(loggingCommandsItem(3, false, {0x00, 0x07, 0x00, 0x00, 0x01, 0x00, 0x02})),
        Item("search of 7 bytes", loggingCommandsItem(3, false, {0x01, 0x07, 0x00, 0x00, 0x01, 0x00, 0x03}))
            .Gives("LoggingGetFirstRequest --searchType=1 --sequenceID=7 --searchParam=256 --condition=3"),
        Item("search of 8 bytes keeps the default condition",
             loggingCommandsItem(3, false, {0x00, 0x07, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00}))
            .Gives("LoggingGetFirstRequest --searchType=0 --sequenceID=7 --searchParam=256 --condition=2")
            .Writes(loggingCommandsItem(3, false, {0x00, 0x07, 0x00, 0x00, 0x01, 0x00, 0x02})),
        Item("search of 5 bytes", loggingCommandsItem(3, false, Bytes(5, 0)))
            .Throws("LoggingGetFirst request, unexpected size=5, required size=6"),
        Item("found nothing", loggingCommandsItem(3, true, {0x00}))
            .Gives("LoggingGetFirstResponse --result=false --sequenceID=255 --filePointer=0"),
        Item("found, one byte", loggingCommandsItem(3, true, {0x01}))
            .Gives("LoggingGetFirstResponse --result=true --sequenceID=255 --filePointer=0")
            .Writes(loggingCommandsItem(3, true, {0xFF, 0x00, 0x00, 0x00, 0x00})),
        Item("found, five bytes", loggingCommandsItem(3, true, {0x05, 0x00, 0x00, 0x10, 0x00}))
            .Gives("LoggingGetFirstResponse --result=true --sequenceID=5 --filePointer=4096"),
        Item("found, six bytes", loggingCommandsItem(3, true, Bytes(6, 1)))
            .Throws("LoggingGetFirst response, unexpected size=6, required size=(1 or 5)"),
        Item("found, empty", loggingCommandsItem(3, true, {}))
            .Throws("LoggingGetFirst response, unexpected size=0, required size=(1 or 5)"),
        Item("two ranges and a rest", loggingCommandsItem(5, false, twentyBytes))
            .Gives("LoggingReadRangeRequest --frameRanges=1;4 --frameRanges=10;12").Writes(loggingCommandsItem(5, false, twoRanges)),
        Item("no complete range", loggingCommandsItem(5, false, Bytes(7, 1))).Gives("LoggingReadRangeRequest")
            .Writes(loggingCommandsItem(5, false, {})),
        Item("range data", loggingCommandsItem(5, true, {0x00, 0xAA, 0xBB}))
            .Gives("LoggingReadRangeResponse --statusCode=0 --rawdata='[0,2) AABB'"),
        Item("range status alone", loggingCommandsItem(5, true, {0x02}))
            .Gives("LoggingReadRangeResponse --statusCode=2 --rawdata='[0,0) '"),
        Item("range answer empty", loggingCommandsItem(5, true, {}))
            .Gives("LoggingReadRangeResponse --statusCode=1 --rawdata='[0,0) '").Writes(loggingCommandsItem(5, true, {0x01})),
        Item("acknowledge without payload", loggingCommandsItem(2, true, {})).Throws("BoolValue unexpected size=0, required size=1"),
        Item("type 9", loggingCommandsItem(9, false, {})).Empty().Logs(0, kLoggingCommandsSource, "unknown logging command, type=9"),
        Item("type 0", loggingCommandsItem(0, true, {0x01})).Empty().Logs(0, kLoggingCommandsSource, "unknown logging command, type=0"),

    };
    test::ExpectCommandsAndItemsReadBack(cases);

    // Too short for a message (the envelope refuses it before): the group gives nothing.
    const std::vector<test::ParseCase<Bytes>> tooShort{{"two bytes", {0x02, 0xC3}, "", {}}};
    // Two bytes end before the type byte, so there is nothing to choose a class by; the result is
    // no message, without an exception.
    test::ExpectParsed(test::ReadingItems(&LoggingCommand::Parse), tooShort);
}

// Shows for each text both the printed form and the bytes, because the fields are narrowed at
// different points.
TEST(LoggingCommandTest, TextsOfTheSearch)
{
    struct Row {
        std::wstring text;
        std::string printed;
        Bytes payload;
    };
    // Without options the defaults are 255, 255, 0 and 2. Condition 9 becomes 3, the highest one
    // the option's help lists. Sequence 300 is cut to its low 8 bits while the text is read, 0x12C
    // to 0x2C, so it prints as 44. Search type 256 stays whole in the object and in its text, but
    // its byte on the wire is 0x00, which a receiver reads as search type 0.
    const std::vector<Row> rows{
        {L"LoggingGetFirstRequest",
         "LoggingGetFirstRequest --searchType=255 --sequenceID=255 --searchParam=0 --condition=2",
         {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x02}},
        {L"X --condition=9", "LoggingGetFirstRequest --searchType=255 --sequenceID=255 --searchParam=0 --condition=3",
         {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x03}},
        {L"X --sequenceID=300 --condition=1",
         "LoggingGetFirstRequest --searchType=255 --sequenceID=44 --searchParam=0 --condition=1",
         {0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {L"X --searchType=256 --searchParam=4294967295",
         "LoggingGetFirstRequest --searchType=256 --sequenceID=255 --searchParam=4294967295 --condition=2",
         {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.printed);
        const LoggingGetFirstRequest request(row.text);
        EXPECT_EQ(TextOf(request), row.printed);
        EXPECT_EQ(PayloadOf(request), row.payload);
    }
    // The default constructor must agree with a text that has no options, so the two sets of
    // defaults have to be changed together.
    EXPECT_EQ(PayloadOf(LoggingGetFirstRequest()), (Bytes{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x02}));

    // Sequence 261 keeps its low byte, 5, and 70000 is 0x00011170. The result has no byte of its
    // own in the payload: the 5-byte form already says that something was found.
    const LoggingGetFirstResponse found(L"X --result=true --sequenceID=261 --filePointer=70000");
    EXPECT_EQ(TextOf(found), "LoggingGetFirstResponse --result=true --sequenceID=5 --filePointer=70000");
    EXPECT_EQ(PayloadOf(found), (Bytes{0x05, 0x00, 0x01, 0x11, 0x70}));
}

// Covers how the repeated `--frameRanges` option is split into pairs, and that bad parts are
// skipped or read as numbers without an exception.
TEST(LoggingCommandTest, RangesFromText)
{
    struct Row {
        std::wstring text;
        // The expected start and end pairs, in the order of the text; they are neither sorted nor
        // merged.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    };
    // An option counts only if it splits into exactly two parts, so "7" and "2;3;5" leave no
    // range. Empty parts are passed over before counting, which makes ";;3;;4" the pair 3 and 4. A
    // part without digits is 0. Values wrap to 32 bits: 4294967297 is 2^32 + 1 and gives 1, and -1
    // gives 4294967295.
    const std::vector<Row> rows{
        {L"LoggingReadRangeRequest", {}},
        {L"LoggingReadRangeRequest --frameRanges=1;4 --frameRanges=7 --frameRanges=2;3;5", {{1, 4}}},
        {L"X --frameRanges=10;12 --frameRanges=1;4", {{10, 12}, {1, 4}}},
        // Read as wcstoul reads: blanks skipped, digits up to the first other character.
        {L"X --frameRanges=' 5x;abc'", {{5, 0}}},
        {L"X --frameRanges=;;3;;4", {{3, 4}}},
        {L"X --frameRanges=4294967297;-1", {{1, 4294967295u}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(utils::wstr2str(row.text));
        EXPECT_EQ(LoggingReadRangeRequest(row.text).frameRanges, row.ranges);
    }
    // Each range is printed as an option of its own, and reading that text back must restore the
    // same list in the same order.
    LoggingReadRangeRequest request;
    request.frameRanges = {{1, 4}, {10, 12}};
    EXPECT_EQ(TextOf(request), "LoggingReadRangeRequest --frameRanges=1;4 --frameRanges=10;12");
    EXPECT_EQ(LoggingReadRangeRequest(request.ToString()).frameRanges, request.frameRanges);
}

// Collects the texts of the simpler messages, with the quoting rules for file names and raw data.
TEST(LoggingCommandTest, OtherTexts)
{
    EXPECT_EQ(TextOf(LoggingStartRequest(L"")), "LoggingStartRequest");
    // The unknown option and the open quote would upset an option parser; a message without fields
    // ignores its text.
    EXPECT_EQ(TextOf(LoggingStopRequest(L"anything --x='")), "LoggingStopRequest");
    EXPECT_TRUE(LoggingStateResponse(L"X --loggingActive=true").loggingActive);
    EXPECT_FALSE(LoggingStateResponse(L"X").loggingActive);
    // Bool options take more words than the true and false that the messages print; "on" is one of
    // them.
    EXPECT_TRUE(LoggingMonitoringModeRequest(L"X --forceEnable=on").forceEnable);

    LoggingOpenRequest open;
    // Holds both characters that are special inside the single quotes of the printed option. Each
    // gets a backslash in front; otherwise the quote would end the name early, and reading back
    // would not give the same name.
    open.filename = L"it's a \\ log";
    EXPECT_EQ(TextOf(open), "LoggingOpenRequest --filename='it\\'s a \\\\ log'");
    EXPECT_EQ(LoggingOpenRequest(open.ToString()).filename, open.filename);

    // The part up to ")" gives the byte range and is not data. The blank between the groups of hex
    // digits is skipped, so five bytes come out.
    const LoggingReadRangeResponse data(L"X --statusCode=0 --rawdata='[0,5) 01020304 05'");
    EXPECT_EQ(data.statusCode, 0u);
    EXPECT_EQ(data.rawdata, (Bytes{1, 2, 3, 4, 5}));
}

// A text error must start with the name of the class that was reading.
TEST(LoggingCommandTest, TextErrorsAreLoggedFromTheGroupsSource)
{
    // An option without its value, and one given twice although it holds a single name.
    const std::vector<std::wstring> texts{L"X --filename", L"X --filename=a --filename=b"};
    for (const auto& text : texts) {
        // The braces matter: `LoggingOpenRequest(text);` would declare a new variable called
        // `text` and never read the string.
        test::ExpectTextRefused([&] { LoggingOpenRequest{text}; }, "LoggingOpenRequest exception: ", kLoggingCommandsSource);
    }
    test::ExpectTextRefused([] { LoggingGetFirstRequest(L"X --condition=two"); }, "LoggingGetFirstRequest exception: ",
                            kLoggingCommandsSource);
    test::LogCapture log(-1);
    // The acknowledging responses have their result read under the name `BoolValue`, as the empty
    // acknowledge item in the table also shows. The prefix therefore does not say which message
    // failed.
    EXPECT_EQ(test::ErrorOf([] { LoggingStopResponse(L"X --result=maybe"); }).rfind("BoolValue exception: ", 0), 0u);
}

// Group, type and response flag in the envelope choose the class; the name inside the quoted text
// does not.
TEST(LoggingCommandTest, EnvelopeTexts)
{
    test::LogCapture log(0);
    const auto stop = LoggingCommand::Parse(
        L"TavorinCommands --group=3 --type=2 --response=true --command=\"LoggingStopResponse --result=true\"");
    ASSERT_NE(dynamic_cast<LoggingStopResponse*>(stop.get()), nullptr);
    EXPECT_TRUE(dynamic_cast<LoggingStopResponse&>(*stop).result);
    // The same message text under group 2. It must give no message, and the log check further down
    // also covers this call: a foreign group is nothing to report.
    const std::wstring ofFlash =
        L"TavorinCommands --group=2 --type=2 --response=true --command=\"LoggingStopResponse --result=true\"";
    EXPECT_EQ(LoggingCommand::Parse(ofFlash), nullptr);
    // The low 8 bits of the type count.
    const auto open = LoggingCommand::Parse(L"TavorinCommands --group=3 --type=262 --command=\"X --filename=a\"");
    // 262 is 0x106, so its low byte is 6, the type of the open request. The name "X" in the quoted
    // text plays no part.
    ASSERT_NE(dynamic_cast<LoggingOpenRequest*>(open.get()), nullptr);
    EXPECT_TRUE(log.Texts().empty());

    // Two envelopes that give no message: a type the group does not know, and a group that is not
    // a number, where the error starts with the name of the parse function.
    test::ExpectUnreadEnvelopes(&LoggingCommand::Parse, L"TavorinCommands --group=3 --type=9",
                                "unknown logging command, type=9", L"TavorinCommands --group=three",
                                "LoggingCommand::Parse exception: ");
}

// Pins the help that users see, with the defaults in it. These must match the values that the
// messages take when an option is left out, such as 255 for the sequence and 2 for the condition.
TEST(LoggingCommandTest, OptionDescriptions)
{
    EXPECT_EQ(CaptionOf(LoggingGetFirstRequest::GetOptionDescription()), "Allowed LoggingGetFirstRequest options");
    EXPECT_EQ(OptionsOf(LoggingGetFirstRequest::GetOptionDescription()),
              (std::vector<std::string>{
                  "searchType arg (=255) search type 0:FrameNumber, 1:Timestamp, 255:none",
                  "sequenceID arg (=255) sequence identifier",
                  "searchParam arg (=0) search parameter",
                  "condition arg (=2) search condition (0:any, 1:before/equal, 2:after/equal, 3:equal)",
              }));
    EXPECT_EQ(OptionsOf(LoggingGetFirstResponse::GetOptionDescription()),
              (std::vector<std::string>{"result arg (=0) result 0:false, 1:true",
                                        "sequenceID arg (=255) sequence identifier",
                                        "filePointer arg (=0) file pointer"}));
    EXPECT_EQ(OptionsOf(LoggingReadRangeRequest::GetOptionDescription()),
              std::vector<std::string>{
                  "frameRanges arg list of frameRanges to request, start and end semicolon separated (e.g. 1;4)"});
    // The default status is 1, the same value that an empty range answer gets in the item table,
    // so a missing status never reads as OK.
    EXPECT_EQ(OptionsOf(LoggingReadRangeResponse::GetOptionDescription()),
              (std::vector<std::string>{"statusCode arg (=1) Status code (0=OK, 1=Invalid, 2=EOF)",
                                        "rawdata arg Raw data in hex format"}));
    EXPECT_EQ(OptionsOf(LoggingStateResponse::GetOptionDescription()),
              std::vector<std::string>{"loggingActive arg (=0) loggingActive false:inactive, true:active"});
    EXPECT_EQ(OptionsOf(LoggingOpenRequest::GetOptionDescription()),
              std::vector<std::string>{"filename arg file name to open"});
    EXPECT_EQ(OptionsOf(LoggingMonitoringModeRequest::GetOptionDescription()),
              std::vector<std::string>{"forceEnable arg (=0) forceEnable"});
    EXPECT_EQ(CaptionOf(LoggingCloseRequest::GetOptionDescription()), "Allowed LoggingCloseRequest options");
    // A message without fields still has a description with its own caption, only with no options
    // in it.
    EXPECT_TRUE(LoggingCloseRequest::GetOptionDescription().options().empty());
    const auto acknowledge = LoggingOpenResponse::GetOptionDescription();
    EXPECT_EQ(CaptionOf(acknowledge), "Allowed LoggingOpenResponse options");
    // `find_nothrow` returns null for an unknown option instead of throwing, and `false` asks for
    // the exact name and not a prefix.
    EXPECT_NE(acknowledge.find_nothrow("result", false), nullptr);
}

}  // namespace
}  // namespace tavorin
