/*
 * Drives the flash command group, group 2, through its two forms: the binary item and the
 * command-line text. Most tests are tables for test::ExpectCommands, where a case starts from
 * bytes or text and names the text, bytes, log lines or error that must come out. The input passes
 * the envelope, TavorinCommands, which picks the group, then FlashCommand, which picks the message
 * class by type and direction. The remaining tests build messages directly to pin defaults, option
 * descriptions and error texts. The small byte helpers at the top assemble items and payloads for
 * the tables.
 */
#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/command/FlashCommands.h"
#include "support/CommandCases.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::CommandCase;
using test::Envelope;
using test::EnvelopeText;
using test::Item;

// The source a log line is expected from. A failing message text can be logged by both: first by
// the message under this name, then by the envelope under the next one.
const std::string kFlash = "data/command/FlashCommands";
const std::string kEnvelope = "data/TavorinCommands";

// A command item of the flash group.
Bytes item(bool response, std::uint8_t type, const Bytes& payload) { return test::ItemOf(2, type, response, payload); }
// The payload may be left out for commands that carry none. The helper adds the header, so the
// tables below spell out payloads alone; tests of the header itself write all bytes.
Bytes request(std::uint8_t type, const Bytes& payload = {}) { return item(false, type, payload); }
Bytes response(std::uint8_t type, const Bytes& payload = {}) { return item(true, type, payload); }

// Lets payloads be put together from parts in reading order. A bare brace list cannot stand next
// to an operator, so single bytes are written as Bytes{0x00} in such sums.
Bytes operator+(Bytes left, const Bytes& right) { return test::Concat(std::move(left), right); }

