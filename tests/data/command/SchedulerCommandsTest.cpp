/*
 * Checks the scheduler messages of command group 6, which come in two kinds, timed events (0) and
 * channel actions (1); one sub-header byte holds the kind and the subtype. Messages are made by a
 * command::Maker, by their constructors, or by SchedulerCommand::Parse and the TavorinCommands
 * envelope, then compared as text and as bytes. A payload starts at the sub-header, an item two
 * bytes earlier. The constant records are shared between the tests, which copy them whenever they
 * need a variant.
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
#include "data/command/SchedulerCommands.h"
#include "support/CommandCases.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::Concat;
using test::ErrorOf;
using test::PayloadOf;
using test::TextOf;
// Runs the maker's byte reader over a whole payload, sub-header included. A size error leaves as
// an exception, so callers that expect one wrap the call in ErrorOf.
std::shared_ptr<TavorinCommand> fromBytes(const command::Maker& maker, const Bytes& payload)
{
    return maker.fromPayload(payload.data(), static_cast<std::uint32_t>(payload.size()));
}

// One record of 11 bytes: recurrence in the low 4 bits of 0x13, interval 5, two 4-byte timestamps
// with the high byte first (0x00000100 = 256, 0x00010000 = 65536) and channel 7. The high 4 bits
// of 0x13 are set on purpose in part, so that tests see them dropped: the record is written back
// with 0x03.
const Bytes kTimedEventBytes{0x13, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x07};
const std::string kTimedEventText =
    "TimedEvent --intervalRecurrence=3 --interval=5 --firstEventTimestamp=256 --lastEventTimestamp=65536 "
    "--eventChannel=7";
// N, the record's own length, comes first in two bytes (0x000D = 13), then channel, flag byte,
// 4-byte time offset, addressTo 0xFFF8 = 65528 and addressFrom 0xFFFF = 65535. That fixed part is
// 12 bytes; the last 0x00 ends an empty name, and no action bytes follow.
const Bytes kDefaultActionBytes{0x00, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xF8, 0xFF, 0xFF, 0x00};
const std::string kDefaultActionText =
    "ChannelAction --preserveAction=false --channelNumber=0 --timeOffset=0 --addressTo=65528 --addressFrom=65535 "
    "--name='' --action='[0,0) '";

// Channel 4, preserved, 10 s after the event, name and action as given.
ChannelAction actionOnChannel4(const std::wstring& name)
{
    ChannelAction action;
    action.channelNumber = 4;
    action.preserveAction = true;
    action.timeOffset = 10;
    action.name = name;
    // Fixed for every caller, only the name varies; the two addresses keep their defaults.
    action.action = {0x01, 0x02};
    return action;
}

// Every class of the group with its kind, subtype and direction.
struct ClassCase {
    // Also used as the first word of the text form and compared with what the message prints, so
    // it must be spelled like the class.
    std::string name;
    command::Maker maker;
    std::uint8_t kind;
    std::uint8_t subtype;
    bool response;
};

// Takes kind, subtype and direction from the class's own constants, so the table below cannot
// disagree with the class; the tests then compare them with what the messages write.
template <class Message>
ClassCase classCase(const char* name)
{
    return {name, command::MakerOf<Message>(), Message::kKind, Message::kSubtype, Message::kIsResponse};
}

// The # operator turns the class name into the string, which keeps name and type in step. The
// macro works only for classes that have the three constants and suit MakerOf.
#define TAVORIN_CLASS_CASE(Class) classCase<Class>(#Class)

const std::vector<ClassCase>& allClasses()
{
    // Built on the first call and kept, so the returned reference stays valid. It lists a request
    // and a response for each of five timed event and six channel action operations; a new class
    // has to be added here to be covered by the test below.
    static const std::vector<ClassCase> classes{
        TAVORIN_CLASS_CASE(SchedulerTimedEventAddItemRequest),
        TAVORIN_CLASS_CASE(SchedulerTimedEventAddItemResponse),
        TAVORIN_CLASS_CASE(SchedulerTimedEventGetAllRequest),
        TAVORIN_CLASS_CASE(SchedulerTimedEventGetAllResponse),
        TAVORIN_CLASS_CASE(SchedulerTimedEventGetLastRequest),
        TAVORIN_CLASS_CASE(SchedulerTimedEventGetLastResponse),
        TAVORIN_CLASS_CASE(SchedulerTimedEventGetNextRequest),
        TAVORIN_CLASS_CASE(SchedulerTimedEventGetNextResponse),
        TAVORIN_CLASS_CASE(SchedulerTimedEventClearRequest),
        TAVORIN_CLASS_CASE(SchedulerTimedEventClearResponse),
        TAVORIN_CLASS_CASE(SchedulerActionAddChannelRequest),
        TAVORIN_CLASS_CASE(SchedulerActionAddChannelResponse),
        TAVORIN_CLASS_CASE(SchedulerActionGetChannelRequest),
        TAVORIN_CLASS_CASE(SchedulerActionGetChannelResponse),
        TAVORIN_CLASS_CASE(SchedulerActionGetActiveChannelRequest),
        TAVORIN_CLASS_CASE(SchedulerActionGetActiveChannelResponse),
        TAVORIN_CLASS_CASE(SchedulerActionDeleteChannelRequest),
        TAVORIN_CLASS_CASE(SchedulerActionDeleteChannelResponse),
        TAVORIN_CLASS_CASE(SchedulerActionGetChannelListRequest),
        TAVORIN_CLASS_CASE(SchedulerActionGetChannelListResponse),
        TAVORIN_CLASS_CASE(SchedulerActionClearRequest),
        TAVORIN_CLASS_CASE(SchedulerActionClearResponse),
    };
    return classes;
}

TEST(SchedulerCommandTest, EveryClassReadsItsSubHeaderAndNeedsIt)
{
    for (const auto& c : allClasses()) {
        SCOPED_TRACE(c.name);
        // Without a sub-header the error names the common SchedulerCommand, whichever class is
        // read.
        EXPECT_EQ(ErrorOf([&] { fromBytes(c.maker, {}); }), "SchedulerCommand, unexpected size=0, required size=1");
        // The subtype has to be given in the text, because a text without it reads as subtype 0
        // and not as the class's own.
        const auto command = c.maker.fromText(utils::str2wstr(c.name + " --subtype=" + std::to_string(c.subtype)));
        EXPECT_EQ(command->GetGroup(), 6u);
        EXPECT_EQ(command->GetType(), c.kind);
        EXPECT_EQ(command->IsResponse(), c.response);
        EXPECT_EQ(TextOf(*command).rfind(c.name + " --subtype=" + std::to_string(c.subtype), 0), 0u)
            << TextOf(*command);
        const Bytes written = PayloadOf(*command);
        ASSERT_FALSE(written.empty());
        // The shift binds before the |, so kind 1 with subtype 5 gives 0x40 | 0x05 = 0x45.
        EXPECT_EQ(written[0], c.kind << 6 | c.subtype);

        // Through the dispatch, in both forms.
        const Bytes item = Concat({0x00, static_cast<std::uint8_t>(c.response ? 0xE6 : 0xC6)}, written);
        const auto parsed = SchedulerCommand::Parse(item.data(), static_cast<std::uint32_t>(item.size()));
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(TextOf(*parsed), TextOf(*command));
        // In text form the envelope supplies group, kind and direction, while the subtype is taken
        // from the quoted command.
        const auto fromEnvelope = SchedulerCommand::Parse(TavorinCommands(command).ToString());
        ASSERT_NE(fromEnvelope, nullptr);
        EXPECT_EQ(TextOf(*fromEnvelope), TextOf(*command));
    }
}

TEST(SchedulerCommandTest, SubtypeComesFromTheText)
{
    // A default-constructed message carries the subtype of its class: 4 under kind 0 is 0x04, 5
    // under kind 1 is 0x45.
    EXPECT_EQ(PayloadOf(SchedulerTimedEventClearRequest()), Bytes{0x04});
    EXPECT_EQ(PayloadOf(SchedulerActionClearRequest()), Bytes{0x45});
    EXPECT_EQ(TextOf(SchedulerActionClearRequest()), "SchedulerActionClearRequest --subtype=5");
    // The field keeps 65, but the sub-header has only 6 bits for it. 65 is 0x41, and bit 6 is
    // where kind 1 stands, so the byte 0x41 reads as subtype 1.
    const SchedulerActionGetChannelListRequest wide(L"SchedulerActionGetChannelListRequest --subtype=65");
    EXPECT_EQ(wide.subtype, 65);
    EXPECT_EQ(PayloadOf(wide), Bytes{0x41});
    EXPECT_EQ(TextOf(SchedulerTimedEventGetAllRequest()), "SchedulerTimedEventGetAllRequest --subtype=1");
    // Differs from the default-constructed request above: reading a text without the option sets
    // subtype 0, so this GetAll request is written as 0x00 instead of 0x01.
    const SchedulerTimedEventGetAllRequest bare(L"SchedulerTimedEventGetAllRequest");
    EXPECT_EQ(bare.subtype, 0);
    EXPECT_EQ(PayloadOf(bare), Bytes{0x00});
    // Requests without fields ignore what follows their sub-header.
    const Bytes longer{0x44, 0x01, 0x02};
    EXPECT_EQ(PayloadOf(SchedulerActionGetChannelListRequest(longer.data(), 3)), Bytes{0x44});
}

// Payload and written bytes are separate because an acknowledge is not always written as it was
// read.
struct AckCase {
    std::string name;
    command::Maker maker;
    Bytes payload;
    bool result;
    Bytes written;
    std::string text;
};

TEST(SchedulerCommandTest, AcknowledgesAreInverted)
{
    const auto add = command::MakerOf<SchedulerActionAddChannelResponse>();
    const auto remove = command::MakerOf<SchedulerActionDeleteChannelResponse>();
    const auto clear = command::MakerOf<SchedulerTimedEventClearResponse>();
    // On the wire 0x00 means done, so it reads as result=true. 0x01 reads as false, and false is
    // written as 0xFF, so the byte changes on the way through. The 0x07 after the delete result is
    // ignored and not written again.
    const std::vector<AckCase> cases{
        {"done", add, {0x40, 0x00}, true, {0x40, 0x00}, "SchedulerActionAddChannelResponse --subtype=0 --result=true"},
        {"not done", add, {0x40, 0x01}, false, {0x40, 0xFF},
         "SchedulerActionAddChannelResponse --subtype=0 --result=false"},
        {"delete done", remove, {0x43, 0x00, 0x07}, true, {0x43, 0x00},
         "SchedulerActionDeleteChannelResponse --subtype=3 --result=true"},
        {"timed event cleared", clear, {0x04, 0x00}, true, {0x04, 0x00},
         "SchedulerTimedEventClearResponse --subtype=4 --result=true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto response = fromBytes(c.maker, c.payload);
        // Casting to a reference throws std::bad_cast if a response is no BoolValue, so a wrong
        // class fails here without a null check.
        EXPECT_EQ(dynamic_cast<const BoolValue&>(*response).result, c.result);
        EXPECT_EQ(PayloadOf(*response), c.written);
        EXPECT_EQ(TextOf(*response), c.text);
        EXPECT_EQ(TextOf(*c.maker.fromText(utils::str2wstr(c.text))), c.text);
    }
    // The sub-header is already taken off when BoolValue looks at the size, hence 0 for a payload
    // of one byte.
    EXPECT_EQ(ErrorOf([&] { fromBytes(add, {0x40}); }), "BoolValue unexpected size=0, required size=1");
    // The text gives no result, which leaves it false and therefore writes 0xFF.
    SchedulerActionAddChannelResponse notDone(L"SchedulerActionAddChannelResponse");
    EXPECT_EQ(PayloadOf(notDone), (Bytes{0x40, 0xFF}));
}

TEST(TimedEventTest, BytesAndText)
{
    const TimedEvent event(kTimedEventBytes.data(), 11);
    EXPECT_EQ(event.intervalRecurrence, 3);
    EXPECT_EQ(event.interval, 5);
    EXPECT_EQ(event.firstEventTimestamp, 256u);
    EXPECT_EQ(event.lastEventTimestamp, 65536u);
    EXPECT_EQ(event.eventChannel, 7);
    // The 1 in the high half of 0x13 is not part of the recurrence and is written as 0, so the
    // first byte becomes 0x03 while the other ten stay.
    Bytes written = kTimedEventBytes;
    written[0] = 0x03;
    EXPECT_EQ(PayloadOf(event), written);
    EXPECT_EQ(TextOf(event), kTimedEventText);
    EXPECT_EQ(TimedEvent(utils::str2wstr(kTimedEventText)), event);
    EXPECT_EQ(TimedEvent(L"TimedEvent"), TimedEvent());

    // The text keeps the whole recurrence; the bytes only its low 4 bits.
    const TimedEvent wide(L"TimedEvent --intervalRecurrence=18");
    EXPECT_EQ(wide.intervalRecurrence, 18);
    // 18 is 0x12, and its low 4 bits are 2.
    EXPECT_EQ(PayloadOf(wide)[0], 0x02);
    EXPECT_EQ(TextOf(wide).rfind("TimedEvent --intervalRecurrence=18 ", 0), 0u);

    // The vector holds 11 bytes, but the reader goes by the size it is given.
    EXPECT_EQ(ErrorOf([] { TimedEvent(kTimedEventBytes.data(), 10); }),
              "TimedEvent, unexpected size=10, required size=11");
}

TEST(TimedEventTest, OptionDescription)
{
    const auto description = TimedEvent::GetOptionDescription();
    const std::string printed = test::PrintedOf(description);
    EXPECT_EQ(printed.rfind("Allowed TimedEvent options:", 0), 0u);
    EXPECT_EQ(description.find("intervalRecurrence", false).description(),
              "interval recurrence (0=single, 1=minute, 2=hour, 3=day, 4=week, 5=month (day-n), 6=year");
    EXPECT_EQ(description.options().size(), 5u);
}

// The expected bytes stand apart from the payload, since unused bits, incomplete records and
// surplus bytes are not written again.
struct MessageCase {
    std::string name;
    command::Maker maker;
    Bytes payload;
    std::string text;
    Bytes written;
};

// A message read from bytes prints its text and writes its bytes; read
// from that text, it prints and writes the same again.
void checkMessages(const std::vector<MessageCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = fromBytes(c.maker, c.payload);
        EXPECT_EQ(TextOf(*message), c.text);
        EXPECT_EQ(PayloadOf(*message), c.written);
        // Reads the text that the message printed itself, so printing and parsing are checked
        // against each other.
        const auto again = c.maker.fromText(message->ToString());
        EXPECT_EQ(TextOf(*again), c.text);
        EXPECT_EQ(PayloadOf(*again), c.written);
    }
}

TEST(TimedEventMessagesTest, ReadWriteAndPrint)
{
    const auto addItem = command::MakerOf<SchedulerTimedEventAddItemRequest>();
    const auto getAll = command::MakerOf<SchedulerTimedEventGetAllResponse>();
    const auto getLast = command::MakerOf<SchedulerTimedEventGetLastResponse>();
    const auto getNext = command::MakerOf<SchedulerTimedEventGetNextResponse>();
    // The shared record as it is written back, with the high bits of its first byte cleared.
    const Bytes event03 = Concat({0x03}, Bytes(kTimedEventBytes.begin() + 1, kTimedEventBytes.end()));
    // A nested record is a quoted text of its own inside the message's text; repeating the option
    // adds another record.
    const std::string nested = " --timedEvent=\"" + kTimedEventText + "\"";
    const std::string zeroEvent =
        " --timedEvent=\"TimedEvent --intervalRecurrence=0 --interval=0 --firstEventTimestamp=0 "
        "--lastEventTimestamp=0 --eventChannel=0\"";
    // After the sub-header, GetAll has a batch number and then as many whole 11-byte records as
    // fit: 2 + 11 + 10 bytes hold one record, and the 10 left over are dropped without an error.
    // GetLast and GetNext have no batch number and decide by size whether an item is there.
    // Bytes(11, 0x02) is eleven copies of 0x02, so only 10 bytes follow the sub-header, hasItem is
    // false and just the sub-header is written.
    checkMessages({
        {"add item", addItem, Concat({0x00}, kTimedEventBytes),
         "SchedulerTimedEventAddItemRequest --subtype=0" + nested, Concat({0x00}, event03)},
        {"get all without records", getAll, {0x01, 0x02},
         "SchedulerTimedEventGetAllResponse --subtype=1 --batchNumber=2",
         {0x01, 0x02}},
        {"get all, two records", getAll, Concat(Concat({0x01, 0x02}, kTimedEventBytes), kTimedEventBytes),
         "SchedulerTimedEventGetAllResponse --subtype=1 --batchNumber=2" + nested + nested,
         Concat(Concat({0x01, 0x02}, event03), event03)},
        {"get all, one record and a tail", getAll,
         Concat(Concat({0x01, 0x02}, kTimedEventBytes), Bytes(kTimedEventBytes.begin(), kTimedEventBytes.end() - 1)),
         "SchedulerTimedEventGetAllResponse --subtype=1 --batchNumber=2" + nested, Concat({0x01, 0x02}, event03)},
        {"get last without item", getLast, Bytes(11, 0x02),
         "SchedulerTimedEventGetLastResponse --subtype=2 --hasItem=false",
         {0x02}},
        {"get last with item", getLast, Concat({0x02}, kTimedEventBytes),
         "SchedulerTimedEventGetLastResponse --subtype=2 --hasItem=true" + nested, Concat({0x02}, event03)},
        {"get next with item", getNext, Concat({0x03}, kTimedEventBytes),
         "SchedulerTimedEventGetNextResponse --subtype=3 --hasItem=true" + nested, Concat({0x03}, event03)},
    });
    // A default add-item request writes its sub-header and a zero record.
    EXPECT_EQ(PayloadOf(SchedulerTimedEventAddItemRequest()), Bytes(12, 0x00));
    EXPECT_EQ(TextOf(SchedulerTimedEventAddItemRequest()), "SchedulerTimedEventAddItemRequest --subtype=0" + zeroEvent);
}

TEST(TimedEventMessagesTest, SizeErrors)
{
    // Eleven bytes in all, but one is the sub-header, so the record's reader sees 10 and says so.
    const Bytes eleven = Concat({0x00}, Bytes(kTimedEventBytes.begin(), kTimedEventBytes.end() - 1));
    EXPECT_EQ(ErrorOf([&] { SchedulerTimedEventAddItemRequest(eleven.data(), 11); }),
              "TimedEvent, unexpected size=10, required size=11");
    // Here the message itself checks the size, so the error counts the sub-header too: 1 of the 2
    // bytes for sub-header and batch number.
    const Bytes one{0x01};
    EXPECT_EQ(ErrorOf([&] { SchedulerTimedEventGetAllResponse(one.data(), 1); }),
              "SchedulerTimedEventGetAllResponse, unexpected size=1, required size=2");
    // A missing item is a normal answer for GetNext and does not throw, unlike in the add-item
    // request above.
    EXPECT_FALSE(SchedulerTimedEventGetNextResponse(one.data(), 1).hasItem);
}

TEST(TimedEventMessagesTest, FromText)
{
    const SchedulerTimedEventGetAllResponse two(
        L"SchedulerTimedEventGetAllResponse --subtype=1 --timedEvent=\"TimedEvent --eventChannel=1\" "
        L"--timedEvent=\"TimedEvent --eventChannel=2\"");
    ASSERT_EQ(two.timedEvents.size(), 2u);
    EXPECT_EQ(two.timedEvents[0].eventChannel, 1);
    EXPECT_EQ(two.timedEvents[1].eventChannel, 2);
    // Not given in the text, so it takes the option's default, which is written as 0xFF.
    EXPECT_EQ(two.batchNumber, 255);
    const Bytes written = PayloadOf(two);
    // Sub-header, batch number and two records: 2 + 2 * 11 = 24.
    ASSERT_EQ(written.size(), 24u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 2), (Bytes{0x01, 0xFF}));

    // Without hasItem the record in the text is not taken.
    const SchedulerTimedEventGetLastResponse ignored(
        L"SchedulerTimedEventGetLastResponse --subtype=2 --timedEvent=\"TimedEvent --eventChannel=9\"");
    EXPECT_FALSE(ignored.hasItem);
    EXPECT_EQ(ignored.timedEvent, TimedEvent());
    // A missing record is the zero record.
    EXPECT_EQ(SchedulerTimedEventAddItemRequest(L"SchedulerTimedEventAddItemRequest").timedEvent, TimedEvent());
}

TEST(ChannelActionTest, BytesAndText)
{
    // The default record is checked in all four directions, from and to bytes and from and to
    // text, so a changed default shows up whichever way it is used.
    const ChannelAction defaults(kDefaultActionBytes.data(), 13);
    EXPECT_EQ(defaults, ChannelAction());
    EXPECT_EQ(PayloadOf(ChannelAction()), kDefaultActionBytes);
    EXPECT_EQ(TextOf(ChannelAction()), kDefaultActionText);
    EXPECT_EQ(ChannelAction(utils::str2wstr(kDefaultActionText)), ChannelAction());

    // N is 0x11 = 17: 12 fixed bytes, "ab" with its ending 0x00, and two action bytes. Byte 2 is
    // the channel 4, byte 3 the flag 0x01, and 0x0A ends the time offset of 10.
    const Bytes ab{0x00, 0x11, 0x04, 0x01, 0x00, 0x00, 0x00, 0x0A, 0xFF,
                   0xF8, 0xFF, 0xFF, 0x61, 0x62, 0x00, 0x01, 0x02};
    EXPECT_EQ(PayloadOf(actionOnChannel4(L"ab")), ab);
    EXPECT_EQ(ChannelAction(ab.data(), 17), actionOnChannel4(L"ab"));
    // Bits 7-1 of the flag byte are not read; bytes after N are not read.
    Bytes noisy = Concat(ab, {0xEE});
    // Bit 0 is still set, so preserveAction stays true. The size passed below is 18 while N is
    // still 17, which leaves the 0xEE outside the record.
    noisy[3] = 0xFF;
    EXPECT_EQ(ChannelAction(noisy.data(), 18), actionOnChannel4(L"ab"));

    // Blanks and an apostrophe would end or split the value in text form, so the name is printed
    // in single quotes with the apostrophe escaped. The action is printed as its index range,
    // [0,2) for two bytes, followed by the hex digits.
    const ChannelAction quoted = actionOnChannel4(L"it's a b");
    EXPECT_EQ(TextOf(quoted),
              "ChannelAction --preserveAction=true --channelNumber=4 --timeOffset=10 --addressTo=65528 "
              "--addressFrom=65535 --name='it\\'s a b' --action='[0,2) 0102'");
    EXPECT_EQ(ChannelAction(quoted.ToString()), quoted);
}

TEST(ChannelActionTest, NamesAndLengths)
{
    // N = 12: neither name nor action; no 0x00 up to N: all of it is the name.
    Bytes fixedOnly(kDefaultActionBytes.begin(), kDefaultActionBytes.end() - 1);
    // N has to be lowered along with the bytes; left at 13, it would ask for one byte more than
    // the 12 there are.
    fixedOnly[1] = 12;
    EXPECT_EQ(ChannelAction(fixedOnly.data(), 12), ChannelAction());
    const Bytes unended = Concat(fixedOnly, {0x41, 0x42});
    Bytes unendedWithN = unended;
    // 12 fixed bytes plus 0x41 and 0x42 make 14. No 0x00 comes before the record's end, so both
    // bytes become the name and nothing is left for the action.
    unendedWithN[1] = 14;
    const ChannelAction nameOnly(unendedWithN.data(), 14);
    EXPECT_EQ(nameOnly.name, L"AB");
    EXPECT_TRUE(nameOnly.action.empty());

    ChannelAction zurich;
    // Names travel as UTF-8: U+00FC becomes the two bytes 0xC3 0xBC, so six characters need seven
    // bytes and the ending 0x00.
    zurich.name = L"Z\u00FCrich";
    const Bytes zurichBytes = PayloadOf(zurich);
    EXPECT_EQ(Bytes(zurichBytes.begin() + 12, zurichBytes.end()),
              (Bytes{0x5A, 0xC3, 0xBC, 0x72, 0x69, 0x63, 0x68, 0x00}));
    EXPECT_EQ(ChannelAction(zurichBytes.data(), static_cast<std::uint32_t>(zurichBytes.size())).name, L"Z\u00FCrich");

    // A name that is no UTF-8 writes back the node's bytes unchanged.
    Bytes latin = Concat(fixedOnly, {0x5A, 0xFC, 0x72, 0x00, 0x09});
    // Sets only the low byte of N, which is enough for a record of 12 + 5 = 17 bytes.
    latin[1] = static_cast<std::uint8_t>(latin.size());
    const ChannelAction fromLatin(latin.data(), static_cast<std::uint32_t>(latin.size()));
    // 0xFC cannot be followed by 0x72 in UTF-8, so each of the three bytes gives one character.
    // Writing must not encode that character as UTF-8, as it did for the name above, or the record
    // would grow by a byte and N would change.
    EXPECT_EQ(fromLatin.name.size(), 3u);
    EXPECT_EQ(fromLatin.action, Bytes{0x09});
    EXPECT_EQ(PayloadOf(fromLatin), latin);
}

// The size passed to the reader is the size of these bytes; N inside them may say something else.
struct ActionSizeCase {
    std::string name;
    Bytes bytes;
    std::string error;
};

TEST(ChannelActionTest, SizeErrors)
{
    Bytes twenty(20, 0x00);
    // Both lambdas change the same twenty bytes and return a copy, so each case keeps its own N. A
    // record needs 2 bytes before N can be read, then at least N bytes. An N of 5 is refused
    // although 20 bytes are there, because the fixed part alone takes 12; the error still reports
    // N as the required size.
    const std::vector<ActionSizeCase> cases{
        {"one byte", {0x00}, "ChannelAction, unexpected size=1, required size=2"},
        {"N beyond the bytes", [&] { twenty[1] = 30; return twenty; }(),
         "ChannelAction, unexpected size=20, required size=30"},
        {"N below the fixed part", [&] { twenty[1] = 5; return twenty; }(),
         "ChannelAction, unexpected size=20, required size=5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf([&] { ChannelAction(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())); }),
                  c.error);
    }
    // In a message the size is what follows the sub-header.
    const Bytes cut = Concat({0x40}, Bytes(kDefaultActionBytes.begin(), kDefaultActionBytes.end() - 1));
    // 13 bytes are passed, the sub-header is one of them, and N still asks for 13.
    EXPECT_EQ(ErrorOf([&] { SchedulerActionAddChannelRequest(cut.data(), 13); }),
              "ChannelAction, unexpected size=12, required size=13");
}

TEST(ChannelActionTest, LongestRecordAndRefusal)
{
    // Fills the 16-bit N to its limit: 12 + 22 + 1 + 65500 = 65535, written as 0xFF 0xFF.
    ChannelAction longest;
    longest.name = std::wstring(22, L'n');
    longest.action = Bytes(65500, 0xA5);
    const Bytes written = PayloadOf(longest);
    ASSERT_EQ(written.size(), 65535u);
    EXPECT_EQ(written[0], 0xFF);
    EXPECT_EQ(written[1], 0xFF);
    EXPECT_EQ(ChannelAction(written.data(), 65535), longest);

    SchedulerActionAddChannelRequest request;
    request.channelAction = longest;
    // One more action byte makes 65536, which no longer fits into N, so writing has to refuse the
    // record instead of storing a length that wrapped round to 0.
    request.channelAction.action.push_back(0xA5);
    test::LogCapture log(0);
    // The byte already in the buffer shows whether a refused write leaves the caller's output
    // alone: nothing may be added, not even the sub-header.
    Bytes out{0xAA};
    const std::string error = ErrorOf([&] { request.GetBytes(out); });
    EXPECT_EQ(error.rfind("ChannelAction", 0), 0u) << error;
    EXPECT_EQ(out, Bytes{0xAA});
    // Writing through the envelope fails with the same message and puts no prefix of its own
    // before it.
    EXPECT_EQ(ErrorOf([&] { TavorinCommands(std::make_shared<SchedulerActionAddChannelRequest>(request)).GetBytes(); }),
              error);
    // One text for each of the two refused writes, so the envelope does not log the error a second
    // time.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{error, error}));
}

TEST(ChannelActionMessagesTest, ReadWriteAndPrint)
{
    const auto getChannel = command::MakerOf<SchedulerActionGetChannelResponse>();
    const auto active = command::MakerOf<SchedulerActionGetActiveChannelResponse>();
    const auto list = command::MakerOf<SchedulerActionGetChannelListResponse>();
    const auto remove = command::MakerOf<SchedulerActionDeleteChannelRequest>();
    const auto ask = command::MakerOf<SchedulerActionGetChannelRequest>();
    const auto add = command::MakerOf<SchedulerActionAddChannelRequest>();
    // A response to get channel or get active channel is told apart by size alone: two bytes are
    // sub-header and batch number, more bytes are contents, and the batch number then reads as 0.
    // So 0x42 0x09 is batch 9, but 0x42 0x09 0x0A is the data 09 0A. In a channel list each byte
    // after the sub-header is a channel number, possibly none. A delete request takes one channel
    // number and drops the 0x09 after it.
    checkMessages({
        {"add channel", add, Concat({0x40}, kDefaultActionBytes),
         "SchedulerActionAddChannelRequest --subtype=0 --channelAction=\"" + kDefaultActionText + "\"",
         Concat({0x40}, kDefaultActionBytes)},
        {"get channel, batch", getChannel, {0x41, 0x07},
         "SchedulerActionGetChannelResponse --subtype=1 --batchNumber=7",
         {0x41, 0x07}},
        {"get channel, record", getChannel, Concat({0x41}, kDefaultActionBytes),
         "SchedulerActionGetChannelResponse --subtype=1 --batchNumber=0 --channelAction=\"" + kDefaultActionText + "\"",
         Concat({0x41}, kDefaultActionBytes)},
        {"active channel, batch", active, {0x42, 0x09},
         "SchedulerActionGetActiveChannelResponse --subtype=2 --batchNumber=9 --channelData='[0,0) '", {0x42, 0x09}},
        {"active channel, data", active, {0x42, 0x09, 0x0A},
         "SchedulerActionGetActiveChannelResponse --subtype=2 --batchNumber=0 --channelData='[0,2) 090A'",
         {0x42, 0x09, 0x0A}},
        {"channel list", list, {0x44, 0x01, 0x03, 0x07},
         "SchedulerActionGetChannelListResponse --subtype=4 --channelNumber=1 --channelNumber=3 --channelNumber=7",
         {0x44, 0x01, 0x03, 0x07}},
        {"empty channel list", list, {0x44}, "SchedulerActionGetChannelListResponse --subtype=4", {0x44}},
        {"delete channel", remove, {0x43, 0x02, 0x09},
         "SchedulerActionDeleteChannelRequest --subtype=3 --channelNumber=2",
         {0x43, 0x02}},
        {"get channel request", ask, {0x41, 0x05}, "SchedulerActionGetChannelRequest --subtype=1 --channelNumber=5",
         {0x41, 0x05}},
    });
    // These messages need a byte after the sub-header, and their errors count the sub-header as
    // part of the size.
    const Bytes alone{0x43};
    EXPECT_EQ(ErrorOf([&] { SchedulerActionDeleteChannelRequest(alone.data(), 1); }),
              "SchedulerActionDeleteChannelRequest, unexpected size=1, required size=2");
    const Bytes activeAlone{0x42};
    EXPECT_EQ(ErrorOf([&] { SchedulerActionGetActiveChannelResponse(activeAlone.data(), 1); }),
              "SchedulerActionGetActiveChannelResponse, unexpected size=1, required size=2");
    EXPECT_EQ(ErrorOf([&] { SchedulerActionGetChannelResponse(activeAlone.data(), 1); }),
              "SchedulerActionGetChannelResponse, unexpected size=1, required size=2");
}

TEST(ChannelActionMessagesTest, BatchNumberOrContentsFromText)
{
    // One byte of data cannot be told from a batch number on the wire.
    const SchedulerActionGetActiveChannelResponse oneByte(
        L"SchedulerActionGetActiveChannelResponse --subtype=2 --batchNumber=3 --channelData='[0,1) 0A'");
    // Contents win over the batch number, so 3 is not written and the single data byte 0x0A takes
    // its place. Reading it back gives batch number 10 and no data.
    const Bytes written = PayloadOf(oneByte);
    EXPECT_EQ(written, (Bytes{0x42, 0x0A}));
    const SchedulerActionGetActiveChannelResponse back(written.data(), 2);
    EXPECT_EQ(back.batchNumber, 10);
    EXPECT_TRUE(back.channelData.empty());

    // With records and a batch number, the records travel.
    const SchedulerActionGetChannelResponse both(
        utils::str2wstr("SchedulerActionGetChannelResponse --subtype=1 --batchNumber=3 --channelAction=\"" +
                        kDefaultActionText + "\""));
    // The object keeps the batch number from the text, although the bytes below leave it out.
    EXPECT_EQ(both.batchNumber, 3);
    EXPECT_EQ(PayloadOf(both), Concat({0x41}, kDefaultActionBytes));
    // With neither records nor a batch number in the text, the default 255 is written as 0xFF.
    // That differs from a record read from bytes, where the batch number is 0.
    const SchedulerActionGetChannelResponse none(L"SchedulerActionGetChannelResponse --subtype=1");
    EXPECT_EQ(PayloadOf(none), (Bytes{0x41, 0xFF}));

    // A channel number is one byte, so 257 is cut to 257 - 256 = 1 without an error.
    const SchedulerActionGetChannelListResponse cut(L"SchedulerActionGetChannelListResponse --channelNumber=257");
    EXPECT_EQ(cut.channelNumbers, Bytes{0x01});
}

TEST(ChannelActionMessagesTest, NestedThreeLevelsInAnEnvelope)
{
    SchedulerActionAddChannelRequest request;
    request.channelAction = actionOnChannel4(L"it's a b");
    // The envelope gets a copy of the request, so the original can serve as the expected value
    // further down.
    const TavorinCommands envelope(std::make_shared<SchedulerActionAddChannelRequest>(request));
    const std::string text =
        "TavorinCommands --group=6 --type=1 --response=false --command=\"SchedulerActionAddChannelRequest --subtype=0 "
        "--channelAction=\"ChannelAction --preserveAction=true --channelNumber=4 --timeOffset=10 --addressTo=65528 "
        "--addressFrom=65535 --name='it\\'s a b' --action='[0,2) 0102'\"\"";
    // Three levels of double quotes stand inside each other without escapes; only the apostrophe
    // in the name is escaped. The text therefore ends in two quotes, one for the action and one
    // for the command.
    EXPECT_EQ(TextOf(envelope), text);
    const TavorinCommands back(utils::str2wstr(text));
    // A bare pointer into the command that back holds, so back has to live as long as read is
    // used.
    const auto* read = dynamic_cast<const SchedulerActionAddChannelRequest*>(back.GetCommand().get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->channelAction, request.channelAction);
    EXPECT_EQ(back.GetBytes(), envelope.GetBytes());
    // 0x1A is the length of the whole item, 26 bytes, and 0x40 the sub-header. The record's own N
    // is 0x0017 = 23: 12 fixed bytes, eight for the name, its 0x00 and two action bytes. With the
    // three bytes before the record that makes 26.
    const Bytes item{0x1A, 0xC6, 0x40, 0x00, 0x17, 0x04, 0x01, 0x00, 0x00, 0x00, 0x0A, 0xFF, 0xF8, 0xFF,
                     0xFF, 0x69, 0x74, 0x27, 0x73, 0x20, 0x61, 0x20, 0x62, 0x00, 0x01, 0x02};
    EXPECT_EQ(envelope.GetBytes(), item);
    EXPECT_EQ(TextOf(TavorinCommands(item)), text);

    // Repeats the round trip with an empty name and action, whose quoted texts have nothing to
    // read between the quotes.
    const TavorinCommands defaults(std::make_shared<SchedulerActionAddChannelRequest>());
    const TavorinCommands defaultsBack(defaults.ToString());
    const auto* readDefaults = dynamic_cast<const SchedulerActionAddChannelRequest*>(defaultsBack.GetCommand().get());
    ASSERT_NE(readDefaults, nullptr);
    EXPECT_EQ(readDefaults->channelAction, ChannelAction());
    EXPECT_EQ(defaultsBack.GetBytes(), defaults.GetBytes());
}

TEST(SchedulerDispatchTest, FromItems)
{
    // The sub-header splits into kind (upper 2 bits) and subtype (lower 6): 0x46 is kind 1,
    // subtype 6, and 0x3F is kind 0, subtype 63. An unknown kind or subtype is logged and does not
    // throw. Byte 1 of the third case is 0x26, so only bit 5 and the group 6 match a usual
    // response, and that is enough.
    const std::vector<test::ParseCase<Bytes>> cases{
        {"two bytes", {0x02, 0xC6}, "", {}},
        {"clear request", {0x03, 0xC6, 0x45}, "SchedulerActionClearRequest --subtype=5", {}},
        {"kind bits 6-7 of byte 1 and the length unchecked", {0x00, 0x26, 0x04, 0x00}, 
         "SchedulerTimedEventClearResponse --subtype=4 --result=true", {}},
        {"timed event 5", {0x03, 0xC6, 0x05}, "",
         {"SchedulerTimedEventCommand type unknown, schedulerTimedEventType= 5"}},
        {"timed event 63", {0x03, 0xE6, 0x3F}, "",
         {"SchedulerTimedEventCommand type unknown, schedulerTimedEventType= 63"}},
        {"channel action 6", {0x03, 0xC6, 0x46}, "",
         {"SchedulerChannelActionCommand type unknown, schedulerChannelActionType= 6"}},
        {"kind 2", {0x03, 0xC6, 0x80}, "", {"SchedulerCommand type unknown, SchedulerCommands= 2"}},
        {"kind 3", {0x03, 0xC6, 0xC0}, "", {"SchedulerCommand type unknown, SchedulerCommands= 3"}},
    };
    test::ExpectParsed(test::ReadingItems(&SchedulerCommand::Parse), cases);
    const Bytes getChannel{0x03, 0xC6, 0x41};
    // A known subtype with too few bytes throws, unlike an unknown one. The object needs a name,
    // since TavorinCommands(getChannel); would declare a new variable called getChannel.
    EXPECT_EQ(ErrorOf([&] { TavorinCommands envelope(getChannel); }),
              "SchedulerActionGetChannelRequest, unexpected size=1, required size=2");
    const Bytes clearResponse{0x03, 0xE6, 0x45};
    EXPECT_EQ(ErrorOf([&] { TavorinCommands envelope(clearResponse); }),
              "BoolValue unexpected size=0, required size=1");
    // The item that logs a text in the table above gives no line to a capture made with -2, and
    // the envelope still exists, with a null command.
    test::LogCapture quiet(-2);
    const Bytes unknown{0x03, 0xC6, 0x80};
    EXPECT_EQ(TavorinCommands(unknown).GetCommand(), nullptr);
    EXPECT_TRUE(quiet.Lines().empty());
}

TEST(SchedulerDispatchTest, FromTexts)
{
    // The common start of the texts for kind 1; the type option holds the kind, and the subtype
    // stands in the command's own text.
    const std::wstring head = L"TavorinCommands --group=6 --type=1 --response=false --command=";
    // The class follows from type, response and subtype, not from the first word of the command: a
    // clear request without a subtype reads as subtype 0 and becomes an add-channel request. The
    // type is cut to 8 bits, so 256 is kind 0, and it is 255 if not given. The subtype is not cut
    // to 6 bits here, so 65 is unknown rather than 1. Another group or none leaves no log text.
    const std::vector<test::ParseCase<std::wstring>> cases{
        {"clear", head + L"\"SchedulerActionClearRequest --subtype=5\"", "SchedulerActionClearRequest --subtype=5", {}},
        {"no subtype: add channel", head + L"\"SchedulerActionClearRequest\"",
         "SchedulerActionAddChannelRequest --subtype=0 --channelAction=\"" + kDefaultActionText + "\"", {}},
        {"response", L"TavorinCommands --group=6 --type=0 --response=true --command=\"X --subtype=4 --result=true\"",
         "SchedulerTimedEventClearResponse --subtype=4 --result=true", {}},
        {"kind 2", L"TavorinCommands --group=6 --type=2 --command=\"SchedulerActionClearRequest --subtype=5\"", "",
         {"SchedulerCommand type unknown, SchedulerCommands= 2"}},
        {"no type", L"TavorinCommands --group=6", "", {"SchedulerCommand type unknown, SchedulerCommands= 255"}},
        {"subtype beyond 6 bits", L"TavorinCommands --group=6 --type=1 --command=\"X --subtype=65\"", "",
         {"SchedulerChannelActionCommand type unknown, schedulerChannelActionType= 65"}},
        {"timed event 5", L"TavorinCommands --group=6 --type=256 --command=\"X --subtype=5\"", "",
         {"SchedulerTimedEventCommand type unknown, schedulerTimedEventType= 5"}},
        {"another group", L"TavorinCommands --group=5 --type=1 --command=\"X\"", "", {}},
        {"no group", L"TavorinCommands --type=1", "", {}},
    };
    test::ExpectParsed([](const std::wstring& text) { return SchedulerCommand::Parse(text); }, cases);
}

TEST(SchedulerDispatchTest, TextErrors)
{
    {
        test::LogCapture log(0);
        // A bad envelope is reported under the name of Parse and logged once, with the text that
        // is thrown.
        const std::string error = ErrorOf([] { SchedulerCommand::Parse(L"TavorinCommands --group=six"); });
        EXPECT_EQ(error.rfind("SchedulerCommand::Parse exception: ", 0), 0u) << error;
        EXPECT_EQ(log.Texts(), std::vector<std::string>{error});
    }
    // Only the start of the message is compared, up to the part that comes from the option parser.
    struct Bad {
        std::wstring text;
        std::string prefix;
    };
    // The bad value sits at a different depth in each case: in the subtype the dispatch reads
    // first, in a field of the message, and in a nested record. The prefix names the innermost
    // reader that failed, and the levels above add none.
    const std::vector<Bad> cases{
        {L"TavorinCommands --group=6 --type=1 --command=\"X --subtype=x\"", "SchedulerCommand exception: "},
        {L"TavorinCommands --group=6 --type=1 --command=\"X --subtype=1 --channelNumber=x\"",
         "SchedulerActionGetChannelRequest exception: "},
        {L"TavorinCommands --group=6 --type=1 --command=\"X --channelAction=\"C --timeOffset=-\"\"",
         "ChannelAction exception: "},
        {L"TavorinCommands --group=6 --type=0 --command=\"X --timedEvent=\"T --interval=z\"\"",
         "TimedEvent exception: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utils::wstr2str(c.text));
        // Declared outside the block because the envelope's message is compared with it after the
        // first capture has ended.
        std::string error;
        {
            test::LogCapture log(-1);
            error = ErrorOf([&] { SchedulerCommand::Parse(c.text); });
            EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << error;
            // Exactly one line, even for a nested record: the outer levels pass the exception on
            // without logging it again.
            ASSERT_EQ(log.Lines().size(), 1u);
            test::LogLine line;
            ASSERT_TRUE(test::ParseLogLine(log.Lines()[0], line));
            EXPECT_EQ(line.file, "data/command/SchedulerCommands.cpp");
            EXPECT_EQ(line.text, error);
        }
        // The envelope reports it as its own.
        test::LogCapture quiet(-2);
        // Errors in text get the envelope's prefix, while the size errors of items in the test
        // above pass through unchanged.
        EXPECT_EQ(ErrorOf([&] { TavorinCommands envelope(c.text); }), "TavorinCommands exception: " + error);
    }
}

TEST(SchedulerCommandTest, OptionDescriptions)
{
    // Joins each option's name and its parameter text, such as "subtype arg (=0)", so that one
    // comparison covers names, order and defaults.
    const auto keysOf = [](const boost::program_options::options_description& description) {
        std::vector<std::string> keys;
        for (const auto& option : description.options()) {
            keys.push_back(option->long_name() + " " + option->format_parameter());
        }
        return keys;
    };
    EXPECT_EQ(test::CaptionOf(SchedulerCommand::GetOptionDescription()), "Allowed SchedulerCommand options");
    EXPECT_EQ(SchedulerCommand::GetOptionDescription().find("subtype", false).description(),
              "The sub-type of the Timed Event or Event-Channel Action Command");
    EXPECT_EQ(test::CaptionOf(SchedulerActionClearRequest::GetOptionDescription()),
              "Allowed SchedulerActionClearRequest options");
    EXPECT_EQ(keysOf(SchedulerActionClearRequest::GetOptionDescription()),
              std::vector<std::string>{"subtype arg (=0)"});
    // A response lists the subtype first and then the result that it takes from BoolValue; the
    // false default prints as 0.
    EXPECT_EQ(keysOf(SchedulerActionClearResponse::GetOptionDescription()),
              (std::vector<std::string>{"subtype arg (=0)", "result arg (=0)"}));
    // Options for nested records show no default, because a missing record is no text to parse.
    // The 255 is the batch number that a text without the option gets.
    EXPECT_EQ(keysOf(SchedulerTimedEventGetAllResponse::GetOptionDescription()),
              (std::vector<std::string>{"subtype arg (=0)", "batchNumber arg (=255)", "timedEvent arg"}));
    EXPECT_EQ(keysOf(SchedulerActionAddChannelRequest::GetOptionDescription()),
              (std::vector<std::string>{"subtype arg (=0)", "channelAction arg"}));
    // The address defaults are those of the default record, 65528 = 0xFFF8 and 65535 = 0xFFFF.
    EXPECT_EQ(keysOf(ChannelAction::GetOptionDescription()),
              (std::vector<std::string>{"preserveAction arg (=0)", "channelNumber arg (=0)", "timeOffset arg (=0)",
                                        "addressTo arg (=65528)", "addressFrom arg (=65535)", "name arg",
                                        "action arg"}));
    EXPECT_EQ(test::CaptionOf(SchedulerTimedEventGetLastResponse::GetOptionDescription()),
              "Allowed SchedulerTimedEventGetLastResponse options");
}

}  // namespace
}  // namespace tavorin
