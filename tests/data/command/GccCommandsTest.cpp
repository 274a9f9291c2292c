/*
 * Checks the group 7 messages in the two forms they take, payload bytes and option text, and the
 * dispatch that picks a class from the IDs in the sub-header. The message tests build objects from
 * fields, bytes or text, compare them with literal bytes and texts, and in several cases send them
 * through a TavorinCommands envelope to see that the same message returns. The dispatch tests
 * start from whole envelope items or envelope texts and also compare what was logged. Larger sets
 * of cases sit in tables run by one loop, where SCOPED_TRACE names the failing row. The tests
 * share only constant prefixes and small helpers, so they can run in any order.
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
#include "data/command/GccCommands.h"
#include "support/CommandCases.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::Concat;
using test::ErrorOf;
using test::PayloadOf;
using test::PrintedOf;
using test::TextOf;
using Make = std::function<std::shared_ptr<TavorinCommand>(const Bytes&)>;
using Id = VyraDAQDescriptorID;

// Wraps the byte constructor of Message in a Make, so that one table can hold cases for different
// classes. The lambda returns shared_ptr<Message>, which std::function converts to a pointer to
// the base. An exception from the constructor passes through the Make to whoever calls it.
template <class Message>
Make from()
{
    return [](const Bytes& bytes) {
        return std::make_shared<Message>(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    };
}

// The leading space lets this follow a class name directly. Text carries the configuration type as
// 12, while the payload carries it two higher, as 0x0E. Despite its name it also serves the
// wake-up, GPIO and calibration texts, which have the same two IDs.
const std::string kTedsHeader = " --gccDescriptorTypeID=2 --gccConfigTypeID=12";

// ---- Sub-header ----

TEST(GccCommandTest, SubHeaderFromBytes)
{
    // The size is checked in two stages, and the error names the stage that failed. One byte is
    // too few for the 2 that GCCCommand needs; four bytes get past that and fail the 5 needed by
    // GCCCommandVyra.
    const Bytes one{0x02};
    EXPECT_EQ(ErrorOf([&] { GCCCommandVyraTEDSReadRequest(one.data(), 1); }),
              "GCCCommand, unexpected size=1, required size=2");
    const Bytes four{0x02, 0x0E, 0x01, 0x0F};
    EXPECT_EQ(ErrorOf([&] { GCCCommandVyraTEDSReadRequest(four.data(), 4); }),
              "GCCCommandVyra, unexpected size=4, required size=5");
    // 0x0E less 2 is 12, CONFIG_SINGLE_AXIS. Function 15 with command 3 does not belong to a TEDS
    // read, which is 8 with 2, yet the class keeps the IDs it was given and writes the same five
    // bytes back. Matching IDs to a class is the work of the dispatch, not of the constructor.
    const Bytes five{0x02, 0x0E, 0x01, 0x0F, 0x03};
    const GCCCommandVyraTEDSReadRequest request(five.data(), 5);
    EXPECT_EQ(request.gccDescriptorTypeID, 2);
    EXPECT_EQ(request.gccConfigTypeID, CONFIG_SINGLE_AXIS);
    EXPECT_EQ(request.channelMask, 1);
    EXPECT_EQ(request.channelDescriptorID, 15);
    EXPECT_EQ(request.commandID, 3);
    EXPECT_EQ(PayloadOf(request), five);
    // The group is not among the five payload bytes. It comes from the class, and the envelope
    // writes it, as the 7 in the 0xC7 of the items further down.
    EXPECT_EQ(request.GetGroup(), 7u);
    EXPECT_EQ(request.GetType(), 0);
    EXPECT_FALSE(request.IsResponse());
}

TEST(GccCommandTest, SubHeaderFromText)
{
    // Nothing given: descriptor type 0, configuration type 255 written as 255 + 2 cut to 8 bits.
    EXPECT_EQ(PayloadOf(GCCCommandVyraTEDSReadRequest(L"GCCCommandVyraTEDSReadRequest")),
              (Bytes{0x00, 0x01, 0x00, 0x00, 0x00}));
    // The text's IDs are kept whatever class reads them.
    const GCCCommandVyraTEDSReadRequest other(
        L"GCCCommandVyraTEDSReadRequest --gccDescriptorTypeID=258 --gccConfigTypeID=12 --channelMask=3 "
        L"--channelDescriptorID=10 --commandID=0");
    // 258 is 0x102 and only its low 8 bits stay, giving 0x02. The text printed next also says 2,
    // so the cut happens when the text is read and not when the payload is written.
    EXPECT_EQ(PayloadOf(other), (Bytes{0x02, 0x0E, 0x03, 0x0A, 0x00}));
    EXPECT_EQ(TextOf(other), "GCCCommandVyraTEDSReadRequest" + kTedsHeader +
                                 " --channelMask=3 --channelDescriptorID=10 --commandID=0");
}

// ---- Messages built from fields ----

struct FieldCase {
    std::string name;
    // Held through the base so that one table can mix classes, and shared because the same object
    // is later handed to an envelope.
    std::shared_ptr<TavorinCommand> message;
    Bytes bytes;
    std::string text;
};

// Gives the option text of a whole sub-header, ready to follow a class name. sub(2, 8, 0) yields
// the two type IDs and then " --channelMask=2 --channelDescriptorID=8 --commandID=0". The numbers
// print in decimal, so a mask of 0x80 in the bytes is matched by sub(128, ...).
std::string sub(unsigned mask, unsigned descriptor, unsigned command)
{
    return kTedsHeader + " --channelMask=" + std::to_string(mask) + " --channelDescriptorID=" +
           std::to_string(descriptor) + " --commandID=" + std::to_string(command);
}

// These constructors take the channel mask and the message's own fields; the class supplies the
// other four sub-header bytes. GCCCommandVyraTEDSReadRequest(4), for example, must give 02 0E 04
// 08 02.
TEST(GccCommandTest, FromFieldsWriteAndPrint)
{
    // The hex dump puts a space after each full group of four bytes, so five bytes print as
    // '01020304 05' and four print as '01020304 ' with a trailing space that belongs to the
    // expected text. A GPIO value is written as 16 bits, high byte first, followed by two zero
    // bytes: 1 becomes 00 01 00 00. Floats are big-endian IEEE 754 singles, so 0.5 is 3F 00 00 00
    // and 2 is 40 00 00 00.
    const std::vector<FieldCase> cases{
        {"TEDS set mode", std::make_shared<GCCCommandVyraTEDSSetModeRequest>(2, VyraDAQTEDSMode{1}),
         {0x02, 0x0E, 0x02, 0x08, 0x00, 0x01}, "GCCCommandVyraTEDSSetModeRequest" + sub(2, 8, 0) + " --mode=1"},
        {"TEDS write", std::make_shared<GCCCommandVyraTEDSWriteRequest>(1, Bytes{1, 2, 3, 4, 5}),
         {0x02, 0x0E, 0x01, 0x08, 0x01, 1, 2, 3, 4, 5},
         "GCCCommandVyraTEDSWriteRequest" + sub(1, 8, 1) + " --inbound='[0,5) 01020304 05'"},
        {"TEDS write of four bytes", std::make_shared<GCCCommandVyraTEDSWriteRequest>(1, Bytes{1, 2, 3, 4}),
         {0x02, 0x0E, 0x01, 0x08, 0x01, 1, 2, 3, 4},
         "GCCCommandVyraTEDSWriteRequest" + sub(1, 8, 1) + " --inbound='[0,4) 01020304 '"},
        {"TEDS read", std::make_shared<GCCCommandVyraTEDSReadRequest>(4), {0x02, 0x0E, 0x04, 0x08, 0x02},
         "GCCCommandVyraTEDSReadRequest" + sub(4, 8, 2)},
        {"wake-up get", std::make_shared<GCCCommandVyraWakeupGetTriggerTimeRequest>(0x80),
         {0x02, 0x0E, 0x80, 0x0A, 0x00}, "GCCCommandVyraWakeupGetTriggerTimeRequest" + sub(128, 10, 0)},
        {"wake-up log", std::make_shared<GCCCommandVyraWakeupLogTriggerTimeRequest>(2),
         {0x02, 0x0E, 0x02, 0x0A, 0x01}, "GCCCommandVyraWakeupLogTriggerTimeRequest" + sub(2, 10, 1)},
        {"GPIO get", std::make_shared<GCCCommandVyraGPIOGetRequest>(8), {0x02, 0x0E, 0x08, 0x0E, 0x00},
         "GCCCommandVyraGPIOGetRequest" + sub(8, 14, 0)},
        {"GPIO set", std::make_shared<GCCCommandVyraGPIOSetRequest>(1, 1),
         {0x02, 0x0E, 0x01, 0x0E, 0x01, 0x00, 0x01, 0x00, 0x00}, "GCCCommandVyraGPIOSetRequest" + sub(1, 14, 1) +
                                                                    " --value=1"},
        {"GPIO toggle", std::make_shared<GCCCommandVyraGPIOToggleRequest>(4), {0x02, 0x0E, 0x04, 0x0E, 0x02},
         "GCCCommandVyraGPIOToggleRequest" + sub(4, 14, 2)},
        {"GPIO trigger time", std::make_shared<GCCCommandVyraGPIOGetTriggerTimeRequest>(1),
         {0x02, 0x0E, 0x01, 0x0E, 0x03}, "GCCCommandVyraGPIOGetTriggerTimeRequest" + sub(1, 14, 3)},
        {"calibration get all", std::make_shared<GCCCommandVyraUserCalibrationGetAllRequest>(1),
         {0x02, 0x0E, 0x01, 0x0F, 0x00}, "GCCCommandVyraUserCalibrationGetAllRequest" + sub(1, 15, 0)},
        {"calibration get current", std::make_shared<GCCCommandVyraUserCalibrationGetCurrentRequest>(1),
         {0x02, 0x0E, 0x01, 0x0F, 0x01}, "GCCCommandVyraUserCalibrationGetCurrentRequest" + sub(1, 15, 1)},
        {"calibration add", std::make_shared<GCCCommandVyraUserCalibrationAddRequest>(1, 0.5F, 2.0F),
         {0x02, 0x0E, 0x01, 0x0F, 0x02, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00},
         "GCCCommandVyraUserCalibrationAddRequest" + sub(1, 15, 2) + " --offset=0.5 --gain=2"},
        {"calibration remove", std::make_shared<GCCCommandVyraUserCalibrationRemoveRequest>(4, 7),
         {0x02, 0x0E, 0x04, 0x0F, 0x03, 0x07},
         "GCCCommandVyraUserCalibrationRemoveRequest" + sub(4, 15, 3) + " --tableIndex=7"},
        {"calibration clear", std::make_shared<GCCCommandVyraUserCalibrationClearAllRequest>(16),
         {0x02, 0x0E, 0x10, 0x0F, 0x04}, "GCCCommandVyraUserCalibrationClearAllRequest" + sub(16, 15, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PayloadOf(*c.message), c.bytes);
        EXPECT_EQ(TextOf(*c.message), c.text);
        EXPECT_FALSE(c.message->IsResponse());
        // Through an envelope text and an item, the same message comes back.
        const TavorinCommands byText(TavorinCommands(c.message).ToString());
        // A fatal assertion is needed because the next line dereferences the pointer. It leaves
        // the whole test, so the rows after a failing one are not run.
        ASSERT_NE(byText.GetCommand(), nullptr);
        EXPECT_EQ(TextOf(*byText.GetCommand()), c.text);
        const TavorinCommands byItem(TavorinCommands(c.message).GetBytes());
        ASSERT_NE(byItem.GetCommand(), nullptr);
        EXPECT_EQ(TextOf(*byItem.GetCommand()), c.text);
    }
}

// ---- Messages read from bytes ----

struct ByteCase {
    std::string name;
    // Stored as a function and not as a finished message, since some rows expect the constructor
    // to throw and that must happen inside the loop.
    Make make;
    Bytes bytes;
    std::string result;  // the text form, or the error
    Bytes written;       // empty: the bytes themselves
};

// Rows hold the payload alone, without the two envelope bytes. Sizes are lower bounds for the
// fixed-length classes: surplus bytes are accepted and dropped, so a TEDS read request given six
// bytes writes five. The TEDS read response differs, since whatever follows the sub-header is its
// data, even when that is nothing.
TEST(GccCommandTest, FromBytes)
{
    // Only the first four bytes of a sub-header. The row appends the command ID and then the body,
    // so Concat(teds, {0x00, 0xF1}) is a six-byte set mode request for channel mask 2.
    const Bytes teds{0x02, 0x0E, 0x02, 0x08};
    const Bytes gpio{0x02, 0x0E, 0x01, 0x0E};
    const Bytes calibration{0x02, 0x0E, 0x01, 0x0F};
    // Set mode masks its byte, so 0xF1 is read as 1. A result byte of 0x07 counts as true and is
    // written back as 0x01. A required size normally includes the sub-header, but BoolValue counts
    // just the bytes after it, hence "size=0" for a five-byte response. GPIO values need seven
    // bytes to read although nine are written, because the value occupies bytes 5 and 6: 01 2C is
    // 300.
    const std::vector<ByteCase> cases{
        {"set mode keeps the low 4 bits", from<GCCCommandVyraTEDSSetModeRequest>(), Concat(teds, {0x00, 0xF1}),
         "GCCCommandVyraTEDSSetModeRequest" + sub(2, 8, 0) + " --mode=1", Concat(teds, {0x00, 0x01})},
        {"set mode without its byte", from<GCCCommandVyraTEDSSetModeRequest>(), Concat(teds, {0x00}),
         "GCCCommandVyraTEDSSetModeRequest, unexpected size=5, required size=6", {}},
        {"set mode response without result", from<GCCCommandVyraTEDSSetModeResponse>(), Concat(teds, {0x00}),
         "BoolValue unexpected size=0, required size=1", {}},
        {"set mode response", from<GCCCommandVyraTEDSSetModeResponse>(), Concat(teds, {0x00, 0x07}),
         "GCCCommandVyraTEDSSetModeResponse" + sub(2, 8, 0) + " --result=true", Concat(teds, {0x00, 0x01})},
        {"write response", from<GCCCommandVyraTEDSWriteResponse>(), Concat(teds, {0x01, 0x00}),
         "GCCCommandVyraTEDSWriteResponse" + sub(2, 8, 1) + " --result=false", {}},
        {"read response without bytes", from<GCCCommandVyraTEDSReadResponse>(), Concat(teds, {0x02}),
         "GCCCommandVyraTEDSReadResponse" + sub(2, 8, 2) + " --outbound='[0,0) '", {}},
        {"read response", from<GCCCommandVyraTEDSReadResponse>(), Concat(teds, {0x02, 0xAB, 0xCD}),
         "GCCCommandVyraTEDSReadResponse" + sub(2, 8, 2) + " --outbound='[0,2) ABCD'", {}},
        {"read request ignores more", from<GCCCommandVyraTEDSReadRequest>(), Concat(teds, {0x02, 0x55}),
         "GCCCommandVyraTEDSReadRequest" + sub(2, 8, 2), Concat(teds, {0x02})},
        {"GPIO set from nine", from<GCCCommandVyraGPIOSetRequest>(), Concat(gpio, {0x01, 0x00, 0x01, 0x00, 0x00}),
         "GCCCommandVyraGPIOSetRequest" + sub(1, 14, 1) + " --value=1", {}},
        {"GPIO set from seven", from<GCCCommandVyraGPIOSetRequest>(), Concat(gpio, {0x01, 0x00, 0x01}),
         "GCCCommandVyraGPIOSetRequest" + sub(1, 14, 1) + " --value=1", Concat(gpio, {0x01, 0x00, 0x01, 0x00, 0x00})},
        {"GPIO set from six", from<GCCCommandVyraGPIOSetRequest>(), Concat(gpio, {0x01, 0x00}),
         "GCCCommandVyraGPIOSetRequest, unexpected size=6, required size=7", {}},
        {"GPIO get response", from<GCCCommandVyraGPIOGetResponse>(), Concat(gpio, {0x00, 0x01, 0x2C}),
         "GCCCommandVyraGPIOGetResponse" + sub(1, 14, 0) + " --value=300", Concat(gpio, {0x00, 0x01, 0x2C, 0, 0})},
        {"GPIO get response short", from<GCCCommandVyraGPIOGetResponse>(), Concat(gpio, {0x00, 0x01}),
         "GCCCommandVyraGPIOGetResponse, unexpected size=6, required size=7", {}},
        {"GPIO get request ignores more", from<GCCCommandVyraGPIOGetRequest>(), {0x02, 0x0E, 0x08, 0x0E, 0x00, 0x09},
         "GCCCommandVyraGPIOGetRequest" + sub(8, 14, 0), {0x02, 0x0E, 0x08, 0x0E, 0x00}},
        {"GPIO trigger time", from<GCCCommandVyraGPIOGetTriggerTimeResponse>(),
         {0x02, 0x0E, 0x02, 0x0E, 0x03, 0x00, 0x01, 0x00, 0x00},
         "GCCCommandVyraGPIOGetTriggerTimeResponse" + sub(2, 14, 3) + " --sampleCounter=65536", {}},
        {"GPIO trigger time short", from<GCCCommandVyraGPIOGetTriggerTimeResponse>(),
         {0x02, 0x0E, 0x02, 0x0E, 0x03, 0x00, 0x01, 0x00},
         "GCCCommandVyraGPIOGetTriggerTimeResponse, unexpected size=8, required size=9", {}},
        {"GPIO toggle response", from<GCCCommandVyraGPIOToggleResponse>(), Concat(gpio, {0x02, 0x01}),
         "GCCCommandVyraGPIOToggleResponse" + sub(1, 14, 2) + " --result=true", {}},
        {"GPIO toggle response short", from<GCCCommandVyraGPIOToggleResponse>(), Concat(gpio, {0x02}),
         "BoolValue unexpected size=0, required size=1", {}},
        {"largest trigger time", from<GCCCommandVyraWakeupGetTriggerTimeResponse>(),
         {0x02, 0x0E, 0x01, 0x0A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
         "GCCCommandVyraWakeupGetTriggerTimeResponse" + sub(1, 10, 0) + " --sampleCounter=4294967295", {}},
        {"event short", from<GCCCommandVyraWakeupLogTriggerTimeEvent>(), {0x02, 0x0E, 0x01, 0x0A, 0x02, 0x00},
         "GCCCommandVyraWakeupLogTriggerTimeEvent, unexpected size=6, required size=9", {}},
        {"log response", from<GCCCommandVyraWakeupLogTriggerTimeResponse>(), {0x02, 0x0E, 0x01, 0x0A, 0x01, 0x01},
         "GCCCommandVyraWakeupLogTriggerTimeResponse" + sub(1, 10, 1) + " --result=true", {}},
        {"calibration add", from<GCCCommandVyraUserCalibrationAddRequest>(),
         Concat(calibration, {0x02, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}),
         "GCCCommandVyraUserCalibrationAddRequest" + sub(1, 15, 2) + " --offset=0.5 --gain=2", {}},
        {"calibration add short", from<GCCCommandVyraUserCalibrationAddRequest>(),
         Concat(calibration, {0x02, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00}),
         "GCCCommandVyraUserCalibrationAddRequest, unexpected size=12, required size=13", {}},
        {"calibration remove short", from<GCCCommandVyraUserCalibrationRemoveRequest>(), Concat(calibration, {0x03}),
         "GCCCommandVyraUserCalibrationRemoveRequest, unexpected size=5, required size=6", {}},
        {"calibration current", from<GCCCommandVyraUserCalibrationGetCurrentResponse>(),
         Concat(calibration, {0x01, 0x09, 0x2A}),
         "GCCCommandVyraUserCalibrationGetCurrentResponse" + sub(1, 15, 1) + " --tableIndex=9 --rssDistance=42", {}},
        {"calibration current short", from<GCCCommandVyraUserCalibrationGetCurrentResponse>(),
         Concat(calibration, {0x01, 0x09}),
         "GCCCommandVyraUserCalibrationGetCurrentResponse, unexpected size=6, required size=7", {}},
        {"calibration clear response", from<GCCCommandVyraUserCalibrationClearAllResponse>(),
         Concat(calibration, {0x04, 0x01}),
         "GCCCommandVyraUserCalibrationClearAllResponse" + sub(1, 15, 4) + " --result=true", {}},
        {"sub-header short for an acknowledge", from<GCCCommandVyraUserCalibrationAddResponse>(), calibration,
         "GCCCommandVyra, unexpected size=4, required size=5", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TavorinCommand> message;
        // When the constructor throws, the assignment does not happen and message stays null. That
        // null tells error rows from text rows; a row that expects an error but does build a
        // message fails at the text comparison below.
        const std::string error = ErrorOf([&] { message = c.make(c.bytes); });
        if (!message) {
            EXPECT_EQ(error, c.result);
            continue;
        }
        EXPECT_EQ(TextOf(*message), c.result);
        // Rows whose input already has the written form leave the field empty. The others state
        // their own result: a GPIO set read from seven bytes is written as nine.
        const Bytes written = c.written.empty() ? c.bytes : c.written;
        EXPECT_EQ(PayloadOf(*message), written);
        // The text form reads back to the same message.
        const TavorinCommands byText(TavorinCommands(message).ToString());
        ASSERT_NE(byText.GetCommand(), nullptr);
        EXPECT_EQ(TextOf(*byText.GetCommand()), c.result);
        // Compared with the written form and not with the input, because bits and bytes dropped at
        // the first reading are absent from the text as well.
        EXPECT_EQ(PayloadOf(*byText.GetCommand()), written);
    }
}

// ---- Messages read from their own text ----

TEST(GccCommandTest, FromText)
{
    // 18 is 0x12. The field and the text keep 18, and the cut to the low 4 bits comes only on
    // writing, giving 0x02. Text and payload can therefore disagree for a mode above 15.
    const GCCCommandVyraTEDSSetModeRequest mode(L"GCCCommandVyraTEDSSetModeRequest --mode=18");
    EXPECT_EQ(static_cast<unsigned>(mode.mode), 18u);
    EXPECT_EQ(TextOf(mode).substr(TextOf(mode).rfind(' ')), " --mode=18");
    EXPECT_EQ(PayloadOf(mode).back(), 0x02);

    // 65536 is 0x10000, whose low 16 bits are 0. Here the cut happens on reading, since the field
    // itself already holds 0. Leaving the option out gives 0 too, so the two texts build equal
    // values.
    EXPECT_EQ(GCCCommandVyraGPIOSetRequest(L"GCCCommandVyraGPIOSetRequest --value=65536").value, 0);
    EXPECT_EQ(GCCCommandVyraGPIOSetRequest(L"GCCCommandVyraGPIOSetRequest").value, 0);

    // With no options at all the fields take their defaults, 255 and 100, and nothing is thrown.
    const GCCCommandVyraUserCalibrationGetCurrentResponse current(L"GCCCommandVyraUserCalibrationGetCurrentResponse");
    EXPECT_EQ(current.tableIndex, 255);
    EXPECT_EQ(current.rssDistance, 100);

    // The first word is not compared with the class name, so "W" does as well. The option accepts
    // the dump form, where "[0,5)" gives the range and is not data, and also plain hex after 0x
    // with mixed letter case.
    const GCCCommandVyraTEDSWriteRequest write(L"W --inbound='[0,5) 01020304 05'");
    EXPECT_EQ(write.inbound, (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(GCCCommandVyraTEDSWriteRequest(L"W --inbound=0x0a0B").inbound, (Bytes{0x0A, 0x0B}));
}

struct FloatCase {
    float offset;
    std::string printed;
    // What parsing the printed digits yields; it differs from offset once the value needs more
    // than six digits.
    float readBack;
};

// Passing a float through text can lose precision: 1.23456789F prints as 1.23457 and comes back as
// 1.23457F. Whoever needs the exact value has to use the payload, which holds all 32 bits.
TEST(GccCommandTest, FloatsPrintSixSignificantDigits)
{
    // The last two rows cover the switch to exponent form, which the default formatting makes for
    // exponents below -4 or from 6 upwards, so 1e6F prints as 1e+06 and not as 1000000.
    const std::vector<FloatCase> cases{
        {0.1F, "0.1", 0.1F},
        {1.23456789F, "1.23457", 1.23457F},
        {1e-7F, "1e-07", 1e-7F},
        {1e6F, "1e+06", 1e6F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        const GCCCommandVyraUserCalibrationAddRequest request(1, c.offset, 2.0F);
        const std::string text = TextOf(request);
        EXPECT_NE(text.find(" --offset=" + c.printed + " --gain=2"), std::string::npos) << text;
        // An exact comparison is possible because the readBack literal is rounded from the same
        // decimal digits that the text contains.
        EXPECT_EQ(GCCCommandVyraUserCalibrationAddRequest(utils::str2wstr(text)).offset, c.readBack);
    }
}

// ---- The calibration table ----

struct TableCase {
    std::string name;
    Bytes tail;  // after the sub-header 02 0E 01 0F 00
    // The entries that must survive, including those found before the parser stopped at a
    // mismatch.
    std::vector<GCCCommandVyraUserCalibrationEntry> entries;
    // The complete list of expected log lines, in order. An empty list means that parsing must log
    // nothing.
    std::vector<std::string> logged;
};

// Channel mask 1, function 15, command 0. These five bytes are the reason why positions in the
// logged mismatches start at 5.
const Bytes kGetAllHeader{0x02, 0x0E, 0x01, 0x0F, 0x00};
const Bytes kZeroOne{0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00};  // offset 0, gain 1

// Lets the tables write the ID list in braces. As ids is a named parameter, the constructor
// receives an lvalue.
GCCCommandVyraUserCalibrationEntry entryOf(float offset, float gain, std::vector<Id> ids)
{
    return GCCCommandVyraUserCalibrationEntry(offset, gain, ids);
}

// An entry is a 4-byte offset, a 4-byte gain, a count byte and then that many descriptor records.
// In a mismatch line, "offset" is the position in the whole message where parsing stopped and
// "max_size" is the message's size. One entry without records ends at 5 + 9 = 14, so a stray byte
// after it is reported as offset 14 of 15. A mismatch is logged but not thrown.
TEST(GccCommandTest, CalibrationTableFromBytes)
{
    const std::string line = "GCCCommandVyraUserCalibrationEntry mismatch offset=";
    // Only the ID of a record is kept; its other bytes are stepped over, by a length that depends
    // on the record. ID 0 takes three bytes, so 14 + 3 = 17 ends that message exactly. The unknown
    // ID 0x14 takes two. ID 0x10 followed by 5 takes seven and moves the position to 21 in a
    // message of 16, yet its ID stays in the entry. A record needs two bytes to be read at all, so
    // a lone 0x0F adds no ID. With two entries, the second is found only if the first one's record
    // lengths are right.
    const std::vector<TableCase> cases{
        {"no entry", {}, {}, {}},
        {"one entry without IDs", Concat(kZeroOne, {0x00}), {entryOf(0, 1, {})}, {}},
        {"one byte more", Concat(kZeroOne, {0x00, 0x77}), {entryOf(0, 1, {})}, {line + "14 max_size=15"}},
        {"no whole entry", kZeroOne, {}, {line + "5 max_size=13"}},
        {"one byte", {0x00}, {}, {line + "5 max_size=6"}},
        {"a record of three bytes", Concat(kZeroOne, {0x01, 0x00, 0xAA, 0xBB}), {entryOf(0, 1, {Id::InputStage})}, {}},
        {"count without records", Concat(kZeroOne, {0x01}), {entryOf(0, 1, {})}, {line + "14 max_size=14"}},
        {"a record without its parameter byte", Concat(kZeroOne, {0x01, 0x0F}), {entryOf(0, 1, {})},
         {line + "14 max_size=15"}},
        {"one record of two", Concat(kZeroOne, {0x02, 0x00, 0xAA, 0xBB}), {entryOf(0, 1, {Id::InputStage})},
         {line + "17 max_size=17"}},
        {"unknown ID", Concat(kZeroOne, {0x01, 0x14, 0x02}), {entryOf(0, 1, {Id::Unknown})}, {}},
        {"record past the end", Concat(kZeroOne, {0x01, 0x10, 0x05}), {entryOf(0, 1, {Id::Metadata})},
         {line + "21 max_size=16"}},
        {"two entries",
         Concat(Concat(kZeroOne, {0x02, 0x0F, 0x01, 0x0E, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                {0x40, 0x00, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00, 0x00}),
         {entryOf(0, 1, {Id::UserCalibration, Id::UserGPIO}), entryOf(2, -1, {})}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Concat(kGetAllHeader, c.tail);
        test::LogCapture log(-2);
        const GCCCommandVyraUserCalibrationGetAllResponse response(bytes.data(),
                                                                   static_cast<std::uint32_t>(bytes.size()));
        EXPECT_EQ(log.Texts(), c.logged);
        // rawdata keeps the whole tail, also the bytes that no entry accounts for. This is what
        // allows a table with a mismatch to be written back without loss.
        EXPECT_EQ(response.rawdata, c.tail);
        // Fatal, because the loop below indexes response.entry with the expected count.
        ASSERT_EQ(response.entry.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(response.entry[i].offset, c.entries[i].offset);
            EXPECT_EQ(response.entry[i].gain, c.entries[i].gain);
            EXPECT_EQ(response.entry[i].descriptor, c.entries[i].descriptor);
        }
        // Written back unchanged, from the object and from its text.
        EXPECT_EQ(PayloadOf(response), bytes);
        // The text holds both rawdata and the parsed entries. After "one byte more" the rebuilt
        // message must still end in 0x77, a byte found only in rawdata, so rawdata decides the
        // payload when both are given.
        const GCCCommandVyraUserCalibrationGetAllResponse again(response.ToString());
        EXPECT_EQ(PayloadOf(again), bytes);
        EXPECT_EQ(again.ToString(), response.ToString());
    }
}

TEST(GccCommandTest, CalibrationTableText)
{
    const Bytes bytes = Concat(kGetAllHeader, Concat(kZeroOne, {0x00}));
    const GCCCommandVyraUserCalibrationGetAllResponse response(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const std::string text = "GCCCommandVyraUserCalibrationGetAllResponse" + sub(1, 15, 0) +
                             " --rawdata='[0,9) 00000000 3F800000 00'"
                             " --entry=\"GCCCommandVyraUserCalibrationEntry --offset=0 --gain=1\"";
    EXPECT_EQ(TextOf(response), text);
    // The message text has double quotes of its own around the entry and is placed, unescaped,
    // between those of --command. The envelope must still give back the full 14-byte payload.
    const TavorinCommands envelope(utils::str2wstr("TavorinCommands --group=7 --type=0 --response=true --command=\"" +
                                                   text + "\""));
    ASSERT_NE(envelope.GetCommand(), nullptr);
    EXPECT_EQ(PayloadOf(*envelope.GetCommand()), bytes);
    // The length byte counts itself and the flag byte: 2 + 14 = 16, or 0x10. 0xE7 is 0xC7 with the
    // response flag 0x20 set.
    EXPECT_EQ(envelope.GetBytes(), Concat({0x10, 0xE7}, bytes));

    // A bare sub-header is a valid empty table. It prints an empty dump and no --entry option.
    const GCCCommandVyraUserCalibrationGetAllResponse empty(kGetAllHeader.data(), 5);
    EXPECT_EQ(TextOf(empty), "GCCCommandVyraUserCalibrationGetAllResponse" + sub(1, 15, 0) + " --rawdata='[0,0) '");

    // Entries given alone are written with one byte per ID.
    const GCCCommandVyraUserCalibrationGetAllResponse built(utils::str2wstr(
        "X" + sub(1, 15, 0) + " --entry=\"E --descriptor=15\" --entry=\"E --offset=-2.5 --gain=3\""));
    EXPECT_EQ(PayloadOf(built), Concat(kGetAllHeader, {0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x01, 0x0F,
                                                     0xC0, 0x20, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x00}));
}

TEST(GccCommandTest, CalibrationEntryText)
{
    // Repeated --descriptor options add up in the order given. 260 is 0x104 and keeps its low 8
    // bits, so it becomes 4, HardwareGain, and prints as 4.
    const GCCCommandVyraUserCalibrationEntry entry(
        L"GCCCommandVyraUserCalibrationEntry --descriptor=3 --descriptor=260");
    EXPECT_EQ(entry.offset, 0.0F);
    EXPECT_EQ(entry.gain, 1.0F);
    EXPECT_EQ(entry.descriptor, (std::vector<Id>{Id::DCAFrontEnd, Id::HardwareGain}));
    EXPECT_EQ(utils::wstr2str(entry.ToString()),
              "GCCCommandVyraUserCalibrationEntry --offset=0 --gain=1 --descriptor=3 --descriptor=4");
    EXPECT_EQ(utils::wstr2str(GCCCommandVyraUserCalibrationEntry().ToString()),
              "GCCCommandVyraUserCalibrationEntry --offset=0 --gain=1");

    // A bad entry is logged once, by the entry.
    test::LogCapture log(-1);
    // For the one-line comparison below to hold, the table class has to pass the entry's error on
    // as it is, with no prefix and no log line of its own.
    const std::string error = ErrorOf([] {
        GCCCommandVyraUserCalibrationGetAllResponse(L"X --entry=\"E --gain=x\"");
    });
    EXPECT_EQ(error.rfind("GCCCommandVyraUserCalibrationEntry exception: ", 0), 0u) << error;
    EXPECT_EQ(log.Texts(), std::vector<std::string>{error});
}

// The number of IDs is stored in a single byte. 256 would be cut to 0, and a reader would then
// take the IDs for the start of another entry, so writing is refused. Holding that many in memory
// is still allowed.
TEST(GccCommandTest, CalibrationEntryOfTooManyIDsIsNotWritten)
{
    std::wstring text = L"X --gccDescriptorTypeID=2 --gccConfigTypeID=12 --entry=\"E";
    for (int i = 0; i < 256; ++i) {
        text += L" --descriptor=1";
    }
    text += L"\"";
    const auto response = std::make_shared<GCCCommandVyraUserCalibrationGetAllResponse>(text);
    ASSERT_EQ(response->entry.size(), 1u);
    ASSERT_EQ(response->entry[0].descriptor.size(), 256u);
    const std::string refusal =
        "GCCCommandVyraUserCalibrationGetAllResponse, entry with 256 descriptors, at most 255 can be written";
    {
        // The enclosing block ends this capture before the next one begins, which keeps the two
        // calls' log lines apart.
        test::LogCapture log(0);
        // The buffer starts with one byte so that the check below can show that a refused write
        // leaves the caller's data as it was.
        Bytes out{0xAA};
        EXPECT_EQ(ErrorOf([&] { response->GetBytes(out); }), refusal);
        EXPECT_EQ(out, Bytes{0xAA});
        EXPECT_EQ(log.Texts(), std::vector<std::string>{refusal});
    }
    test::LogCapture log(0);
    // The envelope passes a write error on unchanged and does not log it again. Errors from
    // reading text are treated differently: there the envelope adds its own prefix and a line.
    EXPECT_EQ(ErrorOf([&] { TavorinCommands(response).GetBytes(); }), refusal);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{refusal});

    // 255 IDs fit.
    response->entry[0].descriptor.pop_back();
    // Five bytes of sub-header, nine for the two floats and the count, then one per ID: 269 in
    // all.
    EXPECT_EQ(PayloadOf(*response).size(), 5u + 9u + 255u);
}

// ---- Dispatch ----

struct ItemCase {
    std::string name;
    // The whole envelope form: length byte, flag byte, then the payload.
    Bytes item;
    std::string text;  // empty: nothing built
    std::vector<std::string> logged;
    Bytes written;  // empty: the item itself
};

// The dispatch looks at the configuration type, the descriptor type, the channel function and the
// command ID, in that order. The log line spells out the levels that matched and ends with the
// number that did not. An unsupported ID leaves GetCommand() null and throws nothing.
TEST(GccDispatchTest, Items)
{
    const std::string unsupported = "GCC command, unsupported ";
    const std::string channel = unsupported + "CONFIG_SINGLE_AXIS VYRADAQ_CHANNEL ";
    // 0x0B is the total length of 11, 0xE7 marks a response of group 7, and the last four bytes
    // are the counter, 0x0102 = 258.
    const Bytes trigger{0x0B, 0xE7, 0x02, 0x0E, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x02};
    // A configuration byte is reduced by 2 in 32-bit unsigned arithmetic, so byte 0 is reported as
    // 4294967294 and byte 1 as 4294967295. A sub-header that ends early with supported IDs builds
    // nothing and logs nothing, while an unsupported configuration type is reported from four
    // bytes on. Written items can differ from the input: the length is counted anew, surplus bytes
    // go, and the event is sent as 0xC7 even if it arrived with 0xE7.
    const std::vector<ItemCase> cases{
        {"TEDS read request", {0x07, 0xC7, 0x02, 0x0E, 0x04, 0x08, 0x02},
         "GCCCommandVyraTEDSReadRequest" + sub(4, 8, 2), {}, {}},
        {"TEDS read response", {0x07, 0xE7, 0x02, 0x0E, 0x04, 0x08, 0x02},
         "GCCCommandVyraTEDSReadResponse" + sub(4, 8, 2) + " --outbound='[0,0) '", {}, {}},
        {"length byte and bits 6-7 unchecked", {0x00, 0x07, 0x02, 0x0E, 0x04, 0x08, 0x02},
         "GCCCommandVyraTEDSReadRequest" + sub(4, 8, 2), {}, {0x07, 0xC7, 0x02, 0x0E, 0x04, 0x08, 0x02}},
        {"trigger time response", trigger,
         "GCCCommandVyraWakeupGetTriggerTimeResponse" + sub(1, 10, 0) + " --sampleCounter=258", {}, {}},
        {"trigger time request", {0x0B, 0xC7, 0x02, 0x0E, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x02},
         "GCCCommandVyraWakeupGetTriggerTimeRequest" + sub(1, 10, 0), {}, {0x07, 0xC7, 0x02, 0x0E, 0x01, 0x0A, 0x00}},
        {"event with the response flag", {0x0B, 0xE7, 0x02, 0x0E, 0x01, 0x0A, 0x02, 0x00, 0x00, 0x01, 0x02},
         "GCCCommandVyraWakeupLogTriggerTimeEvent" + sub(1, 10, 2) + " --sampleCounter=258", {},
         {0x0B, 0xC7, 0x02, 0x0E, 0x01, 0x0A, 0x02, 0x00, 0x00, 0x01, 0x02}},
        {"event without it", {0x0B, 0xC7, 0x02, 0x0E, 0x01, 0x0A, 0x02, 0x00, 0x00, 0x01, 0x02},
         "GCCCommandVyraWakeupLogTriggerTimeEvent" + sub(1, 10, 2) + " --sampleCounter=258", {}, {}},
        {"three bytes", {0x03, 0xC7, 0x02}, "", {}, {}},
        {"four bytes", {0x04, 0xC7, 0x02, 0x0E}, "", {}, {}},
        {"five bytes", {0x05, 0xC7, 0x02, 0x0E, 0x01}, "", {}, {}},
        {"six bytes", {0x06, 0xC7, 0x02, 0x0E, 0x01, 0x08}, "", {}, {}},
        {"configuration type 10", {0x04, 0xC7, 0x02, 0x0C}, "",
         {unsupported + "gccConfigTypeID=10 gccDescriptorTypeID=2"}, {}},
        {"configuration byte 0", {0x04, 0xC7, 0x05, 0x00}, "",
         {unsupported + "gccConfigTypeID=4294967294 gccDescriptorTypeID=5"}, {}},
        {"configuration byte 1", {0x04, 0xC7, 0x02, 0x01}, "",
         {unsupported + "gccConfigTypeID=4294967295 gccDescriptorTypeID=2"}, {}},
        {"descriptor type 1", {0x07, 0xC7, 0x01, 0x0E, 0x01, 0x08, 0x00}, "",
         {unsupported + "CONFIG_SINGLE_AXIS gccDescriptorTypeID=1"}, {}},
        {"channel function 9", {0x07, 0xC7, 0x02, 0x0E, 0x01, 0x09, 0x00}, "", {channel + "channelDescriptorID=9"}, {}},
        {"TEDS command 3", {0x07, 0xC7, 0x02, 0x0E, 0x01, 0x08, 0x03}, "", {channel + "VDQ_TEDS commandID=3"}, {}},
        {"wake-up command 3", {0x07, 0xE7, 0x02, 0x0E, 0x01, 0x0A, 0x03}, "",
         {channel + "VDQ_WAKEUP_SOURCE commandID=3"}, {}},
        {"GPIO command 4", {0x07, 0xC7, 0x02, 0x0E, 0x01, 0x0E, 0x04}, "", {channel + "VYRADAQ_USER_GPIO commandID=4"},
         {}},
        {"calibration command 5", {0x07, 0xC7, 0x02, 0x0E, 0x01, 0x0F, 0x05}, "",
         {channel + "VDQ_USER_CALIBRATION commandID=5"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log(0);
        const TavorinCommands envelope(c.item);
        // Checked before the branch, so rows that build a message must also have been silent.
        EXPECT_EQ(log.Texts(), c.logged);
        if (c.text.empty()) {
            EXPECT_EQ(envelope.GetCommand(), nullptr);
            continue;
        }
        ASSERT_NE(envelope.GetCommand(), nullptr);
        EXPECT_EQ(TextOf(*envelope.GetCommand()), c.text);
        EXPECT_EQ(envelope.GetBytes(), c.written.empty() ? c.item : c.written);
    }
    // Size errors of the classes leave the dispatch.
    const Bytes shortTrigger(trigger.begin(), trigger.end() - 1);
    EXPECT_EQ(ErrorOf([&] { TavorinCommands{shortTrigger}; }),
              "GCCCommandVyraWakeupGetTriggerTimeResponse, unexpected size=8, required size=9");
}

// Channel function and command ID select the pair; the response flag then selects one of the two
// names. The wake-up event has the same name on both sides.
struct ClassRow {
    std::uint8_t descriptor;
    std::uint8_t command;
    std::string request;
    std::string response;
};

// Every row of the table builds its classes from an item and from an envelope text.
TEST(GccDispatchTest, EveryClassOfTheTable)
{
    const std::vector<ClassRow> rows{
        {8, 0, "GCCCommandVyraTEDSSetModeRequest", "GCCCommandVyraTEDSSetModeResponse"},
        {8, 1, "GCCCommandVyraTEDSWriteRequest", "GCCCommandVyraTEDSWriteResponse"},
        {8, 2, "GCCCommandVyraTEDSReadRequest", "GCCCommandVyraTEDSReadResponse"},
        {10, 0, "GCCCommandVyraWakeupGetTriggerTimeRequest", "GCCCommandVyraWakeupGetTriggerTimeResponse"},
        {10, 1, "GCCCommandVyraWakeupLogTriggerTimeRequest", "GCCCommandVyraWakeupLogTriggerTimeResponse"},
        {10, 2, "GCCCommandVyraWakeupLogTriggerTimeEvent", "GCCCommandVyraWakeupLogTriggerTimeEvent"},
        {14, 0, "GCCCommandVyraGPIOGetRequest", "GCCCommandVyraGPIOGetResponse"},
        {14, 1, "GCCCommandVyraGPIOSetRequest", "GCCCommandVyraGPIOSetResponse"},
        {14, 2, "GCCCommandVyraGPIOToggleRequest", "GCCCommandVyraGPIOToggleResponse"},
        {14, 3, "GCCCommandVyraGPIOGetTriggerTimeRequest", "GCCCommandVyraGPIOGetTriggerTimeResponse"},
        {15, 0, "GCCCommandVyraUserCalibrationGetAllRequest", "GCCCommandVyraUserCalibrationGetAllResponse"},
        {15, 1, "GCCCommandVyraUserCalibrationGetCurrentRequest", "GCCCommandVyraUserCalibrationGetCurrentResponse"},
        {15, 2, "GCCCommandVyraUserCalibrationAddRequest", "GCCCommandVyraUserCalibrationAddResponse"},
        {15, 3, "GCCCommandVyraUserCalibrationRemoveRequest", "GCCCommandVyraUserCalibrationRemoveResponse"},
        {15, 4, "GCCCommandVyraUserCalibrationClearAllRequest", "GCCCommandVyraUserCalibrationClearAllResponse"},
    };
    for (const auto& row : rows) {
        for (const bool response : {false, true}) {
            const std::string name = response ? row.response : row.request;
            SCOPED_TRACE(name);
            // Enough bytes for every class, one whole calibration entry among them.
            Bytes item{0, static_cast<std::uint8_t>(response ? 0xE7 : 0xC7), 0x02, 0x0E, 0x01, row.descriptor,
                       row.command, 0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x00};
            // Seven bytes up to the command ID and nine of body make 16. For the calibration table
            // the body reads as offset 1, gain 1 and a count of 0, which parses without a
            // remainder.
            item[0] = static_cast<std::uint8_t>(item.size());
            const TavorinCommands fromItem(item);
            ASSERT_NE(fromItem.GetCommand(), nullptr);
            const std::string text = TextOf(*fromItem.GetCommand());
            EXPECT_EQ(text.substr(0, text.find(' ')), name);
            // Function 10 with command 2 is the event. It never reports itself as a response,
            // whatever flag the item had.
            const bool isEvent = row.descriptor == 10 && row.command == 2;
            EXPECT_EQ(fromItem.GetIsResponse(), response && !isEvent);
            EXPECT_EQ(fromItem.GetGroup(), 7u);
            EXPECT_EQ(fromItem.GetType(), 0u);

            const TavorinCommands fromText(fromItem.ToString());
            ASSERT_NE(fromText.GetCommand(), nullptr);
            EXPECT_EQ(TextOf(*fromText.GetCommand()), text);
            // Compared with what the first envelope writes and not with item, because classes with
            // a body shorter than nine bytes drop the rest.
            EXPECT_EQ(fromText.GetBytes(), fromItem.GetBytes());
        }
    }
}

// Feeds envelope texts straight to GCCCommand::Parse, without building a TavorinCommands. The IDs
// in the quoted command choose the class, so the name in front can be a plain "X".
TEST(GccDispatchTest, Texts)
{
    const std::string channel = "GCC command, unsupported CONFIG_SINGLE_AXIS VYRADAQ_CHANNEL ";
    const std::string read = "GCCCommandVyraTEDSReadRequest" + sub(4, 8, 2);
    // Missing IDs count as configuration type 255 and descriptor type 0, which is why a bare class
    // name is reported as unsupported. IDs are cut to 8 bits before the lookup: 265 becomes 9 and
    // 258 becomes 2. The envelope's --type has no influence, as the row with 99 shows.
    const std::vector<test::ParseCase<std::string>> cases{
        {"no sub-header", "TavorinCommands --group=7 --type=0 --command=\"GCCCommandVyraTEDSReadRequest\"", "",
         {"GCC command, unsupported gccConfigTypeID=255 gccDescriptorTypeID=0"}},
        {"no sub-header, another type", "TavorinCommands --group=7 --type=3 --response=true --command=\"X\"", "",
         {"GCC command, unsupported gccConfigTypeID=255 gccDescriptorTypeID=0"}},
        {"no command", "TavorinCommands --group=7", "",
         {"GCC command, unsupported gccConfigTypeID=255 gccDescriptorTypeID=0"}},
        {"configuration type 4",
         "TavorinCommands --group=7 --command=\"X --gccConfigTypeID=4 --gccDescriptorTypeID=258\"", "",
         {"GCC command, unsupported gccConfigTypeID=4 gccDescriptorTypeID=2"}},
        {"descriptor type 1", "TavorinCommands --group=7 --command=\"X --gccConfigTypeID=12 --gccDescriptorTypeID=1\"",
         "", {"GCC command, unsupported CONFIG_SINGLE_AXIS gccDescriptorTypeID=1"}},
        {"type is not read", "TavorinCommands --group=7 --type=99 --command=\"" + read + "\"", read, {}},
        {"channel function 265 is 9", "TavorinCommands --group=7 --command=\"X" + kTedsHeader +
                                          " --channelDescriptorID=265\"",
         "", {channel + "channelDescriptorID=9"}},
        {"GPIO command 4", "TavorinCommands --group=7 --command=\"X" + kTedsHeader +
                               " --channelDescriptorID=14 --commandID=4\"",
         "", {channel + "VYRADAQ_USER_GPIO commandID=4"}},
        {"the class keeps the text's IDs", "TavorinCommands --group=7 --command=\"" + read + "\"", read, {}},
    };
    test::ExpectParsed([](const std::string& text) { return GCCCommand::Parse(utils::str2wstr(text)); }, cases);

    test::LogCapture quiet(0);
    // A text of another group is declined with null and no log line, whereas an unsupported ID
    // inside group 7 is logged.
    EXPECT_EQ(GCCCommand::Parse(L"TavorinCommands --group=2 --command=\"" + utils::str2wstr(read) + L"\""), nullptr);
    EXPECT_TRUE(quiet.Texts().empty());

    test::LogCapture log(0);
    // An unreadable group is an error and not a refusal: Parse adds its own prefix, logs once and
    // throws.
    const std::string error = ErrorOf([] { GCCCommand::Parse(L"TavorinCommands --group=seven"); });
    EXPECT_EQ(error.rfind("GCCCommand::Parse exception: ", 0), 0u) << error;
    EXPECT_EQ(log.Texts(), std::vector<std::string>{error});
}

TEST(GccDispatchTest, MessageTextErrorsReachTheEnvelope)
{
    test::LogCapture log(0);
    // IDs 2, 12 and 8 with the default command 0 select the set mode request, and its own parser
    // then fails on --mode=x.
    const std::string error = ErrorOf([] {
        TavorinCommands(std::wstring(L"TavorinCommands --group=7 --command=\"X --gccDescriptorTypeID=2 "
                                     L"--gccConfigTypeID=12 --channelDescriptorID=8 --mode=x\""));
    });
    EXPECT_EQ(error.rfind("TavorinCommands exception: GCCCommandVyraTEDSSetModeRequest exception: ", 0), 0u) << error;
    // One line comes from the message class and one from the envelope. The message class logs
    // first, so the first line has to name its source file.
    ASSERT_EQ(log.Lines().size(), 2u);
    test::LogLine line;
    ASSERT_TRUE(test::ParseLogLine(log.Lines()[0], line));
    EXPECT_EQ(line.file, "data/command/GccCommands.cpp");

    // A sub-header the dispatch cannot read fails as the group base's text would.
    const std::string subHeader = ErrorOf([] {
        TavorinCommands(std::wstring(L"TavorinCommands --group=7 --command=\"X --gccConfigTypeID=x\""));
    });
    EXPECT_EQ(subHeader.rfind("TavorinCommands exception: GCCCommand exception: ", 0), 0u) << subHeader;
    // Called without the envelope, the error carries no TavorinCommands prefix, and Parse adds
    // none either. The class named depends on the option: a bad commandID belongs to
    // GCCCommandVyra, a bad gccConfigTypeID to GCCCommand.
    const std::string channel = ErrorOf([] {
        GCCCommand::Parse(std::wstring(
            L"TavorinCommands --group=7 --command=\"X --gccDescriptorTypeID=2 --gccConfigTypeID=12 --commandID=%y\""));
    });
    EXPECT_EQ(channel.rfind("GCCCommandVyra exception: ", 0), 0u) << channel;
}

// ---- Option descriptions ----

TEST(GccCommandTest, OptionDescriptions)
{
    const std::string base = PrintedOf(GCCCommand::GetOptionDescription());
    // rfind with position 0 can only match at the start, so this tests that the printed text
    // begins with the caption.
    EXPECT_EQ(base.rfind("Allowed GCCCommand options:", 0), 0u);
    // The false asks for an exact option name instead of a prefix match. The default of 255 is
    // what the dispatch reports for a text without a configuration type.
    EXPECT_EQ(GCCCommand::GetOptionDescription().find("gccConfigTypeID", false).format_parameter(), "arg (=255)");

    const auto channel = GCCCommandVyra::GetOptionDescription();
    EXPECT_EQ(PrintedOf(channel).rfind("Allowed GCCCommandVyra options:", 0), 0u);
    EXPECT_NE(PrintedOf(channel).find("Allowed GCCCommand options:"), std::string::npos);
    // options() also returns those of nested descriptions. The base's two come first, which
    // matches the order of the fields in the payload.
    std::vector<std::string> keys;
    for (const auto& option : channel.options()) {
        keys.push_back(option->long_name());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"gccDescriptorTypeID", "gccConfigTypeID", "channelMask",
                                              "channelDescriptorID", "commandID"}));

    const std::string mode = PrintedOf(GCCCommandVyraTEDSSetModeRequest::GetOptionDescription());
    EXPECT_EQ(mode.rfind("Allowed GCCCommandVyraTEDSSetModeRequest options:", 0), 0u);
    EXPECT_NE(mode.find("Allowed GCCCommandVyra options:"), std::string::npos);
    EXPECT_NE(mode.find("TEDS mode"), std::string::npos);

    const std::string bare = PrintedOf(GCCCommandVyraGPIOGetRequest::GetOptionDescription());
    EXPECT_EQ(bare.rfind("Allowed GCCCommandVyraGPIOGetRequest options:", 0), 0u);
    EXPECT_NE(bare.find("Allowed GCCCommandVyra options:"), std::string::npos);
    // This request has no fields of its own, so only the five sub-header options remain under its
    // own caption.
    EXPECT_EQ(GCCCommandVyraGPIOGetRequest::GetOptionDescription().options().size(), 5u);

    const std::string acknowledge = PrintedOf(GCCCommandVyraGPIOSetResponse::GetOptionDescription());
    EXPECT_EQ(acknowledge.rfind("Allowed GCCCommandVyraGPIOSetResponse options:", 0), 0u);
    // An acknowledge message combines two descriptions, and the sub-header's must be printed ahead
    // of the one for the result.
    EXPECT_LT(acknowledge.find("Allowed GCCCommandVyra options:"), acknowledge.find("Allowed BoolValue options:"));

    const auto table = GCCCommandVyraUserCalibrationGetAllResponse::GetOptionDescription();
    EXPECT_EQ(table.find("entry", false).description(), "list of calibration entries");
    EXPECT_EQ(table.find("rawdata", false).description(), "Raw data in hex format");
    const auto entry = GCCCommandVyraUserCalibrationEntry::GetOptionDescription();
    EXPECT_EQ(PrintedOf(entry).rfind("Allowed GCCCommandVyraUserCalibrationEntry options:", 0), 0u);
    EXPECT_EQ(entry.find("descriptor", false).description(), "list of descriptors");
}

}  // namespace
}  // namespace tavorin
