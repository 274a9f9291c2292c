#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/command/ServiceCommands.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A message of any group, type and payload, to see the envelope's framing alone.
class Framed final : public TavorinCommand {
public:
    Framed(unsigned group, std::uint8_t type, bool response, Bytes payload)
        : group_(group), type_(type), response_(response), payload_(std::move(payload))
    {
    }
    unsigned GetGroup() const override { return group_; }
    std::uint8_t GetType() const override { return type_; }
    bool IsResponse() const override { return response_; }
    // Appends and never clears, so whatever the caller has already put into the buffer stays in
    // front of the payload.
    void GetBytes(Bytes& out) const override { out.insert(out.end(), payload_.begin(), payload_.end()); }
    // Holds quotes and a space so that a change made while the text is embedded in the envelope's
    // own would show.
    std::wstring ToString() const override { return L"Framed --k='a b'"; }

private:
    unsigned group_;
    std::uint8_t type_;
    bool response_;
    Bytes payload_;
};

// Returns the text of the exception that make throws. If nothing is thrown the result is
// "(accepted)", so a comparison with an expected error fails visibly.
std::string tavorinCommandsErrorOf(const std::function<void()>& make)
{
    try {
        make();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(TavorinCommandsTest, EmptyEnvelopeAnswersItsDefaults)
{
    // 255 stands for "no command" in both group and type, and is also the default of the matching
    // text options.
    const TavorinCommands empty;
    EXPECT_EQ(empty.GetGroup(), 255u);
    EXPECT_EQ(empty.GetType(), 255u);
    EXPECT_FALSE(empty.GetIsResponse());
    EXPECT_EQ(empty.GetCommand(), nullptr);
    EXPECT_TRUE(empty.GetBytes().empty());
    EXPECT_EQ(utils::wstr2str(empty.ToString()),
              "TavorinCommands --group=255 --type=255 --response=false --command=\"\"");
}

struct FrameCase {
    std::string name;
    unsigned group;
    std::uint8_t type;
    bool response;
    Bytes payload;
    Bytes frame;
};

TEST(TavorinCommandsTest, WritesTheItemHeader)
{
    // The first byte is the frame length including itself. The second is 0xC0 plus the group, with
    // 0x20 added for a response: group 1 gives 0xC1 or 0xE1. Then comes the type, except in groups
    // 5 and 6, where the payload follows at once. The envelope still reports the type there,
    // because it asks the message and not the frame.
    const std::vector<FrameCase> cases{
        {"request of group 2", 2, 1, false, {}, {0x03, 0xC2, 0x01}},
        {"response of group 1", 1, 8, true, {0xAA}, {0x04, 0xE1, 0x08, 0xAA}},
        {"group 6 has no type byte", 6, 3, false, {0x31, 0x00}, {0x04, 0xC6, 0x31, 0x00}},
        {"group 5", 5, 3, true, {0x01}, {0x03, 0xE5, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TavorinCommands envelope(std::make_shared<Framed>(c.group, c.type, c.response, c.payload));
        EXPECT_EQ(envelope.GetBytes(), c.frame);
        EXPECT_EQ(envelope.GetGroup(), c.group);
        EXPECT_EQ(envelope.GetType(), c.type);
        EXPECT_EQ(envelope.GetIsResponse(), c.response);
    }
}

TEST(TavorinCommandsTest, LengthByteIsZeroFrom256Bytes)
{
    // Three header bytes and 252 of payload make 255, the largest length one byte can hold. One
    // byte more makes 256, which is written as 0.
    const TavorinCommands longest(std::make_shared<Framed>(2, 9, true, Bytes(252, 0x11)));
    EXPECT_EQ(longest.GetBytes().size(), 255u);
    EXPECT_EQ(longest.GetBytes()[0], 255);
    const TavorinCommands tooLong(std::make_shared<Framed>(2, 9, true, Bytes(253, 0x11)));
    EXPECT_EQ(tooLong.GetBytes().size(), 256u);
    EXPECT_EQ(tooLong.GetBytes()[0], 0);
}

TEST(TavorinCommandsTest, TextCarriesTheMessageTextUnchanged)
{
    const TavorinCommands envelope(std::make_shared<Framed>(7, 4, true, Bytes{}));
    EXPECT_EQ(utils::wstr2str(envelope.ToString()),
              "TavorinCommands --group=7 --type=4 --response=true --command=\"Framed --k='a b'\"");
}

struct RefusedFrame {
    std::string name;
    Bytes frame;
    std::string error;  // empty: an empty envelope
    std::vector<std::string> logged;
};

TEST(TavorinCommandsTest, FramesWithoutAMessage)
{
    // Fewer than three bytes throw, except for an empty frame, which is only logged. The group is
    // the low five bits of the second byte, so 0xDF and 0x1F both give 31. A wrong length byte is
    // logged and parsing goes on, hence two messages in that case. A length byte of 0 is not
    // reported as a mismatch, in keeping with what the writer puts there for long frames.
    const std::vector<RefusedFrame> cases{
        {"empty", {}, "", {"empty command data"}},
        {"one byte", {0x01}, "TavorinCommands: packet too short", {"packet too short=1, skipping"}},
        {"two bytes", {0x02, 0xC2}, "TavorinCommands: packet too short", {"packet too short=2, skipping"}},
        {"group 0", {0x03, 0xC0, 0x01}, "", {"unknown command group=0"}},
        {"group 8", {0x03, 0xC8, 0x01}, "", {"unknown command group=8"}},
        {"length mismatch", {0x05, 0xDF, 0x01, 0x00}, "",
         {"size mismatch: qdpLength=5, packetSize=4", "unknown command group=31"}},
        {"length byte 0", {0x00, 0x1F, 0x01, 0x00}, "", {"unknown command group=31"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log(0);
        // Stays empty unless the constructor throws, so the comparison below catches a missing
        // exception as well as an unexpected one.
        std::string error;
        try {
            const TavorinCommands envelope(c.frame);
            EXPECT_EQ(envelope.GetCommand(), nullptr);
            EXPECT_EQ(envelope.GetGroup(), 255u);
        } catch (const std::runtime_error& thrown) {
            error = thrown.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(log.Texts(), c.logged);
    }
    // The short frame throws whatever the level.
    test::LogCapture quiet(-2);
    EXPECT_THROW(TavorinCommands(Bytes{0x02, 0xC2}), std::runtime_error);
    EXPECT_TRUE(quiet.Lines().empty());
}

TEST(TavorinCommandsTest, TextsWithoutAKnownGroup)
{
    {
        // The inner block ends this capture before the next one starts, which keeps the two sets
        // of messages apart.
        test::LogCapture log(0);
        // Without --group the default 255 applies, and no command is built whatever type and
        // command text say.
        const TavorinCommands envelope(std::wstring(L"TavorinCommands --type=1 --command=\"X\""));
        EXPECT_EQ(envelope.GetCommand(), nullptr);
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"unknown command group=255"});
    }
    test::LogCapture log(0);
    const std::string error = tavorinCommandsErrorOf([] { TavorinCommands(std::wstring(L"TavorinCommands --group=abc")); });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the message comes from the option parser and is not pinned down.
    EXPECT_EQ(error.rfind("TavorinCommands exception: ", 0), 0u) << error;
    EXPECT_EQ(log.Texts(), std::vector<std::string>{error});
}

TEST(TavorinCommandsTest, OptionDescription)
{
    const auto description = TavorinCommands::GetOptionDescription();
    std::ostringstream printed;
    printed << description;
    EXPECT_EQ(printed.str().rfind("Allowed TavorinCommands options:", 0), 0u);
    std::vector<std::string> keys;
    for (const auto& option : description.options()) {
        // Joins name, parameter form with default, and description, so a change to any of them or
        // to their order shows up. The response default prints as 0, and command has no default.
        keys.push_back(option->long_name() + " " + option->format_parameter() + " " + option->description());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "group arg (=255) The command group (Service=1, Flash=2, Logging=3, RemoteIO=4, IOCOnfig=5, "
                        "Scheduler=6, GCC=7)",
                        "type arg (=255) The command type, depends on 'group'",
                        "response arg (=0) Command is a request or response",
                        "command arg The command description, surround its options with \"quotes\"",
                    }));
}

struct StatusFrame {
    std::string name;
    Bytes frame;
    std::vector<std::string> logged;  // warnings and errors
    bool parsed;
};

// Frames of the service status request, the one command every node answers.
TEST(TavorinCommandsTest, StatusRequestFrames)
{
    const TavorinCommands request(std::make_shared<ServiceStatusRequest>(ServiceStatus));
    EXPECT_EQ(request.GetBytes(), (Bytes{0x03, 0xC1, 0x08}));
    // Text form and back: the envelope parsed from its own text must write the same three bytes.
    EXPECT_EQ(TavorinCommands(request.ToString()).GetBytes(), (Bytes{0x03, 0xC1, 0x08}));

    // Extra bytes after the request do no harm, and a wrong length byte costs only a warning. An
    // unknown type leaves the envelope empty, so its group reads 255 although the frame said 1.
    const std::vector<StatusFrame> cases{
        {"exact", {0x03, 0xC1, 0x08}, {}, true},
        {"trailing byte counted", {0x04, 0xC1, 0x08, 0x00}, {}, true},
        {"length byte disagrees", {0x05, 0xC1, 0x08, 0x00}, {"size mismatch: qdpLength=5, packetSize=4"}, true},
        {"unknown service type", {0x03, 0xC1, 0xFF}, {"unknown service command, type=255"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log(0);
        const TavorinCommands envelope(c.frame);
        EXPECT_EQ(log.Texts(), c.logged);
        EXPECT_EQ(envelope.GetCommand() != nullptr, c.parsed);
        EXPECT_EQ(envelope.GetGroup(), c.parsed ? 1u : 255u);
        EXPECT_EQ(envelope.GetType(), c.parsed ? 8u : 255u);
        EXPECT_FALSE(envelope.GetIsResponse());
    }
}

}  // namespace
}  // namespace tavorin