// Four bytes with the highest first, the order of numbers in these payloads: 256 becomes 00 00 01
// 00. The casts are required, as a brace list refuses to narrow 32 bits to 8.
Bytes word(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The characters alone, without a terminator. Callers add the zero byte where the layout has one
// and leave it out to test a name that runs to the end.
Bytes ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An item starts with its length, which counts the length byte too, then a byte with group and
// direction, then the type. So 03 C2 01 is a status request of three bytes in group 2; a response
// has E2 in place of C2. Three bytes are the least an item may have: two throw, while no bytes at
// all give an empty command and a log line.
TEST(FlashCommandsTest, Envelope)
{
    // For an item, Writes is given where the bytes written differ from those read. A status
    // request drops any payload, and a wrong length byte is logged but not fatal: 5 is announced,
    // 4 bytes came, and the command is written again with length 3. An unknown group gives an
    // empty command instead of an error; text that names no group is reported as group 255. A
    // group that is no number does throw.
    test::ExpectCommands({
        Item("status request", {0x03, 0xC2, 0x01}).Gives("FlashStatusRequest"),
        Envelope("status request as text", EnvelopeText(2, 1, false, "FlashStatusRequest"))
            .Gives("FlashStatusRequest")
            .Writes({0x03, 0xC2, 0x01}),
        Item("any payload of a status request", {0x04, 0xC2, 0x01, 0x00}).Writes({0x03, 0xC2, 0x01}),
        Item("length byte disagrees", {0x05, 0xC2, 0x01, 0x00})
            .Gives("FlashStatusRequest")
            .Writes({0x03, 0xC2, 0x01})
            .Logs(-1, kEnvelope, "size mismatch: qdpLength=5, packetSize=4"),
        Item("nothing", {}).Empty().Logs(0, kEnvelope, "empty command data"),
        Item("two bytes", {0x02, 0xC2})
            .Throws("TavorinCommands: packet too short")
            .Logs(0, kEnvelope, "packet too short=2, skipping"),
        Item("group 0", {0x03, 0xC0, 0x01}).Empty().Logs(0, kEnvelope, "unknown command group=0"),
        Item("group 8", {0x03, 0xC8, 0x01}).Empty().Logs(0, kEnvelope, "unknown command group=8"),
        Envelope("text without group", "TavorinCommands --type=1 --command=\"FlashStatusRequest\"")
            .Empty()
            .Logs(0, kEnvelope, "unknown command group=255"),
        Envelope("group not a number", "TavorinCommands --group=abc")
            .ThrowsBeginning("TavorinCommands exception: ")
            .Logs(0, kEnvelope,
                  "TavorinCommands exception: the argument ('abc') for option '--group' is invalid"),
    });
    // Here the envelope is built around a message, so group, type and direction in its text must
    // come from the message class.
    const TavorinCommands status(std::make_shared<FlashStatusRequest>());
    EXPECT_EQ(utils::wstr2str(status.ToString()),
              "TavorinCommands --group=2 --type=1 --response=false --command=\"FlashStatusRequest\"");
}

// File names end at the first zero byte or at the end of the payload, and are written with the
// zero byte in either case: 41 42 00 43 reads as 'AB' and loses the 43. In text a quote within a
// name is escaped with a backslash. Names are UTF-8 in bytes and wide characters in the message,
// so C3 BC becomes the one character U+00FC. An acknowledgement is one byte where anything but
// zero means true, hence 02 is written again as 01.
TEST(FlashCommandsTest, FileAccess)
{
    // Size rules differ by message. Read and seek requests need exactly four bytes and throw on
    // anything else, longer payloads included. A read response starts with a four-byte pointer
    // followed by data; with fewer than four bytes it does not throw but logs, and becomes pointer
    // 0 without data, written as four zero bytes. In text a seek without pointer means 0, while a
    // read request without size is an error. Raw data is printed as its index range and hex
    // digits, so no data is '[0,0) '.
    test::ExpectCommands({
        Item("open", request(FlashOpen, {0x41, 0x42, 0x00, 0x43}))
            .Gives("FlashOpenRequest --filename='AB'")
            .Writes(request(FlashOpen, {0x41, 0x42, 0x00})),
        Item("open without terminator", request(FlashOpen, {0x41, 0x42}))
            .Gives("FlashOpenRequest --filename='AB'")
            .Writes(request(FlashOpen, {0x41, 0x42, 0x00})),
        Item("open without name", request(FlashOpen))
            .Gives("FlashOpenRequest --filename=''")
            .Writes(request(FlashOpen, {0x00})),
        Envelope("create a name outside ASCII",
                 EnvelopeText(2, FlashCreate, false, "FlashCreateRequest --filename='Z\xC3\xBCrich'"))
            .Gives("FlashCreateRequest --filename='Z\xC3\xBCrich'")
            .Writes(request(FlashCreate, {0x5A, 0xC3, 0xBC, 0x72, 0x69, 0x63, 0x68, 0x00}))
            .With<FlashCreateRequest>([](const FlashCreateRequest& m) { EXPECT_EQ(m.filename, L"Z\u00FCrich"); }),
        Envelope("open a name with quotes and blanks",
                 EnvelopeText(2, FlashOpen, false, "FlashOpenRequest --filename='my \\'a\\' b.log'"))
            .Gives("FlashOpenRequest --filename='my \\'a\\' b.log'")
            .With<FlashOpenRequest>([](const FlashOpenRequest& m) { EXPECT_EQ(m.filename, L"my 'a' b.log"); }),
        Item("open acknowledged", response(FlashOpen, {0x01})).Gives("FlashOpenResponse --result=true"),
        Item("open acknowledge without byte", response(FlashOpen))
            .Throws("BoolValue unexpected size=0, required size=1"),
        Item("read request", request(FlashRead, {0x00, 0x00, 0x02, 0x00}))
            .Gives("FlashReadRequest --readSize=512")
            .With<FlashReadRequest>([](const FlashReadRequest& m) { EXPECT_EQ(m.readSize, 512u); }),
        Item("read request of 3 bytes", request(FlashRead, {0x00, 0x02, 0x00}))
            .Throws("FlashRead request, unexpected size=3, required size=4"),
        Item("read request of 5 bytes", request(FlashRead, {0, 0, 0, 2, 0}))
            .Throws("FlashRead request, unexpected size=5, required size=4"),
        Envelope("read request without size", EnvelopeText(2, FlashRead, false, "FlashReadRequest"))
            .ThrowsBeginning("TavorinCommands exception: ")
            .Logs(0, kEnvelope,
                  "TavorinCommands exception: boost::bad_any_cast: failed conversion using boost::any_cast"),
        Item("read response", response(FlashRead, {0x00, 0x00, 0x10, 0x00, 0xAA, 0xBB}))
            .Gives("FlashReadResponse --filePointer=4096 --payloadSize=2 --rawdata='[0,2) AABB'")
            .With<FlashReadResponse>([](const FlashReadResponse& m) {
                // 00 00 10 00 with the highest byte first is 4096. What follows the pointer is
                // data, with no length field of its own.
                EXPECT_EQ(m.filePointer, 4096u);
                EXPECT_EQ(m.rawdata, (Bytes{0xAA, 0xBB}));
            }),
        Item("read response without data", response(FlashRead, {0x00, 0x00, 0x00, 0x07}))
            .Gives("FlashReadResponse --filePointer=7 --payloadSize=0 --rawdata='[0,0) '"),
        Item("read response too small", response(FlashRead, {0x00, 0x07}))
            .Gives("FlashReadResponse --filePointer=0 --payloadSize=0 --rawdata='[0,0) '")
            .Writes(response(FlashRead, {0, 0, 0, 0}))
            .Logs(0, kFlash, "FlashReadResponse: packet too small to have bytes, max_size=2"),
        Envelope("write request", EnvelopeText(2, FlashWrite, false, "FlashWriteRequest --data='[0,2) 0102'"))
            .Gives("FlashWriteRequest --data='[0,2) 0102'")
            .Writes(request(FlashWrite, {0x01, 0x02})),
        Item("write request without data", request(FlashWrite)).Gives("FlashWriteRequest --data='[0,0) '"),
        Item("seek", request(FlashSeek, {0x00, 0x00, 0x01, 0x00})).Gives("FlashSeekRequest --filePointer=256"),
        Item("seek of 2 bytes", request(FlashSeek, {0x01, 0x00}))
            .Throws("FlashSeek request, unexpected size=2, required size=4"),
        Envelope("seek without pointer", EnvelopeText(2, FlashSeek, false, "FlashSeekRequest"))
            .Gives("FlashSeekRequest --filePointer=0"),
        Item("close with any payload", request(FlashClose, {0x01, 0x02}))
            .Gives("FlashCloseRequest")
            .Writes(request(FlashClose)),
        Envelope("close from any text", EnvelopeText(2, FlashClose, false, "Whatever --x='"))
            .Gives("FlashCloseRequest"),
        Item("create, write, seek and close acknowledged", response(FlashCreate, {0x00}))
            .Gives("FlashCreateResponse --result=false"),
        Item("write acknowledged", response(FlashWrite, {0x02}))
            .Gives("FlashWriteResponse --result=true")
            .Writes(response(FlashWrite, {0x01})),
        Item("seek acknowledged", response(FlashSeek, {0x01})).Gives("FlashSeekResponse --result=true"),
        Item("close acknowledged", response(FlashClose, {0x01})).Gives("FlashCloseResponse --result=true"),
    });
}

// Uses the message classes without an envelope, so what is checked here is the payload and the
// constructor's own errors.
TEST(FlashCommandsTest, FileAccessFields)
{
    FlashOpenRequest open;
    open.filename = L"AB";
    EXPECT_EQ(test::PayloadOf(open), (Bytes{0x41, 0x42, 0x00}));
    // Even an empty name is written as its terminator, so the payload of an open request is never
    // empty.
    EXPECT_EQ(test::PayloadOf(FlashOpenRequest()), Bytes{0x00});

    // A missing option without default is the option library's bad cast, not logged.
    test::LogCapture log(3);
    // Built directly, the message lets this exception through as it is and stays silent at detail
    // level 3. The same text inside an envelope is logged and gets the envelope's prefix, as the
    // case "read request without size" in FileAccess shows.
    EXPECT_THROW(FlashReadRequest(L"FlashReadRequest"), boost::bad_any_cast);
    EXPECT_TRUE(log.Texts().empty());
}

// The acknowledgements share the parsing of one boolean, called BoolValue in the texts. That is
// why its name, and not that of the response, shows up in the errors and inside the printed
// description.
TEST(FlashCommandsTest, AcknowledgeTexts)
{
    // A missing result means false, so an acknowledgement text without options is accepted.
    EXPECT_EQ(utils::wstr2str(FlashOpenResponse(L"FlashOpenResponse").ToString()), "FlashOpenResponse --result=false");
    // The leading word is not compared with the class and unknown options are skipped; what is
    // known is still read.
    EXPECT_TRUE(FlashOpenResponse(L"Other --result=true --unknown=4").result);
    // The caption carries the name of the response, while its option sits in a nested BoolValue
    // section. That section appears in the printed form, so the test searches the printout for it.
    const auto description = FlashOpenResponse::GetOptionDescription();
    EXPECT_EQ(test::CaptionOf(description), "Allowed FlashOpenResponse options");
    const std::string printed = test::PrintedOf(description);
    EXPECT_NE(printed.find("Allowed BoolValue options:"), std::string::npos);
    EXPECT_EQ(test::CaptionOf(FlashReadRequest::GetOptionDescription()), "Allowed FlashReadRequest options");

    // The refusal must come from the boolean parser and be logged under its source, not under that
    // of the flash commands.
    test::ExpectTextRefused([] { FlashOpenResponse(L"X --result=perhaps"); }, "BoolValue exception: ",
                            "data/command/TavorinCommand");
    // An option that takes one value may not be given twice. Here the message class itself reports
    // the error, so prefix and log source are those of the flash commands.
    test::ExpectTextRefused([] { FlashWriteRequest(L"X --data=1 --data=2"); }, "FlashWriteRequest exception: ", kFlash);
}

// Pins the help texts as part of the interface: caption, option names, their order, defaults and
// wording. A reworded or reordered option in a message class has to be changed here as well.
TEST(FlashCommandsTest, OptionDescriptions)
{
    // The description is kept as an object and not as printed text, so that a failure names the
    // one option that differs and does not depend on the line layout of the printout.
    struct Described {
        std::string caption;
        boost::program_options::options_description description;
        std::vector<std::string> options;  // key, parameter and help
    };
    // "arg (=0)" shows that an option has a default, a plain "arg" that it has none. The read size
    // is of the second kind, which is why a text without it fails. An option without default need
    // not be required, though: a list request without fromTime reads as 0. The close request takes
    // no options, so its list is empty.
    const std::vector<Described> cases{
        {"Allowed FlashReadRequest options", FlashReadRequest::GetOptionDescription(),
         {"readSize arg number of bytes to read"}},
        {"Allowed FlashReadResponse options", FlashReadResponse::GetOptionDescription(),
         {"filePointer arg (=0) pointer to location within file", "rawdata arg Raw data in hex format"}},
        {"Allowed FlashOpenRequest options", FlashOpenRequest::GetOptionDescription(),
         {"filename arg file name to open"}},
        {"Allowed FlashCloseRequest options", FlashCloseRequest::GetOptionDescription(), {}},
        {"Allowed FlashListExRequest options", FlashListExRequest::GetOptionDescription(),
         {"fromTime arg list files created after this timestamp"}},
        {"Allowed FlashListResponse options", FlashListResponse::GetOptionDescription(),
         {"flashFile arg list of flashFile items"}},
        {"Allowed FlashFormatRequest options", FlashFormatRequest::GetOptionDescription(),
         {"formatData arg (=0) formatData 0=false or 1=true", "formatConfig arg (=0) formatConfig 0=false or 1=true",
          "formatAsFAT16 arg (=0) formatAsFAT16 0=false or 1=true"}},
        {"Allowed FlashFileItem options", FlashFileItem::GetOptionDescription(),
         {"filename arg name of the flash file", "filesize arg (=0) size of the flash file",
          "createTime arg (=0) the created time of the flash file",
          "accessTime arg (=0) the accessed time of the flash file",
          "modifyTime arg (=0) the modified time of the flash file",
          "hasExtendedInfo arg (=0) the flash file has created, accessed and modified times"}},
        {"Allowed FlashStatusResponse options", FlashStatusResponse::GetOptionDescription(),
         {"version arg (=0) version, 0 or 1", "state arg (=0) state code",
          "dataState arg (=0) dataState 0-15 (only v0)",
          "code arg (=2) Filesystem code (ZentaloFS: 1, FAT16: 2, FAT32: 3)",
          "hardwareRevision arg (=0) hardware revision (only v0)",
          "softwareMajorRevision arg (=0) software major revision (only v0)",
          "softwareMinorRevision arg (=0) software minor revision (only v0)",
          "softwareHotFix arg (=0) software hot fix revision (only v0)", "memorySize arg (=0) memory size",
          "freeMemorySize arg (=0) free memory size", "nFileSequences arg (=0) number of file sequences",
          "reserved1 arg (=0) reserved 1 (only v0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(test::CaptionOf(c.description), c.caption);
        std::vector<std::string> options;
        for (const auto& option : c.description.options()) {
            // Joins key, parameter and help with blanks, the form of the expected strings. The
            // parameter part comes from Boost and contains the default, as in "arg (=2)" for the
            // file system code.
            options.push_back(option->long_name() + " " + option->format_parameter() + " " + option->description());
        }
        EXPECT_EQ(options, c.options);
    }
}

// The text of the entry below, with every option spelled out. Times that were not sent are printed
// as 0 and marked by hasExtendedInfo=false.
const std::string kALog =
    "FlashFileItem --filename='A.LOG' --filesize=256 --createTime=0 --accessTime=0 --modifyTime=0 "
    "--hasExtendedInfo=false";
// An entry of the plain list: name, zero byte, then the size in four bytes. 256 ends the entry
// with 00 00 01 00.
const Bytes kALogEntry = ascii("A.LOG") + Bytes{0x00} + word(256);

// Covers the two listings and the walk from file to file. A plain list is a row of entries closed
// by a zero byte. An entry that is cut, in its name or its size, is dropped without an error and
// the whole ones before it stay, so 41 00 00 01 gives an empty list. The extended list starts with
// a header byte, version in the upper four bits and chunk in the lower: 05 is chunk 5, while 15 is
// version 1 and refused.
TEST(FlashCommandsTest, Directory)
{
    // The extended layout puts the name last: header byte, then created, accessed and modified
    // time, size, name, zero byte. The five numbers differ, so that two swapped fields would show
    // in the text.
    const Bytes bTxt = Bytes{0x00} + word(100) + word(101) + word(102) + word(16) + ascii("B.TXT") + Bytes{0x00};
    // A first-file answer has one byte for yes or no, or four for a pointer; a yes is written as
    // four, so 07 becomes pointer 0. A next-file answer has a header of length, sequence and
    // displacement, then data cut to the length: five bytes at length 4 keep four. A one-byte yes
    // is held as displacement 255, and the header 00 00 FF reads as the same thing, so both are
    // written as 01. A sequence of 257 in text keeps its low 8 bits, 1.
    test::ExpectCommands({
        Item("list", response(FlashList, kALogEntry + Bytes{0x00}))
            .Gives("FlashListResponse --flashFile=\"" + kALog + "\""),
        Item("list without entries", response(FlashList, {0x00})).Gives("FlashListResponse"),
        Item("empty list", response(FlashList)).Gives("FlashListResponse").Writes(response(FlashList, {0x00})),
        Item("list entry cut in its size", response(FlashList, {0x41, 0x00, 0x00, 0x01}))
            .Gives("FlashListResponse")
            .Writes(response(FlashList, {0x00})),
        Item("list entry cut after a whole one", response(FlashList, kALogEntry + Bytes{0x42, 0x00, 0x00}))
            .Gives("FlashListResponse --flashFile=\"" + kALog + "\"")
            .Writes(response(FlashList, kALogEntry + Bytes{0x00})),
        Item("list name without terminator", response(FlashList, ascii("AB")))
            .Gives("FlashListResponse")
            .Writes(response(FlashList, {0x00})),
        Envelope("list of a name with quotes and blanks",
                 EnvelopeText(2, FlashList, true,
                              "FlashListResponse --flashFile=\"FlashFileItem --filename='my \\'a\\' b.log' "
                              "--filesize=3\""))
            .Writes(response(FlashList, ascii("my 'a' b.log") + Bytes{0x00} + word(3) + Bytes{0x00}))
            .With<FlashListResponse>([](const FlashListResponse& m) {
                // The assertion leaves the function here, so the element below is not read from an
                // empty list.
                ASSERT_EQ(m.flashFile.size(), 1u);
                EXPECT_EQ(m.flashFile[0].filename, L"my 'a' b.log");
            }),
        Envelope("list of two in order",
                 EnvelopeText(2, FlashList, true,
                              "FlashListResponse --flashFile=\"FlashFileItem --filename=B\" "
                              "--flashFile=\"FlashFileItem --filename=A\""))
            .With<FlashListResponse>([](const FlashListResponse& m) {
                // Entries keep the order of the text, B before A; a list sorted by name would fail
                // here.
                ASSERT_EQ(m.flashFile.size(), 2u);
                EXPECT_EQ(m.flashFile[0].filename, L"B");
                EXPECT_EQ(m.flashFile[1].filename, L"A");
            }),
        Item("list ex chunk", response(FlashListEx, {0x05}))
            .Gives("FlashListExResponse --listExVersion=0 --chunkIndex=5")
            .Writes(response(FlashListEx, {0x05, 0x00})),
        Item("list ex version 1", response(FlashListEx, {0x15}))
            .Throws("FlashListEx response, unsupported listExVersion=1, required<=0"),
        Item("list ex empty", response(FlashListEx))
            .Throws("FlashListEx response, unexpected size=0, required size minimum 1 for header"),
        Item("list ex entry", response(FlashListEx, bTxt))
            .Gives("FlashListExResponse --listExVersion=0 --chunkIndex=0 --flashFile=\"FlashFileItem "
                   "--filename='B.TXT' --filesize=16 --createTime=100 --accessTime=101 --modifyTime=102 "
                   "--hasExtendedInfo=true\"")
            .Writes(response(FlashListEx, bTxt + Bytes{0x00})),
        Item("list ex name to the end", response(FlashListEx, Bytes(bTxt.begin(), bTxt.end() - 1)))
            .With<FlashListExResponse>([](const FlashListExResponse& m) {
                // The payload lacks its final zero byte. The name then runs to the end and the
                // entry counts as whole, unlike in the plain list, where a name without terminator
                // is dropped.
                ASSERT_EQ(m.flashFile.size(), 1u);
                EXPECT_EQ(m.flashFile[0].filename, L"B.TXT");
            })
            .Writes(response(FlashListEx, bTxt + Bytes{0x00})),
        Item("list ex times without name", response(FlashListEx, Bytes(17, 0x00)))
            .Gives("FlashListExResponse --listExVersion=0 --chunkIndex=0")
            .Writes(response(FlashListEx, {0x00, 0x00})),
        Item("list ex request for all", request(FlashListEx)).Gives("FlashListExRequest --fromTime=0"),
        Item("list ex request from a time", request(FlashListEx, word(1000)))
            .Gives("FlashListExRequest --fromTime=1000"),
        Item("list ex request of 2 bytes", request(FlashListEx, {0x00, 0x01}))
            .Throws("FlashListEx request, unexpected size=2, required size=(0 or 4)"),
        Envelope("list ex request without time", EnvelopeText(2, FlashListEx, false, "FlashListExRequest"))
            .Gives("FlashListExRequest --fromTime=0")
            .Writes(request(FlashListEx)),
        Item("list request", request(FlashList, {0x07})).Gives("FlashListRequest").Writes(request(FlashList)),
        Item("first file", request(FlashGetFirstFile, {0x03})).Gives("FlashGetFirstFileRequest --sequenceID=3"),
        Item("first file of 2 bytes", request(FlashGetFirstFile, {0x03, 0x00}))
            .Throws("FlashGetFirstFile request, unexpected size=2, required size=1"),
        Envelope("first file sequence cut to 8 bits",
                 EnvelopeText(2, FlashGetFirstFile, false, "FlashGetFirstFileRequest --sequenceID=257"))
            .Gives("FlashGetFirstFileRequest --sequenceID=1"),
        Item("first file found", response(FlashGetFirstFile, {0x07}))
            .Gives("FlashGetFirstFileResponse --result=true --filePointer=0")
            .Writes(response(FlashGetFirstFile, {0x00, 0x00, 0x00, 0x00})),
        Item("first file not found", response(FlashGetFirstFile, {0x00}))
            .Gives("FlashGetFirstFileResponse --result=false --filePointer=0"),
        Item("first file pointer", response(FlashGetFirstFile, {0x00, 0x01, 0x00, 0x00}))
            .Gives("FlashGetFirstFileResponse --result=true --filePointer=65536"),
        Item("first file of 2 bytes answered", response(FlashGetFirstFile, {0x00, 0x01}))
            .Throws("FlashGetFirstFile response, unexpected size=2, required size=(1 or 4)"),
        Item("next file", request(FlashGetNextFile, {0x00, 0x00, 0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF}))
            .Gives("FlashGetNextFileRequest --filePointer=16 --fileCount=-1"),
        Item("next file of 7 bytes", request(FlashGetNextFile, Bytes(7, 0)))
            .Throws("FlashGetNextFile request, unexpected size=7, required size=8"),
        Item("next file data", response(FlashGetNextFile, {0x04, 0x02, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}))
            .Gives("FlashGetNextFileResponse --result=true --fileLength=4 --sequenceID=2 --displacement=1 "
                   "--rawdata='[0,4) AABBCCDD '")
            .Writes(response(FlashGetNextFile, {0x04, 0x02, 0x01, 0xAA, 0xBB, 0xCC, 0xDD})),
        Item("next file one-byte success", response(FlashGetNextFile, {0x01}))
            .Gives("FlashGetNextFileResponse --result=true --fileLength=0 --sequenceID=0 --displacement=255 "
                   "--rawdata='[0,0) '")
            .Logs(0, kFlash, "FlashGetNextFileResponse result=1"),
        Item("next file one-byte success of another value", response(FlashGetNextFile, {0x07}))
            .Gives("FlashGetNextFileResponse --result=true --fileLength=0 --sequenceID=0 --displacement=255 "
                   "--rawdata='[0,0) '")
            .Writes(response(FlashGetNextFile, {0x01}))
            .Logs(0, kFlash, "FlashGetNextFileResponse result=1"),
        Item("next file one-byte failure", response(FlashGetNextFile, {0x00}))
            .Gives("FlashGetNextFileResponse --result=false --fileLength=0 --sequenceID=0 --displacement=0 "
                   "--rawdata='[0,0) '")
            .Logs(0, kFlash, "FlashGetNextFileResponse result=0"),
        Item("next file header of a one-byte success", response(FlashGetNextFile, {0x00, 0x00, 0xFF}))
            .Gives("FlashGetNextFileResponse --result=true --fileLength=0 --sequenceID=0 --displacement=255 "
                   "--rawdata='[0,0) '")
            .Writes(response(FlashGetNextFile, {0x01})),
        Item("next file displacement 0", response(FlashGetNextFile, {0x04, 0x02, 0x00}))
            .Gives("FlashGetNextFileResponse --result=true --fileLength=4 --sequenceID=2 --displacement=0 "
                   "--rawdata='[0,0) '")
            .Logs(0, kFlash, "Displacement=0, fileLength=4, sequenceID=2"),
        Item("next file of 2 bytes", response(FlashGetNextFile, {0x04, 0x02}))
            .Throws("FlashGetNextFile response, unexpected size=2, required size=1 or >3"),
        Item("next file of no bytes", response(FlashGetNextFile))
            .Throws("FlashGetNextFile response, unexpected size=0, required size=1 or >3"),
    });
}

// The constructor used decides whether an entry has times, and thereby hasExtendedInfo. The test
// also makes sure that the text of an entry can be read back without loss.
TEST(FlashCommandsTest, FileItemConstructors)
{
    const FlashFileItem plain(L"A", 5);
    EXPECT_FALSE(plain.hasExtendedInfo);
    const FlashFileItem timed(L"A", 5, 1, 2, 3);
    EXPECT_TRUE(timed.hasExtendedInfo);
    // Out to text, back to an object and out again. Comparing the two texts covers all printed
    // fields, the times and the flag included.
    EXPECT_EQ(utils::wstr2str(FlashFileItem(timed.ToString()).ToString()), utils::wstr2str(timed.ToString()));
    // Options that are left out take their defaults, so this short text must expand to the full
    // one.
    EXPECT_EQ(utils::wstr2str(FlashFileItem(L"FlashFileItem --filename='A.LOG' --filesize=256").ToString()), kALog);
    FlashListExRequest all;
    // A start time of 0 asks for all files and is sent as no payload at all, not as four zero
    // bytes. The text still shows the 0.
    EXPECT_TRUE(test::PayloadOf(all).empty());
    EXPECT_EQ(utils::wstr2str(all.ToString()), "FlashListExRequest --fromTime=0");
}

// A list text contains the texts of its entries. If one of them cannot be read, its own error has
// to reach the caller without a second prefix from the list, and may be logged just once.
TEST(FlashCommandsTest, ListEntryTextFailsAsTheItem)
{
    test::LogCapture log(-1);
    const std::wstring text = L"FlashListResponse --flashFile=\"FlashFileItem --filesize=x\"";
    try {
        FlashListResponse response(text);
        // Reached when the constructor accepts the text; without this line a missing exception
        // would go unnoticed by the check in the handler.
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
        // Position 0 means the message begins with the entry's prefix, so the list has put nothing
        // in front of it.
        EXPECT_EQ(std::string(error.what()).rfind("FlashFileItem exception: ", 0), 0u) << error.what();
    }
    EXPECT_EQ(log.Texts().size(), 1u);
}

// The text form of the version 0 bytes in the State test. Its numbers are all readable there:
// 1048576 is 00 10 00 00 and 524288 is 00 08 00 00.
const std::string kStatusText =
    "FlashStatusResponse --state=1 --dataState=2 --version=0 --code=2 --hardwareRevision=1 "
    "--softwareMajorRevision=2 --softwareMinorRevision=3 --softwareHotFix=4 --memorySize=1048576 "
    "--freeMemorySize=524288 --nFileSequences=5 --reserved1=0";

// The option library accepts a shortened key when it fits one option. "software" fits three, and
// the library's message lists them. It is expected twice, behind the prefix of the message and
// behind that of the envelope.
const std::string kAmbiguousSoftware =
    "option '--software=1' is ambiguous and matches '--softwareHotFix', '--softwareMajorRevision', and "
    "'--softwareMinorRevision'";

// The status response has two layouts, chosen by bit 6 of the first byte: 16 bytes for version 0
// and 22 for version 1. The size must fit the version exactly, so each length with the other
// version's bit throws, as does an empty payload. The lower four bits of the first byte hold the
// state in both; the data state above them exists in version 0 alone.
TEST(FlashCommandsTest, State)
{
    // First byte 21: state 1, data state 2. Then one byte each for the code, the hardware revision
    // and the three software numbers, four bytes for each memory size, one for the file sequences
    // and one reserved.
    const Bytes v0{0x21, 0x02, 0x01, 0x02, 0x03, 0x04, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x05, 0x00};
    // Version 1 has code 3 in its second byte, then two memory sizes of eight bytes. 00 00 00 01
    // 00 00 00 00 is 4294967296, a size that four bytes cannot hold.
    Bytes v1{0x40, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    // Adds zeros for the rest of the memory sizes and the file sequences: 2 + 8 + 8 + 4 = 22
    // bytes.
    v1.resize(22, 0x00);
    // The number of file sequences takes the last four bytes in version 1, so its lowest byte is
    // the final one.
    v1[21] = 0x09;
    Bytes v1Cleared = v1;
    v1Cleared[0] = 0x40;
    Bytes v1Noisy = v1;
    v1Noisy[0] = 0xF2;  // bits 4, 5 and 7 ignored
    // Wraps the options in an envelope text for a status response. They are appended directly to
    // the message name, so a non-empty argument has to begin with a blank.
    const auto statusText = [](const std::string& options) {
        return EnvelopeText(2, FlashStatus, true, "FlashStatusResponse" + options);
    };
    Bytes v0Bit6 = v0;
    // Sets the version bit on the 16-byte form, which must then be refused for having 16 bytes
    // instead of 22.
    v0Bit6[0] |= 0x40;
    Bytes v0WithState9 = v0;
    // State 9 fits the four bits but has no name. Bytes may carry it, whereas text accepts states
    // from 0 to 4, so its text cannot be read again and the case says so.
    v0WithState9[0] = 0x09;
    // Writing must keep bit 6 for the version. Data state 12 would give C0 in the upper bits; with
    // bit 6 cleared and state 1 added, 81 is left, and data state 4 vanishes altogether. Version 2
    // uses the 16-byte layout, where 4294967297 keeps its low 32 bits and is written as 1. A
    // format request has one flag per bit, so 05 sets the first and the third, and F8 sets none.
    test::ExpectCommands({
        Item("version 0", response(FlashStatus, v0)).Gives(kStatusText),
        Item("version 1", response(FlashStatus, v1))
            .Gives("FlashStatusResponse --state=0 --dataState=0 --version=1 --code=3 --hardwareRevision=0 "
                   "--softwareMajorRevision=0 --softwareMinorRevision=0 --softwareHotFix=0 --memorySize=4294967296 "
                   "--freeMemorySize=0 --nFileSequences=9 --reserved1=0"),
        Item("version 1 with bits to ignore", response(FlashStatus, v1Noisy))
            .With<FlashStatusResponse>([](const FlashStatusResponse& m) {
                // The low four bits of F2 are 2. The noise in the bits above must not turn up as a
                // data state, which version 1 does not have, and is gone when the message is
                // written again as 42.
                EXPECT_EQ(m.state, 2u);
                EXPECT_EQ(m.dataState, 0);
            })
            .Writes(response(FlashStatus, [&] { Bytes b = v1; b[0] = 0x42; return b; }())),
        Item("state beyond the names", response(FlashStatus, v0WithState9))
            .With<FlashStatusResponse>([](const FlashStatusResponse& m) {
                // The raw number is kept as it came, and the naming function answers with a
                // general text for it.
                EXPECT_EQ(m.state, 9u);
                EXPECT_EQ(FlashStatusResponse::FlashStateToString(m.state), L"Unknown state");
            })
            .TextNotReadBack(),
        Item("empty", response(FlashStatus)).Throws("FlashStatus request, unexpected size=0, required size>0"),
        Item("16 bytes of version 1", response(FlashStatus, v0Bit6))
            .Throws("FlashStatus request, unexpected size=16, required size=22"),
        Item("22 bytes of version 0", response(FlashStatus, Bytes(22, 0)))
            .Throws("FlashStatus request, unexpected size=22, required size=16"),
        Envelope("no options", statusText(""))
            .Gives("FlashStatusResponse --state=0 --dataState=0 --version=0 --code=2 --hardwareRevision=0 "
                   "--softwareMajorRevision=0 --softwareMinorRevision=0 --softwareHotFix=0 --memorySize=0 "
                   "--freeMemorySize=0 --nFileSequences=0 --reserved1=0")
            .Writes(response(FlashStatus, [] { Bytes b(16, 0); b[1] = 2; return b; }())),
        Envelope("state out of range", statusText(" --state=5"))
            .Throws("TavorinCommands exception: number=5 out of range[0,4]")
            .Logs(0, kEnvelope, "TavorinCommands exception: number=5 out of range[0,4]"),
        Envelope("prefix of three keys", statusText(" --software=1"))
            .ThrowsBeginning("TavorinCommands exception: FlashStatusResponse exception: ")
            .Logs(-1, kFlash, "FlashStatusResponse exception: " + kAmbiguousSoftware)
            .Logs(0, kEnvelope, "TavorinCommands exception: FlashStatusResponse exception: " + kAmbiguousSoftware),
        Envelope("data state 4 keeps the version bit clear", statusText(" --dataState=4"))
            .Writes(response(FlashStatus, [] { Bytes b(16, 0); b[1] = 2; return b; }())),
        Envelope("data state 12", statusText(" --state=1 --dataState=12"))
            .Writes(response(FlashStatus, [] { Bytes b(16, 0); b[0] = 0x81; b[1] = 2; return b; }())),
        Envelope("version 2 writes the 16-byte layout", statusText(" --version=2 --memorySize=4294967297"))
            .Gives("FlashStatusResponse --state=0 --dataState=0 --version=2 --code=2 --hardwareRevision=0 "
                   "--softwareMajorRevision=0 --softwareMinorRevision=0 --softwareHotFix=0 --memorySize=4294967297 "
                   "--freeMemorySize=0 --nFileSequences=0 --reserved1=0")
            .Writes(response(FlashStatus, [] { Bytes b(16, 0); b[1] = 2; b[9] = 1; return b; }())),
        Item("check", request(FlashCheck, {0x01})).Gives("FlashCheckRequest").Writes(request(FlashCheck)),
        Item("check acknowledged", response(FlashCheck, {0x01})).Gives("FlashCheckResponse --result=true"),
        Item("check acknowledge without byte", response(FlashCheck))
            .Throws("BoolValue unexpected size=0, required size=1"),
        Item("format", request(FlashFormat, {0x05}))
            .Gives("FlashFormatRequest --formatData=true --formatConfig=false --formatAsFAT16=true"),
        Item("format with other bits", request(FlashFormat, {0xF8}))
            .Gives("FlashFormatRequest --formatData=false --formatConfig=false --formatAsFAT16=false")
            .Writes(request(FlashFormat, {0x00})),
        Item("format of 2 bytes", request(FlashFormat, {0x05, 0x00}))
            .Throws("FlashFormat request, unexpected size=2, required size=1"),
        Item("format acknowledged", response(FlashFormat, {0x00})).Gives("FlashFormatResponse --result=false"),
    });
    EXPECT_EQ(FlashStatusResponse::FlashStateToString(FlashStateOK), L"OK");
    EXPECT_EQ(FlashStatusResponse::FlashStateToString(FlashStateNotFound), L"File system not found");
    EXPECT_EQ(FlashStatusResponse::FlashStateToString(static_cast<FlashStateType>(9)), L"Unknown state");
    FlashFormatRequest config;
    // The middle flag alone gives 02. Together with the items 05 and F8 in the table this fixes
    // the bit of each of the three flags.
    config.formatConfig = true;
    EXPECT_EQ(test::PayloadOf(config), Bytes{0x02});
}

// Follows the choice of the message class by type and direction. A type without a class gives an
// empty command and one log line, not an error. Types are 8 bits wide, so 263 in a text is 263 -
// 256 = 7, the open request.
TEST(FlashCommandsTest, Dispatch)
{
    // Three bytes are a complete item, so a payload check happens in the message class: a status
    // response without payload throws there, a list response without payload is an empty list and
    // is written with its closing zero byte. When a message text fails, two lines appear, one from
    // the message and one from the envelope with its prefix in front.
    test::ExpectCommands({
        Item("status response without payload", {0x03, 0xE2, 0x01})
            .Throws("FlashStatus request, unexpected size=0, required size>0"),
        Item("type 14", {0x04, 0xC2, 0x0E, 0x00}).Empty().Logs(0, kFlash, "unknown flash command, type=14"),
        Item("type 0", {0x03, 0xE2, 0x00}).Empty().Logs(0, kFlash, "unknown flash command, type=0"),
        Item("list request of 3 bytes", {0x03, 0xC2, 0x06}).Gives("FlashListRequest"),
        Item("list response of 3 bytes", {0x03, 0xE2, 0x06})
            .Gives("FlashListResponse")
            .Writes({0x04, 0xE2, 0x06, 0x00}),
        Envelope("open response", EnvelopeText(2, 7, true, "FlashOpenResponse --result=true"))
            .Gives("FlashOpenResponse --result=true")
            .With<FlashOpenResponse>([](const FlashOpenResponse& m) { EXPECT_TRUE(m.result); }),
        Envelope("type 263 is type 7", EnvelopeText(2, 263, false, "FlashOpenRequest --filename=x"))
            .Gives("FlashOpenRequest --filename='x'"),
        Envelope("unknown type", EnvelopeText(2, 14, false, "X"))
            .Empty()
            .Logs(0, kFlash, "unknown flash command, type=14"),
        Envelope("a message text that fails", EnvelopeText(2, 9, false, "FlashReadRequest --readSize=x"))
            .Throws("TavorinCommands exception: FlashReadRequest exception: the argument ('x') for option "
                    "'--readSize' is invalid")
            .Logs(-1, kFlash, "FlashReadRequest exception: the argument ('x') for option '--readSize' is invalid")
            .Logs(0, kEnvelope,
                  "TavorinCommands exception: FlashReadRequest exception: the argument ('x') for option "
                  "'--readSize' is invalid"),
    });

    // From here the group's parser is called without the envelope, at detail level 3, to show that
    // the two refusals below stay silent.
    test::LogCapture log(3);
    const Bytes two{0x03, 0xC2};
    // Two bytes end before the type. The envelope throws for such an item, while the group's
    // parser simply returns nothing.
    EXPECT_EQ(FlashCommand::Parse(two.data(), 2), nullptr);
    // Everything in this text fits an open response except the group, which is 1. The flash parser
    // must leave it alone, even though type and message name would do.
    const std::wstring openResponse = utils::str2wstr(EnvelopeText(1, 7, true, "FlashOpenResponse --result=true"));
    EXPECT_EQ(FlashCommand::Parse(openResponse), nullptr);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(FlashCommand::GetName(FlashListEx), L"FlashListEx");
    // Numbers outside the known commands have an empty name: one above the last tested type, zero,
    // and the largest 8-bit value.
    EXPECT_EQ(FlashCommand::GetName(static_cast<FlashCommands>(14)), L"");
    EXPECT_EQ(FlashCommand::GetName(static_cast<FlashCommands>(0)), L"");
    EXPECT_EQ(FlashCommand::GetName(static_cast<FlashCommands>(255)), L"");
}

TEST(FlashCommandsTest, NestedTextThroughTheEnvelope)
{
    // An envelope keeps a message text with its own nested quoting whole.
    const std::string message = "X --name='a b' --sub=\"Y --k=1\"";
    // The message text contains both kinds of quotes and blanks inside them. An open request knows
    // none of its options, so what remains is a request with an empty name; a message cut at an
    // inner quote would leave stray text in the envelope instead.
    const TavorinCommands envelope(utils::str2wstr(EnvelopeText(2, FlashOpen, false, message)));
    EXPECT_EQ(utils::wstr2str(envelope.ToString()),
              EnvelopeText(2, FlashOpen, false, "FlashOpenRequest --filename=''"));
}

// Every request as callers build it travels as an item and as a text and
// comes back the same.
TEST(FlashCommandsTest, DefaultRequestsRoundTrip)
{
    // The list is kept by hand, so a new request class has to be added here to be covered. Default
    // values are enough for the round trip, since each text prints its options; the read request,
    // for one, could not be read without its size.
    const std::vector<std::shared_ptr<TavorinCommand>> requests{
        std::make_shared<FlashStatusRequest>(),       std::make_shared<FlashCheckRequest>(),
        std::make_shared<FlashFormatRequest>(),       std::make_shared<FlashGetFirstFileRequest>(),
        std::make_shared<FlashGetNextFileRequest>(),  std::make_shared<FlashListRequest>(),
        std::make_shared<FlashOpenRequest>(),         std::make_shared<FlashCloseRequest>(),
        std::make_shared<FlashReadRequest>(),         std::make_shared<FlashSeekRequest>(),
        std::make_shared<FlashListExRequest>(),       std::make_shared<FlashCreateRequest>(),
        std::make_shared<FlashWriteRequest>(),
    };
    for (const auto& request : requests) {
        const TavorinCommands envelope(request);
        const std::string text = utils::wstr2str(envelope.ToString());
        // Names the request in any failure below, as the loop body is the same for all of them.
        SCOPED_TRACE(text);
        EXPECT_EQ(envelope.GetGroup(), 2u);
        EXPECT_FALSE(envelope.GetIsResponse());
        // Ties three things together: the type the envelope reports, the name the group gives to
        // that type, and the first word of the message text. A text without options has no blank;
        // find then returns npos, and substr takes the whole string.
        EXPECT_EQ(FlashCommand::GetName(static_cast<FlashCommands>(envelope.GetType())) + L"Request",
                  request->ToString().substr(0, request->ToString().find(L' ')));
        // Bytes to object, compared by text with the original.
        const TavorinCommands fromItem(envelope.GetBytes());
        EXPECT_EQ(utils::wstr2str(fromItem.ToString()), text);
        // Text to object, compared by bytes. Together with the check above, each form is read once
        // and judged by the other, so a slip in one parser cannot hide behind its own writer.
        const TavorinCommands fromText(envelope.ToString());
        EXPECT_EQ(fromText.GetBytes(), envelope.GetBytes());
    }
}

}  // namespace
}  // namespace tavorin
